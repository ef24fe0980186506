// The Global page over the real database and commands against the simulated analyzer.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "config_fixture.h"
#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "commands/commandnames.h"
#include "pages/config/analyzerglobal.h"
#include "tests/pages/status/post_edits.h"
#include <QTest>

namespace {

// Tests the global settings page against the simulated analyzer: what a read shows, what goes
// back, and what stays on the page. Float points travel as 32-bit patterns, so the tests copy a
// float's bytes into an integer on the way in and back again on the way out. Alarm boxes write at
// once, the bypass timeout and trend filter go through a post of the page's edits, and the number
// of decimal places is kept in a local file. The scan page and the first activation decide whether
// alarm boxes may write, so the order of SetPage, ActivatePage and reads matters.
uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

class GlobalPage : public configtest::ConfigPageTest {
protected:
    TfraAnalyzerGlobal page;
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        Register(&page);
    }
    TfraAnalyzerGlobal::AlarmRow &Row(const char *name) { return page.Alarm(QString::fromLatin1(name)); }
    static void Type(QLineEdit *edit, const char *text) { edit->setText(QString::fromLatin1(text)); }
};

TEST_F(GlobalPage, ActivationSetsScanPageAndShowsConvertedValues)
{
    analyzer.SetText(IndexOf(0), "KX-7");
    // 386143255 is 0x17041417, and the page shows those eight hex digits. The 0 set in point 328
    // keeps all its leading zeros.
    SetValue(507, 386143255);
    // The top bit is set, and the text must still be eight plain digits with no sign.
    SetValue(500, 0xF0000000u);
    SetValue(328, 0);
    SetValue(20, 3);
    SetValue(10, 120);
    EXPECT_TRUE(page.Loading());
    Show(page);

    const std::vector<int> expected = {0,   1,   2,   10,  19,  14,  11,  18,  15,  16,  13,   277,  284,  113,  157,  461, 488,
                                       508, 507, 500, 328, 514, 513, 34,  520, 67,  142, 516,  517,  3,    302,  303,  537, 85,
                                       603, 20,  180, 462, 515, 147, 538, 604, 17,  1439, 1440, 1441, 1442, 1433, 1434, 1435};
    EXPECT_EQ(ScanList(), expected);
    EXPECT_EQ(db->GetExpressScan().GetPage(), TfraAnalyzerGlobal::kScanPage);
    EXPECT_FALSE(page.Loading());

    EXPECT_EQ(page.ledId->text(), QStringLiteral("KX-7"));
    EXPECT_EQ(page.ledPurgeTime->text(), QStringLiteral("120"));
    EXPECT_EQ(page.FirmwareVersion->text(), QStringLiteral("17041417"));
    EXPECT_EQ(page.RosettaVer->text(), QStringLiteral("F0000000"));
    EXPECT_EQ(page.SensorMVer->text(), QStringLiteral("00000000"));
    EXPECT_EQ(host.streamTexts.value(host.streamTexts.size() - 1), QStringLiteral("4-STREAMS"));

    // A count outside 0 to 3 shows nothing new.
    SetValue(20, 9);
    const qsizetype shown = host.streamTexts.size();
    Run("ExpressRead");
    EXPECT_EQ(host.streamTexts.size(), shown);
    EXPECT_EQ(page.Streams->text(), QStringLiteral("Stream 2"));
}

TEST_F(GlobalPage, BypassTimeoutShowsSecondsAndPostsMilliseconds)
{
    page.ActivatePage();
    const struct {
        float ms;
        const char *shown;
    } cases[] = {{1500, "1.5"}, {0, "0"}, {100, "0.100000001490116"}};
    // 1500 ms shows as 1.5. For 100 the result is the single-precision number nearest to 0.1,
    // printed to 15 significant digits, hence 0.100000001490116.
    for (const auto &c : cases) {
        SetValue(284, FloatBits(c.ms));
        Run("ExpressRead");
        EXPECT_EQ(page.edtBypassTimeoutActions->text(), QString::fromLatin1(c.shown)) << c.ms;
    }
    // The seconds typed go back to the analyzer as milliseconds.
    Type(page.edtBypassTimeoutActions, "2.5");
    platform::TMessage put{platform::KM_PUT, 0, 0, 0};
    // KM_PUT moves the typed text into the database as milliseconds, and WriteSinglePoint then
    // sends point 284 to the analyzer, so the put has to come first.
    platform::Broadcast(&page, put);
    configpage::WriteSinglePoint(284, nullptr);
    float written = 0;
    const uint32_t bits = Value(284);
    std::memcpy(&written, &bits, sizeof written);
    EXPECT_FLOAT_EQ(written, 2500.0f);
}

