/*
 * Connects the firmware upgrade to the main window: it owns the upgrade window, runs the upgrade
 * procedure and passes that code's requests on to the access, link, command and configuration-file
 * parts. CreateUpgradeWindow has to come before the upgrade can run; until then, and after
 * DeleteUpgradeWindow, the show, hide and upgrade calls do nothing.
 */
#include "shell/upgradehost.h"

#include <QAction>
#include <QLabel>
#include <QWidget>

#include "commands/activeobjectengine.h"
#include "commands/linkstate.h"
#include "commands/upgradewindow.h"
#include "platform/clock.h"
#include "shell/accessmodes.h"
#include "shell/configfilehost.h"
#include "shell/formmain_parts.h"

// Access and files are kept as references, so both must outlive this host.
FirmwareUpgradeHost::FirmwareUpgradeHost(Window window, AccessModes &access, ConfigFileHost &files)
    : window_(std::move(window)), access_(access), files_(files)
{
}

FirmwareUpgradeHost::~FirmwareUpgradeHost()
{
    DeleteUpgradeWindow();
}

// Overwrites the pointer without deleting an earlier window, so DeleteUpgradeWindow must come
// first when one exists.
void FirmwareUpgradeHost::CreateUpgradeWindow()
{
    upgradeWindow_ = new TfmUpgrade(window_.mainWindow, this);
}

// The pointer is cleared because the other methods test it before use, and so that a second call,
// such as the destructor's, does nothing.
void FirmwareUpgradeHost::DeleteUpgradeWindow()
{
    delete upgradeWindow_;
    upgradeWindow_ = nullptr;
}

// Shows the window when AnyStage() is true, ticking the menu item first so that the two agree.
void FirmwareUpgradeHost::ShowInterrupted()
{
    if (upgradeWindow_ && upgradeWindow_->AnyStage()) {
        SetUpgradeWindowChecked(true);
        upgradeWindow_->ShowWithBackground();
    }
}

void FirmwareUpgradeHost::HideUpgradeWindow()
{
    if (upgradeWindow_)
        upgradeWindow_->HideWithBackground();
}

void FirmwareUpgradeHost::ToolbarUpgrade()
{
    if (!upgradeWindow_)
        return;
    lastUpgrade_ = UpgradeProcedure(MyActiveObjectEngine::Instance(), *window_.comm, *this, *upgradeWindow_).Run();
    // How it ended stays in the status line (a finished upgrade restarts the program).
    if (!lastUpgrade_.Succeeded())
        window_.statusMessage(QString::fromStdString(lastUpgrade_.reason));
}

// A checkable QAction flips its state before it reports the click, so the state read here is the
// new one: ticked shows the window, unticked hides it.
void FirmwareUpgradeHost::WindowItemClicked()
{
    if (!upgradeWindow_)
        return;
    if (IsUpgradeWindowChecked())
        upgradeWindow_->ShowWithBackground();
    else
        upgradeWindow_->HideWithBackground();
}

void FirmwareUpgradeHost::SetModeDisp(const QString &text)
{
    window_.modeDisplay->setText(text);
}

void FirmwareUpgradeHost::CloseMainWindow()
{
    window_.mainWindow->close();
}

bool FirmwareUpgradeHost::ConfirmUpdateMode()
{
    return access_.ConfirmUpdateMode();
}

void FirmwareUpgradeHost::SetUpgradeWindowChecked(bool checked)
{
    window_.windowItem->setChecked(checked);
}

bool FirmwareUpgradeHost::IsUpgradeWindowChecked() const
{
    return window_.windowItem->isChecked();
}

bool FirmwareUpgradeHost::IsConnected()
{
    return LinkState::Instance().OnLine();
}

CommandResult FirmwareUpgradeHost::RunCommand(const std::string &name, const std::string &param)
{
    return formmainparts::RunForCaller(name, param);
}

bool FirmwareUpgradeHost::WriteConfigFile(const QString &path, QString &why)
{
    return files_.WriteConfigFile(path, why);
}

bool FirmwareUpgradeHost::ReadConfigFile(const QString &path, int &pointCount, QString &why)
{
    return files_.ReadConfigFile(path, pointCount, why);
}
