// The main window: start-up, the status line and the commands' callbacks, the broadcasts to
// the controls, logon and logoff with the access modes against the simulated analyzer
// through the real Lintrel and Halcrest, exit, and the page show protocol with stand-in
// page frames.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/linkstate.h"
#include "commands/logdb.h"
#include "commands/polling.h"
#include "controls/Kstatusbar.h"
#include "database/communications.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "pages/status/statuspages.h"
#include "pages/status/utimesyncdlg.h"
#include "pages/status/uww.h"
#include "platform/timetoken.h"
#include "controls/Klabel.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/formmain.h"
#include "shell/wait.h"
#include "shell/framereg.h"
#include "shell/multirowtabs.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "support/clicktab.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"
#include "support/paintcount.h"
#include "livelink.h"
#include "support/quickcommands.h"
#include "support/waits.h"
#include "support/whenshown.h"
#include "simanalyzer.h"

namespace {

using Log = std::vector<std::string>;
Log g_calls;  // what the stand-in pages and controls were asked to do

// A page frame as the shell sees it; it records the shell's calls by page index.
class FakePage : public QWidget, public ShellPage {
public:
    FakePage(int index, QWidget *owner) : QWidget(owner), index_(index) {}
    // A page's activation sets the database's scan list; this one scans the stream count.
    void ActivatePage() override
    {
        Note("activate");
        ExpressScan &scan = DataBase::Instance()->GetExpressScan();
        scan.Clear();
        scan.AddPoint(DataBase::kStreamsId);
        scan.SetPage(index_, false, true);
    }
    void ShowContent(bool show) override { Note(show ? "show" : "hide"); }
    void LockControls(bool lock) override { Note(lock ? "lock" : "unlock"); }
    void ClearDirectControl() override { Note("direct-off"); }

private:
    void Note(const char *what) { g_calls.push_back(std::to_string(index_) + ":" + what); }
    int index_;
};

// A data-aware control stand-in: records the messages it gets and refuses one of them.
class FakeControl : public QWidget, public platform::MessageHandler {
public:
    explicit FakeControl(QWidget *parent) : QWidget(parent) {}
    void Dispatch(platform::TMessage &message) override
    {
        g_calls.push_back("msg:" + std::to_string(message.Msg - platform::WM_APP) + (message.LParam ? "+" : "-"));
        if (message.Msg == refuse)
            message.Result = 7;
    }
    static inline uint32_t refuse = 0;
};

template <int Index>
QWidget *MakePage(QWidget *owner)
{
    auto *frame = new FakePage(Index, owner);
    if (Index == page::Global)
        new FakeControl(frame);
    return frame;
}

class MainWindowTest : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        g_calls.clear();
        FakeControl::refuse = 0;
    }

    // Builds the window with stand-in frames for the pages given. An access question the
    // test has not scripted is answered read-only or cancelled.
    void Build(std::initializer_list<int> pages = {})
    {
        using Factory = QWidget *(*)(QWidget *);
        static const Factory factories[] = {
            MakePage<0>, MakePage<1>, MakePage<2>, MakePage<3>, MakePage<4>, MakePage<5>, MakePage<6>, MakePage<7>, MakePage<8>,
            MakePage<9>, MakePage<10>, MakePage<11>, MakePage<12>, MakePage<13>, MakePage<14>, MakePage<15>, MakePage<16>};
        for (int index : pages)
            SetPageFactory(index, factories[index]);
        LiveMainWindow::Build();
        prompts->mode = AccessPrompts::Mode::ReadOnly;
        prompts->password = std::nullopt;
    }

    // The window with a stand-in frame on each of the seventeen pages.
    void BuildEveryPage()
    {
        Build({page::Analysis, page::Status, page::Alarms, page::Archive, page::Events, page::Global, page::Streams,
               page::InputsDry, page::InputsWet, page::Outputs, page::Sequencer, page::Ports, page::Modbus,
               page::AnalogInput, page::Timers, page::Maintenance, page::Factory});
    }

    void AimAtAnalyzer() { ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address())); }

    QAction *Act(const char *name) const { return window->Action(QString::fromLatin1(name)); }
    QString Panel(int index) const { return window->StatusLine()->PanelText(index); }
    // Captions of the tabs the user can see.
    QStringList VisibleTabs() const
    {
        QStringList tabs;
        for (int tab = 0; tab < window->PageControl()->count(); ++tab)
            if (window->PageControl()->isTabVisible(tab))
                tabs << window->PageControl()->tabText(tab).trimmed();
        return tabs;
    }
    int Shown(const QString &text) const { return static_cast<int>(dialogs->Texts().count(text)); }
};

