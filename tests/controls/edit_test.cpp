// The data-aware edit: key filter, validation, error reports, Enter, leaving, help.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "control_fixture.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "controls/Kstatusbar.h"
#include "fake_glue.h"
#include "support/commalocale.h"

namespace {

// Exercises TKEdit as a field on a page: single characters pass a filter chosen by the data type,
// the whole text is validated later, and a refusal shows in the status bars or, without one, in a
// box. Validation is reached through direct calls, Enter, loss of focus and the broadcast save.
// The EditTest cases share a form with one edit and a panelled status bar, while the base fixture
// scripts the dialogs and counts the beeps. A fake database stands behind the edit where the type
// of the bound point matters. The last test covers the placing of a labelled edit's caption.
struct KeyCase {
    TDataType type;
    const char *accepted;
    const char *rejected;
};

class EditTest : public ControlsTest {
protected:
    // A form with a panelled status bar and one edit.
    void SetUp() override
    {
        // The base set-up goes first, so dialogs and beeps are already caught when the controls
        // are made.
        ControlsTest::SetUp();
        auto *layout = new QVBoxLayout(&form);
        edit = new TKEdit(&form);
        layout->addWidget(edit);
        bar = new TKStatusBar(&form);
        bar->AddPanel(100);
        bar->AddPanel(50);
        layout->addWidget(bar);
    }
    // The form is the Qt parent of the edit and the bar and deletes them, so the raw pointers
    // below are not freed by the fixture.
    QWidget form;
    TKEdit *edit = nullptr;
    TKStatusBar *bar = nullptr;
};

TEST_F(EditTest, KeyFilterFollowsDataType)
{
    const KeyCase cases[] = {
        {dtText, "aZ-.,;e\x16", ""},
        {dtSciNot, "0123456789.+-eE", "a,x \x16"},
        {dtFloat, "0123456789.+-", "eE,x\x16\x03"},
        {dtPosFloat, "0123456789.", "+-eE"},
        {dtInt, "0123456789+-", ".eE"},
        {dtPosInt, "0123456789", "-+.e"},
    };
    for (const KeyCase &c : cases) {
        // Each character of the string is one case. An empty string, as in the rejected column of
        // dtText, gives no cases.
        for (const char *p = c.accepted; *p; ++p)
            EXPECT_TRUE(TKEdit::KeyAccepted(c.type, *p)) << c.type << " '" << *p << "'";
        for (const char *p = c.rejected; *p; ++p)
            EXPECT_FALSE(TKEdit::KeyAccepted(c.type, *p)) << c.type << " '" << *p << "'";
        // Backspace (8) and Enter (13) must pass for every type, or a numeric field could be
        // neither corrected nor confirmed from the keyboard.
        EXPECT_TRUE(TKEdit::KeyAccepted(c.type, 8));
        EXPECT_TRUE(TKEdit::KeyAccepted(c.type, 13));
        // For dtText the condition is false before KeyAccepted is called, so this line demands
        // nothing of text fields.
        EXPECT_FALSE(c.type != dtText && TKEdit::KeyAccepted(c.type, 0xE9)) << "codes above 127 are no digits";
    }
}

TEST_F(EditTest, RejectedKeysBeepAndAreDropped)
{
    edit->SetDataType(dtPosInt);
    // The minus is the one character dtPosInt refuses here: it is dropped with one beep, and the 3
    // after it still goes in.
    Type(edit, QStringLiteral("12-3"));
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
    EXPECT_EQ(beeps, 1);
    Key(edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));

}

