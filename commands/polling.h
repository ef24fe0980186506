#pragma once
// Periodic polling: "PeriodicPoll" starts a 2,000 ms tick that queues "ExpressRead2"
// whenever the command queue is empty; "StopPoll" switches the engine's polling flag.
// Three switches must all be on for the tick to run: the engine's polling flag,
// PollingHalted being false, and the tick itself.
#include <memory>

#include "commands/command.h"
#include "platform/clock.h"

class MyActiveObjectEngine;

// Stops polling whatever the engine's polling flag says. Set at exit and when a logon
// fails after connecting; cleared at start-up and before every connect.
extern bool PollingHalted;

class PollingCommand : public Command {
public:
    explicit PollingCommand(MyActiveObjectEngine *engine) : engine_(engine) {}

protected:
    MyActiveObjectEngine *engine_;
};

class PeriodicPollCommand : public PollingCommand {
public:
    static constexpr int IntervalMs = 2000;

    // Switches the engine's polling flag off. The tick defaults to a timer on the GUI
    // thread's event loop; tests pass a manual one.
    explicit PeriodicPollCommand(MyActiveObjectEngine *engine, std::unique_ptr<platform::TickSource> tick = {});
    ~PeriodicPollCommand() override;

    void Execute() override;
    void OnPollTimer();
    bool TimerEnabled() const { return tick_->Active(); }

private:
    void SetTimerEnabled(bool enabled);
    std::unique_ptr<platform::TickSource> tick_;
};

// Its field is the stop flag, false at construction: a "StopPoll" run without a
// preceding SetPollingEnabled switches polling on.
class StopPollCommand : public FieldsCommand<bool> {
public:
    explicit StopPollCommand(MyActiveObjectEngine *engine) : engine_(engine) {}

    // Callers set this and then run "StopPoll"; true switches polling on.
    void SetPollingEnabled(bool enabled) { next_ = !enabled; }
    void Execute() override;

private:
    MyActiveObjectEngine *engine_;
};
