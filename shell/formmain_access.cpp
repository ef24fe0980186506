// Logon and logoff, the access modes (read only, update) and the password change.
#include "shell/formmain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTabWidget>

#include "commands/commandnames.h"
#include "database/communications.h"
#include "database/database.h"
#include "platform/dialogs.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"
#include "shell/securitychk.h"
#include "shell/wait.h"

using namespace formmainparts;

void TFormMain::ReadOnlyMode()
{
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(false);
    Action(QStringLiteral("mnuReboot"))->setEnabled(false);
    modeDisp_->setText(QStringLiteral("READ ONLY"));
    StateMgr::Instance()->SetBusy();
}

void TFormMain::UpdateMode()
{
    SecurityChk::Instance()->SetReadOnly(false);
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(true);
    Action(QStringLiteral("mnuReboot"))->setEnabled(true);
    StateMgr::Instance()->SetUpdateMode();
    modeDisp_->setText(QStringLiteral("UPDATE"));
    StateMgr::Instance()->SetIdle();
}

bool TFormMain::PasswordAccepted(const QString &text)
{
    return StateMgr::Instance()->IsTableKnown() && SecurityChk::Instance()->CheckPassword(text);
}

namespace {

// The refusal of an update-mode password at logon. Until "Passw.dat" exists only the master
// password opens update mode, so a new installation is told what that is and where it is set.
QString PasswordRefusal()
{
    QString text = QStringLiteral("Invalid password!\n Read Only Mode");
    if (StateMgr::Instance()->IsTableKnown() && !SecurityChk::Instance()->HasPasswordFile())
        text += QStringLiteral(
                    "\n\nNo update-mode password has been set on this computer yet: until one is, only the "
                    "installation's master password opens update mode. The master password is set as the MD5 "
                    "digest \"MasterPasswordMD5\" in section [Access] of\n%1\n(the README shows how to make "
                    "it). Once in update mode, \"Others\" > \"Change Password\" (with the master password as "
                    "the old one) sets the update-mode password.")
                    .arg(QDir::toNativeSeparators(SecurityChk::AccessSettingsFile()));
    return text;
}

} // namespace

void TFormMain::tbtnLogonClick()
{
    SetActivePage(page::Analysis);
    StopPolling(false);
    busy_->FollowLinkProgress();
    TAdvProgressBar *bar = Wait()->Progress;
    bar->setMaximum(coreCreated_ ? DataBase::Instance()->CountReadAllRequests() + 12 : 12);
    bar->SetSteps(1);
    busy_->ShowProgressWait();
    // A logon against an analyzer that does not answer can be given up: Cancel ends the
    // transaction that waits, and the logon with it. Afterwards the link takes transactions
    // again, unless the program is closing (it cancels the link before it presses Cancel).
    auto pressed = std::make_shared<bool>(false);
    if (coreCreated_)
        busy_->OfferCancel([pressed] {
            if (Communications::Instance()->IsUserCancel())
                return;
            *pressed = true;
            Communications::Instance()->SetUserCancel(true);
        });
    // The logon begins: its button and the off-line tools are disabled until it ends.
    LinkState::Instance().Set(LinkStatus::LoggingOn);

    Run(cmdname::Logon);
    if (*pressed)
        Communications::Instance()->SetUserCancel(false);

    if (!Connected()) {
        busy_->HideWait();
        return;
    }
    busy_->HideWait();
    ShowAnalyzerBypass();
    if (prompts_->AskMode() == AccessPrompts::Mode::ReadOnly) {
        ReadOnlyMode();
    } else if (const auto password = prompts_->AskPassword(QStringLiteral("Update Mode Logon")); !password) {
        ReadOnlyMode();
    } else if (!password->isEmpty() && PasswordAccepted(*password)) {
        UpdateMode();
    } else {
        // An empty password is refused like a wrong one: a connected program always
        // ends in a mode of its own.
        platform::Dialogs().MessageDlg(PasswordRefusal(), platform::MsgDlgType::Warning, platform::mbOK);
        ReadOnlyMode();
    }
    UpdateTabVisibility();
    Action(QStringLiteral("mnuUpdateMode"))->setEnabled(true);

    const int active = FrameRegistry::Instance()->ActivePageIndex();
    if (active == page::Analysis) {
        OnPage(page::Analysis, [&](ShellPage &analysis) { analysis.ActivatePage(); });
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
        StateMgr::Instance()->SetBusy();
    } else if (active == page::Alarms || active == page::AnalogInput || active == page::Status) {
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
    } else {
        for (const char *name : {"tbtnPoll", "tbtnSave", "tbtnSaveAs", "tbtnOpen"})
            Enable(QString::fromLatin1(name), true);
    }
    bar->SetSteps(10);
    bar->setMaximum(100);
}

