// The point database with the program's configuration blocks, end to end through the real
// Lintrel to the simulated analyzer: synchronising reads the blocks, and a write of changes
// on the timers and sequencer pages sends them limited to the configured streams.
#include <gtest/gtest.h>

#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"
#include "database_test_support.h"
#include "live_database_fixture.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "requests_model.h"
#include "simanalyzer.h"

namespace {

struct Count : ISObserver, IMBObserver {
    int calls = 0;
    void Respond(int, void *) override { ++calls; }
    void Respond(TMBGProfile, int, std::string, int) override { ++calls; }
};

struct DatabaseBlocksLive : LiveDatabaseFixture {
    void ShowPage(int page, std::initializer_list<TDbId> ids = {})
    {
        ExpressScan &scan = db->GetExpressScan();
        scan.Clear();
        for (TDbId id : ids)
            scan.AddPoint(id);
        scan.SetPage(page, false, true);
    }
    // Modbus profile and entry writes the analyzer received.
    int MapWrites() const
    {
        int n = 0;
        for (const sim::RecordedRequest &r : server.Requests())
            n += r.block[1] == 0x16 || r.block[1] == 0x18;
        return n;
    }
    // The change trace's lines from its last Modbus dump on (none when there is none).
    static std::vector<std::string> LastModbusDump()
    {
        const std::vector<std::string> lines = dbtest::Fixture::TraceLines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind("Modbus List", 0) == 0)
                return {std::prev(it.base()), lines.end()};
        return {};
    }
};

} // namespace

TEST_F(DatabaseBlocksLive, SynchroniseReadsTheBlocksAndChangesGoOutLimitedToTheStreams)
{
    analyzer.SetValue(db->FindPoint(DataBase::kStreamsId)->GetIndex(), 1); // two streams
    for (std::size_t n = 0; n < analyzer.timers.size(); ++n)
        analyzer.timers[n] = 0xFF;
    using namespace seqimage;
    analyzer.sequencer[Enable] = 1;
    analyzer.sequencer[Depth] = 3;
    const std::uint8_t steps[] = {0, 5, 2, 0, 1, 4}; // streams 0, 2, 1
    std::copy(std::begin(steps), std::end(steps), analyzer.sequencer.begin() + Automatic);
    analyzer.modbusProfile = ModbusMapProfile{0, {ModbusSlot{0, 1}, {}, {}, {}}}.Bytes();
    ModbusMapEntry{0, 8, 1, 329}.ToBytes(analyzer.modbusEntries[0].data());

    Sequencer &seq = *db->GetSequencer();
    TimerXManager &timers = *db->GetTimerXManager();
    ModbusList &map = *db->GetModbusList();
    Count seen;
    seq.Subscribe(&seen);
    timers.Subscribe(&seen);
    map.AttachObserver(&seen);

    db->Synchronise();
    EXPECT_TRUE(seq.IsLoaded());
    EXPECT_TRUE(timers.IsLoaded());
    EXPECT_EQ(seq.GetImage(), analyzer.sequencer);
    EXPECT_EQ(timers.GetImage(), analyzer.timers);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(seen.calls, 4); // map, sequencer, timers, then the sequencer once more

    ShowPage(16);
    ASSERT_EQ(db->WriteChanges(), 0);
    for (int n = 0; n < timerimage::Count; ++n) {
        const std::uint8_t *analysis = analyzer.timers.data() + n * timerimage::Size + timerimage::Analysis;
        EXPECT_EQ(analysis[0] | analysis[1] << 8 | analysis[2] << 16 | analysis[3] << 24, 0xFFF) << n;
    }
    EXPECT_FALSE(timers.IsDirty());

    ShowPage(12);
    ASSERT_EQ(db->WriteChanges(), 0);
    EXPECT_EQ(analyzer.sequencer[Depth], 2);
    const std::uint8_t kept[] = {0, 5, 1, 4, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), analyzer.sequencer.begin() + Automatic));
    EXPECT_EQ(seq.GetImage(), analyzer.sequencer); // read back after the write

    ShowPage(7);
    map.AddPoint(db->FindPoint(388), mbkEnronCoil);
    ASSERT_EQ(db->WriteChanges(), 0);
    EXPECT_EQ(analyzer.modbusProfile, map.GetProfile().Bytes());
    EXPECT_EQ(analyzer.modbusProfile[3], 2); // two coils
}

