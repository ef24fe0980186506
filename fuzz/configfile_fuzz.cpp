// The configuration file as "Open" reads it, into the real point database: a refused file
// changes no point, map, log configuration, sequencer or timer; an accepted one is saved,
// and reading it back after the starting configuration gives the same configuration.
#include <QFile>
#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

using configtest::HoldsBlocks;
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
    size_t bytes = 0;   // 0: the values are texts (std::string)
    size_t offset = 0;  // where a Held keeps them: in numbers, or (texts) in texts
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

std::vector<Place> places;  // by catalogue index
size_t numberBytes = 0;
size_t textCount = 0;

void TakeHeld(DataBase &db, Held &held)
{
    held.numbers.resize(numberBytes);
    held.texts.resize(textCount);
    for (const Place &place : places) {
        if (place.bytes == 0) {
            held.texts[place.offset] = *static_cast<const std::string *>(place.committed);
            held.texts[place.offset + 1] = *static_cast<const std::string *>(place.pending);
        } else {
            std::memcpy(&held.numbers[place.offset], place.committed, place.bytes);
            std::memcpy(&held.numbers[place.offset + place.bytes], place.pending, place.bytes);
        }
    }
    held.blocks = TakeBlocks(db);
}

// A value of bytes bytes is the same at a and b. Compared as a whole number of its width:
// a call of memcmp for every value took most of the time of the check.
bool SameBytes(const void *a, const void *b, size_t bytes)
{
    const auto same = [&]<class Word>() {
        Word x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x == y;
    };
    switch (bytes) {
    case 1: return same.template operator()<uint8_t>();
    case 2: return same.template operator()<uint16_t>();
    case 4: return same.template operator()<uint32_t>();
    case 8: return same.template operator()<uint64_t>();
    default: return std::memcmp(a, b, bytes) == 0;
    }
}

// The point at place holds what held took.
bool Same(const Place &place, const Held &held)
{
    if (place.bytes == 0)
        return *static_cast<const std::string *>(place.committed) == held.texts[place.offset]
            && *static_cast<const std::string *>(place.pending) == held.texts[place.offset + 1];
    return SameBytes(place.committed, &held.numbers[place.offset], place.bytes)
        && SameBytes(place.pending, &held.numbers[place.offset + place.bytes], place.bytes);
}

// The database still holds what was taken: compared where the values lie, nothing copied.
bool StillHolds(DataBase &db, const Held &held)
{
    for (const Place &place : places)
        if (!Same(place, held))
            return false;
    return HoldsBlocks(db, held.blocks);
}

// The starting configuration: what the database held after the starting file was read,
// and that file's value text of each point it holds.
struct StartPoint {
    size_t place;
    DatabasePoint *point;
    std::string text;
};
Held start;
std::vector<StartPoint> startPoints;

// The points and value texts of a configuration file this target wrote.
void TakeStartPoints(DataBase &db, const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        fuzzenv::Fail(__FILE__, __LINE__, "cannot read the starting configuration");
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Point"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        DatabasePoint *point = db.FindPoint(static_cast<TDbId>(attributes.value(QLatin1String("UniqueId")).toUInt()));
        if (!point)
            fuzzenv::Fail(__FILE__, __LINE__, "the starting configuration names a point the database lacks");
        startPoints.push_back({point->GetIndex(), point, attributes.value(QLatin1String("Value")).toString().toStdString()});
    }
    if (xml.hasError() || startPoints.empty())
        fuzzenv::Fail(__FILE__, __LINE__, "cannot read the starting configuration");
}

// Brings the database back to the starting configuration as reading the starting file
// would: the points that file holds get its values again (only those that differ, so
// nothing is parsed or formatted), the blocks get their starting contents; other points
// keep what they hold. The check that the start was reached is what makes reading a saved
// file back prove that the file carried every value.
void ResetToStart(DataBase &db)
{
    for (const StartPoint &p : startPoints)
        if (!Same(places[p.place], start))
            p.point->LoadText(p.text);
    if (!HoldsBlocks(db, start.blocks)) {
        ModbusList &list = *db.GetModbusList();
        list.SetProfile(start.blocks.profile);
        list.LoadFromImage(start.blocks.image);
        db.LogConfig() = start.blocks.logs;
        db.GetSequencer()->SetImage(start.blocks.sequencer);
        db.GetTimerXManager()->SetTable(start.blocks.timers);
    }
    for (const StartPoint &p : startPoints)
        FUZZ_CHECK(Same(places[p.place], start));
    FUZZ_CHECK(HoldsBlocks(db, start.blocks));
}

