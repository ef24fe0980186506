// Point read and write commands end to end against the simulated analyzer.
#include "live_commands.h"

#include "commands/pointcommands.h"
#include "commands/servicecommands.h"

namespace {

using livecmd::LiveCommands;
using Texts = std::vector<std::string>;

// The three setters first give the single-point commands and the clock something to send, so a
// count of zero requests comes from the link state and not from a missing argument. Requests,
// status texts and busy calls are checked after every command and not reset between them, so the
// first name reported is the command that broke the rule.
TEST_F(LiveCommands, OffLineNoCommandSendsOrShowsAnything)
{
    LinkState::Instance().Set(LinkStatus::OffLine);
    Find<WriteSinglePointCommand>("WriteSinglePoint")->SetPoint(10, "3");
    Find<ReadSinglePointCommand>("ReadSinglePoint")->SetPointId(10);
    Find<SyncClockCommand>("SyncClock")->SetTimeToken(1);
    for (const char *name : {"ExpressRead", "ExpressRead2", "ReadFull", "ReadSinglePoint", "WriteSinglePoint",
                             "WriteMain", "WriteDirect", "DirectControlConfirm", "SetDefaultConfig", "WriteConfig",
                             "Reboot", "LoadModbusList", "TapeAdvance", "SetBypass", "ResetLatches", "ZeroRef",
                             "Reference", "Calibrate", "SyncClock", "ReadLogConfig", "WriteLogConfig", "ReadALog",
                             "ReadAudit", "WipeLog", "WipeAL"}) {
        Run(name, "475");
        EXPECT_EQ(server.RequestCount(), 0) << name;
        EXPECT_TRUE(frame.StatusTexts().empty()) << name;
        EXPECT_TRUE(busy.calls.empty()) << name;
    }
    // Being off line is no error to these commands: they end without a message box.
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(LiveCommands, ExpressReadIsBusyOnlyOnAPageThatWaits)
{
    // The pass that does not wait comes first, and the two passes use different analyzer values
    // ("South" and 5, then "North" and 7), so the second cannot succeed on texts the first left in
    // the database.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "page waits" : "page does not wait");
        frame.calls.clear();
        busy.calls.clear();
        ExpressScan &scan = db->GetExpressScan();
        scan.Clear();
        for (TDbId id : {1, 10, 13})
            scan.AddPoint(id);
        scan.SetPage(2, false, wait);
        analyzer.SetText(IndexOf(1), wait ? "North" : "South");
        analyzer.SetValue(IndexOf(13), wait ? 7 : 5);

        Run("ExpressRead");
        EXPECT_EQ(db->GetPointText(1), wait ? "North" : "South");
        EXPECT_EQ(db->GetPointText(13), wait ? "7" : "5");
        EXPECT_EQ(frame.StatusTexts(), (Texts{"Express Reading...", "Read Successful.", ""}));
        // The expected maximum is asked from the database, since it depends on the points put in
        // the scan above.
        EXPECT_TRUE(frame.Has("SetNumber localPBarMax=" + std::to_string(db->CountExpressRequests())));
        // The status texts are the same in both passes; only the busy display and the page lock
        // depend on the wait flag.
        EXPECT_EQ(busy.calls, wait ? (Texts{"SetBusy", "ShowWait", "HideWait", "SetIdle"}) : Texts{});
        EXPECT_EQ(frame.Has("SetFlag DisablePages=true"), wait);
    }
}

TEST_F(LiveCommands, ReadFullReadsEveryPointWithItsProgressMaximum)
{
    // 0x8001 has the top bit of a 16-bit word set. Read as unsigned it is 32769, while a signed
    // reading would show -32767.
    analyzer.SetValue(IndexOf(13), 0x8001);
    Run("ReadFull");
    EXPECT_EQ(db->GetPointText(13), "32769");
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=" + std::to_string(db->CountReadAllRequests() + 10)));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading All...", "Read Successful.", ""}));
    EXPECT_EQ(busy.calls, (Texts{"SetBusy", "ShowWait", "HideWait", "SetIdle"}));
}

