/*
 * Converts between a packed 32-bit time stamp and a date-time that counts days from 1899-12-30,
 * with the time of day as the fraction. Decoding splits the token into raw fields, then mends or
 * refuses them; encoding rounds to seconds first and packs last. Encoding returns 0 for a value it
 * refuses, yet token 0 decodes to 1 January 2000, 36526.0.
 */
#include "timetoken.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace platform {

namespace {
// QDate's Julian day of the date-time epoch, 1899-12-30.
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
} // namespace

// Checks no ranges: a month of 15 or a second of 63 comes out as it stands.
TokenFields SplitTimeToken(uint32_t token)
{
    return TokenFields{2000 + static_cast<int>(token >> 26), static_cast<int>((token >> 22) & 0x0F),
                       static_cast<int>((token >> 17) & 0x1F), static_cast<int>((token >> 12) & 0x1F),
                       static_cast<int>((token >> 6) & 0x3F), static_cast<int>(token & 0x3F)};
}

TDateTime TimeTokenToDateTime(uint32_t token)
{
    TokenFields f = SplitTimeToken(token);
    if (f.month == 0 || f.month > 12)
        f.month = 1;
    if (f.day == 0)
        f.day = 1;
    const QDate date(f.year, f.month, f.day);
    if (!date.isValid() || f.hour > 23 || f.minute > 59 || f.second > 59)
        return 0.0;
    return static_cast<double>(date.toJulianDay() - kEpochJulianDay) + (f.hour * 3600 + f.minute * 60 + f.second) / 86400.0;
}

uint32_t DateTimeToTimeToken(TDateTime value)
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    // Whole days and the time of day, rounded to the second.
    double days = std::floor(value);
    qint64 seconds = std::llround((value - days) * 86400.0);
    // Rounding can reach a full day: 0.999999 is 86399.91 seconds, rounded to 86400, which becomes
    // 00:00:00 of the next day.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    // Bounds the value before the cast to qint64, which is undefined for a double too large for
    // it.
    if (days > 1e7)
        return 0;
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + static_cast<qint64>(days));
    if (!date.isValid() || date.year() < 2000 || date.year() > 2063)
        return 0;
    const uint32_t hour = static_cast<uint32_t>(seconds / 3600);
    const uint32_t minute = static_cast<uint32_t>(seconds / 60 % 60);
    const uint32_t second = static_cast<uint32_t>(seconds % 60);
    return (static_cast<uint32_t>(date.year() - 2000) << 26) | (static_cast<uint32_t>(date.month()) << 22) |
           (static_cast<uint32_t>(date.day()) << 17) | (hour << 12) | (minute << 6) | second;
}

} // namespace platform
