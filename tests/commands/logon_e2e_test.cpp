// Logon and logoff end to end: the commands run in the engine with the program's link and
// database, through the real Lintrel, over loopback TCP to the simulated analyzer; a main
// window stand-in takes the callbacks and drives its pages through the real Halcrest.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/linkstate.h"
#include "commands/polling.h"
#include "commands/programconnection.h"
#include "commlib/comm.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "halcrest/halcrest.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/library.h"
#include "platform/mainform.h"
#include "platform/messages.h"
#include "requests_model.h"
#include "shell/statemgr.h"
#include "livelink.h"
#include "simanalyzer.h"

namespace {

using Texts = std::vector<std::string>;

// The program's link and database, but the one-second pause before the memory sizes is
// only noted.
class QuickConnection : public ProgramConnection {
public:
    void Pause(int ms) override { pauses.push_back(ms); }
    std::vector<int> pauses;
};

// The main window as the commands see it: tool-button states, the status panel, the
// progress bar's maximum and steps, the state manager, and the pages, which it locks and
// unlocks through Halcrest's group routines.
class MainWindow : public QWidget, public platform::MessageHandler, public FrameComm {
public:
    MainWindow()
    {
        pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("PageControlMain"));
        pages->addTab(new QWidget, QStringLiteral("Analysis"));
        loaded = halcrestLib.Load(QString::fromLatin1(halcrest::kLibraryFile),
                                  {platform::Bind("@EnableGroup", enableGroup), platform::Bind("@DisableGroup", disableGroup),
                                   platform::Bind("@TimestampTokenToDate", tokenToDate)});
    }

    void StampConfigFileType() override
    {
        flags.push_back("SetDatabaseConfigFileTypeID=true");
        DataBase::Instance()->SetConfigFileTypeID("Veltranix DataBase Config v1.00a");
    }
    void SetPagesEnabled(bool enabled) override
    {
        flags.push_back(enabled ? "EnablePages=true" : "DisablePages=true");
        if (enabled)
            enableGroup(pages);
        else
            disableGroup(pages);
    }
    void SetProgressMax(int32_t steps) override { progressMax = steps; }
    void SetStatusText(const std::string &text) override { status.push_back(text); }
    void EventLogRead() override {}
    void UpdateLogView() override {}
    void SaveLogFile() override {}
    void ReadArchiveFile() override {}
    bool BypassButtonDown() override { return false; }
    int32_t PostShownPage() override { return 0; }
    platform::TDateTime TimestampTokenToDate(uint32_t token) override { return tokenToDate(token); }
    uint32_t DateToTimestampToken(platform::TDateTime) override { return 0; }

    // The buttons and the state manager follow the link state.
    void Follow(LinkStatus now)
    {
        logonEnabled = now == LinkStatus::OffLine;
        logoffEnabled = now == LinkStatus::OnLine;
        if (now == LinkStatus::OnLine)
            StateMgr::Instance()->SetLogOn();
        else if (now == LinkStatus::OffLine)
            StateMgr::Instance()->SetLogOff();
    }

    // The library's link status and progress.
    void Dispatch(platform::TMessage &message) override
    {
        if (message.Msg == platform::KM_COMMSTATUS)
            linkStates.push_back(static_cast<int>(message.WParam));
        else if (message.Msg == platform::KM_COMMPROGRESS && message.WParam == 1)
            ++progressSteps;
    }

    platform::SharedLibrary halcrestLib;
    halcrest::EnableGroupFn enableGroup = nullptr;
    halcrest::DisableGroupFn disableGroup = nullptr;
    halcrest::TimestampTokenToDateFn tokenToDate = nullptr;
    bool loaded = false;
    QTabWidget *pages = nullptr;
    bool logonEnabled = true;
    bool logoffEnabled = false;
    int progressMax = 0;
    int progressSteps = 0;
    Texts status;
    Texts flags;
    std::vector<int> linkStates;
};

// Notes the status texts shown before it ran.
class ClickCommand : public Command {
public:
    ClickCommand(MainWindow &window, Texts &seen) : window_(window), seen_(seen) {}
    void Execute() override { seen_ = window_.status; }

private:
    MainWindow &window_;
    Texts &seen_;
};

