#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <gtest/gtest.h>
#include <thread>

#include "commands/boundedbuffer.h"
#include "logdb_fixture.h"
#include "platform/convert.h"

using namespace logtest;

namespace {

// Catalogue type codes the fixture's points use.
constexpr int kFloat = 0, kU32 = 1, kU16 = 2, kU8 = 3, kTimeStamp = 19;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class LogDecode : public ::testing::Test, public StoreTest {
protected:
    LogDecode()
    {
        database.points = {{10, {kFloat, "Concentration"}}, {11, {kU16, "Span"}}, {12, {kU32, "Counts"}},
                           {13, {kU8, "Status"}}, {392, {kU8, "Stream (Stream)"}}, {393, {kU8, "Run Number"}},
                           {388, {kTimeStamp, "Time (proprietary)"}}};
        parser.Init(store);
    }

    // Log 1 (id 0x21) records a byte and a float.
    std::vector<uint8_t> GoodFrame(uint32_t token, uint8_t status = 7)
    {
        return Frame(0x21, Payload(token, {{status, 1}, {FloatBits(2.5f), 4}}));
    }

    LogFrameParser parser;
};

TEST(LogCrc, IsCrc16Modbus)
{
    const char *check = "123456789";
    EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t *>(check), 9), 0x4B37);
}

// The smallest useful frame (one byte value) and a frame with a value of every width.
TEST_F(LogDecode, DecodesFramesIntoRecordsOfTheMatchingLog)
{
    database.SetLog(0, 0x05, {13});
    database.SetLog(2, 0x33, {393, 10, 11, 12, 392});
    const uint32_t t1 = Token(2026, 12, 14, 10, 15, 0);
    const uint32_t t2 = Token(2026, 12, 14, 10, 16, 30);
    Feed(parser, Frame(0x05, Payload(t1, {{42, 1}})));
    Feed(parser, Frame(0x33, Payload(t2, {{0, 1}, {FloatBits(0.1f), 4}, {0x1234, 2}, {4294967295u, 4}, {3, 1}})));

    ASSERT_EQ(store->Records().size(), 2u);
    const ALOGPOINTRECORD &first = *store->Records()[0];
    EXPECT_EQ(first.LogNumber, 0);
    EXPECT_EQ(first.Token, t1);
    EXPECT_EQ(first.Time, platform::EncodeDateTime(2026, 12, 14, 10, 15, 0));
    EXPECT_EQ(first.Values[0], "42");
    EXPECT_EQ(first.Values[1], "");

    const ALOGPOINTRECORD &second = *store->Records()[1];
    EXPECT_EQ(second.LogNumber, 2);
    const std::vector<std::string> expected{"1", "0.100000001490116", "4660", "4294967295", "4"};
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_EQ(second.Values[16 + j], expected[j]) << "column " << j;
    EXPECT_EQ(store->Counter(0), 1);
    EXPECT_EQ(store->Counter(2), 1);
}

TEST(LogPointText, FormatsEachTypeAndTakesItsWidth)
{
    struct Case {
        int type;
        std::vector<uint8_t> bytes;
        std::string text;
        int width;
    };
    auto le = [](uint32_t value) {
        std::vector<uint8_t> b;
        AppendLE(b, value, 4);
        return b;
    };
    const std::vector<Case> cases{
        {kFloat, le(FloatBits(0.1f)), "0.100000001490116", 4},
        {kFloat, le(FloatBits(-1250.0f)), "-1250", 4},
        {kFloat, le(FloatBits(std::nanf(""))), "NAN", 4},
        {kU32, le(4294967295u), "4294967295", 4},
        {kU16, {0xFF, 0xFF}, "65535", 2},
        {kU8, {0xDE}, "222", 1},
        {11, {200}, "200", 1},
        // The time stamp type takes its four bytes, so values after it stay in place.
        {kTimeStamp, le(0x01020304), "16909060", 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LogPointText(c.type, c.bytes.data()), c.text) << "type " << c.type;
        EXPECT_EQ(LogPointOfType(c.type).Width(), c.width) << "type " << c.type;
    }
}