TEST_F(DatabaseBlocksLive, TheTraceOfAMapWriteShowsTheProfileThatWasWritten)
{
    db->Synchronise();
    ShowPage(7);
    ModbusList &map = *db->GetModbusList();
    map.AddPoint(db->FindPoint(388), mbkEnronCoil);
    map.AddPoint(db->FindPoint(389), mbkEnronCoil);
    map.AddPoint(db->FindPoint(15), mbkEnronFloat);
    ASSERT_EQ(db->WriteChanges(), 0);
    ASSERT_EQ(analyzer.modbusProfile, (ModbusMapProfile{0, {ModbusSlot{0, 2}, {2, 0}, {2, 0}, {2, 1}}}.Bytes()));

    const std::vector<std::string> dump = LastModbusDump();
    ASSERT_GE(dump.size(), 9u);
    const auto row = [](const char *label, int start, int count) {
        auto pad = [](std::string text) { return text.append(20 - text.size(), ' '); };
        return pad(label) + pad(std::to_string(start)) + pad(std::to_string(count)) + ' ';
    };
    EXPECT_EQ(dump[1], row("coils", 0, 2));
    EXPECT_EQ(dump[2], row("shorts", 2, 0));
    EXPECT_EQ(dump[3], row("longs", 2, 0));
    EXPECT_EQ(dump[4], row("floats", 2, 1));
    EXPECT_EQ(dump[8].substr(60, 20), "389                 ");  // the second entry
}

TEST_F(DatabaseBlocksLive, WriteAllLeavesTheAnalyzersMapAloneUntilAMapWasLoaded)
{
    analyzer.modbusProfile = ModbusMapProfile{0, {ModbusSlot{0, 1}, {}, {}, {}}}.Bytes();
    ModbusMapEntry{0, 8, 1, 329}.ToBytes(analyzer.modbusEntries[0].data());

    // Nothing has read the map, opened one or started one: the empty map of start-up
    // stays here.
    EXPECT_EQ(db->WriteAll(), 0);
    EXPECT_EQ(MapWrites(), 0);
    EXPECT_EQ(analyzer.modbusProfile[3], 1);
    EXPECT_EQ(ModbusMapEntry::FromBytes(analyzer.modbusEntries[0].data()).UNIQUEID, 329);
    EXPECT_TRUE(LastModbusDump().empty());

    // A map taken from a configuration is written.
    ModbusList &map = *db->GetModbusList();
    map.SetProfile(ModbusMapProfile{0, {ModbusSlot{0, 0}, {0, 0}, {0, 0}, {0, 1}}});
    ModbusMapImage image{};
    ModbusMapEntry{0, 0, 1, 15}.ToBytes(image.data() + ModbusProfileSize);
    map.LoadFromImage(image);
    server.ClearRequests();
    EXPECT_EQ(db->WriteAll(), 0);
    EXPECT_GT(MapWrites(), 0);
    EXPECT_EQ(analyzer.modbusProfile, (ModbusMapProfile{0, {ModbusSlot{0, 0}, {0, 0}, {0, 0}, {0, 1}}}.Bytes()));
    EXPECT_EQ(ModbusMapEntry::FromBytes(analyzer.modbusEntries[0].data()).UNIQUEID, 15);
    EXPECT_FALSE(LastModbusDump().empty());
}

TEST_F(DatabaseBlocksLive, AMapOfAModeThatIsNotKnownIsNotSentAndTheRestIsWritten)
{
    analyzer.modbusProfile[0] = 3;
    db->Synchronise();
    EXPECT_EQ(db->GetModbusList()->Count(), 0);

    // The Modbus page's write: its point goes out, the map does not.
    ShowPage(7, {389});
    db->ScanPage(false);
    db->PutText(389, "9");
    server.ClearRequests();
    EXPECT_EQ(db->WriteChanges(), dbstatus::kModbusModeUnknown);
    EXPECT_EQ(analyzer.Value(db->FindPoint(389)->GetIndex()), 9u);
    EXPECT_EQ(MapWrites(), 0);
    EXPECT_EQ(db->Blocks().GetModbusMode(), 3);

    // The whole configuration: the points and the timers after the map are written.
    TimerTable timers = db->GetTimerXManager()->GetImage();
    timers[timerimage::ScheduleHour] = 7;
    db->GetTimerXManager()->SetTable(timers);
    server.ClearRequests();
    EXPECT_EQ(db->WriteAll(), dbstatus::kModbusModeUnknown);
    EXPECT_EQ(MapWrites(), 0);
    EXPECT_EQ(analyzer.timers, timers);
    EXPECT_EQ(analyzer.modbusProfile[0], 3);
    EXPECT_TRUE(LastModbusDump().empty());
}
