// The Maintenance page in the real main window, logged on in update mode to the simulated
// analyzer: the entry warning and scan list, direct control switched by the user only,
// switches written, confirmed and read back, and direct control ended whenever the page
// is left.
#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "commands/polling.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kimage.h"
#include "controls/Klabelededit.h"
#include "controls/Kupdown.h"
#include "database/database.h"
#include "livelink.h"
#include "pages/status/aocalibration.h"
#include "pages/status/boardtester.h"
#include "pages/status/lampicons.h"
#include "pages/status/maintenancepages.h"
#include "pages/status/statuspages.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "simanalyzer.h"
#include "support/grab.h"
#include "support/quickcommands.h"
#include "support/updatemode.h"

namespace {

class UpdatePrompts : public AccessPrompts {
public:
    Mode AskMode() override { return Mode::Other; }
    std::optional<QString> AskPassword(const QString &) override { return QStringLiteral("master-pw"); }
    std::optional<NewPassword> AskNewPassword() override { return std::nullopt; }
};

constexpr uint16_t kBypasses[12] = {342, 447, 344, 449, 1059, 1061, 1063, 1065, 1067, 1069, 1071, 1073};

class MaintenanceInMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = testsupport::ScriptedUpdateMode("master-pw");
        InstallStatusPages();
        InstallMaintenancePage();
        TFormMainOptions options;
        options.connection = &connection;
        options.services = &services;
        options.clockTick = std::make_unique<platform::ManualTick>();
        options.startTick = std::make_unique<platform::ManualTick>();
        options.prompts = std::make_unique<UpdatePrompts>();
        window = std::make_unique<TFormMain>(std::move(options));
        window->show();
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
        window->tbtnLogonClick();
        ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
        page = dynamic_cast<TfraBoardTester *>(FrameRegistry::Instance()->Frame(page::Maintenance));
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        window.reset();
        ResetPageFactories();
        platform::SetDialogs(nullptr);
        PollingHalted = false;
    }

    void ShowMaintenance()
    {
        window->SetActivePage(page::Maintenance);
        ASSERT_EQ(FrameRegistry::Instance()->ActivePageIndex(), page::Maintenance);
    }
    void Click(QAbstractButton *button)
    {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Switches direct control on as the user does, answering the warning.
    void DirectControlOn()
    {
        dialogs->PushResult(platform::mrYes);
        Click(page->DirectControlEnable);
        ASSERT_EQ(model.ValueOf(332), 1u);
    }
    // Requests of one type for one point id, in order: ('r'ead or 'w'rite, id).
    std::vector<std::pair<char, uint16_t>> PointRequests() const
    {
        std::vector<std::pair<char, uint16_t>> out;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const QByteArray &b = r.block;
            if (b.size() < 4 || (b[1] != 0x01 && b[1] != 0x04))
                continue;
            const int index = static_cast<uint8_t>(b[2]) | static_cast<uint8_t>(b[3]) << 8;
            for (uint16_t id : {332, 333, 334, 335, 336, 337, 338, 339})
                if (model.IndexOf(id) == index)
                    out.emplace_back(b[1] == 0x04 ? 'w' : 'r', id);
        }
        return out;
    }
    int WritesOf(uint16_t id) const
    {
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
        EXPECT_EQ(model.ValueOf(332), 0u);
        for (uint16_t id : kBypasses)
            EXPECT_EQ(model.ValueOf(id), 0u) << "bypass point " << id;
    }

    // A float point's value on the analyzer.
    float FloatOf(uint16_t id) const
    {
        const uint32_t bits = model.ValueOf(id);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The ids written, in order, among the ids given.
    std::vector<uint16_t> WrittenIds(std::initializer_list<uint16_t> among) const
    {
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
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Direct control on, and frame f's calibrate toggle down.
    TfraAOCalibration *Calibrating(int f)
    {
        ShowMaintenance();
        DirectControlOn();
        TfraAOCalibration *frame = page->fraAOCalibration[static_cast<size_t>(f)];
        Click(frame->btnCalibrateAO1);
        return frame;
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    testsupport::QuickConnection connection;
    testsupport::QuickServices services;
    sim::SimAnalyzer analyzer;
    sim::AnalyzerModel &model = sim::Model(analyzer);
    std::unique_ptr<TFormMain> window;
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
    analyzer.ClearRequests();
    dialogs->PushResult(platform::mrNo);
    Click(page->DirectControlEnable);
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("You have selected Direct Board Control Mode.")));
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
    EXPECT_EQ(WritesOf(332), 0);
    EXPECT_FALSE(page->ckRelay[0]->isEnabled());

    DirectControlOn();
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
    const std::vector<std::pair<char, uint16_t>> expected = {{'w', 336}, {'r', 333}, {'r', 336}};
    EXPECT_EQ(PointRequests(), expected);
    EXPECT_EQ(model.ValueOf(336), 1u);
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
    ASSERT_EQ(model.ValueOf(344), 1u);  // output 2's raw bypass
    ASSERT_EQ(model.ValueOf(448), 6000u);

    window->SetActivePage(page::Status);
    ExpectNothingForced();
    EXPECT_FALSE(page->DirectControlEnable->isChecked());
    EXPECT_FALSE(page->DirectControlActive());
}

