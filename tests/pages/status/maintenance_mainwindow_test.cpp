// The Maintenance page in the real main window, logged on in update mode to the simulated
// analyzer: the entry warning and scan list, direct control switched by the user only,
// switches written, confirmed and read back, and direct control ended whenever the page
// is left.
#include <QAction>
#include <QTabWidget>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "commands/activeobjectengine.h"
#include "commands/polling.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kimage.h"
#include "controls/Klabelededit.h"
#include "controls/Kstatusbar.h"
#include "controls/Kupdown.h"
#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "database/modbusmap.h"
#include "livelink.h"
#include "pages/common/lampicons.h"
#include "pages/status/aocalibration.h"
#include "pages/status/boardtester.h"
#include "pages/status/maintenancepages.h"
#include "pages/status/mergesteps.h"
#include "pages/status/statuspages.h"
#include "commands/upgradewindow.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "simanalyzer.h"
#include "support/clicktab.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"
#include "support/quickcommands.h"
#include "support/toolbar.h"

namespace {

// The bypass points of the six analog outputs, all of which must read 0 once direct control has
// ended. Output 1 has its raw bypass at 342 and its factory bypass at 447, output 2 at 344 and
// 449. An output whose bypass is left at 1 would stay forced.
constexpr uint16_t kBypasses[12] = {342, 447, 344, 449, 1059, 1061, 1063, 1065, 1067, 1069, 1071, 1073};

// Drives the page through real clicks and keys and checks the result in three places: the requests
// the analyzer recorded, the values its model holds afterwards, and the texts of the dialogs.
// Dialog answers are queued before the action that asks for them, because the dialog is answered
// while that action is still running. Requests are cleared just before the step under test, so
// switching direct control on does not count as part of it.
class MaintenanceInMainWindow : public testsupport::LiveMainWindow {
protected:
    // The pages are installed before Build, and the frame is looked up once the window exists. A
    // failed assertion here makes the test framework skip the test body, so no test runs with a
    // null page.
    void SetUp() override
    {
        InstallStatusPages();
        InstallMaintenancePage();
        Build();
        Logon();
        page = dynamic_cast<TfraBoardTester *>(FrameRegistry::Instance()->Frame(page::Maintenance));
        ASSERT_TRUE(page);
    }

    void ShowMaintenance()
    {
        window->SetActivePage(page::Maintenance);
        ASSERT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Maintenance);
    }
    void Click(QAbstractButton *button)
    {
        // A mouse click on a hidden or disabled button would do nothing, and a test expecting no
        // write would then pass for the wrong reason.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        // The point 8 pixels from the left edge lies on a check box's indicator. The default, the
        // widget's centre, can fall on the blank part beside a short label, which does not toggle
        // the box.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Switches direct control on as the user does, answering the warning.
    void DirectControlOn()
    {
        dialogs->PushResult(platform::mrYes);
        Click(page->DirectControlEnable);
        // The model is asked rather than the check box: the box could be ticked without the write
        // having reached the analyzer.
        ASSERT_EQ(model.ValueOf(332), 1u);
    }
    // Requests of one type for one point id, in order: ('r'ead or 'w'rite, id).
    std::vector<std::pair<char, uint16_t>> PointRequests() const
    {
        // Keeps reads (0x01) and writes (0x04) of points 332 to 339 in the order they arrived.
        // Requests for other points are dropped, so the page's further traffic cannot disturb an
        // expected sequence.
        std::vector<std::pair<char, uint16_t>> out;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const QByteArray &b = r.block;
            // The index takes up bytes 2 and 3, so a shorter block cannot name a point.
            if (b.size() < 4 || (b[1] != 0x01 && b[1] != 0x04))
                continue;
            // The index comes low byte first: F0 01 gives 0xF0 | 0x100 = 496. The casts matter
            // because char may be signed, and F0 would then extend to a negative number.
            const int index = static_cast<uint8_t>(b[2]) | static_cast<uint8_t>(b[3]) << 8;
            for (uint16_t id : {332, 333, 334, 335, 336, 337, 338, 339})
                if (model.IndexOf(id) == index)
                    out.emplace_back(b[1] == 0x04 ? 'w' : 'r', id);
        }
        return out;
    }
    int WritesOf(uint16_t id) const
    {
        // Counts repeated writes of the same point one by one, so a test can take the count before
        // and after a poll and see that nothing was written in between.
        int n = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const QByteArray &b = r.block;
            if (b.size() >= 4 && b[1] == 0x04 && (static_cast<uint8_t>(b[2]) | static_cast<uint8_t>(b[3]) << 8) == model.IndexOf(id))
                ++n;
        }
        return n;
    }
    void ExpectNothingForced()
    {
        // Looks at the analyzer's values and not at the page, since a released button on the
        // screen does not prove that the output was released.
        EXPECT_EQ(model.ValueOf(332), 0u);
        for (uint16_t id : kBypasses)
            EXPECT_EQ(model.ValueOf(id), 0u) << "bypass point " << id;
    }

    // A float point's value on the analyzer.
    float FloatOf(uint16_t id) const
    {
        // A float point is held as the 32 bits of an IEEE single: 0x40600000 is 3.5. Copying the
        // bytes reinterprets them without breaking the aliasing rules, where a cast of the number
        // would convert 0x40600000 into about 1.08 billion.
        const uint32_t bits = model.ValueOf(id);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The ids written, in order, among the ids given.
    std::vector<uint16_t> WrittenIds(std::initializer_list<uint16_t> among) const
    {
        // The result follows the order of the requests, not the order of the ids passed in, and an
        // id written twice appears twice. Writes to ids that were not asked for are left out.
        std::vector<uint16_t> out;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const QByteArray &b = r.block;
            if (b.size() < 4 || b[1] != 0x04)
                continue;
            const int index = static_cast<uint8_t>(b[2]) | static_cast<uint8_t>(b[3]) << 8;
            for (uint16_t id : among)
                if (model.IndexOf(id) == index)
                    out.push_back(id);
        }
        return out;
    }
    // Types a text into an edit as the user does (select all, then the keys).
    static void Type(QLineEdit *edit, const QString &text)
    {
        // With everything selected, the first key replaces the old text. Unlike setText, the keys
        // go through the edit's own input handling. No Enter is sent.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Direct control on, and frame f's calibrate toggle down.
    TfraAOCalibration *Calibrating(int f)
    {
        // The order is needed: the calibrate toggle is disabled until direct control is on. Frames
        // count from zero, so f = 2 is output 3. After a test has left the page or logged off, the
        // call can be made again to start over.
        ShowMaintenance();
        DirectControlOn();
        TfraAOCalibration *frame = page->fraAOCalibration[static_cast<size_t>(f)];
        Click(frame->btnCalibrateAO1);
        return frame;
    }

    TfraBoardTester *page = nullptr;
};

