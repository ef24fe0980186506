// The Inputs-DRY and Inputs-WET pages over the real database and commands against the
// simulated analyzer.
#include <QGroupBox>

#include "config_fixture.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "pages/config/discreteinputs.h"

namespace {

// Drives the dry and wet input pages side by side on one database, one scan list and one simulated
// analyzer. Values set in the analyzer reach the pages through a read, while a box or button
// changed by a test is expected to arrive at the analyzer at once, without a separate write
// command. Whether a control may write depends on the current scan page and, for some controls, on
// an earlier activation. Both pages follow the stream count, whichever of them is shown.
class DiscreteInputs : public configtest::ConfigPageTest {
protected:
    TfraIO dry;
    TfrmInput2 wet;
    void SetUp() override
    {
        ConfigPageTest::SetUp();
        Register(&dry);
        Register(&wet);
    }
    template <class T>
    T *Child(QWidget &page, const char *name)
    {
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks can only be used in
        // functions that return void.
        T *w = page.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(DiscreteInputs, ActivationSetsScanListPageAndWarnsEveryTime)
{
    // Each input gives six ids in the order name, enable, audit, polarity, run selector, actions;
    // dry input 1 is 264, 263, 533, 540, 442, 265. Four inputs and the stream count 20 make 25
    // entries.
    const struct {
        DiscreteInputPage *page;
        int scanPage;
        std::vector<int> ids;
        const char *firstLine;
    } cases[] = {
        {&dry, 4, {264, 263, 533, 540, 442, 265, 267, 266, 534, 541, 443, 268, 270, 269, 535, 542, 444, 271, 273, 272, 536, 543, 458, 274, 20},
         "Changing parameters in Inputs-DRY Page may affect operation of the analyzer."},
        {&wet, 13, {974, 971, 973, 972, 976, 975, 980, 977, 979, 978, 982, 981, 986, 983, 985, 984, 988, 987, 992, 989, 991, 990, 994, 993, 20},
         "Changing parameters in Inputs-WET Page may affect operation of the analyzer."},
    };
    for (const auto &c : cases) {
        // The dry page's warnings are still on record when the wet page's turn comes, so only
        // those added from here on are compared.
        const qsizetype before = Warnings().size();
        EXPECT_TRUE(c.page->Loading());
        // Activated twice on purpose: the scan list must be rebuilt and not grow, while the
        // warning must appear again.
        c.page->ActivatePage();
        c.page->ActivatePage();
        EXPECT_EQ(ScanList(), c.ids);
        EXPECT_EQ(db->GetExpressScan().GetPage(), c.scanPage);
        EXPECT_FALSE(c.page->Loading());
        const QString text = QString::fromLatin1(c.firstLine) +
                             QStringLiteral("\nIt is recommended that any change in this page be done by authorised personal only.");
        EXPECT_EQ(Warnings().mid(before), QStringList({text, text}));
    }
}

TEST_F(DiscreteInputs, StreamCountHidesRunSelectorsOfMissingStreams)
{
    // Point 20 holds the stream count less one: 1 means two streams, 3 means four.
    SetValue(20, 1);
    Show(dry);
    EXPECT_EQ(host.streamTexts.last(), QStringLiteral("2-STREAMS"));
    // isHidden reports an explicit hide, so it works on a page that is not on screen, where
    // isVisible would be false for every box.
    const auto hidden = [&](DiscreteInputPage &page) {
        int n = 0;
        for (const auto &input : page.Inputs)
            for (int i = 0; i < 20; ++i)
                if (input.runSelector[i]->isHidden()) {
                    EXPECT_GE(i, 10) << "a box of stream 1 or 2 was hidden";
                    ++n;
                }
        return n;
    };
    // Boxes 10 to 19 of an input belong to streams 3 and 4, so with two streams 4 inputs x 10
    // boxes = 40 are hidden.
    EXPECT_EQ(hidden(dry), 40);
    EXPECT_EQ(hidden(wet), 40);  // the other page follows the same point
    SetValue(20, 3);
    Run("ExpressRead");
    EXPECT_EQ(hidden(dry), 0);
    EXPECT_EQ(host.streamTexts.last(), QStringLiteral("4-STREAMS"));
    SetValue(20, 7);
    Run("ExpressRead");
    EXPECT_EQ(hidden(dry), 0);
    EXPECT_EQ(host.streamTexts.last(), QStringLiteral("4-STREAMS"));
}

TEST_F(DiscreteInputs, EnabledInputIsLockedButNameStaysEditable)
{
    SetValue(266, 1);  // input 2 enabled
    Show(dry);
    const DiscreteInputPage::Input &input = dry.Inputs[1];
    EXPECT_TRUE(input.enable->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{input.polarityGroup, input.runSelectorGroup, input.actionsGroup, input.audit})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    const QColor greyed = dry.palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor black = dry.palette().color(QPalette::Active, QPalette::WindowText);
    // If the palette gave both states one colour, the colour checks below would prove nothing.
    ASSERT_NE(greyed, black);
    EXPECT_EQ(input.actions[3]->palette().color(QPalette::WindowText), greyed);
    EXPECT_TRUE(input.enable->isEnabled());
    EXPECT_TRUE(input.name->isEnabled());
    EXPECT_TRUE(dry.Inputs[0].actionsGroup->isEnabled());

    SetValue(266, 0);
    Run("ExpressRead");
    EXPECT_TRUE(input.actionsGroup->isEnabled());
    EXPECT_EQ(input.actions[3]->palette().color(QPalette::WindowText), black);

    // The page disabled as a whole (read-only mode) shows its boxes greyed, not editable.
    dry.setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(input.actions[3]), static_cast<QWidget *>(input.polarityOn)})
        EXPECT_EQ(w->palette().color(QPalette::WindowText), greyed) << w->objectName().toStdString();
}

TEST_F(DiscreteInputs, BoxesWriteTheirBitsAtOnce)
{
    SetValue(442, 0);
    SetValue(993, 0);
    Show(dry);
    server.ClearRequests();
    auto *ref1 = Child<TKCheckBox32>(dry, "chkRunSelectorSRR2_1");  // stream 2 Ref1, input 1
    ref1->setChecked(true);
    // This box is bit 8 of the run selector word: 1 shifted left by 8 is 256.
    EXPECT_EQ(Value(442), 256u);
    ref1->setChecked(false);
    EXPECT_EQ(Value(442), 0u);

    Show(wet);
    server.ClearRequests();
    auto *solenoid8 = Child<TKCheckBox>(wet, "chkDIAS8_8");
    solenoid8->setChecked(true);
    // Solenoid 8 is bit 15 of the action word: 1 shifted left by 15 is 32768.
    EXPECT_EQ(Value(993), 32768u);
    solenoid8->setChecked(false);
    EXPECT_EQ(Value(993), 0u);

    // Polarity has to read as on first, since clicking a radio button that is already chosen
    // changes nothing.
    SetValue(972, 1);
    Run("ExpressRead");
    server.ClearRequests();
    Child<TKRadioButton>(wet, "PolarityOff5")->click();
    EXPECT_EQ(Value(972), 0u);
    Child<TKCheckBox>(wet, "DiscreteInputAudit6")->setChecked(true);
    EXPECT_EQ(Value(979), 1u);
    EXPECT_EQ(Writes(), Indexes({972, 979}));
}

TEST_F(DiscreteInputs, NothingIsWrittenWhileAnotherPageIsCurrentOrBeforeFirstShow)
{
    // Before the first show only Enable and Alarm write, and only on their own page.
    db->GetExpressScan().SetPage(TfraIO::kScanPage, false, true);
    Child<TKCheckBox32>(dry, "chkRunSelectorSNR1_1")->setChecked(true);
    Child<TKRadioButton>(dry, "PolarityOff1")->click();
    EXPECT_TRUE(Writes().empty());
    Child<TKCheckBox>(dry, "chkDIEnable1")->setChecked(true);
    EXPECT_EQ(Writes(), Indexes({263}));

    Show(dry);
    // Both pages are now activated and the wet one is current, so the dry page's edits are held
    // back by the scan page alone.
    Show(wet);
    server.ClearRequests();
    Child<TKCheckBox>(dry, "chkDIAR1_1")->setChecked(true);
    Child<TKCheckBox>(dry, "DiscreteInputAudit2")->setChecked(true);
    Child<TKRadioButton>(dry, "PolarityOn3")->click();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DiscreteInputs, Picture)
{
    analyzer.SetText(IndexOf(264), "PUMP");
    SetValue(263, 1);
    // 0x0301 has bits 0, 8 and 9 set: relay 1 and solenoids 1 and 2.
    SetValue(265, 0x0301);
    SetValue(442, 0x21);
    SetValue(540, 1);
    SetValue(20, 2);
    Show(dry);
    const testsupport::Picture shot = Grab(&dry, "config_inputs_dry_page.png");
    EXPECT_TRUE(shot.ShowsText(Child<TKLabeledEdit>(dry, "edDI1Name"), QStringLiteral("PUMP")));
    // Input 1 is enabled, active on, and drives relay 1 and solenoids 1 and 2: those boxes
    // show ticked.
    for (const char *name : {"chkDIEnable1", "PolarityOn1", "chkDIAR1_1", "chkDIAS1_1", "chkDIAS2_1"}) {
        auto *box = Child<QAbstractButton>(dry, name);
        EXPECT_TRUE(box->isChecked()) << name;
        EXPECT_TRUE(shot.ShowsWhole(box));
    }
    // An enabled input's actions are locked and look it; input 2's take clicks.
    TKCheckBox *locked = Child<TKCheckBox>(dry, "chkDIAR3_1"), *free = Child<TKCheckBox>(dry, "chkDIAR3_2");
    const QColor base = free->palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(shot.ColourAt(free, BoxMiddle(free)), base);
    EXPECT_NE(shot.ColourAt(locked, BoxMiddle(locked)), base);
}

} // namespace
