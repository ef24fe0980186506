// The toolbar's write as a user meets it right after logon: on every configuration tab it
// reaches the analyzer; what the analyzer reported never vetoes it; the user's own entries
// are checked, and a refused write keeps them and the reason on screen.
#include <QComboBox>
#include <QToolBar>
#include <set>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "database/timerx.h"
#include "logs/logcapacity.h"
#include "pages/status/timerspage.h"
#include "pages/status/uww.h"
#include "program_fixture.h"
#include "shell/linklamp.h"
#include "support/clicktab.h"
#include "support/toolbar.h"
#include "support/waits.h"

namespace programtest {
namespace {

TEST_F(ProgramTest, ToolbarWriteOnEveryConfigurationTabAfterLogonReachesTheAnalyzer)
{
    Logon();
    struct Case {
        int page;
        TDbId id;  // 0: no edit of a point on this tab
        const char *text;
    };
    const Case cases[] = {
        {page::Global, 34, "5"},        {page::InputsDry, 264, "Inlet"}, {page::InputsWet, 974, "Drain"},
        {page::Outputs, 247, "Pump"},   {page::Ports, 0, nullptr},       {page::Modbus, 389, "7"},
        {page::Sequencer, 0, nullptr},  {page::Timers, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FrameRegistry::Instance()->Sheet(c.page)->objectName().toStdString());
        window->SetActivePage(c.page);
        if (c.id) {
            auto *edit = Bound<TKEdit>(c.page, c.id);
            ASSERT_TRUE(edit);
            Retype(edit, QString::fromLatin1(c.text));
        } else if (c.page == page::Timers) {
            auto *timers = dynamic_cast<TfrmTimer1 *>(Page(page::Timers));
            ASSERT_TRUE(timers);
            Retype(timers->Timer(1)->edHours, QStringLiteral("9"));
        }
        analyzer.ClearRequests();
        window->tbtnWriteClick();
        EXPECT_EQ(Complaints(), QStringList());
        EXPECT_EQ(window->PageControl()->currentWidget(), FrameRegistry::Instance()->Sheet(c.page));
        if (c.id && DataBase::Instance()->GetPointType(c.id) == 13) {
            EXPECT_EQ(Text(c.id), c.text);
        } else if (c.id) {
            EXPECT_EQ(Number(c.id), QByteArray(c.text).toDouble());
        }
        if (c.id || c.page == page::Sequencer || c.page == page::Timers) {
            EXPECT_GT(WritesReceived(), 0);
        }
    }
    EXPECT_EQ(model.timers[timerimage::ScheduleHour], 9);
}

TEST_F(ProgramTest, ReportedValuesNeverVetoAndARefusedWriteKeepsTheEntriesAndTheReason)
{
    sim::SetPointNumber(model, 34, 0);    // outside the trend filter's 1 to 10
    sim::SetPointNumber(model, 389, 0);   // outside the Modbus address's 1 to 255
    Logon();
    window->SetActivePage(page::Global);
    auto *trend = Bound<TKEdit>(page::Global, 34);
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->text(), QStringLiteral("0"));  // shown as it is, not clamped
    window->SetActivePage(page::Modbus);

    // A write on another tab goes through and stays on its tab.
    window->SetActivePage(page::Outputs);
    Retype(Bound<TKEdit>(page::Outputs, 247), QStringLiteral("Pump"));
    window->tbtnWriteClick();
    EXPECT_EQ(Complaints(), QStringList());
    EXPECT_EQ(window->PageControl()->currentWidget(), FrameRegistry::Instance()->Sheet(page::Outputs));
    EXPECT_EQ(Text(247), "Pump");
    EXPECT_EQ(Number(34), 0);
    EXPECT_EQ(Number(389), 0);

    // On the Global tab the reported 0 stays unwritten; the user's own purge time outside
    // its point's 16 bits is refused: nothing is written, nothing is narrowed, and the
    // entries and the reason stay on screen.
    window->SetActivePage(page::Global);
    auto *purge = Bound<TKEdit>(page::Global, 10);
    auto *site = Bound<TKEdit>(page::Global, 1);
    ASSERT_TRUE(purge && site);
    Retype(site, QStringLiteral("North"));
    Retype(purge, QStringLiteral("70000"));
    analyzer.ClearRequests();
    window->tbtnWriteClick();
    EXPECT_EQ(WritesReceived(), 0);
    EXPECT_EQ(purge->text(), QStringLiteral("70000"));
    EXPECT_EQ(site->text(), QStringLiteral("North"));
    EXPECT_EQ(StatusText(), QStringLiteral("Out of range.  Range is 0 to 65535."));
    EXPECT_EQ(Number(10), 30);

