// The Modbus register groups and the map list: numbering per layout, offsets, reading,
// writing and the map file, against a small analyzer-side map store.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>

#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "database/rosetta.h"
#include "fake_point_codec.h"
#include "point_pool.h"

namespace {

// Writable and read-only points that can be mapped.
constexpr std::uint16_t W1 = 329, W2 = 388, R1 = 450, R2 = 395;

// The analyzer's side of the map: a profile and 100 entries; it records every request.
struct MapStore : IModbusMapLink {
    ModbusMapProfile profile;
    std::map<int, ModbusMapEntry> entries;
    std::vector<std::string> log;
    // With 2, two requests pass and the third throws. The counter then stays at 0, so later
    // requests fail too until a test sets it back to -1.
    int failAfter = -1; // throw error code 4 at this request

    void Step(const std::string &what)
    {
        if (failAfter == 0)
            throw LinkError(commerr::kNoResponse, "No Response from unit.");
        if (failAfter > 0)
            --failAfter;
        // Reached only by requests that succeed, so the log does not show the one that failed.
        log.push_back(what);
    }
    ModbusMapProfile ReadProfile() override
    {
        Step("P?");
        return profile;
    }
    ModbusMapEntry ReadEntry(int number) override
    {
        Step("E?" + std::to_string(number));
        // A different exception type from the LinkError in Step, so a request outside entries 0 to
        // 99 cannot pass for a link failure.
        if (number < 0 || number >= ModbusMaxEntries)
            throw std::logic_error("entry number outside the map");
        return entries[number];
    }
    bool WriteProfile(const ModbusMapProfile &p) override
    {
        // The log tells a blank profile ("P=0") from a filled one ("P="), which lets a test check
        // when the blanking happens.
        Step(p == ModbusMapProfile{} ? "P=0" : "P=");
        profile = p;
        return true;
    }
    void WriteEntry(int number, const ModbusMapEntry &entry) override
    {
        Step("E=" + std::to_string(number));
        entries[number] = entry;
    }
};

ModbusMapEntry entryOf(std::uint8_t lsms, std::uint8_t format, std::uint8_t access, std::uint16_t id)
{
    return {lsms, format, access, id};
}

// Ids in register order. A point mapped twice appears twice.
std::vector<std::uint16_t> idsOf(const MBGroup *group)
{
    std::vector<std::uint16_t> ids;
    for (int i = 0; i < group->Count(); ++i)
        ids.push_back(group->At(i)->point->GetId());
    return ids;
}

class ModbusFixture : public ::testing::Test {
protected:
    // Points take the process's codec when they are made; the map's transfers go to store.
    void SetUp() override { FakePointCodec::Install(); }
    void TearDown() override
    {
        CommDBPointFacade::Release();
        RosettaManager::Release();
    }

    DatabasePoint *P(std::uint16_t id) { return pool.Find(id); }
    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    PointPool pool;
    MapStore store;
    QTemporaryDir dir;
};

} // namespace

