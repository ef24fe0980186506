/*
 * Estimates how long the analyzer's log memory lasts and keeps log ids distinct.
 * ComputeLogCapacity turns each editable log into bytes per second, its record size over its
 * period, and splits the memory by those rates. The first log's period comes from
 * EstimateAnalysisCycleTime, which walks the automatic sequence. Results go back into the DataBase
 * for the caller to read. IsLogConfigValid finds duplicate ids and ResetLogIds renumbers them.
 */
#include "logs/logcapacity.h"

#include <algorithm>
#include <cmath>

#include "database/database.h"
#include "database/logid.h"
#include "database/rosetta.h"
#include "database/sequencer.h"
#include "platform/convert.h"

namespace logcapacity {

bool TimingPoints(int stream, int runCode, uint16_t (&ids)[3])
{
    // Per stream, per run code: Sample Delay, Sample Interval, Consecutive Runs.
    static const uint16_t kTable[4][6][3] = {
        {{25, 26, 46}, {608, 609, 612}, {404, 405, 92}, {1266, 1267, 1270}, {510, 521, 115}, {304, 305, 69}},
        {{138, 139, 159}, {633, 634, 637}, {526, 527, 205}, {1292, 1293, 1296}, {529, 530, 228}, {523, 524, 182}},
        {{665, 666, 669}, {693, 694, 697}, {748, 749, 752}, {1318, 1319, 1322}, {778, 779, 782}, {718, 719, 722}},
        {{815, 816, 819}, {843, 844, 847}, {898, 899, 902}, {1344, 1345, 1348}, {928, 929, 932}, {868, 869, 872}},
    };
    // The check must precede the table lookup. On false, ids is left unset, so a caller must not
    // read it. Stream 1 with run code 4 gives 529, 530, 228.
    if (stream < 0 || stream > 3 || runCode < 0 || runCode > 5)
        return false;
    for (int k = 0; k < 3; ++k)
        ids[k] = kTable[stream][runCode][k];
    return true;
}

} // namespace logcapacity

namespace {

// A point's value as a whole number; a point the database lacks, or a text that is no
// number, counts 0.
int64_t PointInteger(DataBase &db, uint16_t id)
{
    if (!db.FindPoint(id))
        return 0;
    double value = 0;
    // The cast below drops the fraction, so 2.9 counts 2. Infinity and NaN are turned away first
    // because casting them is undefined.
    if (!platform::TryStrToFloat(QString::fromStdString(db.GetPointText(id)), value) || !std::isfinite(value))
        return 0;
    return static_cast<int64_t>(value);
}

// Bytes one record of the entry takes in the log memory: the frame overhead, the time
// stamp and each logged value. A slot naming a point the database does not know adds
// nothing.
int RecordSize(DataBase &db, const LogConfigEntry &entry)
{
    // ParametersInLog counts slot 0 too, and the clamp keeps the index inside Rosetta.
    // ParametersInLog 3 with two 4-byte points gives 6 + 4 + 4 + 4 = 18.
    const int usedSlots = std::min<int>(entry.ParametersInLog, LogConfigEntry::kWords);
    int size = 6;
    for (int k = 0; k < usedSlots; ++k) {
        if (k == 0) {
            size += 4;  // the time stamp token
            continue;
        }
        if (DatabasePoint *point = db.FindPoint(entry.Rosetta[static_cast<size_t>(k)]))
            size += RosettaTypeSize(point->GetType());
    }
    return size;
}

} // namespace