    Retype(purge, QStringLiteral("45"));
    window->tbtnWriteClick();
    EXPECT_EQ(Number(10), 45);
    EXPECT_EQ(Text(1), "North");
    EXPECT_EQ(Number(34), 0);
}

TEST_F(ProgramTest, AnEntryLeftOnAnotherTabNeitherStopsNorJoinsTheWriteOfTheTabShown)
{
    Logon();
    const double address = Number(389);
    ASSERT_TRUE(testsupport::ClickTab(page::Modbus));
    auto *modbusAddress = Bound<TKEdit>(page::Modbus, 389);
    ASSERT_TRUE(modbusAddress);
    Retype(modbusAddress, QStringLiteral("300"));  // outside 1 to 255, and never written
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    auto *site = Bound<TKEdit>(page::Global, 1);
    ASSERT_TRUE(site);
    Retype(site, QStringLiteral("West"));

    // The toolbar's write on the Global tab writes the Global tab: the entry left on the
    // Modbus tab neither refuses it (taking the user to a re-read Modbus tab, with both
    // entries lost) nor is written with it.
    analyzer.ClearRequests();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnWrite"))));
    EXPECT_EQ(Complaints(), QStringList());
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(window->PageControl()->currentWidget(), FrameRegistry::Instance()->Sheet(page::Global));
    EXPECT_EQ(Text(1), "West");
    EXPECT_EQ(Number(389), address);
}

TEST_F(ProgramTest, APermanentWriteThatLeavesTheFlashBusyIsToldInABoxOnAPolledTab)
{
    model.flashBusyPolls = 1000;  // never done
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::AnalogInput));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("WriteConfig"))));
    EXPECT_EQ(model.flashWrites, 1);
    // Told in a box as well: the configuration may not be in flash.
    EXPECT_EQ(Complaints(), QStringList{QStringLiteral("The configuration could not be stored in the analyzer's flash.\n"
                                                       "Write Flash fail!\nThe analyzer was still writing its flash after 70 polls.")});
}

TEST_F(ProgramTest, AFailedSingleWriteReportsAndRestoresItsOwnPointWhileAnotherIsQueued)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    auto *highTemp = Bound<TKCheckBox>(page::Global, 14);  // alarm enables, written when ticked
    auto *lowTemp = Bound<TKCheckBox>(page::Global, 3);
    ASSERT_TRUE(highTemp && lowTemp);
    ASSERT_FALSE(highTemp->isChecked() || lowTemp->isChecked());

    // The analyzer refuses the first write; while it waits for the answer the user ticks the
    // second box, whose write queues behind it.
    analyzer.SetStandingFault(sim::Fault::ErrorReply());
    QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, lowTemp, [lowTemp] { Click(lowTemp); },
                     Qt::SingleShotConnection);
    Click(highTemp);
    analyzer.ClearFaults();

    // The failure names the point that failed, which shows the analyzer's value again.
    ASSERT_FALSE(dialogs->Texts().isEmpty());
    const QString told = dialogs->Texts().last();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Not written: ")) &&
                told.endsWith(QString::fromStdString("\n" + DataBase::Instance()->GetDescription(14))))
        << told.toStdString();
    EXPECT_FALSE(highTemp->isChecked());
    EXPECT_TRUE(lowTemp->isChecked());

    // The queued write goes with the next command; the refused value never follows it.
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnPoll"))));
    EXPECT_EQ(Number(3), 1);
    EXPECT_EQ(Number(14), 0);
    Retype(Bound<TKEdit>(page::Global, 1), QStringLiteral("South"));
    window->tbtnWriteClick();
    EXPECT_EQ(Text(1), "South");
    EXPECT_EQ(Number(14), 0);
    EXPECT_FALSE(highTemp->isChecked());
}

// The user leaves the program while the toolbar's write waits for the analyzer: the exit
// cancels the write, which is no error to tell and not told as written.
TEST_F(ProgramTest, AToolbarWriteTheExitCancelsIsNoErrorToTell)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    Retype(Bound<TKEdit>(page::Global, 1), QStringLiteral("South"));
    analyzer.ClearRequests();
    const qsizetype boxes = dialogs->Texts().size();
    ExitWhileTheNextRequestWaits();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnWrite"))));
    ASSERT_TRUE(exitedWhileWaiting);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs->Texts().mid(boxes).join(QLatin1Char('|')).toStdString(),
              "Logging on status.\n\nContinue logging off and exit?");
    EXPECT_EQ(WritesReceived(), 1);
    EXPECT_NE(Text(1), "South");
    EXPECT_NE(StatusText(), QStringLiteral("Write Successful"));
}