// The step between numbers depends on the layout. In mode 2 a long or a float takes two registers,
// so two input shorts at 30001 and 30002 put the longs at 30003 and 30005 and the float at 30007.
// Enron longs advance by one: 5001, 5002.
TEST_F(ModbusFixture, RegistersAreNumberedAsEachLayoutSays)
{
    struct Case {
        int mode;
        int kind;
        int members;      // registers appended to the kind's group, in case order
        std::vector<int> numbers;
    };
    // Within a mode the cases fill the groups in this order, so the extended groups'
    // later subgroups start after the registers of the earlier ones.
    const std::vector<Case> cases = {
        {0, mbkEnronCoil, 2, {1001, 1002}},
        {0, mbkEnronShort, 1, {3001}},
        {0, mbkEnronLong, 2, {5001, 5002}},
        {0, mbkEnronFloat, 2, {7001, 7002}},
        {0, mbkEnronArchive, 1, {701}},
        {1, mbkM16OutputStatus, 2, {1, 2}},
        {1, mbkM16InputStatus, 1, {10001}},
        {1, mbkM16InputRegister, 2, {30001, 30002}},
        {1, mbkM16HoldingRegister, 1, {40001}},
        {2, mbkM32OutputStatus, 1, {1}},
        {2, mbkM32InputStatus, 2, {10001, 10002}},
        {2, mbkM32InputShort, 2, {30001, 30002}},
        {2, mbkM32InputLong, 2, {30003, 30005}},
        {2, mbkM32InputFloat, 1, {30007}},
        {2, mbkM32HoldingShort, 1, {40001}},
        {2, mbkM32HoldingLong, 1, {40002}},
        {2, mbkM32HoldingFloat, 2, {40004, 40006}},
    };
    std::map<int, std::unique_ptr<ModbusList>> lists;
    for (int mode = 0; mode < 3; ++mode)
        lists[mode] = std::make_unique<ModbusList>(mode, pool.Lookup(), &store);
    // Adding and checking are separate passes, so the numbers checked are those of complete lists,
    // with the earlier subgroups already filled.
    for (const Case &c : cases)
        for (int i = 0; i < c.members; ++i)
            ASSERT_GE(lists[c.mode]->AddPoint(P(W1), c.kind), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const MBGroup *group = lists[c.mode]->Collection()->FindGroupByKind(c.kind);
        ASSERT_NE(group, nullptr);
        std::vector<int> numbers;
        for (int i = 0; i < group->Count(); ++i)
            numbers.push_back(group->RegisterNumber(i));
        EXPECT_EQ(numbers, c.numbers);
    }
    // A kind of another layout has no group.
    EXPECT_EQ(lists[0]->AddPoint(P(W1), mbkM16InputRegister), -1);
    // The collection refuses the foreign kind as well, so calling it directly does not bypass the
    // check made through the list.
    EXPECT_EQ(lists[0]->Collection()->AddByKind(P(W1), mbkM16InputRegister, true), -1);
    // The Enron cases add 2 + 1 + 2 + 2 + 1 = 8 registers; the two refused calls added none.
    EXPECT_EQ(lists[0]->Count(), 8);
}