TEST_F(GlobalPage, AlarmEnableAndActionBoxesWriteAtOnceOnlyOnTheirPage)
{
    TKCheckBox *enable = Row("ckAlarmBatt").enable;
    TKCheckBox *solenoid3 = page.findChild<TKCheckBox *>(QStringLiteral("ckAlmBattS3"));
    ASSERT_NE(solenoid3, nullptr);
    SetValue(11, 0);
    SetValue(13, 0);

    // Before the first activation (the logon read) and on another page nothing is written.
    db->GetExpressScan().SetPage(2, false, true);
    solenoid3->setChecked(true);
    EXPECT_TRUE(Writes().empty());
    db->GetExpressScan().SetPage(7, false, true);
    enable->setChecked(true);
    EXPECT_TRUE(Writes().empty());

    // Points 11 and 13 are still 0, so this read unticks the two boxes ticked above while writing
    // was barred. Without that, setChecked(true) below would change nothing and no write would
    // follow.
    Show(page);
    server.ClearRequests();
    solenoid3->setChecked(true);
    // Solenoid 3 is bit 10 of the action word, as solenoids start at bit 8: 1 shifted left by 10
    // is 1024.
    EXPECT_EQ(Value(13), 1024u);
    solenoid3->setChecked(false);
    EXPECT_EQ(Value(13), 0u);
    enable->setChecked(true);
    EXPECT_EQ(Value(11), 1u);
    enable->setChecked(false);
    EXPECT_EQ(Value(11), 0u);
    // Four changes give exactly four writes, in order. A doubled write would leave the final
    // values right and show up only here.
    EXPECT_EQ(Writes(), Indexes({13, 13, 11, 11}));
}

TEST_F(GlobalPage, EnabledAlarmLocksItsActionBoxes)
{
    SetValue(537, 1);
    Show(page);
    TfraAnalyzerGlobal::AlarmRow &row = Row("SensorCal");
    EXPECT_TRUE(row.enable->isChecked());
    for (TKCheckBox *box : row.actions)
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    // The enable box has to stay free, or the user could not unlock the row again.
    EXPECT_TRUE(row.enable->isEnabled());
    // Other rows stay free; the reported clear unlocks the row again.
    EXPECT_TRUE(Row("ckAlarmBatt").actions[0]->isEnabled());
    SetValue(537, 0);
    Run("ExpressRead");
    for (TKCheckBox *box : row.actions)
        EXPECT_TRUE(box->isEnabled());
    // The hidden Low Tape row stays disabled whatever is reported.
    EXPECT_FALSE(Row("LowTape").enable->isEnabled());
}

