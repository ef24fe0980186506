/*
 * Turns the answers to the password prompts into a mode and keeps three places in step: the flag
 * in SecurityChk, the state manager, and the window's menu items and mode text. ReadOnlyMode() and
 * UpdateMode() make the full switch, and the logon and the menu click choose between them.
 * EndSession(), ShowOffLine() and Apply() touch just some of those places. The remaining prompts
 * check or replace a password and leave the mode as it is.
 */
#include "shell/accessmodes.h"

#include <QAction>
#include <QDir>
#include <QLabel>

#include "platform/dialogs.h"
#include "shell/securitychk.h"
#include "shell/statemgr.h"

namespace {

const QString kUpdateModeLogon = QStringLiteral("Update Mode Logon");

// The refusal of an update-mode password at logon. Until "Passw.dat" exists only the master
// password opens update mode, so a new installation is told what that is and where it is set.
QString PasswordRefusal()
{
    QString text = QStringLiteral("Invalid password!\n Read Only Mode");
    // With no table known, PasswordAccepted() refuses whatever was typed, so the hint about the
    // master password would name the wrong cause and is left out.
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

// The controls are borrowed and used without a null check, so the three pointers must be set and
// stay valid while the modes are used.
AccessModes::AccessModes(std::unique_ptr<AccessPrompts> prompts, Controls controls)
    : prompts_(std::move(prompts)), controls_(controls)
{
}

void AccessModes::ReadOnlyMode()
{
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
    // setChecked() emits toggled() but not triggered(), so a tick set in code does not count as a
    // user's click.
    controls_.updateMode->setChecked(false);
    controls_.reboot->setEnabled(false);
    controls_.modeDisplay->setText(QStringLiteral("READ ONLY"));
    StateMgr::Instance()->SetBusy();
}

void AccessModes::UpdateMode()
{
    SecurityChk::Instance()->SetReadOnly(false);
    controls_.updateMode->setChecked(true);
    controls_.reboot->setEnabled(true);
    StateMgr::Instance()->SetUpdateMode();
    controls_.modeDisplay->setText(QStringLiteral("UPDATE"));
    StateMgr::Instance()->SetIdle();
}

// While the state manager knows no table, even the right password is refused here.
// ConfirmUpdateMode() and ChangePassword() do without this condition.
bool AccessModes::PasswordAccepted(const QString &text) const
{
    return StateMgr::Instance()->IsTableKnown() && SecurityChk::Instance()->CheckPassword(text);
}

void AccessModes::ChooseAtLogon()
{
    if (prompts_->AskMode() == AccessPrompts::Mode::ReadOnly) {
        ReadOnlyMode();
    } else if (const auto password = prompts_->AskPassword(kUpdateModeLogon); !password) {
        ReadOnlyMode();
    } else if (!password->isEmpty() && PasswordAccepted(*password)) {
        UpdateMode();
    } else {
        // An empty password is refused like a wrong one: a connected program always
        // ends in a mode of its own.
        platform::Dialogs().MessageDlg(PasswordRefusal(), platform::MsgDlgType::Warning, platform::mbOK);
        ReadOnlyMode();
    }
    // Reached from each branch, so the item that ShowOffLine() disabled can be used again whatever
    // the answer was.
    controls_.updateMode->setEnabled(true);
}

void AccessModes::UpdateModeClicked()
{
    // The click has already flipped the tick, so checked here means that update mode is wanted.
    // Cancel and a wrong password go through the full read-only switch; an empty entry just takes
    // the tick away and leaves SecurityChk and the state manager alone.
    if (controls_.updateMode->isChecked()) {
        const auto password = prompts_->AskPassword(kUpdateModeLogon);
        if (!password)
            ReadOnlyMode();
        else if (password->isEmpty())
            controls_.updateMode->setChecked(false);
        else if (PasswordAccepted(*password))
            UpdateMode();
        else
            ReadOnlyMode();
    } else {
        ReadOnlyMode();
    }
}

void AccessModes::ChangePassword()
{
    const auto change = prompts_->AskNewPassword();
    if (!change)
        return;
    SecurityChk *check = SecurityChk::Instance();
    // Checked before anything is stored, so a wrong old password leaves the stored one untouched.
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

// Checks the password without switching modes. Cancel returns false without a message, while an
// empty entry is reported as invalid.
bool AccessModes::ConfirmUpdateMode()
{
    const auto password = prompts_->AskPassword(kUpdateModeLogon);
    if (!password)
        return false;
    if (!password->isEmpty() && SecurityChk::Instance()->CheckPassword(*password))
        return true;
    platform::Dialogs().MessageDlg(QStringLiteral("Invalid password!\nThe firmware was not changed."),
                                   platform::MsgDlgType::Warning, platform::mbOK);
    return false;
}

AccessModes::FactoryCode AccessModes::AskFactoryCode()
{
    const auto code = prompts_->AskPassword(QStringLiteral("Factory Mode Logon"));
    if (!code)
        return FactoryCode::Cancelled;
    return SecurityChk::Instance()->IsFactoryAccessCode(*code) ? FactoryCode::Right : FactoryCode::Wrong;
}

// Leaves the window's controls as they are; ShowOffLine() sees to the menu item.
void AccessModes::EndSession()
{
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
}

void AccessModes::ShowOffLine()
{
    controls_.updateMode->setEnabled(false);
    controls_.updateMode->setChecked(false);
}

// Repeats the held mode to the state manager without the SetBusy() or SetIdle() that goes with a
// full switch.
void AccessModes::Apply()
{
    if (SecurityChk::Instance()->IsReadOnly())
        StateMgr::Instance()->SetReadOnlyMode();
    else
        StateMgr::Instance()->SetUpdateMode();
}

// Reads the tick, not SecurityChk; the two agree once ReadOnlyMode() or UpdateMode() has run.
bool AccessModes::UpdateModeTicked() const
{
    return controls_.updateMode->isChecked();
}
