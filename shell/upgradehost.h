#pragma once
// The main window's side of the firmware upgrade: the upgrade window (which reads
// "UpgradeStatus.dat", so an interrupted upgrade shows again at start-up), the toolbar's
// "Upgrade Firmware" with how it last ended, the "Upgrade Window" menu item, and what the
// upgrade procedure and the Maintenance page's merge steps ask of the window. The window
// hands in its controls and the calls only it can make.
#include <QString>
#include <functional>

#include "commands/upgradeprocedure.h"
#include "shell/upgradestepshost.h"

class AccessModes;
class ConfigFileHost;
class QAction;
class QLabel;
class QWidget;

class FirmwareUpgradeHost final : public UpgradeHost, public UpgradeStepsHost {
public:
    struct Window {
        QWidget *mainWindow = nullptr;   // the upgrade window's owner, closed by CloseMainWindow
        FrameComm *comm = nullptr;       // the commands' callbacks (the page lock)
        QAction *windowItem = nullptr;   // "Upgrade Window", checkable
        QLabel *modeDisplay = nullptr;
        std::function<void(bool)> enableUpgradeButton;
        std::function<void()> logoff;    // as the logoff button does
        std::function<void()> restart;   // ends the program and starts it anew
        std::function<int32_t()> postControls;               // every control's edit into the database
        std::function<void(const QString &)> statusMessage;  // the outcome in the status line
    };
    FirmwareUpgradeHost(Window window, AccessModes &access, ConfigFileHost &files);
    ~FirmwareUpgradeHost();

    // The upgrade window, once the point database and the command engine exist, and its end.
    void CreateUpgradeWindow();
    void DeleteUpgradeWindow();
    // An upgrade that was interrupted (a stage recorded in "UpgradeStatus.dat") shows its
    // window again.
    void ShowInterrupted();
    // The window put away before the program restarts.
    void HideUpgradeWindow();

    // The toolbar's firmware upgrade; how it ended stays in the status line.
    void ToolbarUpgrade();
    const CommandResult &LastUpgrade() const { return lastUpgrade_; }
    // The "Upgrade Window" menu item, whose tick the action has already inverted.
    void WindowItemClicked();

    // UpgradeHost
    void SetModeDisp(const QString &text) override;
    void EnableUpgradeButton(bool enabled) override { window_.enableUpgradeButton(enabled); }
    void Logoff() override { window_.logoff(); }
    void Restart() override { window_.restart(); }
    void CloseMainWindow() override;
    bool ConfirmUpdateMode() override;
    void SetUpgradeWindowChecked(bool checked) override;
    bool IsUpgradeWindowChecked() const override;

    // UpgradeStepsHost
    UpgradeHost &Upgrade() override { return *this; }
    FrameComm &Comm() override { return *window_.comm; }
    TfmUpgrade *UpgradeWindow() const override { return upgradeWindow_; }
    bool IsConnected() override;
    CommandResult RunCommand(const std::string &name, const std::string &param) override;
    int32_t SendToDatabaseResult() override { return window_.postControls(); }
    bool WriteConfigFile(const QString &path, QString &why) override;
    bool ReadConfigFile(const QString &path, int &pointCount, QString &why) override;
    void SetPagesEnabled(bool enabled) override { window_.comm->SetPagesEnabled(enabled); }

private:
    Window window_;
    AccessModes &access_;
    ConfigFileHost &files_;
    TfmUpgrade *upgradeWindow_ = nullptr;
    CommandResult lastUpgrade_;
};