TEST_F(ModbusFixture, OffsetsFollowRemovesAndMoves)
{
    ModbusList list(2, pool.Lookup(), &store);
    MBGroup *longs = list.Collection()->FindGroupByKind(mbkM32HoldingLong);
    // Append gives back the offset of the new register, not its index. A mode 2 long is two
    // registers wide, hence 0, 2, 4.
    EXPECT_EQ(longs->Append(P(W1)), 0);
    EXPECT_EQ(longs->Append(P(W2)), 2);
    EXPECT_EQ(longs->Append(P(R1)), 4);
    // Offset 2 is the second long, W2. Once it is gone R1 closes the gap: its index drops from 2
    // to 1 and its offset from 4 to 2.
    EXPECT_EQ(longs->RemoveByOffset(2), 1);
    EXPECT_EQ(idsOf(longs), (std::vector<std::uint16_t>{W1, R1}));
    EXPECT_EQ(longs->At(1)->offset, 2);
    EXPECT_EQ(longs->PointByOffset(2)->GetId(), R1);

    MBGroup *coils = list.Collection()->FindGroupByKind(mbkM32OutputStatus);
    coils->Append(P(W1));
    coils->Append(P(W2));
    coils->Append(P(R1));
    // The target is the index the register has after the move: W1 leaves the front and ends up
    // last. Coils are one register wide, so their offsets equal their indexes again afterwards.
    EXPECT_EQ(coils->Move(0, 2), 2);
    EXPECT_EQ(idsOf(coils), (std::vector<std::uint16_t>{W2, R1, W1}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(coils->At(i)->offset, i);
    EXPECT_EQ(coils->Move(7, 0), -1); // no such register: nothing moves
    EXPECT_EQ(idsOf(coils), (std::vector<std::uint16_t>{W2, R1, W1}));

    // Between groups the register lands at the target index.
    list.MovePoint(mbkM32OutputStatus, 1, mbkM32HoldingLong, 0);
    // Index 1 of the coils was R1. It leaves that group and goes in front of W1 and R1 in the
    // longs, which shows that one point may stand twice in a group.
    EXPECT_EQ(idsOf(coils), (std::vector<std::uint16_t>{W2, W1}));
    EXPECT_EQ(idsOf(longs), (std::vector<std::uint16_t>{R1, W1, R1}));
    // The insertion at the front shifts the later registers: the third long starts at 2 * 2 = 4.
    EXPECT_EQ(longs->At(2)->offset, 4);
}

TEST_F(ModbusFixture, ReadsEachGroupFromItsProfileSlot)
{
    // Enron: slots (0,2), (2,1), (3,0), (3,1); the access bytes of the analyzer are ignored.
    store.profile.mode = 0;
    // A slot is a first entry and a count. Coils take entries 0 and 1, shorts entry 2, longs
    // nothing and floats entry 3.
    store.profile.ranges = {ModbusSlot{0, 2}, ModbusSlot{2, 1}, ModbusSlot{3, 0}, ModbusSlot{3, 1}};
    store.entries = {{0, entryOf(0, 8, 0, W1)}, {1, entryOf(0, 8, 1, R1)}, {2, entryOf(0, 5, 1, W2)},
                     {3, entryOf(0, 0, 1, 9999)}};
    // Starts in mode 1 so that the load has to switch the layout to the analyzer's mode 0.
    ModbusList list(1, pool.Lookup(), &store);
    list.LoadFromUnit();
    ASSERT_EQ(list.GetMode(), 0);
    const MBGroupCollection *c = list.Collection();
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkEnronCoil)), (std::vector<std::uint16_t>{W1, R1}));
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkEnronShort)), (std::vector<std::uint16_t>{W2}));
    EXPECT_EQ(c->FindGroupByKind(mbkEnronFloat)->Count(), 0); // id 9999 is no point: skipped
    EXPECT_EQ(c->FindGroupByKind(mbkEnronArchive)->Count(), 0);
    // Entry 0 carries ACCESS 0 and entry 1 carries ACCESS 1, yet the flags come out the other way
    // round: in the Enron layout they follow the point, not the map.
    EXPECT_EQ(c->FindGroupByKind(mbkEnronCoil)->At(0)->writable, 1);
    EXPECT_EQ(c->FindGroupByKind(mbkEnronCoil)->At(1)->writable, 0);
    // The profile is asked for first, since it says which entries are in use. Only those 2 + 1 + 0
    // + 1 = 4 entries are then requested, not the whole map.
    EXPECT_EQ(store.log, (std::vector<std::string>{"P?", "E?0", "E?1", "E?2", "E?3"}));

    // Modicon: slot 0 (input status) is (0,3), slot 1 (output status) is (3,2).
    store.profile.mode = 1;
    store.profile.ranges = {ModbusSlot{0, 3}, ModbusSlot{3, 2}, ModbusSlot{}, ModbusSlot{}};
    // Entries 0 to 2 get ACCESS 0 and the read-only point, entries 3 and 4 get ACCESS 1 and the
    // writable one, in line with the input and output slots that cover them.
    for (int n = 0; n < 5; ++n)
        store.entries[n] = entryOf(0, 8, n >= 3, n < 3 ? R1 : W1);
    list.LoadFromUnit();
    c = list.Collection();
    EXPECT_EQ(c->FindGroupByKind(mbkM16InputStatus)->Count(), 3);
    EXPECT_EQ(c->FindGroupByKind(mbkM16OutputStatus)->Count(), 2);

    // Mode 2 routes input and holding registers by FORMAT and LSMS; FORMAT 1 with LSMS 0 fits none.
    store.profile.mode = 2;
    // Slot 2 covers entries 0 to 3 and slot 3 covers entry 4. FORMAT 2 gives a short, FORMAT 1
    // with LSMS 1 a long, and FORMAT 0 with LSMS 1 a float; the slot's side decides between input
    // and holding.
    store.profile.ranges = {ModbusSlot{}, ModbusSlot{}, ModbusSlot{0, 4}, ModbusSlot{4, 1}};
    store.entries = {{0, entryOf(0, 2, 0, R1)}, {1, entryOf(1, 1, 0, R2)}, {2, entryOf(1, 0, 0, R1)},
                     {3, entryOf(0, 1, 0, R2)}, {4, entryOf(1, 0, 1, W1)}};
    list.LoadFromUnit();
    c = list.Collection();
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkM32InputShort)), (std::vector<std::uint16_t>{R1}));
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkM32InputLong)), (std::vector<std::uint16_t>{R2}));
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkM32InputFloat)), (std::vector<std::uint16_t>{R1}));
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkM32HoldingFloat)), (std::vector<std::uint16_t>{W1}));
    // Five entries were read, but entry 3 has no kind and is dropped without failing the load.
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(ModbusFixture, AnalyzerCountsPastTheImageAreClampedToAHundredEntries)
{
    store.profile.mode = 0;
    // The second slot runs 20 entries past the end, the third starts inside and overruns, and the
    // last starts far outside. The first slot's 60 entries and the 40 of the second that lie below
    // 100 already fill the list, so the limit must hold for the total as well as for each slot.
    store.profile.ranges = {ModbusSlot{0, 60}, ModbusSlot{60, 60}, ModbusSlot{90, 500}, ModbusSlot{65000, 9}};
    for (int n = 0; n < ModbusMaxEntries; ++n)
        store.entries[n] = entryOf(0, 8, 1, W1);
    ModbusList list(0, pool.Lookup(), &store);
    list.LoadFromUnit(); // MapStore throws for an entry number outside the map
    EXPECT_EQ(list.Count(), ModbusMaxEntries);
    // The load fills the shared adapter along with the list, so both hold the same hundred
    // entries, numbered 0 to 99.
    EXPECT_EQ(ModmapAdapter::Instance()->GetEntryCount(), ModbusMaxEntries);
    EXPECT_EQ(ModmapAdapter::Instance()->EntryPoint(99), P(W1));
    EXPECT_EQ(ModmapAdapter::Instance()->EntryPoint(100), nullptr);
    EXPECT_EQ(list.AddPoint(P(W1), mbkEnronFloat), -1); // the 101st register
    // The limit also holds for a register added through the collection, without going through the
    // list.
    EXPECT_EQ(list.Collection()->AddByKind(P(W1), mbkEnronFloat, true), -1);
    EXPECT_EQ(list.Count(), ModbusMaxEntries);
}