TEST_F(LiveCommands, AScanThatFailsTakesTheWindowOffLineAndCancelsTheLink)
{
    // The fixture is torn down and set up by hand for each name, because a failed scan leaves the
    // link off line and the next command would then do nothing. The calls stay paired: gtest made
    // the first SetUp and makes the last TearDown. The recorders are emptied here as well, so each
    // pass compares only its own calls.
    for (const char *name : {"ExpressRead", "ExpressRead2", "ReadFull"}) {
        SCOPED_TRACE(name);
        TearDown();
        frame = livecmd::MainWindow{};
        busy.calls.clear();
        SetUp();
        ExpressScan &scan = db->GetExpressScan();
        scan.Clear();
        scan.AddPoint(10);
        scan.SetPage(2, false, true);
        server.SetStandingFault(sim::Fault::ErrorReply());

        Run(name);
        // The comparison is with the whole list of boxes, so a failed scan may report its error
        // once only.
        EXPECT_EQ(Boxes(), Texts{"Read error: " + comm->ErrorText(3)});
        EXPECT_TRUE(LinkState::Instance().OffLine());
        EXPECT_TRUE(frame.Has("SetFlag EnablePages=true"));
        EXPECT_EQ(frame.StatusTexts().back(), "");
        EXPECT_FALSE(db->FindPoint(10)->IsLoaded());
        ExpectBusyEnded();
        // Every later transaction is cancelled, and the next poll does nothing.
        server.ClearFaults();
        server.ClearRequests();
        // The faults are gone by now, so the exception comes from the cancelled link and not from
        // an error reply. The request count was cleared too, which shows that neither this read
        // nor the poll below reaches the analyzer.
        EXPECT_THROW(db->ReadPoint(10), LinkError);
        Run("ExpressRead2");
        EXPECT_EQ(server.RequestCount(), 0);
    }
}

TEST_F(LiveCommands, SinglePointReadAndWriteReachTheAnalyzer)
{
    analyzer.SetValue(IndexOf(13), 9);
    Find<ReadSinglePointCommand>("ReadSinglePoint")->SetPointId(13);
    Run("ReadSinglePoint");
    EXPECT_EQ(db->GetPointText(13), "9");

    Find<WriteSinglePointCommand>("WriteSinglePoint")->SetPoint(15, "2.5");
    Run("WriteSinglePoint");
    // The analyzer holds the bits of a single-precision float: 0x40200000 has exponent 128 - 127 =
    // 1 and fraction 0.25, so 1.25 x 2 = 2.5.
    EXPECT_EQ(analyzer.Value(IndexOf(15)), 0x40200000u);  // 2.5f
    // The calls were not cleared between the two runs, so this one list also shows that the read
    // cleared its text before the write began.
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading...", "One Point Read", "", "Writing...", "One Point Write", ""}));
    EXPECT_TRUE(dialogs->Records().empty());

    // An id without a point reads nothing and is not shown as read.
    frame.calls.clear();
    server.ClearRequests();
    Find<ReadSinglePointCommand>("ReadSinglePoint")->SetPointId(9999);
    Run("ReadSinglePoint");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading...", ""}));

    // A link error ends the working text and says why, naming the point; the run ends.
    Find<ReadSinglePointCommand>("ReadSinglePoint")->SetPointId(13);
    frame.calls.clear();
    server.QueueFault(sim::Fault::ErrorReply());
    Run("ReadSinglePoint");
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Reading...", ""}));
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_TRUE(dialogs->Records()[0].text.startsWith(QStringLiteral("Not read: ")));
    EXPECT_TRUE(dialogs->Records()[0].text.endsWith(QString::fromStdString("\n" + db->GetDescription(13))));
    // A failed read leaves the value of the last good one in place.
    EXPECT_EQ(db->GetPointText(13), "9");
}

