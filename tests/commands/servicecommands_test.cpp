// Service and configuration commands end to end against the simulated analyzer.
#include "live_commands.h"

#include <QDateTime>

#include "commands/servicecommands.h"
#include "database/modbuslist.h"
#include "platform/clock.h"
#include "platform/timetoken.h"

namespace {

using livecmd::LiveCommands;
using Texts = std::vector<std::string>;

// Runs each command three times: with a good reply, with an error reply and with a reply of the
// wrong type. A command here is one request, so its outcome rests on that single reply.
TEST_F(LiveCommands, SingleRequestsReportTheirOwnOutcome)
{
    struct Case {
        const char *name;
        int type;
        // The status texts of a good run, in order. A failed run is expected to show just the
        // first one and then the empty text, so the failure expectation is derived from this list.
        Texts okStatus;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"SetDefaultConfig", 0x0C, {"Set Default Config.", "Reset Factory Default Submitted", ""}, "Reset Factory Default fail!"},
        {"Reboot", 0x0E, {"Reboot...", "Reboot Submitted", ""}, " Reboot unit fail!"},
        {"WipeLog", 0x34, {"Wipe Event Log.", ""}, " Wipe Event Log fail!"},
        {"WipeAL", 0x36, {"Wipe Archive.", ""}, " Wipe Archive fail!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const sim::Fault &fault : {sim::Fault{}, sim::Fault::ErrorReply(), sim::Fault::WrongType()}) {
            const bool fails = fault.errorReply || fault.wrongType;
            frame.calls.clear();
            server.ClearRequests();
            // The dialog records are not cleared between rounds, so the count is noted here and
            // the checks below look at the growth: one box after a failure, none after success.
            const size_t boxes = dialogs->Records().size();
            // Gives each round the same starting contents in both memories, whatever the previous
            // round's command did to them.
            analyzer.logMemory.assign(10, 1);
            analyzer.eventMemory.assign(10, 1);
            // A default-built fault leaves the reply alone, which is how the good round goes
            // through the same queue as the two failing ones.
            server.QueueFault(fault);

            Run(c.name);
            EXPECT_EQ(SentTypes(), std::vector<int>{c.type});
            EXPECT_TRUE(frame.Has("SetNumber localPBarMax=1"));
            if (fails) {
                EXPECT_EQ(frame.StatusTexts(), (Texts{c.okStatus.front(), ""}));
                ASSERT_EQ(dialogs->Records().size(), boxes + 1);
                // The fixed text, and the link's reason on the next line.
                EXPECT_EQ(dialogs->Records().back().text.toStdString(),
                          c.failure + "\n" +
                              (fault.errorReply ? "The unit has reported an error with the request that was sent."
                                                : "Unexpected response type received."));
            } else {
                EXPECT_EQ(frame.StatusTexts(), c.okStatus);
                EXPECT_EQ(dialogs->Records().size(), boxes);
            }
        }
    }
    // The analyzer acted on the request whose reply came back with the wrong type too.
    EXPECT_EQ(analyzer.defaultsRestored, 2);
    // Three rounds, two reboots: the good round and the wrong-type round count, while the round
    // answered with an error adds nothing. The count of restored defaults is reached the same way.
    EXPECT_EQ(analyzer.reboots, 2);
}

