#include "commands/logdb.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "commands/boundedbuffer.h"
#include "commands/logdecode.h"
#include "database/database.h"
#include "platform/exceptiontext.h"
#include "platform/singleton.h"

int ALOGPOINTRECORD::Compare(const ALOGPOINTRECORD &other) const
{
    if (Token > other.Token)
        return 1;
    return Token == other.Token ? 0 : -1;
}

namespace {

constinit platform::Singleton<LogDBMgr> g_store;

// The point database's side of the log database: its six log configurations, its points
// and the raw log memory that the log download fills. The download reads it from the
// worker thread while the GUI thread keeps the pages disabled, so nothing changes it
// meanwhile.
class PointDatabaseSource : public ILogDatabase {
public:
    LogConfigEntry GetLogConfig(int logNumber) override
    {
        return DataBase::Instance()->LogConfig().at(static_cast<size_t>(logNumber));
    }
    int GetPointType(TDbId id) override { return DataBase::Instance()->GetPointType(id); }
    std::string GetDescription(TDbId id) override { return DataBase::Instance()->GetDescription(id); }
    size_t GetRawLogLength() override { return DataBase::Instance()->LogMemory().size(); }
    void FreeRawLog() override { std::vector<uint8_t>().swap(DataBase::Instance()->LogMemory()); }
};

} // namespace

LogDBMgr::LogDBMgr() : pointDatabase_(std::make_unique<PointDatabaseSource>()), database_(pointDatabase_.get()) {}

LogDBMgr *LogDBMgr::Instance()
{
    return g_store.Get([] { return new LogDBMgr(); });
}

void LogDBMgr::Release()
{
    g_store.Destroy();
}

void LogDBMgr::Clear()
{
    for (ALOGDB2 &list : lists_) {
        list.Records.clear();
        list.Count = 0;
    }
    records_.clear();
    counters_.fill(0);
}

bool LogDBMgr::AppendRecord(std::unique_ptr<ALOGPOINTRECORD> record)
{
    if (!record || record->LogNumber < 0 || record->LogNumber >= kLogCount)
        return false;
    ++counters_[static_cast<size_t>(record->LogNumber)];
    records_.push_back(std::move(record));
    return true;
}

void LogDBMgr::InsertSorted()
{
    if (records_.size() < 2)
        return;
    const auto last = records_.end() - 1;
    const auto place = std::upper_bound(records_.begin(), last, *last,
                                        [](const std::unique_ptr<ALOGPOINTRECORD> &record,
                                           const std::unique_ptr<ALOGPOINTRECORD> &other) {
                                            return record->Compare(*other) < 0;
                                        });
    std::rotate(place, last, records_.end());
}

void LogDBMgr::RebuildLogLists()
{
    for (size_t n = 0; n < lists_.size(); ++n) {
        lists_[n].Count = counters_[n];
        lists_[n].Records.clear();
    }
    // On the GUI thread (after an archive file was read) the window stays responsive; the
    // log worker never touches the GUI's message queue.
    const bool guiThread = QCoreApplication::instance() != nullptr
                           && QThread::currentThread() == QCoreApplication::instance()->thread();
    // By index: what runs while events are let through may empty the store.
    for (size_t k = 0; k < records_.size(); ++k) {
        ALOGPOINTRECORD *record = records_[k].get();
        if (record->LogNumber >= 0 && record->LogNumber < kLogCount)
            lists_[static_cast<size_t>(record->LogNumber)].Records.push_back(record);
        if (guiThread)
            QCoreApplication::processEvents();
    }
}

std::string LogDBMgr::ValueText(int logNumber, int pointIndex, int recordIndex) const
{
    const int slot = logNumber * ALOGPOINTRECORD::kColumnsPerLog + pointIndex;
    if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= records_.size() || pointIndex < 0
        || pointIndex >= ALOGPOINTRECORD::kColumnsPerLog || slot < 0 || slot >= ALOGPOINTRECORD::kValueCount)
        return {};
    return records_[static_cast<size_t>(recordIndex)]->Values.Text(static_cast<size_t>(slot));
}

int32_t LogDBMgr::Counter(int logNumber) const
{
    if (logNumber < 0 || logNumber >= kLogCount)
        return 0;
    return counters_[static_cast<size_t>(logNumber)];
}

LogDBThread::LogDBThread(bool createSuspended, boundedBuffer *buffer, LogDBMgr *store)
    : buffer_(buffer), store_(store)
{
    if (!createSuspended)
        Start();
}

LogDBThread::~LogDBThread()
{
    WaitFor();
}

void LogDBThread::Execute()
{
    store_->Clear();
    LogFrameParser parser;
    parser.Init(store_);
    ILogDatabase &database = *store_->Database();
    // The worker takes at most the raw log length. A download cut short closes the buffer
    // instead of filling it up, and the worker ends once it has taken what came.
    std::array<uint8_t, kChunk> chunk{};
    for (;;) {
        const size_t length = database.GetRawLogLength();
        if (taken_ >= length)
            break;
        const int n = buffer_->Get(chunk.data(), static_cast<int>(std::min(chunk.size(), length - taken_)));
        if (n == 0)
            break;
        taken_ += static_cast<size_t>(n);
        for (int i = 0; i < n; ++i) {
            try {
                parser.FeedByte(chunk[static_cast<size_t>(i)]);
            } catch (...) {
                // A record that cannot be built (out of memory) is lost and counted for the
                // owner to report; decoding goes on with the next frame.
                if (framesLost_++ == 0)
                    lostReason_ = platform::CurrentExceptionText();
                parser.Reset();
            }
        }
    }
    database.FreeRawLog();
    store_->RebuildLogLists();
}

std::string LogDBThread::LostText() const
{
    if (!Failure().empty())
        return "The log could not be decoded: " + Failure();
    if (framesLost_ == 0)
        return {};
    return std::to_string(framesLost_) + (framesLost_ == 1 ? " log record" : " log records") +
           " could not be decoded (" + lostReason_ + "); the others are shown.";
}