TEST_F(MainWindowTest, StartsOffLineWithTheCoreObjectsAndTwentySplashSteps)
{
    TfrmSplash shown;
    splash = &shown;
    int steps = 0;  // twenty single steps fill the bar before the fill that follows the broadcast
    QObject::connect(shown.ProgressBar1, &QProgressBar::valueChanged, [&steps] { ++steps; });
    Build({page::Analysis, page::Global, page::Timers});
    splash = nullptr;

    EXPECT_EQ(steps, 20);
    EXPECT_EQ(shown.ProgressBar1->value(), 20);
    EXPECT_EQ(shown.ProgressBar1->maximum(), 20);
    EXPECT_EQ(shown.Label1->text(), QStringLiteral("Loading Veltranix Desktop...Create RTDB"));
    EXPECT_TRUE(window->CoreCreated());
    EXPECT_TRUE(Communications::Instance()->Loaded());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Veltranix Analyzer Graphical User Interface  ( Brenholt, Inc. )"));
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(Act("mnuUpdateMode")->isChecked());
    EXPECT_FALSE(Act("mnuUpdateMode")->isEnabled());
    EXPECT_FALSE(Act("mnuReboot")->isEnabled());
    EXPECT_TRUE(Act("tbtnLogon")->isEnabled());
    for (const char *off : {"tbtnLogoff", "tbtnWrite", "WriteConfig", "tbtnPoll", "tbtnAcknowledge", "tbtnBypass",
                            "tbtnTapeAdvance", "tbtnSave", "tbtnSaveAs"})
        EXPECT_FALSE(Act(off)->isEnabled()) << off;
    // Only pages that exist have tabs, in page-index order, the analysis page active.
    EXPECT_EQ(VisibleTabs(), (QStringList{"Analysis", "Global", "Timers"}));
    EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Analysis);
    EXPECT_EQ(window->StatusLine()->PanelCount(), 7);
    // The controls were handed the database's control-side interface.
    EXPECT_EQ(g_calls, (Log{"msg:431+"}));

    // The start-up timer acts once, on its eleventh tick, and stops.
    EXPECT_EQ(startTick->Fire(20), 11);
}

// The archive page's CSV exports ask for their columns in the program's chooser form and
// write the file after "Save && Exit".
TEST_F(MainWindowTest, TheLogCsvExportsAskForTheirColumnsInTheChooserForm)
{
    Build();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("legal.csv"));
    testsupport::WhenShown<TfmCSVConfig> chooser(
        [](TfmCSVConfig *shown) { QTest::mouseClick(shown->SaveExit, Qt::LeftButton); });
    EXPECT_TRUE(LogDBMgr::Instance()->SaveCsv(path));
    EXPECT_TRUE(chooser.Done());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("TimeStamp"));
}

TEST_F(MainWindowTest, WithoutTheGuiRoutinesLibraryTheWindowOpensWithNothingCreated)
{
    halcrestFile = QStringLiteral("libNoSuchHalcrest.so");
    Build();
    EXPECT_FALSE(window->CoreCreated());
    EXPECT_EQ(Shown(QStringLiteral("Unable to load Halcrest.dll.")), 1);
    EXPECT_FALSE(MyActiveObjectEngine::Exists());
    EXPECT_FALSE(startTick->Active());
    EXPECT_FALSE(Act("tbtnLogon")->isEnabled());
    window->SetProgressMax(5);
    window->OnCommProgress(1);
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, LinkStatesSwitchTheIconsAndClearTheHintPanelOnlyOnChange)
{
    Build();
    struct Step {
        int state;
        int rx, tx;
        bool cleared;
        bool repaint;
    };
    const Step steps[] = {
        {1, 1, 1, true, true},    {1, 1, 1, false, false}, {2, 1, 2, false, true}, {3, 2, 1, false, true},
        {1, 1, 1, true, true},    {4, 3, 3, false, true},  {9, 0, 0, false, true}, {9, 0, 0, false, true},
        {0, 0, 0, false, false},
    };
    for (const Step &step : steps) {
        window->StatusLine()->SetPanelText(0, QStringLiteral("hint"));
        const int repaints = window->StatusRepaints();
        platform::Perform(window.get(), platform::KM_COMMSTATUS, static_cast<uint32_t>(step.state));
        EXPECT_EQ(window->ReceiveIcon(), step.rx) << step.state;
        EXPECT_EQ(window->SendIcon(), step.tx) << step.state;
        EXPECT_EQ(Panel(0).isEmpty(), step.cleared) << step.state;
        EXPECT_EQ(window->StatusRepaints() > repaints, step.repaint) << step.state;
    }
}

