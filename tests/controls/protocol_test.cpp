// The control-to-database protocol over every data-aware control, against a stand-in
// database: registration, reported values, the save sequence, change tracking, click timing.
#include <QTreeWidget>
#include <stdexcept>

#include "control_fixture.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Kradiobutton.h"
#include "controls/Kradiogroup.h"
#include "controls/Kscrollbar.h"
#include "fake_glue.h"

namespace {

// One of each data-aware control, each bound to its own point.
class ProtocolTest : public ControlsTest {
protected:
    // Sets the point id and switches database use on before the registration message is sent.
    // Returning the concrete type lets SetUp create, bind and store a control in one expression.
    template <class T>
    T *Bind(T *control, TDbId id)
    {
        control->DbId = id;
        control->UseDatabase = true;
        return control;
    }
    // The controls are children of the form, which deletes them; the raw pointers below own
    // nothing. The order of creation matters, because the tests expect writes and change reports
    // in this same order.
    void SetUp() override
    {
        ControlsTest::SetUp();
        form.setWindowTitle(QStringLiteral("Settings"));
        edit = Bind(new TKEdit(&form), 1);
        labeled = Bind(new TKLabeledEdit(&form), 0x102);
        combo = Bind(new TKComboBox(&form), 3);
        combo->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
        group = Bind(new TKRadioGroup(&form), 4);
        group->SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The two radio buttons get a parent of their own, since Qt makes radio buttons with the
        // same parent exclude each other. Both are bound to point 5: "True" selects one, and
        // "False" selects the other through its TrueValue.
        auto *pair = new QWidget(&form);
        off = Bind(new TKRadioButton(pair), 5);
        off->TrueValue = QStringLiteral("False");
        on = Bind(new TKRadioButton(pair), 5);
        check = Bind(new TKCheckBox(&form), 6);
        check32 = Bind(new TKCheckBox32(&form), 7);
        label = Bind(new TKLabel(&form), 8);
        image = Bind(new TKImage(&form), 9);
        image16 = Bind(new KTImage16(&form), 10);
        scroll = Bind(new TKScrollBar(&form), 11);
    }

