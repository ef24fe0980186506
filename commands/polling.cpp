#include "commands/polling.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "platform/exceptiontext.h"

bool PollingHalted = false;

PeriodicPollCommand::PeriodicPollCommand(MyActiveObjectEngine *engine, std::unique_ptr<platform::TickSource> tick)
    : PollingCommand(engine), tick_(tick ? std::move(tick) : std::make_unique<platform::TimerTick>())
{
    if (engine_)
        engine_->SetPolling(false);
}

PeriodicPollCommand::~PeriodicPollCommand()
{
    tick_->Stop();
}

void PeriodicPollCommand::SetTimerEnabled(bool enabled)
{
    if (enabled == tick_->Active())
        return;
    if (enabled)
        tick_->Start(IntervalMs, [this] { OnPollTimer(); });
    else
        tick_->Stop();
}

void PeriodicPollCommand::Execute()
{
    SetTimerEnabled(!PollingHalted && engine_ != nullptr && engine_->IsPolling());
}

void PeriodicPollCommand::OnPollTimer()
{
    if (PollingHalted || engine_ == nullptr || !engine_->IsPolling()) {
        SetTimerEnabled(false);
        return;
    }
    // At most one poll ever waits in the queue.
    if (engine_->QueueCount() > 0)
        return;
    // A timer handler: nothing may escape into the event loop. The engine reports what a
    // run throws; what is left (the engine itself failing) goes on record.
    try {
        engine_->RunCommand(cmdname::ExpressRead2, {});
    } catch (...) {
        platform::WarnCurrentException("The periodic read was not started");
    }
}

void StopPollCommand::Execute()
{
    if (engine_)
        engine_->SetPolling(!fields_);
}
