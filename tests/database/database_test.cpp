// The point database over the real request codec and the simulated analyzer's model:
// synchronisation, the control-side edit rule and translations, page scans and batch
// replies, and the writes with their change trace.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <algorithm>
#include <map>

#include "database/rosetta.h"
#include "database_test_support.h"
#include "platform/convert.h"

namespace {

using dbtest::Fixture;

struct Recorder : IDBPointObserver {
    std::vector<std::string> told;
    void Respond(const char *text) override { told.emplace_back(text); }
};

struct Database : ::testing::Test, Fixture {
    // Reads the page's points as the page scan does, so they are loaded.
    void ShowPage(int page, std::initializer_list<TDbId> ids)
    {
        ExpressScan &scan = db->GetExpressScan();
        // AddPoint appends to the list, so without this the points of an earlier page would be
        // scanned again.
        scan.Clear();
        for (TDbId id : ids)
            scan.AddPoint(id);
        scan.SetPage(page, false, true);
        db->ScanPage(false);
    }
};

TEST_F(Database, ControlSideAnswersForKnownAndAbsentIds)
{
    Recorder r;
    EXPECT_EQ(db->Subscribe(9999, &r), dbstatus::kSubscribeUnknownId);
    EXPECT_EQ(db->Subscribe(500, &r), dbstatus::kOk);
    EXPECT_EQ(db->GetDescription(500), "Rosetta Version");
    EXPECT_EQ(db->GetDescription(9999), "0");
    // Indexes run from 0 to 1358, so 1359 is the first one past the end.
    EXPECT_EQ(db->GetDescriptionAt(1359), "0");
    EXPECT_EQ(db->GetPointType(13), 21);
    EXPECT_EQ(db->GetPointType(9999), 0);
    EXPECT_TRUE(db->IsPointWritable(20));
    EXPECT_FALSE(db->IsPointWritable(500));
    EXPECT_FALSE(db->IsPointWritable(9999));
    EXPECT_EQ(db->ReadPoint(9999), dbstatus::kReadUnknownId);
    EXPECT_EQ(db->WritePoint(9999), dbstatus::kWriteUnknownId);
    EXPECT_EQ(db->GetPointCount(), 1359);
    db->SetConfigFileTypeID("Veltranix DataBase Config v1.00a");
    // The text is cut to its first 25 characters, which drops the version suffix.
    EXPECT_EQ(db->GetConfigFileTypeID(), "Veltranix DataBase Config");
    EXPECT_EQ(db->GetConfigFileTypeID().size(), 25u);
    db->ReadPoint(500);
    EXPECT_EQ(r.told, (std::vector<std::string>{"17041417"}));
    // The one request belongs to point 500. The read and the write of the unknown id were refused
    // without touching the link.
    EXPECT_TRUE(link.requests.size() == 1);
}

// Everything with usage flags is read, texts and baud rates one at a time, the rest in
// batches of up to 20, and each observer hears its point's value once.
TEST_F(Database, SynchroniseReadsTheVersionBuildsTheMapAndReadsEveryPointOnce)
{
    // One recorder per point, held in a map because its elements keep their addresses while later
    // ones are inserted.
    std::map<const DatabasePoint *, Recorder> recorders;
    for (int i = 0; i < db->GetPointCount(); ++i)
        db->Subscribe(db->PointAt(i)->GetId(), &recorders[db->PointAt(i)]);
    analyzer.SetValue(IndexOf(10), 321);
    analyzer.SetText(IndexOf(0), "Stack 1");
    analyzer.SetValue(IndexOf(306), 6);
    // 60 batches and 73 single reads; the version request is not part of this count.
    EXPECT_EQ(db->CountReadAllRequests(), 133);

    db->Synchronise();

    ASSERT_GE(link.requests.size(), 1u);
    EXPECT_EQ(link.requests[0], (sim::Bytes{4, 0x01, 0, 0}));  // the version, at index 0
    EXPECT_EQ(link.CountOf(0x32), 60);
    EXPECT_EQ(link.CountOf(0x01), 1 + 73);
    EXPECT_EQ(link.requests.size(), 1u + 133u);
    for (const sim::Bytes &r : link.requests) {
        // In a batch request byte 2 is the number of points, which may not exceed the 20 index
        // slots.
        if (r[1] == 0x32) {
            EXPECT_LE(r[2], 20);
        }
    }
    // The block calls in the order they must come: the sequencer is read both before and after the
    // timers.
    EXPECT_EQ(blocks->calls, (std::vector<std::string>{"LoadModbusList", "ReadSequencer", "ReadTimers", "ReadSequencer"}));
    EXPECT_TRUE(db->IsSynchronised());
    // 1358 is the last catalogue index, so the map that was built reaches to the end of the
    // catalogue.
    EXPECT_EQ(RosettaManager::Instance()->PointIndex(65535), 1358);

    EXPECT_EQ(db->GetPointText(10), "321");
    EXPECT_EQ(db->GetPointText(0), "Stack 1");
    EXPECT_EQ(db->GetPointText(306), "6");
    EXPECT_TRUE(db->FindPoint(10)->IsLoaded());
    EXPECT_FALSE(db->FindPoint(0)->IsLoaded());  // one at a time: loaded by a page scan only
    for (auto &[point, r] : recorders) {
        const size_t expect = point->GetUsage() ? 1 : 0;
        ASSERT_EQ(r.told.size(), expect) << point->GetId();
        if (expect) {
            // GetText is not const, while the map key is a pointer to const, hence the cast.
            EXPECT_EQ(r.told[0], const_cast<DatabasePoint *>(point)->GetText()) << point->GetId();
        }
    }
}

TEST_F(Database, AFailedSynchronisationLeavesTheDatabaseNotSynchronised)
{
    // The version takes one request and the points 133, so a failure here falls among the point
    // reads.
    link.failAt = 10;
    try {
        db->Synchronise();
        ADD_FAILURE() << "no error";
    } catch (const LinkError &error) {
        EXPECT_EQ(error.Code(), 4);
    }
    EXPECT_FALSE(db->IsSynchronised());
    db->PutText(20, "3");  // every known point still takes edits
    EXPECT_EQ(db->GetPointText(20), "3");
}

TEST_F(Database, EditsAreTranslatedAndAcceptedOnlyWhereTheRuleAllows)
{
    db->PutText(20, "3");
    EXPECT_EQ(db->GetPointText(20), "3");  // not synchronised: any point
    // This point's input is scaled by 1000, so 1.5 is held as 1500.
    db->PutText(284, "1.5");
    EXPECT_EQ(db->GetPointText(284), "1500");
    // This point's input is shifted by 1000, so 2 becomes 1002, while -1 is kept apart and becomes
    // 65535.
    db->PutText(50, "2");
    EXPECT_EQ(db->GetPointText(50), "1002");
    db->PutText(50, "-1");
    EXPECT_EQ(db->GetPointText(50), "65535");
    EXPECT_THROW(db->PutText(1356, "two"), platform::EConvertError);

    db->Synchronise();
    db->PutText(20, "2");
    // The synchronisation had already replaced the earlier "3" with the analyzer's 0, so 0 shows
    // that the new edit was not taken.
    EXPECT_EQ(db->GetPointText(20), "0");  // not on the page: dropped
    ShowPage(2, {20});
    db->PutText(20, "2");
    EXPECT_EQ(db->GetPointText(20), "2");

    // Commands: loaded points only; the bypass time-out only on the stream page.
    db->SetPointText(284, "2");
    EXPECT_EQ(db->GetPointText(284), "0");
    ShowPage(3, {284});
    db->SetPointText(284, "2");
    EXPECT_EQ(db->GetPointText(284), "2000");
    // The page stays the same and only the loaded marks go, so the refusal below is due to the
    // missing mark alone.
    db->ClearLoaded();
    db->SetPointText(284, "3");
    EXPECT_EQ(db->GetPointText(284), "2000");
}

TEST_F(Database, PageScanBatchesNumbersAndReadsTextsAlone)
{
    db->Synchronise();
    link.requests.clear();
    std::vector<TDbId> numeric;
    // 45 numbers fill two batches of 20 and leave 5 for a third, which the request count further
    // down relies on.
    for (int i = 0; i < db->GetPointCount() && numeric.size() < 45; ++i) {
        DatabasePoint *p = db->PointAt(i);
        if (!DataBase::IsSingleRead(*p) && p->GetId() != 500)
            numeric.push_back(p->GetId());
    }
    ExpressScan &scan = db->GetExpressScan();
    scan.Clear();
    for (int i = 0; i < 20; ++i)
        scan.AddPoint(numeric[static_cast<size_t>(i)]);
    scan.AddPoint(9999);  // absent: ignored
    scan.SetPage(2, false, true);
    // The 20 known points fill one batch exactly. If the absent id took a slot, a second request
    // would be needed.
    EXPECT_EQ(db->CountExpressRequests(), 1);
    db->ScanPage(false);
    EXPECT_EQ(link.requests.size(), 1u);
    EXPECT_EQ(link.requests[0][2], 20);
    // The last point of the batch is checked to show that the reply was applied to its end.
    EXPECT_TRUE(db->FindPoint(numeric[19])->IsLoaded());

    scan.Clear();
    scan.AddPoint(0);
    scan.AddPoint(1);  // "Unit Site", text
    scan.SetPage(4, false, true);
    link.requests.clear();
    db->ScanPage(false);
    EXPECT_EQ(link.CountOf(0x32), 0);
    EXPECT_EQ(link.CountOf(0x01), 2);
    // Unlike the synchronisation, a page scan marks points read one at a time as loaded, which
    // makes them writable.
    EXPECT_TRUE(db->FindPoint(0)->IsLoaded());

    // The list is not cleared first: the 45 numbers join the two texts, giving 2 single reads and
    // 45 / 20 rounded up to 3 batches.
    for (TDbId id : numeric)
        scan.AddPoint(id);
    EXPECT_EQ(db->CountExpressRequests(), 5);  // two texts, three batches
    // The poll reads the secondary list of a page that uses it.
    scan.AddSecondaryPoint(numeric[0]);
    scan.SetPage(14, true, false);
    EXPECT_EQ(db->CountPollRequests(), 1);
    link.requests.clear();
    db->ScanPage(true);
    ASSERT_EQ(link.requests.size(), 1u);
    // The main list still holds 47 points, so a single point in the batch proves that the poll
    // used the secondary list.
    EXPECT_EQ(link.requests[0][2], 1);
}

TEST_F(Database, BatchRepliesApplyOnlyWhatTheyHold)
{
    PointBatch batch;
    for (TDbId id : {10, 20, 284})
        batch.Index[batch.Count++] = IndexOf(id);
    BatchReply reply;
    reply.Count = 2;  // fewer values than points asked
    // Values lie back to back, low byte first: 0x41 and 0x01 give 0x0141, or 321, for point 10,
    // and point 20's value 3 follows directly.
    reply.Values = {0x41, 0x01, 3};
    Recorder r;
    db->Subscribe(284, &r);
    db->ApplyBatchReply(batch, reply, true);
    EXPECT_EQ(db->GetPointText(10), "321");
    EXPECT_EQ(db->GetPointText(20), "3");
    // The reply's count ends before the third point, so it is neither marked as loaded nor
    // announced, although the value area has zeros there.
    EXPECT_FALSE(db->FindPoint(284)->IsLoaded());
    EXPECT_TRUE(r.told.empty());

    // A count beyond the batch, or values beyond the 80 bytes, are not read.
    PointBatch floats;
    // Floats take four bytes each, so 20 of them use all 80 value bytes and leave no slack to hide
    // an overrun.
    for (int i = 0; i < db->GetPointCount() && floats.Count < 20; ++i)
        if (db->PointAt(i)->GetTypeName() == "float")
            floats.Index[floats.Count++] = static_cast<uint16_t>(i);
    BatchReply big;
    big.Count = 255;
    big.Values.fill(0x3F);
    db->ApplyBatchReply(floats, big, false);
    // The twentieth float comes from bytes 76 to 79, the last ones there are.
    EXPECT_EQ(db->PointAt(floats.Index[19])->GetText(), std::string("0.7470588"));  // 0x3F3F3F3F
}

TEST_F(Database, WriteChangesSendsExactlyTheChangedPointsAndTracesExactlyThem)
{
    db->Synchronise();
    // The scan must come before the edits, because a synchronised database drops an edit to a
    // point that is not on the page. Points 13 and 20 stay unedited and must not be sent.
    ShowPage(2, {10, 20, 284, 0, 13, 450});
    db->PutText(10, "600");
    db->PutText(284, "2.5");
    db->PutText(0, "Stack 2");
    db->PutText(450, "9");   // read-only: never sent
    db->FindPoint(1)->PutText("Site");  // a text never read by a page scan: not sent
    link.requests.clear();

    EXPECT_EQ(db->WriteChanges(), 0);

    std::vector<int> expect{IndexOf(0), IndexOf(10), IndexOf(284)};
    // The writes do not follow the order of the page list, where 0 came after 284. The trace lines
    // below come in the same order as the writes.
    EXPECT_EQ(link.WrittenIndexes(), expect);
    EXPECT_EQ(analyzer.Value(IndexOf(10)), 600u);
    EXPECT_EQ(analyzer.Text(IndexOf(0)), "Stack 2");
    const auto lines = Fixture::TraceLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(52, '-') + " ");
    EXPECT_EQ(lines[1].substr(0, 10), "0         ");
    EXPECT_EQ(lines[2].substr(0, 10), "10        ");
    EXPECT_EQ(lines[2].substr(70, 4), "600 ");
    // The trace shows the stored value, so the typed 2.5 appears as 2500.
    EXPECT_EQ(lines[3].substr(70, 8), "2500    ");
    ASSERT_EQ(db->GetWriteLogRecords().Count(), 3);
    EXPECT_EQ(db->GetWriteLogRecords().At(1), 10);
    EXPECT_FALSE(db->FindPoint(10)->IsModified());
    EXPECT_TRUE(db->IsModified());  // the read-only and the unread edits are still pending
}

