#pragma once
// The simulated analyzer as a running instrument: a start state in which every setting lies
// inside the range its page's control accepts (names, run names, alarm limits, schedules,
// analog-output sources, ports, a configured log), and a life that runs on ticks: the clock
// advances, and stream 1 runs samples one after the other, so its analysis state, run
// number, readings and last result change every few seconds; every completed run adds a
// record to the log memory and to the event memory, each of a fixed size that overwrites its
// oldest records once full.
//
// The program korrin-analyzer starts in this state and ticks from its own one-second timer;
// tests that want it opt in and inject the ticks. Every other analyzer starts with its
// points at 0, as the tests choose.
#include <QDateTime>
#include <cstdint>
#include <string>

#include "requests_model.h"

namespace sim {

// Sets a point by id: numbers in the point's own type (a float point takes the float's
// bits), texts as they are. Unknown ids are passed over.
void SetPointNumber(AnalyzerModel &model, uint16_t id, double value);
void SetPointText(AnalyzerModel &model, uint16_t id, const std::string &text);
// The value of a numeric point by id, as a number of its type (0 for an unknown id).
double PointNumber(const AnalyzerModel &model, uint16_t id);

// The settings of an analyzer that has been configured and is running, its clock at now.
void ApplyPlausibleState(AnalyzerModel &model, const QDateTime &now);

class LiveRun {
public:
    // Seconds one sample run takes, from purge to its result.
    static constexpr int kRunSeconds = 6;
    // Points the run changes.
    enum : uint16_t {
        kClock = 388, kRunType = 391, kStream = 392, kRunNumber = 393, kTotalRuns = 394, kSensorMv = 396,
        kDvDt = 397, kState = 402, kAnalysisTime = 506, kRawMv = 482, kRunCounter = 29, kLastSample = 450,
        kTrended = 39, kAnalogOutput1 = 486,
        // Stream 1's sample high alarm, its state, and the system alarm.
        kHighAlarmEnable = 59, kHighAlarmLimit = 60, kHighAlarmActions = 61, kHighAlarmState = 350, kSystemAlarm = 407,
    };
    // Analysis states the run passes through.
    enum State : uint32_t { Purging = 2, SampleDelay = 8, SampleInterval = 9, UpdateStream = 10 };

    LiveRun(AnalyzerModel &model, const QDateTime &start);

    // Advances the analyzer by seconds: the clock moves (from the time written to it, when the
    // link set it meanwhile) and the run goes on. Each run that completes updates its result
    // and appends its log and event records; a sample result raises or clears stream 1's
    // sample high alarm (when enabled, a result above its limit raises it, and as it rises it
    // latches the relays and solenoids of its actions until latches are reset). The next run
    // is the one requested over the link (stream 1's sample, calibration, reference or zero
    // request), else a sample run.
    void Tick(int seconds = 1);

    QDateTime Now() const { return now_; }
    int RunsCompleted() const { return runs_; }

private:
    void Step();
    void CompleteRun();
    void CheckHighAlarm(double result);

    AnalyzerModel &model_;
    QDateTime now_;
    int second_ = 0;  // within the run
    int runs_ = 0;
};

} // namespace sim
