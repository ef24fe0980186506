#include "commands/activeobjectengine.h"

#include <QCoreApplication>
#include <string>

#include "platform/guard.h"
#include "platform/singleton.h"

void ActiveObjectEngine::Outcome::Finish(const CommandResult &ended)
{
    if (done)
        return;
    done = true;
    result = ended;
    if (handler) {
        // The handler is called once and let go before it runs: it may queue more.
        const ResultHandler call = std::move(handler);
        handler = nullptr;
        // The handler is the caller's own code, run from the engine's queue: what it throws
        // stops here and is told to the user, the queue goes on.
        platform::Guarded([&] { call(result); });
    }
}

CommandResult ActiveObjectEngine::Invoke(Command *command, const std::string &param, ResultHandler done,
                                         FailureReport report)
{
    if (command == nullptr || stopped_) {
        const CommandResult refused =
            stopped_ ? CommandResult::NoEngine() : CommandResult::NotRunBecause("No such command.");
        if (done)
            done(refused);
        return refused;
    }
    auto outcome = std::make_shared<Outcome>();
    outcome->handler = std::move(done);
    {
        // The command may be running now: its parameter and fields are those of that run
        // until the queue starts this one.
        platform::ScopedLock<platform::CriticalSection> hold(lock_);
        queue_.push_back(Entry{command, param, command->SaveFields(), outcome, report});
    }
    if (!running_)
        RunQueue();
    // A run nested in the event processing at the start of RunQueue may have run it too.
    if (outcome->done)
        return outcome->result;
    return {CommandResult::Outcome::Pending, {}};
}

std::size_t ActiveObjectEngine::QueueCount() const
{
    platform::ScopedLock<platform::CriticalSection> hold(lock_);
    return queue_.size();
}

void ActiveObjectEngine::RunQueue()
{
    // Lets pending events through first. Running is still false, so a handler that runs a
    // command now starts a nested run that empties the queue; this run then finds it empty.
    // Each run's result belongs to its own queue entry, so whatever the nested run reported
    // stays with the caller of the command that ran there.
    QCoreApplication::processEvents();
    running_ = true;
    Entry entry;
    try {
        while (!stopped_) {
            {
                platform::ScopedLock<platform::CriticalSection> hold(lock_);
                if (queue_.empty())
                    break;
                entry = std::move(queue_.front());
                queue_.pop_front();
            }
            entry.command->SetParam(entry.param);
            entry.command->RestoreFields(entry.fields);
            entry.command->BeginRun(entry.report);
            entry.command->Execute();
            const CommandResult ended = entry.command->Result();
            const std::shared_ptr<Outcome> outcome = std::move(entry.outcome);
            entry = Entry{};
            outcome->Finish(ended);
        }
    } catch (...) {
        // The last resort: a link error a command did not catch, or any other exception,
        // ends the run and that command's run with it; the command reports it as it reports
        // its own failures. What is still queued runs at the next Invoke.
        if (entry.outcome) {
            entry.command->ReportEscaped();
            entry.outcome->Finish(entry.command->Result());
        }
    }
    running_ = false;
}

void ActiveObjectEngine::FreeQueue()
{
    stopped_ = true;
    std::deque<Entry> dropped;
    {
        platform::ScopedLock<platform::CriticalSection> hold(lock_);
        dropped.swap(queue_);
    }
    for (Entry &entry : dropped)
        if (entry.outcome)
            entry.outcome->Finish(CommandResult::Cancellation("The command engine has stopped."));
}

namespace {
constinit platform::Singleton<MyActiveObjectEngine> instance;
}

MyActiveObjectEngine &MyActiveObjectEngine::Instance()
{
    return *instance.Get([] { return new MyActiveObjectEngine(); });
}

bool MyActiveObjectEngine::Exists()
{
    return instance.Find() != nullptr;
}

void MyActiveObjectEngine::Shutdown()
{
    MyActiveObjectEngine *engine = instance.Find();
    if (engine == nullptr)
        return;
    engine->SetStopped(true);
    // The engine is shut down after the message loop has ended, so no run is in progress
    // here; were one still running further up this stack, deleting its command under it
    // would be fatal, so the engine then stays stopped and is left alive.
    if (engine->IsRunning())
        return;
    engine->FreeQueue();
    engine->CommandMap.clear();
    instance.Destroy();
}

void MyActiveObjectEngine::AddCommand(const std::string &name, Command *command)
{
    std::unique_ptr<Command> owned(command);
    if (owned)
        CommandMap.try_emplace(name, std::move(owned));
}

void MyActiveObjectEngine::SetFrameComm(FrameComm *frameComm)
{
    for (auto &[name, command] : CommandMap)
        command->SetFrameComm(frameComm);
}

void MyActiveObjectEngine::SetBusyDisplay(BusyDisplay *busy)
{
    for (auto &[name, command] : CommandMap)
        command->SetBusyDisplay(busy);
}

Command *MyActiveObjectEngine::FindCommand(const std::string &name) const
{
    const auto found = CommandMap.find(name);
    return found == CommandMap.end() ? nullptr : found->second.get();
}

CommandResult MyActiveObjectEngine::RunCommand(const std::string &name, const std::string &param, ResultHandler done,
                                               FailureReport report)
{
    Command *command = FindCommand(name);
    if (!command) {
        const CommandResult unknown = CommandResult::NoCommand(name);
        if (done)
            done(unknown);
        return unknown;
    }
    return Invoke(command, param, std::move(done), report);
}

CommandResult MyActiveObjectEngine::RunForCaller(const std::string &name, const std::string &param)
{
    if (IsRunning() || QueueCount() > 0)
        return CommandResult::Failure("Please wait for current task to finish, then proceed.");
    return RunCommand(name, param, {}, FailureReport::ByCaller);
}
