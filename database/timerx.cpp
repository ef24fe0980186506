/*
 * Holds one timer table between the analyzer and its observers. Nothing is sent before the table
 * is loaded, and dirty stays set after a change until an acknowledged write or a successful read.
 */
#include "database/timerx.h"

void TimerXManager::SetTable(TimerTable table)
{
    // The comparison must precede the assignment. Storing an equal table leaves an earlier dirty
    // mark standing.
    if (table != table_)
        dirty_ = true;
    table_ = table;
}

void TimerXManager::SetLoaded()
{
    loaded_ = true;
    Notify(0, table_.data());
}

void TimerXManager::LimitToStreams(int streamValue)
{
    static constexpr std::uint32_t masks[] = {0x3F, 0xFFF, 0x3FFFF, 0xFFFFFF};
    if (streamValue >= 0 && streamValue <= 3) {
        // Each stream has six run bits, so streamValue 1 selects 0xFFF and run bits 0x1FFF become
        // 0x0FFF.
        const std::uint32_t mask = masks[streamValue];
        for (int n = 0; n < timerimage::Count; ++n) {
            std::uint8_t *bits = table_.data() + n * timerimage::Size + timerimage::Analysis;
            std::uint32_t value = bits[0] | (bits[1] << 8) | (bits[2] << 16)
                                  | (static_cast<std::uint32_t>(bits[3]) << 24);
            value &= mask;
            for (int b = 0; b < 4; ++b)
                bits[b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
        dirty_ = true;
    }
    Notify(0, table_.data());
}

void TimerXManager::ReadFromUnit()
{
    table_ = CommDBPointFacade::Instance()->ReadTimers();
    dirty_ = false;
    loaded_ = true;
    Notify(0, table_.data());
}

bool TimerXManager::WriteToUnit()
{
    if (!loaded_)
        return false;
    const bool acknowledged = CommDBPointFacade::Instance()->WriteTimers(table_);
    if (acknowledged)
        dirty_ = false;
    return acknowledged;
}
