#pragma once
// The commands that manage the connection with the analyzer: "Logon", "Logoff",
// "IsDeviceAvaiable", and "UpgradeCommand", the upgrade's logon, which connects without
// reading the analyzer.
#include <string>

#include "commands/command.h"

class ConnectionServices;

class ConnectionCommand : public Command {
public:
    explicit ConnectionCommand(ConnectionServices &services) : services_(services) {}

protected:
    // The connect of a logon: the link state becomes logging on, the user-cancel and
    // poll-halt flags are cleared and the link connects. False when it did not: the run
    // has then failed ("Logon fail!" over the link's reason) or been cancelled by the user
    // ("Logon cancelled."), the user has been told (unless the caller reports) and the
    // program is off line again.
    bool Connect();

    ConnectionServices &services_;
};

// Connects and brings the point database in step with the connected analyzer.
class LogonCommand : public ConnectionCommand {
public:
    using ConnectionCommand::ConnectionCommand;
    static constexpr int ExtraProgressSteps = 124;
    static constexpr int MemorySizePauseMs = 1000;
    void Execute() override;

private:
    // A logon that connected but could not finish: cancelled by the user, or a link failure
    // (told with its reason, the link's own text).
    void EndBrokenLogon(bool cancelled, const std::string &reason);
};

// Connects for a firmware upgrade: the logon's connect, and nothing read, no access mode
// changed.
class UpgradeCommand : public ConnectionCommand {
public:
    using ConnectionCommand::ConnectionCommand;
    void Execute() override;
};

// Forgets the loaded values, cancels further transactions and closes the connection.
class LogoffCommand : public ConnectionCommand {
public:
    using ConnectionCommand::ConnectionCommand;
    void Execute() override;
};

// Waits until the analyzer answers a read of its catalogue-version point.
class IsDeviceAvaiableCommand : public ConnectionCommand {
public:
    using ConnectionCommand::ConnectionCommand;
    static constexpr int Attempts = 100;
    static constexpr int RetryPauseMs = 1000;
    void Execute() override;
};
