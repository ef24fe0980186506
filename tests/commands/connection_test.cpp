/*
 * Runs the logon, logoff and device-check commands by name through the command engine, with
 * scripted services in place of the link and the database. The fixture registers the commands on
 * those services, and each test sets what the services return or throw before it runs a command.
 * The outcome is then read from several records: the services' call list, the status texts and
 * flags sent to the frame, the dialog boxes, the link state's changes and PollingHalted. The
 * engine, the link state, the dialogs and PollingHalted are global, so they are set up and taken
 * down around each test, and around each case of the logon failure table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/connectioncommands.h"
#include "commands/connectionservices.h"
#include "database/linkerror.h"
#include "commands/linkstate.h"
#include "commands/polling.h"
#include "platform/dialogs.h"
#include "recorders.h"

namespace {

using Texts = std::vector<std::string>;

// Link and database as the commands see them: records every call; a step can be told to
// throw (a LinkError, or anything else) or the connect to return 1.
class ScriptedServices : public ConnectionServices {
public:
    std::vector<std::string> calls;
    // The key is the whole recorded text, arguments included: a fault for the pause after
    // synchronising would need "Pause 1000", not "Pause".
    std::map<std::string, std::function<void()>> faults;  // step name -> what it throws
    int connectResult = 0;
    std::string connectError;  // what the link says about a failed connect
    // A negative count is never used up, so every read fails.
    int readFailures = 0;  // catalogue-version reads that fail with readCode before one succeeds
    int readCode = 4;

    void SetUserCancel(bool cancel) override { Call(std::string("SetUserCancel ") + (cancel ? "1" : "0")); }
    int CommConnect() override
    {
        Call("CommConnect");
        return connectResult;
    }
    // Not recorded, like CountReadAllRequests, so the expected call lists don't mention either of
    // them.
    std::string LastConnectError() override { return connectError; }
    void CommDisconnect(bool keepLink) override { Call(std::string("CommDisconnect ") + (keepLink ? "keep" : "down")); }
    int CountReadAllRequests() override { return 76; }
    void SetTag(uint16_t tag) override { Call("SetTag " + std::to_string(tag)); }
    void Synchronise() override { Call("Synchronise"); }
    void ReadLogMemorySize() override { Call("ReadLogMemorySize"); }
    void ClearLoaded() override { Call("ClearLoaded"); }
    void ReadCatalogueVersion() override
    {
        Call("Read500");
        // With readFailures = 2 the first two reads throw and bring the count to 0, and the third
        // returns. With -1 the decrement is skipped and the count never reaches 0.
        if (readFailures != 0) {
            if (readFailures > 0)
                --readFailures;
            throw LinkError(readCode, "link error");
        }
    }
    // Only notes the pause and returns at once, so a hundred pauses of 1000 ms cost the test no
    // time.
    void Pause(int ms) override { Call("Pause " + std::to_string(ms)); }

private:
    void Call(const std::string &name)
    {
        // Recorded before the fault is looked up, so a step that throws still shows in the list as
        // attempted.
        calls.push_back(name);
        const auto fault = faults.find(name);
        if (fault != faults.end())
            fault->second();
    }
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. It
        // is valid only until the dialogs are replaced in TearDown.
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        engine.AddCommand("Logoff", new LogoffCommand(services));
        engine.AddCommand("Logon", new LogonCommand(services));
        engine.AddCommand("IsDeviceAvaiable", new IsDeviceAvaiableCommand(services));
        engine.SetFrameComm(&frame);
        // Starting from true makes the later checks for false meaningful: they pass only if the
        // logon itself cleared the flag.
        PollingHalted = true;  // a previous failed logon
        states.clear();
        // The listener captures this fixture and keeps only the new state of each change.
        LinkState::Instance().SetListener([this](LinkStatus, LinkStatus now) { states.push_back(now); });
    }
    void TearDown() override
    {
        // The engine goes first, while the services and the frame its commands work on still
        // exist.
        MyActiveObjectEngine::Shutdown();
        LinkState::Release();
        platform::SetDialogs(nullptr);
        PollingHalted = false;
    }

    static CommandResult Run(const char *name) { return MyActiveObjectEngine::Instance().RunCommand(name); }
    // The commands act on this very object, so a test may change its fields after SetUp and the
    // next run sees them.
    ScriptedServices services;
    std::vector<LinkStatus> states;  // the link state's changes, in order
    RecordingFrameComm frame;
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST_F(ConnectionTest, LogonSuccessSynchronisesThenPausesThenReadsTheLogMemorySize)
{
    EXPECT_TRUE(Run("Logon").Succeeded());
    // The exact list also proves the order, and that a successful logon never calls
    // CommDisconnect.
    EXPECT_EQ(services.calls, (Texts{"SetUserCancel 0", "CommConnect", "SetTag 3", "Synchronise", "Pause 1000",
                                     "ReadLogMemorySize"}));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Logon...", "Logon Successful.", ""}));
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=200"));
    EXPECT_TRUE(frame.Has("SetFlag SetDatabaseConfigFileTypeID=true"));
    EXPECT_EQ(states, (std::vector<LinkStatus>{LinkStatus::LoggingOn, LinkStatus::OnLine}));
    EXPECT_FALSE(PollingHalted);
    EXPECT_TRUE(dialogs->Texts().isEmpty());
}

TEST_F(ConnectionTest, EveryLogonFailureEndsOffLineWithItsOwnTexts)
{
    struct Case {
        const char *name;
        std::function<void(ScriptedServices &)> arrange;
        // Null means that no box is expected; the result's reason is then "Logon cancelled."
        const char *message;
        Texts status;
        bool disconnects;  // the link is taken down
        bool halted;       // PollingHalted afterwards
        CommandResult::Outcome outcome = CommandResult::Outcome::Failed;
    };
    const auto cancelled = CommandResult::Outcome::Cancelled;
    // A connect that returns 1 or 2 leaves nothing to take down, while one that throws, or any
    // later step that fails, ends in a disconnect. PollingHalted stays true only when the failure
    // comes after the connect.
    const std::vector<Case> cases = {
        {"connect throws", [](ScriptedServices &s) { s.faults["CommConnect"] = [] { throw std::runtime_error("port"); }; },
         "Logon fail!\nport", {"Logon...", "Logon fail.", ""}, true, false},
        // A connect that failed is a failed logon, never a cancelled one.
        {"connect fails", [](ScriptedServices &s) { s.connectResult = 1; },
         "Logon fail!", {"Logon...", "Logon fail.", ""}, false, false},
        {"connect fails with a reason",
         [](ScriptedServices &s) {
             s.connectResult = 1;
             s.connectError = "BUSY: the analyzer's line is busy.";
         },
         "Logon fail!\nBUSY: the analyzer's line is busy.", {"Logon...", "Logon fail.", ""}, false, false},
        {"the user cancels the connect",
         [](ScriptedServices &s) {
             // Result 2 is a cancel and 1 a failure. Both show a box with the link's own text, but
             // the outcome and the heading differ.
             s.connectResult = 2;
             s.connectError = "The call was cancelled.";
         },
         "Logon cancelled.\n\nThe call was cancelled.", {"Logon...", "Logon cancelled.", ""}, false, false, cancelled},
        {"synchronisation fails", [](ScriptedServices &s) { s.faults["Synchronise"] = [] { throw LinkError(4, "No Response from unit."); }; },
         "Communication error!\nNo Response from unit.", {"Logon...", "Logon error.", ""}, true, true},
        {"memory size fails", [](ScriptedServices &s) { s.faults["ReadLogMemorySize"] = [] { throw LinkError::Codec(21); }; },
         "Communication error!\nUnexpected response type received.", {"Logon...", "Logon error.", ""}, true, true},
        // The user gave it up on the wait window: no error box.
        {"cancelled while synchronising", [](ScriptedServices &s) { s.faults["Synchronise"] = [] { throw LinkError(6, "Cancelled by user."); }; },
         nullptr, {"Logon...", "Logon cancelled."}, true, true, cancelled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each case. The old engine must be gone before services and
        // frame are overwritten, and SetUp then registers new commands and sets PollingHalted to
        // true again.
        TearDown();
        services = ScriptedServices{};
        frame = RecordingFrameComm{};
        SetUp();
        c.arrange(services);

        const CommandResult result = Run("Logon");
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, c.message ? c.message : "Logon cancelled.");
        EXPECT_EQ(dialogs->Texts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        EXPECT_EQ(frame.StatusTexts(), c.status);
        EXPECT_EQ(states, (std::vector<LinkStatus>{LinkStatus::LoggingOn, LinkStatus::OffLine}));
        const bool down = std::find(services.calls.begin(), services.calls.end(), "CommDisconnect down") != services.calls.end();
        EXPECT_EQ(down, c.disconnects);
        // A failed logon either takes the link down or makes no disconnect call; it never asks to
        // keep the link.
        EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "CommDisconnect keep"), 0);
        EXPECT_EQ(PollingHalted, c.halted);
        EXPECT_FALSE(MyActiveObjectEngine::Instance().IsRunning());
    }
}

TEST_F(ConnectionTest, LogoffTakesTheLinkDownOnlyWhenConnected)
{
    for (const bool offLine : {false, true}) {
        SCOPED_TRACE(offLine ? "already off line" : "connected");
        services.calls.clear();
        frame.calls.clear();
        // Set on each pass, because the logoff before it has left the state off line.
        LinkState::Instance().Set(offLine ? LinkStatus::OffLine : LinkStatus::OnLine);
        Run("Logoff");
        EXPECT_EQ(services.calls, (Texts{"ClearLoaded", "SetUserCancel 1", offLine ? "CommDisconnect keep" : "CommDisconnect down"}));
        EXPECT_EQ(frame.StatusTexts(), (Texts{"Logoff Successful.", ""}));
        EXPECT_TRUE(frame.Has("SetFlag EnablePages=true"));
        EXPECT_TRUE(LinkState::Instance().OffLine());
    }
}

TEST_F(ConnectionTest, DeviceCheckRetriesOnErrorsAndStopsAtCancelOrAfterAHundred)
{
    struct Case {
        const char *name;
        bool offLine;
        int failures;  // -1: never answers
        int code;
        int reads;
        Texts status;
        bool timeoutBox;
    };
    // One wait text for each failed read, then the success text and the empty one that clears the
    // status line.
    const Texts twoWaits{"Please Wait...", "Please Wait...", "Device is avaiable.", ""};
    // Code 6 ends the check at the first read although the services would go on failing, and no
    // wait text is shown. Code 4 is retried, so two failures make three reads, and endless
    // failures stop at 100.
    const std::vector<Case> cases = {
        {"off line", true, 0, 4, 0, {}, false},
        {"answers after two failures", false, 2, 4, 3, twoWaits, false},
        {"cancelled by the user", false, -1, 6, 1, {}, false},
        {"never answers", false, -1, 4, 100, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services.calls.clear();
        frame.calls.clear();
        LinkState::Instance().Set(c.offLine ? LinkStatus::OffLine : LinkStatus::OnLine);
        services.readFailures = c.failures;
        services.readCode = c.code;
        // The dialogs keep their records from case to case, so boxes are counted against the
        // number before this run.
        const size_t boxes = dialogs->Records().size();

        Run("IsDeviceAvaiable");
        EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "Read500"), c.reads);
        if (c.timeoutBox) {
            EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "Pause 1000"), 100);
            const Texts status = frame.StatusTexts();
            // 100 wait texts and the final empty one. The case's own status list is not compared
            // here.
            ASSERT_EQ(status.size(), 101u);
            EXPECT_EQ(status.back(), "");
            ASSERT_EQ(dialogs->Records().size(), boxes + 1);
            EXPECT_EQ(dialogs->Records().back().text, "Wait Device Avaiable Timeout, please check device.");
            EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Information);
        } else {
            EXPECT_EQ(frame.StatusTexts(), c.status);
            EXPECT_EQ(dialogs->Records().size(), boxes);
        }
    }
}

} // namespace
