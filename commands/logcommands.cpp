#include "commands/logcommands.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <vector>

#include "commands/boundedbuffer.h"
#include "commands/logdb.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "database/logid.h"
#include "platform/dialogs.h"
#include "platform/exceptiontext.h"

void ReadLogConfig::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Log Config.");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    UniqueLogID::Instance()->Clear();
    try {
        for (uint8_t log = 0; log < LogConfigEntry::kLogCount; ++log) {
            const LogConfigEntry entry = CommDBPointFacade::Instance()->ReadLogConfigRecord(log);
            db->LogConfig()[log] = entry;
            UniqueLogID::Instance()->Add(entry.LogIDCode);
            Status("Read Log Config. Successful");
        }
    } catch (const LinkError &error) {
        Message("Read Log Config. error!", error.what());
    }
    Status("");
}

void WriteLogConfig::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Writing Log Config.");
    ProgressMax(LogConfigEntry::kLogCount);
    DataBase *db = DataBase::Instance();
    // Only the records the analyzer took go into the change trace, also when a refused
    // record or a link error left the others unwritten.
    std::vector<LogConfigEntry> taken;
    bool failed = false;
    std::string reason;
    try {
        for (uint8_t log = 0; log < LogConfigEntry::kLogCount; ++log) {
            LogConfigEntry &entry = db->LogConfig()[log];
            entry.LogNumber = log;
            entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
            if (log == LogConfigEntry::kLogCount - 1)
                entry.Enable = 0;
            const bool accepted = CommDBPointFacade::Instance()->WriteLogConfigRecord(entry);
            if (accepted)
                taken.push_back(entry);
            // A refused record is a failed write even when the records after it were taken.
            if (!accepted && !failed)
                reason = "The analyzer refused log configuration record " + std::to_string(log) + ".";
            failed = failed || !accepted;
            Status(accepted ? "Write Log Config. Successful" : "Write Log Config. Fail");
        }
    } catch (const LinkError &error) {
        // Reported below, after the records taken went into the trace.
        if (!failed)
            reason = error.what();
        failed = true;
    }
    if (!taken.empty())
        db->DumpLogConfig(taken);
    if (failed) {
        // The status line reads as the whole write went, not as its last record went.
        Status("Write Log Config. Fail");
        Message("Write Log Config. error!", reason);
    }
    Status("");
}

template <class ReadBlock, class Take>
MemoryDownloadCommand::Ended MemoryDownloadCommand::Download(uint32_t length, ReadBlock &&read, Take &&take)
{
    blocks_ = length / BlockSize + (length % BlockSize != 0 ? 1 : 0);
    blocksRead_ = 0;
    cancelled_ = false;
    cancelledLink_ = false;
    downloading_ = true;
    // However the download ends, a press of Cancel no longer reaches it, and the link is
    // left as it was: usable after a Cancel, still cancelled when the program is closing.
    struct End {
        MemoryDownloadCommand &command;
        ~End()
        {
            command.downloading_ = false;
            if (command.cancelledLink_) {
                try {
                    command.services_.SetUserCancel(false);
                } catch (...) {
                    // Nothing may leave a destructor: the failure goes on record.
                    platform::WarnCurrentException("Download: the link was not made usable again after Cancel");
                }
            }
        }
    } end{*this};
    if (busy_ && blocks_ > 0)
        busy_->ShowWaitProgress(static_cast<int>(blocks_), [this] {
            if (!downloading_ || cancelled_)
                return;
            cancelled_ = true;
            // Closing the program cancels the link for good before it presses Cancel; the
            // download then leaves the flag to it.
            cancelledLink_ = !services_.IsUserCancel();
            if (cancelledLink_)
                services_.SetUserCancel(true);
        });

    for (uint32_t offset = 0; offset < length && !cancelled_; offset += BlockSize) {
        const auto count = static_cast<uint8_t>(std::min<uint32_t>(BlockSize, length - offset));
        MemoryBlock block;
        bool ok = false;
        // A block the link failed on is asked for again; anything else is no reason to try
        // again and ends the run.
        std::string why;
        for (int attempt = 0; attempt < Attempts && !ok && !cancelled_; ++attempt) {
            try {
                block = read(offset, count);
                ok = true;
            } catch (const LinkError &error) {
                why = error.what();
            }
        }
        // A block that came in before the press is kept; the one in flight is dropped.
        if (!ok && cancelled_)
            break;
        if (!ok) {
            qWarning("Download: block at %u not read: %s", offset, why.c_str());
            Information("read device memory fail.", why);
            return Ended::Failed;
        }
        take(block.Data.data(), std::min(block.Count, count));
        ++blocksRead_;
        if (busy_)
            busy_->SetWaitProgress(static_cast<int>(blocksRead_));
    }
    return cancelled_ ? Ended::Cancelled : Ended::Whole;
}

std::string MemoryDownloadCommand::CancelledText(const char *what, const char *outcome)
{
    const std::string text = std::string(what) + " cancelled: " + std::to_string(blocksRead_) + " of " +
                             std::to_string(blocks_) + " blocks read, " + outcome;
    Cancel(text);
    return text;
}

bool MemoryDownloadCommand::Allocate(std::vector<uint8_t> &memory, uint32_t length, const char *which)
{
    const std::string reported = std::to_string(length) + " bytes of " + which + " memory";
    if (length > MaxMemoryBytes) {
        Message("The analyzer reports " + reported + ", more than an analyzer holds (" +
                std::to_string(MaxMemoryBytes) + " bytes).\nNothing was read.");
        return false;
    }
    try {
        allocate_(memory, length);
    } catch (const std::bad_alloc &) {
        std::vector<uint8_t>().swap(memory);
        Message("There is not enough free memory for the " + reported + " the analyzer reports.\nNothing was read.");
        return false;
    }
    return true;
}