// The hint of every menu item and tool button, pointed at with the mouse, shows in the
// status line in words, without the mnemonic marks of the caption it comes from ("Exit",
// not "E&xit"); tool tips likewise.
TEST_F(MainWindowTest, MenuAndToolButtonHintsShowWithoutMnemonicMarks)
{
    Build();
    window->show();
    QMenuBar *bar = window->menuBar();
    int hinted = 0;
    for (QAction *entry : bar->actions()) {
        QMenu *menu = entry->menu();
        if (!menu)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
        ASSERT_TRUE(menu->isVisible()) << entry->text().toStdString();
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || !item->isEnabled() || item->statusTip().isEmpty())
                continue;
            window->StatusLine()->SetPanelText(0, QString());
            QTest::mouseMove(menu, menu->actionGeometry(item).center());
            EXPECT_EQ(Panel(0), QString(item->statusTip()).remove(QLatin1Char('&'))) << item->text().toStdString();
            ++hinted;
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    EXPECT_GE(hinted, 5);
    int buttons = 0;
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        QAction *action = button->defaultAction();
        if (!action || !button->isVisible() || action->statusTip().isEmpty())
            continue;
        window->StatusLine()->SetPanelText(0, QString());
        QTest::mouseMove(button, button->rect().center());
        EXPECT_EQ(Panel(0), QString(action->statusTip()).remove(QLatin1Char('&'))) << action->objectName().toStdString();
        EXPECT_FALSE(button->toolTip().contains(QLatin1Char('&'))) << button->toolTip().toStdString();
        QTest::mouseMove(window.get(), QPoint(1, 1));
        ++buttons;
    }
    EXPECT_GT(buttons, 8);
    EXPECT_EQ(Act("Exit1")->toolTip(), QStringLiteral("Exit"));
}

// The clock panel shows the date and time whole in the font the status line really has,
// whatever the month's name: the designed width was measured for a font this desktop may
// not have.
TEST_F(MainWindowTest, TheClockPanelShowsTheLongestDateWhole)
{
    struct RestoreClock {
        ~RestoreClock() { platform::SetClock(nullptr); }
    } restore;
    const QDateTime time(QDate(2026, 9, 28), QTime(12, 58, 58));
    platform::SetClock(std::make_shared<platform::ManualClock>(time));
    Build();
    auto *clock = window->StatusLine()->findChild<QLabel *>(QStringLiteral("Panel3"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), QLocale::system().toString(time, QStringLiteral("MMMM d, yyyy h:mm:ss AP")));
    EXPECT_LE(clock->fontMetrics().horizontalAdvance(clock->text()), clock->contentsRect().width())
        << clock->text().toStdString();
}

TEST_F(MainWindowTest, ProgressWrapsPastItsMaximumAndTheWaitBarFollowsOnceLoggedOn)
{
    Build();
    window->SetProgressMax(40);
    for (int i = 0; i < 40; ++i)
        platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    EXPECT_EQ(window->StatusProgress()->maximum(), 40);
    EXPECT_EQ(window->StatusProgress()->value(), 40);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    EXPECT_EQ(window->StatusProgress()->value(), 0);
    EXPECT_EQ(window->WaitProgress()->value(), 0);  // not following yet

    // A logon that ends off line: the wait window follows from now on.
    LinkState::Instance().Set(LinkStatus::LoggingOn);
    LinkState::Instance().Set(LinkStatus::OffLine);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 0);
    EXPECT_EQ(window->StatusProgress()->value(), 0);
    EXPECT_EQ(window->WaitProgress()->value(), 2);

    // Without a maximum a step does nothing, and the bar is not the busy bar (a range of
    // 0..0), which would animate until the next maximum.
    window->SetProgressMax(0);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    EXPECT_EQ(window->StatusProgress()->value(), 0);
    EXPECT_LT(window->StatusProgress()->minimum(), window->StatusProgress()->maximum());
}