TEST_F(EditTest, DeleteAndTheEditingShortcutsWorkInNumericFields)
{
    // The keys as the platform sends them: QTest's events, and the X11 texts (Delete with
    // U+007F, Ctrl+letter with its control character) that a real keyboard gives.
    for (const bool x11Texts : {false, true}) {
        SCOPED_TRACE(x11Texts ? "X11 texts" : "QTest events");
        // In the X11 form these keys carry control characters such as 0x03 and 0x16, which
        // KeyAccepted refuses for dtFloat. They work only if the edit recognises the key itself
        // before it filters the text.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char *x11Text) {
            if (x11Texts)
                Key(edit, key, QString::fromLatin1(x11Text), modifiers);
            else
                QTest::keyClick(edit, key, modifiers);
        };
        // The first pass ends with two beeps counted, so the second has to start from zero.
        beeps = 0;
        edit->SetDataType(dtFloat);
        edit->setText(QStringLiteral("125"));
        // The cursor stands between 1 and 2, so Delete removes the 2 and leaves "15".
        edit->setCursorPosition(1);
        press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
        EXPECT_EQ(edit->text(), QStringLiteral("15"));

        press(Qt::Key_A, Qt::ControlModifier, "\x01");
        EXPECT_EQ(edit->selectedText(), QStringLiteral("15"));
        press(Qt::Key_C, Qt::ControlModifier, "\x03");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("15"));
        press(Qt::Key_X, Qt::ControlModifier, "\x18");
        EXPECT_EQ(edit->text(), QString());
        // QLineEdit's setText clears the undo history, so the steps to undo are those made since
        // "125" was set; the latest is the cut.
        press(Qt::Key_Z, Qt::ControlModifier, "\x1a");
        EXPECT_EQ(edit->text(), QStringLiteral("15"));

        // A paste goes in only when the field's filter takes all of it.
        edit->setText(QStringLiteral("1"));
        // Puts the cursor behind the 1 with nothing selected, so a paste appends instead of
        // replacing.
        edit->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("-2.5"));
        press(Qt::Key_V, Qt::ControlModifier, "\x16");
        // The filter looks at characters only: "1-2.5" is no number, yet each of its characters is
        // allowed in a dtFloat field. Refusing such a text is left to validation.
        EXPECT_EQ(edit->text(), QStringLiteral("1-2.5"));
        EXPECT_EQ(beeps, 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("7x"));
        // The 7 alone would be allowed, but the x makes the whole paste fail, with one beep for
        // all of it.
        press(Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(edit->text(), QStringLiteral("1-2.5"));
        EXPECT_EQ(beeps, 1);
        // The change of type leaves the text already in the field alone. It does change what may
        // be pasted: "-3" would pass for dtFloat, but dtPosInt has no minus.
        edit->SetDataType(dtPosInt);
        QGuiApplication::clipboard()->setText(QStringLiteral("-3"));
        // Shift+Insert is the second paste key and has to go through the same check as Ctrl+V.
        press(Qt::Key_Insert, Qt::ShiftModifier, "");
        EXPECT_EQ(edit->text(), QStringLiteral("1-2.5"));
        EXPECT_EQ(beeps, 2);
    }
}

// One row of the validation table. Where range is false, low and high are 0 and must have no
// effect: "1e5" passes with both at 0.
struct ValidationCase {
    TDataType type;
    bool required;
    bool range;
    // The bounds are floats. 0.1f is slightly more than 0.1, about 0.1000000015, so the text "0.1"
    // compared as a double would fall below its own bound; rounded to float first, it is equal and
    // passes.
    float low, high;
    const char *text;
    const char *message; // expected panel-0 text; empty when valid
};

