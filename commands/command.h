#pragma once
// A named analyzer operation. Every command is created once, registered by name in the
// engine and run from the engine's queue on the GUI thread.
#include <any>
#include <functional>
#include <string>
#include <utility>

#include "commands/framecomm.h"

class QString;

// What a long command switches on for its duration besides the page lock: the state
// manager's busy state and the wait window (with its animation, without its progress
// bar). The shell implements it; a command without one only locks the pages.
class BusyDisplay {
public:
    virtual void SetBusy() = 0;
    virtual void SetIdle() = 0;
    virtual void ShowWait() = 0;
    // The wait window for work that goes in steps and can stop: its bar from 0 to steps
    // and its Cancel button, which calls cancel when pressed. HideWait takes both away
    // again and forgets cancel.
    virtual void ShowWaitProgress(int steps, std::function<void()> cancel) = 0;
    // Moves the bar to done steps.
    virtual void SetWaitProgress(int done) = 0;
    virtual void HideWait() = 0;

protected:
    ~BusyDisplay() = default;
};

// How one run of a command ended, as whoever queued it reads it. A result nobody set is
// "not run" (no engine, no such command, a run that never started) and reads as a failure:
// only a run that went through its work is a success.
struct CommandResult {
    enum class Outcome {
        NotRun,     // reason: why it did not run
        Succeeded,
        Failed,     // reason: what went wrong, in the words the user saw
        Cancelled,  // reason: who or what cancelled it
        Pending,    // queued behind a run in progress: the result comes to the handler
    };
    Outcome outcome = Outcome::NotRun;
    std::string reason = "The command was not run.";

    bool Succeeded() const { return outcome == Outcome::Succeeded; }
    // The work was done, or it waits in the queue behind a run in progress and its result
    // comes to the handler later. This is what a caller asks before it goes on as if the
    // work was done (a point written, an output switched): a run that failed, one that was
    // cancelled while it ran (the link's cancel: the user's Cancel, the program closing;
    // perhaps before the analyzer had the request) and one that never ran are none of it.
    bool DoneOrPending() const { return Succeeded() || Pending(); }
    // A run that failed, or one that never ran: either way the work was not done. Its
    // negation is no success: a cancelled run is neither failed nor done.
    bool Failed() const { return outcome == Outcome::Failed || outcome == Outcome::NotRun; }
    bool NotRun() const { return outcome == Outcome::NotRun; }
    bool Cancelled() const { return outcome == Outcome::Cancelled; }
    bool Pending() const { return outcome == Outcome::Pending; }
    static CommandResult Success() { return {Outcome::Succeeded, {}}; }
    static CommandResult NotRunBecause(std::string reason) { return {Outcome::NotRun, std::move(reason)}; }
    static CommandResult Failure(std::string reason) { return {Outcome::Failed, std::move(reason)}; }
    static CommandResult Cancellation(std::string reason) { return {Outcome::Cancelled, std::move(reason)}; }
    // Nothing ran because there is no command engine: none yet, or one stopped as the
    // program closes. Nothing reached the analyzer.
    static CommandResult NoEngine() { return NotRunBecause("The program is not ready to talk to the analyzer."); }
    // Nothing ran because no command of that name is registered.
    static CommandResult NoCommand(const std::string &name)
    {
        return NotRunBecause("The command \"" + name + "\" is not available.");
    }
};

// A failure's text as the user reads it: its first line as it always was, and on the next
// line the reason the program knows; the first line alone when there is none.
std::string WithReason(const std::string &text, const std::string &reason);

// Who tells the user that a run failed. ByCommand: the command, in its own message box.
// ByCaller: the caller reads the result and reports its reason in its own words, with what
// the failure means for the work it was doing; the command then shows no box, so one
// failure makes one message.
enum class FailureReport { ByCommand, ByCaller };

class Command {
public:
    Command() = default;
    virtual ~Command() = default;
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    virtual void Execute() = 0;
    virtual void SetParam(const std::string &param) { param_ = param; }
    const std::string &Param() const { return param_; }

    void SetFrameComm(FrameComm *frameComm) { frameComm_ = frameComm; }
    void SetBusyDisplay(BusyDisplay *busy) { busy_ = busy; }

    // The fields a caller set before running (an id, a value text, a file name...). The
    // engine takes a copy when the command is queued and hands it to the run just before the
    // command executes, so each queued run keeps its own fields.
    virtual std::any SaveFields() const { return {}; }
    virtual void RestoreFields(const std::any &) {}

