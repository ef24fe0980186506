#include "database/valuetext.h"

#include <charconv>
#include <system_error>

#include "platform/convert.h"

namespace valuetext {

namespace {
const char *SkipBlanks(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    return p;
}
} // namespace

int64_t ParseInteger(const std::string &text)
{
    const char *p = SkipBlanks(text.data(), text.data() + text.size());
    const char *end = text.data() + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint64_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int64_t>(value);
}

bool ParseIntegerInRange(const std::string &text, int64_t low, int64_t high, int64_t &value)
{
    const char *end = text.data() + text.size();
    const char *p = SkipBlanks(text.data(), end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Magnitudes beyond 2^63 are out of every range: stop counting there.
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10u + static_cast<uint64_t>(*p - '0');
        if (magnitude > kLimit)
            return false;
    }
    if (!negative && magnitude == kLimit)
        return false;
    const int64_t number = negative ? static_cast<int64_t>(0u - magnitude) : static_cast<int64_t>(magnitude);
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

float ParseSingle(const std::string &text)
{
    const char *end = text.data() + text.size();
    const char *p = SkipBlanks(text.data(), end);
    // The number at the start of the text, in the grammar the edits check against;
    // without one, only the texts written for values that are no numbers ("NAN", "INF")
    // are read.
    const size_t length = platform::DecimalNumberLength(p, end);
    if (length > 0)
        end = p + length;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return 0.0f;  // a second sign is not a number
    }
    float value = 0.0f;
    const auto res = std::from_chars(p, end, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond single precision: read at double precision and let the conversion give
        // infinity or zero as the magnitude demands.
        double wide = 0.0;
        const auto wres = std::from_chars(p, end, wide, std::chars_format::general);
        value = wres.ec == std::errc() ? static_cast<float>(wide) : 0.0f;
    } else if (res.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

std::string FormatSingle(float value)
{
    return platform::SingleToStr(value).toStdString();
}

bool ParseBool(const std::string &text)
{
    return !(text.empty() || text == "False" || text == "false" || text == "FALSE" || text == "F" || text == "f" ||
             text == "0");
}

} // namespace valuetext