// Catalogue indexes (version 17041417: the analyzer index is the catalogue index).
constexpr uint16_t kTextPoint = 2;     // "Unit ID"
constexpr uint16_t kU16Point = 8;      // "Purge Time"
constexpr uint16_t kU8Point = 64;      // "Streams"
constexpr uint16_t kFloatPoint = 66;   // "Bypass Timeout"
constexpr uint16_t kU32Point = 1184;   // "Time (proprietary)"
constexpr uint8_t kMemorySizes = reqtype::ReadMemorySizes;
constexpr uint8_t kReadSequencer = reqtype::ReadSequencer;

// The link gives a prompt analyzer a second (200 ticks of 5 ms); once the analyzer has
// gone silent on purpose, 50 ms do.
const QString kPatientTicks = QStringLiteral("200");
const QString kShortTicks = QStringLiteral("10");

class LogonEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        ASSERT_TRUE(window.loaded) << window.halcrestLib.Error().toStdString();
        platform::SetMainForm(&window);

        // A fresh library instance: another case's own binding may have cleaned up the engine
        // that a kept instance still points to. A codec another case left goes too: it
        // points at the instance released here.
        CommDBPointFacade::Release();
        Communications::Release();
        ASSERT_TRUE(Communications::Instance()->Loaded());
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));

        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        RegisterCommands(engine, connection);
        engine.SetFrameComm(&window);
        StateMgr::Instance();
        DataBase::Instance();
        LinkState::Instance().SetListener([this](LinkStatus, LinkStatus now) { window.Follow(now); });
        window.logonEnabled = false;  // the logon handler disables the button first
    }

    void TearDown() override
    {
        MyActiveObjectEngine::Shutdown();
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        Communications::Release();
        StateMgr::Release();
        LinkState::Release();
        platform::SetMainForm(nullptr);
        platform::SetDialogs(nullptr);
        PollingHalted = false;
    }

    static void Run(const char *name) { MyActiveObjectEngine::Instance().RunCommand(name); }
    std::vector<uint8_t> RequestTypes() const
    {
        std::vector<uint8_t> types;
        for (const auto &request : analyzer.Requests())
            types.push_back(static_cast<uint8_t>(request.block.at(1)));
        return types;
    }
    // The link is down: no connection is held and a transaction fails at once.
    void ExpectLinkDown()
    {
        EXPECT_FALSE(Comm()->CommPort().IsOpen());
    }

    MainWindow window;
    QuickConnection connection;
    sim::SimAnalyzer analyzer;
    sim::AnalyzerModel &model = sim::Model(analyzer);
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST_F(LogonEndToEnd, LogonBringsTheDatabaseInStepAndLogoffDisconnects)
{
    model.SetText(kTextPoint, "UNIT-7");
    model.SetValue(kU16Point, 1234);
    model.SetValue(kU8Point, 2);
    const float bypass = 12.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &bypass, sizeof bits);
    model.SetValue(kFloatPoint, bits);
    model.SetValue(kU32Point, 4000000000u);
    model.logMemory = sim::AnalyzerModel::Pattern(5120, 3);
    for (size_t i = 0; i < model.sequencer.size(); ++i)
        model.sequencer[i] = static_cast<uint8_t>(i * 3 + 1);
    for (size_t i = 0; i < model.timers.size(); ++i)
        model.timers[i] = static_cast<uint8_t>(i + 9);
    const int expectedMax = DataBase::Instance()->CountReadAllRequests() + 124;
    // A click while the library waits for a reply (it lets events through) only queues
    // its command, which runs once the logon is over.
    Texts seenByClick;
    MyActiveObjectEngine::Instance().AddCommand("Click", new ClickCommand(window, seenByClick));
    QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, &analyzer, [heard = 0]() mutable {
        if (++heard == 10)
            MyActiveObjectEngine::Instance().RunCommand("Click");
    });

    Run("Logon");
    EXPECT_EQ(seenByClick, (Texts{"Logon...", "Logon Successful.", ""}));

    EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.status, (Texts{"Logon...", "Logon Successful.", ""}));
    EXPECT_EQ(window.progressMax, expectedMax);
    EXPECT_GT(window.progressSteps, 0);
    EXPECT_FALSE(window.logonEnabled);
    EXPECT_TRUE(window.logoffEnabled);
    EXPECT_TRUE(StateMgr::Instance()->IsConnected());
    EXPECT_FALSE(PollingHalted);
    EXPECT_EQ(connection.pauses, std::vector<int>{1000});

    DataBase &db = *DataBase::Instance();
    EXPECT_TRUE(db.IsSynchronised());
    EXPECT_EQ(db.GetConfigFileTypeID(), "Veltranix DataBase Config");
    EXPECT_EQ(db.GetTag(), 3);
    EXPECT_EQ(db.GetLogMemorySize(), 5120u);
    // Every batched point is loaded; text and baud-rate points, read one at a time, are
    // loaded by the first page scan that shows them.
    for (int i = 0; i < db.GetPointCount(); ++i) {
        DatabasePoint *point = db.PointAt(i);
        if (point && point->GetUsage() != 0 && !DataBase::IsSingleRead(*point)) {
            EXPECT_TRUE(point->IsLoaded()) << "point " << point->GetId();
        }
    }
    struct Sample {
        uint16_t index;
        const char *text;
    };
    for (const Sample &s : {Sample{kTextPoint, "UNIT-7"}, Sample{kU16Point, "1234"}, Sample{kU8Point, "2"},
                            Sample{kFloatPoint, "12.5"}, Sample{kU32Point, "4000000000"}})
        EXPECT_STREQ(db.PointAt(s.index)->GetText(), s.text) << "index " << s.index;
    EXPECT_TRUE(db.Blocks().SequencerLoaded());
    EXPECT_TRUE(db.Blocks().TimersLoaded());
    EXPECT_TRUE(std::equal(model.sequencer.begin(), model.sequencer.end(), db.Blocks().GetSequencerImage().begin()));
    EXPECT_TRUE(std::equal(model.timers.begin(), model.timers.end(), db.Blocks().GetTimerTable().begin()));

    // The catalogue version first, the sequencer twice, the memory sizes last.
    const std::vector<uint8_t> types = RequestTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(analyzer.Requests().front().block.at(2), 0);  // point index 0
    EXPECT_EQ(std::count(types.begin(), types.end(), kReadSequencer), 2);
    EXPECT_EQ(types.back(), kMemorySizes);

    window.status.clear();
    Run("Logoff");
    EXPECT_EQ(window.status, (Texts{"Logoff Successful.", ""}));
    EXPECT_TRUE(window.logonEnabled);
    EXPECT_FALSE(window.logoffEnabled);
    EXPECT_FALSE(StateMgr::Instance()->IsConnected());
    EXPECT_FALSE(db.IsSynchronised());
    EXPECT_TRUE(window.pages->isEnabled());
    ExpectLinkDown();
    const int before = analyzer.RequestCount();
    EXPECT_THROW(
        {
            try {
                CommDBPointFacade::Instance()->ReadMemorySizes();
            } catch (const LinkError &error) {
                EXPECT_EQ(error.Code(), 6);
                throw;
            }
        },
        LinkError);
    EXPECT_EQ(analyzer.RequestCount(), before);
}

