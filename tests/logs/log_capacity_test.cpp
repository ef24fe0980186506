/*
 * Checks how log memory is shared out among the logs, how long an analysis cycle is estimated to
 * take, and how log ids are checked and reset. The tests put point values and log entries into the
 * DataBase singleton, call the functions on it, and read back return values, stored counts and day
 * texts, or the id registry. SequenceBlocks supplies the automatic sequence that the cycle
 * estimate walks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/database.h"
#include "database/databaseblocks.h"
#include "database/logid.h"
#include "database/sequencer.h"
#include "logs/logcapacity.h"

namespace {

// Configuration blocks that only hand out a sequencer image the test sets.
class SequenceBlocks : public DatabaseBlocks {
public:
    SequencerImage image{};
    void ReadSequencer() override {}
    bool WriteSequencer() override { return true; }
    void CompactSequencer(int) override {}
    bool SequencerLoaded() const override { return true; }
    SequencerImage GetSequencerImage() const override { return image; }
    void ReadTimers() override {}
    bool WriteTimers() override { return true; }
    void LimitTimersToStreams(int) override {}
    bool TimersLoaded() const override { return true; }
    bool TimersChanged() const override { return false; }
    TimerTable GetTimerTable() const override { return {}; }
    void LoadModbusList() override {}
    bool WriteModbusList() override { return true; }
    ModbusState GetModbusState() const override { return ModbusState::Writable; }
    int GetModbusMode() const override { return 0; }
    ModbusProfileBytes GetModbusProfile() const override { return {}; }
    std::array<uint8_t, 517> GetModbusImage() const override { return {}; }
    int AnalogOutputPointOfIndex(int) const override { return -1; }

    // Appends a stream and run byte pair behind the steps already there, then raises the depth: at
    // depth 2 the pair goes to Automatic + 4 and + 5. The caller keeps the steps within the image.
    void AddStep(int stream, int run)
    {
        const size_t at = seqimage::Automatic + 2 * static_cast<size_t>(image[seqimage::Depth]);
        image[at] = static_cast<uint8_t>(stream);
        image[at + 1] = static_cast<uint8_t>(run);
        ++image[seqimage::Depth];
    }
};

class LogCapacity : public ::testing::Test {
protected:
    DataBase *db = nullptr;
    SequenceBlocks *blocks = nullptr;

    void SetUp() override
    {
        db = DataBase::Instance();
        // The database takes the blocks over; the raw pointer lets a test add steps later and is
        // valid only until TearDown.
        auto owned = std::make_unique<SequenceBlocks>();
        blocks = owned.get();
        db->SetBlocks(std::move(owned));
    }
    void TearDown() override
    {
        DataBase::Shutdown();
        UniqueLogID::Release();
    }
    void Set(uint16_t id, int value) { db->PutText(id, std::to_string(value)); }
    // Slot 0 takes the time stamp and the points follow from slot 1. The count includes the time
    // stamp, so two points give ParametersInLog = 3.
    void Configure(int log, uint16_t frequency, std::initializer_list<uint16_t> points)
    {
        LogConfigEntry &e = db->LogConfig()[static_cast<size_t>(log)];
        e.Frequency = frequency;
        e.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        int k = 1;
        for (uint16_t id : points)
            e.Rosetta[static_cast<size_t>(k++)] = id;
        e.ParametersInLog = static_cast<uint8_t>(k);
    }
};

constexpr uint16_t kFloatA = 12, kFloatB = 15;  // "float" points
constexpr uint16_t kUnsignedShort = 10;         // "Purge Time", unsigned short

TEST_F(LogCapacity, MemorySharedByBytesPerSecond)
{
    db->SetLogMemorySize(65536);
    Configure(1, 0, {kFloatA, kFloatB});  // 6 + 4 + 8 = 18 bytes an hour
    Configure(3, 60, {kUnsignedShort});   // 6 + 4 + 2 = 12 bytes a minute
    db->LogConfig()[3].Enable = 0;        // a disabled log still takes its share
    Configure(4, 0, {kFloatA});           // frequency 0: no share

    // The two logs fill 18 + 12 x 60 = 738 bytes an hour, so 65536 bytes last 88.8 hours: 88
    // hourly records and 5328 minute records. Both cover the same 3.7 days, shown as 4.
    const int32_t sum = ComputeLogCapacity(*db);
    const std::array<int32_t, 6> counts{0, 88, 0, 5328, 0, 0};
    EXPECT_EQ(db->LogCapacityCounts(), counts);
    const std::array<std::string, 5> days{"0", "4", "0", "4", "0"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(db->LogCapacityDays()[static_cast<size_t>(i)], days[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(sum, 88 + 5328);

    db->SetLogMemorySize(0);  // before logon
    EXPECT_EQ(ComputeLogCapacity(*db), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(db->LogCapacityDays()[static_cast<size_t>(i)], "0");
}

TEST_F(LogCapacity, CycleTimeFromAutomaticSequence)
{
    Set(10, 60);  // purge
    EXPECT_FLOAT_EQ(EstimateAnalysisCycleTime(*db), 60.0f);  // empty sequence: the purge time

    // Stream 1 takes (30 + 120) x 3 = 450 s, stream 2 (20 + 100) x 1 = 120 s.
    Set(25, 30); Set(26, 120); Set(46, 3);     // stream 1 sample
    Set(138, 20); Set(139, 100); Set(159, 1);  // stream 2 sample
    blocks->AddStep(0, 0);
    blocks->AddStep(1, 0);
    blocks->AddStep(4, 0);   // no such stream: skipped
    blocks->AddStep(0, 9);   // no such run: skipped
    // One purge counts up front and one more for each valid step; the sum is divided by the two
    // measurements: 750 / 2 = 375 s.
    EXPECT_FLOAT_EQ(EstimateAnalysisCycleTime(*db), (60 + 450 + 120 + 2 * 60) / 2.0f);

    // A reference run adds its time and a purge but is no measurement: stream 1
    // Reference 1 is run code 2 with the points 404, 405 and 92.
    Set(404, 10); Set(405, 40); Set(92, 1);
    blocks->AddStep(0, 2);
    // The reference run adds (10 + 40) x 1 = 50 s and a third purge, but the divisor stays 2: 860
    // / 2 = 430 s.
    EXPECT_FLOAT_EQ(EstimateAnalysisCycleTime(*db), (60 + 450 + 120 + 50 + 3 * 60) / 2.0f);
}

TEST_F(LogCapacity, OnRunLogFollowsCycleTime)
{
    db->SetLogMemorySize(100000);
    Configure(0, 0, {kFloatA});
    // With an empty sequence the purge time is the whole cycle time, so point 10 alone sets the
    // rate of log 0.
    Set(10, 0);
    ComputeLogCapacity(*db);
    EXPECT_EQ(db->LogCapacityCounts()[0], 0);  // cycle time 0: no share

    Set(10, 100);  // cycle time 100 s, 14 bytes a record
    ComputeLogCapacity(*db);
    EXPECT_EQ(db->LogCapacityCounts()[0], 100000 / 14);
}

TEST_F(LogCapacity, UnknownPointAndOversizedCountAreBounded)
{
    db->SetLogMemorySize(65536);
    Configure(3, 60, {kUnsignedShort});
    LogConfigEntry &e = db->LogConfig()[3];
    e.Rosetta[2] = 9999;       // no such point: adds nothing
    e.ParametersInLog = 200;   // more slots than an entry has: only eight are read
    ComputeLogCapacity(*db);
    // The only log with a share gets all the memory: 65536 / 12 = 5461 records.
    EXPECT_EQ(db->LogCapacityCounts()[3], 65536 * 60 / 12 / 60);
}

TEST_F(LogCapacity, LogIdsValidityAndReset)
{
    auto setIds = [&](std::array<uint8_t, 6> ids) {
        for (size_t i = 0; i < 6; ++i)
            db->LogConfig()[i].LogIDCode = ids[i];
    };
    setIds({1, 2, 3, 3, 5, 6});
    EXPECT_FALSE(IsLogConfigValid(*db));
    setIds({1, 2, 3, 4, 5, 1});  // entry 5 is not compared
    EXPECT_TRUE(IsLogConfigValid(*db));

    UniqueLogID::Instance()->Add(40);
    setIds({7, 7, 7, 7, 7, 7});
    ResetLogIds(*db);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(db->LogConfig()[i].LogIDCode, i + 1);
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(40));
    EXPECT_FALSE(UniqueLogID::Instance()->Contains(0));
    // The search goes up from 1 in steps of eight, so it gives 1 + 8 = 9 and not 7.
    EXPECT_EQ(UniqueLogID::Instance()->NextFree(1), 9);
}

} // namespace