TEST_F(Database, AWriteThatFailsMidwayTracesOnlyWhatWasWritten)
{
    db->Synchronise();
    ShowPage(2, {10, 284});
    db->PutText(10, "600");
    db->PutText(284, "1");
    // The first write, of point 10, gets through and the second, of point 284, fails.
    link.failAt = 2;
    EXPECT_THROW(db->WriteChanges(), LinkError);
    const auto lines = Fixture::TraceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 3), "10 ");
    // The failed point keeps its modified flag, so its edit is still pending for a later write.
    EXPECT_TRUE(db->FindPoint(284)->IsModified());
    EXPECT_EQ(db->GetWriteLogRecords().Count(), 1);
}

TEST_F(Database, WritePointSaysWhetherItSentAndTracesOnlyAWrite)
{
    db->Synchronise();
    // Set on the point itself, which passes by the page rule of the database's own PutText. No
    // page has been shown here.
    db->FindPoint(329)->PutText("True");
    EXPECT_EQ(db->WritePoint(329), dbstatus::kOk);
    // Not loaded (a text read one at a time), read-only, and no usage flags: not sent.
    EXPECT_EQ(db->WritePoint(0), dbstatus::kNotWritten);
    EXPECT_EQ(db->WritePoint(450), dbstatus::kNotWritten);
    EXPECT_EQ(db->WritePoint(65535), dbstatus::kNotWritten);
    const auto lines = Fixture::TraceLines();
    // One separator and one line: the three refused writes leave nothing in the trace.
    ASSERT_EQ(lines.size(), 2u);
    // The id takes 10 columns and the description 60, which is why the value starts at column 70;
    // the value itself is 35 wide.
    EXPECT_EQ(lines[1].substr(0, 70), std::string("329       Reset All Latches") + std::string(43, ' '));
    EXPECT_EQ(lines[1].substr(70, 35), "True" + std::string(31, ' '));
    EXPECT_EQ(link.WrittenIndexes(), std::vector<int>{IndexOf(329)});
}