TEST_F(MaintenanceInMainWindow, ClosingTheWindowEndsDirectControl)
{
    ShowMaintenance();
    DirectControlOn();
    TfraAOCalibration *frame = page->fraAOCalibration[0];
    Click(frame->btnCalibrateAO1);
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
    QTimer::singleShot(0, frame, [&] { Click(frame->btnCaptureCalibration); });
    window->tbtnPollClick();
    analyzer.ClearFaults();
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
    EXPECT_EQ(frame->edScaledZero->text(), QStringLiteral("5714"));
    EXPECT_EQ(WrittenIds({447, 342, 446}), (std::vector<uint16_t>{447, 342, 446}));
    EXPECT_EQ(model.ValueOf(446), 5714u);
    EXPECT_EQ(model.ValueOf(342), 1u);

    struct Case {
        const char *meter;
        const char *count;
        const char *why;
    };
    const Case refused[] = {{"0", "6000", "Please input Meter Reading."},
                            {"-4", "6000", "Please input Meter Reading."},
                            {"0.01", "6000", "outside 0 to 65535"}};
    for (const Case &c : refused) {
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
        ASSERT_EQ(TfraAOCalibration::FractionText(percent), QString::number(percent / 100.0, 'g', 15)) << percent;
        ASSERT_EQ(FloatOf(1062), static_cast<float>(percent / 100.0)) << percent;
    }
    EXPECT_EQ(frame->ledTestRaw->text(), QStringLiteral("20"));
    EXPECT_EQ(model.ValueOf(1061), 1u);  // output 3's factory bypass
    EXPECT_EQ(model.ValueOf(1059), 0u);
}

TEST_F(MaintenanceInMainWindow, CountArrowsFollowTheToggleAndDriveTheOutput)
{
    TfraAOCalibration *frame = Calibrating(0);
    EXPECT_TRUE(frame->KUpDown1->isEnabled());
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
    EXPECT_EQ(frame->edScaledZero->text(), QStringLiteral("6002"));
    EXPECT_EQ(WrittenIds({342, 446}), (std::vector<uint16_t>{342, 446, 446}));
    EXPECT_EQ(model.ValueOf(446), 6002u);

    // Switching direct control off releases the toggle and disables the arrows.
    Click(page->DirectControlEnable);
    EXPECT_FALSE(frame->btnCalibrateAO1->isChecked());
    EXPECT_FALSE(frame->KUpDown1->isEnabled());
    EXPECT_EQ(model.ValueOf(342), 0u);
}

} // namespace
