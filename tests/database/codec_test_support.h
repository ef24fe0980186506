#pragma once
// Helpers shared by the codec's tests.
#include <functional>

namespace codectest {

// The int error code that call throws, 0 when it returns.
inline int CodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (int code) {
        return code;
    }
    return 0;
}

} // namespace codectest
