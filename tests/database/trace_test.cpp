// The change trace's texts and the page scan lists.
#include <gtest/gtest.h>

#include <QDateTime>

#include "database/dbpoint.h"
#include "database/expressscan.h"
#include "database/writelogrecords.h"
#include "fake_point_codec.h"
#include "platform/timetoken.h"

namespace {

// Holds the change trace to its exact texts, then checks two id lists that refuse duplicates. The
// trace routines take a point or a raw configuration image and return text with fixed columns or a
// list of lines, so the expectations count both characters and line indexes. Points come from a
// factory, and the fake codec is installed before the first one is made; the images are plain byte
// arrays filled by hand.
TEST(ChangeTrace, StampAndClockTexts)
{
    EXPECT_EQ(changetrace::StampText(QDateTime(QDate(2021, 3, 7), QTime(9, 5, 3, 42))), "2021/3/7 9:5:3 42ms");
    EXPECT_EQ(changetrace::ClockText(0.0), "December 30, 1899 12:00:00 AM");
    EXPECT_EQ(changetrace::ClockText(platform::EncodeDateTime(2021, 3, 7, 13, 5, 3)), "March 7, 2021 1:05:03 PM");
    EXPECT_EQ(changetrace::ClockText(platform::EncodeDateTime(2021, 11, 30, 0, 0, 9)), "November 30, 2021 12:00:09 AM");
}

TEST(ChangeTrace, PointLinesKeepTheirColumns)
{
    FakePointCodec::Install();
    PointDefinition def;
    def.id = 1234;
    def.description = std::string(70, 'd');  // cut to 60
    def.type = 7;
    auto bits8 = DBPointFactory::Create(5, def);
    bits8->AssignText("\x05");
    const std::string line = changetrace::PointLine(*bits8, "STAMP");
    // Widths are 10 for the id, 60 for the description and 35 for the value, so the value starts
    // at column 70 and the stamp at 105. The byte 5 prints as eight binary digits, padded with 27
    // blanks.
    EXPECT_EQ(line, "1234      " + std::string(60, 'd') + "00000101" + std::string(27, ' ') + "STAMP");

    def.id = 388;  // the analyzer clock shows its decoded time token
    def.type = 19;
    def.description = "Time (proprietary)";
    auto clock = DBPointFactory::Create(6, def);
    const uint32_t token = (21u << 26) | (3u << 22) | (7u << 17) | (9u << 12) | (5u << 6) | 3u;
    clock->AssignText(std::to_string(token));
    EXPECT_EQ(changetrace::PointLine(*clock, "S").substr(70), "March 7, 2021 9:05:03 AM" + std::string(11, ' ') + "S");
    clock->AssignText(std::to_string((21u << 26) | (1u << 22) | (1u << 17) | (25u << 12)));  // hour 25
    // The impossible hour gives date-time zero, whose text is 29 characters long.
    EXPECT_EQ(changetrace::PointLine(*clock, "S").substr(70, 29), "December 30, 1899 12:00:00 AM");
}

TEST(ChangeTrace, BlockDumpsListEveryField)
{
    SequencerImage seq{};
    seq[0] = 1;
    seq[1] = 2;
    seq[2] = 3;  // step 0: stream 3, run 4
    seq[3] = 4;
    // Four header bytes and 32 steps of two bytes put the manual sequences at byte 68; the next
    // one begins 20 bytes on.
    seq[68 + 20] = 1;  // manual sequence 1 enabled
    const auto s = changetrace::SequencerLines(seq, "T");
    ASSERT_EQ(s.size(), 2u + 1 + 1 + 32 + 8 * 9 + 1);
    EXPECT_EQ(s[1], "Sequencer Configuration       T");
    EXPECT_EQ(s[2], "Enable=1Depth=2Manual Enable=0Manual Digital Input=0        ");
    EXPECT_EQ(s[4], "Stream=3Run=4");
    EXPECT_EQ(s[36 + 9], "Manual Sequence     Enable=1Loop=0Digital Input=0Depth=0");

    ModbusProfileBytes profile{};
    profile[0] = 1;
    // Low byte first: 0x2C + 0x01 * 256 = 300.
    profile[1] = 0x2C;  // slot 0 starts at 300
    profile[2] = 0x01;
    profile[3] = 4;
    std::array<uint8_t, 500> entries{};
    entries[3] = 0xF4;  // entry 0: point 500
    entries[4] = 0x01;
    const auto m = changetrace::ModbusLines(profile, entries.data(), "T");
    ASSERT_EQ(m.size(), 109u);
    EXPECT_EQ(m[1], "Modbus List         Mode=MODICON16      T");
    EXPECT_EQ(m[2], "status inputs       300                 4                   ");
    EXPECT_EQ(m[8], "0                   0                   0                   500                 ");

    std::array<LogConfigEntry, 6> logs{};
    logs[1].LogNumber = 1;
    logs[1].Frequency = 3600;
    logs[1].Rosetta[0] = 388;
    const auto l = changetrace::LogConfigLines(logs, "T");
    ASSERT_EQ(l.size(), 2u + 6 * 10 + 1);
    EXPECT_EQ(l[12], "LogRecord           LOG_NUMBER1");
    EXPECT_EQ(l[13], "LOG Enable=0Frequency=3600LogIdCode=0ParametersInLog=0");
    EXPECT_EQ(l[14], "UniqueId=388");
}

TEST(WriteLogRecords, AddUniqueKeepsOrderWithoutDuplicates)
{
    WriteLogRecordsManager m;
    // Five ids go in and three stay; a repeat leaves no gap, so the timer table takes index 2.
    for (uint16_t id : {uint16_t{5}, uint16_t{9}, uint16_t{5}, WriteLogRecordsManager::kTimerTableId, uint16_t{9}})
        m.AddUnique(id);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.At(2), WriteLogRecordsManager::kTimerTableId);
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
}

TEST(ExpressScan, ListsFlagsAndTheActiveList)
{
    ExpressScan scan;
    EXPECT_TRUE(scan.GetWaitFlag());
    scan.AddPoint(7);
    scan.AddPoint(7);
    scan.AddSecondaryPoint(8);
    scan.AddSecondaryPoint(8);
    // With secondary points switched on for the page, the active list holds 7 and 8; the last
    // argument is its wait flag.
    scan.SetPage(14, true, false);
    EXPECT_EQ(scan.PrimaryCount(), 1);
    EXPECT_EQ(scan.ActiveCount(), 2);
    EXPECT_TRUE(scan.Contains(8, true));
    EXPECT_FALSE(scan.Contains(8, false));
    EXPECT_FALSE(scan.GetWaitFlag());
    scan.Clear();
    EXPECT_EQ(scan.GetPage(), 0);
    EXPECT_EQ(scan.PrimaryCount() + scan.ActiveCount(), 0);
    scan.SetPage(14, true, false);  // flags are per page and survive Clear
    scan.SetPage(2, false, true);
    EXPECT_FALSE(scan.Contains(8, true));
    scan.SetPage(99, true, false);  // no such page: no flags of its own
    EXPECT_TRUE(scan.GetWaitFlag());
}

} // namespace