// A 0xDE among the frame's bytes travels as 0xDE 0xAD; the CRC covers the un-escaped
// bytes. Here the value, the log id and a CRC byte may all hold 0xDE.
TEST_F(LogDecode, UnescapesDataBytes)
{
    database.SetLog(0, 0xDE, {13, 11});
    int decoded = 0;
    for (uint32_t second = 0; second < 60; ++second) {
        const std::vector<uint8_t> frame = Frame(0xDE, Payload(Token(2026, 1, 2, 3, 4, static_cast<int>(second)),
                                                               {{0xDE, 1}, {0xDEDE, 2}}));
        Feed(parser, frame);
        ++decoded;
    }
    ASSERT_EQ(store->Records().size(), static_cast<size_t>(decoded));
    for (const auto &record : store->Records()) {
        EXPECT_EQ(record->Values[0], "222");
        EXPECT_EQ(record->Values[1], "57054");
    }
}

// Every damaged frame is dropped without inventing a record, and the good frame that
// follows is decoded.
TEST_F(LogDecode, DropsDamagedFramesAndResumesAtTheNextFrame)
{
    database.SetLog(1, 0x21, {13, 10});
    database.SetLog(5, 0x66, {13});
    const uint32_t token = Token(2026, 3, 4, 5, 6, 7);
    std::vector<uint8_t> badCrc = GoodFrame(token, 1);
    badCrc[badCrc.size() - 2] ^= 0x01;
    std::vector<uint8_t> tooLong{0xDE, 0x21, 35};
    tooLong.insert(tooLong.end(), 35, 0x11);
    std::vector<uint8_t> tooShort = Frame(0x21, Payload(token, {{1, 1}}));  // float missing
    std::vector<uint8_t> noToken = Frame(0x21, {1, 2, 3});
    std::vector<uint8_t> lengthTwo{0xDE, 0x21, 2};
    lengthTwo.insert(lengthTwo.end(), 40, 0x11);
    std::vector<uint8_t> brokenEscape = GoodFrame(token, 1);
    brokenEscape.resize(6);
    brokenEscape.insert(brokenEscape.end(), {0xDE, 0x00, 0x11, 0x22, 0x33});

    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases{
        {"bad CRC", badCrc},
        {"length 35", tooLong},
        {"length 2", lengthTwo},
        {"payload shorter than the logged values", tooShort},
        {"payload shorter than the time token", noToken},
        {"0xDE followed by 0x00", brokenEscape},
        {"id of log 5 only", Frame(0x66, Payload(token, {{1, 1}}))},
        {"unknown id", Frame(0x77, Payload(token, {{1, 1}, {0, 4}}))},
        {"noise", {0x00, 0xAD, 0xFF, 0x21, 0x07}},
    };
    for (const auto &[name, damaged] : cases) {
        store->Clear();
        parser.Reset();
        Feed(parser, damaged);
        EXPECT_TRUE(store->Records().empty()) << name;
        Feed(parser, std::vector<uint8_t>(34, 0x00));
        Feed(parser, GoodFrame(token));
        ASSERT_EQ(store->Records().size(), 1u) << name;
        EXPECT_EQ(store->Records()[0]->Values[8], "7") << name;
        EXPECT_EQ(store->Records()[0]->Values[9], "2.5") << name;
    }
}

// A frame cut short in the log memory is followed directly by the next frame's start
// byte: that frame is still decoded.
TEST_F(LogDecode, KeepsTheFrameThatFollowsACutFrame)
{
    database.SetLog(1, 0x21, {13, 10});
    std::vector<uint8_t> bytes = GoodFrame(Token(2026, 3, 4, 5, 6, 7), 1);
    bytes.resize(bytes.size() - 4);
    const std::vector<uint8_t> next = GoodFrame(Token(2026, 3, 4, 5, 6, 8), 2);
    bytes.insert(bytes.end(), next.begin(), next.end());
    Feed(parser, bytes);
    ASSERT_EQ(store->Records().size(), 1u);
    EXPECT_EQ(store->Records()[0]->Values[8], "2");
}

