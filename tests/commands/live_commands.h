#pragma once
// The commands end to end: the engine with every command registered runs them against the
// simulated analyzer over loopback TCP through the real Lintrel, the request codec and the
// point database, synchronised as a logon leaves it. The main window, the busy display and
// the link's pauses are recorders.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/commandservices.h"
#include "commands/linkstate.h"
#include "commands/programconnection.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "recorders.h"
#include "simanalyzer.h"
#include "tests/database/database_test_support.h"  // the change trace

namespace livecmd {

// A main window that also answers the bypass button, the controls' post and the time-token
// conversions.
class MainWindow : public RecordingFrameComm {
public:
    bool bypassDown = false;
    int32_t sendToDatabase = 0;
    std::function<platform::TDateTime(int32_t)> tokenToDate = [](int32_t) { return 0.0; };
    std::function<int32_t(platform::TDateTime)> dateToToken = [](platform::TDateTime) { return 0; };

    bool BypassButtonDown() override { return bypassDown; }
    int32_t PostShownPage() override
    {
        calls.push_back("GetNumber SendToDatabase");
        return sendToDatabase;
    }
    platform::TDateTime TimestampTokenToDate(uint32_t token) override { return tokenToDate(static_cast<int32_t>(token)); }
    uint32_t DateToTimestampToken(platform::TDateTime value) override
    {
        calls.push_back("GetNumber DateToTimestampToken");
        return static_cast<uint32_t>(dateToToken(value));
    }
    // Which of the flags was set true, in order.
    std::vector<std::string> FlagsSet() const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c.rfind("SetFlag ", 0) == 0 && c.size() > 13 && c.substr(c.size() - 5) == "=true")
                out.push_back(c.substr(8, c.size() - 13));
        return out;
    }
};

// The link as the program has it, but pauses are recorded (and may act) instead of slept.
class Services : public CommandServices {
public:
    explicit Services(Communications *&comm) : comm_(comm) {}
    std::vector<int> pauses;
    std::function<void()> onPause;
    void SetUserCancel(bool cancel) override { comm_->SetUserCancel(cancel); }
    bool IsUserCancel() override { return comm_->IsUserCancel(); }
    void Pause(int ms) override
    {
        pauses.push_back(ms);
        if (onPause)
            onPause();
    }

private:
    Communications *&comm_;
};

class LiveCommands : public ::testing::Test {
protected:
    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> link;
    Communications *comm = nullptr;
    Services services{comm};
    ProgramConnection connection;
    MainWindow frame;
    RecordingBusyDisplay busy;
    platform::ScriptedDialogService *dialogs = nullptr;
    DataBase *db = nullptr;

    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        server.SetAddress(7);
        QString why;
        link = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(link) << why.toStdString();
        comm = link.get();
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm));
        db = DataBase::Instance();
        db->Synchronise();
        server.ClearRequests();
        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        RegisterCommands(engine, connection, services);
        engine.SetFrameComm(&frame);
        engine.SetBusyDisplay(&busy);
        LinkState::Instance().Set(LinkStatus::OnLine);
    }
    void TearDown() override
    {
        MyActiveObjectEngine::Shutdown();
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        // An error text asked for during the case may have bound the program's own instance
        // as well; the library's engine goes with the last binding, so both go here.
        Communications::Release();
        link.reset();
        platform::SetDialogs(nullptr);
        LinkState::Release();
    }

    static CommandResult Run(const char *name, const std::string &param = {})
    {
        return MyActiveObjectEngine::Instance().RunCommand(name, param);
    }
    template <class T>
    static T *Find(const char *name)
    {
        return dynamic_cast<T *>(MyActiveObjectEngine::Instance().FindCommand(name));
    }
    uint16_t IndexOf(TDbId id) { return db->FindPoint(id)->GetIndex(); }
    // The request types the analyzer received, in order.
    std::vector<int> SentTypes() const
    {
        std::vector<int> out;
        for (const sim::RecordedRequest &r : server.Requests())
            out.push_back(static_cast<uint8_t>(r.block[1]));
        return out;
    }
    int CountSent(int type) const
    {
        const std::vector<int> types = SentTypes();
        return static_cast<int>(std::count(types.begin(), types.end(), type));
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const QString &t : dialogs->Texts())
            out.push_back(t.toStdString());
        return out;
    }
    // Busy mode ended as it began: the state manager idle, the wait window hidden and the
    // pages enabled at the end.
    void ExpectBusyEnded() const
    {
        const auto n = [this](const char *call) { return std::count(busy.calls.begin(), busy.calls.end(), call); };
        EXPECT_EQ(n("SetBusy"), n("SetIdle"));
        EXPECT_EQ(n("ShowWait"), n("HideWait"));
        std::string last;
        for (const auto &c : frame.calls)
            if (c.rfind("SetFlag DisablePages", 0) == 0 || c.rfind("SetFlag EnablePages", 0) == 0)
                last = c;
        EXPECT_TRUE(last.empty() || last == "SetFlag EnablePages=true") << last;
    }
};

} // namespace livecmd
