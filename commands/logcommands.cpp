#include "commands/logcommands.h"

#include <QString>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "commands/boundedbuffer.h"
#include "commands/logdb.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "database/logid.h"
#include "platform/dialogs.h"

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
    } catch (int) {
        Message("Read Log Config. error!");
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
            failed = failed || !accepted;
            Status(accepted ? "Write Log Config. Successful" : "Write Log Config. Fail");
        }
    } catch (int) {
        failed = true;
    }
    if (!taken.empty())
        db->DumpLogConfig(taken);
    if (failed)
        Message("Write Log Config. error!");
    Status("");
}

template <class ReadBlock, class Take>
bool MemoryDownloadCommand::Download(uint32_t length, ReadBlock &&read, Take &&take)
{
    for (uint32_t offset = 0; offset < length; offset += BlockSize) {
        const auto count = static_cast<uint8_t>(std::min<uint32_t>(BlockSize, length - offset));
        MemoryBlock block;
        bool ok = false;
        for (int attempt = 0; attempt < Attempts && !ok; ++attempt) {
            try {
                block = read(offset, count);
                ok = true;
            } catch (...) {
            }
        }
        if (!ok) {
            Information("read device memory fail.");
            return false;
        }
        take(block.Data.data(), std::min(block.Count, count));
    }
    return true;
}

void ReadALog::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Log...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    std::vector<uint8_t>().swap(db->LogMemory());
    {
        BusyMode busy(frameComm_, busy_);
        CommDBPointFacade *codec = CommDBPointFacade::Instance();
        MemorySizes sizes;
        try {
            sizes = codec->ReadMemorySizes();
            // The bounded buffer counts in int: a larger size is no memory this
            // analyzer can have.
            if (sizes.LogBytes > static_cast<uint32_t>(std::numeric_limits<int>::max()))
                throw commerr::kInvalidResponse;
        } catch (...) {
            platform::Dialogs().MessageDlg(QStringLiteral("Read memory has exception"), platform::MsgDlgType::Warning,
                                           platform::mbCancel);
            throw;
        }
        const uint32_t length = sizes.LogBytes;
        std::vector<uint8_t> &raw = db->LogMemory();
        raw.assign(length, 0);
        ProgressMax(static_cast<int32_t>(length / BlockSize));

        // The worker takes exactly the raw log's length of bytes, so the stream is always
        // completed (with zero bytes, which never start a frame) before it is waited for.
        boundedBuffer buffer(raw.data(), static_cast<int>(length));
        LogDBThread worker(true, &buffer, LogDBMgr::Instance());
        worker.Start();
        uint32_t put = 0;
        auto complete = [&] {
            const uint8_t zero = 0;
            for (; put < length; ++put)
                buffer.Put(&zero);
            worker.WaitFor();
        };
        try {
            const bool whole = Download(
                length, [codec](uint32_t offset, uint8_t count) { return codec->ReadLogBlock(offset, count); },
                [&](const uint8_t *bytes, uint8_t n) {
                    for (uint8_t i = 0; i < n && put < length; ++i, ++put)
                        buffer.Put(&bytes[i]);
                });
            if (whole)
                Status("Read Log Successful");
        } catch (...) {
            complete();
            throw;
        }
        complete();
        Flag(frameaction::UpdateLogView, true);
        Flag(frameaction::SaveLogFile, true);
    }
    Status("");
}

void ReadAuditCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Event Log...");
    ProgressMax(1);
    DataBase *db = DataBase::Instance();
    std::vector<uint8_t>().swap(db->EventMemory());
    {
        BusyMode busy(frameComm_, busy_, false);
        CommDBPointFacade *codec = CommDBPointFacade::Instance();
        const uint32_t length = codec->ReadMemorySizes().EventBytes;
        std::vector<uint8_t> &events = db->EventMemory();
        events.assign(length, 0);
        ProgressMax(static_cast<int32_t>(length / BlockSize));
        size_t at = 0;
        const bool whole = Download(
            length, [codec](uint32_t offset, uint8_t count) { return codec->ReadEventBlock(offset, count); },
            [&](const uint8_t *bytes, uint8_t n) {
                const size_t copy = std::min<size_t>(n, events.size() - at);
                std::copy_n(bytes, copy, events.begin() + static_cast<std::ptrdiff_t>(at));
                at += copy;
            });
        if (whole) {
            Status("Processing Event Data...");
            Flag(frameaction::AuditFinish, true);
        }
    }
    Status("");
}

void ReadALog2::Execute()
{
    Status("Reading Log from file...");
    ProgressMax(1);
    {
        BusyMode busy(frameComm_, busy_);
        Flag(frameaction::ReadALog2, true);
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