TEST_F(MaintenanceInMainWindow, ShowingTheTabWarnsAndListsThePagesPoints)
{
    ShowMaintenance();
    EXPECT_TRUE(dialogs->Texts().contains(QStringLiteral(
        "Changing parameters in Maintenance Page may affect operation of the unit.\n"
        "It is recommended that any change in this page be done by authorised personal only.")));
    const ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    EXPECT_EQ(scan.GetPage(), TfraBoardTester::kPage);
    std::vector<int> ids;
    for (int i = 0; i < scan.PrimaryCount(); ++i)
        ids.push_back(scan.PrimaryAt(i));
    // Asserted, not just expected: the slices of the head and the last five ids below would run
    // outside a list that is too short.
    ASSERT_EQ(ids.size(), 92u);
    const std::vector<int> head = {334, 332, 335, 336, 337, 338, 339, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058,
                                   280, 281, 278, 279, 275, 544, 342, 446, 282, 409, 447, 343, 288};
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(std::vector<int>(ids.end() - 5, ids.end()), (std::vector<int>{327, 0, 1, 2, 20}));
    // Direct control is off: nothing can be switched.
    EXPECT_FALSE(page->ckRelay[0]->isEnabled());
    EXPECT_FALSE(page->fraAOCalibration[0]->btnCalibrateAO1->isEnabled());
}

TEST_F(MaintenanceInMainWindow, YesSwitchesDirectControlOnAndNoWritesNothing)
{
    ShowMaintenance();
    // Cleared after the page is shown, so the zero writes of point 332 checked below belong to the
    // refused click alone.
    analyzer.ClearRequests();
    dialogs->PushResult(platform::mrNo);
    // Clicked directly because DirectControlOn queues a Yes and asserts that the point became 1.
    // After a No the box must come back unticked and the relays must stay disabled.
    Click(page->DirectControlEnable);
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("You have selected Direct Board Control Mode.")));
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
    EXPECT_EQ(WritesOf(332), 0);
    EXPECT_FALSE(page->ckRelay[0]->isEnabled());

    DirectControlOn();
    // Writing 332 also makes 333 read 1 on the analyzer. The page reads 333 after each switch
    // write as its confirmation, as the relay test shows.
    EXPECT_EQ(model.ValueOf(333), 1u);
    EXPECT_TRUE(page->DirectControlEnable->isChecked());
    for (TKCheckBox *box : page->ckSolenoid)
        EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(page->fraAOCalibration[5]->btnCalibrateAO1->isEnabled());
}

TEST_F(MaintenanceInMainWindow, ARelayClickWritesConfirmsAndReadsBackAndTheLampTurnsRed)
{
    ShowMaintenance();
    DirectControlOn();
    analyzer.ClearRequests();
    Click(page->ckRelay[2]);
    // Relay boxes start at point 334, so index 2 is point 336. The write goes first, then 333
    // confirms it, then 336 itself is read back, so the box ends up showing the analyzer's value
    // and not just the click.
    const std::vector<std::pair<char, uint16_t>> expected = {{'w', 336}, {'r', 333}, {'r', 336}};
    EXPECT_EQ(PointRequests(), expected);
    EXPECT_EQ(model.ValueOf(336), 1u);
    // Each relay has one bit in the output reading: index 2 gives 1 << 2 = 4. The exact comparison
    // also shows that no other relay was switched.
    EXPECT_EQ(model.ValueOf(380), 1u << 2);  // the relay's output reading
    EXPECT_EQ(TImageList::Shown(page->imRelay[2]), lamp::Red);
    EXPECT_EQ(TImageList::Shown(page->imRelay[3]), lamp::Grey);

    // Values the analyzer reports set the boxes and write nothing back.
    const int writes = WritesOf(336);
    window->tbtnPollClick();
    window->tbtnPollClick();
    EXPECT_EQ(WritesOf(336), writes);
    EXPECT_TRUE(page->ckRelay[2]->isChecked());

    const QString shot = testsupport::ShotsFolder() + QStringLiteral("/maintenance_direct_control.png");
    EXPECT_TRUE(testsupport::GrabToPng(window.get(), shot));
}

