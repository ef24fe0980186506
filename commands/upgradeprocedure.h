#pragma once
// The firmware upgrade: connects if needed, makes sure the user has saved the old
// configuration, writes the chosen image with "WriteImage", reads it back with "ReadImage",
// compares the two files, records the stage in "UpgradeStatus.dat", reboots the analyzer
// and restarts the program, showing its progress in the upgrade window.
#include <QString>
#include <array>
#include <initializer_list>

#include "commands/command.h"
#include "commands/upgradewindow.h"

class ConnectionServices;
class MyActiveObjectEngine;

// "UpgradeCommand": connects to the analyzer for an upgrade. Unlike logon it reads nothing
// and changes no access mode.
class UpgradeCommand : public Command {
public:
    explicit UpgradeCommand(ConnectionServices &services) : services_(services) {}
    void Execute() override;

private:
    ConnectionServices &services_;
};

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

class UpgradeProcedure {
public:
    UpgradeProcedure(MyActiveObjectEngine &engine, FrameComm &frameComm, UpgradeHost &host, TfmUpgrade &window)
        : engine_(engine), frameComm_(frameComm), host_(host), window_(window)
    {
    }

    // The upgrade button's click.
    void Run();
    // True when the image file is exactly one byte longer than the read-back file and
    // every byte of the read-back file matches the image.
    static bool CompareFirmwareFiles(const QString &imageFile, const QString &readBackFile);

private:
    void RunSteps();
    void Steps(std::initializer_list<std::array<int, 3>> states);
    void EndOffLine();
    void FailureEnding(bool writeStarted);

    MyActiveObjectEngine &engine_;
    FrameComm &frameComm_;
    UpgradeHost &host_;
    TfmUpgrade &window_;
};