// Request 0x08 starts the flash write and 0x0A asks whether it is done, with a pause of 1000
// before or after each question. The loop ends on the first idle answer, on a failed request or
// after 70 polls.
TEST_F(LiveCommands, WriteConfigPollsTheFlashUntilDoneOrSeventyTimes)
{
    struct Case {
        const char *name;
        // How many polls are answered with busy before the write counts as done. The expected
        // polls are therefore one more, for example 2 busy answers and 3 polls, unless the limit
        // of 70 comes first.
        int busyPolls;
        sim::Fault startFault;
        int polls;
        // Left empty for the last two rows: the busy row is checked by its length and last text
        // further down, and the refused row is checked by its message box instead.
        Texts status;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"done at the first poll", 0, {}, 1, {"Writing to Flash...", "Write Flash Finished.", ""}, ""},
        {"done after two busy polls", 2, {}, 3, {"Writing to Flash...", "Writing to Flash...", "Writing to Flash...", "Write Flash Finished.", ""}, ""},
        {"stays busy", 1000, {}, 70, {}, ""},
        {"start refused", 0, sim::Fault::ErrorReply(), 0, {},
         " Write Config. fail!\nThe unit has reported an error with the request that was sent."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame.calls.clear();
        busy.calls.clear();
        services.pauses.clear();
        server.ClearRequests();
        const size_t boxes = dialogs->Records().size();
        analyzer.flashBusyPolls = c.busyPolls;
        server.QueueFault(c.startFault);

        Run("WriteConfig");
        EXPECT_EQ(CountSent(0x08), 1);
        EXPECT_EQ(CountSent(0x0A), c.polls);
        // One pause of 1000 for each poll, so the row with 70 polls expects 70 entries and the
        // refused start expects none. The round brackets matter: braces would build a two-element
        // list.
        EXPECT_EQ(services.pauses, std::vector<int>(static_cast<size_t>(c.polls), 1000));
        if (c.busyPolls == 1000) {
            // The failure stays in the panel: the configuration may not be in flash.
            const Texts status = frame.StatusTexts();
            // Each poll shows the writing text once, so 70 polls and the closing failure text make
            // 71. The assertion is fatal because back() on an empty list would be undefined.
            ASSERT_EQ(status.size(), 71u);
            EXPECT_EQ(status.back(), "Write Flash fail!");
        } else if (c.box.empty()) {
            EXPECT_EQ(frame.StatusTexts(), c.status);
        }
        EXPECT_EQ(dialogs->Records().size(), boxes + (c.box.empty() ? 0 : 1));
        if (!c.box.empty()) {
            EXPECT_EQ(dialogs->Records().back().text.toStdString(), c.box);
        }
        // The same four calls in the same order for each row, including the refused start, so the
        // wait display is taken down on the failing paths too.
        EXPECT_EQ(busy.calls, (Texts{"SetBusy", "ShowWait", "HideWait", "SetIdle"}));
        ExpectBusyEnded();
    }

    // A poll that fails: the failure text stays, busy mode ends.
    frame.calls.clear();
    analyzer.flashBusyPolls = 5;
    // Queued faults are used up in order, one for each request. The empty one lets the start
    // request 0x08 through, and the error then falls on the first 0x0A poll.
    server.QueueFault({});
    server.QueueFault(sim::Fault::ErrorReply());
    Run("WriteConfig");
    // One writing text for the single poll, then the failure text. No empty text follows, which is
    // what keeps the failure on show.
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing to Flash...", "Write Flash fail!"}));
    ExpectBusyEnded();
}