TEST_F(LiveCommands, TwoSinglePointWritesQueuedBehindAReadWriteBothPoints)
{
    // While the read waits for its reply, a page queues two writes.
    auto *write = Find<WriteSinglePointCommand>("WriteSinglePoint");
    bool queued = false;
    // The hook runs while the read's reply is being made, so the engine is still busy and both Run
    // calls only queue. The flag is set before them because any later reply that passes through
    // this hook would otherwise queue the writes again.
    analyzer.alter[0x01] = [&](sim::Bytes &) {
        if (queued)
            return;
        queued = true;
        write->SetPoint(15, "1.5");
        Run("WriteSinglePoint");
        // The same command object gets its second point before the first write has run. It must
        // therefore keep both settings; if the second replaced the first, point 15 would never be
        // written.
        write->SetPoint(302, "2");
        Run("WriteSinglePoint");
    };
    Find<ReadSinglePointCommand>("ReadSinglePoint")->SetPointId(13);
    Run("ReadSinglePoint");
    // Both writes are done when Run returns, as the engine empties its queue first. 0x3FC00000 is
    // 1.5 and 0x40000000 is 2.0.
    EXPECT_EQ(analyzer.Value(IndexOf(15)), 0x3FC00000u);
    EXPECT_EQ(analyzer.Value(IndexOf(302)), 0x40000000u);
}

TEST_F(LiveCommands, AFailedSinglePointWriteIsNeverShownAsWritten)
{
    // Link error: reported, and the point shows again what the analyzer holds, so no later
    // write sends the value that failed.
    struct : IDBPointObserver {
        std::vector<std::string> told;
        void Respond(const char *text) override { told.emplace_back(text); }
    } control;
    db->Subscribe(15, &control);
    // Taken before the write, so it is the text the point must return to once "4" has failed.
    const std::string held = db->GetPointText(15);
    server.QueueFault(sim::Fault::ErrorReply());
    Find<WriteSinglePointCommand>("WriteSinglePoint")->SetPoint(15, "4");
    Run("WriteSinglePoint");
    // The observer is a local object, so it is removed before it goes out of scope. Doing it here
    // also keeps the later writes out of its list.
    db->Unsubscribe(15, &control);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", ""}));
    EXPECT_EQ(Boxes(), Texts{"Not written: " + comm->ErrorText(3) + "\n" + db->GetDescription(15)});
    EXPECT_EQ(db->GetPointText(15), held);
    EXPECT_FALSE(db->FindPoint(15)->IsModified());
    // The control is told exactly once, with the old text and not with "4", so what it shows
    // agrees with the database again.
    EXPECT_EQ(control.told, Texts{held});
    // An engine left running would only queue the commands that follow.
    EXPECT_FALSE(MyActiveObjectEngine::Instance().IsRunning());

    // A text the point's edit rule refuses (an analog-output source takes a list index):
    // nothing is sent, the panel is cleared, and the user is told why.
    frame.calls.clear();
    server.ClearRequests();
    Find<WriteSinglePointCommand>("WriteSinglePoint")->SetPoint(50, "many");
    const CommandResult refused = Run("WriteSinglePoint");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", ""}));
    EXPECT_EQ(Boxes().back(), "The value was refused.\n'many' is not a valid integer value");
    EXPECT_EQ(refused.reason, Boxes().back());

    // A point the database does not send (read-only): reported, no success text.
    frame.calls.clear();
    server.ClearRequests();
    Find<WriteSinglePointCommand>("WriteSinglePoint")->SetPoint(327, "1");
    Run("WriteSinglePoint");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", ""}));
    EXPECT_EQ(Boxes().back(), "Error sending data to unit.");
}

