/*
 * Checks the scripted dialogs, which let a test answer questions without a user, and the
 * conversion of file filters to Qt's form. A test queues its answers first; the code under test
 * then asks through Dialogs(), and each question takes the next answer and leaves a record to look
 * at afterwards.
 */
#include <gtest/gtest.h>

#include "platform/dialogs.h"

using namespace platform;

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEverything)
{
    auto owned = std::make_unique<ScriptedDialogService>();
    // SetDialogs takes ownership, so this pointer is how the test still reaches the script. It
    // must not be used after SetDialogs(nullptr).
    ScriptedDialogService *script = owned.get();
    SetDialogs(std::move(owned));

    // The order must match the questions below: message, message box, file, text. ShowMessage
    // comes between them and takes none of these four.
    script->PushResult(mrYes);
    script->PushResult(IDNO);
    script->PushFile(QStringLiteral("/tmp/map"), 2);
    script->PushText(QStringLiteral("*abc"));

    EXPECT_EQ(Dialogs().MessageDlg(QStringLiteral("Enter update mode?"), MsgDlgType::Confirmation, mbYesNo), mrYes);
    Dialogs().ShowMessage(QStringLiteral("Done"));  // OK only: takes no answer
    EXPECT_EQ(Dialogs().MessageBox(QStringLiteral("Really?"), QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION), IDNO);
    FileDialogSpec spec;
    spec.Title = QStringLiteral("Save Modbus List");
    spec.Filter = QStringLiteral("Veltranix Modbus List (*.640mb)|*.640MB");
    spec.DefaultExt = QStringLiteral("640mb");
    ASSERT_TRUE(Dialogs().SaveDialog(spec));
    // The queued name has no extension, so DefaultExt is added: /tmp/map becomes /tmp/map.640mb.
    // The filter index 2 comes from the queued answer.
    EXPECT_EQ(spec.FileName, QStringLiteral("/tmp/map.640mb"));
    EXPECT_EQ(spec.FilterIndex, 2);
    QString value;
    ASSERT_TRUE(Dialogs().InputQuery(QStringLiteral("Set Filter (<,>,=,*,&,^)"), QStringLiteral("Value"), value));
    EXPECT_EQ(value, QStringLiteral("*abc"));
    // Script exhausted: the next question is answered "cancel", never blocks.
    EXPECT_EQ(Dialogs().MessageDlg(QStringLiteral("Again?"), MsgDlgType::Confirmation, mbYesNo), mrCancel);
    EXPECT_EQ(script->Unanswered(), 1);

    const auto &r = script->Records();
    // Six records for four answers: ShowMessage is recorded as well, and so is the last question,
    // which found the queue empty.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].kind, ScriptedDialogService::Kind::MessageDlg);
    EXPECT_EQ(r[0].buttons, unsigned(mbYesNo));
    EXPECT_EQ(r[1].text, QStringLiteral("Done"));
    EXPECT_EQ(r[2].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(r[3].file.Filter, spec.Filter);
    EXPECT_EQ(r[3].caption, QStringLiteral("Save Modbus List"));
    EXPECT_EQ(r[4].caption, QStringLiteral("Set Filter (<,>,=,*,&,^)"));
    SetDialogs(nullptr);
}

TEST(ScriptedDialogs, CancelledFileDialogLeavesTheSpec)
{
    // Called directly and not installed, so there is nothing to reset at the end.
    ScriptedDialogService script;
    script.PushCancel();
    FileDialogSpec spec;
    spec.FileName = QStringLiteral("keep");
    EXPECT_FALSE(script.OpenDialog(spec));
    EXPECT_EQ(spec.FileName, QStringLiteral("keep"));
}

TEST(Dialogs, PipeFilterBecomesQtFilterWithBothCases)
{
    // File names may be case-sensitive, so the other case is added after the pattern as given:
    // *.txt becomes *.txt *.TXT. *.* has no letters and stays single.
    EXPECT_EQ(QtFilterFromPipes(QStringLiteral("Veltranix Modbus List (*.640mb)|*.640MB")),
              QStringLiteral("Veltranix Modbus List (*.640MB *.640mb)"));
    EXPECT_EQ(QtFilterFromPipes(QStringLiteral("Text|*.txt|All|*.*")),
              QStringLiteral("Text (*.txt *.TXT);;All (*.*)"));
}
