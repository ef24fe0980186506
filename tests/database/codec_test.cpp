// The request codec against a scripted transport: the request blocks it builds, and how it
// treats replies of the wrong type, short replies and counts that name more than arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "codec_test_support.h"

namespace {

using codectest::CodeOf;

using Bytes = std::vector<uint8_t>;

// Answers each transaction with the next scripted reply (or throws its code) and records
// every request block with its progress flag.
class ScriptedTransport : public RequestTransport {
public:
    struct Step {
        Bytes reply;
        int error = 0;
    };
    std::deque<Step> script;
    std::vector<Bytes> requests;
    std::vector<bool> progress;

    void Reply(Bytes reply) { script.push_back({std::move(reply), 0}); }
    void Fail(int code) { script.push_back({{}, code}); }

    int Transact(const uint8_t *request, uint8_t *reply, int capacity, bool progressTick) override
    {
        requests.emplace_back(request, request + request[0]);
        progress.push_back(progressTick);
        if (script.empty())
            throw LinkError(commerr::kPortNotOpen, "Com port not open.");
        Step step = script.front();
        script.pop_front();
        if (step.error)
            throw LinkError(step.error, "link error " + std::to_string(step.error));
        if (step.reply.size() < 2 || static_cast<int>(step.reply.size()) > capacity)
            throw LinkError(commerr::kInvalidResponse, "Invalid response was received.");
        std::memcpy(reply, step.reply.data(), step.reply.size());
        return static_cast<int>(step.reply.size());
    }
};

// A reply block of the given type and total length, payload from byte 2.
Bytes ReplyBlock(uint8_t type, int length, const Bytes &payload = {})
{
    Bytes b(static_cast<size_t>(length), 0);
    b[0] = static_cast<uint8_t>(length);
    b[1] = type;
    for (size_t i = 0; i < payload.size() && i + 2 < b.size(); ++i)
        b[i + 2] = payload[i];
    return b;
}

struct CodecFixture : ::testing::Test {
    ScriptedTransport link;
    CommDBPointFacade codec{&link};
};

// One row per operation: its request type, the length of its reply's whole layout (2 for
// an acknowledgement), and whether a reply of the wrong type makes it return false (the
// three block writes) or throw 21. The last column of the table is not read.
struct Operation {
    const char *name;
    uint8_t type;
    int length;
    int unused;
    bool returnsFalse;
    std::function<bool(CommDBPointFacade &)> call;  // the value false/true where one exists
};

const std::vector<Operation> &Operations()
{
    static const std::vector<Operation> ops = {
        {"ReadFloat", 0x01, 8, 8, false, [](auto &c) { c.ReadFloat(3); return true; }},
        {"ReadBool", 0x01, 5, 8, false, [](auto &c) { c.ReadBool(3); return true; }},
        {"ReadU16", 0x01, 6, 8, false, [](auto &c) { c.ReadU16(3); return true; }},
        {"ReadText", 0x01, 5, 0, false, [](auto &c) { std::string t; c.ReadText(3, t); return true; }},
        {"WriteU32", 0x04, 2, 0, false, [](auto &c) { c.WriteU32(3, 1); return true; }},
        {"WriteText", 0x06, 2, 0, false, [](auto &c) { c.WriteText(3, "x"); return true; }},
        {"StartFlashWrite", 0x08, 2, 0, false, [](auto &c) { c.StartFlashWrite(); return true; }},
        {"IsFlashBusy", 0x0A, 3, 3, false, [](auto &c) { c.IsFlashBusy(); return true; }},
        {"SetDefaultConfig", 0x0C, 2, 0, false, [](auto &c) { c.SetDefaultConfig(); return true; }},
        {"Reboot", 0x0E, 2, 0, false, [](auto &c) { c.Reboot(); return true; }},
        {"ReadModbusProfile", 0x12, 19, 19, false, [](auto &c) { c.ReadModbusProfile(); return true; }},
        {"ReadModbusEntry", 0x14, 9, 9, false, [](auto &c) { c.ReadModbusEntry(4); return true; }},
        {"WriteModbusProfile", 0x16, 2, 0, false, [](auto &c) { return c.WriteModbusProfile({}); }},
        {"WriteModbusEntry", 0x18, 4, 4, false, [](auto &c) { c.WriteModbusEntry(4, {}); return true; }},
        {"ReadLogConfigRecord", 0x24, 24, 24, false, [](auto &c) { c.ReadLogConfigRecord(1); return true; }},
        {"WriteLogConfigRecord", 0x26, 2, 0, true, [](auto &c) { return c.WriteLogConfigRecord({}); }},
        {"ReadLogBlock", 0x28, 207, 207, false, [](auto &c) { c.ReadLogBlock(0, 200); return true; }},
        {"ReadMemorySizes", 0x2A, 14, 14, false, [](auto &c) { c.ReadMemorySizes(); return true; }},
        {"ReadEventBlock", 0x2C, 207, 207, false, [](auto &c) { c.ReadEventBlock(0, 200); return true; }},
        {"WriteImageBlock", 0x2E, 7, 7, false, [](auto &c) { c.WriteImageBlock({}); return true; }},
        {"IsImageWriteBusy", 0x30, 3, 3, false, [](auto &c) { c.IsImageWriteBusy(); return true; }},
        {"ReadPointBatch", 0x32, 83, 83, false, [](auto &c) { c.ReadPointBatch({1, {64}}); return true; }},
        {"WipeEventLog", 0x34, 2, 0, false, [](auto &c) { c.WipeEventLog(); return true; }},
        {"WipeArchive", 0x36, 2, 0, false, [](auto &c) { c.WipeArchive(); return true; }},
        {"ReadImageBlock", 0x3A, 207, 207, false, [](auto &c) { c.ReadImageBlock(0, 200); return true; }},
        {"ReadSequencer", 0x3C, 230, 230, false, [](auto &c) { c.ReadSequencer(); return true; }},
        {"WriteSequencer", 0x3E, 2, 0, true, [](auto &c) { return c.WriteSequencer({}); }},
        {"ReadTimers", 0x40, 146, 146, false, [](auto &c) { c.ReadTimers(); return true; }},
        {"WriteTimers", 0x42, 2, 0, true, [](auto &c) { return c.WriteTimers({}); }},
    };
    return ops;
}

} // namespace

