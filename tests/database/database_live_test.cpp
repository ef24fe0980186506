// The point database end to end: the real request codec and Lintrel over loopback TCP to
// the simulated analyzer.
#include <gtest/gtest.h>

#include <map>

#include "database/sequencer.h"
#include "database_test_support.h"
#include "live_database_fixture.h"
#include "livelink.h"
#include "simanalyzer.h"

namespace {

// Keeps every text in arrival order, so a test can check how often an observer was told as well as
// what it heard.
struct Recorder : IDBPointObserver {
    std::vector<std::string> told;
    void Respond(const char *text) override { told.emplace_back(text); }
};

struct LiveDatabase : LiveDatabaseFixture {
    // Copies only the raw blocks, in the order of the server's record. In a block, byte 0 is the
    // length and byte 1 the request type.
    std::vector<QByteArray> Blocks() const
    {
        std::vector<QByteArray> out;
        for (const sim::RecordedRequest &r : server.Requests())
            out.push_back(r.block);
        return out;
    }
    // Requests and the simulated analyzer address points by catalogue index, not by id. The id
    // must exist, because the result of FindPoint is used unchecked.
    uint16_t IndexOf(TDbId id) { return db->FindPoint(id)->GetIndex(); }
};

TEST_F(LiveDatabase, SynchronisesAndWritesExactlyTheChangedPoints)
{
    // Subscribe is handed the address of a map element. A std::map does not move its elements on
    // insertion, so addresses given out earlier stay good while the loop adds more.
    std::map<const DatabasePoint *, Recorder> recorders;
    for (int i = 0; i < db->GetPointCount(); ++i)
        db->Subscribe(db->PointAt(i)->GetId(), &recorders[db->PointAt(i)]);
    analyzer.SetValue(IndexOf(284), 0x3FC00000);  // 1.5
    // Bits 15 and 0 are set, which reads as 32769. The later edit of bit 1 must keep both.
    analyzer.SetValue(IndexOf(13), 0x8001);
    analyzer.SetText(IndexOf(1), "North");

    db->Synchronise();

    // The version, 133 point requests, then the Modbus profile (an empty map names no
    // entries), the sequencer, the timers and the sequencer once more.
    const std::vector<QByteArray> sent = Blocks();
    ASSERT_EQ(sent.size(), 1u + 133u + 4u);
    EXPECT_EQ(sent[0], QByteArray::fromHex("04010000"));
    std::vector<int> tail;
    for (size_t i = sent.size() - 4; i < sent.size(); ++i)
        tail.push_back(uint8_t(sent[i][1]));
    EXPECT_EQ(tail, (std::vector<int>{0x12, 0x3C, 0x40, 0x3C}));
    EXPECT_TRUE(db->GetSequencer()->IsLoaded());
    int batches = 0, singles = 0;
    for (const QByteArray &b : sent) {
        batches += b[1] == 0x32;
        singles += b[1] == 0x01;
    }
    // The 60 batches and 73 single reads make up the 133 point requests; the 74th single read is
    // the version at the start.
    EXPECT_EQ(batches, 60);
    EXPECT_EQ(singles, 74);
    EXPECT_EQ(db->GetPointText(284), "1.5");
    EXPECT_EQ(db->GetPointText(13), "32769");
    EXPECT_EQ(db->GetPointText(1), "North");
    // Points without usage flags are not read, so their observers must stay silent.
    for (auto &[point, r] : recorders)
        ASSERT_EQ(r.told.size(), point->GetUsage() ? 1u : 0u) << point->GetId();

    // A page with three edits; a fourth point of the page is left as read.
    ExpressScan &scan = db->GetExpressScan();
    scan.Clear();
    for (TDbId id : {1, 10, 13, 284})
        scan.AddPoint(id);
    scan.SetPage(2, false, true);
    db->ScanPage(false);
    db->PutText(1, "South");
    db->PutText(13, "2");  // sets bit 1
    db->PutText(284, "3");
    // Drops the synchronisation and page scan from the record, so that what follows is the writes
    // alone.
    server.ClearRequests();

    db->WriteChanges();

    const std::vector<QByteArray> writes = Blocks();
    std::vector<std::pair<int, int>> typeAndIndex;
    // The index is little-endian in bytes 2 and 3. The casts matter because char may be signed,
    // and a byte above 0x7F would otherwise spread its sign into the upper bits.
    for (const QByteArray &b : writes)
        typeAndIndex.emplace_back(uint8_t(b[1]), uint8_t(b[2]) | uint8_t(b[3]) << 8);
    // Texts go out as type 0x06 and numbers as 0x04. Point 10 was on the page but not edited, so
    // it must not appear.
    EXPECT_EQ(typeAndIndex, (std::vector<std::pair<int, int>>{{0x06, IndexOf(1)}, {0x04, IndexOf(13)}, {0x04, IndexOf(284)}}));
    EXPECT_EQ(analyzer.Text(IndexOf(1)), "South");
    EXPECT_EQ(analyzer.Value(IndexOf(13)), 0x8003u);
    // The control-side text "3" is multiplied by 1000 before it is stored, so the analyzer
    // receives 3000.
    EXPECT_EQ(analyzer.Value(IndexOf(284)), 0x453B8000u);  // 3000.0f
    const auto lines = dbtest::Fixture::TraceLines();
    // One separator line, then one line for each of the three writes.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 2), "1 ");
    EXPECT_EQ(lines[2].substr(0, 3), "13 ");
    // The new value starts at column 70: 0x8001 with bit 1 added is 0x8003, or 32771.
    EXPECT_EQ(lines[2].substr(70, 6), "32771 ");
    EXPECT_EQ(lines[3].substr(0, 4), "284 ");
    EXPECT_FALSE(db->IsModified());
}

TEST_F(LiveDatabase, AnAnalyzerThatStopsAnsweringLeavesTheDatabaseNotSynchronised)
{
    server.SetStandingFault(sim::Fault::ErrorReply());
    EXPECT_THROW(db->Synchronise(), LinkError);
    EXPECT_FALSE(db->IsSynchronised());
    // A failed run must not leave points marked as loaded, since that mark is what lets them be
    // written.
    EXPECT_EQ(db->FindPoint(10)->IsLoaded(), false);
}

} // namespace
