// The Factory page in the real main window, logged on to the simulated analyzer in update
// mode: the access code, the page's reads and writes, the four manufacturer actions and
// the two analog-supply frames, driven with the mouse and the keyboard.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <functional>

#include "commands/activeobjectengine.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kupdown.h"
#include "pages/common/portframe.h"
#include "pages/status/analogsupply.h"
#include "pages/status/factory.h"
#include "pages/status/statuspages.h"
#include "shell/securitychk.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"

using testsupport::Md5Hex;

namespace {

class FactoryInMainWindow : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallStatusPages();
        InstallFactoryPage();
        Build();
        page = dynamic_cast<TfraFactory *>(FrameRegistry::Instance()->Frame(page::Factory));
        ASSERT_TRUE(page);
        // Settings every check of the page accepts, so the toolbar's write goes through.
        SetFloat(1031, 12);
        SetFloat(1030, 5);
        SetFloat(1039, 12);
        SetFloat(1038, 5);
        SetValue(20, 3);
    }
    // Shows the Factory tab from another one, answering the access code.
    void ShowFactory(std::optional<QString> code)
    {
        ClickTab(page::Analysis);
        prompts->factoryCodes = {std::move(code)};
        ClickTab(page::Factory);
    }
    // A click on the upper half of an arrow.
    static void ClickUp(TKUpDown *arrow) { QTest::mouseClick(arrow, Qt::LeftButton, {}, QPoint(arrow->width() / 2, 2)); }

    TfraFactory *page = nullptr;
};

TEST_F(FactoryInMainWindow, OnlyTheRightCodeShowsTheContentAndReadsThePoints)
{
    Logon();
    struct Case {
        std::optional<QString> code;
        bool shown;
    };
    const Case cases[] = {{std::nullopt, false}, {QStringLiteral("wrong"), false}, {QStringLiteral("fact-0ry"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.value_or(QStringLiteral("(cancelled)")).toStdString());
        ShowFactory(c.code);
        analyzer.ClearRequests();
        ShowFactory(c.code);
        EXPECT_EQ(page->Kcomment->isVisible(), !c.shown);
        EXPECT_EQ(page->Sensor->isVisible(), c.shown);
        EXPECT_EQ(page->gbAnalogSupply->isVisible(), c.shown);
        EXPECT_FALSE(page->lblStream2->isVisible());
        const std::vector<int> reads = Requested({0x01, 0x32});
        if (!c.shown) {
            EXPECT_TRUE(reads.empty());
            continue;
        }
        // The page's list, the low-tape actions among it, read in one go.
        const std::vector<int> expected =
            Indexes({386, 285, 470, 471, 472, 311, 312, 313, 314, 315, 29, 20, 1031, 1029, 1030, 1027, 1203, 1039,
                     1037, 1038, 1035, 1204, 511, 512, 1688, 1689});
        std::vector<int> sortedReads = reads, sortedExpected = expected;
        std::sort(sortedReads.begin(), sortedReads.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedReads, sortedExpected);
        EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfraFactory::kScanPage);
        EXPECT_FALSE(page->fraPortX->isEnabled());
        EXPECT_TRUE(page->cbStreams->isEnabled());
        EXPECT_EQ(page->cbStreams->currentText(), QStringLiteral("4-Streams"));
        EXPECT_EQ(page->fmAnalogSupply2->edOutputVoltage->text(), QStringLiteral("12"));
    }
}

