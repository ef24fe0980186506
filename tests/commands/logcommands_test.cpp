// Log, event and memory commands end to end against the simulated analyzer.
#include "live_commands.h"

#include <new>
#include <optional>

#include "commands/logcommands.h"
#include "commands/logdb.h"
#include "database/logid.h"
#include "platform/timetoken.h"

namespace {

using livecmd::LiveCommands;
using Texts = std::vector<std::string>;

// An enabled log recording the time stamp and one or two points.
LogConfigEntry Log(uint8_t number, uint8_t id, uint16_t first, uint16_t second = 0)
{
    // A second point of 0 means there is none. The parameter count includes the time stamp, so
    // Log(0, 0x31, 15, 460) has 3 parameters and Log(2, 0x21, 15) has 2. Value initialisation
    // zeroes the fields not set here, which keeps whole-entry comparisons meaningful.
    LogConfigEntry entry{};
    entry.LogNumber = number;
    entry.Enable = 1;
    entry.LogIDCode = id;
    entry.ParametersInLog = second != 0 ? 3 : 2;
    entry.Rosetta = {LogConfigEntry::kTimeStampPointId, first, second};
    return entry;
}

// Adds to the live fixture what the log tests share: the release of the log stores, a view of the
// block requests, and a small log memory with known contents.
class LogCommands : public LiveCommands {
protected:
    // The two log stores are singletons that outlive a test object, so they are released here to
    // keep records and identifiers from reaching the next test. They go before the base class
    // shuts down the engine and the database.
    void TearDown() override
    {
        LogDBMgr::Release();
        UniqueLogID::Release();
        LiveCommands::TearDown();
    }
    // Offset and count of every memory block request of the type, in order.
    std::vector<std::pair<uint32_t, int>> BlockRequests(int type) const
    {
        // The offset is in bytes 2 to 5 with the lowest byte first, and the count is in byte 6.
        // Bytes 0x90, 0x01, 0, 0, 50 give {400, 50}. The top byte is widened to unsigned before
        // its shift so that it cannot run into the sign bit of an int.
        std::vector<std::pair<uint32_t, int>> out;
        for (const sim::RecordedRequest &r : server.Requests()) {
            // The block is read as unsigned bytes because plain char may be signed, and a count of
            // 200 would then come out as -56.
            const auto *b = reinterpret_cast<const uint8_t *>(r.block.constData());
            if (b[1] == type)
                out.emplace_back(b[2] | b[3] << 8 | b[4] << 16 | uint32_t(b[5]) << 24, b[6]);
        }
        return out;
    }
    // Three records of log 0 at the start of a 450-byte log memory; the rest is zeros.
    void ThreeRecordsIn450Bytes()
    {
        // The configuration and the point's value are set before the memory is generated, since
        // the records are made from them. The three records must fit below 200 bytes: a download
        // that stops after its first block then still yields all of them. The configuration is
        // copied straight into the database in place of a ReadLogConfig run.
        analyzer.logConfig[0] = Log(0, 0x31, 15, 460);
        analyzer.SetValue(IndexOf(460), 4);
        analyzer.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 14, 10, 15)), 3);
        ASSERT_LT(analyzer.logMemory.size(), 200u);
        analyzer.logMemory.resize(450, 0);
        std::copy(analyzer.logConfig.begin(), analyzer.logConfig.end(), db->LogConfig().begin());
    }
};

