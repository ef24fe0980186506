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
    // The text of whatever escaped a write: the link's text for an error code, the
    // exception's own text otherwise.
    std::string DescribeCurrentException();

    CommandServices &services_;
};