// Each row either sends exactly one 0x04 write and reports it as submitted, or sends nothing and
// shows the general sending error. No row may claim a submission without a write.
TEST_F(LiveCommands, CommandPointWritesReportOnlyWhatReachedTheAnalyzer)
{
    struct Case {
        const char *name;
        std::string param;
        bool bypassDown;
        TDbId id;            // the point written; 0 when nothing may be sent
        uint32_t value;      // what the analyzer holds afterwards
        Texts status;
        std::string box;
    };
    const std::string notSent = "Error sending data to unit.";
    const std::vector<Case> cases = {
        // A run request's text names its stream and run, and stays.
        {"Calibrate", "475", false, 475, 1, {"Calibrate...", "Calibrate 1 Submitted"}, ""},
        {"Calibrate", "481", false, 481, 1, {"Calibrate...", "Zero 2 Submitted"}, ""},
        {"Calibrate", "480", false, 480, 1, {"Calibrate...", "Stream 2 Reference 1 Submitted"}, ""},
        {"Calibrate", "1424", false, 1424, 1, {"Calibrate...", "Stream 2 Reference 2 Submitted"}, ""},
        {"Calibrate", "1147", false, 1147, 1, {"Calibrate...", "Stream 4 Reference 1 Submitted"}, ""},
        {"Calibrate", "1140", false, 0, 0, {"Calibrate...", ""}, notSent},  // no usage flags
        {"Calibrate", "99999", false, 0, 0, {"Calibrate...", ""}, notSent},
        {"TapeAdvance", "", false, 331, 1, {"Tape Advance.", "Tape Advance Submitted", ""}, ""},
        {"ResetLatches", "", false, 329, 1, {"Reset Latches.", "Reset Latche Submitted", ""}, ""},
        {"SetBypass", "", true, 330, 1, {"Set Bypass.", "Bypass Submitted", ""}, ""},
        {"SetBypass", "", false, 330, 0, {"Set Bypass.", "Bypass Submitted", ""}, ""},
        {"ZeroRef", "", false, 0, 0, {"Zero Reference.", ""}, notSent},    // read-only point
        {"Reference", "", false, 0, 0, {"Reference...", ""}, notSent},     // read-only point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.param);
        frame.calls.clear();
        server.ClearRequests();
        const size_t boxes = dialogs->Records().size();
        frame.bypassDown = c.bypassDown;
        // The point starts at the opposite of the expected value, so the write is visible: 0 where
        // 1 is expected, 1 where 0 is expected. With the bypass down it already starts at 1, and
        // there the recorded request alone proves the write.
        if (c.id != 0)
            analyzer.SetValue(IndexOf(c.id), c.bypassDown || c.value == 0 ? 1 : 0);

        Run(c.name, c.param);
        if (c.id != 0) {
            EXPECT_EQ(SentTypes(), std::vector<int>{0x04});
            EXPECT_EQ(analyzer.Value(IndexOf(c.id)), c.value);
        } else {
            // The refusal happens before the link is used: an unknown point, a read-only point and
            // one without usage flags cause no traffic at all.
            EXPECT_EQ(server.RequestCount(), 0);
        }
        EXPECT_EQ(frame.StatusTexts(), c.status);
        EXPECT_EQ(dialogs->Records().size(), boxes + (c.box.empty() ? 0 : 1));
        if (!c.box.empty()) {
            EXPECT_EQ(dialogs->Records().back().text.toStdString(), c.box);
        }
    }

    // A link error shows the library's text.
    frame.calls.clear();
    // Here the write does go out and the analyzer answers with an error, so the box carries the
    // link's text for code 3 and not the sending error used in the rows above.
    server.QueueFault(sim::Fault::ErrorReply());
    Run("TapeAdvance");
    EXPECT_EQ(dialogs->Texts().back().toStdString(), comm->ErrorText(3));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Tape Advance.", ""}));

    // A parameter that is not a number ends the run before anything is sent.
    server.ClearRequests();
    // The parameter fails to convert inside the command. The engine must still come out of its
    // running state, since otherwise no later command could start.
    Run("Calibrate", "x");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_FALSE(MyActiveObjectEngine::Instance().IsRunning());
}