TEST_F(ModbusFixture, AFailedReadLeavesTheListAndTellsNobody)
{
    // The Modbus page follows the map through its observer component.
    KModbusObserver seen;
    std::vector<std::tuple<int, int, std::string, int>> calls;
    QObject::connect(&seen, &KModbusObserver::OnMBChanged,
                     [&](TMBGProfile p, int index, const std::string &id, int value) {
                         calls.emplace_back(p, index, id, value);
                     });
    ModbusList list(0, pool.Lookup(), &store);
    list.AttachObserver(&seen);
    list.AddPoint(P(W1), mbkEnronCoil);
    // Brings the image in line with the groups, so that the later comparison starts from an image
    // that holds the coil.
    list.ExportToAdapter();
    const ModbusMapImage image = list.GetImage();

    store.profile.mode = 1;
    store.profile.ranges = {ModbusSlot{0, 3}, ModbusSlot{}, ModbusSlot{}, ModbusSlot{}};
    store.entries = {{0, entryOf(0, 8, 0, R1)}, {1, entryOf(0, 8, 0, R1)}, {2, entryOf(0, 8, 0, R1)}};
    store.failAfter = 2; // the profile and one entry, then the link fails
    // The profile and entry 0 have arrived when the request for entry 1 throws. Mode, count and
    // image must still be the old ones, so a load may change nothing until the last entry is in.
    EXPECT_THROW(list.LoadFromUnit(), LinkError);
    EXPECT_EQ(list.GetMode(), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetImage(), image);
    // Neither the failed load nor the earlier AddPoint and ExportToAdapter notified the observer.
    EXPECT_TRUE(calls.empty());

    // The counter has run down to 0 and would fail the next request too.
    store.failAfter = -1;
    list.LoadFromUnit();
    EXPECT_EQ(list.Count(), 3);
    // Three registers arrive, but the observer is told once for the whole load.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(0, 1, std::string("loadFromUnit"), 0));
}

