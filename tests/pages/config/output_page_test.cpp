// The Outputs page over the real database and commands against the simulated analyzer.
#include <QPushButton>

#include "config_fixture.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "database/analogoutput.h"
#include "pages/config/output.h"

namespace {

// Gives each test a page that has been built but not yet activated. The source collection is
// filled before the page exists, and teardown runs in reverse: the page is deleted before the
// collection it draws on is released, and the base fixture goes last.
class OutputPage : public configtest::ConfigPageTest {
protected:
    TfraOutput *page = nullptr;
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        AnalogOutputCollection::Instance()->Fill();
        page = new TfraOutput;
        Register(page);
    }
    void TearDown() override
    {
        delete page;
        AnalogOutputCollection::Release();
        ConfigPageTest::TearDown();
    }
    // Turns a position in the source list into that source's point number. The analyzer side holds
    // the point number while the combo works with the position, so tests need this to set or check
    // a value.
    int SourceId(int listIndex) { return AnalogOutputCollection::Instance()->PointOfIndex(listIndex); }
};

TEST_F(OutputPage, ActivationFillsSourcesOnceScansAndWarnsEveryTime)
{
    // Construction alone leaves the combos empty; the first activation fills them and drops the
    // pending flag.
    EXPECT_TRUE(page->RefillPending());
    EXPECT_EQ(page->Analog[0].parameter->count(), 0);
    page->ActivatePage();
    EXPECT_FALSE(page->RefillPending());
    const int sources = AnalogOutputCollection::Instance()->Count();
    ASSERT_GT(sources, 3);
    for (const auto &ao : page->Analog)
        EXPECT_EQ(ao.parameter->count(), sources);
    EXPECT_EQ(page->Analog[5].parameter->itemText(1),
              QString::fromStdString(AnalogOutputCollection::Instance()->At(1)->description));

    // The comparison depends on order: three points for each digital output in turn, then the
    // fourth point of all fourteen, then four points per analog output, then point 20. That makes
    // 42 + 14 + 24 + 1 = 81 entries.
    std::vector<int> expected;
    const int digital[14][4] = {{247, 248, 292, 410},   {249, 250, 293, 411},   {251, 252, 294, 412},
                                {253, 254, 295, 413},   {955, 956, 296, 414},   {957, 958, 297, 415},
                                {255, 256, 1043, 1129}, {257, 258, 1044, 1130}, {259, 260, 1045, 1131},
                                {261, 262, 1046, 1132}, {963, 964, 1047, 1133}, {965, 966, 1048, 1134},
                                {967, 968, 1049, 1135}, {969, 970, 1050, 1136}};
    for (const auto &d : digital)
        expected.insert(expected.end(), {d[0], d[1], d[2]});
    for (const auto &d : digital)
        expected.push_back(d[3]);
    // For n = 1 this adds 1197, 1246, 1245, 1247, and for n = 6 it adds 1202, 1261, 1260, 1262.
    // The middle two run in descending order.
    for (int n = 1; n <= 6; ++n)
        expected.insert(expected.end(), {1196 + n, 1243 + 3 * n, 1242 + 3 * n, 1244 + 3 * n});
    expected.push_back(20);
    EXPECT_EQ(ScanList(), expected);
    EXPECT_EQ(db->GetExpressScan().GetPage(), TfraOutput::kScanPage);

    // A second activation has nothing left to fill but must still warn, so the warning is expected
    // twice.
    page->ActivatePage();
    const QString warning = QStringLiteral(
        "Changing parameters in Outputs Page may affect operation of the analyzer.\n"
        "It is recommended that any change in this page be done by authorised personal only.");
    EXPECT_EQ(Warnings(), QStringList({warning, warning}));
}

TEST_F(OutputPage, AcknowledgeClearsTheLatchThenRereads)
{
    // 1133 is the fourth point of Digital[10]. It is set before the page is shown so that the
    // first read already finds the latch on.
    SetValue(1133, 1);
    Show(*page);
    EXPECT_EQ(TfraOutput::IconIndex(page->Digital[10].latchState), TfraOutput::kLatchedIcon);
    EXPECT_EQ(TfraOutput::IconIndex(page->Digital[0].latchState), TfraOutput::kNotLatchedIcon);
    // Drops the traffic caused by showing the page, so that the checks below see only what the
    // click sends.
    server.ClearRequests();
    QPushButton *s5 = page->findChild<QPushButton *>(QStringLiteral("btnLatch13"));
    ASSERT_EQ(s5, page->Digital[10].acknowledge);
    EXPECT_EQ(s5->text(), QStringLiteral("Latch S5"));
    s5->click();
    EXPECT_EQ(Writes(), Indexes({1133}));
    EXPECT_EQ(Value(1133), 0u);
    // The write, then the page read.
    const std::vector<int> types = SentTypes();
    // Stops the test here if fewer than two requests were sent, because types[1] is read below.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types.front(), 0x04);
    EXPECT_NE(types[1], 0x04);
    EXPECT_EQ(TfraOutput::IconIndex(page->Digital[10].latchState), TfraOutput::kNotLatchedIcon);
}

