#include "commands/servicecommands.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cmath>
#include <string>

#include "database/database.h"
#include "database/linkerror.h"
#include "database/modbuslist.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dialogs.h"

namespace {
constexpr const char *kSendError = "Error sending data to unit.";
constexpr const char *kClockRange = "The analyzer's clock takes dates from the year 2000 to 2063.";
} // namespace

void SingleRequestCommand::Execute()
{
    if (RefuseOffLine())
        return;
    const Texts texts = GetTexts();
    Status(texts.working);
    ProgressMax(1);
    try {
        Send();
        if (texts.success)
            Status(texts.success);
    } catch (...) {
        Message(texts.failure, CaughtReason());
    }
    Status("");
}

SingleRequestCommand::Texts SetDefaultConfigCommand::GetTexts() const
{
    return {"Set Default Config.", "Reset Factory Default fail!", "Reset Factory Default Submitted"};
}

void SetDefaultConfigCommand::Send()
{
    CommDBPointFacade::Instance()->SetDefaultConfig();
}

SingleRequestCommand::Texts ResetCommand::GetTexts() const
{
    return {"Reboot...", " Reboot unit fail!", "Reboot Submitted"};
}

void ResetCommand::Send()
{
    CommDBPointFacade::Instance()->Reboot();
}

void WriteConfigCommand::Execute()
{
    if (RefuseOffLine())
        return;
    BusyMode busy(frameComm_, busy_);
    CommDBPointFacade *codec = CommDBPointFacade::Instance();
    try {
        codec->StartFlashWrite();
    } catch (...) {
        Message(" Write Config. fail!", CaughtReason());
        return;
    }
    ProgressMax(35);
    int polls = 0;
    bool flashBusy = true;
    std::string reason;
    try {
        do {
            Status("Writing to Flash...");
            flashBusy = codec->IsFlashBusy();
            ++polls;
            services_.Pause(PollPauseMs);
        } while (flashBusy && polls < MaxPolls);
    } catch (...) {
        flashBusy = true;
        reason = CaughtReason();
    }
    ProgressMax(1);
    if (flashBusy) {
        // The configuration may not be in flash: the text stays where the user sees it.
        Status("Write Flash fail!");
        if (reason.empty())
            reason = "The analyzer was still writing its flash after " + std::to_string(polls) + " polls.";
        Fail(WithReason("Write Flash fail!", reason));
        return;
    }
    Status("Write Flash Finished.");
    Status("");
}

void PointWriteCommand::Execute()
{
    if (RefuseOffLine())
        return;
    const Spec spec = GetSpec();
    Status(spec.working);
    ProgressMax(1);
    try {
        DataBase *db = DataBase::Instance();
        // Also a point that the database did not send (no such id, not loaded, read-only,
        // no usage flags) is a failure: the request never reached the analyzer.
        int rc = dbstatus::kWriteUnknownId;
        if (spec.id >= 0 && spec.id <= 0xFFFF) {
            const auto id = static_cast<TDbId>(spec.id);
            db->SetPointText(id, spec.value);
            if (spec.markLoaded)
                db->MarkLoaded(id);
            rc = db->WritePoint(id);
        }
        if (rc != dbstatus::kOk)
            Message(spec.notSent);
        else if (spec.success) {
            Status(spec.success);
            if (spec.keepSuccess)
                return;
        }
    } catch (const LinkError &error) {
        Message(error.what());
    }
    Status("");
}

PointWriteCommand::Spec TapeAdvanceCommand::GetSpec()
{
    return {"Tape Advance.", PointId, "True", true, "Error sending Tap Advance to unit.", "Tape Advance Submitted"};
}

PointWriteCommand::Spec SetBypassCommand::GetSpec()
{
    const bool down = frameComm_->BypassButtonDown();
    return {"Set Bypass.", PointId, down ? "True" : "False", true, "Error sending bypass mode to unit.",
            "Bypass Submitted"};
}

PointWriteCommand::Spec ResetLatchesCommand::GetSpec()
{
    return {"Reset Latches.", PointId, "True", true, "Error sending Reset Latches to unit.", "Reset Latche Submitted"};
}

PointWriteCommand::Spec ZeroRefCommand::GetSpec()
{
    return {"Zero Reference.", PointId, "True", false, kSendError, "ZeroRef Submitted"};
}

PointWriteCommand::Spec ReferenceCommand::GetSpec()
{
    return {"Reference...", PointId, "True", false, kSendError, "Ref Submitted"};
}