TEST_F(ModbusFixture, WritesEntriesInGroupOrderAndBlanksTheProfileWhereTheModeSays)
{
    ModbusList enron(0, pool.Lookup(), &store);
    enron.AddPoint(P(W1), mbkEnronCoil);
    enron.AddPoint(P(R1), mbkEnronCoil);
    enron.AddPoint(P(W2), mbkEnronFloat);
    enron.AddPoint(P(R2), mbkEnronArchive);
    ASSERT_TRUE(enron.WriteToUnit()); // exports first: the image may lag the groups
    // In mode 0 the blank profile goes out first and the real one last, so while entries are being
    // replaced the analyzer's profile refers to none of them.
    EXPECT_EQ(store.log, (std::vector<std::string>{"P=0", "E=0", "E=1", "E=2", "E=3", "P="}));
    // The archive register is written as entry 3, but no slot covers it: the slots count three of
    // the four entries. Empty slots still carry the running start, here 2.
    EXPECT_EQ(store.profile.ranges,
              (std::array<ModbusSlot, 4>{ModbusSlot{0, 2}, ModbusSlot{2, 0}, ModbusSlot{2, 0}, ModbusSlot{2, 1}}));
    // ACCESS in an Enron entry says whether the point can be written: 1 for W1, 0 for R1 in the
    // same group.
    EXPECT_EQ(store.entries[0], entryOf(0, 8, 1, W1));
    EXPECT_EQ(store.entries[1], entryOf(0, 8, 0, R1));
    EXPECT_EQ(store.entries[2], entryOf(0, 0, 1, W2));

    store.log.clear();
    ModbusList modicon32(2, pool.Lookup(), &store);
    modicon32.AddPoint(P(R1), mbkM32InputShort);
    modicon32.AddPoint(P(R2), mbkM32InputFloat);
    modicon32.AddPoint(P(R2), mbkM32InputShort);
    // Offsets count within the group. The shorts ahead of the float shift its register number but
    // not its offset.
    EXPECT_EQ(modicon32.Collection()->FindGroupByKind(mbkM32InputFloat)->At(0)->offset, 0);
    ASSERT_TRUE(modicon32.WriteToUnit());
    // In mode 2 the entries go first, and the blank profile follows just before the real one.
    EXPECT_EQ(store.log, (std::vector<std::string>{"E=0", "E=1", "E=2", "P=0", "P="}));
    EXPECT_EQ(store.entries[0], entryOf(0, 2, 0, R1));
    // R2 was added as a short after the float, yet it is entry 1: entries follow the order of the
    // groups, not the order of adding.
    EXPECT_EQ(store.entries[1], entryOf(0, 2, 0, R2));
    EXPECT_EQ(store.entries[2], entryOf(1, 0, 0, R2));
    EXPECT_EQ(store.profile.mode, 2);
    // The input kinds of mode 2 share slot 2, so two shorts and one float make one range of three
    // entries.
    EXPECT_EQ(store.profile.ranges[2], (ModbusSlot{0, 3}));
}

TEST_F(ModbusFixture, ProfileFollowsTheGroupsNotAnEarlierRead)
{
    store.profile.mode = 0;
    store.profile.ranges = {ModbusSlot{0, 1}, ModbusSlot{}, ModbusSlot{}, ModbusSlot{}};
    store.entries[0] = entryOf(0, 8, 1, W1);
    ModbusList list(0, pool.Lookup(), &store);
    list.LoadFromUnit();
    list.AddPoint(P(W2), mbkEnronShort);
    list.AddPoint(P(R1), mbkEnronFloat);
    // Computed from the groups as they are now: one coil, one short, no long and one float give
    // starts 0, 1, 2 and 2.
    const ModbusMapProfile p = list.GetProfile();
    EXPECT_EQ(p.ranges, (std::array<ModbusSlot, 4>{ModbusSlot{0, 1}, ModbusSlot{1, 1}, ModbusSlot{2, 0}, ModbusSlot{2, 1}}));
    // The stored profile is still the one read from the unit; adding registers does not alter it.
    // Use GetProfile() for the current groups.
    EXPECT_EQ(list.GetStoredProfile(), store.profile);

    list.SetMode(1);
    list.Clear();
    // With no registers left the slots are all zero, while the mode stays the one just set.
    EXPECT_EQ(list.GetProfile(), (ModbusMapProfile{1, {}}));
}

