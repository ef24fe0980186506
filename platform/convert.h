#pragma once
// Text conversions with the semantics the program relies on: value texts always in the C
// locale ('.' decimal point) whatever the user's locale, and conversion errors thrown as
// EConvertError so callers can tell them from other failures.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform_export.h"

class QDate;
class QDateTime;
class QLocale;
class QTime;

namespace platform {

class PLATFORM_API EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string &what) : std::runtime_error(what) {}
};

// Decimal text of an integer.
PLATFORM_API QString IntToStr(int64_t value);
// Whole decimal number (leading/trailing blanks allowed, optional sign, or "$" / "0x"
// followed by hex digits); a text that is not one, or one outside 32-bit range, throws.
PLATFORM_API int StrToInt(const QString &text);
PLATFORM_API int StrToIntDef(const QString &text, int def);
PLATFORM_API int64_t StrToInt64(QStringView text);
// The one grammar of a number in a value text, shared by the edits' checks and the point
// database's parsers: an optional sign, decimal digits with an optional fraction ('.' as
// decimal point; "5." and ".5" count) and an optional exponent ("e" or "E", an optional
// sign, digits). Returns how many characters from first form the longest such number; 0
// when the text does not begin with one ("+-5", "-", ".", "e5").
PLATFORM_API size_t DecimalNumberLength(const char *first, const char *last);
// Decimal floating-point number of that grammar, blanks around it allowed; anything else
// (also a number beyond double precision) throws.
PLATFORM_API double StrToFloat(const QString &text);
PLATFORM_API bool TryStrToFloat(const QString &text, double &value);
// General format, at most 15 significant digits, no exponent for ordinary magnitudes
// (exponent form "1E20" beyond them), '.' as decimal point.
PLATFORM_API QString FloatToStr(double value);
// FloatToStr's text written to out (room for kFloatTextMax characters, no terminator);
// returns its length.
inline constexpr size_t kFloatTextMax = 48;
PLATFORM_API size_t FloatToChars(double value, char *out);
// Shortest text that reads back to the same single-precision value ("0.1", "1234567").
PLATFORM_API QString SingleToStr(float value);

// Date-times as days since 1899-12-30 with the time as the fraction.
using TDateTime = double;
PLATFORM_API QDateTime DateTimeToQDateTime(TDateTime value);
PLATFORM_API TDateTime QDateTimeToDateTime(const QDateTime &value);
PLATFORM_API TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
// The user's regional short date format (the application's locale, which is the system's)
// with the year always in four digits, since other programs read a two-digit year a
// century off ("1/2/31" as 1931); and the regional long time format without a time zone.
PLATFORM_API QString ShortDateFormat();
PLATFORM_API QString LongTimeFormat();
// The same formats of another region's locale.
PLATFORM_API QString ShortDateFormat(const QLocale &locale);
PLATFORM_API QString LongTimeFormat(const QLocale &locale);
// A wall-clock date and time, counted without a time zone (no zone's rules move it).
PLATFORM_API TDateTime DateTimeOf(const QDate &date, const QTime &time);
// The standard text of a date-time with these formats: the short date alone when the time
// of day is exactly midnight, the long time alone when the value is below 1, otherwise the
// short date, a blank and the long time.
PLATFORM_API QString DateTimeToStr(TDateTime value);
// The ISO 8601 text of a date-time to the whole second, the same in every region: the date,
// a blank and the time ("2026-12-14 10:15:00"), the form spreadsheets of every region read
// as a date-time. With dateAloneAtMidnight a time of exactly midnight gives the date alone.
PLATFORM_API QString DateTimeToIsoStr(TDateTime value, bool dateAloneAtMidnight = false);
// DateTimeToIsoStr's text read back: "yyyy-MM-dd hh:mm:ss" (a 'T' also separates the date and
// the time) or the date alone, as a wall-clock date-time; nothing for any other text.
PLATFORM_API std::optional<TDateTime> IsoStrToDateTime(std::string_view text);

} // namespace platform
