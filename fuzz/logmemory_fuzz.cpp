// The log memory as a download hands it to the log worker, decoded with the log
// configurations and point types of the real point database: the worker takes exactly the
// memory's length, frees it, keeps no more records than the memory can hold, files every
// record under one of the decoded logs in time-token order, fills no value column beyond
// its log's points, and ends with the same records as the frame decoder fed directly.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands/boundedbuffer.h"
#include "commands/logdb.h"
#include "commands/logdecode.h"
#include "database/database.h"
#include "fuzzenv.h"
#include "logconfigbytes.h"
#include "platform/sync.h"

namespace {

// A record as the direct decode left it: its values copied as they are held (a copy of the
// few columns set, not of every value text).
struct Record {
    int log;
    uint32_t token;
    uint64_t time;
    LogRecordValues values;
};
using Records = std::vector<Record>;

// A record's time, compared bit for bit, so that two NaNs of one token agree.
uint64_t TimeBits(const ALOGPOINTRECORD &r)
{
    uint64_t time;
    std::memcpy(&time, &r.Time, sizeof time);
    return time;
}

Records Take(const LogDBMgr &store)
{
    Records records;
    records.reserve(store.Records().size());
    for (const auto &r : store.Records())
        records.push_back({r->LogNumber, r->Token, TimeBits(*r), r->Values});
    return records;
}

// The same values: the same addresses hold one, and each reads as the same text.
bool SameValues(const LogRecordValues &a, const LogRecordValues &b)
{
    for (size_t k = 0; k < LogRecordValues::kAddressable; ++k) {
        const bool empty = a.Empty(k);
        if (empty != b.Empty(k) || (!empty && a.Text(k) != b.Text(k)))
            return false;
    }
    return true;
}

// The store holds the records taken before, in order.
bool Holds(const LogDBMgr &store, const Records &records)
{
    if (store.Records().size() != records.size())
        return false;
    for (size_t i = 0; i < records.size(); ++i) {
        const ALOGPOINTRECORD &r = *store.Records()[i];
        const Record &taken = records[i];
        if (r.LogNumber != taken.log || r.Token != taken.token || TimeBits(r) != taken.time
            || !SameValues(r.Values, taken.values))
            return false;
    }
    return true;
}

// The log worker with its decoding open to the thread below.
class Worker : public LogDBThread {
public:
    using LogDBThread::LogDBThread;
    using LogDBThread::Execute;
};

// One thread, kept for the whole process, runs every input's worker, as the download's own
// thread runs it: off the GUI thread. A thread started and joined per input costs more than
// the input itself under the sanitizers (a fresh stack, allocator cache and fake stack each
// time, then their unmapping on every core) and held the target to a few hundred inputs a
// second. The semaphores hand the worker over and back; Run returns once Execute has.
class WorkerThread {
public:
    void Run(Worker &worker)
    {
        worker_ = &worker;
        start_.Release();
        done_.Acquire();
    }

private:
    void Loop()
    {
        for (;;) {
            start_.Acquire();
            worker_->Execute();
            done_.Release();
        }
    }

    Worker *worker_ = nullptr;
    platform::Semaphore start_;
    platform::Semaphore done_;
    std::thread thread_{[this] { Loop(); }};
};

// Never destroyed: its thread waits for the next input until the process ends.
WorkerThread *const workerThread = new WorkerThread;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    DataBase::Instance();
    LogDBMgr::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kConfigBytes = fuzzlogs::kConfigBytes;
    if (size < kConfigBytes)
        return 0;
    DataBase &db = *DataBase::Instance();
    LogDBMgr &store = *LogDBMgr::Instance();
    // The records of a run are freed within it.
    struct ClearAtEnd {
        LogDBMgr &store;
        ~ClearAtEnd() { store.Clear(); }
    } clearAtEnd{store};
    fuzzlogs::Configure(db.LogConfig(), data);
    const uint8_t *memory = data + kConfigBytes;
    const size_t length = size - kConfigBytes;

    // The frame decoder fed directly.
    store.Clear();
    LogFrameParser parser;
    parser.Init(&store);
    for (size_t i = 0; i < length; ++i)
        parser.FeedByte(memory[i]);
    const Records direct = Take(store);

    // The download's way: the raw memory's length set, the bytes through the bounded buffer
    // in blocks of 200, the buffer closed at the end. The worker starts once they are all
    // in, so it never waits: a run then does not depend on how the two threads take turns
    // (the hand-off is for the thread tests and ThreadSanitizer), and the switches between
    // the threads, one per block, no longer take most of a run.
    db.LogMemory().assign(length, 0);
    {
        boundedBuffer buffer(db.LogMemory().data(), static_cast<int>(db.LogMemory().size()));
        Worker worker(true, &buffer, &store);
        for (size_t at = 0; at < length; at += 200)
            buffer.Put(memory + at, static_cast<int>(std::min<size_t>(200, length - at)));
        buffer.Close();
        workerThread->Run(worker);
    }
    FUZZ_CHECK(db.LogMemory().empty());
    FUZZ_CHECK(Holds(store, direct));
    // The shortest frame is nine bytes: start, id, length, four token bytes and the CRC.
    FUZZ_CHECK(store.Records().size() <= length / 9);

    size_t listed = 0;
    for (int n = 0; n < LogDBMgr::kLogCount; ++n) {
        const ALOGDB2 &list = store.LogList(n);
        FUZZ_CHECK(list.Count == store.Counter(n));
        FUZZ_CHECK(static_cast<size_t>(list.Count) == list.Records.size());
        listed += list.Records.size();
        for (size_t i = 0; i < list.Records.size(); ++i) {
            const ALOGPOINTRECORD &r = *list.Records[i];
            FUZZ_CHECK(r.LogNumber == n && n < LogDBMgr::kDecodedLogs);
            if (i > 0)
                FUZZ_CHECK(list.Records[i - 1]->Token <= r.Token);
            const int points = db.LogConfig()[static_cast<size_t>(n)].ParametersInLog - 1;
            for (int k = 0; k < ALOGPOINTRECORD::kValueCount; ++k) {
                const bool own = k >= n * ALOGPOINTRECORD::kColumnsPerLog && k < n * ALOGPOINTRECORD::kColumnsPerLog + points;
                if (!own)
                    FUZZ_CHECK(r.Values.Empty(static_cast<size_t>(k)));
            }
        }
    }
    FUZZ_CHECK(listed == store.Records().size());
    return 0;
}
