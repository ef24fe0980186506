/*
 * Turns what happens during a command's run into one result and, where the command does its own
 * reporting, a message to the user. The message helpers go through FailAndTell, which records the
 * failure before showing it, so the result is set even while a dialog is open. A failure outranks
 * a cancellation, and the first failure's reason stays. The engine calls ReportEscaped from its
 * catch block for exceptions that Execute let through. BusyMode disables the pages for a scope,
 * and AskUntilAnswered repeats a question to the analyzer.
 */
#include "commands/command.h"

#include <QString>

#include "commands/linkstate.h"
#include "database/linkerror.h"
#include "platform/dialogs.h"
#include "platform/exceptiontext.h"

// Without a frame a command counts as off line even when the link is up.
bool Command::OffLine() const
{
    return frameComm_ == nullptr || !LinkState::Instance().OnLine();
}

bool Command::RefuseOffLine()
{
    if (!OffLine())
        return false;
    Fail("Not connected to the analyzer.");
    return true;
}

void Command::Fail(const std::string &reason)
{
    // A later failure does not replace the first reason, but a failure does replace a
    // cancellation.
    if (result_.outcome != CommandResult::Outcome::Failed)
        result_ = CommandResult::Failure(reason);
}

void Command::Cancel(const std::string &reason)
{
    // A failure already recorded stands: cancelling afterwards does not hide it.
    if (result_.Succeeded() || result_.NotRun())
        result_ = CommandResult::Cancellation(reason);
}

bool Command::CaughtCancel()
{
    try {
        // Rethrows the exception being handled in order to sort it by type, so this must run
        // inside a catch block; with no exception in flight, throw ends the program.
        throw;
    } catch (const LinkError &error) {
        if (!error.Cancelled())
            return false;
        Cancel(error.what());
        return true;
    } catch (...) {
        return false;
    }
}

void Command::ReportEscaped()
{
    // The command has already recorded its failure, so a second message is not shown.
    if (result_.outcome == CommandResult::Outcome::Failed)
        return;
    if (!CaughtCancel())
        Message(platform::CurrentExceptionText("Unexpected error."));
}

std::string WithReason(const std::string &text, const std::string &reason)
{
    return reason.empty() ? text : text + "\n" + reason;
}

std::string Command::CaughtReason()
{
    return platform::CurrentExceptionText(std::string());
}

void Command::FailAndTell(const std::string &text, const std::string &reason,
                          const std::function<void(const QString &)> &show)
{
    const std::string told = WithReason(text, reason);
    // After an earlier failure the result keeps the old reason, though the new text is still shown
    // below. With ByCaller nothing is shown, and the caller takes the text from the result.
    Fail(told);
    if (report_ == FailureReport::ByCommand)
        show(QString::fromStdString(told));
}

void Command::Message(const std::string &text, const std::string &reason)
{
    FailAndTell(text, reason, [](const QString &told) { platform::Dialogs().ShowMessage(told); });
}

void Command::Information(const std::string &text, const std::string &reason)
{
    FailAndTell(text, reason, [](const QString &told) {
        platform::Dialogs().MessageDlg(told, platform::MsgDlgType::Information, platform::mbOK);
    });
}

void Command::Error(const std::string &text, const std::string &reason)
{
    FailAndTell(text, reason, [](const QString &told) {
        platform::Dialogs().MessageDlg(told, platform::MsgDlgType::Error, platform::mbOK);
    });
}

void Command::Warning(const std::string &text, unsigned buttons, const std::string &reason)
{
    FailAndTell(text, reason, [buttons](const QString &told) {
        platform::Dialogs().MessageDlg(told, platform::MsgDlgType::Warning, buttons);
    });
}

void Command::CancelMessage(const std::string &text)
{
    Cancel(text);
    if (report_ == FailureReport::ByCommand)
        platform::Dialogs().ShowMessage(QString::fromStdString(text));
}

void Command::Status(const std::string &text) const
{
    if (frameComm_)
        frameComm_->SetStatusText(text);
}

void Command::ProgressMax(int32_t steps) const
{
    if (frameComm_)
        frameComm_->SetProgressMax(steps);
}

void Command::EnablePages() const
{
    if (frameComm_)
        frameComm_->SetPagesEnabled(true);
}

BusyMode::BusyMode(FrameComm *frameComm, BusyDisplay *busy, bool showWait)
    : frameComm_(frameComm), busy_(busy), showWait_(showWait)
{
    if (frameComm_)
        frameComm_->SetPagesEnabled(false);
    if (busy_) {
        busy_->SetBusy();
        if (showWait_)
            busy_->ShowWait();
    }
}

BusyMode::~BusyMode()
{
    // A destructor runs during unwinding: each step is tried on its own and nothing may
    // escape from here.
    auto attempt = [](auto &&step) {
        try {
            step();
        } catch (...) {
            // Nothing may leave a destructor: the failure goes on record and the next step runs.
            platform::WarnCurrentException("The busy display was not ended");
        }
    };
    // Undoes the constructor in reverse order, the pages coming back last. Both pointers may be
    // null, and what they point to must outlive this object.
    if (busy_) {
        if (showWait_)
            attempt([this] { busy_->HideWait(); });
        attempt([this] { busy_->SetIdle(); });
    }
    if (frameComm_)
        attempt([this] { frameComm_->SetPagesEnabled(true); });
}

void Command::AskUntilAnswered(int attempts, const std::function<bool()> &ask, const std::function<void()> &pause,
                               const std::string &answered, const std::string &noAnswer)
{
    if (RefuseOffLine())
        return;
    ProgressMax(1);
    // A false answer and a link error that is not a cancellation both use up an attempt. With
    // attempts 3 and no answer, ask and pause each run three times, the last pause coming before
    // the failure message; with 0 the failure is reported without asking. Other exceptions leave
    // the loop for the caller.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            if (ask()) {
                Status(answered);
                Status("");
                return;
            }
        } catch (const LinkError &error) {
            if (error.Cancelled()) {
                Cancel("Cancelled by user.");
                return;
            }
        }
        pause();
        Status("Please Wait...");
    }
    Information(noAnswer);
    Status("");
}
