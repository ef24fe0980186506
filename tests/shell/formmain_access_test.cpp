// The main window's own access dialogs and displays as the user meets them, logged on to
// the simulated analyzer: Escape on the mode question, the password change, the outcome of
// a write in the status line, and what assistive technology reads from the mode and stream
// displays and the status line.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/Kstatusbar.h"
#include "pages/status/statuspages.h"
#include "shell/accessdialogs.h"
#include "shell/securitychk.h"
#include "support/mainwindow_fixture.h"
#include "support/whenshown.h"

namespace {

using testsupport::WhenShown;

// What a screen reader announces for the widget.
QString Spoken(QWidget *widget)
{
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(widget);
    return item ? item->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Where a key pressed in the dialog goes: its focus widget, or the dialog itself before any
// of its widgets took the focus.
QWidget *KeyTarget(QWidget *dialog)
{
    return dialog->focusWidget() ? dialog->focusWidget() : dialog;
}

// Types into the dialog's focused widget key by key, as a keyboard of any layout sends them.
void Type(QWidget *dialog, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, KeyTarget(dialog), Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Fills the password change dialog by keyboard (Tab between its fields) and presses OK.
void FillPasswordChange(TSetUpdPwdDlg *dialog, const QString &oldText, const QString &newText)
{
    for (const QString &text : {oldText, newText, newText}) {
        Type(dialog, text);
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Tab);
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
}

class AccessInMainWindow : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallStatusPages();
        realPrompts = true;
        Build();
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    }
    void TearDown() override
    {
        testsupport::LiveMainWindow::TearDown();
        SecurityChk::Release();
    }
    QAction *Act(const char *name) const { return window->Action(QString::fromLatin1(name)); }
    int Shown(const QString &text) const { return static_cast<int>(dialogs->Texts().count(text)); }
    // Logs on, answering the mode question with a key.
    void LogonAnswering(Qt::Key key)
    {
        WhenShown<TUpdModeDlg> mode([key](TUpdModeDlg *dialog) { QTest::keyClick(KeyTarget(dialog), key); });
        WhenShown<TfrmLogon> password([](TfrmLogon *dialog) { dialog->reject(); });
        Act("tbtnLogon")->trigger();
        ASSERT_TRUE(mode.Done());
        askedPassword = password.Done();
    }
    bool askedPassword = false;
};

const QString kPasswordCharacters = QStringLiteral(
    "A password can hold only letters, digits and signs of Western European languages (Latin-1). "
    "Please choose another password.");

TEST_F(AccessInMainWindow, EscapeOnTheModeQuestionChoosesReadOnlyWithoutAskingForAPassword)
{
    LogonAnswering(Qt::Key_Escape);
    EXPECT_FALSE(askedPassword);
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
    EXPECT_FALSE(Act("mnuUpdateMode")->isChecked());
}

TEST_F(AccessInMainWindow, ThePasswordChangeStartsEmptyAndRefusesCharactersAPasswordCannotHold)
{
    // A password of Cyrillic letters is refused with its reason; the dialog stays open, and
    // a password it can hold then goes through.
    bool refusedAndStayed = false;
    {
        WhenShown<TSetUpdPwdDlg> change([&](TSetUpdPwdDlg *dialog) {
            FillPasswordChange(dialog, QStringLiteral("master-pw"), QStringLiteral("пароль"));
            refusedAndStayed = dialog->isVisible() && Shown(kPasswordCharacters) == 1;
            for (auto *edit : dialog->findChildren<QLineEdit *>())
                edit->clear();
            dialog->findChild<QLineEdit *>(QStringLiteral("edOldPwd"))->setFocus();
            FillPasswordChange(dialog, QStringLiteral("master-pw"), QStringLiteral("K\u00e4lte-7"));
        });
        Act("mnuChangePassword")->trigger();
        ASSERT_TRUE(change.Done());
    }
    EXPECT_TRUE(refusedAndStayed);
    EXPECT_TRUE(SecurityChk::Instance()->CheckPassword(QStringLiteral("K\u00e4lte-7")));
    EXPECT_FALSE(SecurityChk::Instance()->CheckPassword(QStringLiteral("пароль")));

    // Opened again, the dialog shows none of what the last person typed.
    QStringList texts;
    WhenShown<TSetUpdPwdDlg> again([&texts](TSetUpdPwdDlg *dialog) {
        for (const char *name : {"edOldPwd", "edNewPwd1", "edNewPwd2"})
            texts << dialog->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
    });
    Act("mnuChangePassword")->trigger();
    ASSERT_TRUE(again.Done());
    EXPECT_EQ(texts, (QStringList{QString(), QString(), QString()}));
}

TEST_F(AccessInMainWindow, DisplaysAndStatusLineAreReadByTheirCurrentText)
{
    EXPECT_EQ(Spoken(window->ModeDisp()), QStringLiteral("OFF LINE"));
    LogonAnswering(Qt::Key_Escape);
    EXPECT_EQ(Spoken(window->ModeDisp()), QStringLiteral("READ ONLY"));
    EXPECT_FALSE(window->StreamDisp()->text().trimmed().isEmpty());
    EXPECT_EQ(Spoken(window->StreamDisp()), window->StreamDisp()->text());

    auto *clockPanel = window->StatusLine()->findChild<QLabel *>(QStringLiteral("Panel3"));
    ASSERT_TRUE(clockPanel);
    EXPECT_FALSE(clockPanel->text().isEmpty());
    EXPECT_EQ(Spoken(clockPanel), clockPanel->text());
}

} // namespace