TEST_F(LogCommands, LogConfigReadsIntoTheDatabaseAndWritesBackWithTheFixedFields)
{
    // The identifier codes run 0x11, 0x19, 0x21, 0x29, 0x31, 0x39, so the 0x29 looked for below is
    // that of the fourth record.
    for (uint8_t i = 0; i < 6; ++i)
        analyzer.logConfig[i] = Log(i, static_cast<uint8_t>(0x11 + 8 * i), 15);
    Run("ReadLogConfig");
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(db->LogConfig()[i], analyzer.logConfig[i]) << i;
    EXPECT_TRUE(UniqueLogID::Instance()->Contains(0x29));
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(0));  // cleared first
    const Texts read = frame.StatusTexts();
    EXPECT_EQ(read.size(), 8u);
    EXPECT_EQ(read.front(), "Reading Log Config.");
    EXPECT_EQ(read[6], "Read Log Config. Successful");

    frame.calls.clear();
    // The log number and the first point are spoilt on purpose. The write has to put both right,
    // giving each record its index as number and 388 as first point.
    for (LogConfigEntry &entry : db->LogConfig()) {
        entry.LogNumber = 9;
        entry.Rosetta[0] = 0;
    }
    Run("WriteLogConfig");
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=6"));
    for (uint8_t i = 0; i < 6; ++i) {
        EXPECT_EQ(analyzer.logConfig[i].LogNumber, i);
        EXPECT_EQ(analyzer.logConfig[i].Rosetta[0], 388);
        // The sixth record was read with Enable set to 1, yet it is written back disabled, while
        // the first five keep their setting.
        EXPECT_EQ(analyzer.logConfig[i].Enable, i == 5 ? 0 : 1);
        EXPECT_EQ(analyzer.logConfig[i].Rosetta[1], 15);
    }
    EXPECT_EQ(frame.StatusTexts().back(), "");
    EXPECT_TRUE(dialogs->Records().empty());
    // At least one trace line is expected for each of the six records; further lines are allowed.
    EXPECT_GE(dbtest::Fixture::TraceLines().size(), 6u);
}

TEST_F(LogCommands, LogConfigFailuresAreReported)
{
    // A read error on the third record: the first two stay read.
    for (uint8_t i = 0; i < 6; ++i)
        analyzer.logConfig[i] = Log(i, static_cast<uint8_t>(0x11 + 8 * i), 15);
    // Queued faults are used up one per request, in order, and an empty one lets its request
    // through. Two empty faults therefore put the error on the third record.
    server.QueueFault({});
    server.QueueFault({});
    server.QueueFault(sim::Fault::ErrorReply());
    Run("ReadLogConfig");
    // Three requests show that the failed record is neither tried again nor followed by the
    // remaining ones.
    EXPECT_EQ(CountSent(0x24), 3);
    EXPECT_EQ(db->LogConfig()[1], analyzer.logConfig[1]);
    EXPECT_EQ(db->LogConfig()[2], LogConfigEntry{});
    const std::string unitError = "The unit has reported an error with the request that was sent.";
    EXPECT_EQ(Boxes(), Texts{"Read Log Config. error!\n" + unitError});
    EXPECT_EQ(frame.StatusTexts().back(), "");

    // A refused record: the others are still written, and the write is reported failed.
    frame.calls.clear();
    server.ClearRequests();
    // The fault hits the second request, which is record 1 because the records count from 0. A
    // reply of the wrong type is taken as a refusal of that record, so the write goes on to the
    // other four.
    server.QueueFault({});
    server.QueueFault(sim::Fault::WrongType());
    Run("WriteLogConfig");
    EXPECT_EQ(CountSent(0x26), 6);
    const Texts status = frame.StatusTexts();
    // The refused record's own status, and the whole write's once the last record was taken.
    EXPECT_EQ(std::count(status.begin(), status.end(), "Write Log Config. Fail"), 2);
    EXPECT_EQ(status[status.size() - 2], "Write Log Config. Fail");
    // The boxes gather over the whole test, so the one from the failed read is still first.
    EXPECT_EQ(Boxes(), (Texts{"Read Log Config. error!\n" + unitError,
                              "Write Log Config. error!\nThe analyzer refused log configuration record 1."}));

    // A link error stops at once.
    server.ClearRequests();
    // Unlike a refusal, an error reply ends the write, so one request is sent and the five other
    // records are not attempted.
    server.QueueFault(sim::Fault::ErrorReply());
    Run("WriteLogConfig");
    EXPECT_EQ(CountSent(0x26), 1);
    EXPECT_EQ(Boxes().back(), "Write Log Config. error!\n" + unitError);
}