TEST_F(MaintenanceInMainWindow, DirectControlReportedWhileAnotherPageIsCurrentWritesNothing)
{
    ShowMaintenance();
    window->SetActivePage(page::Status);
    analyzer.ClearRequests();
    // Someone switches direct control on at the analyzer; a full read brings it in.
    model.SetValue(static_cast<uint16_t>(model.IndexOf(332)), 1);
    DataBase::Instance()->ReadPoint(332);
    // The report ticks the box just as a click would, but it must bring neither the warning nor a
    // write of 332. Otherwise the page would repeat a command that someone gave at the analyzer.
    EXPECT_TRUE(page->DirectControlEnable->isChecked());
    EXPECT_EQ(WritesOf(332), 0);
    for (const auto &record : dialogs->Records())
        EXPECT_FALSE(record.text.startsWith(QStringLiteral("You have selected Direct Board Control Mode.")));
}

TEST_F(MaintenanceInMainWindow, LeavingTheTabEndsDirectControlAndReleasesTheOutputs)
{
    ShowMaintenance();
    DirectControlOn();
    TfraAOCalibration *frame = page->fraAOCalibration[1];
    Click(frame->btnCalibrateAO1);
    frame->edScaledZero->setText(QStringLiteral("6000"));
    Click(frame->btnOutputZero);
    // The output is checked to be really forced, with 6000 driven at point 448. Without this, the
    // release checked after the tab change would prove nothing.
    ASSERT_EQ(model.ValueOf(344), 1u);  // output 2's raw bypass
    ASSERT_EQ(model.ValueOf(448), 6000u);

    window->SetActivePage(page::Status);
    ExpectNothingForced();
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
    EXPECT_FALSE(page->DirectControlActive());
}

TEST_F(MaintenanceInMainWindow, AWriteThatFailsIsReported)
{
    ShowMaintenance();
    DirectControlOn();
    // The analyzer stops taking point writes.
    analyzer.SetHandler(0x04, [](const QByteArray &) { return sim::Reply::Error(); });
    analyzer.ClearRequests();
    Click(page->ckRelay[0]);
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("Writing \"True\" to point 334 failed")));
    EXPECT_EQ(PointRequests(), (std::vector<std::pair<char, uint16_t>>{{'w', 334}}));  // no confirmation, no read

    // Leaving the page writes 332 back to 0. That write is refused as well, so the user must be
    // told that direct control may still be on.
    window->SetActivePage(page::Status);
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('|')).contains(
        QStringLiteral("Direct Board Control could not be switched off")));
}

// A write the program could not even start (its command engine stopped, as when the program
// closes, or gone) is told as not sent, never as the analyzer's refusal, and the click is
// not taken as written: direct control and the switch show again what the analyzer holds.
TEST_F(MaintenanceInMainWindow, AWriteThatNeverRanIsReportedNotTakenAsWritten)
{
    const std::string notSent = " failed: it was not sent.\nThe program is not ready to talk to the analyzer.";
    ShowMaintenance();
    // With the engine stopped before the click, the user's Yes still cannot start the write. The
    // box must fall back and the relays must stay disabled.
    MyActiveObjectEngine::Instance().SetStopped(true);
    dialogs->PushResult(platform::mrYes);  // the direct control warning
    Click(page->DirectControlEnable);
    EXPECT_EQ(dialogs->Texts().last().toStdString(), "Writing \"True\" to point 332" + notSent);
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
    EXPECT_FALSE(page->ckRelay[0]->isEnabled());
    MyActiveObjectEngine::Instance().SetStopped(false);

    DirectControlOn();
    analyzer.ClearRequests();
    // The order matters: Shutdown ends the engine for good in this test, so it comes after the
    // case that merely stops it. Direct control was switched on beforehand, while the engine could
    // still write.
    const std::pair<const char *, std::function<void()>> engines[] = {
        {"stopped", [] { MyActiveObjectEngine::Instance().SetStopped(true); }},
        {"gone", [] { MyActiveObjectEngine::Shutdown(); }},
    };
    for (const auto &[name, noEngine] : engines) {
        SCOPED_TRACE(name);
        noEngine();
        // Counting from here shows that each click brings exactly one message; comparing just the
        // last text would miss a second box before it.
        const qsizetype boxes = dialogs->Texts().size();
        Click(page->ckRelay[0]);
        ASSERT_EQ(dialogs->Texts().size(), boxes + 1);
        EXPECT_EQ(dialogs->Texts().last().toStdString(), "Writing \"True\" to point 334" + notSent);
        EXPECT_FALSE(page->ckRelay[0]->isChecked());
    }
    EXPECT_EQ(WritesOf(334), 0);
}

// The user leaves the program while a switch's write waits for the analyzer: the exit
// cancels the write, which is then neither told as the analyzer's refusal nor taken as
// written: the switch shows the analyzer's value.
TEST_F(MaintenanceInMainWindow, AWriteTheExitCancelsIsNotTakenAsWrittenNorToldAsRefused)
{
    ShowMaintenance();
    DirectControlOn();
    analyzer.ClearRequests();
    // Armed after DirectControlOn, since it takes the next request, and that has to be the relay's
    // write. The assertion on exitedWhileWaiting proves that the exit happened during the wait.
    ExitWhileTheNextRequestWaits();
    const qsizetype boxes = dialogs->Texts().size();
    Click(page->ckRelay[0]);
    ASSERT_TRUE(exitedWhileWaiting);
    EXPECT_FALSE(window->isVisible());
    // The exit's question is all the user was asked or told.
    EXPECT_EQ(dialogs->Texts().mid(boxes).join(QLatin1Char('|')).toStdString(),
              "Logging on status.\n\nContinue logging off and exit?");
    // The write did reach the analyzer, but the model still holds 0. The box must follow that
    // value and not the fact that a request went out.
    EXPECT_EQ(PointRequests(), (std::vector<std::pair<char, uint16_t>>{{'w', 334}}));
    EXPECT_EQ(model.ValueOf(334), 0u);
    EXPECT_FALSE(page->ckRelay[0]->isChecked());
    EXPECT_NE(window->StatusLine()->PanelText(0), QStringLiteral("One Point Write"));
}

