#pragma once
// Helpers shared by the codec's tests.
#include <functional>

#include "database/linkerror.h"

namespace codectest {

// The code of the LinkError that call throws, 0 when it returns.
inline int CodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LinkError &error) {
        return error.Code();
    }
    return 0;
}

} // namespace codectest