TEST_F(EditTest, ValidationReportsOneErrorAtATime)
{
    const ValidationCase cases[] = {
        {dtFloat, true, false, 0, 0, "", "This field is required."},
        {dtFloat, false, false, 0, 0, "", ""},
        {dtText, true, false, 0, 0, "abc", ""},
        {dtFloat, false, true, 1, 100, "0.5", "Out of range.  Range is 1 to 100."},
        {dtFloat, false, true, 1, 100, "1", ""},
        {dtFloat, false, true, 1, 100, "100", ""},
        {dtFloat, false, true, 1, 100, "100.5", "Out of range.  Range is 1 to 100."},
        {dtFloat, false, true, 1, 100, "1.2.3", "Invalid number"},
        {dtInt, false, false, 0, 0, "-", "Invalid number"},
        {dtInt, false, false, 0, 0, "+-5", "Invalid number"},
        {dtFloat, false, true, -10, 10, "-+5", "Invalid number"},
        {dtSciNot, false, false, 0, 0, "1e5", ""},
        {dtSciNot, false, false, 0, 0, "2E-3", ""},
        // A typed bound is in range: the number is compared in the bound's precision.
        {dtFloat, false, true, 0.1f, 10, "0.1", ""},
        {dtFloat, false, true, 0.1f, 10, "0.09", "Out of range.  Range is 0.1 to 10."},
        {dtFloat, false, true, 0.1f, 0.3f, "0.3", ""},
        {dtFloat, false, true, -5, 5, "1e300", "Out of range.  Range is -5 to 5."},
    };
    // Runs the whole table once; where is added to the trace, so a failure tells which locale it
    // happened in.
    auto check = [&](const char *where) {
        for (const ValidationCase &c : cases) {
            SCOPED_TRACE(std::string(c.text) + where);
            // A new edit for each row keeps colour and settings from leaking into the next. As a
            // child of the form it finds the form's status bar.
            TKEdit e(&form);
            e.SetDataType(c.type);
            e.Required = c.required;
            e.SetRangeEdit(c.range);
            e.RangeLow = c.low;
            e.RangeHigh = c.high;
            e.setText(QString::fromUtf8(c.text));
            // The marker shows who touched the panel: Refusal must leave "old" standing, while
            // DoEdits replaces it with the message or, for a valid text, empties it.
            bar->SetPanelText(0, QStringLiteral("old"));
            // The reason alone, nothing reported.
            EXPECT_EQ(e.Refusal(), QString::fromUtf8(c.message));
            EXPECT_EQ(bar->PanelText(0), QStringLiteral("old"));
            const bool expectError = *c.message != 0;
            // DoEdits returns true when there is an error, not when the text is good.
            EXPECT_EQ(e.DoEdits(), expectError);
            EXPECT_EQ(bar->PanelText(0), expectError ? QString::fromUtf8(c.message) : QString());
            EXPECT_EQ(e.Color() == e.AlarmColor, expectError);
        }
    };
    check("");
    // The same texts and messages on a comma-decimal desktop.
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.Ok());
    check(" (comma locale)");
    // The form has a status bar, so none of the refusals opened a box.
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(EditTest, AnEditThatWritesANumberPointTakesOnlyANumber)
{
    // Catalogue type codes: 0 single-precision, 2 unsigned 16-bit, 6 signed 8-bit, 13 text.
    struct PointCase {
        // The type of the bound point, which is separate from the edit's own data type: a dtText
        // edit on a point of type 2 must still hold a number from 0 to 65535.
        int pointType;
        TDataType type;
        bool readOnly;
        const char *text;
        const char *message;
    };
    const PointCase cases[] = {
        // Emptied: the point would take it as 0.
        {2, dtPosInt, false, "", "Enter a number."},
        {0, dtFloat, false, "", "Enter a number."},
        {0, dtText, false, "", "Enter a number."},
        // A key filter that lets letters through does not make them a number.
        {2, dtText, false, "abc", "Invalid number"},
        {2, dtText, false, "70000", "Out of range.  Range is 0 to 65535."},
        {6, dtText, false, "-129", "Out of range.  Range is -128 to 127."},
        {0, dtFloat, false, "1000000000000000000000000000000000000000",
         "Out of range.  Range is -3.4028235E38 to 3.4028235E38."},
        {0, dtFloat, false, "-0.5", ""},
        // Texts, and edits that write nothing, are left as they are.
        {13, dtText, false, "", ""},
        {13, dtText, false, "abc", ""},
        {2, dtPosInt, true, "", ""},
        {2, dtText, true, "Sequencer Off", ""},
    };
    for (const PointCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.pointType) + " \"" + c.text + "\"");
        // Each case gets its own page, so the broadcasts of Register and Save reach this one edit.
        QWidget page;
        auto *e = new TKEdit(&page);
        e->DbId = 7;
        e->UseDatabase = true;
        e->SetDataType(c.type);
        e->setReadOnly(c.readOnly);
        FakeGlue glue{{7}};
        // The type is entered before Register, so the edit finds it when it binds.
        glue.types[7] = c.pointType;
        Register(&page, &glue);
        // A value has to be reported before the text is changed. Without it the edit counts as not
        // yet filled, as the end of this test shows, and an empty text would not be refused.
        glue.Publish(7, "12");
        e->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(e->Refusal(), QString::fromUtf8(c.message));
        // Save returns the message that was refused. A bad text must stop it at KM_EDIT, before
        // KM_PUT is sent.
        EXPECT_EQ(Save(&page), *c.message ? platform::KM_EDIT : 0u);
        // A put is expected only from an edit that is valid and not read-only.
        EXPECT_EQ(glue.puts.empty(), *c.message || c.readOnly);
    }
    // Unbound, an edit leaves an empty text to its page; bound, what it showed before any
    // value was reported is no entry: it neither refuses nor writes.
    edit->SetDataType(dtPosInt);
    // An empty dtPosInt edit is fine while it is unbound and not Required.
    EXPECT_EQ(edit->Refusal(), QString());
    FakeGlue glue{{0}};
    glue.types[0] = 2;
    edit->UseDatabase = true;
    Register(&form, &glue);
    // Nothing was published, so the empty text passes although a point of type 2 needs a number.
    EXPECT_EQ(Save(&form), 0u);
    EXPECT_TRUE(glue.puts.empty());
}