TEST_F(CodecFixture, EveryOperationRefusesAWrongReplyTypeAndTakesAReplyOfAnyLengthTheAreaHolds)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        const uint8_t good = static_cast<uint8_t>(op.type + 1);

        link.Reply(ReplyBlock(good, op.length));
        bool result = false;
        EXPECT_EQ(CodeOf([&] { result = op.call(codec); }), 0);
        EXPECT_TRUE(result);
        EXPECT_EQ(link.requests.back()[1], op.type);

        // Neither the request type itself (an echo) nor another reply type is data.
        for (uint8_t wrong : {op.type, static_cast<uint8_t>(op.type + 3)}) {
            link.Reply(ReplyBlock(wrong, op.length));
            int code = CodeOf([&] { result = op.call(codec); });
            if (op.returnsFalse) {
                EXPECT_EQ(code, 0);
                EXPECT_FALSE(result);
            } else {
                EXPECT_EQ(code, commerr::kUnexpectedType);
            }
        }

        // An analyzer may send only the bytes it needs: the rest reads as zeros. A reply
        // up to the area's end is taken; a longer one does not fit the area offered.
        for (int length : {2, op.length - 1, 230}) {
            if (length < 2)
                continue;
            link.Reply(ReplyBlock(good, length));
            EXPECT_EQ(CodeOf([&] { op.call(codec); }), 0) << length << " bytes";
        }
        link.Reply(ReplyBlock(good, 231));
        EXPECT_EQ(CodeOf([&] { op.call(codec); }), commerr::kInvalidResponse) << "longer than the area";

        // A link error passes unchanged.
        link.Fail(4);
        EXPECT_EQ(CodeOf([&] { op.call(codec); }), 4);
    }
}

TEST_F(CodecFixture, AShortReplyReadsItsMissingBytesAsZeros)
{
    link.Reply(ReplyBlock(0x02, 6, {3, 0, 0x34, 0x12}));  // a 32-bit value of which two bytes came
    EXPECT_EQ(codec.ReadU32(3), 0x1234u);
    link.Reply(ReplyBlock(0x2B, 8, {0, 0, 0, 0, 0x10, 0x27}));  // up to the log memory size
    const MemorySizes sizes = codec.ReadMemorySizes();
    EXPECT_EQ(sizes.LogBytes, 10000u);
    EXPECT_EQ(sizes.EventBytes, 0u);
    link.Reply(ReplyBlock(0x3D, 6, {1, 2, 9, 9}));  // the sequencer's first four bytes
    const SequencerImage sequencer = codec.ReadSequencer();
    EXPECT_EQ(sequencer[1], 2);
    EXPECT_EQ(std::count(sequencer.begin() + 4, sequencer.end(), 0), 224);
    link.Reply(ReplyBlock(0x0B, 2));  // the flash write's busy flag left out: not busy
    EXPECT_FALSE(codec.IsFlashBusy());
}