TEST_F(LiveCommands, SyncClockCorrectsForTheWriteTimeAcrossMidnight)
{
    // The manual clock stands on another date than the token. The expected result depends on the
    // time that passes during the writes and not on what this clock reads.
    auto clock = std::make_shared<platform::ManualClock>(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    platform::SetClock(clock);
    frame.tokenToDate = [](int32_t token) { return platform::TimeTokenToDateTime(static_cast<uint32_t>(token)); };
    frame.dateToToken = [](platform::TDateTime t) { return static_cast<int32_t>(platform::DateTimeToTimeToken(t)); };
    // Every write takes 0.6 s.
    analyzer.alter[0x04] = [&](sim::Bytes &) { clock->Advance(600); };
    // Wednesday 31 December 2025, 23:59:59.
    const auto token = static_cast<int32_t>(platform::DateTimeToTimeToken(platform::EncodeDateTime(2025, 12, 31, 23, 59, 59)));
    Find<SyncClockCommand>("SyncClock")->SetTimeToken(token);

    Run("SyncClock");
    // The clock is shared by the whole process, so the manual one is taken out before the checks.
    platform::SetClock(nullptr);

    // 23:59:59 + 0 + 1.99 x 0.6 s = 00:00:00.194 on Thursday 1 January 2026.
    const uint32_t expected = platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 1, 1, 0, 0, 0, 194));
    EXPECT_EQ(analyzer.Value(IndexOf(SyncClockCommand::ClockId)), expected);
    // Weekdays count from Sunday as 1, which makes Thursday 5. The token itself falls on a
    // Wednesday, so a weekday taken before the correction would give 4.
    EXPECT_EQ(analyzer.Value(IndexOf(SyncClockCommand::WeekdayId)), 5u);  // Thursday
    // The clock point is written twice and the weekday once, so the time held at the end is the
    // one from the second write.
    EXPECT_EQ(CountSent(0x04), 3);
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=6"));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"SyncClock...", "SyncClock Submitted", ""}));
    EXPECT_TRUE(dialogs->Records().empty());

    // A link error stops it with the library's text; nothing further is sent.
    frame.calls.clear();
    server.ClearRequests();
    // A standing fault hits each request that follows, unlike a queued one. A run that carried on
    // after the error would therefore show more than one request below.
    server.SetStandingFault(sim::Fault::ErrorReply());
    Run("SyncClock");
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(Boxes(), Texts{comm->ErrorText(3)});
    EXPECT_EQ(frame.StatusTexts(), (Texts{"SyncClock...", ""}));
}

