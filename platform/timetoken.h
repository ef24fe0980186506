#pragma once
// The analyzer's packed 32-bit time stamp ("time token"): bits 0-5 second, 6-11 minute,
// 12-16 hour, 17-21 day, 22-25 month, 26-31 year minus 2000. Pure arithmetic, safe on any
// thread.
#include <cstdint>

#include "convert.h"
#include "platform_export.h"

namespace platform {

struct TokenFields {
    int year, month, day, hour, minute, second;
};

PLATFORM_API TokenFields SplitTimeToken(uint32_t token);

// The date-time a token encodes. A month of 0 or above 12 counts as January and a day of 0
// as the 1st; fields that still form no valid date and time (31 April, hour 24 or more,
// minute or second 60 or more) give the date-time zero.
PLATFORM_API TDateTime TimeTokenToDateTime(uint32_t token);

// The token of a date-time (to the whole second, rounded). A date-time outside the years
// 2000 to 2063, which a token cannot hold, gives 0.
PLATFORM_API uint32_t DateTimeToTimeToken(TDateTime value);

} // namespace platform