TEST_F(LogDecode, TheLowestLogWithAMatchingIdTakesTheFrame)
{
    database.SetLog(3, 0x40, {13});
    database.SetLog(4, 0x40, {13});
    database.configs[3].Enable = 0;
    Feed(parser, Frame(0x40, Payload(Token(2026, 1, 1, 0, 0, 1), {{9, 1}})));
    ASSERT_EQ(store->Records().size(), 1u);
    EXPECT_EQ(store->Records()[0]->LogNumber, 3);
    EXPECT_EQ(store->Records()[0]->Values[24], "9");
}

// Records stand in token order; equal tokens keep their arrival order; the per-log lists
// follow the store's order.
TEST_F(LogDecode, OrdersRecordsByTokenAndBuildsTheLogLists)
{
    database.SetLog(0, 0x10, {13});
    database.SetLog(1, 0x11, {13});
    const std::vector<std::tuple<uint8_t, uint32_t, uint8_t>> frames{
        {0x10, 7, 1}, {0x11, 5, 2}, {0x10, 5, 3}, {0x10, 9, 4}, {0x11, 0x80000000u, 5}};
    for (const auto &[id, token, marker] : frames)
        Feed(parser, Frame(id, Payload(token, {{marker, 1}})));
    store->RebuildLogLists();

    std::vector<std::string> markers;
    for (const auto &record : store->Records())
        markers.push_back(record->Values[static_cast<size_t>(record->LogNumber * 8)]);
    EXPECT_EQ(markers, (std::vector<std::string>{"2", "3", "1", "4", "5"}));
    EXPECT_EQ(store->LogList(0).Count, 3);
    ASSERT_EQ(store->LogList(0).Records.size(), 3u);
    EXPECT_EQ(store->LogList(0).Records[0]->Values[0], "3");
    EXPECT_EQ(store->LogList(1).Count, 2);
    EXPECT_EQ(store->LogList(1).Records.back()->Values[8], "5");
    EXPECT_EQ(store->ValueText(1, 0, 0), "2");
    EXPECT_EQ(store->ValueText(5, 7, 0), "");
    EXPECT_EQ(store->ValueText(0, 0, 99), "");
}

// More words than an entry holds are not read past the entry.
TEST_F(LogDecode, ReadsNoMoreWordsThanTheEntryHolds)
{
    database.SetLog(0, 0x10, {13, 13, 13, 13, 13, 13, 13});
    database.configs[0].ParametersInLog = 200;
    std::vector<std::pair<uint32_t, int>> values;
    for (uint32_t v = 1; v <= 7; ++v)
        values.push_back({v, 1});
    Feed(parser, Frame(0x10, Payload(Token(2026, 1, 1, 0, 0, 0), values)));
    ASSERT_EQ(store->Records().size(), 1u);
    EXPECT_EQ(store->Records()[0]->Values[6], "7");
    EXPECT_EQ(store->Records()[0]->Values[7], "");
}

