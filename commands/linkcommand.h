#pragma once
// Base of the commands that talk to the analyzer through the point database and the
// request codec: the link services.
#include <string>

#include "commands/command.h"
#include "commands/commandservices.h"

class LinkCommand : public Command {
public:
    explicit LinkCommand(CommandServices &services) : services_(services) {}

protected:
    CommandServices &services_;
};

// A transaction found the link down: every point unloaded, later transactions cancelled
// until the next logon, the program off line.
void LoseLink(CommandServices &services);

// The message for a write of the point database that ended with a status other than kOk: a
// Modbus map of a mode the program does not know is named; anything else was not sent.
std::string WriteStatusText(int status);
