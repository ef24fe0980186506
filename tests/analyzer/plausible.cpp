#include "plausible.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "database/rosetta.h"
#include "platform/convert.h"
#include "platform/timetoken.h"

namespace sim {

namespace {

constexpr int kFloatType = 0;
constexpr int kTextType = 13;

struct PointInfo {
    uint16_t index;
    int type;
    bool writable;
    std::string name;
};

// The analyzer's catalogue by point id.
const std::map<uint16_t, PointInfo> &Catalogue()
{
    static const std::map<uint16_t, PointInfo> points = [] {
        std::map<uint16_t, PointInfo> map;
        Rosetta17041417 table;
        for (int i = 0; i < table.Count(); ++i) {
            const auto index = static_cast<uint16_t>(i);
            map.emplace(table.Id(index), PointInfo{index, table.Type(index), table.IsWritable(index) == 1, table.Name(index)});
        }
        return map;
    }();
    return points;
}

const PointInfo *Find(uint16_t id)
{
    const auto it = Catalogue().find(id);
    return it == Catalogue().end() ? nullptr : &it->second;
}

bool Has(const std::string &name, const char *part) { return name.find(part) != std::string::npos; }
bool EndsWith(const std::string &name, const std::string &end)
{
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Bytes a point takes in a log frame: 4 for floats, unsigned 32-bit and the time, 2 for
// unsigned 16-bit, 1 for every other type.
int LogWidth(int type) { return type == 0 || type == 1 || type == 19 ? 4 : type == 2 ? 2 : 1; }

uint32_t TokenOf(const QDateTime &time)
{
    return platform::DateTimeToTimeToken(platform::QDateTimeToDateTime(time));
}

// The sample result of run n: a slowly wandering sulphur reading in ppm.
double SampleResult(int n) { return 12.0 + 1.5 * std::sin(n / 5.0) + 0.3 * std::sin(n * 1.7); }

// The memories: 32 KB of log, some 1,900 records of the first log, and 16 KB of events, some
// 1,600, so a running analyzer fills each in a few hours of six-second runs and then
// overwrites its oldest records.
constexpr size_t kLogMemoryBytes = 32768;
constexpr size_t kEventMemoryBytes = 16384;

// The first log: the time stamp, the sample result, the sensor reading and the run counter.
constexpr uint8_t kLogId = 9;
constexpr uint16_t kLogPoints[] = {LogConfigEntry::kTimeStampPointId, LiveRun::kLastSample, LiveRun::kSensorMv,
                                   LiveRun::kRunCounter};

// The default of a writable number by what the catalogue calls it; none leaves 0.
std::optional<double> SettingDefault(const std::string &name)
{
    static const std::pair<const char *, double> kByPart[] = {
        {"Tape Saturation Cutoff", 1500},  // a real analyzer's controls accept 1 to 2500
        {"Deviation Alarm: Limit", 10},    {"Deviation Alarm Limit", 10}, {"High Alarm: Limit", 50},
        {"High Alarm Limit", 50},          {"High High Alarm Level", 80}, {"Lock Alarm Level", 60},
        {"High High Alarm Duration", 30},  {"Sample Delay", 30},          {"Sample Interval", 60},
        {"Consecutive Runs", 1},           {"Runs To Average", 3},        {"Calibration Gas", 10},
        {"Reference Gas", 10},             {"Zero Gas", 0},               {"Scheduled Hour", 8},
        {"Analog Output 1: Function", LiveRun::kLastSample},             {"Analog Output 1 Function", LiveRun::kLastSample},
        {"Analog Output 2: Function", LiveRun::kLastSample},             {"Analog Output 2 Function", LiveRun::kLastSample},
        {"Alarm: High Tempurature: Limit", 60}, {"Alarm: Low Tempurature: Limit", 0},
        {"Alarm: Sensor Current: Limit", 25},   {"Alarm: Max Tape Advance: Limit", 30},
        {"Alarm: Tape Length: Limit", 20},
        {"Greater Than Limit", 19},  {"Less Than Limit", 5},  // the analog inputs' alarms, in mA
        // The sensor as the factory sets it up.
        {"Sensor: Sample Box Car Size", 16},    {"Sensor: ADC Sample Rate", 100},
        {"Sensor: Target Diode Voltage", 2.5},  {"Sensor: Max Diode Current", 30},
        {"Colour Card Calibration Millivolt Difference", 250}, {"Colour Card Calibration Peak Detect Gain", 1},
    };
    for (const auto &[part, value] : kByPart)
        if (Has(name, part))
            return value;
    // Calibrations and scalings: each output, input and supply "<kind> n: <setting>".
    // The outputs are calibrated to 4-20 mA over the counts 6000 to 30000 and fall safe at
    // 3.6 mA; the inputs read 4-20 mA over the same counts and show mA; each supply runs at
    // 20 V and drops to 12 V in bypass.
    static const std::tuple<const char *, const char *, double> kByKind[] = {
        {"Analog Output ", ": Scaled Zero Value", 4},        {"Analog Output ", ": Scaled Span Value", 20},
        {"Analog Output ", ": Raw Zero Value", 6000},        {"Analog Output ", ": Raw Span Value", 30000},
        {"Analog Output ", ": Fail Safe Current", 3.6},      {"Analog Output ", ": Fail-Safe Position", 5400},
        {"Analog Output ", ": Scaling Factor", 24000},       {"Analog Output ", ": Zero Offset", 6000},
        {"Analog Input ", ": Zero Value Scaled", 4},         {"Analog Input ", ": Span Value Scaled", 20},
        {"Analog Input ", ": Zero Value Raw", 6000},         {"Analog Input ", ": Span Value Raw", 30000},
        {"Analog Input ", ": Minimum", 4},                   {"Analog Input ", ": Maximum", 20},
        {"Analog Input ", ": Scaling Factor", 16.0 / 24000}, {"Analog Input ", ": Zero Offset", 0},
        {"Analog Supply ", ": Operating Voltage", 20},       {"Analog Supply ", ": Operating Position", 52000},
        {"Analog Supply ", ": Bypass Voltage", 12},          {"Analog Supply ", ": Bypass Position", 31200},
    };
    for (const auto &[kind, setting, value] : kByKind)
        if (name.rfind(kind, 0) == 0 && EndsWith(name, setting))
            return value;
    if (EndsWith(name, ": Gain"))
        return 1.0;
    if (EndsWith(name, ": Parameter"))  // the outputs page's analog-output sources
        return LiveRun::kLastSample;
    if (EndsWith(name, ": Range"))
        return 20;
    return std::nullopt;
}

// The six analog outputs all follow the sample result: 4 to 20 mA over 0 to 20 ppm.
void SetOutputCurrents(AnalyzerModel &model, double result)
{
    const uint16_t currents[] = {LiveRun::kAnalogOutput1, 487, 1149, 1150, 1151, 1152};
    for (uint16_t id : currents)
        SetPointNumber(model, id, 4.0 + 16.0 * std::clamp(result / 20.0, 0.0, 1.0));
}

// What a completed run leaves in the memories: a frame of the first log with the current
// values of its points (when the log records), and the event "Run initiated" of stream 1's
// sample run.
void AppendRunRecords(AnalyzerModel &model, uint32_t token)
{
    const LogConfigEntry &log = model.logConfig[0];
    if (log.Enable && log.ParametersInLog >= 2) {
        Bytes values;
        for (int k = 1; k < log.ParametersInLog && k < LogConfigEntry::kWords; ++k) {
            const PointInfo *p = Find(log.Rosetta[static_cast<size_t>(k)]);
            const uint32_t raw = p ? model.Value(p->index) : 0;
            for (int b = 0; b < (p ? LogWidth(p->type) : 1); ++b)
                values.push_back(static_cast<uint8_t>(raw >> (8 * b)));
        }
        model.AppendLog(AnalyzerModel::LogFrame(log.LogIDCode, token, values));
    }
    model.AppendEvent(AnalyzerModel::EventRecord(token, 9, 0, 0));
}

} // namespace

void SetPointNumber(AnalyzerModel &model, uint16_t id, double value)
{
    const PointInfo *p = Find(id);
    if (!p || p->type == kTextType)
        return;
    if (p->type == kFloatType) {
        const float f = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        model.SetValue(p->index, bits);
    } else {
        model.SetValue(p->index, static_cast<uint32_t>(static_cast<int64_t>(std::llround(value))));
    }
}

void SetPointText(AnalyzerModel &model, uint16_t id, const std::string &text)
{
    if (const PointInfo *p = Find(id); p && p->type == kTextType)
        model.SetText(p->index, text);
}

double PointNumber(const AnalyzerModel &model, uint16_t id)
{
    const PointInfo *p = Find(id);
    if (!p || p->type == kTextType)
        return 0;
    const uint32_t raw = model.Value(p->index);
    if (p->type == kFloatType) {
        float f = 0;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    return raw;
}

void ApplyPlausibleState(AnalyzerModel &model, const QDateTime &now)
{
    // Settings first, by what each point is.
    for (const auto &[id, p] : Catalogue()) {
        if (!p.writable || p.type == kTextType)
            continue;
        if (const std::optional<double> value = SettingDefault(p.name))
            SetPointNumber(model, id, *value);
    }
    const std::pair<uint16_t, double> numbers[] = {
        {20, 0},      // one stream
        {34, 3},      // trend filter length, 1 to 10
        {389, 1},     // Modbus address, 1 to 255
        {10, 30},     // purge time (s)
        {284, 300000},  // bypass time-out: five minutes, held in milliseconds
        // Tape advance: the feet one pulse moves the tape (a 1-inch capstan, 256 pulses a
        // turn) and the stain's width in pulses.
        {516, 3.1415926 / 12 / 256},  {517, 20},
        {520, 1200},  // tape remaining (feet)
        {400, 45.2},  {401, 18.5},  // sensor temperature and LED current
        {398, 0.02},  {399, 1.0},   // live zero offset and gain
        {LiveRun::kTotalRuns, 1}, {LiveRun::kRunType, 0}, {LiveRun::kStream, 0},
        {LiveRun::kState, LiveRun::Purging}, {LiveRun::kRunNumber, 0},
        {LiveRun::kRunCounter, 1250},
        {327, 48210},  // tape encoder pulses so far
        // Versions, shown as hexadecimal digits that read as a date and a build.
        {507, 0x17041417}, {328, 0x16092801},
        {1434, 2},  // automatic temperature calibration: allowed deviation
        // Stream 1's last calibration and reference results, on its 10 ppm gases.
        {451, 10.1}, {452, 9.9}, {1411, 10.0},
    };
    for (const auto &[id, value] : numbers)
        SetPointNumber(model, id, value);

    const std::pair<uint16_t, const char *> texts[] = {
        {0, "KR-640"}, {1, "Simulated Plant"}, {2, "Fuel Gas Line 1"},
        {463, "PPM"}, {408, "PPM"}, {655, "PPM"}, {805, "PPM"},
        {45, "Sample"}, {611, "TotS"}, {68, "Cal"}, {91, "Ref1"}, {1269, "Ref2"}, {114, "Zero"},
        {1197, "AO1"}, {1198, "AO2"}, {1199, "AO3"}, {1200, "AO4"}, {1201, "AO5"}, {1202, "AO6"},
        {1203, "Loop1"}, {1204, "Loop2"},
    };
    for (const auto &[id, text] : texts)
        SetPointText(model, id, text);
    const uint16_t relays[] = {247, 249, 251, 253, 955, 957};
    for (int k = 0; k < 6; ++k)
        SetPointText(model, relays[k], "Relay" + std::to_string(k + 1));
    const uint16_t solenoids[] = {255, 257, 259, 261, 963, 965, 967, 969};
    for (int k = 0; k < 8; ++k)
        SetPointText(model, solenoids[k], "Sol" + std::to_string(k + 1));
    const uint16_t inputs[] = {264, 267, 270, 273, 974, 980, 986, 992};
    for (int k = 0; k < 8; ++k)
        SetPointText(model, inputs[k], "DI" + std::to_string(k + 1));
    const uint16_t analogInputs[] = {1504, 1513, 1522, 1531};
    const uint16_t analogUnits[] = {1552, 1553, 1554, 1555};
    for (int k = 0; k < 4; ++k) {
        SetPointText(model, analogInputs[k], "AI" + std::to_string(k + 1));
        SetPointText(model, analogUnits[k], "mA");
        // Each input reads 12 mA: half its scale, at the count its calibration gives.
        const auto point = [k](int first) { return static_cast<uint16_t>(first + k); };
        SetPointNumber(model, point(1532), 12);     // (mA)
        SetPointNumber(model, point(1536), 18000);  // (Raw)
        SetPointNumber(model, point(1540), 0.5);    // (Ratio)
        SetPointNumber(model, point(1544), 12);     // (Value)
    }

    // One log records the sample result; its memory holds the last half hour.
    LogConfigEntry &log = model.logConfig[0];
    log.LogNumber = 0;
    log.Enable = 1;
    log.Frequency = 60;
    log.LogIDCode = kLogId;
    log.ParametersInLog = static_cast<uint8_t>(std::size(kLogPoints));
    for (size_t k = 0; k < std::size(kLogPoints); ++k)
        log.Rosetta[k] = kLogPoints[k];
    // The other logs are off, each with an id of its own, as the log editor expects.
    for (int g = 1; g < LogConfigEntry::kLogCount; ++g) {
        model.logConfig[static_cast<size_t>(g)].LogNumber = static_cast<uint8_t>(g);
        model.logConfig[static_cast<size_t>(g)].LogIDCode = static_cast<uint8_t>(g);
    }

    model.logMemory.clear();
    model.eventMemory.clear();
    model.logMemorySize = kLogMemoryBytes;
    model.eventMemorySize = kEventMemoryBytes;
    model.AppendEvent(AnalyzerModel::EventRecord(TokenOf(now.addSecs(-31 * 60)), 0, 0, 0));
    // The last thirty runs, a minute apart, each counted: the run counter ends at its start value.
    const double counter = PointNumber(model, LiveRun::kRunCounter);
    for (int n = 30; n >= 1; --n) {
        SetPointNumber(model, LiveRun::kRunCounter, counter - n + 1);
        SetPointNumber(model, LiveRun::kLastSample, SampleResult(-n));
        SetPointNumber(model, LiveRun::kSensorMv, 150 + 10 * SampleResult(-n));
        AppendRunRecords(model, TokenOf(now.addSecs(-60 * n)));
    }
    const double last = PointNumber(model, LiveRun::kLastSample);
    SetOutputCurrents(model, last);
    SetPointNumber(model, LiveRun::kTrended, last);
    SetPointNumber(model, LiveRun::kRawMv, PointNumber(model, LiveRun::kSensorMv));
    SetPointNumber(model, LiveRun::kDvDt, 0.4);
    SetPointNumber(model, LiveRun::kClock, TokenOf(now));
}

LiveRun::LiveRun(AnalyzerModel &model, const QDateTime &start) : model_(model), now_(start)
{
    SetPointNumber(model_, kClock, TokenOf(now_));
}

void LiveRun::Tick(int seconds)
{
    // A clock set over the link (the desktop's time synchronisation) runs on from the time set.
    const auto held = static_cast<uint32_t>(PointNumber(model_, kClock));
    if (held != TokenOf(now_))
        now_ = platform::DateTimeToQDateTime(platform::TimeTokenToDateTime(held));
    for (int s = 0; s < seconds; ++s) {
        now_ = now_.addSecs(1);
        Step();
    }
    SetPointNumber(model_, kClock, TokenOf(now_));
}

void LiveRun::Step()
{
    second_ = (second_ + 1) % kRunSeconds;
    const State state = second_ < 1 ? Purging : second_ < 3 ? SampleDelay : second_ < kRunSeconds - 1 ? SampleInterval
                                                                                                       : UpdateStream;
    SetPointNumber(model_, kState, state);
    SetPointNumber(model_, kAnalysisTime, second_);
    // The sensor follows the stain as it darkens during the interval.
    const double reading = 150 + 10 * SampleResult(runs_) + 4.0 * second_;
    SetPointNumber(model_, kSensorMv, reading);
    SetPointNumber(model_, kRawMv, reading + 0.7 * std::sin(now_.time().second()));
    SetPointNumber(model_, kDvDt, 0.4 + 0.1 * second_);
    if (second_ == 0)
        CompleteRun();
}

namespace {

// Stream 1's run requests, the run type each starts ("Run Type": 0 sample, 2 reference 1,
// 3 reference 2, 4 zero, 5 calibration), the point of that run's last result, and a result
// near the gas it measures.
struct RunRequest {
    uint16_t request;
    int runType;
    uint16_t lastResult;
    double gas;
};
constexpr RunRequest kRunRequests[] = {
    {474, 0, LiveRun::kLastSample, 0}, {475, 5, 451, 10.1}, {476, 2, 452, 9.9}, {1423, 3, 1411, 10.0}, {477, 4, 453, 0.0},
};

} // namespace

void LiveRun::CompleteRun()
{
    ++runs_;
    const auto runType = static_cast<int>(PointNumber(model_, kRunType));
    const RunRequest *check = nullptr;
    for (const RunRequest &r : kRunRequests)
        if (r.runType == runType && runType != 0)
            check = &r;
    if (check) {
        SetPointNumber(model_, check->lastResult, check->gas + 0.05 * std::sin(runs_));
    } else {
        const double result = SampleResult(runs_);
        SetPointNumber(model_, kLastSample, result);
        SetPointNumber(model_, kTrended, result);
        SetOutputCurrents(model_, result);
        CheckHighAlarm(result);
    }
    // The next run: the one requested over the link, else a sample run.
    int next = 0;
    for (const RunRequest &r : kRunRequests)
        if (const int at = model_.IndexOf(r.request); at >= 0 && model_.Value(static_cast<uint16_t>(at)) != 0) {
            model_.SetValue(static_cast<uint16_t>(at), 0);
            next = r.runType;
        }
    SetPointNumber(model_, kRunType, next);
    SetPointNumber(model_, kRunCounter, PointNumber(model_, kRunCounter) + 1);
    // The run number counts from 0 through the stream's consecutive runs.
    const int runsPerCycle = std::max(1, static_cast<int>(PointNumber(model_, kTotalRuns)));
    SetPointNumber(model_, kRunNumber, (static_cast<int>(PointNumber(model_, kRunNumber)) + 1) % runsPerCycle);

    AppendRunRecords(model_, TokenOf(now_));
}

void LiveRun::CheckHighAlarm(double result)
{
    const bool alarm = PointNumber(model_, kHighAlarmEnable) != 0 && result > PointNumber(model_, kHighAlarmLimit);
    const bool raised = alarm && PointNumber(model_, kHighAlarmState) == 0;
    SetPointNumber(model_, kHighAlarmState, alarm ? 1 : 0);
    SetPointNumber(model_, kSystemAlarm, alarm ? 1 : 0);
    // The alarm latches its actions as it rises: acknowledged, they stay released while it lasts.
    if (!raised)
        return;
    // The actions: relays in bits 0 to 5, solenoids in bits 8 to 15.
    const auto actions = static_cast<uint32_t>(PointNumber(model_, kHighAlarmActions));
    for (int k = 0; k < 14; ++k)
        if (actions & (1u << (k < 6 ? k : k + 2)))
            SetPointNumber(model_, AnalyzerModel::kLatches[k], 1);
}

} // namespace sim