float EstimateAnalysisCycleTime(DataBase &db)
{
    const int64_t purge = PointInteger(db, logcapacity::kPurgeTimeId);
    float total = static_cast<float>(purge);
    int64_t steps = 0;
    int64_t measurements = 0;

    const SequencerImage image = db.Blocks().GetSequencerImage();
    const int depth = std::min<int>(image[seqimage::Depth], seqimage::AutomaticSteps);
    for (int k = 0; k < depth; ++k) {
        const int stream = image[seqimage::Automatic + 2 * static_cast<size_t>(k)];
        const int run = image[seqimage::Automatic + 2 * static_cast<size_t>(k) + 1];
        uint16_t ids[3];
        // A step with an unknown stream or run code adds no time and is not counted.
        if (!logcapacity::TimingPoints(stream, run, ids))
            continue;
        const int64_t delay = PointInteger(db, ids[0]);
        const int64_t interval = PointInteger(db, ids[1]);
        const int64_t runs = PointInteger(db, ids[2]);
        total += static_cast<float>(delay);
        total += static_cast<float>(interval);
        // The first run is already in the total, so this adds the rest: delay 60, interval 10 and
        // runs 3 give 70 + 140 = 210.
        if (runs >= 2)
            total += static_cast<float>((delay + interval) * (runs - 1));
        ++steps;
        if (run == 0 || run == 1)
            ++measurements;
    }
    if (steps > 1)
        total += static_cast<float>(steps * purge);
    if (measurements != 0)
        total /= static_cast<float>(measurements);
    return total;
}

int32_t ComputeLogCapacity(DataBase &db)
{
    using logcapacity::kEditableLogs;
    const auto &config = db.LogConfig();
    float period[kEditableLogs]{};
    float rate[kEditableLogs]{};
    float total = 0;
    for (int i = 0; i < kEditableLogs; ++i) {
        const LogConfigEntry &entry = config[static_cast<size_t>(i)];
        switch (i) {
        case 0: period[i] = EstimateAnalysisCycleTime(db); break;
        case 1: period[i] = 3600; break;
        // Log 2's Frequency is an hour of the day, not a period, so it cannot be used here.
        case 2: period[i] = 86400; break;
        default: period[i] = entry.Frequency; break;
        }
        // A zero period, or no slot in use beyond slot 0, leaves the rate 0 and so gives 0 records
        // and "0" days.
        if (period[i] != 0 && entry.ParametersInLog > 1)
            rate[i] = static_cast<float>(RecordSize(db, entry)) / period[i];
        total += rate[i];
    }

    const float memory = static_cast<float>(db.GetLogMemorySize());
    int64_t sum = 0;
    for (int i = 0; i < kEditableLogs; ++i) {
        int32_t records = 0;
        std::string days = "0";
        if (rate[i] != 0) {
            // With 1,000,000 bytes and rates of 0.3 and 0.2, the memory is full after 2,000,000 s.
            // Periods of 60 and 90 s then give 33333 and 22222 records, and both logs show 23
            // days.
            const float full = memory / total;  // seconds until the memory is full
            const float count = full / period[i];
            // Casting a float beyond the int32_t range is undefined, so large counts are capped
            // first.
            records = count >= 2147483647.0f ? 2147483647 : static_cast<int32_t>(count);
            days = std::to_string(std::llround(full / 86400.0f));
        }
        db.LogCapacityCounts()[static_cast<size_t>(i)] = records;
        db.LogCapacityDays()[static_cast<size_t>(i)] = days;
        sum += records;
    }
    return sum > 2147483647 ? 2147483647 : static_cast<int32_t>(sum);
}

bool IsLogConfigValid(DataBase &db)
{
    const auto &config = db.LogConfig();
    for (int i = 0; i < logcapacity::kEditableLogs; ++i)
        for (int j = i + 1; j < logcapacity::kEditableLogs; ++j)
            if (config[static_cast<size_t>(i)].LogIDCode == config[static_cast<size_t>(j)].LogIDCode)
                return false;
    return true;
}

void ResetLogIds(DataBase &db)
{
    UniqueLogID *ids = UniqueLogID::Instance();
    // Old ids go first, or the allocator would still hold ids that no log carries.
    ids->Clear();
    for (int i = 0; i < LogConfigEntry::kLogCount; ++i) {
        db.LogConfig()[static_cast<size_t>(i)].LogIDCode = static_cast<uint8_t>(i + 1);
        ids->Add(i + 1);
    }
}