    QWidget form;
    // Holds the ids this database accepts. 0x102 is the one id that does not fit in a single byte,
    // which the test of the write handler's flag relies on.
    FakeGlue glue{{1, 0x102, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    TKEdit *edit;
    TKLabeledEdit *labeled;
    TKComboBox *combo;
    TKRadioGroup *group;
    TKRadioButton *off, *on;
    TKCheckBox *check;
    TKCheckBox32 *check32;
    TKLabel *label;
    TKImage *image;
    KTImage16 *image16;
    TKScrollBar *scroll;
};

TEST_F(ProtocolTest, RegistrationBindsEveryControlOnce)
{
    std::vector<QObject *> registered;
    label->AfterRegisterDatabase = [&](QObject *sender) { registered.push_back(sender); };
    Register(&form, &glue);
    for (TDbId id : {1, 0x102, 3, 4, 6, 7, 8, 9, 10, 11})
        EXPECT_EQ(glue.ObserverCount(id), 1u) << id;
    // Two buttons share point 5, so it has two observers, while the other points have one.
    EXPECT_EQ(glue.ObserverCount(5), 2u);
    EXPECT_EQ(registered, std::vector<QObject *>{label});
    EXPECT_TRUE(edit->IsRegistered());

    // The close broadcast changes nothing.
    EXPECT_EQ(Send(&form, platform::KM_UNREGISTERDATABASE), 0);
    EXPECT_TRUE(edit->IsRegistered());
    EXPECT_EQ(glue.ObserverCount(1), 1u);
}

TEST_F(ProtocolTest, RefusedOrMissingDatabaseLeavesControlsUnbound)
{
    // This database knows no points, so each registration is refused. The event must fire
    // nevertheless, as it tells that the attempt is over and not that it succeeded.
    FakeGlue empty{{}};
    int fired = 0;
    edit->AfterRegisterDatabase = [&](QObject *) { ++fired; };
    const QString caption = QStringLiteral("Alarm on");
    check->setText(caption);
    Register(&form, &empty);
    EXPECT_EQ(fired, 1);
    for (TKDataControl *c : std::initializer_list<TKDataControl *>{edit, labeled, combo, label, scroll, check, group, on}) {
        EXPECT_FALSE(c->IsRegistered());
        // Refusal shows as an olive colour. Text controls also show a message, but the check box
        // keeps its caption, and the images go to state 2, apart from the 0 and 1 that reported
        // values give.
        EXPECT_EQ(c->Color(), QColor(128, 128, 0)) << c->Widget()->metaObject()->className();
    }
    EXPECT_EQ(edit->text(), QStringLiteral("not available"));
    EXPECT_EQ(label->text(), QStringLiteral("not available"));
    EXPECT_EQ(check->text(), caption);
    EXPECT_EQ(image->State, 2);
    EXPECT_EQ(image16->State, 2);

    // Nothing is written by a refused control.
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_TRUE(empty.puts.empty());

    // No database at all: nothing attached, the event still fires.
    QWidget other;
    auto *lone = Bind(new TKEdit(&other), 1);
    int loneFired = 0;
    lone->AfterRegisterDatabase = [&](QObject *) { ++loneFired; };
    Register(&other, nullptr);
    EXPECT_EQ(loneFired, 1);
    EXPECT_FALSE(lone->IsRegistered());
    // Without a database the control is left untouched: its text stays empty and does not become
    // "not available", unlike after a refusal.
    EXPECT_EQ(lone->text(), QString());
}

TEST_F(ProtocolTest, ReportedValuesShowInEachKindOfControl)
{
    // A watched bit is picked out of the reported number: 12 is 8 + 4, so bit 3 is set, bit 1 is
    // set in 2, and bit 8 is set in 256.
    check->WatchBitNumber = bnBit3;
    check32->WatchBitNumber = bnBit31;
    image->WatchBitNumber = bnBit1;
    image16->WatchBitNumber = bnBit8;
    std::string imageEvent;
    int stateAtEvent = -1;
    image16->OnDBPointValueChanged = [&](QObject *, const char *value) {
        imageEvent = value;
        // The state is read inside the handler to prove that the image is updated before its event
        // runs. An edit works the other way round: its handler runs first and can keep the value
        // from showing.
        stateAtEvent = image16->State;
    };
    // The value event set through the base class is the image's own event.
    TKDataControl *imageBase = image;
    int imageStateAtBaseEvent = -1;
    imageBase->OnDBPointValueChanged = [&](QObject *sender, const char *, bool &) {
        EXPECT_EQ(sender, image);
        imageStateAtBaseEvent = image->State;
    };
    auto *mirror = new QLineEdit(&form);
    scroll->setRange(0, 100);
    // Reversing mirrors the bar's position within its range, so a reported 30 puts it at 0 + 100 -
    // 30 = 70, while the associated edit still shows 30.
    scroll->ReverseAssociatedPosition = true;
    scroll->SetAssociatedControl(mirror);
    Register(&form, &glue);

    glue.Publish(1, "12.5");
    glue.Publish(0x102, "abc");
    glue.Publish(3, "2");
    glue.Publish(4, "True");
    glue.Publish(5, "True");
    glue.Publish(6, "12");
    glue.Publish(7, "4294967295");
    glue.Publish(8, "42 ppm");
    glue.Publish(9, "2");
    glue.Publish(10, "256");
    glue.Publish(11, "30");

    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
    EXPECT_EQ(labeled->text(), QStringLiteral("abc"));
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check32->isChecked());
    EXPECT_EQ(label->text(), QStringLiteral("42 ppm"));
    EXPECT_EQ(image->State, 1);
    EXPECT_EQ(imageStateAtBaseEvent, 1);
    EXPECT_EQ(image16->State, 1);
    EXPECT_EQ(stateAtEvent, 1);
    EXPECT_EQ(imageEvent, "256");
    EXPECT_EQ(scroll->value(), 70);
    EXPECT_EQ(mirror->text(), QStringLiteral("30"));

    // The other texts of each rule.
    glue.Publish(3, "x");
    glue.Publish(4, "2");
    glue.Publish(5, "False");
    // The watched bit may change after registration, as it is applied to each report when it
    // arrives. Bit 0 of 12 is clear, so the same number that checked the box now unchecks it.
    check->WatchBitNumber = bnBit0;
    glue.Publish(6, "12");
    image->WatchBitNumber = bnBit0;
    glue.Publish(9, "2");
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_TRUE(off->isChecked());
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(image->State, 0);
    glue.Publish(4, "abc");
    EXPECT_EQ(group->ItemIndex(), 0);

    // A watched bit beyond the control's mask leaves the state alone.
    check->setChecked(true);
    check->WatchBitNumber = bnBit16;
    glue.Publish(6, "0");
    EXPECT_TRUE(check->isChecked());
}

TEST_F(ProtocolTest, HandlerCanKeepAValueFromShowing)
{
    Register(&form, &glue);
    edit->OnDBPointValueChanged = [](QObject *, const char *value, bool &doDefault) {
        // The flag decides whether the control shows the value. With it false the earlier text
        // stays; the edit is not emptied.
        doDefault = std::string(value) != "hidden";
    };
    glue.Publish(1, "shown");
    glue.Publish(1, "hidden");
    EXPECT_EQ(edit->text(), QStringLiteral("shown"));

    // A handler that throws does not keep the value from the point's other observers.
    auto *second = Bind(new TKLabel(&form), 1);
    // This label was created after the form had been registered, so it needs a registration
    // message of its own, sent to it alone.
    TKMDATABASE message = RegisterDatabaseMessage(&glue);
    second->Dispatch(message);
    edit->OnDBPointValueChanged = [](QObject *, const char *, bool &) { throw std::runtime_error("page failed"); };
    glue.Publish(1, "next");
    EXPECT_EQ(second->text(), QStringLiteral("next"));
}

// A poll that reports the value an edit shows leaves the edit as it is: the user's
// selection (to copy the value) survives it; a new value replaces the text.
TEST_F(ProtocolTest, AValueTheEditShowsAlreadyIsNotSetAgain)
{
    Register(&form, &glue);
    glue.Publish(1, "12.5");
    // Setting a line edit's text drops its selection even when the text is equal, so a surviving
    // selection shows that the text was not set again.
    edit->selectAll();
    int changes = 0;
    QObject::connect(edit, &QLineEdit::textChanged, [&] { ++changes; });
    glue.Publish(1, "12.5");
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.5"));
    glue.Publish(1, "13");
    EXPECT_EQ(edit->text(), QStringLiteral("13"));
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(changes, 1);
}

TEST_F(ProtocolTest, SaveWritesEveryControlsValue)
{
    Register(&form, &glue);
    edit->setText(QStringLiteral("3.5"));
    labeled->setText(QStringLiteral("txt"));
    combo->SetItemIndex(1);
    group->SetItemIndex(2);
    on->setChecked(true);
    check->setChecked(true);
    check->TrueValue = QStringLiteral("1");
    check32->WatchBitNumber = bnBit23;
    scroll->setRange(0, 100);
    scroll->setValue(40);
    EXPECT_EQ(Save(&form), 0u);
    using Put = std::pair<TDbId, std::string>;
    // The writes come in order of creation. Only the checked radio button writes for point 5, and
    // the label and the images write nothing. The unchecked wide box writes 32 ones without bit
    // 23: 4294967295 - 8388608 = 4286578687.
    const std::vector<Put> expected{{1, "3.5"}, {0x102, "txt"}, {3, "1"}, {4, "2"}, {5, "True"},
                                    {6, "1"}, {7, "4286578687"}, {11, "40"}};
    EXPECT_EQ(glue.puts, expected);
}

// One row of the bit table: which box to use, the bit it watches, its final state and the exact
// text expected in the database.
struct BitCase {
    bool wide;
    TBitNum bit;
    bool checked;
    const char *written;
};

TEST_F(ProtocolTest, BitBoxesWriteTheirBitOrItsComplement)
{
    Register(&form, &glue);
    // A checked box writes its bit alone; an unchecked one writes the full mask without it. For
    // bit 0 in 16 bits that is 65535 - 1 = 65534, and for bit 31 in 32 bits 2147483647. With no
    // bit chosen the texts are used.
    const BitCase cases[] = {
        {false, bnBit0, false, "65534"}, {false, bnBit0, true, "1"},
        {false, bnBit15, true, "32768"}, {false, bnBit15, false, "32767"},
        {true, bnBit0, false, "4294967294"}, {true, bnBit23, false, "4286578687"},
        {true, bnBit31, true, "2147483648"}, {true, bnBit31, false, "2147483647"},
        {false, bnNone, true, "True"}, {false, bnNone, false, "False"},
    };
    for (const BitCase &c : cases) {
        // The cast gives both branches the common base type, so one loop can drive the 16-bit and
        // the 32-bit box.
        KBitCheckBox *box = c.wide ? static_cast<KBitCheckBox *>(check32) : check;
        box->WatchBitNumber = c.bit;
        // The user changed the box from what the analyzer reported.
        box->setChecked(!c.checked);
        // Takes the opposite state as the reported one, so that the following line is a real
        // change in every row.
        box->MarkReported();
        box->setChecked(c.checked);
        glue.puts.clear();
        platform::TMessage put{platform::KM_PUT, 0, 0, 0};
        // The put message goes straight to this box instead of through a save of the form, so
        // exactly one write is expected.
        box->Dispatch(put);
        ASSERT_EQ(glue.puts.size(), 1u);
        EXPECT_EQ(glue.puts[0].second, c.written) << c.wide << " bit " << c.bit << " " << c.checked;
    }
    // Beyond the 16-bit box's mask: nothing to write.
    check->WatchBitNumber = bnBit20;
    glue.puts.clear();
    platform::TMessage put{platform::KM_PUT, 0, 0, 0};
    check->Dispatch(put);
    EXPECT_TRUE(glue.puts.empty());
}

TEST_F(ProtocolTest, NothingChosenWritesNothing)
{
    Register(&form, &glue);
    // An index of -1 means that nothing is selected. Such a control skips its write without
    // failing the save, which still returns 0 and lets the remaining controls write.
    combo->SetItemIndex(-1);
    group->SetItemIndex(-1);
    on->SetChecked(false);
    off->SetChecked(false);
    EXPECT_EQ(Save(&form), 0u);
    for (const auto &put : glue.puts)
        EXPECT_TRUE(put.first != 3 && put.first != 4 && put.first != 5) << put.first << " " << put.second;
}

TEST_F(ProtocolTest, InvalidValueStopsTheSave)
{
    Register(&form, &glue);
    edit->SetDataType(dtFloat);
    edit->SetRangeEdit(true);
    edit->RangeLow = 1;
    edit->RangeHigh = 100;
    edit->setText(QStringLiteral("150"));
    // The result names the stage that stopped the save. 150 lies above the limit of 100, and since
    // no control has written, checking has to finish across the form before the first write.
    EXPECT_EQ(Save(&form), platform::KM_EDIT);
    EXPECT_TRUE(glue.puts.empty());
    EXPECT_EQ(edit->Color(), edit->AlarmColor);
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("Out of range.  Range is 1 to 100."));

