#pragma once
// The transactions of one synchronisation of the point database with the analyzer: the
// version, the reads of every point, the Modbus profile (an empty map), the sequencer twice
// and the timers. The benchmarks that synchronise check that the analyzer answered them all.
#include "database/database.h"

namespace benchsync {

inline int SynchroniseTransactions() { return 1 + DataBase::Instance()->CountReadAllRequests() + 4; }

} // namespace benchsync