TEST_F(Database, TheTimersPageLimitsAndWritesTheTimersAndTracesThem)
{
    db->Synchronise();
    // The page has no points at all. Its number alone makes WriteChanges handle the timers.
    ShowPage(16, {});
    blocks->calls.clear();
    blocks->timers[5] = 0x3F;
    db->WriteChanges();
    // The limiting must precede the write, so that the analyzer receives the limited image.
    EXPECT_EQ(blocks->calls, (std::vector<std::string>{"LimitTimersToStreams 0", "WriteTimers"}));
    const auto lines = Fixture::TraceLines();
    ASSERT_EQ(lines.size(), 1u + 1 + 12 + 1);
    EXPECT_EQ(lines[1], "TimerXConfiguration ");
    EXPECT_EQ(lines[2].substr(0, 75), "Timer 0   Schedule Enable=0DayOfWeek=0Schedule Hour=0     Schedule Minute=0");
    // The 0x3F put in byte 5 is shown in decimal, as 63, in the first timer's line.
    EXPECT_NE(lines[2].find("Analysis=63Sequencer Enable=0Sequencer=0"), std::string::npos);
    EXPECT_EQ(db->GetWriteLogRecords().At(0), WriteLogRecordsManager::kTimerTableId);
    // The table is recorded under an id that no catalogue point has, so a reader of the records
    // must not look it up and use the result unchecked.
    EXPECT_EQ(db->FindPoint(WriteLogRecordsManager::kTimerTableId), nullptr);
}