// The link's bar steps with every request, some 35 a poll: a step is painted with the
// window's next update (several steps in one paint), never at once by the step itself.
TEST_F(MainWindowTest, TheLinksBarPaintsItsStepsWithTheWindowsNextUpdate)
{
    Build();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), testsupport::kHangLimitMs));
    window->SetProgressMax(35);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 0);
    QCoreApplication::processEvents();
    testsupport::PaintCount count(window->StatusProgress());
    for (int i = 0; i < 3; ++i)
        platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    EXPECT_EQ(count.Paints(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(count.Paints(), 1);
    EXPECT_EQ(window->StatusProgress()->value(), 3);
    EXPECT_EQ(window->StatusProgress()->text(), QStringLiteral("8%"));
}

TEST_F(MainWindowTest, CallbacksReachTheStatusLinePagesAndConversions)
{
    Build();
    window->SetStatusText("Please Wait...");
    EXPECT_EQ(window->SpecialPanel()->text(), QStringLiteral("Please Wait..."));
    EXPECT_EQ(window->SpecialPanel()->palette().color(QPalette::Window), QColor(Qt::white));
    window->SetProgressMax(10);
    platform::Perform(window.get(), platform::KM_COMMPROGRESS, 1);
    window->SetStatusText("");
    EXPECT_TRUE(window->SpecialPanel()->text().isEmpty());
    EXPECT_EQ(window->StatusProgress()->value(), 0);
    EXPECT_NE(window->SpecialPanel()->palette().color(QPalette::Window), QColor(Qt::white));

    // The window's hosts answer from the link state, and the logon buttons follow it.
    const struct {
        LinkStatus state;
        bool loggingOn, logon, logoff;
    } states[] = {
        {LinkStatus::OffLine, true, true, false},
        {LinkStatus::LoggingOn, true, false, false},
        {LinkStatus::OnLine, false, false, true},
    };
    for (const auto &c : states) {
        LinkState::Instance().Set(c.state);
        EXPECT_EQ(window->ConfigFiles().IsConnected(), !c.loggingOn);
        EXPECT_EQ(Act("tbtnLogon")->isEnabled(), c.logon);
        EXPECT_EQ(Act("tbtnLogoff")->isEnabled(), c.logoff);
        EXPECT_EQ(Act("tbtnUpgrade")->isEnabled(), c.logon);
    }
    window->SetPagesEnabled(false);
    EXPECT_FALSE(window->PageControl()->isEnabled());
    window->SetPagesEnabled(true);
    EXPECT_TRUE(window->PageControl()->isEnabled());

    // Dates go through Halcrest both ways.
    const double date = window->TimestampTokenToDate(0x12345678);
    EXPECT_GT(date, 0.0);
    EXPECT_EQ(window->DateToTimestampToken(date), 0x12345678u);
}

TEST_F(MainWindowTest, SendToDatabaseStopsAtTheFirstRefusal)
{
    Build({page::Global});
    g_calls.clear();
    EXPECT_EQ(window->PostShownPage(), 0);
    EXPECT_EQ(g_calls, (Log{"msg:404+", "msg:406+", "msg:403+"}));

    g_calls.clear();
    FakeControl::refuse = platform::KM_EDIT;
    EXPECT_EQ(window->SendToDatabaseResult(), 7);
    EXPECT_EQ(g_calls, (Log{"msg:404+"}));

    // A refused registration is reported and start-up goes on.
    g_calls.clear();
    FakeControl::refuse = platform::KM_REGISTERDATABASE;
    window->RegisterControls();
    EXPECT_EQ(Shown(QStringLiteral("Error registering to database")), 1);
}

struct LogonCase {
    const char *name;
    AccessPrompts::Mode mode;
    std::optional<QString> password;
    const char *modeText;
    bool warned;
};

void PrintTo(const LogonCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogonModes : public MainWindowTest, public ::testing::WithParamInterface<LogonCase> {
protected:
    // The status line's receive and send lamps.
    std::vector<QLabel *> LinkLamps() const
    {
        std::vector<QLabel *> lamps;
        for (const char *panel : {"Panel4", "Panel5"})
            if (auto *lamp = window->StatusLine()->findChild<QLabel *>(QString::fromLatin1(panel)))
                lamps.push_back(lamp);
        EXPECT_EQ(lamps.size(), 2u);
        return lamps;
    }
    static bool Green(const QColor &c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
};

TEST_P(LogonModes, LogonEndsInTheChosenModeAndLogoffGoesOffLine)
{
    const LogonCase &c = GetParam();
    Build({page::Analysis, page::Global, page::Maintenance, page::Factory});
    AimAtAnalyzer();
    prompts->modes = {c.mode};
    prompts->passwords = {c.password};

    window->tbtnLogonClick();

    const bool update = QString::fromLatin1(c.modeText) == QStringLiteral("UPDATE");
    EXPECT_EQ(window->ModeDisp()->text(), QString::fromLatin1(c.modeText));
    EXPECT_FALSE(Act("tbtnLogon")->isEnabled());
    EXPECT_TRUE(Act("tbtnLogoff")->isEnabled());
    EXPECT_TRUE(Act("mnuUpdateMode")->isEnabled());
    EXPECT_EQ(Act("mnuUpdateMode")->isChecked(), update);
    EXPECT_EQ(Act("mnuReboot")->isEnabled(), update);
    EXPECT_EQ(SecurityChk::Instance()->IsReadOnly(), !update);
    const QStringList texts = dialogs->Texts();
    const auto refusals = std::count_if(texts.cbegin(), texts.cend(), [](const QString &text) {
        return text.startsWith(QStringLiteral("Invalid password!\n Read Only Mode"));
    });
    EXPECT_EQ(refusals, c.warned ? 1 : 0);
    EXPECT_EQ(VisibleTabs(), update ? (QStringList{"Analysis", "Global", "Maintenance", "Factory"})
                                    : (QStringList{"Analysis", "Global"}));
    EXPECT_FALSE(window->WaitVisible());
    // The analysis page polls once connected.
    EXPECT_TRUE(MyActiveObjectEngine::Instance().IsPolling());
    EXPECT_GT(analyzer.Requests().size(), 20u);
    if (update) {
        window->show();
        QApplication::processEvents();
        const testsupport::Picture shot(window.get(), QStringLiteral("mainwindow_update.png"));
        ASSERT_TRUE(shot.Saved());
        EXPECT_TRUE(shot.ShowsText(window->ModeDisp(), QStringLiteral("UPDATE")));
        // Connected: both link lamps of the status line are green (dark while the link is
        // quiet, bright while a poll's request or reply passes).
        for (QLabel *lamp : LinkLamps())
            EXPECT_TRUE(Green(shot.ColourAt(lamp))) << lamp->objectName().toStdString() << ": " << shot.ColourAt(lamp).name().toStdString();
    }

    window->tbtnLogoffClick();
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    if (update) {
        // Off line: the lamps go grey.
        const testsupport::Picture shot(window.get(), QStringLiteral("mainwindow_offline.png"));
        EXPECT_TRUE(shot.ShowsText(window->ModeDisp(), QStringLiteral("OFF LINE")));
        for (QLabel *lamp : LinkLamps())
            EXPECT_EQ(shot.ColourAt(lamp), QColor(0x90, 0x90, 0x90)) << lamp->objectName().toStdString();
    }
    EXPECT_TRUE(Act("tbtnLogon")->isEnabled());
    EXPECT_FALSE(Act("tbtnLogoff")->isEnabled());
    EXPECT_FALSE(Act("mnuUpdateMode")->isEnabled());
    EXPECT_FALSE(StateMgr::Instance()->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LogonModes,
    ::testing::Values(LogonCase{"ReadOnly", AccessPrompts::Mode::ReadOnly, std::nullopt, "READ ONLY", false},
                      LogonCase{"MasterPassword", AccessPrompts::Mode::Other, QStringLiteral("master-pw"), "UPDATE", false},
                      LogonCase{"WrongPassword", AccessPrompts::Mode::Other, QStringLiteral("guess"), "READ ONLY", true},
                      LogonCase{"EmptyPassword", AccessPrompts::Mode::Other, QString(), "READ ONLY", true},
                      LogonCase{"PasswordCancelled", AccessPrompts::Mode::Other, std::nullopt, "READ ONLY", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FailedLogonStaysOffLineWithoutAskingForAMode)
{
    Build({page::Analysis});
    const quint16 port = analyzer.ListenTcp();
    analyzer.Close();  // nothing listens there any more
    ASSERT_TRUE(sim::AimLink(port, analyzer.Address()));

    window->tbtnLogonClick();

    EXPECT_TRUE(Act("tbtnLogon")->isEnabled());
    EXPECT_TRUE(Act("tbtnComm")->isEnabled());
    EXPECT_FALSE(Act("tbtnLogoff")->isEnabled());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_FALSE(window->WaitVisible());
}

// A logon against an analyzer that keeps silent, with the longest waits the setup accepts:
// the wait window offers Cancel, and a press ends the logon at once, off line and without an
// error box; the link then takes the next logon.
TEST_F(MainWindowTest, ALogonAgainstASilentAnalyzerIsCancelledFromTheWaitWindow)
{
    Build({page::Analysis});
    AimAtAnalyzer();
    sim::LongestNoResponseWait();
    analyzer.SetStandingFault(sim::Fault::Silence());
    bool cancelShown = false;
    const QMetaObject::Connection press = QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, [&] {
        if (analyzer.RequestCount() != 1)
            return;
        cancelShown = window->WaitVisible() && Wait()->btnCancel->isVisible();
        QTest::mouseClick(Wait()->btnCancel, Qt::LeftButton);
    });
    // Should the press not end the wait, this does, so that the test fails rather than hangs.
    bool stuck = false;
    QTimer::singleShot(testsupport::kHangLimitMs, window.get(), [&] {
        stuck = true;
        Communications::Instance()->SetUserCancel(true);
    });

    window->tbtnLogonClick();
    QObject::disconnect(press);

    EXPECT_FALSE(stuck) << "waited " << testsupport::kHangLimitMs / 1000 << " s for the press on Cancel to end the logon";
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(analyzer.RequestCount(), 1);  // no attempt after the press
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_TRUE(prompts->asked.empty());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(Act("tbtnLogon")->isEnabled());
    EXPECT_FALSE(Act("tbtnLogoff")->isEnabled());
    EXPECT_FALSE(window->WaitVisible());
    EXPECT_FALSE(Wait()->btnCancel->isVisible());

    analyzer.ClearFaults();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
}

TEST_F(MainWindowTest, UpdateModeItemSwitchesModesAndKeepsTheTickOnAnEmptyPassword)
{
    Build({page::Analysis, page::Maintenance});
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    ASSERT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));

    QAction *item = Act("mnuUpdateMode");
    prompts->passwords = {QString()};
    item->trigger();  // ticks, asks, an empty password puts the tick back
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));

    prompts->passwords = {QStringLiteral("master-pw")};
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("UPDATE"));
    EXPECT_EQ(VisibleTabs(), (QStringList{"Analysis", "Maintenance"}));

    item->trigger();  // unticked: read-only without a question
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
    EXPECT_EQ(VisibleTabs(), (QStringList{"Analysis"}));

    prompts->passwords = {QStringLiteral("wrong")};
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(dialogs->Records().size(), 0u);  // no message from the menu item
}

