#pragma once
// The configuration of one of the analyzer's logs: whether it records, how often, the id
// byte its frames carry in the log memory, and which points it records. The point
// database holds six of them (log numbers 0 to 5); on the link and in memory dumps the
// record is a fixed 22-byte block, little-endian.
#include <array>
#include <cstdint>

struct LogConfigEntry {
    static constexpr int kSize = 22;
    static constexpr int kWords = 8;
    static constexpr int kLogCount = 6;
    // Word 0 of every record written to the analyzer: "Time (proprietary)", the record's
    // time stamp.
    static constexpr uint16_t kTimeStampPointId = 388;

    uint8_t LogNumber = 0;        // 0-5
    uint8_t Enable = 0;           // 1 records, 0 does not
    uint16_t Frequency = 0;       // period in seconds, or the hour of the daily log
    uint8_t LogIDCode = 0;        // id byte of this log's frames in the log memory
    uint8_t ParametersInLog = 0;  // words in use, word 0 included; 0 = not configured
    std::array<uint16_t, kWords> Rosetta{};  // point ids; word 0 is the time stamp

    using Bytes = std::array<uint8_t, kSize>;
    Bytes ToBytes() const;
    static LogConfigEntry FromBytes(const uint8_t *bytes);  // reads kSize bytes
    static LogConfigEntry FromBytes(const Bytes &bytes) { return FromBytes(bytes.data()); }

    bool operator==(const LogConfigEntry &) const = default;
};
