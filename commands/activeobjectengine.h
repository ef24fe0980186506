#pragma once
// The command engine: runs named commands one at a time from a FIFO queue on the GUI
// thread. A caller asks for a command by name; when the engine is idle the queue runs at
// once, otherwise the command waits for the run in progress.
#include <any>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "commands/command.h"
#include "platform/sync.h"

class ActiveObjectEngine {
public:
    ActiveObjectEngine() = default;
    virtual ~ActiveObjectEngine() = default;
    ActiveObjectEngine(const ActiveObjectEngine &) = delete;
    ActiveObjectEngine &operator=(const ActiveObjectEngine &) = delete;

    // Queues the command with its own copy of the parameter and of the fields its caller
    // set, then runs the queue unless a run is already in progress.
    void Invoke(Command *command, const std::string &param);
    // Commands waiting in the queue; the one executing is not counted.
    std::size_t QueueCount() const;
    void SetPolling(bool enabled) { polling_ = enabled; }
    bool IsPolling() const { return polling_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    bool IsStopped() const { return stopped_; }
    bool IsRunning() const { return running_; }
    // True when the last run of the queue ended on an error that a command did not catch.
    bool LastRunFailed() const { return lastRunFailed_; }

protected:
    void RunQueue();
    // Stops the engine and drops every queued entry.
    void FreeQueue();

private:
    struct Entry {
        Command *command;
        std::string param;
        std::any fields;
    };

    std::deque<Entry> queue_;
    mutable platform::CriticalSection lock_;
    bool stopped_ = false;
    bool running_ = false;
    bool polling_ = false;
    bool lastRunFailed_ = false;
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
    // Runs the named command with param; an unknown name, or a stopped engine, does nothing.
    void RunCommand(const std::string &name, const std::string &param = {});

private:
    MyActiveObjectEngine() = default;
    ~MyActiveObjectEngine() override = default;

    std::map<std::string, std::unique_ptr<Command>> CommandMap;
};
