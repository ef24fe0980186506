#pragma once
// A small point database for the log store and frames built the way the analyzer writes
// them into its log memory.
#include <map>
#include <vector>

#include "commands/logdb.h"
#include "commands/logdecode.h"

namespace logtest {

class LogDatabase : public ILogDatabase {
public:
    LogConfigEntry GetLogConfig(int logNumber) override { return configs.at(static_cast<size_t>(logNumber)); }
    int GetPointType(TDbId id) override
    {
        const auto it = points.find(id);
        return it == points.end() ? 0 : it->second.type;
    }
    std::string GetDescription(TDbId id) override
    {
        const auto it = points.find(id);
        return it == points.end() ? "0" : it->second.description;
    }
    size_t GetRawLogLength() override { return rawLog.size(); }
    void FreeRawLog() override
    {
        rawLog.clear();
        rawLog.shrink_to_fit();
        ++frees;
    }

    // Configures log n: id byte, Enable, and the logged point ids after the time stamp.
    void SetLog(int n, uint8_t logId, std::vector<uint16_t> ids, uint8_t enable = 1)
    {
        LogConfigEntry &entry = configs.at(static_cast<size_t>(n));
        entry.LogNumber = static_cast<uint8_t>(n);
        entry.Enable = enable;
        entry.LogIDCode = logId;
        entry.ParametersInLog = static_cast<uint8_t>(ids.size() + 1);
        entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        for (size_t k = 0; k < ids.size(); ++k)
            entry.Rosetta[k + 1] = ids[k];
    }

    struct Point {
        int type;
        std::string description;
    };
    std::map<TDbId, Point> points;
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> configs{};
    std::vector<uint8_t> rawLog;
    int frees = 0;
};

// The analyzer's packed time stamp.
inline uint32_t Token(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<uint32_t>(second | minute << 6 | hour << 12 | day << 17 | month << 22 | (year - 2000) << 26);
}

inline void AppendLE(std::vector<uint8_t> &bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The payload: the token, then the values (value, width) in order.
inline std::vector<uint8_t> Payload(uint32_t token, const std::vector<std::pair<uint32_t, int>> &values)
{
    std::vector<uint8_t> payload;
    AppendLE(payload, token, 4);
    for (const auto &[value, width] : values)
        AppendLE(payload, value, width);
    return payload;
}

// A whole frame as it stands in the log memory: start byte, then log id, length, payload
// and CRC, every 0xDE among them escaped as 0xDE 0xAD.
inline std::vector<uint8_t> Frame(uint8_t logId, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> body{logId, static_cast<uint8_t>(payload.size() + 2)};
    body.insert(body.end(), payload.begin(), payload.end());
    const uint16_t crc = Crc16Modbus(body.data(), body.size());
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> frame{0xDE};
    for (uint8_t b : body) {
        frame.push_back(b);
        if (b == 0xDE)
            frame.push_back(0xAD);
    }
    return frame;
}

inline void Feed(LogFrameParser &parser, const std::vector<uint8_t> &bytes)
{
    for (uint8_t b : bytes)
        parser.FeedByte(b);
}

// The store with a database set, emptied before and after each test.
class StoreTest {
public:
    StoreTest()
    {
        store = LogDBMgr::Instance();
        store->SetDatabase(&database);
    }
    ~StoreTest() { LogDBMgr::Release(); }

    LogDatabase database;
    LogDBMgr *store;
};

} // namespace logtest