TEST_F(LogCommands, OnlyTheRecordsTheAnalyzerTookAreTraced)
{
    // The log numbers of the records in the change trace, in order.
    const auto traced = [] {
        // "LOG_NUMBER" is 10 characters long, so the character taken is the one right after the
        // name. One digit is enough for records 0 to 5.
        std::vector<std::string> logs;
        for (const std::string &line : dbtest::Fixture::TraceLines())
            if (line.rfind("LogRecord", 0) == 0)
                logs.push_back(line.substr(line.find("LOG_NUMBER") + 10, 1));
        return logs;
    };
    // The database still has its unread entries, which differ from this one. If the analyzer took
    // record 2 after all, the comparison below would show it.
    const LogConfigEntry held = Log(2, 0x21, 15);
    analyzer.logConfig[2] = held;
    analyzer.refuseLogConfig[2] = true;
    Run("WriteLogConfig");
    EXPECT_EQ(analyzer.logConfig[2], held);
    EXPECT_EQ(traced(), (Texts{"0", "1", "3", "4", "5"}));
    EXPECT_EQ(Boxes(), Texts{"Write Log Config. error!\nThe analyzer refused log configuration record 2."});

    // A link error at the third record: the two taken before it are traced.
    analyzer.refuseLogConfig[2] = false;
    // The trace file is removed so that traced() sees only the next write. The assertion also
    // confirms that the write before it left a file.
    ASSERT_TRUE(QFile::remove(ChangeTrace::DefaultPath()));
    server.QueueFault({});
    server.QueueFault({});
    server.QueueFault(sim::Fault::ErrorReply());
    Run("WriteLogConfig");
    EXPECT_EQ(traced(), (Texts{"0", "1"}));
    EXPECT_EQ(Boxes().size(), 2u);

    // Nothing taken: nothing traced.
    ASSERT_TRUE(QFile::remove(ChangeTrace::DefaultPath()));
    server.QueueFault(sim::Fault::ErrorReply());
    Run("WriteLogConfig");
    EXPECT_TRUE(traced().empty());
}

TEST_F(LogCommands, ReadALogDownloadsInBlocksAndTheWorkerDecodes)
{
    ThreeRecordsIn450Bytes();
    Run("ReadALog");

    // 450 bytes are asked for in blocks of 200, which leaves 50 for the third.
    EXPECT_EQ(BlockRequests(0x28), (std::vector<std::pair<uint32_t, int>>{{0, 200}, {200, 200}, {400, 50}}));
    // For the same three blocks the main window's bar gets a maximum of 2 while the wait window
    // gets 3.
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=2"));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Log...", "Read Log Successful", ""}));
    const Texts flags = frame.FlagsSet();
    EXPECT_EQ(flags, (Texts{"DisablePages", "UpdateLogView", "SaveLogFile", "EnablePages"}));
    EXPECT_EQ(busy.calls, (Texts{"SetBusy", "ShowWait", "ShowWaitProgress 3", "HideWait", "SetIdle"}));
    EXPECT_EQ(busy.progress, (std::vector<int>{1, 2, 3}));
    // One put a block, and the worker took every byte.
    const ReadALog::Pipe &pipe = Find<ReadALog>("ReadALog")->LastPipe();
    EXPECT_EQ(pipe.puts, 3);
    EXPECT_EQ(pipe.bytesPut, 450u);
    EXPECT_EQ(pipe.bytesTaken, 450u);
    LogDBMgr *store = LogDBMgr::Instance();
    ASSERT_EQ(store->LogList(0).Records.size(), 3u);
    // Index 1 is the second point after the time stamp, point 460, which the helper set to 4.
    EXPECT_EQ(store->LogList(0).Records[2]->Values[1], "4");
    EXPECT_TRUE(db->LogMemory().empty());  // the worker freed it
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(LogCommands, ReadALogCompletesTheStreamWhenABlockFailsThreeTimes)
{
    ThreeRecordsIn450Bytes();
    server.QueueFault({});  // memory sizes
    server.QueueFault({});  // first block
    // Three errors use up the tries for the second block. The request at 200 therefore appears
    // three times below and the one at 400 not at all.
    for (int i = 0; i < 3; ++i)
        server.QueueFault(sim::Fault::ErrorReply());
    Run("ReadALog");

    EXPECT_EQ(BlockRequests(0x28), (std::vector<std::pair<uint32_t, int>>{{0, 200}, {200, 200}, {200, 200}, {200, 200}}));
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text,
              "read device memory fail.\nThe unit has reported an error with the request that was sent.");
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Information);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Log...", ""}));
    // A failed block still leads to the view update and the save, since the records that did
    // arrive are kept. A cancelled download, tested further down, leaves out SaveLogFile.
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "UpdateLogView", "SaveLogFile", "EnablePages"}));
    // All three records survive because the helper placed them within the first block.
    EXPECT_EQ(LogDBMgr::Instance()->LogList(0).Records.size(), 3u);
    // The worker took the block that came and ended: it was not fed the 250 bytes that
    // never came.
    const ReadALog::Pipe &pipe = Find<ReadALog>("ReadALog")->LastPipe();
    EXPECT_EQ(pipe.puts, 1);
    EXPECT_EQ(pipe.bytesPut, 200u);
    EXPECT_EQ(pipe.bytesTaken, 200u);
    EXPECT_TRUE(db->LogMemory().empty());
    ExpectBusyEnded();
}