TEST_F(ModbusFixture, MapFileRoundTripsTheGroupsAndTheImage)
{
    ModbusList list(0, pool.Lookup(), &store);
    list.AddPoint(P(W1), mbkEnronCoil);
    list.AddPoint(P(R1), mbkEnronCoil);
    list.AddPoint(P(W2), mbkEnronFloat);
    const std::string file = path("map.640mb");
    ASSERT_EQ(list.SaveToFile(file), mbfOk);
    const ModbusMapImage saved = list.GetImage();
    // The image begins with the profile, so the profile can be decoded straight from its first
    // bytes.
    const ModbusMapProfile p = ModbusMapProfile::FromBytes(saved.data());
    EXPECT_EQ(p.ranges, (std::array<ModbusSlot, 4>{ModbusSlot{0, 2}, ModbusSlot{2, 0}, ModbusSlot{2, 0}, ModbusSlot{2, 1}}));

    // Opened in mode 2 so that the mode has to come from the file.
    ModbusList reopened(2, pool.Lookup(), &store);
    ASSERT_EQ(reopened.LoadFromFile(file), mbfOk);
    ASSERT_EQ(reopened.GetMode(), 0);
    const MBGroupCollection *c = reopened.Collection();
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkEnronCoil)), (std::vector<std::uint16_t>{W1, R1}));
    EXPECT_EQ(idsOf(c->FindGroupByKind(mbkEnronFloat)), (std::vector<std::uint16_t>{W2}));
    EXPECT_EQ(c->FindGroupByKind(mbkEnronCoil)->At(0)->writable, 1);
    EXPECT_EQ(c->FindGroupByKind(mbkEnronCoil)->At(1)->writable, 0);
    ASSERT_EQ(reopened.SaveToFile(path("again.640mb")), mbfOk);
    // Saving what was loaded gives the same bytes, so nothing is lost on the way from image to
    // groups and back.
    EXPECT_EQ(reopened.GetImage(), saved);
}

TEST_F(ModbusFixture, AFileCannotMakeAReadOnlyPointWritable)
{
    // Every entry of the file claims write access.
    ModmapAdapter *adapter = ModmapAdapter::Instance();
    ModbusList list(0, pool.Lookup(), &store);
    // The adapter is a shared instance, so entries left from earlier use must go before the file
    // is built.
    adapter->Clear();
    adapter->SetMode(0);
    // Entries made directly on the adapter skip the list's own look at the point, which is how R1
    // gets an ACCESS of 1.
    adapter->AddEntry(mbkEnronShort, W1, 1);
    adapter->AddEntry(mbkEnronShort, R1, 1);
    const std::string enronFile = path("enron.640mb");
    ASSERT_EQ(adapter->SaveToFile(enronFile), mbfOk);
    ASSERT_EQ(list.LoadFromFile(enronFile), mbfOk);
    const MBGroup *shorts = list.Collection()->FindGroupByKind(mbkEnronShort);
    ASSERT_EQ(shorts->Count(), 2);
    EXPECT_EQ(shorts->At(0)->writable, 1);
    // R1 stays read-only although its entry says 1: the point has the last word.
    EXPECT_EQ(shorts->At(1)->writable, 0);

    // A Modicon input kind is never writable, and loading mode 1 switches the layout.
    adapter->Clear();
    adapter->SetMode(1);
    adapter->AddEntry(mbkM16InputRegister, W1, 1);
    adapter->AddEntry(mbkM16HoldingRegister, R1, 1);
    const std::string modiconFile = path("modicon.640mb");
    ASSERT_EQ(adapter->SaveToFile(modiconFile), mbfOk);
    ASSERT_EQ(list.LoadFromFile(modiconFile), mbfOk);
    ASSERT_EQ(list.GetMode(), 1);
    // Both kind and point must allow writing. Here W1 could be written but an input register
    // cannot; below, a holding register could be written but R1 cannot.
    EXPECT_EQ(list.Collection()->FindGroupByKind(mbkM16InputRegister)->At(0)->writable, 0);
    EXPECT_EQ(list.Collection()->FindGroupByKind(mbkM16HoldingRegister)->At(0)->writable, 0);
}

