// The configuration file as "Open" reads it, into the real point database: a refused file
// changes no point, map, log configuration, sequencer or timer; an accepted one is saved,
// and reading it back after the starting configuration gives the same configuration.
#include <QString>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "fuzzenv.h"
#include "platform/dialogs.h"
#include "shell/configfile.h"
#include "tests/shell/configsnapshot.h"

namespace {

using configtest::Snapshot;
using configtest::Take;
using configtest::TakeBlocks;

// What the database holds: every point's committed and pending value as stored (numbers
// byte for byte, texts as they are) and the blocks. Stricter than the point texts (a value
// is compared, not how it is shown) and much cheaper, as nothing is formatted: the check
// after every refused file. Taken into the same object again, it allocates nothing.
struct Held {
    std::vector<unsigned char> numbers;
    std::vector<std::string> texts;
    Snapshot blocks;
    bool operator==(const Held &) const = default;
};

// Where one point keeps its committed and pending value: found once, as the database's
// points keep their classes and their places.
struct Place {
    const void *committed = nullptr;
    const void *pending = nullptr;
    size_t bytes = 0;  // 0: the values are texts (std::string)
};

template <class... Points>
Place PlaceOf(const DatabasePoint &point)
{
    Place place;
    const auto match = [&]<class Point>() {
        const auto *typed = dynamic_cast<const Point *>(&point);
        if (place.committed || !typed)
            return;
        using Value = typename Point::Value;
        static_assert(std::is_same_v<Value, std::string> || std::is_arithmetic_v<Value>);
        place = {&typed->Committed(), &typed->Pending(), std::is_same_v<Value, std::string> ? 0 : sizeof(Value)};
    };
    (match.template operator()<Points>(), ...);
    if (!place.committed)
        fuzzenv::Fail(__FILE__, __LINE__, "a point of a class the snapshot does not know");
    return place;
}

std::vector<Place> places;
size_t numberBytes = 0;
size_t textCount = 0;

void TakeHeld(DataBase &db, Held &held)
{
    held.numbers.resize(numberBytes);
    held.texts.resize(textCount);
    unsigned char *number = held.numbers.data();
    std::string *text = held.texts.data();
    for (const Place &place : places) {
        if (place.bytes == 0) {
            *text++ = *static_cast<const std::string *>(place.committed);
            *text++ = *static_cast<const std::string *>(place.pending);
        } else {
            std::memcpy(number, place.committed, place.bytes);
            std::memcpy(number + place.bytes, place.pending, place.bytes);
            number += 2 * place.bytes;
        }
    }
    held.blocks = TakeBlocks(db);
}

// The database still holds what was taken: compared where the values lie, nothing copied.
bool StillHolds(DataBase &db, const Held &held)
{
    const unsigned char *number = held.numbers.data();
    const std::string *text = held.texts.data();
    for (const Place &place : places) {
        if (place.bytes == 0) {
            if (*static_cast<const std::string *>(place.committed) != *text++
                || *static_cast<const std::string *>(place.pending) != *text++)
                return false;
        } else {
            if (std::memcmp(number, place.committed, place.bytes) != 0
                || std::memcmp(number + place.bytes, place.pending, place.bytes) != 0)
                return false;
            number += 2 * place.bytes;
        }
    }
    return TakeBlocks(db) == held.blocks;
}

std::unique_ptr<ConfigFile> file;
QString startingFile;
// What the database holds between runs: a refused file must leave it so.
std::unique_ptr<Held> held;

// The configuration the database holds is saved, and reading it back after the starting
// configuration gives the same configuration.
void CheckSavedAndRead(DataBase &db)
{
    const Snapshot opened = Take(db);
    const QString saved = fuzzenv::Path("saved.cfg");
    FUZZ_CHECK(file->WriteConfigFile(saved));
    FUZZ_CHECK(file->ReadConfigFile(startingFile) == 0);
    FUZZ_CHECK(file->ReadConfigFile(saved) == 0);
    FUZZ_CHECK(Take(db) == opened);
}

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
    DataBase &db = *DataBase::Instance();
    for (int n = 0; n < db.GetPointCount(); ++n) {
        const Place &place = places.emplace_back(
            PlaceOf<FloatDatabasePoint, U32DatabasePoint, U16DatabasePoint, U8DatabasePoint, S32DatabasePoint,
                    S16DatabasePoint, S8DatabasePoint, BoolDatabasePoint, StringDatabasePoint, BaudDatabasePoint,
                    Bits8DatabasePoint, Bits16DatabasePoint, Bits32DatabasePoint>(*db.PointAt(n)));
        numberBytes += 2 * place.bytes;
        textCount += place.bytes == 0 ? 2 : 0;
    }
    held = std::make_unique<Held>();
    CheckSavedAndRead(db);
    TakeHeld(db, *held);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzenv::SettleAtEnd settle;
    DataBase &db = *DataBase::Instance();
    const QString path = fuzzenv::WriteFile("input.cfg", data, size);
    if (file->ReadConfigFile(path) != 0) {
        FUZZ_CHECK(!file->LastError().isEmpty());
        FUZZ_CHECK(StillHolds(db, *held));
        return 0;
    }
    // A file that left every value as it was gives the configuration held, which was saved
    // and read back already: saving is a function of what the database holds.
    if (StillHolds(db, *held))
        return 0;
    CheckSavedAndRead(db);
    TakeHeld(db, *held);
    return 0;
}