namespace {

// Puts the status line's last text when the run leaves, also when an error leaves it, so
// that a download never leaves "Reading..." behind.
class LastStatus {
public:
    explicit LastStatus(std::function<void(const std::string &)> show) : show_(std::move(show)) {}
    ~LastStatus()
    {
        try {
            show_(text);
        } catch (...) {
            // Nothing may leave a destructor: the failure goes on record.
            platform::WarnCurrentException("The status line was not updated");
        }
    }
    LastStatus(const LastStatus &) = delete;
    LastStatus &operator=(const LastStatus &) = delete;

    std::string text;

private:
    std::function<void(const std::string &)> show_;
};

} // namespace

void ReadALog::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Log...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    std::vector<uint8_t>().swap(db->LogMemory());
    pipe_ = {};
    LastStatus last([this](const std::string &text) { Status(text); });
    BusyMode busy(frameComm_, busy_);
    CommDBPointFacade *codec = CommDBPointFacade::Instance();
    MemorySizes sizes;
    try {
        sizes = codec->ReadMemorySizes();
    } catch (...) {
        Warning("Read memory has exception", platform::mbCancel, CaughtReason());
        return;
    }
    const uint32_t length = sizes.LogBytes;
    std::vector<uint8_t> &raw = db->LogMemory();
    if (!Allocate(raw, length, "log"))
        return;
    ProgressMax(static_cast<int32_t>(length / BlockSize));

    // The buffer holds the whole raw log (at most MaxMemoryBytes, so its int capacity
    // fits), so a put never waits. However the download ends, the buffer is closed: the
    // worker then takes what came and ends, and is never fed bytes that did not come.
    boundedBuffer buffer(raw.data(), static_cast<int>(length));
    LogDBThread worker(true, &buffer, LogDBMgr::Instance());
    worker.Start();
    auto finish = [&] {
        buffer.Close();
        worker.WaitFor();
        pipe_.bytesTaken = worker.BytesTaken();
    };
    Ended ended = Ended::Failed;
    try {
        ended = Download(
            length, [codec](uint32_t offset, uint8_t count) { return codec->ReadLogBlock(offset, count); },
            [&](const uint8_t *bytes, uint8_t n) {
                const auto put = static_cast<int>(std::min<uint64_t>(n, length - pipe_.bytesPut));
                buffer.Put(bytes, put);
                ++pipe_.puts;
                pipe_.bytesPut += static_cast<uint64_t>(put);
            });
        if (ended == Ended::Whole)
            Status("Read Log Successful");
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // What came before a failure or a cancel is shown; a cancelled download is not
    // offered as an archive file, and the status line says it is only a part.
    if (frameComm_)
        frameComm_->UpdateLogView();
    // Records the worker could not decode are told, with the records that did come.
    if (const std::string lost = worker.LostText(); !lost.empty()) {
        Message(lost);
        return;
    }
    if (ended == Ended::Cancelled)
        last.text = CancelledText("Read Log", "only their records are shown");
    else if (frameComm_)
        frameComm_->SaveLogFile();
}

void ReadAuditCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Event Log...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    std::vector<uint8_t>().swap(db->EventMemory());
    LastStatus last([this](const std::string &text) { Status(text); });
    BusyMode busy(frameComm_, busy_);
    CommDBPointFacade *codec = CommDBPointFacade::Instance();
    const uint32_t length = codec->ReadMemorySizes().EventBytes;
    std::vector<uint8_t> &events = db->EventMemory();
    if (!Allocate(events, length, "event"))
        return;
    ProgressMax(static_cast<int32_t>(length / BlockSize));
    size_t at = 0;
    const Ended ended = Download(
        length, [codec](uint32_t offset, uint8_t count) { return codec->ReadEventBlock(offset, count); },
        [&](const uint8_t *bytes, uint8_t n) {
            const size_t copy = std::min<size_t>(n, events.size() - at);
            std::copy_n(bytes, copy, events.begin() + static_cast<std::ptrdiff_t>(at));
            at += copy;
        });
    // Only a whole event memory is listed: a part would show the events out of their
    // context and the memory's use wrongly.
    if (ended == Ended::Whole) {
        Status("Processing Event Data...");
        if (frameComm_)
            frameComm_->EventLogRead();
    } else if (ended == Ended::Cancelled) {
        last.text = CancelledText("Read Event Log", "no events are shown");
    }
}

void ReadALog2::Execute()
{
    Status("Reading Log from file...");
    ProgressMax(1);
    {
        BusyMode busy(frameComm_, busy_);
        if (frameComm_)
            frameComm_->ReadArchiveFile();
    }
    Status("");
}

SingleRequestCommand::Texts WipeLogCommand::GetTexts() const
{
    return {"Wipe Event Log.", " Wipe Event Log fail!", nullptr};
}

void WipeLogCommand::Send()
{
    CommDBPointFacade::Instance()->WipeEventLog();
}

SingleRequestCommand::Texts WipeALCommand::GetTexts() const
{
    return {"Wipe Archive.", " Wipe Archive fail!", nullptr};
}

void WipeALCommand::Send()
{
    CommDBPointFacade::Instance()->WipeArchive();
}
