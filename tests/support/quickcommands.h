#pragma once
// The program's link and command services with their pauses skipped, for tests that run
// the real main window against the simulated analyzer.
#include "commands/commandservices.h"
#include "commands/programconnection.h"

#include <stdexcept>

namespace testsupport {

class QuickConnection : public ProgramConnection {
public:
    void Pause(int) override {}
    // Connecting fails outright, as when the port cannot be opened.
    bool connectThrows = false;
    int CommConnect() override
    {
        if (connectThrows)
            throw std::runtime_error("the port could not be opened");
        return ProgramConnection::CommConnect();
    }
};

class QuickServices : public ProgramCommandServices {
public:
    void Pause(int) override {}
};

} // namespace testsupport
