/*
 * Turns numbers and date-times into text and back; value texts ignore the user's locale, which
 * only the display date formats consult. Floating-point parsing first passes the grammar in
 * DecimalNumberLength and then goes to std::from_chars, while the throwing and non-throwing forms
 * wrap one another. Date-times are doubles counted from kEpoch: DateTimeOf builds them and
 * DateTimeToQDateTime takes them apart, and both must treat the sign of the fraction alike.
 */
#include "convert.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

QString IntToStr(int64_t value) { return QString::number(value); }

int64_t StrToInt64(QStringView text)
{
    const QStringView t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(u"0x", Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (!t.isEmpty() && !t.contains(u' '))
        v = t.toLongLong(&ok, 10);
    // Besides digits Qt rejects or a value beyond 64 bits, ok is still false for an empty text and
    // for a decimal one with a blank inside, since neither reaches a conversion.
    if (!ok)
        throw EConvertError("'" + text.toString().toStdString() + "' is not a valid integer value");
    return v;
}

int StrToInt(const QString &text)
{
    // Parsing at 64 bits first lets 2147483648 be seen as out of range instead of wrapping to a
    // negative int.
    const int64_t v = StrToInt64(text);
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return static_cast<int>(v);
}

int StrToIntDef(const QString &text, int def)
{
    // Malformed and out-of-range texts both end in def, because StrToInt throws the same type for
    // either.
    try {
        return StrToInt(text);
    } catch (const EConvertError &) {
        return def;
    }
}

size_t DecimalNumberLength(const char *first, const char *last)
{
    const auto digits = [last](const char *p) {
        const char *start = p;
        while (p < last && *p >= '0' && *p <= '9')
            ++p;
        return static_cast<size_t>(p - start);
    };
    const char *p = first;
    if (p < last && (*p == '+' || *p == '-'))
        ++p;
    // Counts digits on both sides of the point, so "5." and ".5" pass while a lone "." gives 0.
    size_t mantissa = digits(p);
    p += mantissa;
    if (p < last && *p == '.') {
        const size_t fraction = digits(p + 1);
        if (mantissa + fraction == 0)
            return 0;
        mantissa += fraction;
        p += 1 + fraction;
    }
    if (mantissa == 0)
        return 0;
    // An exponent counts only when a digit follows it. For "5e+" p stays behind the 5 and the
    // result is 1, which TryStrToFloat then refuses because the text has 3 characters.
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char *e = p + 1;
        if (e < last && (*e == '+' || *e == '-'))
            ++e;
        if (const size_t exponent = digits(e))
            p = e + exponent;
    }
    return static_cast<size_t>(p - first);
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QByteArray t = text.trimmed().toLatin1();
    const char *first = t.constData();
    const char *last = first + t.size();
    // The number must fill the whole text. This also keeps out "inf" and "nan", which
    // std::from_chars would accept.
    if (t.isEmpty() || DecimalNumberLength(first, last) != static_cast<size_t>(t.size()))
        return false;
    // std::from_chars takes a leading minus but not a plus.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || !std::isfinite(v))
        return false;
    // Written only on success, so the caller's variable keeps its content when the text is
    // refused.
    value = v;
    return true;
}

double StrToFloat(const QString &text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
    return v;
}

size_t FloatToChars(double value, char *out)
{
    const auto put = [out](const char *text) {
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    };
    if (std::isnan(value))
        return put("NAN");
    if (std::isinf(value))
        return put(value > 0 ? "INF" : "-INF");
    // Zero must leave here because its logarithm below is minus infinity; negative zero also
    // becomes "0".
    if (value == 0)
        return put("0");
    // std::to_chars and std::from_chars never look at the C library's locale: QApplication
    // takes LC_NUMERIC from the environment, and a comma-decimal desktop must not change a
    // value text.
    char *const end = out + kFloatTextMax;
    // Without a point the trailing zeros carry value, so "100" stays whole, while "1.500" becomes
    // "1.5" and "2.000" becomes "2". The loop stops at the point at the latest.
    const auto stripZeros = [](char *first, char *last) {
        if (std::find(first, last, '.') == last)
            return last;
        while (last[-1] == '0')
            --last;
        return last[-1] == '.' ? last - 1 : last;
    };
    // The decimal exponent of the leading digit: 1234.5 gives 3 and 0.05 gives -2.
    const int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (exp10 >= 15 || exp10 < -5) {
        // Exponent form: mantissa with up to 15 digits, "E" and a signed exponent.
        const auto res = std::to_chars(out, end, value, std::chars_format::scientific, 14);
        char *const e = std::find(out, res.ptr, 'e');
        char *p = stripZeros(out, e);
        int expo = 0;
        // The exponent has to be read before 'E' and its digits are written, since they may
        // overwrite it. The plus is skipped because std::from_chars refuses it. For 1.5e20 the
        // mantissa shrinks to "1.5", expo is 20 and the result is "1.5E20".
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, expo);
        *p++ = 'E';
        if (expo < 0)
            *p++ = '-';
        p = std::to_chars(p, end, std::abs(expo)).ptr;
        return static_cast<size_t>(p - out);
    }
    // Round to 15 significant digits, then print without exponent.
    auto res = std::to_chars(out, end, value, std::chars_format::general, 15);
    double rounded = value;
    std::from_chars(out, res.ptr, rounded);
    // Fifteen significant digits need 14 - exp10 decimals. The sum 0.1 + 0.2 was rounded to 0.3
    // above; with exp10 at -1 it prints 15 decimals, which strip to "0.3". The smallest exponent
    // here, -5, asks for 19 decimals, which fits in kFloatTextMax.
    res = std::to_chars(out, end, rounded, std::chars_format::fixed, std::max(0, 14 - exp10));
    return static_cast<size_t>(stripZeros(out, res.ptr) - out);
}