void TFormMain::tbtnLogoffClick()
{
    // A download in progress ends as its Cancel button ends it: at once, quietly, keeping
    // what came; the logoff then runs once it has returned.
    busy_->CancelPressed();
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    EndDirectControl();
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(false);
    Run(cmdname::Logoff);
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
    ShowOffLine();
}

// The displays and menu of a window with no analyzer behind it.
void TFormMain::ShowOffLine()
{
    modeDisp_->setText(kOffLine);
    streamDisp_->setText(QStringLiteral(" "));
    Action(QStringLiteral("mnuUpdateMode"))->setEnabled(false);
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(false);
    Enable(QStringLiteral("tbtnComm"), true);
    Enable(QStringLiteral("tbtnUpgrade"), true);
    busy_->FollowLinkProgress();
}

void TFormMain::mnuUpdateModeClick()
{
    // The action has already inverted its tick.
    QAction *item = Action(QStringLiteral("mnuUpdateMode"));
    if (item->isChecked()) {
        const auto password = prompts_->AskPassword(QStringLiteral("Update Mode Logon"));
        if (!password)
            ReadOnlyMode();
        else if (password->isEmpty())
            item->setChecked(false);
        else if (PasswordAccepted(*password))
            UpdateMode();
        else
            ReadOnlyMode();
    } else {
        ReadOnlyMode();
    }
    UpdateTabVisibility();
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StateMgr::Instance()->SetBusy();
}

void TFormMain::mnuChangePasswordClick()
{
    const auto change = prompts_->AskNewPassword();
    if (!change)
        return;
    SecurityChk *check = SecurityChk::Instance();
    if (!check->CheckPassword(change->oldText)) {
        platform::Dialogs().MessageDlg(QStringLiteral("Old password is invalid. Please try again."),
                                       platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    if (!check->SetPassword(change->newText)) {
        QString text = QStringLiteral("The new password could not be stored; the old password stays.");
        if (!check->WriteError().isEmpty())
            text += QStringLiteral("\n\n") + check->WriteError();
        platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
    }
}

void TFormMain::UpdateTabVisibility()
{
    // A tab the mode hides is taken out of the bar rather than hidden in it: the tab bar scrolls
    // wrongly while its last tab is hidden (the current tab goes to the right end and the tabs
    // after it out of reach). Shown tabs keep their page order.
    const int limit = Action(QStringLiteral("mnuUpdateMode"))->isChecked() ? 4 : 2;
    const auto shown = [limit](const QWidget *sheet) { return sheet->property("Tag").toInt() < limit; };
    // A current page that goes is left for the nearest shown one before it, so no page that is
    // about to go is shown on the way.
    if (QWidget *current = pageControl_->currentWidget(); current && !shown(current)) {
        QWidget *before = nullptr;
        for (QWidget *sheet : sheets_) {
            if (sheet == current)
                break;
            if (shown(sheet))
                before = sheet;
        }
        if (before)
            pageControl_->setCurrentWidget(before);
    }
    int position = 0;
    for (QWidget *sheet : sheets_) {
        const int tab = pageControl_->indexOf(sheet);
        if (!shown(sheet)) {
            if (tab >= 0)
                pageControl_->removeTab(tab);
            continue;
        }
        if (tab < 0)
            pageControl_->insertTab(position, sheet, sheet->property("caption").toString());
        ++position;
    }
}