TEST_F(LogCommands, ALinkThatDropsAtTheFirstBlockOfALargeLogEndsTheDownloadWithoutFeedingTheWorker)
{
    // 4 MiB of log memory (20,972 blocks), and the link drops at the first block.
    constexpr uint32_t kLogBytes = 4u << 20;
    // Only the reported size is large, so the model needs no real memory of 4 MiB. The allocator
    // below records the length asked for, which shows that the whole size is reserved before a
    // block arrives.
    analyzer.reportedLogBytes = kLogBytes;
    analyzer.dropAtBlock = 0;
    std::vector<uint32_t> allocated;
    Find<ReadALog>("ReadALog")->SetAllocator([&](std::vector<uint8_t> &memory, uint32_t length) {
        allocated.push_back(length);
        memory.assign(length, 0);
    });
    // Once the memory sizes are asked, a silent block costs the link a few ticks.
    const auto quick = QObject::connect(&server, &sim::SimAnalyzer::RequestReceived, [] { sim::ShortNoResponseWait(); });
    const CommandResult result = Run("ReadALog");
    QObject::disconnect(quick);

    EXPECT_EQ(allocated, std::vector<uint32_t>{kLogBytes});
    const auto blocks = BlockRequests(0x28);
    // Without this check the loop would pass on an empty list. The number of requests is left
    // open, because the first block may be asked for more than once.
    ASSERT_FALSE(blocks.empty());
    for (const auto &[offset, count] : blocks)
        EXPECT_EQ(offset, 0u);  // no block after the first was asked
    EXPECT_EQ(Boxes(), Texts{"read device memory fail.\nNo Response from unit."});
    EXPECT_TRUE(result.Failed());
    const ReadALog::Pipe &pipe = Find<ReadALog>("ReadALog")->LastPipe();
    // With nothing put into the pipe the worker must still come to an end, or the command would
    // wait for it and the memory would not be freed.
    EXPECT_EQ(pipe.puts, 0);
    EXPECT_EQ(pipe.bytesPut, 0u);
    EXPECT_EQ(pipe.bytesTaken, 0u);
    EXPECT_TRUE(LogDBMgr::Instance()->Records().empty());
    EXPECT_TRUE(db->LogMemory().empty());  // the worker ended and freed it
    EXPECT_EQ(frame.StatusTexts().back(), "");
    ExpectBusyEnded();
}

TEST_F(LogCommands, ReadALogWhoseMemorySizesFailEndsTheRunWithPagesRestored)
{
    // The fault meets the first request of the run, the one for the memory sizes. That failure has
    // its own text and is a warning with a Cancel button, where a failed block gives an
    // information box.
    server.QueueFault(sim::Fault::ErrorReply());
    Run("ReadALog");
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records().back().text,
              "Read memory has exception\nThe unit has reported an error with the request that was sent.");
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Warning);
    EXPECT_EQ(dialogs->Records().back().buttons, platform::MsgDlgButtons(platform::mbCancel));
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "EnablePages"}));
    // A single request shows that the sizes are not asked for again after an error.
    EXPECT_EQ(SentTypes(), std::vector<int>{0x2A});
    EXPECT_EQ(frame.StatusTexts().back(), "");  // no "Reading Log..." left behind
    ExpectBusyEnded();
    EXPECT_FALSE(MyActiveObjectEngine::Instance().IsRunning());

    // An empty log memory reads no block and the store ends empty.
    frame.calls.clear();
    // The fault is spent, so this run gets an answer, and the model's log memory has been empty
    // from the start. Zero bytes count as a finished download, so the view and save flags are set.
    server.ClearRequests();
    Run("ReadALog");
    EXPECT_EQ(SentTypes(), std::vector<int>{0x2A});
    EXPECT_TRUE(LogDBMgr::Instance()->Records().empty());
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "UpdateLogView", "SaveLogFile", "EnablePages"}));
}