    // The edit is made valid again, so the empty required combo box is now what stops the save.
    // The dialog list still holds the first message, hence the look at its last record.
    combo->Required = true;
    combo->SetItemIndex(-1);
    edit->setText(QStringLiteral("50"));
    EXPECT_EQ(Save(&form), platform::KM_EDIT);
    EXPECT_EQ(dialogs->Records().back().text, QStringLiteral("This field is required."));
    EXPECT_TRUE(glue.puts.empty());
}

TEST_F(ProtocolTest, VetoesAndGuardsKeepValuesUnwritten)
{
    Register(&form, &glue);
    // The check box comes after the edit and the combo box, yet its veto leaves their values
    // unwritten too: the form's controls are asked before any of them writes.
    check->BeforePost = [](QObject *, bool &canPost) { canPost = false; };
    EXPECT_EQ(Save(&form), platform::KM_BEFOREPOST);
    EXPECT_TRUE(glue.puts.empty());
    check->BeforePost = nullptr;

    // A read-only edit neither writes nor asks its handler; a handler can keep a write back.
    int asked = 0;
    edit->setText(QStringLiteral("5"));
    labeled->setText(QStringLiteral("typed"));
    edit->setReadOnly(true);
    edit->OnPutToDatabase = [&](QObject *, bool &, char) { ++asked; };
    char z = 0;
    // Clearing doDefault holds back this one value and is no failure: the save returns 0 and the
    // others still write. The flag received is 0x02, equal to the low byte of the id 0x102.
    labeled->OnPutToDatabase = [&](QObject *, bool &doDefault, char flag) {
        z = flag;
        doDefault = false;
    };
    combo->SetItemIndex(1);
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(z, 0x02);
    for (const auto &put : glue.puts)
        EXPECT_TRUE(put.first != 1 && put.first != 0x102) << put.first;
    EXPECT_FALSE(glue.puts.empty());

    // A control whose handler throws refuses, so the save cannot look successful.
    glue.puts.clear();
    // An exception has the same effect as a veto: the save returns the stage's code, and nothing
    // is written.
    check->BeforePost = [](QObject *, bool &) { throw std::runtime_error("broken page"); };
    EXPECT_EQ(Save(&form), platform::KM_BEFOREPOST);
    EXPECT_TRUE(glue.puts.empty());
}

TEST_F(ProtocolTest, RememberRestoreAndReportChanges)
{
    Register(&form, &glue);
    edit->ConfirmChanges = true;
    edit->FieldName = QStringLiteral("Gain");
    // No field name is set here, so the report falls back to the text of the attached label,
    // "Offset".
    labeled->ConfirmChanges = true;
    labeled->EditLabel()->setText(QStringLiteral("Offset"));
    group->ConfirmChanges = true;
    group->FieldName = QStringLiteral("Mode");
    group->setTitle(QStringLiteral("Run mode"));
    check->ConfirmChanges = true;
    check->FieldName = QStringLiteral("Alarm");
    edit->setText(QStringLiteral("1"));
    labeled->setText(QStringLiteral("a"));
    // Remembers the current values as the baseline that the report compares with and the reset
    // returns to, so it has to come before the changes below.
    EXPECT_EQ(Send(&form, platform::KM_GET), 0);
    EXPECT_EQ(edit->Color(), QColor(0, 255, 0));
    EXPECT_NE(check->Color(), QColor(0, 255, 0));

    edit->setText(QStringLiteral("2"));
    labeled->setText(QStringLiteral("b"));
    group->SetItemIndex(1);
    check->setChecked(true);
    combo->SetItemIndex(2); // changed, but not confirmed
    QTreeWidget list;
    list.setColumnCount(6);
    // The list travels as an integer in the message parameter and is filled during the call. Four
    // rows are expected, because the combo box changed without ConfirmChanges.
    Send(&form, platform::KM_REPORTCHANGES, reinterpret_cast<intptr_t>(&list));
    ASSERT_EQ(list.topLevelItemCount(), 4);
    auto line = [&](int row) {
        QStringList texts;
        for (int c = 0; c < list.columnCount(); ++c)
            texts << list.topLevelItem(row)->text(c);
        return texts;
    };
    EXPECT_EQ(line(0), (QStringList{"Settings", "Gain", "1", "2", "?", ""}));
    EXPECT_EQ(line(1), (QStringList{"Settings", "Offset", "a", "b", "?", ""}));
    // The group reports the captions of its items, not their indexes, and its title takes the
    // fifth column, moving the question mark to the sixth.
    EXPECT_EQ(line(2), (QStringList{"Settings", "Mode", "a", "b", "Run mode", "?"}));
    EXPECT_EQ(line(3), (QStringList{"Settings", "Alarm", "Off", "On", "?", ""}));

    // A null list is answered with a message to the user, not dereferenced.
    Send(&form, platform::KM_REPORTCHANGES, 0);
    EXPECT_TRUE(dialogs->Texts().contains(QStringLiteral("Invalid ListView passed to ReportChanges.")));

    // Restores the remembered values and clears the modified mark, so the edit counts as unchanged
    // afterwards.
    Send(&form, platform::KM_RESET);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(edit->Modified());
}

TEST_F(ProtocolTest, ClickHandlersRunOnEveryChangeAlsoByValue)
{
    Register(&form, &glue);
    int checkClicks = 0, onClicks = 0, offClicks = 0, groupClicks = 0;
    QObject::connect(check, &KBitCheckBox::Click, [&] { ++checkClicks; });
    QObject::connect(on, &TKRadioButton::Click, [&] { ++onClicks; });
    QObject::connect(off, &TKRadioButton::Click, [&] { ++offClicks; });
    QObject::connect(group, &TKRadioGroup::Click, [&] { ++groupClicks; });

    glue.Publish(6, "True");
    // The repeated value changes nothing and so raises no click. The first report and the later
    // uncheck make the two that are counted.
    glue.Publish(6, "True");
    check->setChecked(false);
    EXPECT_EQ(checkClicks, 2);

    glue.Publish(5, "True");
    // Only the button that becomes checked raises a click. The one switched off by the exclusion
    // stays silent, so each counter ends at 1.
    glue.Publish(5, "False");
    EXPECT_EQ(onClicks, 1);
    EXPECT_EQ(offClicks, 1);

    glue.Publish(4, "2");
    // Selecting an item from code counts as a click just like a reported value, giving two in
    // total.
    group->SetItemIndex(1);
    EXPECT_EQ(groupClicks, 2);

    // A click restores the colour of a reported error.
    check->ReportError(QStringLiteral("problem"));
    EXPECT_EQ(check->Color(), check->AlarmColor);
    check->setChecked(true);
    EXPECT_NE(check->Color(), check->AlarmColor);
}

} // namespace
