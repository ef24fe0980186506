/*
 * Checks the event log's text decoding, its record parser and its sort against small images built
 * in memory. Record makes one stored record and Append joins records into an image;
 * TAuditParser::Parse scans that image and leaves the accepted records in Records(), sorted by
 * token, beside the counts of escapes and used bytes. DecodeAuditEvent and SortAuditRecords are
 * also called directly, without an image. Each test has its own data and parser, so the tests can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/auditparser.h"
#include "platform/timetoken.h"
#include "requests_model.h"

namespace {

std::vector<uint8_t> Record(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail, bool goodCrc = true)
{
    std::vector<uint8_t> record = sim::AnalyzerModel::EventRecord(token, code, subCode, detail);
    // The CRC ends the record, so one flipped bit in the last byte leaves the layout whole and
    // makes only the check fail.
    if (!goodCrc)
        record.back() ^= 0x01;
    return record;
}

void Append(std::vector<uint8_t> &image, const std::vector<uint8_t> &bytes)
{
    image.insert(image.end(), bytes.begin(), bytes.end());
}

struct DecodeCase {
    uint8_t code, subCode, detail;
    const char *event, *description1, *description2;
};

TEST(DecodeAuditEvent, TextsByCodeSubCodeAndDetail)
{
    // Sub-codes count from 0 where the texts count from 1: code 9 with 2 is Stream 3, code 10 with
    // 15 is Latch 16, and 16 has no latch. A gap in the alarm texts gives a lower-case "unknown",
    // a latch or detail without a text a capitalised one. The last row shows that sub-code and
    // detail are still decoded when the code itself has no name.
    const DecodeCase cases[] = {
        {0, 7, 1, "Power Up", "", ""},
        {2, 0, 0, "Bypass", "", "Condition On"},
        {4, 12, 0, "Alarm", "High Temperature", "Condition On"},
        {4, 45, 1, "Alarm", "Analog Input 4 < limit", "Condition Off"},
        {4, 57, 1, "Alarm", "Stream 1 Reference 1 High Alarm", "Condition Off"},
        {4, 85, 0, "Alarm", "Stream 2 Total Sulphur Lock Alarm", "Condition On"},
        {4, 105, 0, "Alarm", "unknown", "Condition On"},  // stream 3 has no total sulphur lock
        {4, 124, 0, "Alarm", "Stream 4 Sample Lock Alarm", "Condition On"},
        {4, 53, 0, "Alarm", "unknown", "Condition On"},
        {4, 125, 7, "Alarm", "unknown", "Unknown"},
        {4, 24, 0, "Alarm", "unknown", "Condition On"},
        {9, 2, 250, "Run initiated", "Stream 3", "Unset"},
        {9, 2, 1, "Run initiated", "Stream 3", "Unknown"},
        {9, 4, 5, "Run initiated", "", "Calibrate"},
        {10, 15, 0, "Latch change", "Latch 16", "Condition On"},
        {10, 16, 0, "Latch change", "Unknown", "Condition On"},
        {11, 0, 1, "Automatic Temperature Calibrate", "", "Condition Off"},
        {200, 11, 1, "Unknown", "Sensor Communication", "Condition Off"},
    };
    for (const DecodeCase &c : cases) {
        // All rows share the same four checks, so the trace tells which code, sub-code and detail
        // failed.
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.subCode) + "/" + std::to_string(c.detail));
        const AUDITRECORD r = DecodeAuditEvent(0x12345678, c.code, c.subCode, c.detail);
        EXPECT_EQ(r.Event, c.event);
        EXPECT_EQ(r.Description1, c.description1);
        EXPECT_EQ(r.Description2, c.description2);
        EXPECT_EQ(r.Time, platform::TimeTokenToDateTime(0x12345678));
    }
}

TEST(TAuditParser, ImageWithoutRecordsGivesNothing)
{
    // No byte here is 0xDE, so no record can start.
    std::vector<uint8_t> image(1000, 0x55);
    TAuditParser parser;
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_TRUE(parser.Records().empty());
    EXPECT_EQ(parser.UsedBytes(), 0);
    // A null image of size 0 must be accepted too, and must leave no records.
    parser.Parse(nullptr, 0);
    EXPECT_TRUE(parser.Records().empty());
}

TEST(TAuditParser, EscapedBytesAreRestoredAndCounted)
{
    // 0xDE as the token's lowest byte travels as 0xDE 0xAD.
    std::vector<uint8_t> image{0x00, 0x11};
    Append(image, Record(0x000100DE, 9, 0, 0));
    image.push_back(0x22);
    TAuditParser parser;
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_EQ(parser.Records().size(), 1u);
    EXPECT_EQ(parser.Records()[0]->Token, 0x000100DEu);
    EXPECT_EQ(parser.Records()[0]->Event, "Run initiated");
    EXPECT_EQ(parser.Records()[0]->Description1, "Stream 1");
    EXPECT_EQ(parser.EscapeCount(), 1);
    // The record takes 11 bytes in the image: 0xDE, nine data bytes and one 0xAD. The count is 12,
    // because an escape adds two to the ten of a plain record.
    EXPECT_EQ(parser.UsedBytes(), 12);
}

TEST(TAuditParser, DamagedRecordsAreSkippedAndTheRestKept)
{
    std::vector<uint8_t> image;
    Append(image, Record(100, 0, 0, 0, /*goodCrc=*/false));  // CRC mismatch: dropped
    Append(image, Record(200, 1, 0, 0));
    // A lone 0xDE inside a record abandons it; the byte after it is dropped.
    std::vector<uint8_t> broken = Record(300, 3, 0, 0);
    // Offset 4 comes after the 0xDE and the token bytes 0x2C 0x01 0x00 of 300, so the stray pair
    // strikes inside the token.
    broken.insert(broken.begin() + 4, {0xDE, 0x01});
    Append(image, broken);
    // 0xDE 0xDE inside a record: the second starts the next record.
    std::vector<uint8_t> restarted{0xDE, 0x01, 0x02, 0xDE};
    // The stub's last 0xDE now stands directly before the one that opens record 400, and that
    // record must survive.
    Append(restarted, Record(400, 7, 0, 1));
    Append(image, restarted);
    // Cut short by the end of the image.
    std::vector<uint8_t> cut = Record(500, 0, 0, 0);
    cut.resize(cut.size() - 1);
    Append(image, cut);

    TAuditParser parser;
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    std::vector<uint32_t> tokens;
    for (const auto &r : parser.Records())
        tokens.push_back(r->Token);
    EXPECT_EQ(tokens, (std::vector<uint32_t>{200, 400}));
    EXPECT_EQ(parser.Records()[1]->Event, "Direct Control");
    EXPECT_EQ(parser.Records()[1]->Description2, "Condition Off");
}

