#include "commands/activeobjectengine.h"

#include <QCoreApplication>

void ActiveObjectEngine::Invoke(Command *command, const std::string &param)
{
    if (stopped_ || command == nullptr)
        return;
    {
        platform::ScopedLock<platform::CriticalSection> hold(lock_);
        command->SetParam(param);
        queue_.push_back(Entry{command, param, command->SaveFields()});
    }
    if (running_)
        return;
    RunQueue();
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
    QCoreApplication::processEvents();
    running_ = true;
    lastRunFailed_ = false;
    try {
        while (!stopped_) {
            Entry entry;
            {
                platform::ScopedLock<platform::CriticalSection> hold(lock_);
                if (queue_.empty())
                    break;
                entry = std::move(queue_.front());
                queue_.pop_front();
            }
            entry.command->SetParam(entry.param);
            entry.command->RestoreFields(entry.fields);
            entry.command->Execute();
        }
    } catch (...) {
        // An error code a command did not catch, or any other exception, ends the run
        // silently; what is still queued runs at the next Invoke.
        lastRunFailed_ = true;
    }
    running_ = false;
}

void ActiveObjectEngine::FreeQueue()
{
    stopped_ = true;
    platform::ScopedLock<platform::CriticalSection> hold(lock_);
    queue_.clear();
}

namespace {
MyActiveObjectEngine *instance = nullptr;
}

MyActiveObjectEngine &MyActiveObjectEngine::Instance()
{
    if (instance == nullptr)
        instance = new MyActiveObjectEngine();
    return *instance;
}

bool MyActiveObjectEngine::Exists()
{
    return instance != nullptr;
}

void MyActiveObjectEngine::Shutdown()
{
    if (instance == nullptr)
        return;
    instance->SetStopped(true);
    // The engine is shut down after the message loop has ended, so no run is in progress
    // here; were one still running further up this stack, deleting its command under it
    // would be fatal, so the engine then stays stopped and is left alive.
    if (instance->IsRunning())
        return;
    instance->FreeQueue();
    instance->CommandMap.clear();
    delete instance;
    instance = nullptr;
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

void MyActiveObjectEngine::RunCommand(const std::string &name, const std::string &param)
{
    if (Command *command = FindCommand(name))
        Invoke(command, param);
}
