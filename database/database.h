#pragma once
// The point database: one typed point per catalogue record, the scan lists of the page on
// show, the configuration blocks, the change trace and the storage that the log commands
// fill. Commands and the main window drive it through IDatabaseDriver; the data-aware
// controls subscribe and post edits through IDatabaseGlue. GUI thread only.
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/databaseblocks.h"
#include "database/dbpoint.h"
#include "database/expressscan.h"
#include "database/idatabasedriver.h"
#include "database/idatabaseglue.h"
#include "database/logconfigentry.h"
#include "database/writelogrecords.h"
#include "platform/singleton.h"

class ModbusList;
class Sequencer;
class TimerXManager;

class DataBase : public IDatabaseDriver, public IDatabaseGlue {
public:
    static constexpr int kBatchSize = PointBatch::kMaxPoints;
    static constexpr uint16_t kStreamsId = 20;
    static constexpr uint16_t kBypassTimeoutId = 284;
    static constexpr uint16_t kClockId = 388;

    // The one database, created on first call.
    static DataBase *Instance();
    // Deletes the database and the catalogue service.
    static void Shutdown();

    // IDatabaseDriver
    void SetConfigFileTypeID(const std::string &text) override;
    void SetTag(uint16_t tag) override { tag_ = tag; }
    int ReadPoint(TDbId id) override;
    int WritePoint(TDbId id) override;
    bool IsModified() override;
    int GetPointCount() override { return static_cast<int>(points_.size()); }
    int CountWatchPoints() override;
    void ReadAll() override;
    int WriteChanges() override;
    void Synchronise() override;

    // IDatabaseGlue, also used by commands and pages
    std::string GetDescription(TDbId id) override;
    int Subscribe(TDbId id, IDBPointObserver *observer) override;
    void Unsubscribe(TDbId id, IDBPointObserver *observer) override;
    // Edit from a control: before the first synchronisation every known point takes the
    // text; afterwards only a loaded point listed in the current page's primary scan list.
    void PutText(TDbId id, const std::string &text) override;
    bool IsPointWritable(TDbId id) override;
    int GetPointType(TDbId id) override;

    std::string GetDescriptionAt(int catalogueIndex);
    const std::string &GetConfigFileTypeID() const { return configFileType_; }
    uint16_t GetTag() const { return tag_; }

    DatabasePoint *FindPoint(TDbId id);
    DatabasePoint *PointAt(int catalogueIndex);
    // The point's value text; the id must be in the database ("" when it is not).
    std::string GetPointText(TDbId id);
    // Edit from a command: only a loaded point takes the text; the bypass time-out only
    // while the stream page (3) is current.
    void SetPointText(TDbId id, const std::string &text);
    void MarkLoaded(TDbId id);
    // Clears every loaded flag; the database counts as not synchronised until the next
    // Synchronise.
    void ClearLoaded();
    bool IsSynchronised() const { return !notSynchronised_; }

    // Scan lists and batch transfer.
    ExpressScan &GetExpressScan() { return scan_; }
    // Reads the points of the current page's scan lists (fast: the poll's list).
    void ScanPage(bool fast);
    // The next read of the Modbus page leaves the map as it is (the user keeps a map not yet
    // written); the read after it reads the map again.
    void KeepModbusListOnce() { keepModbusList_ = true; }
    // Writes every writable persistent point, the Modbus map and the timers: kOk, or
    // kModbusModeUnknown when the map could not be sent and only the rest was written. A
    // map or timer table never read, opened or started is not sent.
    int WriteAll();
    int CountExpressRequests();
    int CountPollRequests();
    int CountReadAllRequests();
    // Applies the values of a batch reply to the batch's points, marks them loaded when
    // asked and tells their observers.
    void ApplyBatchReply(const PointBatch &batch, const BatchReply &reply, bool markLoaded);
    // Keeps the "Stream Calibration Used" settings within the configured streams.
    void LimitStreamSettings(int streamCode);
    // The pending value of "Streams": configured streams minus one.
    int StreamCode();

    // The change trace.
    WriteLogRecordsManager &GetWriteLogRecords() { return writeLog_; }
    void DumpSequencer();
    void DumpModbusList();
    // Appends the dump of the log-configuration records given (those the analyzer took).
    void DumpLogConfig(std::span<const LogConfigEntry> records);

    // Configuration blocks.
    DatabaseBlocks &Blocks() { return *blocks_; }
    // Puts other blocks in place (tests); the database owns them. nullptr: the program's.
    void SetBlocks(std::unique_ptr<DatabaseBlocks> blocks);
    // The program's blocks; nullptr each while a test has put other blocks in place.
    Sequencer *GetSequencer();
    TimerXManager *GetTimerXManager();
    ModbusList *GetModbusList();

    // Storage that the log commands and pages fill.
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> &LogConfig() { return logConfig_; }
    std::vector<uint8_t> &LogMemory() { return logMemory_; }
    std::vector<uint8_t> &EventMemory() { return eventMemory_; }
    uint32_t GetLogMemorySize() const { return logMemorySize_; }
    void SetLogMemorySize(uint32_t size) { logMemorySize_ = size; }
    std::array<int32_t, LogConfigEntry::kLogCount> &LogCapacityCounts() { return logCapacityCounts_; }
    std::array<std::string, LogConfigEntry::kLogCount> &LogCapacityDays() { return logCapacityDays_; }

    // The analog-output source points whose edits carry a list index.
    static bool IsAnalogOutputSource(TDbId id);
    // The point id text of the analog-output source list entry whose index the text holds;
    // "65535" for an index without an entry. Throws platform::EConvertError for a text
    // that is not an integer.
    std::string TranslateAOSource(const std::string &text);
    // One request each (text and baud-rate points), never in a batch.
    static bool IsSingleRead(DatabasePoint &point);

private:
    friend class platform::Singleton<DataBase>;  // deletes the one instance
    DataBase();
    virtual ~DataBase();

    std::string Translate(TDbId id, const std::string &text);
    // Sends the batch and applies its reply; empties the batch.
    void SendBatch(PointBatch &batch, bool markLoaded);
    int CountRequests(const std::vector<int32_t> &ids);
    std::vector<int32_t> ActiveIds() const;
    std::vector<int32_t> PrimaryIds() const;
    bool WritablePointOf(DatabasePoint &point) const;
    void DumpModbusInto(ChangeTrace &trace);
    // Sends the Modbus map when it can be sent and traces what was sent: kOk, also for a map
    // never loaded (nothing sent), or kModbusModeUnknown.
    int WriteModbusMap(ChangeTrace &trace);

    ExpressScan scan_;
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> logConfig_{};
    std::vector<uint8_t> logMemory_;
    std::vector<uint8_t> eventMemory_;
    uint32_t logMemorySize_ = 0;
    std::array<int32_t, LogConfigEntry::kLogCount> logCapacityCounts_{};
    std::array<std::string, LogConfigEntry::kLogCount> logCapacityDays_{};
    std::vector<std::unique_ptr<DatabasePoint>> points_;
    std::map<TDbId, int> idToIndex_;
    std::string configFileType_ = std::string(25, ' ');
    uint16_t tag_ = 0;
    WriteLogRecordsManager writeLog_;
    std::unique_ptr<DatabaseBlocks> blocks_;
    bool notSynchronised_ = true;
    bool keepModbusList_ = false;
};