// The ways a logon fails after the connection opened: each ends off line with the link
// taken down and polling halted, and the next logon starts afresh and succeeds.
TEST_F(LogonEndToEnd, ALogonThatFailsAfterConnectingLeavesNothingConnected)
{
    struct Case {
        const char *name;
        std::function<void(sim::SimAnalyzer &)> arrange;
        int lastLinkState;  // a status message the library sent the window, or -1
        int requests;       // requests the analyzer received in all, or -1 for any number
        bool cancelled;     // the user's cancel: no error box, "Logon cancelled."
    };
    const std::vector<Case> cases = {
        {"the analyzer goes silent while synchronising",
         [](sim::SimAnalyzer &a) {
             QObject::connect(&a, &sim::SimAnalyzer::RequestReceived, &a, [&a, heard = 0]() mutable {
                 // The link sends request 30 with the short wait; the analyzer does not
                 // answer it or anything after it.
                 if (++heard == 29)
                     Comm()->Settings().backoffTimer = kShortTicks;
                 if (heard == 30) {
                     sim::Fault silent;
                     silent.silence = true;
                     a.SetStandingFault(silent);
                 }
             });
         },
         4, -1, false},
        {"the user cancels while synchronising",
         [](sim::SimAnalyzer &a) {
             QObject::connect(&a, &sim::SimAnalyzer::ReplySent, &a, [answered = 0]() mutable {
                 if (++answered == 30)
                     Communications::Instance()->SetUserCancel(true);
             });
         },
         -1, 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        analyzer.ClearRequests();
        c.arrange(analyzer);
        window.status.clear();
        window.linkStates.clear();
        window.logonEnabled = false;
        const size_t boxes = dialogs->Records().size();

        Run("Logon");
        if (c.cancelled) {
            EXPECT_EQ(dialogs->Records().size(), boxes);
            EXPECT_EQ(window.status, (Texts{"Logon...", "Logon cancelled."}));
        } else {
            ASSERT_EQ(dialogs->Records().size(), boxes + 1);
            EXPECT_EQ(dialogs->Records().back().text, "Communication error!\nNo Response from unit.");
            EXPECT_EQ(window.status, (Texts{"Logon...", "Logon error.", ""}));
        }
        if (c.lastLinkState >= 0) {
            EXPECT_NE(std::find(window.linkStates.begin(), window.linkStates.end(), c.lastLinkState), window.linkStates.end());
        }
        EXPECT_TRUE(window.logonEnabled);
        EXPECT_FALSE(StateMgr::Instance()->IsConnected());
        EXPECT_FALSE(DataBase::Instance()->IsSynchronised());
        EXPECT_TRUE(PollingHalted);
        ExpectLinkDown();
        // The synchronisation stopped there: no memory-size request was sent.
        if (c.requests >= 0) {
            EXPECT_EQ(analyzer.RequestCount(), c.requests);
        }
        const std::vector<uint8_t> types = RequestTypes();
        EXPECT_EQ(std::count(types.begin(), types.end(), kMemorySizes), 0);

        // Nothing was left half-open: a new logon connects and completes.
        QObject::disconnect(&analyzer, nullptr, &analyzer, nullptr);
        analyzer.ClearFaults();
        analyzer.ClearRequests();
        Comm()->Settings().backoffTimer = kPatientTicks;
        window.status.clear();
        window.logonEnabled = false;
        Run("Logon");
        EXPECT_EQ(window.status, (Texts{"Logon...", "Logon Successful.", ""}));
        EXPECT_TRUE(StateMgr::Instance()->IsConnected());
        EXPECT_FALSE(PollingHalted);
        Run("Logoff");
    }
}

TEST_F(LogonEndToEnd, ALogonThatCannotConnectSaysWhy)
{
    // A port where nothing listens, and a SOCKS proxy that takes the connection and drops
    // it at once instead of relaying it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    QTcpServer refusingProxy;
    ASSERT_TRUE(refusingProxy.listen(QHostAddress::LocalHost));
    QObject::connect(&refusingProxy, &QTcpServer::newConnection, &refusingProxy, [&] {
        while (QTcpSocket *client = refusingProxy.nextPendingConnection())
            client->close();
    });

    struct Case {
        const char *name;
        std::function<void(commlib::CommSettings &)> arrange;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"a serial device that does not exist",
         [](commlib::CommSettings &s) {
             s.connectType = 0;
             s.comDevice = QStringLiteral("/dev/korrin-no-such-port");
         },
         "The serial port /dev/korrin-no-such-port does not exist."},
        {"a closed TCP port",
         [&](commlib::CommSettings &s) { s.wsPort = QString::number(closedPort); },
         "No connection to the analyzer at 127.0.0.1, port"},
        {"a SOCKS proxy that refuses",
         [&](commlib::CommSettings &s) {
             s.useProxy = true;
             s.socksVersion = 3;
             s.proxyAddress = QStringLiteral("127.0.0.1");
             s.proxyPort = refusingProxy.serverPort();
         },
         "The SOCKS proxy"},
    };
    const commlib::CommSettings aimed = Comm()->Settings();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Comm()->Settings() = aimed;
        c.arrange(Comm()->Settings());
        const size_t boxes = dialogs->Records().size();
        window.logonEnabled = false;
        Run("Logon");
        ASSERT_EQ(dialogs->Records().size(), boxes + 1);
        const QString text = dialogs->Records().back().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Logon fail!\n") + QString::fromLatin1(c.reason)))
            << text.toStdString();
        EXPECT_TRUE(window.logonEnabled);
        EXPECT_FALSE(StateMgr::Instance()->IsConnected());
        ExpectLinkDown();
    }
    EXPECT_EQ(analyzer.RequestCount(), 0);
}

