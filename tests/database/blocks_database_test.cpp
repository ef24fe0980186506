// The point database with the program's configuration blocks, end to end through the real
// Lintrel to the simulated analyzer: synchronising reads the blocks, and a write of changes
// on the timers and sequencer pages sends them limited to the configured streams.
#include <gtest/gtest.h>

#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"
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
    void ShowPage(int page)
    {
        ExpressScan &scan = db->GetExpressScan();
        scan.Clear();
        scan.SetPage(page, false, true);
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
