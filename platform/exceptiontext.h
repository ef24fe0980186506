#pragma once
// The text of the exception being handled, for a catch that reports what it caught.
#include <string>

#include "platform_export.h"

namespace platform {

// Inside a catch block: what() of a std::exception (the link's LinkError included), the
// given text for anything else. Outside a catch block: the given text.
PLATFORM_API std::string CurrentExceptionText(const std::string &otherwise = "unknown error");

// Inside a catch block that must go on (a destructor, a clean-up after an earlier failure, a
// boundary no exception may cross): writes "<what failed>: <its text>" to the program's
// warning log, so the failure is on record although the work goes on.
PLATFORM_API void WarnCurrentException(const char *whatFailed);

} // namespace platform