TEST_F(ProgramTest, OnAPolledTabTheOutcomeOfTheUsersWriteStaysUntilTheUserActsAgain)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::AnalogInput));
    auto *poll = dynamic_cast<PeriodicPollCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::PeriodicPoll));
    ASSERT_TRUE(poll);
    QAction *write = window->Action(QStringLiteral("tbtnWrite"));
    const auto outcome = [this] { return window->SpecialPanel()->toolTip(); };

    Retype(Bound<TKEdit>(page::AnalogInput, 1504), QStringLiteral("Flow"));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, write));
    EXPECT_EQ(outcome(), QStringLiteral("Write Successful"));
    poll->OnPollTimer();  // the tab's next poll
    EXPECT_EQ(Text(1504), "Flow");
    EXPECT_EQ(outcome(), QStringLiteral("Write Successful"));
    EXPECT_EQ(window->SpecialPanel()->text(), QStringLiteral("Write Successful"));

    // A refused entry's reason stays as well, also when the mouse leaves the button.
    TKEdit *limit = Bound<TKEdit>(page::AnalogInput, 1444);
    Retype(limit, QString());
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, write));
    EXPECT_EQ(StatusText(), QStringLiteral("Enter a number."));
    poll->OnPollTimer();
    // The mouse over the button and away, as the window system reports it.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(write))
            QTest::mouseMove(window->windowHandle(), button->mapTo(window.get(), button->rect().center()));
    QTest::mouseMove(window->windowHandle(), window->PageControl()->mapTo(window.get(), QPoint(40, 40)));
    EXPECT_EQ(StatusText(), QStringLiteral("Enter a number."));

    // The user's next action ends both.
    QTest::keyClicks(limit, QStringLiteral("18"));
    poll->OnPollTimer();
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(outcome(), QString());
}

TEST_F(ProgramTest, AnAnalogOutputParameterThatNamesNoSourceSelectsAndPostsNothing)
{
    sim::SetPointNumber(model, 1247, 0);  // analog output 1: no source
    Logon();
    window->SetActivePage(page::Outputs);
    auto *parameter = Bound<TKComboBox>(page::Outputs, 1247);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->currentIndex(), -1);
    EXPECT_NE(Bound<TKComboBox>(page::Outputs, 1250)->currentIndex(), -1);  // a source the list holds
    Retype(Bound<TKEdit>(page::Outputs, 1197), QStringLiteral("Flow"));
    window->tbtnWriteClick();
    EXPECT_EQ(Text(1197), "Flow");
    EXPECT_EQ(Number(1247), 0);
}

TEST_F(ProgramTest, TheRunningAnalyzerShowsChangingValuesOnTheAnalysisPage)
{
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    Logon();
    window->SetActivePage(page::Analysis);
    auto *analysis = dynamic_cast<TfraWW *>(Page(page::Analysis));
    ASSERT_TRUE(analysis);
    window->tbtnPollClick();
    const QString clock = analysis->ledUnitDateTime->text();
    const QString result = analysis->edtLastNormal[0]->text();
    EXPECT_FALSE(clock.isEmpty());
    EXPECT_FALSE(clock.contains(QStringLiteral("2000")));

    life.Tick(sim::LiveRun::kRunSeconds);
    window->tbtnPollClick();
    EXPECT_NE(analysis->ledUnitDateTime->text(), clock);
    EXPECT_NE(analysis->edtLastNormal[0]->text(), result);
    EXPECT_EQ(life.RunsCompleted(), 1);
    // One run per cycle: the run number (counted from 0) stays "1 of 1".
    EXPECT_EQ(Number(sim::LiveRun::kRunNumber), 0);
    EXPECT_EQ(analysis->ledCurrAnaRunNumber->text(), QStringLiteral("1"));
}

// Counts the paint events of widgets, and the layout requests they get, while it is
// installed on the application.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted.insert(static_cast<QWidget *>(watched));
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType())
            laidOut << watched->objectName();
        return false;
    }
    std::set<QWidget *> painted;
    QStringList laidOut;
};

