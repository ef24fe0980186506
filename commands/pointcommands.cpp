#include "commands/pointcommands.h"

#include <QString>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/linkstate.h"
#include "database/database.h"
#include "database/communications.h"
#include "platform/convert.h"
#include "platform/exceptiontext.h"

namespace {
constexpr const char *kSendError = "Error sending data to unit.";

bool PageWaits()
{
    return DataBase::Instance()->GetExpressScan().GetWaitFlag();
}
} // namespace

void ScanCommand::ReadError(const LinkError &error)
{
    // A read the user cancelled (logoff, exit) is no error to report.
    if (error.Cancelled())
        Cancel(std::string("Read error: ") + error.what());
    else
        Message(std::string("Read error: ") + error.what());
    LoseLink(services_);
    EnablePages();
    Status("");
}

template <class Read>
bool ScanCommand::Scan(int32_t progressMax, Read &&read)
{
    ProgressMax(progressMax);
    try {
        read();
    } catch (const LinkError &error) {
        ReadError(error);
        return false;
    }
    return true;
}

void ScanCommand::Succeeded()
{
    Status("Read Successful.");
    Status("");
}

void ExpressReadCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Express Reading...");
    // The busy mode begun here is the one ended here, even when a page switch during the
    // read changed the wait flag.
    std::optional<BusyMode> busy;
    if (PageWaits())
        busy.emplace(frameComm_, busy_);
    DataBase *db = DataBase::Instance();
    if (!Scan(db->CountExpressRequests(), [db] { db->ScanPage(false); }))
        return;
    busy.reset();
    Succeeded();
}

void ExpressRead2Command::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Express Reading...");
    DataBase *db = DataBase::Instance();
    if (Scan(db->CountPollRequests(), [db] { db->ScanPage(true); }))
        Succeeded();
}

void ReadFullCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading All...");
    DataBase *db = DataBase::Instance();
    {
        BusyMode busy(frameComm_, busy_);
        if (!Scan(db->CountReadAllRequests() + ExtraProgressSteps, [db] { db->ReadAll(); }))
            return;
    }
    Succeeded();
}

void ReadSinglePointCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    const auto id = static_cast<TDbId>(fields_);
    int status = dbstatus::kNotWritten;
    try {
        status = db->ReadPoint(id);
    } catch (const LinkError &error) {
        // A link error is reported with the point it concerns, then passed on to the engine.
        const DatabasePoint *point = db->FindPoint(id);
        Status("");
        Message(std::string("Not read: ") + error.what() + (point ? "\n" + point->GetDescription() : ""));
        throw;
    }
    // An id without a point reads nothing, and is not shown as read.
    if (status == dbstatus::kOk)
        Status("One Point Read");
    else
        Fail("The point was not read.");
    Status("");
}

CommandResult WriteSinglePointCommand::Queue(int16_t id, const char *text, FailureReport report)
{
    // Without the engine or the command nothing is written: the result stays "not run",
    // which the caller reads as a failure.
    if (!MyActiveObjectEngine::Exists())
        return CommandResult::NoEngine();
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    auto *write = dynamic_cast<WriteSinglePointCommand *>(engine.FindCommand(cmdname::WriteSinglePoint));
    if (!write)
        return CommandResult::NoCommand(cmdname::WriteSinglePoint);
    write->SetPoint(id, text);
    return engine.RunCommand(cmdname::WriteSinglePoint, {}, {}, report);
}

void WriteSinglePointCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Writing...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    if (fields_.text) {
        try {
            db->SetPointText(fields_.id, *fields_.text);
        } catch (...) {
            // A text the point cannot hold (out of its range, not a number): nothing is sent,
            // and the user learns why.
            Status("");
            Message("The value was refused.\n" + platform::CurrentExceptionText());
            return;
        }
    }
    // A point that was not sent (unknown, not loaded, not writable, no usage flags) is
    // reported, never shown as written.
    int status = dbstatus::kNotWritten;
    try {
        status = db->WritePoint(fields_.id);
    } catch (const LinkError &error) {
        // The analyzer did not take the value, or the link's cancel (the program closing)
        // ended the write before it was known to have: the point shows again what it holds,
        // so no later write sends the value that failed. A cancelled write is no error to
        // report: the engine ends the run as cancelled.
        DatabasePoint *point = db->FindPoint(fields_.id);
        if (point)
            point->DiscardEdit();
        Status("");
        if (error.LinkDown())
            LoseLink(services_);
        if (!error.Cancelled())
            Message(std::string("Not written: ") + error.what() + (point ? "\n" + point->GetDescription() : ""));
        throw;
    }
    if (status != dbstatus::kOk) {
        Status("");
        Message(kSendError);
        return;
    }
    Status("One Point Write");
    Status("");
}