TEST_F(LogCommands, AMemoryLargerThanAnAnalyzerHoldsOrThatCannotBeAllocatedEndsTheDownloadWithAMessage)
{
    // Real contents are needed for the end of the test, where both downloads must succeed. During
    // the cases only the reported sizes matter.
    analyzer.logMemory = sim::AnalyzerModel::Pattern(450, 1);
    analyzer.eventMemory = sim::AnalyzerModel::Pattern(450, 2);
    struct Case {
        const char *command;
        // A pointer to member lets one table choose which of the two reported sizes a case
        // overrides.
        std::optional<uint32_t> sim::AnalyzerModel::*reported;
        uint32_t bytes;
        bool noRoom;  // the allocation fails
        const char *text;
    };
    // The bound is 16 MiB, 16777216 bytes, so one byte more is the smallest size refused.
    // 0xFFFFFFFF is the largest a 32-bit size can be. The 450-byte cases are within the bound and
    // fail only because the allocator throws.
    const Case cases[] = {
        {"ReadALog", &sim::AnalyzerModel::reportedLogBytes, (16u << 20) + 1, false,
         "The analyzer reports 16777217 bytes of log memory, more than an analyzer holds (16777216 bytes).\n"
         "Nothing was read."},
        {"ReadALog", &sim::AnalyzerModel::reportedLogBytes, 0xFFFFFFFF, false,
         "The analyzer reports 4294967295 bytes of log memory, more than an analyzer holds (16777216 bytes).\n"
         "Nothing was read."},
        {"ReadAudit", &sim::AnalyzerModel::reportedEventBytes, (16u << 20) + 1, false,
         "The analyzer reports 16777217 bytes of event memory, more than an analyzer holds (16777216 bytes).\n"
         "Nothing was read."},
        {"ReadAudit", &sim::AnalyzerModel::reportedEventBytes, 0xFFFFFFFF, false,
         "The analyzer reports 4294967295 bytes of event memory, more than an analyzer holds (16777216 bytes).\n"
         "Nothing was read."},
        {"ReadALog", &sim::AnalyzerModel::reportedLogBytes, 450, true,
         "There is not enough free memory for the 450 bytes of log memory the analyzer reports.\nNothing was read."},
        {"ReadAudit", &sim::AnalyzerModel::reportedEventBytes, 450, true,
         "There is not enough free memory for the 450 bytes of event memory the analyzer reports.\nNothing was read."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.bytes));
        frame.calls.clear();
        busy.calls.clear();
        server.ClearRequests();
        // The dialogs are kept across the cases, so each one checks for a single additional box.
        const size_t boxes = dialogs->Records().size();
        int allocations = 0;
        // The allocator counts its calls and throws where the case asks for it. It refers to
        // variables of this pass, so it must be replaced before the command runs again once the
        // pass is over; the next pass or the loop after the cases does that.
        Find<MemoryDownloadCommand>(c.command)->SetAllocator([&](std::vector<uint8_t> &memory, uint32_t length) {
            ++allocations;
            if (c.noRoom)
                throw std::bad_alloc();
            memory.assign(length, 0);
        });
        analyzer.*c.reported = c.bytes;
        const CommandResult result = Run(c.command);
        // Clearing the override restores the model's true size, so one case does not affect the
        // other command's next run.
        analyzer.*c.reported = std::nullopt;

        EXPECT_EQ(allocations, c.noRoom ? 1 : 0);  // a size beyond the bound is never allocated
        ASSERT_EQ(dialogs->Records().size(), boxes + 1);
        EXPECT_EQ(dialogs->Records().back().text.toStdString(), c.text);
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.reason, c.text);
        EXPECT_EQ(SentTypes(), std::vector<int>{0x2A});  // nothing read
        EXPECT_TRUE(db->LogMemory().empty());
        EXPECT_TRUE(db->EventMemory().empty());
        EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "EnablePages"}));
        EXPECT_EQ(frame.StatusTexts().back(), "");  // no "Reading..." left behind
        ExpectBusyEnded();
    }

    // With room again, both memories download whole.
    for (const char *command : {"ReadALog", "ReadAudit"})
        Find<MemoryDownloadCommand>(command)->SetAllocator(
            [](std::vector<uint8_t> &memory, uint32_t length) { memory.assign(length, 0); });
    EXPECT_TRUE(Run("ReadAudit").Succeeded());
    EXPECT_EQ(db->EventMemory(), analyzer.eventMemory);
    EXPECT_TRUE(Run("ReadALog").Succeeded());
    // The worker frees the log memory, so the bytes it took are checked here, where the event
    // memory could be compared directly.
    EXPECT_EQ(Find<ReadALog>("ReadALog")->LastPipe().bytesTaken, 450u);
}

