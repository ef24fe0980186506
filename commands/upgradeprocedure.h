#pragma once
// The firmware upgrade: connects if needed, makes sure the user has saved the old
// configuration, writes the chosen image with "WriteImage", reads it back with "ReadImage",
// compares the two files, records the stage in "UpgradeStatus.dat", reboots the analyzer
// and restarts the program, showing its progress in the upgrade window. The toolbar's
// button and the Maintenance page's "Write Firmware" run the same procedure; what differs
// between them is in UpgradeOptions.
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>

#include "commands/command.h"
#include "commands/upgradewindow.h"

class MyActiveObjectEngine;

// What the procedure needs of the main window besides FrameComm: the mode display, the
// upgrade button, the logoff button's handler, the restart and the close. The main window
// implements it.
class UpgradeHost : public UpgradeWindowMenu {
public:
    virtual void SetModeDisp(const QString &text) = 0;
    virtual void EnableUpgradeButton(bool enabled) = 0;
    // What the logoff button does: logs off, shows the off-line window state.
    virtual void Logoff() = 0;
    // Ends the program and starts it anew (platform::RestartSelf once the message loop has
    // ended) with the data folder as its current folder.
    virtual void Restart() = 0;
    // Ends the program.
    virtual void CloseMainWindow() = 0;
    // Asks for the update-mode password before the upgrade changes anything; false when
    // it was refused or not given (the refusal has been reported).
    virtual bool ConfirmUpdateMode() = 0;

protected:
    ~UpgradeHost() = default;
};

// How an upgrade started from the toolbar and one started from the Maintenance page's
// "Write Firmware" differ.
struct UpgradeOptions {
    // The toolbar's: "UPGRADE" and "OFF LINE" in the mode display, the upgrade button
    // disabled while it runs, and every early end (no old configuration, a missing image or
    // read-back, a failed transfer or verification) logs off. The page's keeps the mode
    // display and stays logged on after those ends, so the step can be run again.
    bool toolbar = true;
    // Told true as the procedure starts its work and false at every end: the page holds its
    // other step buttons meanwhile.
    std::function<void(bool running)> running;

    static UpgradeOptions Toolbar() { return {}; }
    static UpgradeOptions Page(std::function<void(bool running)> running)
    {
        return UpgradeOptions{false, std::move(running)};
    }
};

class UpgradeProcedure {
public:
    UpgradeProcedure(MyActiveObjectEngine &engine, FrameComm &frameComm, UpgradeHost &host, TfmUpgrade &window,
                     UpgradeOptions options = UpgradeOptions::Toolbar())
        : engine_(engine), frameComm_(frameComm), host_(host), window_(window), options_(std::move(options))
    {
    }

    // Runs the upgrade. Succeeded once the firmware was written, verified and the analyzer
    // asked to reboot; failed with the reason the user was told; cancelled when the user
    // stopped it (or declined the reboot).
    CommandResult Run();
    // True when the image file is exactly one byte longer than the read-back file and
    // every byte of the read-back file matches the image.
    static bool CompareFirmwareFiles(const QString &imageFile, const QString &readBackFile);

private:
    CommandResult RunSteps();
    void Steps(std::initializer_list<std::array<int, 3>> states);
    void Running(bool running);
    // An end before the firmware was written and verified: the window put away, the pages
    // usable again, and for the toolbar's upgrade logged off. A status file left by an earlier
    // upgrade no longer claims verified firmware once the write has begun.
    CommandResult EarlyEnd(CommandResult result, bool writeStarted = false);

    MyActiveObjectEngine &engine_;
    FrameComm &frameComm_;
    UpgradeHost &host_;
    TfmUpgrade &window_;
    UpgradeOptions options_;
};