// The worker fed through the bounded buffer: it decodes what arrives, ends once the raw
// log length has been taken (the producer fills a cut download up with zero bytes), frees
// the raw log and builds the lists.
TEST_F(LogDecode, WorkerDecodesTheDownloadAndEnds)
{
    database.SetLog(1, 0x21, {13, 10});
    // Forty frames, newest first; the download fails half-way through.
    std::vector<uint8_t> memory;
    std::vector<size_t> frameEnds;
    for (int i = 0; i < 40; ++i) {
        const std::vector<uint8_t> frame = GoodFrame(Token(2026, 5, 6, 7, 8, 59 - i), static_cast<uint8_t>(i));
        memory.insert(memory.end(), frame.begin(), frame.end());
        frameEnds.push_back(memory.size());
    }
    const size_t delivered = memory.size() / 2;
    const size_t whole = static_cast<size_t>(std::count_if(frameEnds.begin(), frameEnds.end(),
                                                           [&](size_t end) { return end <= delivered; }));
    for (const size_t length : {memory.size(), size_t{0}}) {
        store->Clear();
        database.rawLog.assign(length, 0);
        boundedBuffer buffer(database.rawLog.data(), static_cast<int>(length));
        LogDBThread worker(true, &buffer, store);
        worker.Start();
        for (size_t i = 0; i < length; ++i) {
            const uint8_t byte = i < delivered ? memory[i] : 0;
            buffer.Put(&byte);
        }
        worker.WaitFor();

        EXPECT_TRUE(database.rawLog.empty());
        const size_t expected = length == 0 ? 0 : whole;
        ASSERT_EQ(store->Records().size(), expected) << "length " << length;
        EXPECT_EQ(store->LogList(1).Records.size(), expected);
        if (expected > 0) {
            EXPECT_EQ(store->Records().front()->Values[8], std::to_string(expected - 1));
            EXPECT_EQ(store->Records().back()->Values[8], "0");
        }
    }
    EXPECT_EQ(database.frees, 2);
}

} // namespace

namespace {

// The worker tells its owner what it could not decode: a frame whose record could not be
// built, or the whole decoding given up; the frames after a lost one are still decoded.
TEST_F(LogDecode, TheWorkerTellsWhatItCouldNotDecode)
{
    struct FailingDatabase : LogDatabase {
        int typeFailures = 0;      // point-type look-ups that fail before they work
        bool lengthFails = false;  // the raw log's length cannot be learned at all
        int GetPointType(TDbId id) override
        {
            if (typeFailures > 0 && typeFailures-- > 0)
                throw std::bad_alloc();
            return LogDatabase::GetPointType(id);
        }
        size_t GetRawLogLength() override
        {
            if (lengthFails)
                throw std::runtime_error("the log memory is gone");
            return LogDatabase::GetRawLogLength();
        }
    };
    struct Case {
        const char *name;
        int typeFailures;
        bool lengthFails;
        size_t records;
        std::string lost;
    };
    const Case cases[] = {
        {"everything decoded", 0, false, 3, ""},
        {"one frame lost", 1, false, 2, "1 log record could not be decoded (std::bad_alloc); the others are shown."},
        {"two frames lost", 2, false, 1, "2 log records could not be decoded (std::bad_alloc); the others are shown."},
        {"decoding given up", 0, true, 0, "The log could not be decoded: the log memory is gone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FailingDatabase failing;
        failing.points = database.points;
        failing.SetLog(1, 0x21, {13, 10});
        for (uint32_t minute = 0; minute < 3; ++minute) {
            const std::vector<uint8_t> frame = GoodFrame(Token(2026, 12, 14, 10, static_cast<int>(minute), 0));
            failing.rawLog.insert(failing.rawLog.end(), frame.begin(), frame.end());
        }
        failing.typeFailures = c.typeFailures;
        failing.lengthFails = c.lengthFails;
        store->SetDatabase(&failing);
        const std::vector<uint8_t> bytes = failing.rawLog;
        std::vector<uint8_t> storage(bytes.size());
        boundedBuffer buffer(storage.data(), static_cast<int>(storage.size()));
        LogDBThread worker(true, &buffer, store);
        worker.Start();
        buffer.Put(bytes.data(), static_cast<int>(bytes.size()));
        buffer.Close();
        worker.WaitFor();
        store->SetDatabase(&database);
        EXPECT_EQ(store->Records().size(), c.records);
        EXPECT_EQ(worker.LostText(), c.lost);
    }
}

} // namespace
