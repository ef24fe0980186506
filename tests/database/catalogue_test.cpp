// The compiled-in catalogue must match the analyzer's catalogue row for row: totals, the
// distribution of types, usage bits and groups, and a handful of rows checked field by field.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "database/catalogue.h"
#include "database/rosetta.h"

namespace {

const RosettaRecord *Begin() { return catalogue::kTable17041417; }
// One past the last record: the loops below stop here without reading it.
const RosettaRecord *End() { return catalogue::kTable17041417 + catalogue::kTable17041417Count; }

TEST(CatalogueTable, CountIdSumAndUniqueIds)
{
    // Count, id sum and uniqueness work together: an id changed by mistake leaves the count as it
    // was but alters the sum, and two ids changed so that the sum still holds may collide in the
    // set.
    EXPECT_EQ(catalogue::kTable17041417Count, 1359);
    EXPECT_EQ(PointTableCount(), 1359);
    long sum = 0;
    std::set<uint16_t> ids;
    for (const RosettaRecord *r = Begin(); r != End(); ++r) {
        sum += r->id;
        // insert reports false in second when the id is already in the set.
        EXPECT_TRUE(ids.insert(r->id).second) << "id " << r->id << " occurs twice";
    }
    EXPECT_EQ(sum, 1453820);
    EXPECT_EQ(Begin()[0].id, 500);
}

TEST(CatalogueTable, RecordsPerTypeCode)
{
    std::map<int, int> perType;
    // operator[] starts a missing type at 0. The whole map is compared afterwards, so a type code
    // that appears or vanishes fails as surely as a wrong count; the expected counts add up to
    // 1359, the full table.
    for (const RosettaRecord *r = Begin(); r != End(); ++r)
        ++perType[r->type];
    const std::map<int, int> expected{
        {0, 331}, {1, 6},  {2, 146}, {3, 209}, {8, 296},  {9, 14}, {10, 6},  {11, 88}, {12, 30},
        {13, 72}, {15, 4}, {19, 1},  {20, 1},  {21, 121}, {22, 9}, {24, 24}, {25, 1},
    };
    EXPECT_EQ(perType, expected);
}

TEST(CatalogueTable, UsageBitsAndValues)
{
    // The order here must match expectedPerBit, as both are indexed by the same b.
    const uint8_t bits[] = {usageLoggable, usageModbus, usagePersistent, usageAnalogSource,
                            usageDirectControl};
    // A record can carry several bits and is then counted under each. The five counts add up to
    // 1580, though just 1359 - 90 = 1269 records have any usage at all.
    const int expectedPerBit[] = {208, 259, 979, 80, 54};
    int perBit[5] = {};
    int none = 0;
    std::set<int> values;
    for (const RosettaRecord *r = Begin(); r != End(); ++r) {
        values.insert(r->usage);
        none += r->usage == 0;
        for (int b = 0; b < 5; ++b)
            perBit[b] += (r->usage & bits[b]) != 0;
    }
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(perBit[b], expectedPerBit[b]) << "usage bit " << b;
    EXPECT_EQ(none, 90);
    // This pins the combinations, which the counts per bit can't: 11 is 1 + 2 + 8 and 15 is 1 + 2
    // + 4 + 8, and a record with a new mix such as 5 would fail here.
    EXPECT_EQ(values, (std::set<int>{0, 1, 2, 3, 4, 11, 15, 16}));
}

TEST(CatalogueTable, RecordsPerGroupAndGroupRows)
{
    std::map<int, int> perGroup;
    int withoutRow = 0;
    for (const RosettaRecord *r = Begin(); r != End(); ++r) {
        ++perGroup[r->group];
        // Counts records, not group codes: a code without a row adds one for every record that
        // uses it.
        withoutRow += FindPointGroup(r->group) == nullptr;
    }
    EXPECT_EQ(withoutRow, 468);
    const std::map<int, int> fixed{
        {0x10, 198}, {0x00, 45}, {0x01, 70}, {0x02, 48}, {0x03, 64}, {0x60, 1},  {0x61, 35},
        {0x62, 16},  {0x63, 48}, {0x70, 5},  {0x71, 41}, {0x80, 5},  {0x81, 5},  {0x82, 5},
        {0x83, 5},   {0x90, 23}, {0xa0, 1},
    };
    // A group with no records reads as 0 through operator[] and fails against its expected count.
    for (const auto &[group, count] : fixed)
        EXPECT_EQ(perGroup[group], count) << "group 0x" << std::hex << group;
    // The high digit of these codes is the stream number plus one, the low digit the run. Stream 1
    // thus has its head at 0x20 and its first run at 0x21, which is (2 << 4) | 1.
    for (int stream = 2; stream <= 5; ++stream) {
        EXPECT_EQ(perGroup[stream << 4], 42) << "stream head " << stream - 1;
        for (int run = 1; run <= 6; ++run) {
            const int n = perGroup[(stream << 4) | run];
            // The runs differ slightly in size, so a range is checked here instead of a fixed
            // count.
            EXPECT_TRUE(n >= 23 && n <= 25) << "group 0x" << std::hex << ((stream << 4) | run);
        }
    }
    EXPECT_EQ(PointGroupCount(), 28);
    // The group codes the analyzer uses without a group row.
    for (int code : {0x22, 0x26, 0x32, 0x36, 0x40, 0x46, 0x50, 0x56})
        EXPECT_EQ(FindPointGroup(static_cast<uint8_t>(code)), nullptr) << code;
}

TEST(CatalogueTable, TellingRows)
{
    struct Row {
        // The position in the table matters as much as the content, because requests address a
        // point by its index. The ids follow no order: rows 0, 1 and 2 hold 500, 507 and 0, and 0
        // is an ordinary id.
        int index;
        uint16_t id;
        const char *name;
        int type, group, flag, writable, usage;
    };
    const Row rows[] = {
        {0, 500, "Rosetta Version", 1, 0x10, 0, 0, 0x04},
        {1, 507, "Firmware Version", 1, 0x10, 0, 0, 0x04},
        {2, 0, "Unit ID", 13, 0x10, 0, 1, 0x04},
        {8, 10, "Purge Time", 2, 0x10, 0, 1, 0x04},
        {10, 13, "Alarm: Battery: Actions", 21, 0x10, 0, 1, 0x04},
        {64, 20, "Streams", 3, 0x10, 0, 1, 0x04},
        {66, 284, "Bypass Timeout", 0, 0x10, 0, 1, 0x04},
        {67, 389, "MODBUS Address", 3, 0x10, 2, 1, 0x04},
        {104, 50, "Stream 1: Sample: Analog Output 1: Function", 2, 0x21, 0, 1, 0x04},
        {118, 1614, "Stream 1: Sample: Stream Calibration Used", 3, 0x21, 0, 1, 0x04},
        {772, 442, "Discrete Input 1: Triggers", 22, 0x63, 0, 1, 0x04},
        {959, 306, "Comm Port 1: Baud Rate", 15, 0x80, 0, 1, 0x04},
        {979, 329, "Reset All Latches", 8, 0x01, 0, 1, 0x02},
        {983, 332, "Direct Board Control Enable", 8, 0x71, 0, 1, 0x10},
        {1047, 450, "Stream 1: Sample Reading", 0, 0x20, 0, 0, 0x0B},
        {1184, 388, "Time (proprietary)", 19, 0x01, 2, 1, 0x03},
        {1255, 395, "Current Analysis Result", 0, 0x00, 0, 0, 0x01},
        {1269, 1431, "Sequencer State", 25, 0x01, 0, 0, 0x10},
        {1355, 65531, "LCH_EN", 13, 0x01, 0, 0, 0x00},
        {1358, 65535, "Diagnostics", 8, 0x01, 0, 1, 0x00},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        const RosettaRecord &r = Begin()[row.index];
        EXPECT_EQ(r.id, row.id);
        // STREQ compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(r.name, row.name);
        EXPECT_EQ(r.type, row.type);
        EXPECT_EQ(r.group, row.group);
        EXPECT_EQ(r.flag, row.flag);
        EXPECT_EQ(r.writable, row.writable);
        EXPECT_EQ(r.usage, row.usage);
    }
    int flagged = 0;
    for (const RosettaRecord *r = Begin(); r != End(); ++r)
        flagged += r->flag == 2;
    // The rows above show two of these, at indexes 67 and 1184; the total catches a flag set or
    // lost elsewhere.
    EXPECT_EQ(flagged, 8);
}

} // namespace
