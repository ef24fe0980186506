// The main window's own access dialogs and displays as the user meets them, logged on to
// the simulated analyzer: Escape on the mode question, the password change, the outcome of
// a write in the status line, and what assistive technology reads from the mode and stream
// displays and the status line.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/Kstatusbar.h"
#include "pages/status/statuspages.h"
#include "platform/settings.h"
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

// The digest of a password as the README's command makes it for the access settings.
QString ReadmeDigest(const QString &password)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,sys; print(hashlib.md5(sys.argv[1].encode(\"latin-1\")).hexdigest())"),
                  password});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

TEST_F(AccessInMainWindow, AFreshInstallationIsToldHowUpdateModeIsReachedFirst)
{
    // The installation's master password, its digest made as the README says.
    const QString master = QStringLiteral("Gr\u00fc\u00dfe-1");
    const QString digest = ReadmeDigest(master);
    ASSERT_EQ(digest.size(), 32);
    platform::RegistryIni(QStringLiteral("Korrin")).WriteString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"), digest);
    ASSERT_FALSE(SecurityChk::Instance()->HasPasswordFile());

    // Logs on answering "Update" and giving the password; the mode it ends in.
    auto logon = [this](const QString &password) {
        WhenShown<TUpdModeDlg> mode([](TUpdModeDlg *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
        });
        WhenShown<TfrmLogon> prompt([&password](TfrmLogon *dialog) {
            ::Type(dialog, password);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        Act("tbtnLogon")->trigger();
        EXPECT_TRUE(mode.Done() && prompt.Done());
        const QString reached = window->ModeDisp()->text();
        Act("tbtnLogoff")->trigger();
        return reached;
    };

    // No update-mode password yet: a refused one tells where the master password is set.
    EXPECT_EQ(logon(QStringLiteral("1234")), QStringLiteral("READ ONLY"));
    const QString refusal = dialogs->Texts().last();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Invalid password!\n Read Only Mode\n\nNo update-mode password has been set")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("\"MasterPasswordMD5\" in section [Access] of\n") +
                                 SecurityChk::AccessSettingsFile()))
        << refusal.toStdString();
    EXPECT_EQ(logon(master), QStringLiteral("UPDATE"));

    // Once an update-mode password is set, a wrong one gets the plain refusal.
    ASSERT_TRUE(SecurityChk::Instance()->SetPassword(QStringLiteral("K\u00e4lte-7")));
    EXPECT_EQ(logon(QStringLiteral("1234")), QStringLiteral("READ ONLY"));
    EXPECT_EQ(dialogs->Texts().last(), QStringLiteral("Invalid password!\n Read Only Mode"));
    EXPECT_EQ(logon(QStringLiteral("K\u00e4lte-7")), QStringLiteral("UPDATE"));
}

} // namespace
