// The main window's part of the firmware upgrade: the toolbar button, the "Upgrade Window"
// menu item and what the upgrade procedure asks of the window.
#include "shell/formmain.h"

#include <QAction>
#include <QLabel>

#include "commands/activeobjectengine.h"
#include "commands/upgradewindow.h"
#include "platform/dialogs.h"
#include "shell/securitychk.h"

void TFormMain::tbtnUpgradeClick()
{
    if (!coreCreated_ || !fmUpgrade_)
        return;
    lastUpgrade_ = UpgradeProcedure(MyActiveObjectEngine::Instance(), *this, *this, *fmUpgrade_).Run();
    // How it ended stays in the status line (a finished upgrade restarts the program).
    if (!lastUpgrade_.Succeeded())
        StatusMessage(QString::fromStdString(lastUpgrade_.reason));
}

void TFormMain::UpgradeWindowClick()
{
    // The action has already inverted its tick.
    if (!fmUpgrade_)
        return;
    if (IsUpgradeWindowChecked())
        fmUpgrade_->ShowWithBackground();
    else
        fmUpgrade_->HideWithBackground();
}

void TFormMain::SetModeDisp(const QString &text)
{
    modeDisp_->setText(text);
}

void TFormMain::EnableUpgradeButton(bool enabled)
{
    Enable(QStringLiteral("tbtnUpgrade"), enabled);
}

bool TFormMain::ConfirmUpdateMode()
{
    return access_->ConfirmUpdateMode();
}

void TFormMain::SetUpgradeWindowChecked(bool checked)
{
    Action(QStringLiteral("UpgradeWindow"))->setChecked(checked);
}

bool TFormMain::IsUpgradeWindowChecked() const
{
    return Action(QStringLiteral("UpgradeWindow"))->isChecked();
}

bool TFormMain::WriteConfigFile(const QString &path, QString &why)
{
    if (!configFile_) {
        why = QStringLiteral("the point database does not exist");
        return false;
    }
    if (configFile_->WriteConfigFile(path))
        return true;
    why = configFile_->LastError();
    return false;
}

bool TFormMain::ReadConfigFile(const QString &path, int &pointCount, QString &why)
{
    if (!configFile_) {
        why = QStringLiteral("the point database does not exist");
        return false;
    }
    const bool read = configFile_->ReadConfigFile(path) == 0;
    pointCount = configFile_->ConfigPointCount();
    if (!read)
        why = configFile_->LastError();
    return read;
}

void TFormMain::SetPagesEnabled(bool enabled)
{
    pageControl_->setEnabled(enabled);
}
