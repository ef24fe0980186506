#pragma once
// The command engine: runs named commands one at a time from a FIFO queue on the GUI
// thread. A caller asks for a command by name; when the engine is idle the queue runs at
// once, otherwise the command waits for the run in progress. Every queued run ends with a
// result (succeeded, failed with its reason, cancelled) that goes back to whoever queued it.
#include <any>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands/command.h"
#include "platform/singleton.h"
#include "platform/sync.h"

class ActiveObjectEngine {
public:
    ActiveObjectEngine() = default;
    virtual ~ActiveObjectEngine() = default;
    ActiveObjectEngine(const ActiveObjectEngine &) = delete;
    ActiveObjectEngine &operator=(const ActiveObjectEngine &) = delete;

    // Called once with the result of a queued run: when it ran, or when the engine
    // dropped it (cancelled).
    using ResultHandler = std::function<void(const CommandResult &)>;

    // Queues the command with its own copy of the parameter and of the fields its caller
    // set, then runs the queue unless a run is already in progress. Returns the run's
    // result when it has run by the time this returns; Pending when it waits behind a run
    // in progress (the handler gets the result later); not run when the engine is
    // stopped (NoEngine) or there is no command. report says who tells the user of a failure.
    CommandResult Invoke(Command *command, const std::string &param, ResultHandler done = {},
                         FailureReport report = FailureReport::ByCommand);
    // Commands waiting in the queue; the one executing is not counted.
    std::size_t QueueCount() const;
    void SetPolling(bool enabled) { polling_ = enabled; }
    bool IsPolling() const { return polling_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    bool IsStopped() const { return stopped_; }
    bool IsRunning() const { return running_; }

protected:
    void RunQueue();
    // Stops the engine and drops every queued entry.
    void FreeQueue();

private:
    // Where a queued run's result goes: the Invoke that queued it reads it when the run
    // ended before Invoke returned; the handler gets it in any case.
    struct Outcome {
        bool done = false;
        CommandResult result;
        ResultHandler handler;
        void Finish(const CommandResult &result);
    };
    struct Entry {
        Command *command = nullptr;
        std::string param;
        std::any fields;
        std::shared_ptr<Outcome> outcome;
        FailureReport report = FailureReport::ByCommand;
    };

    std::deque<Entry> queue_;
    mutable platform::CriticalSection lock_;
    bool stopped_ = false;
    bool running_ = false;
    bool polling_ = false;
};

class MyActiveObjectEngine : public ActiveObjectEngine {
public:
    // The one engine, created on the first call.
    static MyActiveObjectEngine &Instance();
    static bool Exists();
    // Stops the engine, deletes every command and the engine; the next Instance() starts
    // afresh. Called once at exit (and between tests).
    static void Shutdown();

    // Registers command under name and takes ownership; a name already present keeps its
    // first command (the second is deleted).
    void AddCommand(const std::string &name, Command *command);
    void SetFrameComm(FrameComm *frameComm);
    void SetBusyDisplay(BusyDisplay *busy);
    Command *FindCommand(const std::string &name) const;
    // Runs the named command with param (see Invoke for the result); an unknown name, or a
    // stopped engine, runs nothing: the result is not run.
    CommandResult RunCommand(const std::string &name, const std::string &param = {}, ResultHandler done = {},
                             FailureReport report = FailureReport::ByCommand);
    // Runs the named command at once for a caller that reports its failure itself
    // (FailureReport::ByCaller). While a run is in progress or queued nothing is queued:
    // the result is then a failure asking the user to wait, so no outcome arrives later.
    CommandResult RunForCaller(const std::string &name, const std::string &param = {});

private:
    friend class platform::Singleton<MyActiveObjectEngine>;  // deletes the one instance
    MyActiveObjectEngine() = default;
    ~MyActiveObjectEngine() override = default;

    std::map<std::string, std::unique_ptr<Command>> CommandMap;
};