TEST(TAuditParser, SortsByTokenWithEqualTokensInTheAnalyzersOrder)
{
    std::vector<uint8_t> image;
    Append(image, Record(50, 0, 0, 0));
    Append(image, Record(7, 0, 0, 0));
    Append(image, Record(0xFFFFFFF0u, 0, 0, 0));  // compared unsigned
    Append(image, Record(20, 0, 0, 0));
    TAuditParser parser;
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    std::vector<uint32_t> tokens;
    for (const auto &r : parser.Records())
        tokens.push_back(r->Token);
    // Read as signed, 0xFFFFFFF0 would be -16 and come first.
    EXPECT_EQ(tokens, (std::vector<uint32_t>{7, 20, 50, 0xFFFFFFF0u}));

    // Equal tokens A, B, C in memory order are listed B, A, C.
    image.clear();
    Append(image, Record(9, 4, 10, 0));  // A: Battery
    Append(image, Record(9, 4, 11, 0));  // B: Sensor Communication
    Append(image, Record(9, 4, 12, 0));  // C: High Temperature
    // The parser is reused on purpose: three records afterwards, not seven, show that Parse drops
    // the earlier result.
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_EQ(parser.Records().size(), 3u);
    EXPECT_EQ(parser.Records()[0]->Description1, "Sensor Communication");
    EXPECT_EQ(parser.Records()[1]->Description1, "Battery");
    EXPECT_EQ(parser.Records()[2]->Description1, "High Temperature");
}

TEST(TAuditParser, LongRunsOfEqualTokensSort)
{
    std::vector<AAUDITPOINTRECORD> store(6000);
    std::vector<AAUDITPOINTRECORD *> list;
    for (size_t i = 0; i < store.size(); ++i) {
        // Indexes 0, 100 up to 5900 get token 1, which makes 60 of them against 5940 records with
        // token 5.
        store[i].Token = i % 100 == 0 ? 1 : 5;
        list.push_back(&store[i]);
    }
    SortAuditRecords(list);
    for (size_t i = 0; i < 60; ++i)
        ASSERT_EQ(list[i]->Token, 1u);
    for (size_t i = 60; i < list.size(); ++i)
        ASSERT_EQ(list[i]->Token, 5u);
}

TEST(TAuditParser, ProgressStepsBeforeEveryEleventhByte)
{
    std::vector<uint8_t> image(33, 0);
    int max = -1, steps = 0, pumps = 0;
    // The callbacks are, in order, the message pump, the progress maximum and the progress step.
    // They capture locals by reference, so those are declared before the parser.
    TAuditParser parser({[&] { ++pumps; }, [&](int32_t m) { max = m; }, [&] { ++steps; }});
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_EQ(max, 3);
    EXPECT_EQ(steps, 3);  // before the bytes at 10, 21 and 32
    EXPECT_EQ(pumps, 2);
}

} // namespace
