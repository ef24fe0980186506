// The toolbar's service actions as a service engineer uses them against a running analyzer:
// what each click does in the analyzer, and what the window shows of it afterwards.
#include <QDateEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Kadvtoolbutton.h"
#include "pages/config/analyzerstreams.h"
#include "pages/config/streamtables.h"
#include "pages/status/analogsupply.h"
#include "pages/status/factory.h"
#include "pages/status/fmalarm.h"
#include "pages/status/iostatus.h"
#include "pages/status/utimesyncdlg.h"
#include "pages/status/uww.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "support/clicktab.h"
#include "support/toolbar.h"
#include "support/whenshown.h"

namespace programtest {
namespace {

QDateTime TimeOfToken(double token)
{
    return platform::DateTimeToQDateTime(platform::TimeTokenToDateTime(static_cast<uint32_t>(token)));
}

// A clock set by hand through the toolbar's clock dialog is the time the analyzer keeps and
// runs on from, and the Analysis page shows it.
TEST_F(ProgramTest, ClockSetByHandRunsOnInTheAnalyzerAndShowsOnTheAnalysisPage)
{
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    Logon();
    // The Analysis page keeps the toolbar busy with its poll; a settings page frees the clock button.
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    QAction *sync = window->Action(QStringLiteral("tbtnSync"));
    ASSERT_TRUE(sync->isEnabled());

    // "Set Time Manually", then the day before the one shown, chosen with the arrow key.
    QDate chosenDay;
    testsupport::WhenShown<TTimeSyncDlg> answer([&chosenDay](TTimeSyncDlg *dialog) {
        QTest::mouseClick(dialog->rbManualTime, Qt::LeftButton, {}, QPoint(4, dialog->rbManualTime->height() / 2));
        dialog->dtDate->setFocus();
        QTest::keyClick(dialog->dtDate, Qt::Key_Down);
        chosenDay = dialog->dtDate->date();
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    const QDateTime before = platform::CurrentClock().Now();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, sync));
    ASSERT_TRUE(answer.Done());
    ASSERT_EQ(chosenDay, before.date().addDays(-1));
    const QDateTime chosen(chosenDay, before.time());

    // Two seconds of the analyzer's life later its clock reads the time set and two seconds.
    life.Tick(2);
    const QDateTime held = TimeOfToken(Number(sim::LiveRun::kClock));
    EXPECT_LE(std::abs(held.secsTo(chosen.addSecs(2))), 3) << held.toString(Qt::ISODate).toStdString();

    ASSERT_TRUE(testsupport::ClickTab(page::Analysis));
    auto *analysis = dynamic_cast<TfraWW *>(Page(page::Analysis));
    ASSERT_TRUE(analysis);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnPoll"))));
    EXPECT_EQ(analysis->ledUnitDateTime->text(), QLocale().toString(held, QStringLiteral("MMMM d, yyyy h:mm:ss AP")));
    EXPECT_EQ(Complaints(), QStringList());
}

// The bypass button shows the analyzer's bypass: down at logon when the analyzer is in bypass,
// and back where it was when the analyzer did not take the click's request.
TEST_F(ProgramTest, BypassButtonShowsTheAnalyzersBypass)
{
    constexpr uint16_t kEnableBypass = 330;
    sim::SetPointNumber(model, kEnableBypass, 1);
    Logon();
    QAction *bypass = window->Action(QStringLiteral("tbtnBypass"));
    EXPECT_TRUE(bypass->isChecked());

    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    ASSERT_TRUE(bypass->isEnabled());
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, bypass));
    EXPECT_FALSE(bypass->isChecked());
    EXPECT_EQ(Number(kEnableBypass), 0);

    // The analyzer refuses the next request: it stays out of bypass, and so does the button.
    analyzer.SetStandingFault(sim::Fault::ErrorReply());
    const auto shown = dialogs->Records().size();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, bypass));
    analyzer.ClearFaults();
    EXPECT_GT(dialogs->Records().size(), shown);  // the failure is reported
    EXPECT_EQ(Number(kEnableBypass), 0);
    EXPECT_FALSE(bypass->isChecked());

    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, bypass));
    EXPECT_EQ(Number(kEnableBypass), 1);
    EXPECT_TRUE(bypass->isChecked());

    // Logged off and on again to an analyzer that has left bypass meanwhile.
    window->tbtnLogoffClick();
    sim::SetPointNumber(model, kEnableBypass, 0);
    Logon();
    EXPECT_FALSE(bypass->isChecked());
}