TEST_F(FactoryInMainWindow, LowTapeWritesOnlyOnTheUsersClickAndLocksItsActions)
{
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    ASSERT_FALSE(page->LowTape->isChecked());
    analyzer.ClearRequests();
    Click(page->LowTape);
    EXPECT_EQ(Writes(), Indexes({511}));
    EXPECT_EQ(Value(511), 1u);
    // The written value came back: the alarm is on, so its actions are locked.
    for (TKCheckBox *box : page->LowTapeActions)
        EXPECT_FALSE(box->isEnabled());

    // Values the analyzer reports change the box and the actions, and write nothing: on
    // this page and while another page is current.
    SetValue(511, 0);
    analyzer.ClearRequests();
    MyActiveObjectEngine::Instance().RunCommand("ExpressRead");
    EXPECT_FALSE(page->LowTape->isChecked());
    EXPECT_TRUE(page->LowTapeActions[0]->isEnabled());
    ClickTab(page::Status);
    SetValue(511, 1);
    MyActiveObjectEngine::Instance().RunCommand("ReadFull");
    EXPECT_TRUE(page->LowTape->isChecked());
    EXPECT_FALSE(page->LowTapeActions[13]->isEnabled());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(FactoryInMainWindow, ActionBitsGoOutWithTheToolbarWrite)
{
    SetValue(512, 0x0081);  // relay 1 and bit 7 (no box) set
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    ASSERT_TRUE(page->LowTapeActions[0]->isChecked());
    Click(page->LowTapeActions[0]);   // relay 1 off
    Click(page->LowTapeActions[1]);   // relay 2 on
    Click(page->LowTapeActions[8]);   // solenoid 3 on
    analyzer.ClearRequests();
    Write();
    EXPECT_EQ(Value(512), (1u << 1) | (1u << 7) | (1u << 10));
    EXPECT_EQ(Writes(), Indexes({512}));
}

TEST_F(FactoryInMainWindow, WipesAndDefaultsAskFirstAndNoChangesNothing)
{
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    struct Case {
        QToolButton *button;
        const char *named;
        std::function<bool()> untouched;
    };
    model.logMemory = sim::AnalyzerModel::Pattern(600, 3);
    model.eventMemory = sim::AnalyzerModel::Pattern(400, 5);
    const Case cases[] = {
        {page->btnWipe, "archive", [this] { return model.logMemory.size() == 600; }},
        {page->btnWipeLog, "event log", [this] { return model.eventMemory.size() == 400; }},
        {page->butWriteConfigFlash, "reset the configuration", [this] { return model.defaultsRestored == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        const size_t asked = dialogs->Records().size();
        dialogs->PushResult(platform::mrNo);
        analyzer.ClearRequests();
        Click(c.button);
        ASSERT_EQ(dialogs->Records().size(), asked + 1);
        EXPECT_TRUE(dialogs->Records().back().text.contains(QLatin1String(c.named)));
        EXPECT_EQ(dialogs->Records().back().buttons, platform::mbYesNo);
        EXPECT_EQ(analyzer.RequestCount(), 0);
        EXPECT_TRUE(c.untouched());
    }
    for (const Case &c : cases) {
        dialogs->PushResult(platform::mrYes);
        Click(c.button);
    }
    EXPECT_TRUE(model.logMemory.empty());
    EXPECT_TRUE(model.eventMemory.empty());
    EXPECT_EQ(model.defaultsRestored, 1);
}

TEST_F(FactoryInMainWindow, ResetPasswordStoresTheDefaultOrSaysWhyNot)
{
    platform::RegistryIni(QStringLiteral("Korrin"))
        .WriteString(QStringLiteral("Access"), QStringLiteral("DefaultPasswordMD5"), Md5Hex("4321"));
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    const QString file = QDir(SecurityChk::Instance()->GetDataFolder()).filePath(QStringLiteral("Passw.dat"));

    dialogs->PushResult(platform::mrNo);
    Click(page->btnResetPw);
    EXPECT_FALSE(QFile::exists(file));

    dialogs->PushResult(platform::mrYes);
    analyzer.ClearRequests();
    Click(page->btnResetPw);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QCryptographicHash::hash("4321", QCryptographicHash::Md5));
    stored.close();
    EXPECT_EQ(analyzer.RequestCount(), 0);  // nothing goes to the analyzer
    EXPECT_TRUE(SecurityChk::Instance()->CheckPassword(QStringLiteral("4321")));

    // A file that cannot be written is reported.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    dialogs->PushResult(platform::mrYes);
    Click(page->btnResetPw);
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("Passw.dat")));
}

TEST_F(FactoryInMainWindow, LoweringTheStreamCountAsksFirstNamingTheStreamsThatGo)
{
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    ASSERT_EQ(page->cbStreams->currentIndex(), 3);
    page->cbStreams->setFocus();

    dialogs->PushResult(platform::mrNo);
    QTest::keyClick(page->cbStreams, Qt::Key_Up);
    ASSERT_FALSE(dialogs->Records().empty());
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("from 4 to 3")));
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("stream 4")));
    EXPECT_EQ(page->cbStreams->currentIndex(), 3);
    Write();
    EXPECT_EQ(Value(20), 3u);

    dialogs->PushResult(platform::mrYes);
    QTest::keyClick(page->cbStreams, Qt::Key_Home);
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("streams 2, 3 and 4")));
    EXPECT_TRUE(dialogs->Records().back().text.contains(QStringLiteral("timers")));
    Write();
    EXPECT_EQ(Value(20), 0u);

    // Raising it asks nothing.
    const size_t asked = dialogs->Records().size();
    QTest::keyClick(page->cbStreams, Qt::Key_End);
    EXPECT_EQ(dialogs->Records().size(), asked);
}