TEST_F(MaintenanceInMainWindow, AfterACleanLogoffTheNextLogonWarnsOfNothing)
{
    ShowMaintenance();
    DirectControlOn();
    window->tbtnLogoffClick();
    // The logoff itself has to clear 332. The following logon then has no failed switch-off to
    // report, which the search through all the dialog texts confirms.
    EXPECT_EQ(model.ValueOf(332), 0u);
    window->tbtnLogonClick();
    ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    EXPECT_FALSE(dialogs->Texts().join(QLatin1Char('|')).contains(QStringLiteral("could not be switched off")))
        << dialogs->Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MaintenanceInMainWindow, ALinkLostUnderDirectControlIsToldOnceAsThePageIsLeft)
{
    ShowMaintenance();
    DirectControlOn();
    analyzer.Close();  // the analyzer goes away
    // Counted after the link is closed, so the list holds what leaving the page told. The loss can
    // be noticed at several steps on the way out, yet the user gets one message.
    const qsizetype before = dialogs->Texts().size();
    ASSERT_TRUE(testsupport::ClickTab(page::Status));
    const QStringList told = dialogs->Texts().mid(before);
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The link to the analyzer was lost while Direct Board Control was on.")));
    // The lost link does not hold the user on the page: the tab changes, the program counts as
    // logged off and the box is cleared, although nothing could be written.
    EXPECT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Status);
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
}

TEST_F(MaintenanceInMainWindow, ClosingTheWindowEndsDirectControl)
{
    ShowMaintenance();
    DirectControlOn();
    TfraAOCalibration *frame = page->fraAOCalibration[0];
    Click(frame->btnCalibrateAO1);
    // The output test drives the output through the factory bypass, 447 for output 1, whereas the
    // zero button in the tab test uses the raw bypass. Closing the window is thus tried on the
    // other kind.
    Click(frame->btnOutputTest);
    ASSERT_EQ(model.ValueOf(447), 1u);  // output 1's factory bypass
    dialogs->PushResult(platform::mrYes);  // "Continue logging off and exit?"
    window->close();
    ExpectNothingForced();
}

TEST_F(MaintenanceInMainWindow, CaptureStoresTheCalibrationInOrderAlsoWithTheEngineBusy)
{
    TfraAOCalibration *frame = Calibrating(0);
    Type(frame->edRawZero, QStringLiteral("4"));
    Type(frame->edRawSpan, QStringLiteral("20"));
    Type(frame->edScaledZero, QStringLiteral("6000"));
    Type(frame->edScaledSpan, QStringLiteral("30000"));
    Type(frame->edFailSafeCurrent, QStringLiteral("3.5"));
    Type(frame->edFailSafePos, QStringLiteral("5000"));
    analyzer.ClearRequests();
    // The click arrives while a page read is running (its replies come late): the writes
    // wait in the queue and still go out in order.
    analyzer.SetStandingFault(sim::Fault::Late(20));
    // The timer fires when the event loop next runs, which is while the poll waits for its late
    // replies. It is set up before the poll because a click made after the poll would find the
    // engine idle.
    QTimer::singleShot(0, frame, [&] { Click(frame->btnCaptureCalibration); });
    window->tbtnPollClick();
    analyzer.ClearFaults();
    // Both bypasses go out first, then the entered values, and the two derived ones last. For
    // counts of 6000 and 30000, point 282 gets the difference, 30000 - 6000 = 24000, and point 409
    // the zero count, 6000.
    const std::vector<uint16_t> order = {447, 342, 280, 281, 278, 279, 544, 275, 282, 409};
    EXPECT_EQ(WrittenIds({447, 342, 280, 281, 278, 279, 544, 275, 282, 409}), order);
    EXPECT_EQ(FloatOf(282), 24000.0f);
    EXPECT_EQ(FloatOf(409), 6000.0f);
    EXPECT_EQ(model.ValueOf(278), 6000u);
    EXPECT_EQ(model.ValueOf(279), 30000u);
    EXPECT_EQ(FloatOf(544), 3.5f);

    // A count that is not a number stops the capture before anything is written.
    analyzer.ClearRequests();
    frame->edScaledSpan->setText(QStringLiteral("3x"));
    Click(frame->btnCaptureCalibration);
    EXPECT_TRUE(WrittenIds({447, 342, 280, 281, 278, 279, 544, 275, 282, 409}).empty());
    EXPECT_TRUE(dialogs->Texts().last().contains(QStringLiteral("span count")));
}