TEST_F(EditTest, ErrorGoesToEveryStatusBarOrBelowTheControl)
{
    // A plain QStatusBar has no panels, so the error is shown there as its current message.
    auto *second = new QStatusBar(&form);
    edit->Required = true;
    const QColor normal = edit->Color();
    EXPECT_TRUE(edit->DoEdits());
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("This field is required."));
    EXPECT_EQ(second->currentMessage(), QStringLiteral("This field is required."));
    // Two bars show the error, but it beeps once.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(edit->Color(), QColor(255, 255, 0));

    // An accepted key restores the colour and empties the message panels.
    Key(edit, Qt::Key_A, QStringLiteral("a"));
    // The key clears the alarm by itself; no new validation is called for.
    EXPECT_EQ(edit->Color(), normal);
    EXPECT_EQ(bar->PanelText(0), QString());
    EXPECT_EQ(second->currentMessage(), QString());

    // Without a status bar the error comes in a box.
    QWidget bare;
    auto *lone = new TKEdit(&bare);
    lone->SetDataType(dtInt);
    // setText goes past the key filter; typed, the x would have been dropped from a dtInt field.
    lone->setText(QStringLiteral("x"));
    EXPECT_TRUE(lone->DoEdits());
    // A count of one also shows that the error above, which had status bars to go to, opened no
    // box.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("Invalid number"));
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Error);
}

TEST_F(EditTest, WarningAsksAndYesRestoresTheColour)
{
    const QColor normal = edit->Color();
    // The answer is queued before the call, because the scripted dialog service takes it as soon
    // as the warning asks.
    dialogs->PushResult(platform::mrNo);
    EXPECT_FALSE(edit->ReportWarning(QStringLiteral("Large value")));
    // After No the field stays marked; only Yes gives the normal colour back.
    EXPECT_EQ(edit->Color(), edit->AlarmColor);
    dialogs->PushResult(platform::mrYes);
    EXPECT_TRUE(edit->ReportWarning(QStringLiteral("Large value")));
    EXPECT_EQ(edit->Color(), normal);
    EXPECT_EQ(dialogs->Records().back().text, QStringLiteral("Large value\n\nContinue?"));
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Warning);
    EXPECT_EQ(bar->PanelText(0), QString());
    // Each of the two warnings beeped, whatever the answer was.
    EXPECT_EQ(beeps, 2);
}

TEST_F(EditTest, ErrorBringsNestedTabPagesForward)
{
    QWidget window;
    auto *outer = new QTabWidget(&window);
    outer->addTab(new QWidget, QStringLiteral("first"));
    auto *outerPage = new QWidget;
    outer->addTab(outerPage, QStringLiteral("second"));
    auto *inner = new QTabWidget(outerPage);
    inner->addTab(new QWidget, QStringLiteral("a"));
    auto *innerPage = new QWidget;
    inner->addTab(innerPage, QStringLiteral("b"));
    auto *e = new TKEdit(innerPage);
    e->Required = true;
    // Both tab widgets show their first page while the edit sits on the second page of each, so it
    // is hidden twice over.
    outer->setCurrentIndex(0);
    inner->setCurrentIndex(0);

    // The window has not been shown yet. The report has to show it and select the right page at
    // both levels, or the user could not see the marked field.
    e->ReportError(QStringLiteral("This field is required."));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(outer->currentWidget(), outerPage);
    EXPECT_EQ(inner->currentWidget(), innerPage);
}

TEST_F(EditTest, EnterRunsThePageHandlerOnlyForAValidText)
{
    int calls = 0;
    // The handler is given the key as a character; 13 is Enter.
    edit->OnKeyPress = [&](QObject *, char &key) {
        if (key == 13)
            ++calls;
    };
    edit->SetDataType(dtFloat);
    edit->setText(QStringLiteral("1.2.3"));
    // "1.2.3" consists of allowed characters, so only the validation run by Enter can stop it
    // before the page handler is called.
    Key(edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("Invalid number"));

    edit->setText(QStringLiteral("1.5"));
    Key(edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bar->PanelText(0), QString());
    EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
}