TEST_F(LogCommands, ReadAuditCopiesTheEventMemoryAndSignalsOnlyAWholeDownload)
{
    analyzer.eventMemory = sim::AnalyzerModel::Pattern(450, 3);
    Run("ReadAudit");
    EXPECT_EQ(BlockRequests(0x2C), (std::vector<std::pair<uint32_t, int>>{{0, 200}, {200, 200}, {400, 50}}));
    EXPECT_EQ(db->EventMemory(), analyzer.eventMemory);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Event Log...", "Processing Event Data...", ""}));
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "AuditFinish", "EnablePages"}));
    EXPECT_EQ(busy.calls, (Texts{"SetBusy", "ShowWait", "ShowWaitProgress 3", "HideWait", "SetIdle"}));

    // A block that fails three times: no "AuditFinish".
    frame.calls.clear();
    // The empty fault lets the memory sizes through, and the three wrong types then use up the
    // tries for the first block.
    server.QueueFault({});
    for (int i = 0; i < 3; ++i)
        server.QueueFault(sim::Fault::WrongType());
    Run("ReadAudit");
    EXPECT_EQ(Boxes(), Texts{"read device memory fail.\nUnexpected response type received."});
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "EnablePages"}));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Event Log...", ""}));

    // An empty event memory: no block, still "AuditFinish".
    frame.calls.clear();
    server.ClearRequests();
    // No bytes to read counts as a whole download, so the signal is still given, unlike after a
    // failed block.
    analyzer.eventMemory.clear();
    Run("ReadAudit");
    EXPECT_EQ(SentTypes(), std::vector<int>{0x2A});
    EXPECT_TRUE(db->EventMemory().empty());
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "AuditFinish", "EnablePages"}));
}

// A link failure a command does not catch itself (here the event log's memory sizes) is
// told once, in the link's words, and the run ends failed with the pages restored.
TEST_F(LogCommands, ALinkFailureTheCommandLetsThroughIsToldOnce)
{
    // Each fault meets the request for the memory sizes. ReadAudit adds no line of its own to the
    // box, whereas ReadALog puts "Read memory has exception" before the same kind of error.
    const std::pair<sim::Fault, std::string> cases[] = {
        {sim::Fault::ErrorReply(), "The unit has reported an error with the request that was sent."},
        {sim::Fault::WrongType(), "Unexpected response type received."},
    };
    for (const auto &[fault, text] : cases) {
        SCOPED_TRACE(text);
        const size_t before = Boxes().size();
        frame.calls.clear();
        server.QueueFault(fault);
        const CommandResult result = Run("ReadAudit");
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.reason, text);
        const Texts boxes = Boxes();
        // Only the boxes added by this run are compared, so a second telling of the same failure
        // would fail the check.
        EXPECT_EQ(Texts(boxes.begin() + static_cast<std::ptrdiff_t>(before), boxes.end()), Texts{text});
        EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "EnablePages"}));
        ExpectBusyEnded();
    }
}

