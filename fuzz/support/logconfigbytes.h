#pragma once
// How a log-memory input starts: ten bytes that configure logs 0 to 4, a log id and a
// point count (0 to 7) each, with points of the catalogue of every value width.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "database/logconfigentry.h"

namespace fuzzlogs {

constexpr int kLogs = 5;
constexpr size_t kConfigBytes = 2 * kLogs;
constexpr uint16_t kPoints[] = {21, 29, 460, 393, 388, 20, 327, 392, 11, 12, 13};

inline void Configure(std::array<LogConfigEntry, LogConfigEntry::kLogCount> &logs, const uint8_t *bytes)
{
    for (int n = 0; n < kLogs; ++n) {
        LogConfigEntry &entry = logs[static_cast<size_t>(n)];
        entry = LogConfigEntry{};
        const int count = bytes[2 * n + 1] % 8;
        entry.LogNumber = static_cast<uint8_t>(n);
        entry.LogIDCode = bytes[2 * n];
        entry.Enable = count > 0;
        entry.ParametersInLog = static_cast<uint8_t>(count + 1);
        entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        for (int k = 0; k < count; ++k)
            entry.Rosetta[static_cast<size_t>(k + 1)] = kPoints[(bytes[2 * n + 1] / 8 + k) % std::size(kPoints)];
    }
}

} // namespace fuzzlogs