TEST_F(GlobalPage, TapeArithmeticAndUnitSwitch)
{
    page.ActivatePage();
    Type(page.CapstanDiameter, "1");
    Type(page.AdvancePulses, "10");
    // AdvanceLength is single-precision pi times the diameter, divided by 3072, which is
    // 0.0010226... for a diameter of 1. StainWidth is that length times the 10 pulses.
    page.btnSWPAccept->click();
    EXPECT_EQ(page.AdvanceLength->text(), QStringLiteral("0.00102265388704836"));
    EXPECT_EQ(page.StainWidth->text(), QStringLiteral("0.0102265388704836"));

    TKEdit *limit = Row("TapeLength").limit;
    Type(limit, "100");
    // The click converts what is on the page: the diameter by 25.4, from 1 to 25.4000, and the
    // limit by 0.3048, from 100 to 30.48. AdvanceLength also shrinks by about 0.3048.
    page.rdMetric->click();
    EXPECT_EQ(page.CapstanDiameter->text(), QStringLiteral("25.4000"));
    EXPECT_EQ(page.AdvanceLength->text(), QStringLiteral("0.000311704876367003"));
    EXPECT_EQ(limit->text(), QStringLiteral("30.48"));
    EXPECT_EQ(page.edtTapeMeasurementUnits->text(), QStringLiteral("1"));
    EXPECT_EQ(page.CapstanLabel->text(), QStringLiteral("Capstan Diameter (mm)"));
    EXPECT_EQ(Row("TapeLength").enable->text(), QStringLiteral("Tape Length Remaining (meter)"));
    page.rdImperial->click();
    EXPECT_EQ(limit->text(), QStringLiteral("100.00"));
    EXPECT_EQ(page.CapstanDiameter->text(), QStringLiteral("1.0000"));

    // A unit reported by the analyzer selects the button and captions but converts nothing.
    SetValue(85, 1);
    SetValue(514, FloatBits(40.0f));
    Run("ExpressRead");
    EXPECT_TRUE(page.rdMetric->isChecked());
    // A reported limit appears plainly as 40, whereas a converted one is written with two
    // decimals, such as 100.00 above.
    EXPECT_EQ(limit->text(), QStringLiteral("40"));
    EXPECT_EQ(page.CapstanDiameter->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(Row("TapeLength").enable->text(), QStringLiteral("Tape Length Remaining (meter)"));

    // Text that is not a number is reported, not thrown out of the handler.
    Type(page.CapstanDiameter, "-");
    page.btnSWPAccept->click();
    // A count of one also shows that no earlier step of this test opened a dialog.
    EXPECT_EQ(dialogs->Records().size(), 1u);
}

TEST_F(GlobalPage, TrendFilterLengthClampsTypedValuesAboveTenButShowsReportedOnesAsTheyAre)
{
    page.show();
    // The digits are sent as key events, because the clamp is meant for typing: 25 becomes 10.
    QTest::keyClicks(page.TrendFilterLength, "25");
    EXPECT_EQ(page.TrendFilterLength->text(), QStringLiteral("10"));
    page.TrendFilterLength->clear();
    // A typed 0 is left standing in the box. It is the post that refuses it, with a result other
    // than 0.
    QTest::keyClicks(page.TrendFilterLength, "0");
    EXPECT_EQ(page.TrendFilterLength->text(), QStringLiteral("0"));
    EXPECT_NE(PostEdits(&page), 0);  // the user's own 0 is out of range

    // The analyzer's 25 is shown, neither clamped nor checked, and nothing is written back.
    SetValue(34, 25);
    // The read replaces the user's 0 with the reported 25, so the refused entry no longer holds up
    // the post.
    Show(page);
    EXPECT_EQ(page.TrendFilterLength->text(), QStringLiteral("25"));
    EXPECT_EQ(PostEdits(&page), 0);
    server.ClearRequests();
    Run(cmdname::WriteMain);
    EXPECT_EQ(Value(34), 25u);
    // Writing the same 25 back would satisfy the value check above, so the request log is needed
    // to show that no single-point write was sent.
    EXPECT_TRUE(Writes().empty());
}

TEST_F(GlobalPage, TapeLengthResetOnlyWhileConnectedWithText)
{
    Show(page);
    server.ClearRequests();
    host.connected = false;
    page.btnTapeReset->click();
    host.connected = true;
    Type(page.edtTapeLengthResetor, "");
    page.btnTapeReset->click();
    // One check covers both refusals: the click without a connection, and the click with an empty
    // text once the connection is back.
    EXPECT_TRUE(Writes().empty());
    Type(page.edtTapeLengthResetor, "250");
    page.btnTapeReset->click();
    // The accepted click writes point 520 at once, without a post or a write command, and the
    // typed 250 arrives as a float.
    EXPECT_EQ(Writes(), Indexes({520}));
    float written = 0;
    const uint32_t bits = Value(520);
    std::memcpy(&written, &bits, sizeof written);
    EXPECT_FLOAT_EQ(written, 250.0f);
}

TEST_F(GlobalPage, DecimalPlacesFile)
{
    const QString path = dispplace::FilePath();
    page.cbDispPlace->setCurrentIndex(3);
    // Called directly to stand in for the user's choice, since setCurrentIndex by itself is a
    // change made by the program.
    page.cbDispPlaceSelect();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("3"));
    file.close();

    // A number out of range, a missing file, text that is no number and a number too long for an
    // integer all end at 2. A trailing newline is accepted, and 0 is a valid choice, not a sign of
    // failure.
    const struct {
        const char *content;  // nullptr: no file
        int index;            // the places the Analysis page uses: 2 unless the file says 0 to 4
    } cases[] = {{"3", 3}, {"7", 2}, {nullptr, 2}, {"abc", 2}, {"99999999999999999999", 2}, {"4\n", 4}, {"0", 0}};
    for (const auto &c : cases) {
        QFile::remove(path);
        if (c.content) {
            // f is closed and its text flushed when this block ends, before ActivatePage reads the
            // file.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // Each case starts from 2, so a 3, 4 or 0 afterwards can only have come from the file.
        page.cbDispPlace->setCurrentIndex(2);
        page.ActivatePage();
        EXPECT_EQ(page.cbDispPlace->currentIndex(), c.index) << (c.content ? c.content : "(none)");
    }

    // A file that cannot be written is reported and the old one stays.
    QFile::remove(path);
    // A directory under the file's own name makes opening it for writing fail. The file has to be
    // removed first, or the directory could not be created.
    ASSERT_TRUE(QDir().mkpath(path));
    page.cbDispPlace->setCurrentIndex(1);
    page.cbDispPlaceSelect();
    // ASSERT, because the next lines index the first record, which must exist.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Error);
    EXPECT_TRUE(dialogs->Records()[0].text.contains(QStringLiteral("dispPlace.cfg")));
}

TEST_F(GlobalPage, Picture)
{
    analyzer.SetText(IndexOf(0), "KX-7");
    analyzer.SetText(IndexOf(1), "North");
    analyzer.SetText(IndexOf(2), "Unit 3");
    SetValue(507, 386143255);
    SetValue(34, 5);
    SetValue(11, 1);
    SetValue(13, 0x0103);
    SetValue(14, 1);
    SetValue(15, FloatBits(55.0f));
    SetValue(284, FloatBits(1500.0f));
    SetValue(517, 10);
    SetValue(516, FloatBits(0.001f));
    Show(page);
    const testsupport::Picture shot = Grab(&page, "config_global_page.png");
    for (auto [edit, text] : {std::pair<QWidget *, const char *>{page.ledId, "KX-7"}, {page.ledSite, "North"},
                              {page.ledLocation, "Unit 3"}, {page.FirmwareVersion, "17041417"},
                              {page.TrendFilterLength, "5"}, {page.Alarms[1].limit, "55"}})
        EXPECT_TRUE(shot.ShowsText(edit, QLatin1String(text)));
    // The battery alarm is enabled with relays 1 and 2 and solenoid 1: those boxes show
    // ticked, and the row's actions are locked and look it while the LED current's take clicks.
    const TfraAnalyzerGlobal::AlarmRow &battery = page.Alarms[0], &led = page.Alarms[2];
    // Point 13 holds 0x0103, bits 0, 1 and 8, yet the ticked boxes are actions 0, 1 and 6. A box's
    // place in the row is therefore not its bit number: solenoid 1 is box 6 but bit 8.
    for (TKCheckBox *box : {battery.enable, battery.actions[0], battery.actions[1], battery.actions[6]}) {
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(shot.ShowsWhole(box));
    }
    const QColor base = page.palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(shot.ColourAt(led.actions[2], BoxMiddle(led.actions[2])), base);
    // Box 2 of the battery row is not among the ticked ones, so the different colour comes from
    // the lock and not from a tick.
    EXPECT_NE(shot.ColourAt(battery.actions[2], BoxMiddle(battery.actions[2])), base);
}

} // namespace