TEST_F(LogCommands, CancelEndsADownloadAtOnceKeepsWhatCameAndLeavesTheLinkUsable)
{
    // Five blocks of each memory; the analyzer says nothing to the third request, and the
    // user presses Cancel while the command waits for it.
    analyzer.logConfig[0] = Log(0, 0x31, 15, 460);
    analyzer.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 14)), 60);
    ASSERT_GT(analyzer.logMemory.size(), 800u);
    ASSERT_LE(analyzer.logMemory.size(), 1000u);
    // Padding to exactly 1000 bytes makes five blocks of 200. The checks above ensure that the
    // padding cuts off no record and that the records reach into the fifth block.
    analyzer.logMemory.resize(1000, 0);
    std::copy(analyzer.logConfig.begin(), analyzer.logConfig.end(), db->LogConfig().begin());
    analyzer.eventMemory = sim::AnalyzerModel::Pattern(1000, 5);
    struct Case {
        const char *command;
        int blockType;
        Texts flags;
        const char *status;
    };
    const Case cases[] = {
        {"ReadALog", 0x28, {"DisablePages", "UpdateLogView", "EnablePages"},
         "Read Log cancelled: 2 of 5 blocks read, only their records are shown"},
        {"ReadAudit", 0x2C, {"DisablePages", "EnablePages"},
         "Read Event Log cancelled: 2 of 5 blocks read, no events are shown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        frame.calls.clear();
        busy.calls.clear();
        busy.progress.clear();
        server.ClearRequests();
        const auto press = QObject::connect(&server, &sim::SimAnalyzer::RequestReceived, [&] {
            // The request being handled is already counted, so 3 means the third block is now
            // waiting for its reply. The silence is queued from inside the handler so that it
            // falls on this request, and the cancel then arrives during the wait.
            if (CountSent(c.blockType) == 3) {
                server.QueueFault(sim::Fault::Silence());
                // The cancel function is there only while a command offers it, and calling an
                // empty one would throw.
                ASSERT_TRUE(busy.cancel);
                busy.cancel();
            }
        });
        const CommandResult result = Run(c.command);
        QObject::disconnect(press);

        EXPECT_TRUE(result.Cancelled());
        EXPECT_EQ(result.reason, c.status);
        EXPECT_EQ(CountSent(c.blockType), 3);  // the silent block is not tried again
        EXPECT_TRUE(dialogs->Records().empty());
        // Progress counts blocks that arrived, so the silent third one adds no step.
        EXPECT_EQ(busy.progress, (std::vector<int>{1, 2}));
        // The function is cleared when the run ends, so a late press cannot reach a finished
        // command.
        EXPECT_FALSE(busy.cancel);
        // Part of a log is shown but not saved, and part of an event memory is not signalled at
        // all, because AuditFinish marks a whole download.
        EXPECT_EQ(frame.FlagsSet(), c.flags);
        EXPECT_EQ(frame.StatusTexts().back(), c.status);  // stays in the status line
        ExpectBusyEnded();
    }
    // The tokens and the event bytes are copied out now, because the complete downloads below
    // replace what the store and the database hold.
    std::vector<uint32_t> part;
    for (const auto &record : LogDBMgr::Instance()->Records())
        part.push_back(record->Token);
    const std::vector<uint8_t> events = db->EventMemory();

    // The link answers again at once, and the next downloads are whole.
    EXPECT_TRUE(Run("ReadAudit").Succeeded());
    EXPECT_EQ(db->EventMemory(), analyzer.eventMemory);
    // Two blocks of 200 bytes had arrived before the cancel, so the first 400 bytes must match;
    // the rest of the partial memory is not examined.
    EXPECT_TRUE(std::equal(events.begin(), events.begin() + 400, analyzer.eventMemory.begin()));
    EXPECT_TRUE(Run("ReadALog").Succeeded());
    const auto &whole = LogDBMgr::Instance()->Records();
    // Exactly 60 records shows that the zero padding is not decoded into further ones.
    ASSERT_EQ(whole.size(), 60u);
    // The records of the two blocks read, as the whole download has them.
    ASSERT_GT(part.size(), 20u);
    // Sixty records in 801 to 1000 bytes average about 13 to 17 bytes each, so the 400 bytes of
    // two blocks hold fewer than 30 of them.
    ASSERT_LT(part.size(), 30u);
    for (size_t i = 0; i < part.size(); ++i)
        EXPECT_EQ(part[i], whole[i]->Token) << i;
}

TEST_F(LogCommands, ReadALog2AsksTheArchivePageEvenOffLine)
{
    // SetUp leaves the link on line, so it is taken off line here. The command only raises a flag
    // and sends no request, which is why it needs no link and shows no block progress.
    LinkState::Instance().Set(LinkStatus::OffLine);
    Run("ReadALog2");
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Log from file...", ""}));
    EXPECT_EQ(frame.FlagsSet(), (Texts{"DisablePages", "ReadALog2", "EnablePages"}));
    EXPECT_EQ(busy.calls, (Texts{"SetBusy", "ShowWait", "HideWait", "SetIdle"}));
    EXPECT_EQ(server.RequestCount(), 0);
}

} // namespace
