// The main window's own access dialogs and displays as the user meets them, logged on to
// the simulated analyzer: dismissing the mode question, the password change, the outcome of
// a write in the status line, what assistive technology reads from the mode and stream
// displays and the status line, and the lamps' colours in read-only mode.
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Kstatusbar.h"
#include "pages/status/fmalarm.h"
#include "pages/status/iostatus.h"
#include "pages/status/statuspages.h"
#include "platform/settings.h"
#include "shell/accessdialogs.h"
#include "shell/securitychk.h"
#include "support/grab.h"
#include "support/mainwindow_fixture.h"
#include "support/waits.h"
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
        LogonAnswering([key](TUpdModeDlg *dialog) { QTest::keyClick(KeyTarget(dialog), key); });
    }
    void LogonAnswering(const std::function<void(TUpdModeDlg *)> &answer,
                        const std::function<void(TfrmLogon *)> &password = [](TfrmLogon *dialog) { dialog->reject(); })
    {
        WhenShown<TUpdModeDlg> mode(answer);
        WhenShown<TfrmLogon> asked(password);
        Act("tbtnLogon")->trigger();
        ASSERT_TRUE(mode.Done());
        askedPassword = asked.Done();
    }
    bool askedPassword = false;
};

const QString kPasswordCharacters = QStringLiteral(
    "A password can hold only letters, digits and signs of Western European languages (Latin-1). "
    "Please choose another password.");

TEST_F(AccessInMainWindow, DismissingTheModeQuestionChoosesReadOnlyWithoutAskingForAPassword)
{
    const std::pair<const char *, std::function<void(TUpdModeDlg *)>> dismissals[] = {
        {"Escape", [](TUpdModeDlg *dialog) { QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape); }},
        // The close box (or Alt+F4): the window system asks the window to close.
        {"close box", [](TUpdModeDlg *dialog) { dialog->windowHandle()->close(); }},
    };
    for (const auto &[name, dismiss] : dismissals) {
        SCOPED_TRACE(name);
        LogonAnswering(dismiss);
        EXPECT_FALSE(askedPassword);
        EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
        EXPECT_FALSE(Act("mnuUpdateMode")->isChecked());
        Act("tbtnLogoff")->trigger();
    }
}

// Cancel on the update-mode password box means read only, with no message: by its Cancel
// button, by Escape and by its close box, at logon and from "Others" > "Update Mode".
TEST_F(AccessInMainWindow, CancellingTheUpdatePasswordChoosesReadOnlyWithoutAMessage)
{
    const std::pair<const char *, std::function<void(TfrmLogon *)>> dismissals[] = {
        {"Cancel button",
         [](TfrmLogon *dialog) {
             QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
         }},
        {"Escape", [](TfrmLogon *dialog) { QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape); }},
        {"Escape after typing", [](TfrmLogon *dialog) {
             ::Type(dialog, QStringLiteral("master"));
             QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
         }},
        {"close box", [](TfrmLogon *dialog) { dialog->windowHandle()->close(); }},
    };
    const auto update = [](TUpdModeDlg *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
    };
    for (const auto &[name, dismiss] : dismissals) {
        SCOPED_TRACE(name);
        const qsizetype boxes = dialogs->Texts().size();
        LogonAnswering(update, dismiss);
        EXPECT_TRUE(askedPassword);
        EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
        EXPECT_FALSE(Act("mnuUpdateMode")->isChecked());

        // The same box asked for by the menu item "Others" > "Update Mode", clicked.
        {
            WhenShown<TfrmLogon> asked(dismiss);
            QMenuBar *bar = window->menuBar();
            QMenu *others = nullptr;
            for (QAction *item : bar->actions())
                if (item->text() == QLatin1String("Others"))
                    others = item->menu();
            ASSERT_TRUE(others);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(others->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(others, testsupport::kHangLimitMs));
            QTest::mouseClick(others, Qt::LeftButton, {}, others->actionGeometry(Act("mnuUpdateMode")).center());
            EXPECT_TRUE(asked.Done());
        }
        EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));
        EXPECT_FALSE(Act("mnuUpdateMode")->isChecked());
        EXPECT_EQ(dialogs->Texts().size(), boxes) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
        Act("tbtnLogoff")->trigger();
    }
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