// Stream 1's high alarm comes and goes with the results, and the relay it latches stays
// latched until "Acknowledge All Latches": the Alarms and Status pages show each step.
TEST_F(ProgramTest, AlarmsComeAndGoAndAcknowledgeReleasesTheLatches)
{
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmEnable, 1);
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmActions, 1u << 2);  // relay 3
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmLimit, 1000);
    Logon();
    QAction *poll = window->Action(QStringLiteral("tbtnPoll"));
    auto *alarms = dynamic_cast<TfrmAlarm *>(Page(page::Alarms));
    auto *status = dynamic_cast<TfrmIOStatus *>(Page(page::Status));
    ASSERT_TRUE(alarms && status);
    TKImage *highAlarm = alarms->Lamp(QStringLiteral("imS1NA"));
    ASSERT_TRUE(highAlarm);
    KStateImage *relay3Latch = status->Lat[2];

    // A result above the limit raises the alarm and latches relay 3.
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmLimit, 1);
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickTab(page::Alarms));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(highAlarm->State, 1);
    EXPECT_EQ(alarms->SystemAlarm->State, 1);
    ASSERT_TRUE(testsupport::ClickTab(page::Status));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(relay3Latch->State, 1);
    EXPECT_EQ(status->Lat[0]->State, 0);

    // Results back under the limit clear the alarm; the latch holds.
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmLimit, 1000);
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickTab(page::Alarms));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(highAlarm->State, 0);
    EXPECT_EQ(alarms->SystemAlarm->State, 0);
    ASSERT_TRUE(testsupport::ClickTab(page::Status));
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(relay3Latch->State, 1);

    QAction *acknowledge = window->Action(QStringLiteral("tbtnAcknowledge"));
    ASSERT_TRUE(acknowledge->isEnabled());
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, acknowledge));
    EXPECT_EQ(Number(sim::AnalyzerModel::kLatches[2]), 0);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(relay3Latch->State, 0);

    // An alarm that lasts latches once, as it rises: acknowledged, the latch stays released.
    sim::SetPointNumber(model, sim::LiveRun::kHighAlarmLimit, 1);
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(relay3Latch->State, 1);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, acknowledge));
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(relay3Latch->State, 0);
    EXPECT_EQ(Number(sim::LiveRun::kHighAlarmState), 1);
    EXPECT_EQ(Complaints(), QStringList());
}

// A calibration requested from the Streams page is the analyzer's next run: the Analysis page
// shows it running and then its result, and the runs go back to samples.
TEST_F(ProgramTest, CalibrationRequestedFromTheStreamsPageRunsNext)
{
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Streams));
    auto *streamsPage = dynamic_cast<TfraAnalyzerStreams *>(Page(page::Streams));
    ASSERT_TRUE(streamsPage);
    QTabWidget *sets = streamsPage->Stream(0)->PageControlAnaSetDefns;
    ASSERT_TRUE(testsupport::ClickTabAt(sets, streams::Calibration));
    dialogs->PushResult(platform::mrYes);
    QTest::mouseClick(streamsPage->Stream(0)->Set(streams::Calibration)->btnRequest, Qt::LeftButton);
    EXPECT_EQ(window->SpecialPanel()->text(), QStringLiteral("Calibrate 1 Submitted"));

    ASSERT_TRUE(testsupport::ClickTab(page::Analysis));
    auto *analysis = dynamic_cast<TfraWW *>(Page(page::Analysis));
    ASSERT_TRUE(analysis);
    QAction *poll = window->Action(QStringLiteral("tbtnPoll"));
    const QString sample = analysis->edtLastNormal[0]->text();
    // The sample run under way ends; the calibration runs next, under the calibration set's name.
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_EQ(analysis->ledCurrAnaStream->text().toStdString(), Text(68));  // "Stream 1: Calibration: Name"
    life.Tick(sim::LiveRun::kRunSeconds);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, poll));
    EXPECT_NEAR(analysis->edtLastCal[0]->text().toDouble(), 10.1, 0.06);
    EXPECT_EQ(analysis->ledCurrAnaStream->text().toStdString(), Text(45));  // the sample set's name again
    EXPECT_EQ(Number(475), 0);  // the request is taken
    // The request's own question is the only warning.
    EXPECT_EQ(Complaints(), QStringList{QStringLiteral("This button will initiate a CALIBRATION run, do you want to proceed?")});
}

// An entry refused on the Factory page is marked until the analyzer's value replaces it: once
// the voltage is read back, it shows as any other value, no longer marked as a refused entry.
TEST_F(ProgramTest, ValueReadBackReplacesARefusedEntryAndItsMark)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Factory));
    auto *factory = dynamic_cast<TfraFactory *>(Page(page::Factory));
    ASSERT_TRUE(factory);
    TfmAnalogSupply *supply = factory->fmAnalogSupply1;
    TKEdit *voltage = supply->edOutputVoltage;
    const QString held = voltage->text();
    QTest::mouseClick(supply->btnCalibrateAS1, Qt::LeftButton);
    ASSERT_TRUE(voltage->isEnabled());
    const QColor normal = voltage->Color();

    Retype(voltage, QStringLiteral("25"));
    QTest::keyClick(voltage, Qt::Key_Return);
    EXPECT_EQ(StatusText(), QStringLiteral("Out of range.  Range is 3 to 23."));
    EXPECT_EQ(voltage->Color(), voltage->AlarmColor);

    // Logged off and on again: the logon reads every value, the supply's voltage with them.
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogoff"))));
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Factory));
    EXPECT_EQ(voltage->text(), held);
    EXPECT_EQ(voltage->Color(), normal);
    EXPECT_EQ(StatusText(), QString());
}

} // namespace
} // namespace programtest
