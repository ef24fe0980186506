// The values of an archive record: whatever text a value is set with is the text it gives
// back, numbers are kept as numbers only where their text is exactly the one shown for them,
// and a record holds the columns of one log.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "commands/logdb.h"

namespace {

TEST(LogRecordValues, EveryTextComesBackAsSetAndOnlyExactOnesAreNumbers)
{
    struct Case {
        const char *text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"0", true, 0},
        {"4294967296", true, 4294967296.0},
        {"12.507465", true, 12.507465},
        {"0.100000001490116", true, 0.100000001490116},  // a single-precision 0.1 as shown
        {"1E20", true, 1e20},
        {"1.5E-7", true, 1.5e-7},
        {"INF", true, HUGE_VAL},
        {"3.0", false, 0},       // shown as "3"
        {"-0", false, 0},
        {"007", false, 0},
        {"1e5", false, 0},
        {" 7", false, 0},
        {"+5", false, 0},
        {"nan", false, 0},
        {"=1+2", false, 0},
        {"12345678", true, 12345678},
        {"a text longer than a cell holds", false, 0},
        {"123456789012345678", false, 0},  // more digits than a double keeps
    };
    for (const Case &c : cases) {
        ALOGPOINTRECORD record;
        record.LogNumber = 2;
        record.Values[17] = c.text;
        EXPECT_EQ(record.Values.Text(17), c.text);
        double value = -1;
        EXPECT_EQ(record.Values.Number(17, value), c.number) << c.text;
        if (c.number) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // Copies and moves keep the text, also one held outside the record.
        ALOGPOINTRECORD copy = record;
        ALOGPOINTRECORD moved = std::move(copy);
        copy = moved;
        EXPECT_EQ(moved.Values.Text(17), c.text);
        EXPECT_EQ(copy.Values.Text(17), c.text);
    }
    ALOGPOINTRECORD nan;
    nan.Values[0] = "NAN";
    double value = 0;
    EXPECT_TRUE(nan.Values.Number(0, value) && std::isnan(value));
    EXPECT_EQ(std::string(nan.Values[0]), "NAN");
}

TEST(LogRecordValues, ARecordHoldsTheColumnsOfOneLogAndReadsEmptyElsewhere)
{
    ALOGPOINTRECORD record;
    record.LogNumber = 3;
    record.Values[24] = "1.5";
    record.Values[30] = "x";
    EXPECT_EQ(record.Values.Log(), 3);
    const std::array<std::string, ALOGPOINTRECORD::kValueCount> all = record.Values;
    for (size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(all[k], k == 24 ? "1.5" : k == 30 ? "x" : "") << k;
    EXPECT_THROW(record.Values[8] = "2", std::out_of_range);   // log 1's column
    EXPECT_THROW(record.Values[31] = "2", std::out_of_range);  // no column: 3 x 8 + 7
    EXPECT_THROW(record.Values[47] = "2", std::out_of_range);
    EXPECT_EQ(record.Values.Text(24), "1.5");  // nothing set was lost
    record.Values[24] = "";
    EXPECT_TRUE(record.Values.Empty(24));
    record.Values.SetNumber(25, 0.1f);
    EXPECT_EQ(record.Values.Text(25), "0.100000001490116");
}

} // namespace