TEST_F(MaintenanceInMainWindow, AutoCalDrivesTheComputedCountAndRefusesWhatCannotBeOne)
{
    TfraAOCalibration *frame = Calibrating(0);
    Type(frame->edRawZero, QStringLiteral("4"));
    Type(frame->labMeterReadingZero, QStringLiteral("4.2"));
    Type(frame->edScaledZero, QStringLiteral("6000"));
    analyzer.ClearRequests();
    Click(frame->btnAutoCalZero);
    // The count is scaled by the wanted current over the measured one: 6000 * 4 / 4.2 = 5714.3,
    // stored as 5714. The edit takes the new count and the output is driven to it at once.
    EXPECT_EQ(frame->edScaledZero->text(), QStringLiteral("5714"));
    EXPECT_EQ(WrittenIds({447, 342, 446}), (std::vector<uint16_t>{447, 342, 446}));
    EXPECT_EQ(model.ValueOf(446), 5714u);
    EXPECT_EQ(model.ValueOf(342), 1u);

    struct Case {
        const char *meter;
        const char *count;
        const char *why;
    };
    // A meter reading of zero or below is refused before any calculation. A reading of 0.01 passes
    // that check but gives 6000 * 4 / 0.01 = 2400000, beyond the 16-bit range of a count.
    const Case refused[] = {{"0", "6000", "Please input Meter Reading."},
                            {"-4", "6000", "Please input Meter Reading."},
                            {"0.01", "6000", "outside 0 to 65535"}};
    for (const Case &c : refused) {
        // The count is typed afresh for every case, so the last expectation shows that a refusal
        // leaves the user's entry as it was.
        Type(frame->labMeterReadingZero, QString::fromLatin1(c.meter));
        Type(frame->edScaledZero, QString::fromLatin1(c.count));
        analyzer.ClearRequests();
        Click(frame->btnAutoCalZero);
        EXPECT_TRUE(WrittenIds({447, 342, 446}).empty()) << c.meter;
        EXPECT_TRUE(dialogs->Texts().last().contains(QString::fromLatin1(c.why))) << c.meter;
        EXPECT_EQ(frame->edScaledZero->text(), QString::fromLatin1(c.count));
    }
}

TEST_F(MaintenanceInMainWindow, OutputTestWritesTheFractionOfEveryPercentage)
{
    TfraAOCalibration *frame = Calibrating(2);
    Type(frame->edRawZero, QStringLiteral("4"));
    Type(frame->edRawSpan, QStringLiteral("20"));
    for (int percent = 0; percent <= 100; ++percent) {
        Type(frame->ledCalTestPercent, QString::number(percent));
        Click(frame->btnOutputTest);
        // Fifteen significant digits give the plain decimal, such as 0.29 for 29, without the
        // binary remainder that 17 digits would show. The assertions stop at the first wrong
        // percentage.
        ASSERT_EQ(TfraAOCalibration::FractionText(percent), QString::number(percent / 100.0, 'g', 15)) << percent;
        // Exact equality is meant: the text sent must turn into the same float as the division
        // does, for all 101 percentages.
        ASSERT_EQ(FloatOf(1062), static_cast<float>(percent / 100.0)) << percent;
    }
    // The loop ends at 100 percent, which is the whole way from zero to span: 4 + (20 - 4) * 1.00
    // = 20.
    EXPECT_EQ(frame->ledTestRaw->text(), QStringLiteral("20"));
    EXPECT_EQ(model.ValueOf(1061), 1u);  // output 3's factory bypass
    EXPECT_EQ(model.ValueOf(1059), 0u);
}

TEST_F(MaintenanceInMainWindow, CountArrowsFollowTheToggleAndDriveTheOutput)
{
    TfraAOCalibration *frame = Calibrating(0);
    EXPECT_TRUE(frame->KUpDown1->isEnabled());
    // This click releases the toggle while direct control stays on, so the disabled arrows can be
    // put down to the toggle alone.
    Click(frame->btnCalibrateAO1);  // the toggle up again
    for (TKUpDown *arrows : {frame->KUpDown1, frame->KUpDown2, frame->KUpDown3, frame->udTest})
        EXPECT_FALSE(arrows->isEnabled()) << arrows->objectName().toStdString();
    EXPECT_FALSE(frame->edScaledZero->isEnabled());

    Click(frame->btnCalibrateAO1);
    Type(frame->edScaledZero, QStringLiteral("6000"));
    analyzer.ClearRequests();
    // Two clicks on the up arrow: from the typed count, raw bypass written once.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(frame->KUpDown1, Qt::LeftButton, {}, QPoint(frame->KUpDown1->width() / 2, 2));
    // The arrows start from the typed 6000, not from a value they kept themselves: two steps give
    // 6001 and 6002. Each step writes the count to 446, but the bypass 342 goes out with the first
    // one alone.
    EXPECT_EQ(frame->edScaledZero->text(), QStringLiteral("6002"));
    EXPECT_EQ(WrittenIds({342, 446}), (std::vector<uint16_t>{342, 446, 446}));
    EXPECT_EQ(model.ValueOf(446), 6002u);

    // Switching direct control off releases the toggle and disables the arrows.
    Click(page->DirectControlEnable);
    // The toggle comes up by itself and raw bypass 342 is cleared, so no output stays forced after
    // direct control has gone.
    EXPECT_FALSE(frame->btnCalibrateAO1->isChecked());
    EXPECT_FALSE(frame->KUpDown1->isEnabled());
    EXPECT_EQ(model.ValueOf(342), 0u);
}