// Under a window manager a title shows in the window's frame beside the frame's icon and
// buttons: the mode question, the password box and the password change are each as wide as
// their titles need there, so that "Select Mode..." and "Update Mode Logon" show whole.
TEST_F(AccessInMainWindow, TheAccessDialogsAreWideEnoughForTheirTitles)
{
    // The narrowest frame a title shows whole in: the title in a bold face, beside an icon
    // and three buttons each about as wide as the title bar is high.
    const auto needed = [](QWidget *dialog) {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(dialog->windowTitle()) + 4 * (metrics.height() + 4);
    };
    std::vector<std::tuple<QString, int, int>> seen;  // title, width, width needed
    const auto note = [&](QWidget *dialog) { seen.emplace_back(dialog->windowTitle(), dialog->width(), needed(dialog)); };
    {
        WhenShown<TUpdModeDlg> mode([&](TUpdModeDlg *dialog) {
            note(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
        });
        WhenShown<TfrmLogon> password([&](TfrmLogon *dialog) {
            note(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        Act("tbtnLogon")->trigger();
        ASSERT_TRUE(mode.Done() && password.Done());
    }
    WhenShown<TSetUpdPwdDlg> change([&](TSetUpdPwdDlg *dialog) {
        note(dialog);
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
    });
    Act("mnuChangePassword")->trigger();
    ASSERT_TRUE(change.Done());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<0>(seen[0]), QStringLiteral("Select Mode..."));
    EXPECT_EQ(std::get<0>(seen[1]), QStringLiteral("Update Mode Logon"));
    for (const auto &[title, width, need] : seen)
        EXPECT_GE(width, need) << title.toStdString();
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
    if (!python.waitForFinished(testsupport::kHangLimitMs) || python.exitCode() != 0)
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

// The colour a lamp shows, by its hue: what the user tells apart at a glance.
enum class Seen { Red, Green, Grey, Other };

const char *Name(Seen seen)
{
    switch (seen) {
    case Seen::Red: return "red";
    case Seen::Green: return "green";
    case Seen::Grey: return "grey";
    case Seen::Other: return "other";
    }
    return "";
}

// The colour at the middle of a lamp in a picture of the whole window.
Seen SeenAt(const QImage &shot, QWidget *window, QWidget *lamp)
{
    const QColor c = shot.pixelColor(lamp->mapTo(window, lamp->rect().center()));
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r - std::max(g, b) > 100)
        return Seen::Red;
    if (g - std::max(r, b) > 100)
        return Seen::Green;
    if (std::max({r, g, b}) - std::min({r, g, b}) < 20)
        return Seen::Grey;
    return Seen::Other;
}

TEST_F(AccessInMainWindow, ReadOnlyModeKeepsTheLampColoursOfTheStatusAndAlarmsPages)
{
    // Alarms present and absent on both pages; relay 1 on, the AC supply disconnected (a
    // grey lamp) and the DC supply connected (red).
    for (TDbId on : {407, 347, 1416, 1471, 1475})
        SetValue(on, 1);
    SetValue(380, 1);
    LogonAnswering(Qt::Key_Escape);
    ASSERT_EQ(window->ModeDisp()->text(), QStringLiteral("READ ONLY"));

    struct Lamp {
        QWidget *lamp;
        Seen seen;
    };
    auto check = [this](const std::vector<Lamp> &lamps, const char *shotName) {
        const QImage shot = window->grab().toImage();
        shot.save(testsupport::ShotsFolder() + QLatin1Char('/') + QLatin1String(shotName));
        for (const Lamp &l : lamps)
            EXPECT_STREQ(Name(SeenAt(shot, window.get(), l.lamp)), Name(l.seen)) << l.lamp->objectName().toStdString();
    };

    ClickTab(page::Status);
    auto *status = static_cast<TfrmIOStatus *>(FrameRegistry::Instance()->Frame(page::Status));
    ASSERT_TRUE(status);
    // Read-only mode disables the Status page as a whole; its lamps stay lit.
    EXPECT_FALSE(status->isEnabled());
    check({{status->KImage1, Seen::Red}, {status->RState[0], Seen::Red}, {status->RState[1], Seen::Grey},
           {status->ACPowerStatus, Seen::Grey}, {status->DCPowerStatus, Seen::Red}},
          "readonly_status_page.png");

    ClickTab(page::Alarms);
    auto *alarms = static_cast<TfrmAlarm *>(FrameRegistry::Instance()->Frame(page::Alarms));
    ASSERT_TRUE(alarms);
    check({{alarms->SystemAlarm, Seen::Red}, {alarms->Lamp(QStringLiteral("SensorTemp")), Seen::Red},
           {alarms->Lamp(QStringLiteral("SensorTempLow")), Seen::Green},
           {alarms->Lamp(QStringLiteral("imS1R2A")), Seen::Red}, {alarms->Lamp(QStringLiteral("imS1R2D")), Seen::Green},
           {alarms->Lamp(QStringLiteral("imDIOLL1")), Seen::Red}, {alarms->Lamp(QStringLiteral("imDIOHL1")), Seen::Green}},
          "readonly_alarms_page.png");
}

} // namespace
