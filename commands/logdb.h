#pragma once
// The log database: the archive records decoded from the analyzer's log memory, held in
// time-token order, one list per log, and written out as CSV. One process-wide store,
// created by Instance and deleted by Release. During a download only the log worker
// thread (LogDBThread) touches it; the GUI thread reads it once the worker has ended.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/logvalues.h"
#include "database/idatabaseglue.h"
#include "database/logconfigentry.h"
#include "platform/convert.h"
#include "platform/sync.h"

class boundedBuffer;

// One archive record: its time, its raw time token, its log number and the values of its
// log's columns, the value of point j of log n at index n x 8 + j (LogRecordValues).
struct ALOGPOINTRECORD {
    static constexpr int kValueCount = static_cast<int>(LogRecordValues::kAddressable);
    static constexpr int kColumnsPerLog = static_cast<int>(LogRecordValues::kColumnsPerLog);

    platform::TDateTime Time = 0;
    uint32_t Token = 0;  // not set for records read from an archive file
    int32_t LogNumber = 0;
    LogRecordValues Values;

    // 1 when this record's token is greater, 0 when equal, -1 when smaller (unsigned).
    int Compare(const ALOGPOINTRECORD &other) const;
};

// The records of one log, oldest first; the pointers belong to the store.
struct ALOGDB2 {
    int32_t Count = 0;
    std::vector<ALOGPOINTRECORD *> Records;
};

// What the log database reads of the point database: the log configurations, the type and
// description of a point, and the raw log memory that the download fills.
class ILogDatabase {
public:
    virtual ~ILogDatabase() = default;
    virtual LogConfigEntry GetLogConfig(int logNumber) = 0;
    // The point's catalogue type code; 0 when the id has no point.
    virtual int GetPointType(TDbId id) = 0;
    virtual std::string GetDescription(TDbId id) = 0;
    virtual size_t GetRawLogLength() = 0;
    // Frees the raw log memory; its length becomes 0.
    virtual void FreeRawLog() = 0;
};

// One row of the CSV column chooser: a logged point of a log.
struct Config_item {
    std::string Name;
    int32_t LogType = 0;     // log number
    int32_t ParamIndex = 0;  // point index j within the log
    bool Selected = false;
};

// The CSV column chooser ("CSV File Configuration"): shows the rows modally and lets the
// user clear or set each one's Selected flag; true when closed with "Save && Exit".
class ICsvColumnChooser {
public:
    virtual ~ICsvColumnChooser() = default;
    virtual bool Choose(std::vector<Config_item> &rows) = 0;
};

class LogDBMgr {
public:
    static constexpr int kLogCount = LogConfigEntry::kLogCount;
    static constexpr int kDecodedLogs = 5;  // frames are matched to logs 0 to 4 only
    using Selection = std::array<std::array<uint8_t, ALOGPOINTRECORD::kColumnsPerLog>, kLogCount>;

    // The store, created empty on the first call (on the GUI thread at start-up).
    static LogDBMgr *Instance();
    // Clears and deletes the store.
    static void Release();

    // Where the store reads the log configurations and points: the point database unless
    // another source is set (not owned; nullptr restores the point database).
    void SetDatabase(ILogDatabase *database) { database_ = database ? database : pointDatabase_.get(); }
    ILogDatabase *Database() const { return database_; }
    // The column chooser the CSV writers ask (not owned); set by the main window.
    void SetCsvColumnChooser(ICsvColumnChooser *chooser) { chooser_ = chooser; }

    // Deletes every record, empties the lists, zeroes the counters.
    void Clear();
    // Appends a record (log number 0 to 5) at the end of the store and counts it; false
    // (and nothing kept) for another log number.
    bool AppendRecord(std::unique_ptr<ALOGPOINTRECORD> record);
    // Moves the record last appended to its place in time-token order: after every record
    // whose token is smaller or equal, so equal tokens keep their arrival order.
    void InsertSorted();
    // Refills the per-log lists from the store.
    void RebuildLogLists();

    // Value text (log number, point index, record index); "" outside the store.
    std::string ValueText(int logNumber, int pointIndex, int recordIndex) const;

    const std::vector<std::unique_ptr<ALOGPOINTRECORD>> &Records() const { return records_; }
    int32_t Counter(int logNumber) const;
    const ALOGDB2 &LogList(int logNumber) const { return lists_.at(static_cast<size_t>(logNumber)); }
    const Selection &CsvSelection() const { return selection_; }

    // CSV export. ChooseCsvColumns asks the user for the columns (false: cancelled, and
    // the selection stays empty). The writers answer true when the file was written; a
    // file that cannot be written is reported in a message box and answers false, as does
    // a cancelled choice (no file is then touched).
    bool ChooseCsvColumns();
    bool SaveCsv(const QString &fileName);
    bool SavePacketCsv(const QString &fileName);

private:
    LogDBMgr();

    struct Column {
        int log;
        int point;
    };
    std::vector<Column> CsvColumns() const;
    std::string CsvHeader(const std::vector<Column> &columns) const;
    bool WriteCsv(const QString &fileName, const std::string &text) const;

    std::array<int32_t, kLogCount> counters_{};
    Selection selection_{};
    std::vector<std::unique_ptr<ALOGPOINTRECORD>> records_;
    std::array<ALOGDB2, kLogCount> lists_;
    std::unique_ptr<ILogDatabase> pointDatabase_;
    ILogDatabase *database_ = nullptr;
    ICsvColumnChooser *chooser_ = nullptr;
};

// The log worker: takes the raw log memory out of the bounded buffer in blocks and decodes
// it into the store, until it has taken the raw log's length of bytes or the buffer is
// closed and empty; then frees the raw log memory and builds the per-log lists. It never
// touches a window.
class LogDBThread : public platform::Thread {
public:
    // Starts at once unless createSuspended; then the owner calls Start.
    LogDBThread(bool createSuspended, boundedBuffer *buffer, LogDBMgr *store);
    ~LogDBThread() override;

    // Bytes taken out of the buffer so far; read it once the worker has ended.
    size_t BytesTaken() const { return taken_; }
    // Once the worker has ended: what it could not decode, in words for the user (frames
    // lost, or the decoding given up, with the reason); empty when everything was decoded.
    std::string LostText() const;

protected:
    void Execute() override;

private:
    static constexpr size_t kChunk = 4096;

    boundedBuffer *buffer_;
    LogDBMgr *store_;
    size_t taken_ = 0;
    int framesLost_ = 0;
    std::string lostReason_;  // why the first frame was lost
};