void WritePointsCommand::Execute()
{
    if (OffLine() || fields_.empty())
        return;
    Status("Writing...");
    ProgressMax(static_cast<int32_t>(fields_.size()));
    DataBase *db = DataBase::Instance();
    // From the point at `from` on nothing was written: each shows its held value again.
    auto unwind = [&](size_t from, const std::string &before, const std::string &reason) {
        for (size_t i = from; i < fields_.size(); ++i)
            if (DatabasePoint *p = db->FindPoint(fields_[i].id)) {
                if (i == from)
                    p->PutText(before);
                p->NotifyValue();
            }
        Status("");
        std::string names;
        for (size_t i = from; i < fields_.size(); ++i) {
            DatabasePoint *p = db->FindPoint(fields_[i].id);
            names += "\n" + (p ? p->GetDescription() : "point " + std::to_string(fields_[i].id));
        }
        Message("Not written: " + reason + names);
    };
    for (size_t i = 0; i < fields_.size(); ++i) {
        const SinglePointWrite &write = fields_[i];
        DatabasePoint *point = db->FindPoint(write.id);
        const std::string before = point ? point->GetText() : std::string();
        try {
            if (write.text)
                db->SetPointText(write.id, *write.text);
            if (db->WritePoint(write.id) != dbstatus::kOk) {
                unwind(i, before, kSendError);
                return;
            }
        } catch (const LinkError &error) {
            unwind(i, before, error.what());
            if (error.LinkDown())
                LoseLink(services_);
            throw;
        } catch (...) {
            unwind(i, before, platform::CurrentExceptionText());
            throw;
        }
    }
    Status("Write Successful");
    Status("");
}

template <class Write>
void DatabaseWriteCommand::WriteAndReport(Write &&write)
{
    try {
        const int status = write();
        if (status != dbstatus::kOk)
            Message(WriteStatusText(status));
        else
            Status("Write Successful");
    } catch (...) {
        // A write the link's cancel ended (the program closing) is a cancellation, no error.
        if (!CaughtCancel())
            Error("Error writing to database\n" + platform::CurrentExceptionText());
    }
}

void WriteMainCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Writing...");
    ProgressMax(1);
    bool posted = false;
    {
        BusyMode busy(frameComm_, busy_);
        // A control that refused its edit has told the user why; nothing is written.
        posted = frameComm_->PostShownPage() == 0;
        if (posted)
            WriteAndReport([] { return DataBase::Instance()->WriteChanges(); });
        else
            Fail("A value was refused; nothing was written.");
    }
    Status("");
    // A control that refused keeps the user's entries and its reason on screen, and a write
    // that failed keeps the entries for another try (its one message has been shown): the
    // page is read back only after the edits were posted and written.
    if (posted && Result().Succeeded() && Param() == ReadBack && MyActiveObjectEngine::Exists())
        MyActiveObjectEngine::Instance().RunCommand(cmdname::ExpressRead);
}

void WriteDirectCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Writing Parameters...");
    // Not a decimal number: EConvertError ends the run before anything was sent.
    ProgressMax(platform::StrToInt(QString::fromStdString(Param())));
    {
        BusyMode busy(frameComm_, busy_);
        WriteAndReport([] { return DataBase::Instance()->WriteAll(); });
    }
    Status("");
}

void DirectControlConfirmCommand::Execute()
{
    AskUntilAnswered(
        Attempts,
        [] {
            DataBase *db = DataBase::Instance();
            db->ReadPoint(ConfirmationId);
            return db->GetPointText(ConfirmationId) == "True";
        },
        [this] { services_.Pause(RetryPauseMs); }, "Control Confirmed.",
        "Direct Control Confirm Timeout, please check device.");
}