PointWriteCommand::Spec CalibrateCommand::GetSpec()
{
    // The text after a request names the stream and the run it started.
    struct Request {
        int id;
        const char *submitted;
    };
    static constexpr Request kRequests[] = {
        {474, "Normal 1 Submitted"},
        {475, "Calibrate 1 Submitted"},
        {476, "Reference 1 Submitted"},
        {477, "Zero 1 Submitted"},
        {478, "Normal 2 Submitted"},
        {479, "Calibrate 2 Submitted"},
        {480, "Stream 2 Reference 1 Submitted"},
        {481, "Zero 2 Submitted"},
        {1423, "Stream 1 Reference 2 Submitted"},
        {1424, "Stream 2 Reference 2 Submitted"},
        {1139, "Stream 3 Sample Submitted"},
        {1141, "Stream 3 Calibration Submitted"},
        {1142, "Stream 3 Reference 1 Submitted"},
        {1425, "Stream 3 Reference 2 Submitted"},
        {1143, "Stream 3 Zero Submitted"},
        {1144, "Stream 4 Sample Submitted"},
        {1146, "Stream 4 Calibration Submitted"},
        {1147, "Stream 4 Reference 1 Submitted"},
        {1426, "Stream 4 Reference 2 Submitted"},
        {1148, "Stream 4 Zero Submitted"},
    };
    // Checked before the working text, so that a bad parameter changes nothing.
    const int id = platform::StrToInt(QString::fromStdString(Param()));
    const char *success = nullptr;
    for (const Request &r : kRequests)
        if (r.id == id)
            success = r.submitted;
    // The text stays in the status line: the run itself gives no other sign of the request.
    return {"Calibrate...", id, "True", true, kSendError, success, true};
}

void SyncClockCommand::Execute()
{
    if (RefuseOffLine())
        return;
    // The token this run began with: the writes pump window messages, and a click meanwhile
    // may set the token of the next run.
    const int32_t token = fields_;
    // Token 0 is no time: the date lay outside the analyzer's years (2000 to 2063).
    if (token == 0) {
        Message(kClockRange);
        return;
    }
    ProgressMax(6);
    Status("SyncClock...");
    platform::Clock &clock = platform::CurrentClock();
    DataBase *db = DataBase::Instance();
    // The clock point was sent when it is loaded and its committed value is the token.
    auto clockSent = [db](const std::string &text) {
        DatabasePoint *p = db->FindPoint(ClockId);
        return p && p->IsLoaded() && !p->IsModified() && db->GetPointText(ClockId) == text;
    };
    try {
        // Only the clock points are written, each time, also when the analyzer already
        // holds the value: edits pending on the page on show wait for the user's own write.
        const QDateTime t0 = clock.Now();
        // The clock point is unsigned: a token with its top bit set (2032 on) is no negative number.
        db->SetPointText(ClockId, std::to_string(static_cast<uint32_t>(token)));
        db->WritePoint(ClockId);
        const QDateTime t1 = clock.Now();
        const qint64 firstWriteMs = t0.msecsTo(t1);

        // The token's time plus the time since the first write ended plus 1.99 times the
        // time a write takes, so the clock is right when the second write lands.
        const QDateTime chosen = platform::DateTimeToQDateTime(frameComm_->TimestampTokenToDate(static_cast<uint32_t>(token)));
        const qint64 correctionMs = t1.msecsTo(clock.Now()) + std::llround(1.99 * static_cast<double>(firstWriteMs));
        const QDateTime target = chosen.addMSecs(correctionMs);
        platform::TDateTime targetValue = platform::QDateTimeToDateTime(target);
        const auto token2 = frameComm_->DateToTimestampToken(targetValue);
        if (token2 == 0) {
            Message(kClockRange);
            return;
        }
        const std::string token2Text = std::to_string(token2);
        db->SetPointText(ClockId, token2Text);
        const int rc = db->WritePoint(ClockId);

        db->ReadPoint(WeekdayId);
        const int weekday = target.date().dayOfWeek() % 7 + 1;  // 1 Sunday to 7 Saturday
        db->SetPointText(WeekdayId, std::to_string(weekday));
        const int weekdayRc = db->WritePoint(WeekdayId);

        if (rc != dbstatus::kOk || !clockSent(token2Text) || weekdayRc != dbstatus::kOk)
            Message(kSendError);
        else
            Status("SyncClock Submitted");
    } catch (const LinkError &error) {
        Message(error.what());
    }
    Status("");
}

void NewModbusListCommand::Execute()
{
    if (ModbusList *list = DataBase::Instance()->GetModbusList()) {
        list->SetMode(fields_);
        list->Clear();
    }
}

void ReadModbusList::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Modbus List.");
    ProgressMax(1);
    try {
        DataBase::Instance()->Blocks().LoadModbusList();
    } catch (const LinkError &) {
        // The text the status line and the result carry; the list stays as it was.
        Status("Load Modbus fail.");
        Fail("Load Modbus fail.");
        return;
    }
    Status("Load Modbus Successful");
    Status("");
}
