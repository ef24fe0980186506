// The configuration file as "Open" reads it, into the real point database: a refused file
// changes no point, map, log configuration, sequencer or timer; an accepted one is saved,
// and reading it back after the starting configuration gives the same configuration.
#include <QString>
#include <memory>

#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "fuzzenv.h"
#include "platform/dialogs.h"
#include "shell/configfile.h"
#include "tests/shell/configsnapshot.h"

namespace {

using configtest::Snapshot;
using configtest::Take;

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