TEST_F(CodecFixture, RequestBlocksCarryTheirPayloadLittleEndianAndNothingOfAnEarlierRequest)
{
    for (int i = 0; i < 12; ++i)
        link.Reply(ReplyBlock(0, 2));  // types are not under test here
    auto ignore = [](auto &&f) { try { f(); } catch (const LinkError &) {} };

    ignore([&] { codec.WriteFloat(0x0102, -1.5f); });  // 0xBFC00000
    ignore([&] { codec.WriteU8(0x0102, 7); });
    ignore([&] { codec.WriteS16(0x0304, -2); });
    ignore([&] { codec.WriteBool(5, true); });
    ignore([&] { codec.WriteText(6, "AB"); });
    ignore([&] { codec.ReadLogBlock(0x01020304, 200); });
    ignore([&] { codec.WriteModbusEntry(0x0201, {1, 2, 3, 4, 5}); });
    PointBatch batch;
    batch.Count = 2;
    batch.Index = {0x0040, 0x0304, 0x0506};  // the third slot is beyond the count
    ignore([&] { codec.ReadPointBatch(batch); });
    ignore([&] { codec.IsImageWriteBusy(); });
    ignore([&] { codec.ReadU16(0x0304); });

    const std::vector<Bytes> expected = {
        {8, 0x04, 0x02, 0x01, 0x00, 0x00, 0xC0, 0xBF},
        {8, 0x04, 0x02, 0x01, 7, 0, 0, 0},
        {8, 0x04, 0x04, 0x03, 0xFE, 0xFF, 0, 0},
        {8, 0x04, 5, 0, 1, 0, 0, 0},
        {7, 0x06, 6, 0, 2, 'A', 'B'},
        {7, 0x28, 0x04, 0x03, 0x02, 0x01, 200},
        {9, 0x18, 0x01, 0x02, 1, 2, 3, 4, 5},
    };
    ASSERT_GE(link.requests.size(), expected.size() + 3);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(link.requests[i], expected[i]) << "request " << i;

    Bytes batchRequest(43, 0);
    batchRequest[0] = 43;
    batchRequest[1] = 0x32;
    batchRequest[2] = 2;
    batchRequest[3] = 0x40, batchRequest[4] = 0x00, batchRequest[5] = 0x04, batchRequest[6] = 0x03;
    EXPECT_EQ(link.requests[7], batchRequest);
    EXPECT_EQ(link.requests[8], (Bytes{2, 0x30}));
    EXPECT_EQ(link.requests[9], (Bytes{4, 0x01, 0x04, 0x03}));

    // Only the image-write busy poll leaves the progress bar alone.
    for (size_t i = 0; i < link.progress.size(); ++i)
        EXPECT_EQ(link.progress[i], i != 8) << "request " << i;
}

TEST_F(CodecFixture, TextsOfUpToTwentyCharactersAreReadAndLongerOnesAreRefused)
{
    std::string text = "unchanged";
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";

    Bytes reply = ReplyBlock(0x02, 25, {0, 0, 20});
    std::memcpy(&reply[5], twenty.data(), 20);
    link.Reply(reply);
    EXPECT_EQ(codec.ReadText(1, text), 20);
    EXPECT_EQ(text, twenty);

    link.Reply(ReplyBlock(0x02, 5, {0, 0, 0}));
    EXPECT_EQ(codec.ReadText(1, text), 0);
    EXPECT_EQ(text, "");

    // A length byte above 20 reads nothing, whatever follows it.
    text = "unchanged";
    link.Reply(ReplyBlock(0x02, 26, {0, 0, 21}));
    EXPECT_EQ(codec.ReadText(1, text), 0);
    EXPECT_EQ(text, "unchanged");

    // The block must hold the characters its length byte announces; what follows them is
    // not read.
    link.Reply(ReplyBlock(0x02, 9, {0, 0, 5}));
    EXPECT_EQ(CodeOf([&] { codec.ReadText(1, text); }), commerr::kInvalidResponse);
    EXPECT_EQ(text, "unchanged");
    link.Reply(ReplyBlock(0x02, 9, {0, 0, 2, 'O', 'K', 'x', 'y'}));
    EXPECT_EQ(codec.ReadText(1, text), 2);
    EXPECT_EQ(text, "OK");

    link.Reply(ReplyBlock(0x07, 2));
    EXPECT_NO_THROW(codec.WriteText(1, twenty));
    const size_t sent = link.requests.size();
    EXPECT_EQ(CodeOf([&] { codec.WriteText(1, twenty + "U"); }), commerr::kTextTooLong);
    EXPECT_EQ(link.requests.size(), sent) << "nothing is sent for a text that is too long";
}