TEST_F(LiveCommands, SyncClockWritesOnlyTheClockPointsEachTimeWithTheTokenItBeganWith)
{
    platform::SetClock(std::make_shared<platform::ManualClock>(QDateTime(QDate(2026, 12, 17), QTime(10, 0))));
    frame.tokenToDate = [](int32_t token) { return platform::TimeTokenToDateTime(static_cast<uint32_t>(token)); };
    frame.dateToToken = [](platform::TDateTime t) { return static_cast<int32_t>(platform::DateTimeToTimeToken(t)); };
    // Noon on 1 June of the given year, so tokens made here differ by year alone and the
    // analyzer's value tells which of them was used.
    const auto tokenOf = [](int year) {
        return static_cast<int32_t>(platform::DateTimeToTimeToken(platform::EncodeDateTime(year, 6, 1, 12, 0, 0)));
    };
    // The point writes the analyzer received, by analyzer index.
    const auto written = [this] {
        // Byte 1 of a request is its type, and bytes 2 and 3 hold the point index, low byte first:
        // 0x4A and 0x01 give 330. The casts keep bytes from 0x80 up from turning negative.
        std::vector<int> indexes;
        for (const sim::RecordedRequest &r : server.Requests())
            if (static_cast<uint8_t>(r.block[1]) == 0x04)
                indexes.push_back(static_cast<uint8_t>(r.block[2]) | static_cast<uint8_t>(r.block[3]) << 8);
        return indexes;
    };
    // The Modbus page on show with an edit pending and a map of a mode the program does not know.
    analyzer.modbusProfile[0] = 3;
    db->Synchronise();
    ExpressScan &scan = db->GetExpressScan();
    scan.Clear();
    scan.AddPoint(389);
    scan.SetPage(7, false, true);
    db->ScanPage(false);
    // Leaves point 389 modified but not sent. If the clock command flushed pending edits with its
    // own points, 389 would appear among the writes and lose its modified mark.
    db->PutText(389, "9");
    db->MarkLoaded(SyncClockCommand::ClockId);

    // A click during the first write sets another token: the run keeps the one it began with.
    auto *sync = Find<SyncClockCommand>("SyncClock");
    sync->SetTimeToken(tokenOf(2026));
    // Runs on each write request, so from the first write on the command object holds the 2030
    // token while the run is still in progress.
    analyzer.alter[0x04] = [&](sim::Bytes &) { sync->SetTimeToken(tokenOf(2030)); };
    server.ClearRequests();
    Run("SyncClock");
    analyzer.alter.clear();
    const std::vector<int> clockPoints{IndexOf(SyncClockCommand::ClockId), IndexOf(SyncClockCommand::ClockId),
                                       IndexOf(SyncClockCommand::WeekdayId)};
    EXPECT_EQ(written(), clockPoints);
    // The manual clock is not advanced in this test, so the correction is 1.99 x 0 and the
    // analyzer must hold exactly the 2026 token.
    EXPECT_EQ(analyzer.Value(IndexOf(SyncClockCommand::ClockId)), static_cast<uint32_t>(tokenOf(2026)));
    EXPECT_EQ(CountSent(0x16) + CountSent(0x18), 0);
    EXPECT_TRUE(db->FindPoint(389)->IsModified());  // the user's edit waits for the user's write
    EXPECT_TRUE(Boxes().empty());

    // The time the analyzer already holds is written all the same.
    sync->SetTimeToken(tokenOf(2026));
    // The analyzer holds this very token from the first run, so a write that was skipped for an
    // unchanged value would shorten the list of writes.
    server.ClearRequests();
    frame.calls.clear();
    Run("SyncClock");
    platform::SetClock(nullptr);
    EXPECT_EQ(written(), clockPoints);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"SyncClock...", "SyncClock Submitted", ""}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LiveCommands, SyncClockWritesLateYearsUnsignedAndRefusesTokenZero)
{
    frame.tokenToDate = [](int32_t token) { return platform::TimeTokenToDateTime(static_cast<uint32_t>(token)); };
    frame.dateToToken = [](platform::TDateTime t) { return static_cast<int32_t>(platform::DateTimeToTimeToken(t)); };
    // 2040 sets the token's top bit: the clock point still takes it.
    const uint32_t late = platform::DateTimeToTimeToken(platform::EncodeDateTime(2040, 6, 1, 12, 0, 0));
    // The cast turns a token with its top bit set into a negative number. The frame's conversion
    // casts it back to unsigned, which restores the date in 2040.
    Find<SyncClockCommand>("SyncClock")->SetTimeToken(static_cast<int32_t>(late));
    Run("SyncClock");
    // No manual clock is set here, so the correction for the write time is not fixed and only the
    // year is compared.
    EXPECT_EQ(platform::SplitTimeToken(analyzer.Value(IndexOf(SyncClockCommand::ClockId))).year, 2040);
    EXPECT_TRUE(dialogs->Records().empty());

    // Token 0 is no time (a date outside 2000 to 2063): nothing is written, nothing submitted.
    server.ClearRequests();
    frame.calls.clear();
    Find<SyncClockCommand>("SyncClock")->SetTimeToken(0);
    Run("SyncClock");
    EXPECT_EQ(CountSent(0x04), 0);
    EXPECT_EQ(Boxes(), Texts{"The analyzer's clock takes dates from the year 2000 to 2063."});
    EXPECT_FALSE(frame.Has("StatusLineSpecialPanel=SyncClock Submitted"));
}

TEST_F(LiveCommands, ModbusListIsMadeNewOrReadFromTheAnalyzer)
{
    // Read: a profile naming no entries is still one request and a success.
    Run("LoadModbusList");
    EXPECT_EQ(SentTypes().front(), 0x12);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Modbus List.", "Load Modbus Successful", ""}));

    frame.calls.clear();
    server.SetStandingFault(sim::Fault::ErrorReply());
    Run("LoadModbusList");
    // After a failed read the text stays on show, where a successful read ends with the empty
    // text.
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading Modbus List.", "Load Modbus fail."}));
    server.ClearFaults();

    // New: works off line too and sends nothing.
    LinkState::Instance().Set(LinkStatus::OffLine);
    frame.calls.clear();
    server.ClearRequests();
    Find<NewModbusListCommand>("NewModbusList")->SetMapKind(2);
    Run("NewModbusList");
    EXPECT_EQ(db->GetModbusList()->GetMode(), 2);
    EXPECT_EQ(db->GetModbusList()->Count(), 0);
    EXPECT_EQ(server.RequestCount(), 0);
    // Making a new list leaves the frame alone: no status text, no progress and no page flags, in
    // contrast to reading one.
    EXPECT_TRUE(frame.calls.empty());
}

} // namespace