QString FloatToStr(double value)
{
    char text[kFloatTextMax];
    // The length is passed on because FloatToChars writes no terminator.
    return QString::fromLatin1(text, static_cast<qsizetype>(FloatToChars(value, text)));
}

QString SingleToStr(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    // The shortest digits that read back to the same float, laid out as "%g" with that
    // many significant digits but never fewer than "%g"'s six, so ordinary values keep
    // their usual look: 0.1 stays "0.1", 100000 stays "100000", and 1234567 is not cut
    // to "1.23457e+06".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // Stopping at 'e' leaves out the exponent's digits: 1234567 reads "1.234567e+06" here, which
    // counts 7.
    int digits = 0;
    for (const char *p = buf; p < res.ptr && *p != 'e'; ++p)
        digits += (*p >= '0' && *p <= '9');
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::max(digits, 6));
    return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
}

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // Negative values count the days backwards but the fraction forwards.
    const double days = std::trunc(value);
    // For -1.25 days is -1, which is 29 December 1899, and frac is 0.25, so the result is 06:00 on
    // that day.
    const double frac = std::fabs(value - days);
    // Rounds instead of truncating, as a time held in a double may lie just below its millisecond.
    const qint64 ms = std::llround(frac * kMsPerDay);
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

TDateTime QDateTimeToDateTime(const QDateTime &value) { return DateTimeOf(value.date(), value.time()); }

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return QDateTimeToDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

QString ShortDateFormat() { return ShortDateFormat(QLocale()); }

QString ShortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The lookarounds match exactly two y's, so "M/d/yy" becomes "M/d/yyyy" and a format that
    // already has four is left alone.
    format.replace(QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")), QStringLiteral("yyyy"));
    return format;
}

QString LongTimeFormat() { return LongTimeFormat(QLocale()); }

QString LongTimeFormat(const QLocale &locale)
{
    // Qt's long time format may carry the time zone ("t"): time stamps the program shows
    // have none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Takes the blanks before the zone with it, turning "h:mm:ss AP t" into "h:mm:ss AP".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return format.trimmed();
}

TDateTime DateTimeOf(const QDate &date, const QTime &time)
{
    const qint64 days = kEpoch.daysTo(date);
    const double fraction = time.msecsSinceStartOfDay() / double(kMsPerDay);
    // Before the epoch the fraction is subtracted, so that DateTimeToQDateTime can take it off
    // again by magnitude: 06:00 on 29 December 1899 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

QString DateTimeToStr(TDateTime value)
{
    const QLocale locale;
    const QDateTime dt = DateTimeToQDateTime(value);
    const QString time = locale.toString(dt.time(), LongTimeFormat());
    // Negative values land here too, so a date before the epoch shows its time only.
    if (value < 1)
        return time;
    const QString date = locale.toString(dt.date(), ShortDateFormat());
    if (dt.time().msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ') + time;
}

QString DateTimeToIsoStr(TDateTime value, bool dateAloneAtMidnight)
{
    // Whole seconds, counted without the time zone: the value is a wall-clock time.
    double days = std::trunc(value);
    // Parts of a second are dropped, but half a millisecond is added first so that a time stored
    // just under a whole second still counts as that second: 36899.9999 gives 36900, which is
    // 10:15:00.
    qint64 seconds = static_cast<qint64>(std::floor(std::fabs(value - days) * 86400.0 + 0.0005));
    // That allowance can complete the day: 0.999999999 comes to 86400 seconds and becomes midnight
    // of the next day instead of an hour of 24.
    if (seconds >= 86400) {
        days += value < 0 ? -1 : 1;
        seconds -= 86400;
    }
    const QDate date = kEpoch.addDays(static_cast<qint64>(days));
    char text[32];
    if (seconds == 0 && dateAloneAtMidnight)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                      static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return QString::fromLatin1(text);
}

std::optional<TDateTime> IsoStrToDateTime(std::string_view text)
{
    // Checks each index against the length and takes digits only, so signs and blanks inside a
    // field fail.
    const auto digits = [&](size_t at, size_t count, int &value) {
        value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    // The length test must come first, as it makes the direct indexing here and in the time part
    // valid. A date alone leaves h, mi and sec at 0, which is midnight.
    if (!(text.size() == 10 || text.size() == 19) || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo)
        || text[7] != '-' || !digits(8, 2, d))
        return std::nullopt;
    if (text.size() == 19
        && (!(text[10] == ' ' || text[10] == 'T') || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi)
            || text[16] != ':' || !digits(17, 2, sec)))
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    // Catches what fits the digit pattern but does not exist, such as 2026-02-30 or 24:00:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateTimeOf(date, time);
}

} // namespace platform