TEST_F(MainWindowTest, ChangePasswordNeedsTheOldOne)
{
    Build();
    const QString digestFile = SecurityChk::Instance()->GetDataFolder() + QStringLiteral("/Passw.dat");
    prompts->changes = {AccessPrompts::NewPassword{QStringLiteral("wrong"), QStringLiteral("new-pw")}};
    window->mnuChangePasswordClick();
    EXPECT_EQ(Shown(QStringLiteral("Old password is invalid. Please try again.")), 1);
    EXPECT_FALSE(QFile::exists(digestFile));

    prompts->changes = {AccessPrompts::NewPassword{QStringLiteral("master-pw"), QStringLiteral("new-pw")}};
    window->mnuChangePasswordClick();
    EXPECT_TRUE(QFile::exists(digestFile));
    EXPECT_TRUE(SecurityChk::Instance()->CheckPassword(QStringLiteral("new-pw")));

    // The dialog's own checks: both can fail on one click.
    EXPECT_FALSE(TSetUpdPwdDlg::OKBtnClick(QString(), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(Shown(QStringLiteral("New password doesn't match")), 1);
    EXPECT_EQ(Shown(QStringLiteral("Please complete all fields")), 1);
    EXPECT_TRUE(TSetUpdPwdDlg::OKBtnClick(QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("a")));
}

TEST_F(MainWindowTest, ExitAsksOnlyWhileConnected)
{
    Build({page::Analysis});
    window->show();
    window->tbtnExitClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_TRUE(PollingHalted);

    PollingHalted = false;
    window->show();
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    ASSERT_TRUE(Act("tbtnLogoff")->isEnabled());
    dialogs->PushResult(platform::mrNo);
    window->tbtnExitClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(MyActiveObjectEngine::Instance().IsPolling());  // stays off until the page is shown again
    EXPECT_EQ(Shown(QStringLiteral("Logging on status.\n\nContinue logging off and exit?")), 1);

    // A restart asks in the close query; Yes closes.
    dialogs->PushResult(platform::mrYes);
    window->Restart();
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, PowerNoticeOnlyWhileConnectedAndAboutToSuspend)
{
    Build();
    platform::Perform(window.get(), TFormMain::WM_POWERBROADCAST, 4);
    LinkState::Instance().Set(LinkStatus::OnLine);
    platform::Perform(window.get(), TFormMain::WM_POWERBROADCAST, 7);
    EXPECT_TRUE(dialogs->Records().empty());
    platform::Perform(window.get(), TFormMain::WM_POWERBROADCAST, 4);
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].caption, QStringLiteral("Attention"));
}