// A digest of everything the database holds, for the table of configurations saved and
// read back already. Each part is hashed in its byte form (never a struct with padding).
uint64_t Digest(const Held &held)
{
    uint64_t digest = 0;
    const auto add = [&](const void *bytes, size_t size) {
        const std::string_view view(static_cast<const char *>(bytes), size);
        digest = (digest ^ std::hash<std::string_view>{}(view)) * 0x100000001b3ULL + size;
    };
    add(held.numbers.data(), held.numbers.size());
    for (const std::string &text : held.texts)
        add(text.data(), text.size());
    const Snapshot &blocks = held.blocks;
    const auto profile = blocks.profile.Bytes();
    add(profile.data(), profile.size());
    add(blocks.image.data(), blocks.image.size());
    for (const LogConfigEntry &log : blocks.logs) {
        const LogConfigEntry::Bytes bytes = log.ToBytes();
        add(bytes.data(), bytes.size());
    }
    add(blocks.sequencer.data(), blocks.sequencer.size());
    add(blocks.timers.data(), blocks.timers.size());
    return digest;
}

// The configurations whose save was read back already. Saving is a function of what the
// database holds, so an input that brings back one of them (about half of the accepted
// inputs that change the configuration return to one an earlier input held) needs no
// second save and reading back (about 25 ms under the sanitizers). Kept as 64-bit digests
// (two configurations sharing one is too unlikely to matter) in a fixed table, so a run
// allocates nothing that outlives it (libFuzzer would take that for a leak); a full table
// starts over.
class Verified {
public:
    bool Contains(uint64_t digest) const
    {
        for (size_t at = Slot(digest); slots_[at] != 0; at = (at + 1) % slots_.size())
            if (slots_[at] == Key(digest))
                return true;
        return false;
    }
    void Add(uint64_t digest)
    {
        if (Contains(digest))
            return;
        if (++used_ > slots_.size() / 2) {
            slots_.fill(0);
            used_ = 1;
        }
        size_t at = Slot(digest);
        while (slots_[at] != 0)
            at = (at + 1) % slots_.size();
        slots_[at] = Key(digest);
    }

private:
    static uint64_t Key(uint64_t digest) { return digest == 0 ? 1 : digest; }  // 0 marks an empty slot
    size_t Slot(uint64_t digest) const { return Key(digest) % slots_.size(); }

    std::array<uint64_t, 8192> slots_{};
    size_t used_ = 0;
};
Verified verified;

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
    ResetToStart(db);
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
        if (db.PointAt(n)->GetIndex() != n)
            fuzzenv::Fail(__FILE__, __LINE__, "a point whose index is not its place in the catalogue");
        Place &place = places.emplace_back(
            PlaceOf<FloatDatabasePoint, U32DatabasePoint, U16DatabasePoint, U8DatabasePoint, S32DatabasePoint,
                    S16DatabasePoint, S8DatabasePoint, BoolDatabasePoint, StringDatabasePoint, BaudDatabasePoint,
                    Bits8DatabasePoint, Bits16DatabasePoint, Bits32DatabasePoint>(*db.PointAt(n)));
        place.offset = place.bytes == 0 ? textCount : numberBytes;
        numberBytes += 2 * place.bytes;
        textCount += place.bytes == 0 ? 2 : 0;
    }
    if (file->ReadConfigFile(startingFile) != 0)
        fuzzenv::Fail(__FILE__, __LINE__, "cannot read the starting configuration");
    TakeStartPoints(db, startingFile);
    TakeHeld(db, start);
    held = std::make_unique<Held>();
    CheckSavedAndRead(db);
    TakeHeld(db, *held);
    verified.Add(Digest(*held));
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
    // and read back already; so does one that brings back an earlier configuration.
    if (StillHolds(db, *held))
        return 0;
    TakeHeld(db, *held);
    const uint64_t digest = Digest(*held);
    if (verified.Contains(digest))
        return 0;
    CheckSavedAndRead(db);
    verified.Add(digest);
    // What reading the file back left: the same configuration, but a value's bytes may
    // differ from the input's where its text holds fewer digits.
    TakeHeld(db, *held);
    return 0;
}