TEST_F(LogonEndToEnd, AnAnalyzerThatSendsOnlyTheBytesItNeedsIsReadWhole)
{
    model.shortReplies = true;
    model.SetText(kTextPoint, "UNIT-7");
    model.SetValue(kU16Point, 1234);
    model.SetValue(kU8Point, 0);
    model.SetValue(kU32Point, 4000000000u);
    model.logMemory = sim::AnalyzerModel::Pattern(5120, 3);
    model.sequencer[0] = 1;
    model.sequencer[1] = 2;
    model.timers[12] = 9;
    // A 16-bit value comes without its zero high bytes, the sequencer without its zero steps.
    ASSERT_EQ(model.Handle({4, 0x01, kU16Point, 0}).block.size(), 6u);
    ASSERT_EQ(model.Handle({2, 0x3C}).block.size(), 4u);

    Run("Logon");
    EXPECT_TRUE(dialogs->Texts().isEmpty()) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.status, (Texts{"Logon...", "Logon Successful.", ""}));
    DataBase &db = *DataBase::Instance();
    EXPECT_TRUE(db.IsSynchronised());
    EXPECT_EQ(db.GetLogMemorySize(), 5120u);
    EXPECT_STREQ(db.PointAt(kTextPoint)->GetText(), "UNIT-7");
    EXPECT_STREQ(db.PointAt(kU16Point)->GetText(), "1234");
    EXPECT_STREQ(db.PointAt(kU8Point)->GetText(), "0");
    EXPECT_STREQ(db.PointAt(kU32Point)->GetText(), "4000000000");
    EXPECT_TRUE(std::equal(model.sequencer.begin(), model.sequencer.end(), db.Blocks().GetSequencerImage().begin()));
    EXPECT_TRUE(std::equal(model.timers.begin(), model.timers.end(), db.Blocks().GetTimerTable().begin()));
}

TEST_F(LogonEndToEnd, TheCatalogueVersionIsKnownInBothReadingsOfItsNumber)
{
    for (uint32_t version : {sim::AnalyzerModel::kCatalogueVersion, sim::AnalyzerModel::kCatalogueVersionHex}) {
        SCOPED_TRACE(version);
        model.SetValue(0, version);
        Run("Logon");
        EXPECT_TRUE(dialogs->Records().empty()) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(StateMgr::Instance()->IsTableKnown());
        EXPECT_TRUE(StateMgr::Instance()->IsConnected());
        Run("Logoff");
    }
}

TEST_F(LogonEndToEnd, AnUnknownCatalogueVersionWarnsAndLeavesTheProgramReadOnly)
{
    model.SetValue(0, 12345678);
    Run("Logon");
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_TRUE(dialogs->Records()[0].text.startsWith(QStringLiteral("Unknow version of database was found!")));
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Warning);
    EXPECT_FALSE(StateMgr::Instance()->IsTableKnown());  // every update-mode password is refused
    EXPECT_TRUE(StateMgr::Instance()->IsConnected());
    EXPECT_EQ(window.status.back(), "");
}

} // namespace
