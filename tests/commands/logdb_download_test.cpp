// The log worker decodes a log memory that the simulated analyzer wrote, with the log
// configurations and point types of the real point database.
#include <cstring>
#include <gtest/gtest.h>

#include "commands/boundedbuffer.h"
#include "commands/logdb.h"
#include "database/catalogue.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "platform/timetoken.h"
#include "requests_model.h"

namespace {

// The analyzer model takes values by position in the point table, so the id is looked up with a
// linear search. An unknown id marks the test as failed but does not stop it, and the returned 0
// is itself a valid position.
uint16_t AnalyzerIndex(TDbId id)
{
    for (int i = 0; i < catalogue::kTable17041417Count; ++i) {
        if (catalogue::kTable17041417[i].id == id)
            return static_cast<uint16_t>(i);
    }
    ADD_FAILURE() << "no point " << id;
    return 0;
}

LogConfigEntry Log(uint8_t number, uint8_t id, std::vector<uint16_t> points)
{
    LogConfigEntry entry;
    entry.LogNumber = number;
    entry.Enable = 1;
    entry.LogIDCode = id;
    // The count includes the time stamp held in entry 0, so two points give 3.
    entry.ParametersInLog = static_cast<uint8_t>(points.size() + 1);
    entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
    for (size_t k = 0; k < points.size(); ++k)
        entry.Rosetta[k + 1] = points[k];
    return entry;
}

TEST(LogDownload, DecodesTheAnalyzersLogMemoryWithThePointDatabase)
{
    constexpr TDbId kGain = 21, kRunCounter = 29, kDayOfWeek = 460, kRunNumber = 393;
    sim::AnalyzerModel analyzer;
    analyzer.logConfig[0] = Log(0, 0x31, {kGain, kRunNumber});
    // The id 0xDE equals the byte that starts a frame, as does the day-of-week value set below, so
    // the worker must also decode escaped bytes.
    analyzer.logConfig[1] = Log(1, 0xDE, {kRunCounter, kDayOfWeek});
    float gain = 1.5f;
    uint32_t gainBits;
    // The model holds raw 32-bit values, so the float goes in as its bit pattern: 1.5 becomes
    // 0x3FC00000.
    std::memcpy(&gainBits, &gain, sizeof gainBits);
    analyzer.SetValue(AnalyzerIndex(kGain), gainBits);
    analyzer.SetValue(AnalyzerIndex(kRunNumber), 4);
    analyzer.SetValue(AnalyzerIndex(kRunCounter), 123456789);
    analyzer.SetValue(AnalyzerIndex(kDayOfWeek), 0xDE);
    // The records run across midnight into a new year: they must stay in time order.
    const platform::TDateTime start = platform::EncodeDateTime(2026, 12, 31, 23, 59);
    const uint32_t first = platform::DateTimeToTimeToken(start);
    analyzer.GenerateLogMemory(first, 3);

    DataBase *db = DataBase::Instance();
    std::copy(analyzer.logConfig.begin(), analyzer.logConfig.end(), db->LogConfig().begin());
    // The buffer uses this vector as its storage, so it gets its full size first; the zeros ensure
    // that log bytes reach the worker only through Put.
    db->LogMemory().assign(analyzer.logMemory.size(), 0);
    LogDBMgr *store = LogDBMgr::Instance();
    {
        boundedBuffer buffer(db->LogMemory().data(), static_cast<int>(db->LogMemory().size()));
        LogDBThread worker(true, &buffer, store);
        worker.Start();
        for (uint8_t byte : analyzer.logMemory)
            buffer.Put(&byte);
        // The worker reads from the buffer and fills the store, so it must end before the buffer
        // leaves scope and the records are checked.
        worker.WaitFor();
    }

    EXPECT_TRUE(db->LogMemory().empty());
    // Two logs with three records each; the sizes are asserted because the loop below indexes into
    // them.
    ASSERT_EQ(store->Records().size(), 6u);
    ASSERT_EQ(store->LogList(0).Records.size(), 3u);
    ASSERT_EQ(store->LogList(1).Records.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        const ALOGPOINTRECORD &log0 = *store->LogList(0).Records[static_cast<size_t>(r)];
        const ALOGPOINTRECORD &log1 = *store->LogList(1).Records[static_cast<size_t>(r)];
        EXPECT_EQ(log0.Values[0], "1.5");
        // The raw run number 4 is expected back as 5, while 0xDE in the other log comes back
        // unchanged as 222.
        EXPECT_EQ(log0.Values[1], "5");
        EXPECT_EQ(log1.Values[8], "123456789");
        EXPECT_EQ(log1.Values[9], "222");
        EXPECT_EQ(log0.Token, log1.Token);
        // Records are one minute apart, 1/1440 of a day, so record 1 falls on midnight; the
        // tolerance is about 0.09 seconds.
        EXPECT_NEAR(log0.Time, start + r / 1440.0, 1e-6) << "record " << r;
    }
    LogDBMgr::Release();
    DataBase::Shutdown();
    // The points took the program's codec and library binding: they go with the case.
    CommDBPointFacade::Release();
    Communications::Release();
}

} // namespace