TEST_F(LiveCommands, WriteMainWritesTheEditsOnlyWhenEveryControlPosted)
{
    ExpressScan &scan = db->GetExpressScan();
    scan.Clear();
    scan.AddPoint(15);
    scan.SetPage(2, false, false);
    db->PutText(15, "3");

    frame.sendToDatabase = 1;  // a control refused its text
    Run("WriteMain");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", ""}));
    ExpectBusyEnded();

    frame.calls.clear();
    frame.sendToDatabase = 0;
    // Point 15 is not set again: the edit made before the refused run must have survived it, and
    // is what gets written now.
    Run("WriteMain");
    EXPECT_EQ(analyzer.Value(IndexOf(15)), 0x40400000u);  // 3.0f
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", "Write Successful", ""}));

    frame.calls.clear();
    // A new edit is needed, since the last run has already written "3" and the fault can only show
    // on something that is sent.
    db->PutText(15, "4");
    server.SetStandingFault(sim::Fault::ErrorReply());
    Run("WriteMain");
    // One box in the whole test also proves that the run stopped by the control showed none.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text.toStdString(), "Error writing to database\n" + comm->ErrorText(3));
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Error);
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing...", ""}));
    ExpectBusyEnded();
}

TEST_F(LiveCommands, WriteDirectTakesItsProgressMaximumFromTheParameter)
{
    db->SetPointText(15, "6");
    Run("WriteDirect", "250");
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=250"));
    EXPECT_EQ(analyzer.Value(IndexOf(15)), 0x40C00000u);  // 6.0f
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Writing Parameters...", "Write Successful", ""}));
    ExpectBusyEnded();

    server.ClearRequests();
    busy.calls.clear();
    // A parameter that is no number ends the command before it marks the window busy or sends
    // anything, so there is no busy state to undo.
    Run("WriteDirect", "many");
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_TRUE(busy.calls.empty());
    EXPECT_FALSE(MyActiveObjectEngine::Instance().IsRunning());
}

TEST_F(LiveCommands, DirectControlConfirmReadsUntilTrueThreeTimesAtMost)
{
    struct Case {
        const char *name;
        int trueOnRead;  // 0: never
        sim::Fault fault;
        int reads;
        Texts status;
        bool timeoutBox;
    };
    const std::vector<Case> cases = {
        {"confirmed at once", 1, {}, 1, {"Control Confirmed.", ""}, false},
        {"confirmed on the third read", 3, {}, 3, {"Please Wait...", "Please Wait...", "Control Confirmed.", ""}, false},
        {"never confirmed", 0, {}, 3, {"Please Wait...", "Please Wait...", "Please Wait...", ""}, true},
        {"link errors", 0, sim::Fault::ErrorReply(), 3, {"Please Wait...", "Please Wait...", "Please Wait...", ""}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame.calls.clear();
        server.ClearRequests();
        server.SetStandingFault(c.fault);
        services.pauses.clear();
        // Boxes add up over the cases, so each case compares with the count at its start.
        const size_t boxes = dialogs->Records().size();
        // The analyzer answers "True" from the read given on.
        int reads = 0;
        analyzer.alter[0x01] = [&](sim::Bytes &reply) {
            // The second condition is needed for 0, which means never: without it the first read
            // would already satisfy 1 >= 0. With 3, reads one and two pass unchanged and the third
            // is answered as true.
            if (++reads >= c.trueOnRead && c.trueOnRead > 0)
                reply[4] = 1;
        };

        Run("DirectControlConfirm");
        EXPECT_EQ(server.RequestCount(), c.reads);
        EXPECT_EQ(frame.StatusTexts(), c.status);
        // A pause follows each read that did not confirm, the last one included. Confirmed on read
        // 1 gives no pause, confirmed on read 3 gives two, and a timeout gives three.
        EXPECT_EQ(services.pauses, std::vector<int>(static_cast<size_t>(c.reads - (c.timeoutBox ? 0 : 1)), 300));
        EXPECT_EQ(dialogs->Records().size(), boxes + (c.timeoutBox ? 1 : 0));
        if (c.timeoutBox) {
            EXPECT_EQ(dialogs->Records().back().text, "Direct Control Confirm Timeout, please check device.");
        }
    }

    // Cancelled by the user: ends at once, silently.
    frame.calls.clear();
    server.ClearFaults();
    server.ClearRequests();
    comm->SetUserCancel(true);
    Run("DirectControlConfirm");
    EXPECT_TRUE(frame.StatusTexts().empty());
    EXPECT_EQ(server.RequestCount(), 0);
}

} // namespace