// A poll whose values are the ones shown repaints nothing on the polled pages (no edit,
// label or lamp) and lays nothing out again. Of the rest of the window only what shows the
// poll repaints: the status text, the bar of its requests and the link lamps, not the
// panels around them, the status line behind them, the tool bars or the window.
TEST_F(ProgramTest, APollOfUnchangedValuesRepaintsOnlyWhatShowsThePoll)
{
    Logon();
    auto *poll = dynamic_cast<PeriodicPollCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::PeriodicPoll));
    ASSERT_TRUE(poll);
    for (int index : {page::Analysis, page::Status, page::Alarms, page::AnalogInput}) {
        QWidget *page = Page(index);
        SCOPED_TRACE(page->objectName().toStdString());
        window->SetActivePage(index);
        poll->OnPollTimer();  // the poll's tick
        QCoreApplication::processEvents();
        PaintCounter counter;
        poll->OnPollTimer();
        QCoreApplication::processEvents();
        QStringList pagePainted, windowPainted;
        for (QWidget *widget : counter.painted) {
            if (page->isAncestorOf(widget))
                pagePainted << widget->objectName();
            else if (widget == window.get() || window->isAncestorOf(widget))
                windowPainted << widget->objectName();
        }
        EXPECT_TRUE(pagePainted.isEmpty()) << pagePainted.join(QLatin1Char(' ')).toStdString();
        // The status text (the poll's working text, then none), the bar, the receive and
        // send lamps; and the stream display, which every page that follows the stream count
        // sets in turn, the communication pages in their own words.
        const QStringList showsPoll = {"SpecialPanel", "StatusProgress", "ReceiveLamp", "SendLamp", "StreamDisp"};
        for (const QString &name : windowPainted)
            EXPECT_TRUE(showsPoll.contains(name)) << name.toStdString();
        EXPECT_TRUE(counter.laidOut.isEmpty()) << counter.laidOut.join(QLatin1Char(' ')).toStdString();
    }
}

// Records the colour each link lamp shows whenever it is painted.
class LampPaints : public QObject {
public:
    LampPaints() { qApp->installEventFilter(this); }
    ~LampPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *lamp = qobject_cast<TLinkLamp *>(watched))
                shown.emplace_back(lamp->objectName(), lamp->Shown());
        return false;
    }
    int Lit(const char *lamp) const
    {
        return static_cast<int>(std::count(shown.begin(), shown.end(), std::pair{QString::fromLatin1(lamp), 2}));
    }
    std::vector<std::pair<QString, int>> shown;
};

// The lamps move with the link: while a poll's requests go out and their replies come in,
// the window paints the send lamp lit and the receive lamp lit, again and again (not once a
// poll), the send lamp first; once the poll ends both show the idle link. The window paints
// at the screen's pace, not once per change: the analyzer answers at 38,400 baud, as over a
// fast serial line, so that the poll lasts long enough to be seen.
TEST_F(ProgramTest, ThePollsRequestsLightTheSendAndReceiveLampsInTurn)
{
    Logon();
    auto *poll = dynamic_cast<PeriodicPollCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::PeriodicPoll));
    ASSERT_TRUE(poll);
    window->SetActivePage(page::Analysis);
    poll->OnPollTimer();
    QCoreApplication::processEvents();
    analyzer.ClearRequests();
    analyzer.SetBaud(38400);
    analyzer.SetWireTimed(true);
    LampPaints lamps;
    poll->OnPollTimer();
    QCoreApplication::processEvents();
    const int requests = static_cast<int>(analyzer.Requests().size());
    ASSERT_GT(requests, 20);
    EXPECT_GE(lamps.Lit("SendLamp"), requests / 2);
    EXPECT_GE(lamps.Lit("ReceiveLamp"), requests / 2);
    const auto firstLit = std::find_if(lamps.shown.begin(), lamps.shown.end(), [](const auto &p) { return p.second == 2; });
    ASSERT_NE(firstLit, lamps.shown.end());
    EXPECT_EQ(firstLit->first, QStringLiteral("SendLamp"));
    // The link's last state comes in after the poll's last reply.
    const auto *send = window->findChild<TLinkLamp *>(QStringLiteral("SendLamp"));
    const auto *receive = window->findChild<TLinkLamp *>(QStringLiteral("ReceiveLamp"));
    ASSERT_TRUE(send && receive);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return send->Shown() == 1 && receive->Shown() == 1; },
                                       "both lamps to show the idle link"));
    EXPECT_EQ(send->Shown(), 1);
    EXPECT_EQ(receive->Shown(), 1);
}

TEST_F(ProgramTest, TheSimulatedAnalyzersLogConfigurationOpensInTheLogEditorWithoutAFix)
{
    Logon();
    window->SetActivePage(page::Archive);
    EXPECT_TRUE(IsLogConfigValid(*DataBase::Instance()));
}

} // namespace
} // namespace programtest
