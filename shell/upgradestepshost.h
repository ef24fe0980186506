#pragma once
// What the Maintenance page's firmware merge steps need of the main window: the upgrade
// services (logoff, restart, the upgrade window and its menu entry), the connection, the
// command engine with each command's outcome, the controls' values posted into the point
// database, the configuration file and the page control. The main window's upgrade host
// (shell/upgradehost.h) implements it; the page finds it through the pages' host
// (shell/pagehost.h).
#include <QString>
#include <cstdint>
#include <string>

#include "commands/command.h"

class FrameComm;
class TfmUpgrade;
class UpgradeHost;

class UpgradeStepsHost {
public:
    virtual UpgradeHost &Upgrade() = 0;
    virtual FrameComm &Comm() = 0;
    virtual TfmUpgrade *UpgradeWindow() const = 0;
    // Logged on to an analyzer.
    virtual bool IsConnected() = 0;
    // Runs the named command to its end with the engine idle and returns how it ended (a
    // failure when it is unknown or could only have been queued).
    // The command shows no box of its own for a failure: the caller reports the result's
    // reason, so that the user gets one message for it.
    virtual CommandResult RunCommand(const std::string &name, const std::string &param) = 0;
    // Posts every data-aware control's edit into the point database; 0 when all were
    // stored.
    virtual int32_t SendToDatabaseResult() = 0;
    // The whole configuration to a file, and a file into the database; the reason of a
    // failure in why. ReadConfigFile gives the number of point elements the file held.
    virtual bool WriteConfigFile(const QString &path, QString &why) = 0;
    virtual bool ReadConfigFile(const QString &path, int &pointCount, QString &why) = 0;
    // Enables or disables the page control.
    virtual void SetPagesEnabled(bool enabled) = 0;

protected:
    ~UpgradeStepsHost() = default;
};