TEST_F(FactoryInMainWindow, SupplyArrowsStepCountsAndCaptureWritesInOrder)
{
    SetValue(1037, 100);
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    TfmAnalogSupply *supply = page->fmAnalogSupply2;
    ASSERT_EQ(supply->edOutputRaw->text(), QStringLiteral("100"));

    // Up: the set points, their arrows and the capture are locked.
    for (QWidget *w : std::initializer_list<QWidget *>{supply->edOutputVoltage, supply->edOutputRaw, supply->KUpDown2,
                                                        supply->KUpDown4, supply->btnCaptureCalibration})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Click(supply->btnCalibrateAS1);
    ASSERT_TRUE(supply->btnCalibrateAS1->isChecked());
    EXPECT_TRUE(supply->KUpDown2->isEnabled());
    EXPECT_TRUE(supply->edOutputVoltage->isEnabled());

    // One click up on the count 100 writes 101.
    analyzer.ClearRequests();
    ClickUp(supply->KUpDown2);
    EXPECT_EQ(Value(1037), 101u);
    EXPECT_EQ(Writes(), Indexes({1037}));
    EXPECT_EQ(supply->KUpDown2->value(), 101 - 32768);

    // A count that arrived since then is where the next step starts.
    SetValue(1037, 500);
    MyActiveObjectEngine::Instance().RunCommand("ExpressRead");
    Activate();
    ASSERT_EQ(supply->edOutputRaw->text(), QStringLiteral("500"));
    ClickUp(supply->KUpDown2);
    EXPECT_EQ(Value(1037), 501u);
    EXPECT_EQ(supply->KUpDown2->value(), 501 - 32768);

    // Capture: every set point, in the analyzer's order.
    analyzer.ClearRequests();
    Click(supply->btnCaptureCalibration);
    EXPECT_EQ(Writes(), Indexes({1039, 1037, 1038, 1035}));

    // 30 V is refused by Enter and by Capture; nothing is written.
    analyzer.ClearRequests();
    Type(supply->edOutputVoltage, QStringLiteral("30"), true);
    Click(supply->btnCaptureCalibration);
    EXPECT_TRUE(Writes().empty());
    EXPECT_FLOAT_EQ(FloatValue(1039), 12.0f);

    // A voltage in range is written by Enter.
    Type(supply->edOutputVoltage, QStringLiteral("13.5"), true);
    EXPECT_EQ(Writes(), Indexes({1039}));
    EXPECT_FLOAT_EQ(FloatValue(1039), 13.5f);

    // A count that is not a whole number writes nothing.
    supply->edFailSafePos->setText(QStringLiteral("7.5"));
    analyzer.ClearRequests();
    ClickUp(supply->KUpDown4);
    EXPECT_TRUE(Writes().empty());

    // Released, everything is locked again.
    Click(supply->btnCalibrateAS1);
    EXPECT_FALSE(supply->KUpDown2->isEnabled());
    EXPECT_FALSE(supply->btnCaptureCalibration->isEnabled());
}

TEST_F(FactoryInMainWindow, Picture)
{
    SetValue(386, 16);
    SetValue(29, 4711);
    SetFloat(1688, 12.5f);
    SetValue(512, 0x0102);
    Logon();
    ShowFactory(QStringLiteral("fact-0ry"));
    Click(page->fmAnalogSupply1->btnCalibrateAS1);
    // The window at its opening size, as the user sees it.
    const testsupport::Picture shot(window.get(), QStringLiteral("factory_page.png"));
    ASSERT_TRUE(shot.Saved());
    EXPECT_TRUE(shot.ShowsText(page->edtSampleBoxCarSize, QStringLiteral("16")));
    EXPECT_TRUE(shot.ShowsText(page->RunCounter, QStringLiteral("4711")));
    EXPECT_TRUE(shot.ShowsText(page->txtColorCardMV, QStringLiteral("12.5")));
    EXPECT_TRUE(shot.ShowsText(page->cbStreams, QStringLiteral("4-Streams")));
    // The low tape sets relay 2 and solenoid 1: those boxes show ticked, relay 1's not.
    for (auto [box, ticked] : {std::pair{0, false}, {1, true}, {6, true}}) {
        TKCheckBox *check = page->LowTapeActions[static_cast<size_t>(box)];
        EXPECT_EQ(check->isChecked(), ticked) << box;
        EXPECT_TRUE(shot.ShowsWhole(check));
    }
    // Supply 1 is being calibrated: its output voltage can be typed in, supply 2's cannot
    // and looks it.
    TKEdit *calibrating = page->fmAnalogSupply1->edOutputVoltage, *locked = page->fmAnalogSupply2->edOutputVoltage;
    EXPECT_TRUE(shot.ShowsText(calibrating, QStringLiteral("12")));
    EXPECT_TRUE(shot.ShowsWhole(locked));
    const QPoint blank(calibrating->width() - 4, calibrating->height() / 2);
    const QColor base = calibrating->palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(shot.ColourAt(calibrating, blank), base);
    EXPECT_NE(shot.ColourAt(locked, blank), base);
}

} // namespace