TEST_F(Database, ARefusedBlockWriteIsReportedAndKeepsTheEdits)
{
    db->Synchronise();
    ShowPage(12, {});
    blocks->calls.clear();
    // A refused block write is reported as false rather than thrown; WriteChanges has to turn that
    // into the LinkError checked below.
    blocks->acceptSequencer = false;
    try {
        db->WriteChanges();
        ADD_FAILURE() << "no error";
    } catch (const LinkError &error) {
        EXPECT_EQ(error.Code(), commerr::kUnexpectedType);
        EXPECT_STREQ(error.what(), "Unexpected response type received.");
    }
    // The edited image is not replaced by a fresh read after the refusal.
    EXPECT_EQ(blocks->calls, (std::vector<std::string>{"CompactSequencer 0", "WriteSequencer"}));

    ShowPage(16, {});
    blocks->calls.clear();
    blocks->acceptTimers = false;
    EXPECT_THROW(db->WriteChanges(), LinkError);
    // The flag survives the refusal, so the timers still count as changed.
    EXPECT_TRUE(blocks->timersChanged);
    // Neither refused write may leave a trace, not even a separator line.
    EXPECT_TRUE(Fixture::TraceLines().empty());
}

TEST_F(Database, StreamCalibrationSettingsFollowTheStreamCount)
{
    db->Synchronise();
    struct Case {
        // Each code caps certain points at the code itself. Code 1 lowers 1618 from 3 to 1 but
        // leaves 1622 alone, code 2 lowers 1622 to 2, and code 0 lowers 1617 to 0 while 1618 keeps
        // its 2.
        int code;
        TDbId id;
        const char *before, *after;
    } cases[] = {{1, 1618, "3", "1"}, {1, 1622, "3", "3"}, {2, 1622, "3", "2"},
                 {3, 1626, "3", "3"}, {0, 1617, "2", "0"}, {0, 1618, "2", "2"}};
    for (const Case &c : cases) {
        // Set on the point directly, since none of these is on a shown page and the database's own
        // PutText would drop the edit.
        db->FindPoint(c.id)->PutText(c.before);
        db->LimitStreamSettings(c.code);
        EXPECT_EQ(db->GetPointText(c.id), c.after) << c.code << " " << c.id;
    }
}

