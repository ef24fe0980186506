// The configuration file as "Open" reads it, into the real point database: a refused file
// changes no point, map, log configuration, sequencer or timer; an accepted one is saved,
// and reading it back after the starting configuration gives the same configuration.
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"
#include "fuzzenv.h"
#include "platform/dialogs.h"
#include "shell/configfile.h"

namespace {

// Everything a configuration file can change.
struct Snapshot {
    std::vector<std::string> texts;
    ModbusMapProfile profile;
    ModbusMapImage image{};
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> logs{};
    SequencerImage sequencer{};
    TimerTable timers{};
    bool operator==(const Snapshot &) const = default;
};

Snapshot Take(DataBase &db)
{
    Snapshot s;
    for (int n = 0; n < db.GetPointCount(); ++n)
        s.texts.push_back(db.PointAt(n)->GetText());
    s.profile = db.GetModbusList()->GetProfile();
    s.image = db.GetModbusList()->GetImage();
    s.logs = db.LogConfig();
    s.sequencer = db.GetSequencer()->GetImage();
    s.timers = db.GetTimerXManager()->GetImage();
    return s;
}

std::unique_ptr<ConfigFile> file;
QString startingFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    // Off line: no request ever leaves.
    CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(nullptr));
    file = std::make_unique<ConfigFile>(*DataBase::Instance(), nullptr);
    // The configuration every accepted file is compared through: the database as it starts.
    startingFile = fuzzenv::Path("starting.cfg");
    if (!file->WriteConfigFile(startingFile))
        fuzzenv::Fail(__FILE__, __LINE__, "cannot save the starting configuration");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBase &db = *DataBase::Instance();
    const QString path = fuzzenv::WriteFile("input.cfg", data, size);
    const Snapshot before = Take(db);
    if (file->ReadConfigFile(path) != 0) {
        FUZZ_CHECK(!file->LastError().isEmpty());
        FUZZ_CHECK(Take(db) == before);
        return 0;
    }
    const Snapshot opened = Take(db);
    const QString saved = fuzzenv::Path("saved.cfg");
    FUZZ_CHECK(file->WriteConfigFile(saved));
    FUZZ_CHECK(file->ReadConfigFile(startingFile) == 0);
    FUZZ_CHECK(file->ReadConfigFile(saved) == 0);
    FUZZ_CHECK(Take(db) == opened);
    return 0;
}
