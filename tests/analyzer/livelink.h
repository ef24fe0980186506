#pragma once
// The program's side of a live link, set up as the program runs it: the library binding
// loads the real Lintrel from the executable's folder, and Lintrel connects over loopback
// TCP to a simulated analyzer.
#include <QString>
#include <cstdint>
#include <memory>

#include "database/communications.h"

namespace sim {

// A binding connected to the analyzer listening on 127.0.0.1:port at the station address
// given; nullptr (and why, when asked) when the library did not load or the connect failed.
// A prompt analyzer answers well within the one-second backoff, so a busy machine does not
// turn a slow answer into a retry.
std::unique_ptr<Communications> ConnectBinding(quint16 port, uint8_t station, QString *why = nullptr);

// Points the loaded library's link at the analyzer on 127.0.0.1:port without connecting
// (for callers that connect the way the program does, through a logon); false when the
// library is not loaded.
bool AimLink(quint16 port, uint8_t station);

// Lets the loaded library's link give up on a silent analyzer after a few ticks instead of
// about a second a try, for a fault that silences many requests in a row. Set it once the
// requests that must be answered have been sent: a prompt answer on a busy machine could
// otherwise come too late. It lasts as long as the library's link engine.
void ShortNoResponseWait();
// The longest waits the setup dialog accepts (backoff 10000 ticks, 100 attempts): a silent
// analyzer then holds a transaction for a very long time.
void LongestNoResponseWait();

} // namespace sim