    // The result of the latest run ("not run" before the first). The engine starts every run
    // as a success; the command marks it failed or cancelled on the way.
    const CommandResult &Result() const { return result_; }
    void BeginRun(FailureReport report = FailureReport::ByCommand)
    {
        result_ = CommandResult::Success();
        report_ = report;
    }
    // Marks the run failed or cancelled; the first reason given stays, and a failure is
    // never turned into a cancellation.
    void Fail(const std::string &reason);
    void Cancel(const std::string &reason);
    // Inside a catch block: the exception that ended this run. A run that has already
    // failed keeps its reason and its one message; a link error the user cancelled is a
    // cancellation; anything else fails the run and is told like the command's own failures.
    void ReportEscaped();

protected:
    // True while the link state is not on line (and when there is no main window).
    bool OffLine() const;
    // OffLine for a command that does nothing off line: the run is then a failure.
    bool RefuseOffLine();
    // A failure of this run, told in a modal message box with the text and an OK button.
    // A reason given (what the program knows of the cause: the link's own words, the
    // system's) goes on the line under the text (WithReason); the whole is the run's
    // reason. When the caller reports failures, only the reason is kept.
    void Message(const std::string &text, const std::string &reason = {});
    // The same in an information box, in an error box, and in a warning box with buttons.
    void Information(const std::string &text, const std::string &reason = {});
    void Error(const std::string &text, const std::string &reason = {});
    void Warning(const std::string &text, unsigned buttons, const std::string &reason = {});
    // Inside a catch block: the caught exception's own words (a link error's text); empty
    // for one that has none.
    static std::string CaughtReason();
    // Inside a catch block: true when the caught exception is a link error of the link's
    // cancel (the user's Cancel, the program closing); the run is then marked cancelled,
    // which is no error to report.
    bool CaughtCancel();
    // A cancellation of this run, told in a plain message box unless the caller reports.
    void CancelMessage(const std::string &text);
    // Status panel text; the empty text clears the panel and resets the progress bar.
    void Status(const std::string &text) const;
    void ProgressMax(int32_t steps) const;
    // The page control unlocked again (after a command that ended without its busy mode).
    void EnablePages() const;
    // Asks the analyzer until it gives the awaited answer, attempts times at the most (off
    // line the run fails at once, as RefuseOffLine; the progress bar has one step). ask()
    // sends the request and says whether the answer is the awaited one; it throws a
    // LinkError when the transaction failed. After each ask without that answer, pause()
    // waits and the status line says "Please Wait...". The awaited answer puts answered on
    // the status line; no such answer after every attempt is a failure told in an
    // information box (noAnswer); a cancel by the user ends the run at once, cancelled.
    void AskUntilAnswered(int attempts, const std::function<bool()> &ask, const std::function<void()> &pause,
                          const std::string &answered, const std::string &noAnswer);

    FrameComm *frameComm_ = nullptr;
    BusyDisplay *busy_ = nullptr;

private:
    // Fails the run with text over its reason and, unless the caller reports, shows it.
    void FailAndTell(const std::string &text, const std::string &reason,
                     const std::function<void(const QString &)> &show);

    std::string param_;
    CommandResult result_;
    FailureReport report_ = FailureReport::ByCommand;
};

// A command with fields set by its caller before running (Base: Command or a class derived
// from it). The caller sets the next run's fields; the engine copies them when the command is
// queued and hands the copy to the run when it starts. The run works on its own copy only, so
// a caller that sets fields for another run while this one waits for the analyzer changes
// nothing under it.
template <class Fields, class Base = Command>
class FieldsCommand : public Base {
public:
    using Base::Base;
    std::any SaveFields() const override { return next_; }
    void RestoreFields(const std::any &saved) override
    {
        if (const auto *fields = std::any_cast<Fields>(&saved))
            fields_ = *fields;
    }

protected:
    // What callers set: the fields of the next run.
    Fields next_{};
    // The fields of the run in progress.
    Fields fields_{};
};

// Busy mode of a long command: locks the pages, sets the state manager busy and shows the
// wait window (unless showWait is false); every way out of the scope (return, error code,
// any exception) undoes all three.
class BusyMode {
public:
    BusyMode(FrameComm *frameComm, BusyDisplay *busy, bool showWait = true);
    ~BusyMode();
    BusyMode(const BusyMode &) = delete;
    BusyMode &operator=(const BusyMode &) = delete;

private:
    FrameComm *frameComm_;
    BusyDisplay *busy_;
    bool showWait_;
};