TEST_F(MaintenanceInMainWindow, AnOutputTestThatEndsClearsItsFields)
{
    // Logoff comes second because each pass begins with Calibrating, which needs a logged-on
    // program; changing the tab leaves it logged on.
    const struct {
        const char *name;
        std::function<void()> end;
    } ways[] = {
        {"another tab", [&] { ASSERT_TRUE(testsupport::ClickTab(page::Status)); }},
        {"logoff",
         [&] { ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogoff")))); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        TfraAOCalibration *frame = Calibrating(1);
        Type(frame->edRawZero, QStringLiteral("4"));
        Type(frame->edRawSpan, QStringLiteral("20"));
        Type(frame->ledCalTestPercent, QStringLiteral("50"));
        Click(frame->btnOutputTest);
        Type(frame->labMeterReadingZero, QStringLiteral("4.1"));
        Type(frame->edMeterReadingSpan, QStringLiteral("19.9"));
        Type(frame->edMeterReadingFS, QStringLiteral("3.6"));
        // Half way between the raw limits: 4 + (20 - 4) * 0.50 = 12. This and the bypass are
        // asserted first, so the fields cleared below really held something and a test was
        // running.
        ASSERT_EQ(frame->ledTestRaw->text(), QStringLiteral("12"));
        ASSERT_EQ(model.ValueOf(449), 1u);  // output 2's factory bypass: the test runs

        way.end();
        EXPECT_EQ(model.ValueOf(449), 0u);
        // The percentage returns to 0 together with its arrows, so the next step starts from
        // there. The readings become empty instead, since a 0 would look like a measured value.
        EXPECT_EQ(frame->ledCalTestPercent->text(), QStringLiteral("0"));
        EXPECT_EQ(frame->udTest->value(), 0);
        // The fields have different classes, so the casts give the list one common element type.
        for (QLineEdit *field : {static_cast<QLineEdit *>(frame->ledTestRaw), static_cast<QLineEdit *>(frame->labMeterReadingZero),
                                 static_cast<QLineEdit *>(frame->edMeterReadingSpan), static_cast<QLineEdit *>(frame->edMeterReadingFS)})
            EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
    }
}

// What the merge must bring back: every point, the Modbus map, the timers, the sequencer
// and the log configuration of the analyzer.
struct Snapshot {
    // Values and texts run in parallel by point index. A text point has 0 in values and a number
    // point an empty string in texts, so one index finds the same point in both.
    std::vector<uint32_t> values;
    std::vector<std::string> texts;
    std::array<uint8_t, 228> sequencer;
    std::array<uint8_t, 144> timers;
    std::array<uint8_t, 17> profile;
    std::array<std::array<uint8_t, 5>, 100> entries;
    std::vector<std::array<uint8_t, LogConfigEntry::kSize>> logs;

    // Copies everything out of the model, so the snapshot keeps the old configuration while the
    // model changes under it.
    explicit Snapshot(const sim::AnalyzerModel &m)
        : sequencer(m.sequencer), timers(m.timers), profile(m.modbusProfile), entries(m.modbusEntries)
    {
        for (int i = 0; i < m.PointCount(); ++i) {
            const auto index = static_cast<uint16_t>(i);
            values.push_back(m.IsText(index) ? 0 : m.Value(index));
            texts.push_back(m.IsText(index) ? m.Text(index) : std::string());
        }
        // The records are compared as the bytes they are stored in, so any field that differs
        // shows up.
        for (const LogConfigEntry &log : m.logConfig)
            logs.push_back(log.ToBytes());
    }
};

// Plays a firmware change on the model: Configure sets up the analyzer, the read step saves that
// to OldConfig.cfg, NewFirmware spoils part of it, and the merge has to bring it back. The helpers
// look at the data folder, where the saved configuration, its dated copies and the status file
// show how far the steps have come.
class MergeStepsInMainWindow : public MaintenanceInMainWindow {
protected:
    // A configured analyzer: its outputs calibrated (currents within 3 to 23 mA), named,
    // with a sequence, a timer, a Modbus register and six logs.
    void Configure()
    {
        for (int f = 0; f < 6; ++f)
            for (uint16_t id : {page->fraAOCalibration[f]->edRawZero->DbId, page->fraAOCalibration[f]->edRawSpan->DbId,
                                page->fraAOCalibration[f]->edFailSafeCurrent->DbId})
                SetFloat(id, id % 2 ? 20.0f : 4.0f);
        // The site text holds a slash, two dots and a backslash, because it becomes part of the
        // saved copy's file name.
        model.SetText(static_cast<uint16_t>(model.IndexOf(0)), "A1/..\\x");
        model.SetText(static_cast<uint16_t>(model.IndexOf(1)), "North");
        model.SetValue(static_cast<uint16_t>(model.IndexOf(278)), 6000);
        model.sequencer[0] = 1;
        model.sequencer[1] = 2;
        model.timers[3] = 7;
        // Two coils; the empty groups start after them, as the program lays a map out.
        model.modbusProfile =
            ModbusMapProfile{0, {ModbusSlot{0, 2}, ModbusSlot{2, 0}, ModbusSlot{2, 0}, ModbusSlot{2, 0}}}.Bytes();
        ModbusMapEntry{0, 8, 1, 329}.ToBytes(model.modbusEntries[0].data());
        ModbusMapEntry{0, 8, 1, 388}.ToBytes(model.modbusEntries[1].data());
        // Every log gets its own number, frequency (60, 120, up to 360) and id code (9, 17, up to
        // 49), so swapped records would be noticed. The sixth is disabled, which checks that the
        // switched-off state is kept too.
        for (size_t n = 0; n < model.logConfig.size(); ++n) {
            LogConfigEntry &log = model.logConfig[n];
            log.LogNumber = static_cast<uint8_t>(n);
            log.Enable = n < 5 ? 1 : 0;
            log.Frequency = static_cast<uint16_t>(60 * (n + 1));
            log.LogIDCode = static_cast<uint8_t>(9 + 8 * n);
            log.ParametersInLog = 2;
            log.Rosetta[0] = 388;
            log.Rosetta[1] = 29;
        }
    }
    void SetFloat(uint16_t id, float value)
    {
        // The reverse of FloatOf: the model stores the float's bits, and assigning the float to an
        // integer would cut off its fraction.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        model.SetValue(static_cast<uint16_t>(model.IndexOf(id)), bits);
    }
    // The new firmware comes up with its own values.
    void NewFirmware()
    {
        // Each change differs from what Configure set, so a merge that skipped an area would leave
        // a visible difference. Log 2's frequency drops from 180 to 1 and log 3 is switched off.
        model.SetText(static_cast<uint16_t>(model.IndexOf(0)), "");
        model.SetValue(static_cast<uint16_t>(model.IndexOf(278)), 1);
        model.sequencer = {};
        model.timers = {};
        model.modbusEntries = {};
        model.logConfig[2].Frequency = 1;
        model.logConfig[3].Enable = 0;
    }
    QStringList DataFiles(const QString &pattern) const
    {
        return QDir(platform::AppDataFolder()).entryList({pattern}, QDir::Files);
    }
    static QByteArray StatusFile()
    {
        QFile file(platform::DataFile(QStringLiteral("UpgradeStatus.dat")));
        // A missing file gives an empty array, which matches none of the expected status texts.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(MergeStepsInMainWindow, ReadAndMergeKeepTheConfigurationAcrossNewFirmware)
{
    // The set-up logged on before the analyzer was configured: log on again to it.
    window->tbtnLogoffClick();
    Configure();
    // The new logon lets the program take in the configured values. The snapshot follows it, so it
    // holds the state from which the read step starts.
    window->tbtnLogonClick();
    ShowMaintenance();
    const Snapshot before(model);

    page->Merge().btnReadOldConfigClick();  // the step group stays hidden and disabled
    EXPECT_TRUE(QFile::exists(platform::DataFile(QStringLiteral("OldConfig.cfg"))));
    // The first line is 1 while a saved configuration waits to be merged; the finished merge sets
    // it back to 0, and a failed one leaves it at 1.
    EXPECT_EQ(StatusFile(), QByteArray("1\n0\n0\n"));
    EXPECT_EQ(window->UpgradeWindow()->Stage(1), 0);  // no firmware written yet
    const QStringList copies = DataFiles(QStringLiteral("*_PreMerge.cfg"));
    ASSERT_EQ(copies.size(), 1) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
    // The site text A1/..\x has become A1___x. The third name part is empty, which leaves two
    // underscores after North.
    EXPECT_TRUE(copies[0].startsWith(QStringLiteral("A1___x_North__"))) << copies[0].toStdString();

    NewFirmware();
    // Taken just before the merge, which must store the configuration in flash exactly once, after
    // its other writes.
    const int flashWrites = model.flashWrites;
    dialogs->PushResult(platform::mrYes);  // "Have you written new Firmware? Continue?"
    page->Merge().btnMergeFirmwareClick();
    const Snapshot after(model);
    EXPECT_TRUE(after.sequencer == before.sequencer);
    EXPECT_TRUE(after.timers == before.timers);
    EXPECT_TRUE(after.profile == before.profile);
    EXPECT_TRUE(after.entries == before.entries);
    EXPECT_TRUE(after.logs == before.logs);
    // The loop compares point by point so that a failure names the index; comparing the whole
    // vectors would bury it.
    for (size_t i = 0; i < before.values.size(); ++i) {
        EXPECT_EQ(after.values[i], before.values[i]) << "point at index " << i;
        EXPECT_EQ(after.texts[i], before.texts[i]) << "point at index " << i;
    }
    EXPECT_EQ(model.flashWrites, flashWrites + 1);
    EXPECT_FALSE(QFile::exists(platform::DataFile(QStringLiteral("OldConfig.cfg"))));
    EXPECT_EQ(StatusFile(), QByteArray("0\n0\n0\n"));
    EXPECT_EQ(DataFiles(QStringLiteral("*_PostMerge.cfg")).size(), 1);
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());  // logged off
}

TEST_F(MergeStepsInMainWindow, AFailedWriteStopsTheMergeBeforeTheFlashWithOneMessage)
{
    Configure();
    ShowMaintenance();
    page->Merge().btnReadOldConfigClick();  // the step group stays hidden and disabled
    ASSERT_TRUE(QFile::exists(platform::DataFile(QStringLiteral("OldConfig.cfg"))));
    const QString kept = QStringLiteral("\n\"OldConfig.cfg\" is kept; the merge can be run again.");
    // Each case breaks one step and gives the flash writes expected by then. The log configuration
    // and the sequencer fail before the flash, so 0. In the flash case the write has started, so
    // 1, but 1000 busy polls outlast the 70 the program waits.
    const struct {
        const char *said;  // the step's words and the command's reason
        std::function<void()> fault;
        int flashWrites;
    } cases[] = {
        {"The log configuration could not be written to the analyzer.\nWrite Log Config. error!\nThe analyzer refused log configuration record 2.",
         [this] { model.refuseLogConfig[2] = true; }, 0},
        {"The configuration could not be stored in the analyzer's flash.\nWrite Flash fail!\nThe analyzer was still writing its flash after 70 polls.",
         [this] { model.flashBusyPolls = 1000; }, 1},
        {"The sequencer could not be written to the analyzer.",
         [this] { analyzer.SetHandler(0x3E, [](const QByteArray &) { return sim::Reply::Error(); }); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        c.fault();
        const int flashWrites = model.flashWrites;
        const qsizetype shown = dialogs->Texts().size();
        dialogs->PushResult(platform::mrYes);
        page->Merge().btnMergeFirmwareClick();
        // "Continue?", then one message that says which step failed and why.
        EXPECT_EQ(dialogs->Texts().mid(shown).join(QLatin1Char('|')).toStdString(),
                  (QStringLiteral("Have you written new Firmware? Continue?|") + QString::fromLatin1(c.said) + kept).toStdString());
        EXPECT_EQ(model.flashWrites, flashWrites + c.flashWrites);
        EXPECT_TRUE(QFile::exists(platform::DataFile(QStringLiteral("OldConfig.cfg"))));
        // The saved file, the status and the logon all stay as they were, which is what lets the
        // next case, like the user, run the merge again without reading the old configuration
        // anew.
        EXPECT_EQ(StatusFile(), QByteArray("1\n0\n0\n"));
        EXPECT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());  // still logged on
        // Asked relative to the group box, because the group itself is disabled and isEnabled
        // would be false whatever the button's own state.
        EXPECT_TRUE(page->btnMergeFirmware->isEnabledTo(page->gbUpgrade));
        // The model's faults are taken back so that the next case fails at its own step. The
        // handler for 0x3E stays, which does no harm as its case is the last.
        model.refuseLogConfig = {};
        model.flashBusyPolls = 2;
    }
}

// "Write Firmware" runs the upgrade in the page's form: no mode texts, a failed verification
// keeps the program logged on with the page's steps usable again, and a cancelled file
// dialog starts the program afresh.
TEST_F(MergeStepsInMainWindow, WriteFirmwareIsTheUpgradeInThePagesForm)
{
    ShowMaintenance();
    const QString image = platform::DataFile(QStringLiteral("new.bin"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(450, '\x5a'));
    }
    // Flips one bit of byte 20 in the blocks read back, so the image on the analyzer no longer
    // matches the file and verification fails. The size check leaves shorter replies alone.
    model.alter[reqtype::ReadImageBlock] = [](sim::Bytes &b) {
        if (b.size() > 20)
            b[20] ^= 0x01;
    };
    dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
    dialogs->PushFile(image);
    page->Merge().btnWriteFirmwareClick();
    EXPECT_EQ(dialogs->Texts().last(), QStringLiteral("Verification fail! Please Write Image again."));
    EXPECT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());  // still logged on
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("UPDATE"));
    EXPECT_TRUE(page->btnReadOldConfig->isEnabledTo(page->gbUpgrade));
    EXPECT_TRUE(page->btnMergeFirmware->isEnabledTo(page->gbUpgrade));
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
    // The upgrade's window is hidden yet still running: the page supplies the visible form. After
    // the failed verification neither the analyzer nor the program may restart.
    EXPECT_TRUE(window->UpgradeWindow()->IsRunning());
    EXPECT_EQ(model.reboots, 0);
    EXPECT_FALSE(RestartRequested);

    dialogs->PushResult(platform::mrYes);
    // The answers are used up in order: Yes to going on without an old configuration, then the
    // cancelled file choice. This time the program logs off and asks for its restart.
    dialogs->PushCancel();  // the file dialog
    page->Merge().btnWriteFirmwareClick();
    EXPECT_EQ(dialogs->Texts().last(), QStringLiteral("Upgrade firmware was terminated. Application will restart."));
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());  // logged off
    EXPECT_TRUE(RestartRequested);
}

TEST(MergeStepsCopyName, TheAnalyzersTextsCannotLeaveTheDataFolder)
{
    // Single-digit parts show that the name has no leading zeros: 2024_5_3_14_5_9, then the 42
    // milliseconds.
    const QDateTime at(QDate(2024, 5, 3), QTime(14, 5, 9, 42));
    EXPECT_EQ(MergeSteps::CopyName(QStringLiteral("A1"), QStringLiteral("North"), QStringLiteral("Hall"), at,
                                   QStringLiteral("_PreMerge.cfg")),
              QStringLiteral("A1_North_Hall_2024_5_3_14_5_9_42_PreMerge.cfg"));
    // Empty texts keep their separators, hence the three underscores in front of the year.
    EXPECT_EQ(MergeSteps::CopyName({}, {}, {}, at, QStringLiteral("_PostMerge.cfg")),
              QStringLiteral("___2024_5_3_14_5_9_42_PostMerge.cfg"));
    const char *hostile[][3] = {{"../../etc", "a/b", "c\\d"}, {"x:y*z?", "<p>|\"q\"", "tab\there\n"}, {"..", "...", "."}};
    for (const auto &texts : hostile) {
        const QString name = MergeSteps::CopyName(QString::fromLatin1(texts[0]), QString::fromLatin1(texts[1]),
                                                  QString::fromLatin1(texts[2]), at, QStringLiteral("_PreMerge.cfg"));
        EXPECT_TRUE(name.endsWith(QStringLiteral("_2024_5_3_14_5_9_42_PreMerge.cfg"))) << name.toStdString();
        // The pair of dots is searched for, not a single one, because the name's own .cfg ending
        // holds a dot.
        for (const char *bad : {"/", "\\", "..", ":", "*", "?", "<", ">", "|", "\"", "\t", "\n"})
            EXPECT_FALSE(name.contains(QString::fromLatin1(bad))) << name.toStdString();
    }
    // The limit applies to each part, so an overlong text from the analyzer cannot push the time
    // stamp or the ending out of the name.
    const QString longest = MergeSteps::CleanPart(QString(200, QLatin1Char('u')));
    EXPECT_EQ(longest.size(), MergeSteps::kMaxPart);
}

} // namespace