TEST_F(MainWindowTest, ShowingPagesActivatesThemAndSwitchesPolling)
{
    Build({page::Analysis, page::Alarms, page::Global, page::AnalogInput, page::Maintenance, page::Factory});
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    g_calls.clear();

    // Off line: activation only, nothing read.
    window->SetActivePage(page::Global);
    EXPECT_EQ(g_calls, (Log{"5:activate"}));
    EXPECT_FALSE(engine.IsPolling());
    EXPECT_TRUE(analyzer.Requests().empty());

    window->SetActivePage(page::AnalogInput);
    EXPECT_FALSE(Act("tbtnSave")->isEnabled());

    // The maintenance page warns; leaving it switches direct control off.
    g_calls.clear();
    window->SetActivePage(page::Maintenance);
    EXPECT_EQ(Shown(QStringLiteral("Changing parameters in Maintenance Page may affect operation of the unit.\n"
                                   "It is recommended that any change in this page be done by authorised personal only.")),
              1);
    window->SetActivePage(page::Alarms);
    EXPECT_EQ(g_calls, (Log{"15:activate", "15:direct-off", "2:activate"}));

    // The factory page asks for the code each time; only the right one shows the content.
    struct FactoryCase {
        std::optional<QString> code;
        Log calls;
    };
    const FactoryCase cases[] = {
        {std::nullopt, {"16:hide", "16:activate", "16:unlock"}},
        {QString::fromLatin1(testsupport::kFactoryCode).toUpper(), {"16:hide", "16:activate"}},
        {QString::fromLatin1(testsupport::kFactoryCode), {"16:hide", "16:activate", "16:unlock", "16:show"}},
    };
    for (const FactoryCase &c : cases) {
        window->SetActivePage(page::Analysis);
        g_calls.clear();
        prompts->factoryCodes = {c.code};
        window->SetActivePage(page::Factory);
        EXPECT_EQ(g_calls, c.calls);
    }
    EXPECT_EQ(prompts->asked.back(), "Factory Mode Logon");
}

TEST_F(MainWindowTest, ConnectedPagesReadOnceOrPoll)
{
    Build({page::Analysis, page::Alarms, page::Global});
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    ASSERT_TRUE(engine.IsPolling());

    const size_t before = analyzer.Requests().size();
    window->SetActivePage(page::Global);  // polling off, then one read of the page
    EXPECT_FALSE(engine.IsPolling());
    EXPECT_GT(analyzer.Requests().size(), before);

    window->SetActivePage(page::Alarms);
    EXPECT_TRUE(engine.IsPolling());
}