TEST_F(Database, ChangingTheStreamCountCompactsAndRewritesTheSequencer)
{
    db->Synchronise();
    ShowPage(2, {20});
    db->PutText(20, "1");
    blocks->calls.clear();
    db->WriteChanges();
    // Compaction gets the new code 1, not the old value. After an accepted write the image is read
    // back, which a refused write does not do.
    EXPECT_EQ(blocks->calls, (std::vector<std::string>{"CompactSequencer 1", "WriteSequencer", "ReadSequencer"}));
    EXPECT_EQ(analyzer.Value(IndexOf(20)), 1u);
    const auto lines = Fixture::TraceLines();
    ASSERT_GE(lines.size(), 2u);
    // The sequencer's heading comes right after the separator, ahead of any line for a point.
    EXPECT_EQ(lines[1].substr(0, 23), "Sequencer Configuration");
}

TEST_F(Database, WriteAllWritesPersistentPointsEvenWhenNeverRead)
{
    db->Synchronise();
    // With no point marked as loaded, WriteChanges would send nothing; WriteAll must not depend on
    // the mark.
    db->ClearLoaded();
    blocks->calls.clear();
    link.requests.clear();
    db->FindPoint(10)->PutText("77");
    db->FindPoint(1)->PutText("Site");
    EXPECT_EQ(db->WriteAll(), 0);
    EXPECT_EQ(analyzer.Value(IndexOf(10)), 77u);
    EXPECT_EQ(analyzer.Text(IndexOf(1)), "Site");
    // Every writable persistent point, and nothing else.
    int persistent = 0;
    // The usage bit 0x04 marks a persistent point. Read-only points are left out of the count even
    // when they carry it.
    for (int i = 0; i < db->GetPointCount(); ++i)
        persistent += db->PointAt(i)->IsWritable() && (db->PointAt(i)->GetUsage() & 0x04);
    EXPECT_EQ(static_cast<int>(link.WrittenIndexes().size()), persistent);
    EXPECT_EQ(blocks->calls, (std::vector<std::string>{"WriteModbusList", "WriteTimers"}));
    // The trace: a separator, the points, the Modbus dump and the timer block.
    const auto lines = Fixture::TraceLines();
    // The timer block's 14 lines are the heading, 12 timers and one more line, as on the timers
    // page.
    EXPECT_EQ(static_cast<int>(lines.size()), 1 + persistent + 109 + 14);
    // Unlike WriteChanges, a full write adds nothing to the list of written ids.
    EXPECT_EQ(db->GetWriteLogRecords().Count(), 0);
}

TEST_F(Database, AnUnwritableTraceIsReportedOncePerOperation)
{
    // A folder cannot be opened for appending, so every attempt to write the trace fails.
    ASSERT_TRUE(QDir().mkpath(ChangeTrace::DefaultPath()));  // a folder where the file should be
    db->Synchronise();
    ShowPage(2, {10, 20, 284});
    db->PutText(10, "1");
    // Changing point 20 also rewrites the sequencer, so the operation has several things to trace,
    // yet only one message may appear.
    db->PutText(20, "1");
    db->PutText(284, "1");
    db->WriteChanges();
    // Once, naming the file and the reason, in the system's words for this desktop's language.
    QFile folder(ChangeTrace::DefaultPath());
    // The open has to fail here as well, because errorString supplies the reason expected in the
    // message.
    ASSERT_FALSE(folder.open(QIODevice::Append));
    EXPECT_EQ(dialogs->Texts(), QStringList{QStringLiteral("There was a problem opening the WriteLog file \"%1\": %2")
                                                .arg(ChangeTrace::DefaultPath(), folder.errorString())});
    EXPECT_EQ(analyzer.Value(IndexOf(20)), 1u);  // the writes went on
}

} // namespace
