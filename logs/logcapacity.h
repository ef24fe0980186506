#pragma once
// How long the analyzer's log memory lasts with the current log configuration, and the
// checks on the configuration's log ids. All of it works on values the point database
// already holds; nothing is sent to the analyzer.
#include <cstdint>

class DataBase;

namespace logcapacity {

// Logs 0 to 4 are configured by the user; entry 5 is not.
constexpr int kEditableLogs = 5;
constexpr uint16_t kPurgeTimeId = 10;

// The timing points (Sample Delay, Sample Interval, Consecutive Runs) of one stream's run
// of the given analyzer run code (0 Sample, 1 Total Sulphur, 2 Reference 1,
// 3 Reference 2, 4 Zero, 5 Calibrate); false for a stream or code outside those.
bool TimingPoints(int stream, int runCode, uint16_t (&ids)[3]);

} // namespace logcapacity

// Mean time of one measurement run, in seconds, from the automatic sequence, the purge
// time and the streams' timing points.
float EstimateAnalysisCycleTime(DataBase &db);

// Fills the database's records counts and days texts of logs 0 to 4 from the log memory
// size, sharing the memory among the logs by the bytes per second each produces; returns
// the sum of the records counts.
int32_t ComputeLogCapacity(DataBase &db);

// True when logs 0 to 4 carry pairwise different log ids.
bool IsLogConfigValid(DataBase &db);

// Log i gets the id i + 1 (i from 0 to 5); the log-id allocator holds exactly those.
void ResetLogIds(DataBase &db);
