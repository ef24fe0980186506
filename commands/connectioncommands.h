#pragma once
// The commands that manage the connection with the analyzer: "Logon", "Logoff" and
// "IsDeviceAvaiable".
#include "commands/command.h"

class ConnectionServices;

class ConnectionCommand : public Command {
public:
    explicit ConnectionCommand(ConnectionServices &services) : services_(services) {}

protected:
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
    // A logon that connected but could not finish: cancelled by the user, or a link failure.
    void EndBrokenLogon(bool cancelled);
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