// An access byte other than 0 and 1 makes a Modicon entry a holding register: the register
// is writable as such, and stays so through a save and a new open.
TEST_F(ModbusFixture, AnyAccessButZeroGrantsWritesAndSurvivesTheNextSave)
{
    ModmapAdapter *adapter = ModmapAdapter::Instance();
    adapter->Clear();
    adapter->SetMode(2);
    adapter->AddEntry(mbkM32HoldingFloat, W2, 1);
    const std::string file = path("access.640mb");
    ASSERT_EQ(adapter->SaveToFile(file), mbfOk);
    // In mode 2 AddEntry sets ACCESS from the kind, to 0 or 1, so the value 2 has to be patched
    // into the saved file.
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Entries start right after the profile, so this points at entry 0 inside the buffer, and
    // ToBytes below changes it in place.
    auto *entry = reinterpret_cast<std::uint8_t *>(bytes.data()) + ModbusProfileSize;
    ModbusMapEntry e = ModbusMapEntry::FromBytes(entry);
    e.ACCESS = 2;
    e.ToBytes(entry);
    // Reading left the position at the end. Without the seek the write would append a second copy,
    // and the file would no longer have the length of an image.
    ASSERT_TRUE(f.seek(0));
    f.write(bytes);
    // Closing flushes the patched bytes before the list opens the same file by name.
    f.close();

    ModbusList list(0, pool.Lookup(), &store);
    ASSERT_EQ(list.LoadFromFile(file), mbfOk);
    const MBGroup *floats = list.Collection()->FindGroupByKind(mbkM32HoldingFloat);
    ASSERT_EQ(floats->Count(), 1);
    EXPECT_EQ(floats->At(0)->writable, 1);
    // The second save is made from the list's groups, so it shows that the flag survives being
    // encoded again.
    ASSERT_EQ(list.SaveToFile(path("again.640mb")), mbfOk);
    ModbusList reopened(0, pool.Lookup(), &store);
    ASSERT_EQ(reopened.LoadFromFile(path("again.640mb")), mbfOk);
    const MBGroup *again = reopened.Collection()->FindGroupByKind(mbkM32HoldingFloat);
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ(again->At(0)->writable, 1);
}

TEST_F(ModbusFixture, ARefusedFileLeavesTheListAsItWas)
{
    ModbusList list(0, pool.Lookup(), &store);
    list.AddPoint(P(W1), mbkEnronCoil);
    list.ExportToAdapter();
    const ModbusMapImage before = list.GetImage();

    ModbusMapImage bad{};
    ModbusMapProfile p;
    p.mode = 1;
    // The slots follow one another without a gap, but 50 + 51 = 101 entries is one too many. The
    // file has the right length, so the count alone must cause the refusal.
    p.ranges = {ModbusSlot{0, 50}, ModbusSlot{50, 51}, ModbusSlot{}, ModbusSlot{}};
    p.ToBytes(bad.data());
    const std::string file = path("bad.640mb");
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(bad.data()), static_cast<qint64>(bad.size()));
    f.close();

    EXPECT_EQ(list.LoadFromFile(file), mbfNotAMapFile);
    // The file says mode 1; a refused file must not switch the layout either.
    EXPECT_EQ(list.GetMode(), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetImage(), before);
}

TEST_F(ModbusFixture, ConfigurationImageLoadsThroughTheStoredProfileAndNotifies)
{
    struct Seen : IMBObserver {
        int calls = 0;
        void Respond(TMBGProfile, int, std::string, int) override { ++calls; }
    } seen;
    // The configuration file gives the profile apart from the image's entries.
    ModbusMapImage image{};
    // Sets only the mode byte. The slots inside the image stay empty, so the entries can be found
    // only through the profile given to SetProfile.
    image[0] = 1;
    // The profile takes 17 bytes and an entry 5, so entry 0 starts at 17 and entry 1 at 22.
    ModbusMapEntry(0, 8, 1, W1).ToBytes(image.data() + 17);
    ModbusMapEntry(0, 5, 0, R1).ToBytes(image.data() + 22);
    ModbusMapProfile profile;
    profile.mode = 1;
    profile.ranges = {ModbusSlot{}, ModbusSlot{0, 1}, ModbusSlot{1, 1}, ModbusSlot{}};

    ModbusList list(0, pool.Lookup(), &store);
    list.AttachObserver(&seen);
    // Has to come before LoadFromImage, which uses this stored profile to sort the entries into
    // groups.
    list.SetProfile(profile);
    list.LoadFromImage(image);
    ASSERT_EQ(list.GetMode(), 1);
    EXPECT_EQ(idsOf(list.Collection()->FindGroupByKind(mbkM16OutputStatus)), (std::vector<std::uint16_t>{W1}));
    EXPECT_EQ(idsOf(list.Collection()->FindGroupByKind(mbkM16InputRegister)), (std::vector<std::uint16_t>{R1}));
    // Setting the profile and loading the image together give one notification.
    EXPECT_EQ(seen.calls, 1);
    // Recomputed from the groups, so the empty slots now hold running starts, {1, 0} and {2, 0},
    // where the stored profile had zeros.
    EXPECT_EQ(list.GetProfile().ranges,
              (std::array<ModbusSlot, 4>{ModbusSlot{1, 0}, ModbusSlot{0, 1}, ModbusSlot{1, 1}, ModbusSlot{2, 0}}));
}