TEST_F(OutputPage, ParameterFollowsSourcePointAndPostsIt)
{
    Show(*page);
    // 1247 belongs to Analog[0] and 1250 to Analog[1], from 1244 + 3n with n = 1 and 2.
    SetValue(1247, static_cast<uint32_t>(SourceId(2)));
    SetValue(1250, 0xFFFF);  // names no source: the combo shows the number its own way
    Run("ExpressRead");
    EXPECT_EQ(page->Analog[0].parameter->currentIndex(), 2);
    EXPECT_EQ(page->Analog[1].parameter->currentIndex(), -1);

    page->Analog[0].parameter->setCurrentIndex(3);
    // The new choice has to be posted by the page's controls before the point is written; the
    // write names only the point and carries no value.
    platform::TMessage put{platform::KM_PUT, 0, 0, 0};
    platform::Broadcast(page, put);
    configpage::WriteSinglePoint(1247, nullptr);
    EXPECT_EQ(Value(1247), static_cast<uint32_t>(SourceId(3)));
}

TEST_F(OutputPage, RefillKeepsTheChosenSources)
{
    // Reported before the list was ever filled (the logon read), and chosen by the user.
    SetValue(1247, static_cast<uint32_t>(SourceId(2)));
    // Narrows the scan to one point and reads it while the combo has no items, so the page must
    // remember the reported source until activation fills the list.
    db->GetExpressScan().Clear();
    db->GetExpressScan().AddPoint(1247);
    db->ScanPage(false);
    page->ActivatePage();
    EXPECT_EQ(page->Analog[0].parameter->currentIndex(), 2);
    // This choice is neither posted nor written, so the refill can only keep it by carrying over
    // the combo's own selection.
    page->Analog[2].parameter->setCurrentIndex(4);
    page->RefillAnalogOutputFunctions();
    EXPECT_EQ(page->Analog[0].parameter->currentIndex(), 2);
    EXPECT_EQ(page->Analog[2].parameter->currentIndex(), 4);
}

TEST_F(OutputPage, StreamCountShowsOnlyAfterFirstActivation)
{
    // The stored value is one less than the number displayed: 2 gives "3-STREAMS".
    SetValue(20, 2);
    db->GetExpressScan().Clear();
    db->GetExpressScan().AddPoint(20);
    db->ScanPage(false);
    EXPECT_TRUE(host.streamTexts.isEmpty());
    Show(*page);
    // Exactly one text is expected, so the earlier read must not add a second. It goes to the
    // host, and the page's own label stays empty.
    EXPECT_EQ(host.streamTexts, QStringList({QStringLiteral("3-STREAMS")}));
    EXPECT_TRUE(page->lblStream2->text().isEmpty());
}

TEST_F(OutputPage, Picture)
{
    analyzer.SetText(IndexOf(247), "ALARM");
    analyzer.SetText(IndexOf(1197), "H2S");
    // 248, 292 and 410 are the remaining points of Digital[0]. Digital[1] is left alone as the
    // contrast for the lamp check.
    SetValue(248, 1);
    SetValue(292, 1);
    SetValue(410, 1);
    SetValue(1247, static_cast<uint32_t>(SourceId(1)));
    Show(*page);
    const testsupport::Picture shot = Grab(page, "config_outputs_page.png");
    const TfraOutput::DigitalOutput &relay1 = page->Digital[0], &relay2 = page->Digital[1];
    EXPECT_TRUE(shot.ShowsText(relay1.name, QStringLiteral("ALARM")));
    EXPECT_TRUE(shot.ShowsText(page->Analog[0].description, QStringLiteral("H2S")));
    EXPECT_TRUE(shot.ShowsText(page->Analog[0].parameter, QStringLiteral("Stream 1: Zero")));
    // Relay 1 fails safe on and latches, and it is latched: its lamp is red, relay 2's not.
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{relay1.failSafeOn, relay1.latchEnable}) {
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(shot.ShowsWhole(box));
    }
    // Accepts a range of reds instead of one exact shade: (200, 60, 60) passes, while (180, 0, 0)
    // fails because the limit itself is excluded.
    const auto red = [](const QColor &c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    EXPECT_TRUE(red(shot.ColourAt(relay1.latchState))) << shot.ColourAt(relay1.latchState).name().toStdString();
    EXPECT_FALSE(red(shot.ColourAt(relay2.latchState))) << shot.ColourAt(relay2.latchState).name().toStdString();
}

} // namespace
