#pragma once
// The analyzer's twelve timers, exchanged as one 144-byte table (12 timers of 12 bytes).
#include <array>
#include <cstddef>
#include <cstdint>

#include "database/commdbpointfacade.h"
#include "database/structobserver.h"

// Byte layout of one timer; timer n (0 to 11) starts at n * Size.
namespace timerimage {
constexpr int Count = 12;
constexpr std::size_t Size = 12;
constexpr std::size_t ScheduleEnable = 0;
constexpr std::size_t ScheduleDayOfWeek = 1; // signed
constexpr std::size_t ScheduleHour = 2;
constexpr std::size_t ScheduleMinute = 3;
constexpr std::size_t AnalysisEnable = 4;
constexpr std::size_t Analysis = 5; // 32-bit little-endian run bits
constexpr std::size_t SequencerEnable = 9;
constexpr std::size_t SequencerBits = 10; // 16-bit little-endian sequence bits
} // namespace timerimage

class TimerXManager : public SPublisher {
public:
    // Reads the table from the analyzer; on success dirty is cleared, the table is loaded
    // and published. A failed read leaves table and flags as they were.
    void ReadFromUnit();
    // Sends the table when loaded. Returns true when the analyzer acknowledged it; only
    // then is the dirty flag cleared, so a refused write is retried by the next write.
    bool WriteToUnit();

    TimerTable GetImage() const { return table_; }
    // Stores a table without notification; dirty when it differs from the held one.
    void SetTable(TimerTable table);
    void SetLoaded();
    bool IsLoaded() const { return loaded_; }
    bool IsDirty() const { return dirty_; }

    // Clears the analysis-run bits of streams beyond the configured count in every timer
    // (streamValue 0 to 3); any other value changes nothing. Always publishes the table.
    void LimitToStreams(int streamValue);
    void Subscribe(ISObserver *observer) { Attach(observer); }

private:
    bool dirty_ = false;
    TimerTable table_{};
    bool loaded_ = false;
};
