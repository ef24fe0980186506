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
#include "commands/polling.h"
#include "platform/dialogs.h"
#include "recorders.h"

namespace {

using Texts = std::vector<std::string>;

// Link and database as the commands see them: records every call; a step can be told to
// throw (an int code, or anything else) or the connect to return 1.
class ScriptedServices : public ConnectionServices {
public:
    std::vector<std::string> calls;
    std::map<std::string, std::function<void()>> faults;  // step name -> what it throws
    int connectResult = 0;
    std::string connectError;  // what the link says about a failed connect
    int readFailures = 0;  // catalogue-version reads that fail with readCode before one succeeds
    int readCode = 4;

    void SetUserCancel(bool cancel) override { Call(std::string("SetUserCancel ") + (cancel ? "1" : "0")); }
    int CommConnect() override
    {
        Call("CommConnect");
        return connectResult;
    }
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
        if (readFailures != 0) {
            if (readFailures > 0)
                --readFailures;
            throw readCode;
        }
    }
    void Pause(int ms) override { Call("Pause " + std::to_string(ms)); }

private:
    void Call(const std::string &name)
    {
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
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        engine.AddCommand("Logoff", new LogoffCommand(services));
        engine.AddCommand("Logon", new LogonCommand(services));
        engine.AddCommand("IsDeviceAvaiable", new IsDeviceAvaiableCommand(services));
        engine.SetFrameComm(&frame);
        PollingHalted = true;  // a previous failed logon
    }
    void TearDown() override
    {
        MyActiveObjectEngine::Shutdown();
        platform::SetDialogs(nullptr);
        PollingHalted = false;
    }

    static void Run(const char *name) { MyActiveObjectEngine::Instance().RunCommand(name); }
    ScriptedServices services;
    RecordingFrameComm frame;
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST_F(ConnectionTest, LogonSuccessSynchronisesThenPausesThenReadsTheLogMemorySize)
{
    frame.offLine = false;  // the logon handler disabled the logon button first
    Run("Logon");
    EXPECT_EQ(services.calls, (Texts{"SetUserCancel 0", "CommConnect", "SetTag 3", "Synchronise", "Pause 1000",
                                     "ReadLogMemorySize"}));
    EXPECT_EQ(frame.StatusTexts(), (Texts{"Logon...", "Logon Successful.", ""}));
    EXPECT_TRUE(frame.Has("SetNumber localPBarMax=200"));
    EXPECT_TRUE(frame.Has("SetFlag SetDatabaseConfigFileTypeID=true"));
    EXPECT_TRUE(frame.Has("SetFlag tbtnLogon=false"));
    EXPECT_TRUE(frame.Has("SetFlag tbtnLogoff=true"));
    EXPECT_TRUE(frame.Has("SetFlag SetLogOn=true"));
    EXPECT_FALSE(PollingHalted);
    EXPECT_TRUE(dialogs->Texts().isEmpty());
}

TEST_F(ConnectionTest, EveryLogonFailureEndsOffLineWithItsOwnTexts)
{
    struct Case {
        const char *name;
        std::function<void(ScriptedServices &)> arrange;
        const char *message;
        Texts status;
        bool disconnects;  // the link is taken down
        bool halted;       // PollingHalted afterwards
    };
    const std::vector<Case> cases = {
        {"connect throws", [](ScriptedServices &s) { s.faults["CommConnect"] = [] { throw std::runtime_error("port"); }; },
         "Logon fail!", {"Logon...", "Logon fail.", ""}, true, false},
        {"connect fails", [](ScriptedServices &s) { s.connectResult = 1; },
         "Logon cancelled.", {"Logon...", "Logon cancelled.", ""}, false, false},
        {"connect fails with a reason",
         [](ScriptedServices &s) {
             s.connectResult = 1;
             s.connectError = "The serial port /dev/ttyS0 does not exist.";
         },
         "Logon cancelled.\n\nThe serial port /dev/ttyS0 does not exist.", {"Logon...", "Logon cancelled.", ""}, false,
         false},
        {"synchronisation fails", [](ScriptedServices &s) { s.faults["Synchronise"] = [] { throw 4; }; },
         "Communication error!", {"Logon...", "Logon error.", ""}, true, true},
        {"memory size fails", [](ScriptedServices &s) { s.faults["ReadLogMemorySize"] = [] { throw 21; }; },
         "Communication error!", {"Logon...", "Logon error.", ""}, true, true},
        // The user gave it up on the wait window: no error box.
        {"cancelled while synchronising", [](ScriptedServices &s) { s.faults["Synchronise"] = [] { throw 6; }; },
         nullptr, {"Logon...", "Logon cancelled."}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        services = ScriptedServices{};
        frame = RecordingFrameComm{};
        SetUp();
        c.arrange(services);

        Run("Logon");
        EXPECT_EQ(dialogs->Texts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        EXPECT_EQ(frame.StatusTexts(), c.status);
        EXPECT_TRUE(frame.Has("SetFlag tbtnLogon=true"));
        EXPECT_FALSE(frame.Has("SetFlag SetLogOn=true"));
        EXPECT_FALSE(frame.Has("SetFlag tbtnLogoff=true"));
        const bool down = std::find(services.calls.begin(), services.calls.end(), "CommDisconnect down") != services.calls.end();
        EXPECT_EQ(down, c.disconnects);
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
        frame.offLine = offLine;
        Run("Logoff");
        EXPECT_EQ(services.calls, (Texts{"ClearLoaded", "SetUserCancel 1", offLine ? "CommDisconnect keep" : "CommDisconnect down"}));
        EXPECT_EQ(frame.StatusTexts(), (Texts{"Logoff Successful.", ""}));
        for (const char *flag : {"SetFlag tbtnLogon=true", "SetFlag tbtnLogoff=false", "SetFlag SetLogOff=true",
                                 "SetFlag EnablePages=true"})
            EXPECT_TRUE(frame.Has(flag)) << flag;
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
    const Texts twoWaits{"Please Wait...", "Please Wait...", "Device is avaiable.", ""};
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
        frame.offLine = c.offLine;
        services.readFailures = c.failures;
        services.readCode = c.code;
        const size_t boxes = dialogs->Records().size();

        Run("IsDeviceAvaiable");
        EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "Read500"), c.reads);
        if (c.timeoutBox) {
            EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "Pause 1000"), 100);
            const Texts status = frame.StatusTexts();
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