TEST_F(CodecFixture, CountsInRepliesAreNeverTrustedBeyondWhatWasAskedOrWhatTheBlockHolds)
{
    PointBatch batch;
    batch.Count = 3;
    batch.Index = {64, 8, 66};  // unsigned 8-bit, unsigned 16-bit, float
    link.Reply(ReplyBlock(0x33, 83, {3, 0xAA}));
    const BatchReply ok = codec.ReadPointBatch(batch);
    EXPECT_EQ(ok.Count, 3);
    EXPECT_EQ(ok.Values[0], 0xAA);

    link.Reply(ReplyBlock(0x33, 83, {4}));
    EXPECT_EQ(CodeOf([&] { codec.ReadPointBatch(batch); }), commerr::kInvalidResponse);
    link.Reply(ReplyBlock(0x33, 83, {255}));
    EXPECT_EQ(CodeOf([&] { codec.ReadPointBatch(batch); }), commerr::kInvalidResponse);

    link.Reply(ReplyBlock(0x29, 207, {0, 0, 0, 0, 201}));
    EXPECT_EQ(CodeOf([&] { codec.ReadLogBlock(0, 200); }), commerr::kInvalidResponse);

    // A count may not name bytes that did not arrive: the values of three points take
    // 1 + 2 + 4 bytes, a block of 10 bytes its ten.
    link.Reply(ReplyBlock(0x33, 10, {3}));
    EXPECT_EQ(codec.ReadPointBatch(batch).Count, 3);
    link.Reply(ReplyBlock(0x33, 9, {3}));
    EXPECT_EQ(CodeOf([&] { codec.ReadPointBatch(batch); }), commerr::kInvalidResponse);
    link.Reply(ReplyBlock(0x29, 17, {0, 0, 0, 0, 10}));
    EXPECT_EQ(codec.ReadLogBlock(0, 10).Count, 10);
    link.Reply(ReplyBlock(0x29, 16, {0, 0, 0, 0, 10}));
    EXPECT_EQ(CodeOf([&] { codec.ReadLogBlock(0, 10); }), commerr::kInvalidResponse);

    // Requests that could not be honoured are refused before anything is sent.
    batch.Count = 21;
    EXPECT_THROW(codec.ReadPointBatch(batch), std::invalid_argument);
    batch.Count = 2;
    batch.Index = {64, 2};  // "Unit ID" is a text point: it has no batch value
    EXPECT_THROW(codec.ReadPointBatch(batch), std::invalid_argument);
    batch.Index = {64, 1359};  // beyond the catalogue
    EXPECT_THROW(codec.ReadPointBatch(batch), std::invalid_argument);
    EXPECT_THROW(codec.ReadImageBlock(0, 201), std::invalid_argument);
}

TEST(LogConfigEntryTest, TwentyTwoBytesLittleEndianInFieldOrder)
{
    LogConfigEntry e;
    e.LogNumber = 3;
    e.Enable = 1;
    e.Frequency = 0x0E10;  // 3600 s
    e.LogIDCode = 0x5A;
    e.ParametersInLog = 3;
    e.Rosetta = {388, 0x01C3, 0xFFFF, 0, 0, 0, 0, 0x1234};
    const LogConfigEntry::Bytes expected = {3, 1, 0x10, 0x0E, 0x5A, 3, 0x84, 0x01, 0xC3, 0x01, 0xFF,
                                            0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12};
    EXPECT_EQ(e.ToBytes(), expected);
    EXPECT_EQ(LogConfigEntry::FromBytes(expected), e);
}
