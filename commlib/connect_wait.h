#pragma once
// Waiting inside a connect without blocking the host: the host's event loop keeps running
// (its windows repaint, its timers fire, port events arrive) until the awaited state is
// reached or the time is up.
#include <functional>

namespace commlib {

// Processes events until done() is true or timeoutMs have passed; returns done().
bool PumpUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace commlib