TEST_F(MainWindowTest, EveryTabStaysWithinReachWhenTheModeHidesTheLastTabs)
{
    BuildEveryPage();
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    ASSERT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
    window->resize(1005, 740);
    window->show();
    QApplication::processEvents();

    // The user clicks one tab after the other along the bar; each click lands on the next page
    // (the bar must not slide the tabs after the current one out of reach).
    for (const int next : {page::Status, page::Alarms, page::Archive}) {
        ASSERT_TRUE(testsupport::ClickTab(next)) << next;
        QApplication::processEvents();
        EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), next);
        EXPECT_EQ(testsupport::TabRect(window->PageControl(), 0).left(), 0) << "the first tab stays at the bar's left end";
    }
    // No key reaches a page the mode took out: from the last tab shown (Timers) the next is the
    // first, from the first the one before is Timers again; screen readers list the tabs shown.
    QTabWidget *tabs = window->PageControl();
    struct Press {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    const Press presses[] = {{page::Timers, Qt::Key_Tab, Qt::ControlModifier, page::Analysis},
                             {page::Timers, Qt::Key_PageDown, Qt::ControlModifier, page::Analysis},
                             {page::Analysis, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, page::Timers},
                             {page::Analysis, Qt::Key_PageUp, Qt::ControlModifier, page::Timers}};
    for (const Press &p : presses) {
        window->SetActivePage(p.from);
        tabs->tabBar()->setFocus();
        QTest::keyClick(tabs->tabBar(), p.key, p.modifiers);
        EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), p.to) << p.from << " " << p.key;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tabs->tabBar())->childCount(), tabs->count());

    // Update mode brings the maintenance and factory tabs back in their places; read-only takes them out again,
    // leaving a hidden page for the nearest tab before it.
    prompts->passwords = {QStringLiteral("master-pw")};
    Act("mnuUpdateMode")->trigger();
    EXPECT_EQ(VisibleTabs().mid(14), (QStringList{"Timers", "Maintenance", "Factory"}));
    window->SetActivePage(page::Maintenance);
    ASSERT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Maintenance);
    g_calls.clear();
    Act("mnuUpdateMode")->trigger();
    EXPECT_EQ(VisibleTabs().mid(14), (QStringList{"Timers"}));
    EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Timers);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "16:activate"), 0) << "the factory page is never shown on the way";
}

} // namespace

namespace {

// The seventeen tabs wrap into rows at the opening size and when maximized: each tab in sight
// with its whole caption, none over another or over the pages; the row of the current tab
// stands next to the pages; mouse and keyboard change pages.
TEST_F(MainWindowTest, TabsWrapIntoRowsThatShowEveryWholeCaption)
{
    BuildEveryPage();
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::Other};
    prompts->passwords = {QStringLiteral("master-pw")};
    window->tbtnLogonClick();
    ASSERT_EQ(window->ModeDisp()->text(), QStringLiteral("UPDATE"));
    QTabWidget *tabs = window->PageControl();
    auto *bar = dynamic_cast<MultiRowTabBar *>(tabs->tabBar());
    ASSERT_TRUE(bar);
    ASSERT_EQ(tabs->count(), 17);
    window->show();

