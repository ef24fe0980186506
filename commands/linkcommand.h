#pragma once
// Base of the commands that talk to the analyzer through the point database and the
// request codec: the link services and the message boxes they show.
#include <string>

#include "commands/command.h"
#include "commands/commandservices.h"

class LinkCommand : public Command {
public:
    explicit LinkCommand(CommandServices &services) : services_(services) {}

    // A modal message box with the text and an OK button.
    static void Message(const std::string &text);
    // An information box with an OK button.
    static void Information(const std::string &text);

protected:
    // The text of whatever escaped a write: the link's text for an error code, the
    // exception's own text otherwise.
    std::string DescribeCurrentException();

    CommandServices &services_;
};