TEST_F(EditTest, LeavingValidatesOnceAndNeverLoops)
{
    int exits = 0;
    QObject::connect(edit, &TKEdit::exited, [&] { ++exits; });
    // With both edits invalid, each could take the focus back from the other without end.
    auto *other = new TKEdit(&form);
    other->SetDataType(dtInt);
    other->setText(QStringLiteral("bad too"));
    edit->SetDataType(dtInt);
    edit->setText(QStringLiteral("x"));
    // The window is shown and activated, and its events are processed, so that setFocus leads to
    // real focus events.
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();
    edit->setFocus();
    QCoreApplication::processEvents();

    // Moving to the other (also invalid) edit: the first reports, takes the focus back, and
    // the other's focus loss caused by that does not start a second report.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(beeps, 1);
    // An edit that fails validation keeps the focus, so exited is not emitted.
    EXPECT_EQ(exits, 0);

    // A window (an error box) taking the focus is no exit.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(edit, &lost);
    EXPECT_EQ(beeps, 1);

    edit->setText(QStringLiteral("7"));
    // The event is sent straight to the edit, which makes it handle a Tab exit without the focus
    // really moving.
    QFocusEvent tabbed(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &tabbed);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(EditTest, F1AsksForTheHelpContext)
{
    Key(edit, Qt::Key_F1);
    // No help file has been set yet, so F1 leaves no request behind.
    EXPECT_TRUE(platform::Help().Requests().empty());

    platform::Help().SetHelpFile(QStringLiteral("/nonexistent/help.hlp"));
    edit->HelpContextTERVO = 321;
    Key(edit, Qt::Key_F1);
    ASSERT_EQ(platform::Help().Requests().size(), 1u);
    const platform::HelpRequest &request = platform::Help().Requests().back();
    EXPECT_EQ(request.context, 321u);
    EXPECT_EQ(request.command, platform::HELP_CONTEXTPOPUP);
    EXPECT_EQ(request.file, QStringLiteral("/nonexistent/help.hlp"));
    // The request is recorded, but the opener installed by the fixture was not called for this
    // file.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EditTest, DataTypeAndRangeSettersGuardEachOther)
{
    // A new edit has a text type, so the range is refused with a message and stays off.
    edit->SetRangeEdit(true);
    EXPECT_FALSE(edit->RangeEdit());
    EXPECT_EQ(dialogs->Texts(), QStringList{QStringLiteral("RangeEdit only valid for numeric DataType")});

    edit->SetDataType(dtFloat);
    edit->SetRangeEdit(true);
    // Cancel must leave both settings as they were. Changing only one would pair a text type with
    // a numeric range.
    dialogs->PushResult(platform::mrCancel);
    edit->SetDataType(dtText);
    EXPECT_EQ(edit->DataType(), dtFloat);
    EXPECT_TRUE(edit->RangeEdit());
    // OK changes both together: the type becomes dtText and the range is switched off.
    dialogs->PushResult(platform::mrOk);
    edit->SetDataType(dtText);
    EXPECT_EQ(edit->DataType(), dtText);
    EXPECT_FALSE(edit->RangeEdit());
    EXPECT_EQ(dialogs->Records().back().text, QStringLiteral("Must turn off RangeEdit for non-numeric DataType.  Continue?"));
}

// A labelled edit's caption stays where a layout puts it, also a layout nested in the
// form's own; without a layout it follows the edit, just above it.
TEST(LabeledEditCaption, LayoutsKeepItAndOtherwiseItFollowsTheEdit)
{
    QWidget form;
    auto *grid = new QGridLayout(&form);
    auto *row = new QHBoxLayout;
    auto *nested = new TKLabeledEdit(&form);
    nested->EditLabel()->setText(QStringLiteral("Supply 1 Description:"));
    // The caption is a widget of its own and is added to the row separately, ahead of the edit.
    row->addWidget(nested->EditLabel());
    row->addWidget(nested);
    grid->addLayout(row, 0, 0);
    form.resize(400, 100);
    form.show();
    // Lets the layouts run; before that the geometries compared below are not the final ones.
    QApplication::processEvents();
    // The caption ends left of the edit and, by the next check, is centred on the same height.
    EXPECT_LT(nested->EditLabel()->geometry().right(), nested->x());
    EXPECT_EQ(nested->EditLabel()->geometry().center().y(), nested->geometry().center().y());

    QWidget loose;
    auto *free = new TKLabeledEdit(&loose);
    loose.resize(200, 100);
    loose.show();
    // No layout holds this edit, so the caption has to follow the move: same left edge at 10, and
    // its bottom above 50.
    free->move(10, 50);
    EXPECT_EQ(free->EditLabel()->x(), 10);
    EXPECT_LT(free->EditLabel()->geometry().bottom(), 50);
}

} // namespace