    // Checks every tab at the window's present size; gives the number of rows.
    const auto checkTabs = [&](const QSize &size) {
        window->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QRect pages(tabs->currentWidget()->mapTo(window.get(), QPoint()), tabs->currentWidget()->size());
        std::vector<QRect> seen;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QRect rect = testsupport::TabRect(tabs, tab);
            const QRect inWindow(bar->mapTo(window.get(), rect.topLeft()), rect.size());
            const QString caption = tabs->tabText(tab);
            EXPECT_TRUE(bar->rect().contains(rect) && window->rect().contains(inWindow)) << caption.toStdString();
            EXPECT_GE(rect.width(), bar->fontMetrics().horizontalAdvance(caption.trimmed())) << caption.toStdString();
            EXPECT_FALSE(inWindow.intersects(pages)) << caption.toStdString();
            for (const QRect &other : seen)
                EXPECT_FALSE(rect.intersects(other)) << caption.toStdString();
            seen.push_back(rect);
        }
        for (const QWidget *arrow : bar->findChildren<QWidget *>())
            EXPECT_FALSE(arrow->isVisible()) << "no scroll arrows";
        return bar->RowCount();
    };
    const int openingRows = checkTabs(QSize(1005, 740));
    EXPECT_GE(openingRows, 2);
    ASSERT_TRUE(window->grab().save(testsupport::ShotsFolder() + QStringLiteral("/mainwindow_tabrows_1005.png")));

    // The last tab of the second row: a click brings its page up, and its row moves next to
    // the pages while the first row goes behind it.
    const int rowHeight = testsupport::TabRect(tabs, 0).height();
    int last = -1;
    for (int tab = 0; tab < tabs->count(); ++tab)
        if (testsupport::TabRect(tabs, tab).top() == rowHeight)
            last = tab;
    ASSERT_GT(last, 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, testsupport::TabRect(tabs, last).center());
    QApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), last);
    EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), tabs->currentWidget()->property("pageIndex").toInt());
    EXPECT_EQ(testsupport::TabRect(tabs, last).top(), 0);
    EXPECT_GT(testsupport::TabRect(tabs, 0).top(), 0);

    // Screen readers and GUI automation find each tab where it is shown, and can press it.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(access);
    ASSERT_EQ(access->childCount(), tabs->count());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QAccessibleInterface *child = access->child(tab);
        ASSERT_TRUE(child);
        const QRect rect = testsupport::TabRect(tabs, tab);
        EXPECT_EQ(child->text(QAccessible::Name), tabs->tabText(tab));
        EXPECT_EQ(child->rect(), QRect(bar->mapToGlobal(rect.topLeft()), rect.size())) << tab;
        EXPECT_EQ(access->childAt(child->rect().center().x(), child->rect().center().y()), child) << tab;
        EXPECT_EQ(access->indexOfChild(child), tab);
        EXPECT_EQ(child->state().selected, tab == last) << tab;
    }
    access->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, testsupport::TabRect(tabs, last).center());
    ASSERT_EQ(tabs->currentIndex(), last);

    // Keyboard: Ctrl+PgDn and Ctrl+Tab go on to the next page, Ctrl+PgUp back, also across rows
    // and round from the last tab to the first.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), last - 1);
    QTest::keyClick(bar, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), last);
    tabs->setCurrentIndex(tabs->count() - 1);
    QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(testsupport::TabRect(tabs, 0).top(), 0);

    // Maximized, the rows wrap again to the wider window.
    const int wideRows = checkTabs(QSize(1280, 1024));
    EXPECT_LT(wideRows, openingRows);
    ASSERT_TRUE(window->grab().save(testsupport::ShotsFolder() + QStringLiteral("/mainwindow_tabrows_1280.png")));
}

TEST_F(MainWindowTest, ConfigurationFileAndItsCommandsRunThroughTheWindow)
{
    Build({page::Analysis});
    // Off line, Save As writes the database's configuration to the chosen file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    dialogs->PushFile(path);
    window->tbtnSaveAsClick();
    EXPECT_TRUE(QFile::exists(path));

    // A command reports how it ended, with the reason of a failure.
    EXPECT_TRUE(window->ConfigFiles().RunCommand("NoSuchCommand", {}).Failed());
    AimAtAnalyzer();
    prompts->modes = {AccessPrompts::Mode::ReadOnly};
    window->tbtnLogonClick();
    ASSERT_TRUE(window->ConfigFiles().IsConnected());
    EXPECT_TRUE(window->ConfigFiles().RunCommand("WriteConfig", {}).Succeeded());
    analyzer.SetStandingFault(sim::Fault::ErrorReply());
    const size_t shown = dialogs->Records().size();
    const CommandResult failed = window->ConfigFiles().RunCommand("WriteConfig", {});
    EXPECT_TRUE(failed.Failed());
    EXPECT_EQ(failed.reason, " Write Config. fail!\nThe unit has reported an error with the request that was sent.");
    // The caller (the configuration file, the merge steps) tells the user, with its own words
    // and this reason: the command shows no box of its own.
    EXPECT_EQ(dialogs->Records().size(), shown);
    analyzer.ClearFaults();
}

} // namespace

// The status pages in the window: their tabs, their activation, the stream count display
// they set and the clock dialog of the toolbar.
TEST_F(MainWindowTest, StatusPagesAreHostedAndTheClockDialogOpens)
{
    InstallStatusPages();
    Build();
    EXPECT_EQ(VisibleTabs(), (QStringList{"Analysis", "Status", "Alarms"}));
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    for (auto [index, express] : {std::pair{page::Alarms, 11}, std::pair{page::Status, 15}, std::pair{page::Analysis, 0}}) {
        window->SetActivePage(index);
        EXPECT_EQ(scan.GetPage(), express) << index;
    }
    auto *analysis = dynamic_cast<TfraWW *>(FrameRegistry::Instance()->Frame(page::Analysis));
    ASSERT_TRUE(analysis);
    analysis->lblStream->Respond("2");
    EXPECT_EQ(window->StreamDisp()->text(), QStringLiteral("3-STREAMS"));
    const platform::TDateTime when = platform::EncodeDateTime(2026, 3, 7, 14, 5, 9);
    EXPECT_EQ(window->DateToTimestampToken(when), platform::DateTimeToTimeToken(when));

    // The clock button marks the clock point loaded and shows the dialog; Cancel queues nothing.
    testsupport::WhenShown<TTimeSyncDlg> cancel([](TTimeSyncDlg *dialog) { dialog->btnCancel->click(); });
    window->tbtnSyncClick();
    EXPECT_TRUE(cancel.Done());
    EXPECT_TRUE(DataBase::Instance()->FindPoint(388)->IsLoaded());
}
