#pragma once
// The program's link and command services with their pauses skipped, for tests that run
// the real main window against the simulated analyzer.
#include "commands/commandservices.h"
#include "commands/programconnection.h"

namespace testsupport {

class QuickConnection : public ProgramConnection {
public:
    void Pause(int) override {}
};

class QuickServices : public ProgramCommandServices {
public:
    void Pause(int) override {}
};

} // namespace testsupport
