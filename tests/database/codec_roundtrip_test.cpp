// Every request type against the simulated analyzer: what the codec sends reaches the
// analyzer's state, and what the analyzer holds comes back intact.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "codec_test_support.h"
#include "requests_model.h"
#include "livelink.h"
#include "simanalyzer.h"

namespace {

using codectest::CodeOf;

using sim::Bytes;

// Catalogue indexes of points of each width (version 17041417: the analyzer index is the
// catalogue index).
constexpr uint16_t kFloatPoint = 66;    // "Bypass Timeout", float
// These are indexes, not ids: "Streams" is at index 64 but has id 20. The codec calls below take
// the index, while the log configuration lists ids.
constexpr uint16_t kBoolPoint = 979;    // "Reset All Latches", boolean
constexpr uint16_t kU8Point = 64;       // "Streams", unsigned 8-bit
constexpr uint16_t kU16Point = 8;       // "Purge Time", unsigned 16-bit
constexpr uint16_t kU32Point = 1184;    // "Time (proprietary)", unsigned 32-bit
constexpr uint16_t kTextPoint = 2;      // "Unit ID", text

// The program's side as it runs: the binding loads the real Lintrel, which connects to a
// simulated analyzer over loopback TCP; the analyzer's model answers every request.
struct RoundTrip : ::testing::Test {
    // The server comes before comm and codec, so it is destroyed after them and the link's far end
    // outlives the client.
    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> comm;
    std::unique_ptr<CommDBPointFacade> codec;

    void SetUp() override
    {
        server.SetAddress(7);
        QString why;
        // ListenTcp runs as an argument, so the server is already listening when the connection is
        // tried.
        comm = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(comm) << why.toStdString();
        codec = std::make_unique<CommDBPointFacade>(comm.get());
    }

    void TearDown() override
    {
        // The codec holds a raw pointer to comm and must go first.
        codec.reset();
        comm.reset();
    }

    // Returns the request block from its length byte onward, without the station address, the
    // frame type and the CRC. At least one request must have been sent.
    Bytes LastRequest() const
    {
        const QByteArray block = server.Requests().back().block;
        return Bytes(block.begin(), block.end());
    }
};

} // namespace

TEST_F(RoundTrip, EveryRequestTypeReachesTheAnalyzerAndComesBack)
{
    struct Case {
        const char *name;
        // Each case drives the codec and checks the model directly, so an error made the same way
        // in writing and reading can't cancel itself out.
        std::function<void(CommDBPointFacade &, sim::AnalyzerModel &)> run;
    };
    const std::vector<Case> cases = {
        {"catalogue version at index 0",
         [](auto &c, auto &) { EXPECT_EQ(c.ReadU32(0), sim::AnalyzerModel::kCatalogueVersion); }},
        {"flash write and busy polls",
         [](auto &c, auto &a) {
             // The number of polls that answer busy: with 2, two polls return true and the third
             // returns false.
             a.flashBusyPolls = 2;
             c.StartFlashWrite();
             EXPECT_EQ(a.flashWrites, 1);
             EXPECT_TRUE(c.IsFlashBusy());
             EXPECT_TRUE(c.IsFlashBusy());
             EXPECT_FALSE(c.IsFlashBusy());
         }},
        {"defaults",
         [](auto &c, auto &a) {
             // The 30 is written first so that the 0 read afterwards is the work of the defaults.
             c.WriteU16(kU16Point, 30);
             c.SetDefaultConfig();
             EXPECT_EQ(a.defaultsRestored, 1);
             EXPECT_EQ(c.ReadU16(kU16Point), 0);
         }},
        {"reboot", [](auto &c, auto &a) { c.Reboot(); EXPECT_EQ(a.reboots, 1); }},
        {"Modbus profile",
         [](auto &c, auto &a) {
             const ModbusProfileBytes profile = {1, 0, 0, 4, 0, 4, 0, 2, 0, 6, 0, 3, 0, 9, 0, 1, 0};
             EXPECT_TRUE(c.WriteModbusProfile(profile));
             EXPECT_EQ(a.modbusProfile, profile);
             EXPECT_EQ(c.ReadModbusProfile(), profile);
         }},
        {"Modbus entries",
         [](auto &c, auto &a) {
             const ModbusEntryBytes entry = {1, 4, 1, 0x1C, 0x01};
             // The write returns the entry number it was given. 99 is the last valid one, as the
             // refusal of 100 with code 3 shows.
             EXPECT_EQ(c.WriteModbusEntry(99, entry), 99);
             EXPECT_EQ(a.modbusEntries[99], entry);
             const ModbusEntryReply back = c.ReadModbusEntry(99);
             EXPECT_EQ(back.Number, 99);
             EXPECT_EQ(back.Entry, entry);
             EXPECT_EQ(CodeOf([&] { c.ReadModbusEntry(100); }), 3) << "no entry 100";
         }},
        {"log configuration records",
         [](auto &c, auto &a) {
             LogConfigEntry e;
             e.LogNumber = 5;
             e.Enable = 1;
             e.Frequency = 900;
             e.LogIDCode = 0x47;
             e.ParametersInLog = 2;
             e.Rosetta = {388, 395};
             EXPECT_TRUE(c.WriteLogConfigRecord(e));
             EXPECT_EQ(a.logConfig[5], e);
             EXPECT_EQ(c.ReadLogConfigRecord(5), e);
             // The neighbouring record must still be empty, so the write went to record 5 and
             // nowhere else.
             EXPECT_EQ(c.ReadLogConfigRecord(4), LogConfigEntry{});
         }},
        {"memory sizes, log and event blocks, wipes",
         [](auto &c, auto &a) {
             a.logMemory = sim::AnalyzerModel::Pattern(450, 1);
             a.eventMemory = sim::AnalyzerModel::Pattern(230, 9);
             const MemorySizes sizes = c.ReadMemorySizes();
             EXPECT_EQ(sizes.LogBytes, 450u);
             EXPECT_EQ(sizes.EventBytes, 230u);
             // A read past the end is cut short: from 400 of 450 bytes, 200 are asked for and 50
             // come back.
             const MemoryBlock last = c.ReadLogBlock(400, 200);
             EXPECT_EQ(last.Address, 400u);
             // Count says how much of Data is valid, so it is settled before the bytes are
             // compared. A failed ASSERT leaves just this lambda, and the loop goes on with the
             // next case.
             ASSERT_EQ(last.Count, 50);
             EXPECT_TRUE(std::equal(last.Data.begin(), last.Data.begin() + 50, a.logMemory.begin() + 400));
             // This read ends exactly at the last byte, 200 + 30 = 230, and is not shortened.
             const MemoryBlock events = c.ReadEventBlock(200, 30);
             ASSERT_EQ(events.Count, 30);
             EXPECT_TRUE(std::equal(events.Data.begin(), events.Data.begin() + 30, a.eventMemory.begin() + 200));
             c.WipeArchive();
             c.WipeEventLog();
             EXPECT_EQ(c.ReadMemorySizes().LogBytes, 0u);
             EXPECT_EQ(c.ReadMemorySizes().EventBytes, 0u);
         }},
        {"firmware image blocks with busy polls",
         [](auto &c, auto &a) {
             a.imageBusyPolls = 1;
             MemoryBlock block;
             block.Address = 200;
             block.Count = 49;
             for (int i = 0; i < 49; ++i)
                 block.Data[i] = static_cast<uint8_t>(0xA0 + i);
             // The acknowledgement repeats address and count; whether the write is finished is
             // asked separately with the busy polls below.
             const ImageBlockAck ack = c.WriteImageBlock(block);
             EXPECT_EQ(ack.Address, 200u);
             EXPECT_EQ(ack.Count, 49);
             EXPECT_TRUE(c.IsImageWriteBusy());
             EXPECT_FALSE(c.IsImageWriteBusy());
             const MemoryBlock back = c.ReadImageBlock(200, 49);
             ASSERT_EQ(back.Count, 49);
             EXPECT_TRUE(std::equal(back.Data.begin(), back.Data.begin() + 49, block.Data.begin()));
         }},
        {"batch read packs each value in its wire size",
         [](auto &c, auto &a) {
             a.SetValue(kU8Point, 3);
             a.SetValue(kU16Point, 0x1234);
             a.SetValue(kU32Point, 0xA1B2C3D4);
             a.SetValue(kBoolPoint, 1);
             PointBatch batch;
             // Count tells how many of the indexes are meant; the rest of the array is left at
             // zero.
             batch.Count = 4;
             batch.Index = {kU8Point, kU16Point, kU32Point, kBoolPoint};
             const BatchReply reply = c.ReadPointBatch(batch);
             EXPECT_EQ(reply.Count, 4);
             // The values follow each other without padding, low byte first: 1 + 2 + 4 + 1 = 8
             // bytes, starting at offsets 0, 1, 3 and 7. Finding a value therefore takes the
             // widths of those before it.
             const std::array<uint8_t, 8> packed = {3, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 1};
             EXPECT_TRUE(std::equal(packed.begin(), packed.end(), reply.Values.begin()));
             // The byte after the last packed value stays zero.
             EXPECT_EQ(reply.Values[8], 0);
         }},
        {"sequencer image",
         [](auto &c, auto &a) {
             SequencerImage image;
             for (size_t i = 0; i < image.size(); ++i)
                 image[i] = static_cast<uint8_t>(255 - i);
             EXPECT_TRUE(c.WriteSequencer(image));
             EXPECT_EQ(a.sequencer, image);
             EXPECT_EQ(c.ReadSequencer(), image);
         }},
        {"timer table",
         [](auto &c, auto &a) {
             TimerTable table;
             // The product passes 255 at i = 86, where 258 becomes 2.
             for (size_t i = 0; i < table.size(); ++i)
                 table[i] = static_cast<uint8_t>(i * 3);
             EXPECT_TRUE(c.WriteTimers(table));
             EXPECT_EQ(a.timers, table);
             EXPECT_EQ(c.ReadTimers(), table);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // CodeOf turns a thrown link error into its code and gives 0 when nothing was thrown, so
        // an unexpected error fails this case by number and the loop continues. The cases share
        // one analyzer, so what one leaves behind is there for the next.
        EXPECT_EQ(CodeOf([&] { c.run(*codec, analyzer); }), 0);
    }
}

TEST_F(RoundTrip, TypedValuesTravelLittleEndianInTheirWidthAndSignedOnesExtendTheirSign)
{
    struct Case {
        const char *name;
        uint16_t index;
        std::function<void(CommDBPointFacade &)> write;
        // A negative value is held in the width of its point, not in 32 bits: -100 in 8 bits is
        // 256 - 100 = 156, or 0x9C. Reading it as signed extends the sign back to -100, while
        // reading the same byte as unsigned gives 156.
        uint32_t stored;  // what the analyzer holds afterwards
        // The field has four bytes for every type. Narrow values fill it from the low end and the
        // rest is zero, also for negative ones: -2 as a 16-bit value travels as FE FF 00 00.
        Bytes valueField; // the 4 value bytes of the write request
        std::function<void(CommDBPointFacade &)> readBack;
    };
    const std::vector<Case> cases = {
        {"float", kFloatPoint, [](auto &c) { c.WriteFloat(kFloatPoint, -1.5f); }, 0xBFC00000, {0x00, 0x00, 0xC0, 0xBF},
         [](auto &c) { EXPECT_EQ(c.ReadFloat(kFloatPoint), -1.5f); }},
        {"bool", kBoolPoint, [](auto &c) { c.WriteBool(kBoolPoint, true); }, 1, {1, 0, 0, 0},
         [](auto &c) { EXPECT_TRUE(c.ReadBool(kBoolPoint)); }},
        {"u8", kU8Point, [](auto &c) { c.WriteU8(kU8Point, 200); }, 200, {200, 0, 0, 0},
         [](auto &c) { EXPECT_EQ(c.ReadU8(kU8Point), 200); }},
        {"s8", kU8Point, [](auto &c) { c.WriteS8(kU8Point, -100); }, 0x9C, {0x9C, 0, 0, 0},
         [](auto &c) { EXPECT_EQ(c.ReadS8(kU8Point), -100); EXPECT_EQ(c.ReadU8(kU8Point), 156); }},
        {"u16", kU16Point, [](auto &c) { c.WriteU16(kU16Point, 0xFFFE); }, 0xFFFE, {0xFE, 0xFF, 0, 0},
         [](auto &c) { EXPECT_EQ(c.ReadU16(kU16Point), 65534); }},
        {"s16", kU16Point, [](auto &c) { c.WriteS16(kU16Point, -2); }, 0xFFFE, {0xFE, 0xFF, 0, 0},
         [](auto &c) { EXPECT_EQ(c.ReadS16(kU16Point), -2); }},
        {"u32", kU32Point, [](auto &c) { c.WriteU32(kU32Point, 0x80000001); }, 0x80000001, {0x01, 0, 0, 0x80},
         [](auto &c) { EXPECT_EQ(c.ReadU32(kU32Point), 0x80000001u); }},
        {"s32", kU32Point, [](auto &c) { c.WriteS32(kU32Point, -2); }, 0xFFFFFFFE, {0xFE, 0xFF, 0xFF, 0xFF},
         [](auto &c) { EXPECT_EQ(c.ReadS32(kU32Point), -2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A float written first must leave nothing behind in the value field.
        codec->WriteFloat(kFloatPoint, -1.5f);
        // Taken after the float write, so the difference below covers the tested write alone.
        const qint64 before = server.BytesReceived();
        c.write(*codec);
        // On the link: [address][0x12][8][0x04][index, 2][value, 4][CRC low][CRC high].
        Bytes expected = {8, 0x04, static_cast<uint8_t>(c.index), static_cast<uint8_t>(c.index >> 8)};
        // The index before it goes low byte first as well: 1184 is 0x04A0 and travels as A0 04.
        expected.insert(expected.end(), c.valueField.begin(), c.valueField.end());
        const sim::RecordedRequest frame = server.Requests().back();
        EXPECT_EQ(LastRequest(), expected);
        EXPECT_EQ(frame.station, 7);
        EXPECT_TRUE(frame.crcOk);
        // One byte of address, one of frame type, 8 of block and 2 of CRC make 12.
        EXPECT_EQ(server.BytesReceived() - before, 12);
        EXPECT_EQ(analyzer.Value(c.index), c.stored);
        c.readBack(*codec);
    }
}

TEST_F(RoundTrip, TextsOfZeroAndTwentyCharactersRoundTripAndTwentyOneAreRefused)
{
    // Both ends of the permitted range: the second text is exactly 20 characters long.
    for (const std::string &text : {std::string(), std::string("North stack, line 2A")}) {
        ASSERT_LE(text.size(), 20u);
        codec->WriteText(kTextPoint, text);
        EXPECT_EQ(analyzer.Text(kTextPoint), text);
        // A leftover value shows that reading an empty text clears the string instead of leaving
        // it alone.
        std::string back = "old";
        EXPECT_EQ(codec->ReadText(kTextPoint, back), static_cast<int>(text.size()));
        EXPECT_EQ(back, text);
    }
    const int sent = server.RequestCount();
    // The length is checked before sending, so the request count stands still and the analyzer
    // keeps its previous text.
    EXPECT_EQ(CodeOf([&] { codec->WriteText(kTextPoint, std::string(21, 'x')); }), commerr::kTextTooLong);
    EXPECT_EQ(server.RequestCount(), sent);
    EXPECT_EQ(analyzer.Text(kTextPoint), "North stack, line 2A");
}

TEST_F(RoundTrip, TextsTravelInTheAnalyzersCodePageOneBytePerCharacter)
{
    codec->WriteText(kTextPoint, "Zürich Süd");
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the d would become part of the escape.
    EXPECT_EQ(analyzer.Text(kTextPoint), "Z\xFCrich S\xFC" "d");
    std::string back;
    // The result counts characters as the analyzer holds them: 10, although the UTF-8 string takes
    // 12 bytes because of its two umlauts.
    EXPECT_EQ(codec->ReadText(kTextPoint, back), 10);
    EXPECT_EQ(back, "Zürich Süd");

    // A text the analyzer holds shows as its characters, never as replacement marks.
    analyzer.SetText(kTextPoint, "\x80 5 \x96 Gen\xE8ve");
    codec->ReadText(kTextPoint, back);
    // The bytes 0x80, 0x96 and 0xE8 come back as the euro sign, the dash and the accented e. The
    // first two would be control characters in Latin-1, so the conversion has to use the Windows
    // code page.
    EXPECT_EQ(back, "€ 5 – Genève");

    // A character the code page lacks is refused before anything is sent.
    const int sent = server.RequestCount();
    // The code page has no Ł. The text fails as a whole, and no substitute character is stored.
    EXPECT_EQ(CodeOf([&] { codec->WriteText(kTextPoint, "Łódź"); }), commerr::kTextNotHeld);
    EXPECT_EQ(server.RequestCount(), sent);
    EXPECT_EQ(analyzer.Text(kTextPoint), "\x80 5 \x96 Gen\xE8ve");
    EXPECT_EQ(comm->ErrorText(commerr::kTextNotHeld), "Text holds a character the analyzer cannot store.");
}

TEST_F(RoundTrip, AWrongReplyTypeIsNeverTakenAsData)
{
    analyzer.SetValue(kU8Point, 3);
    analyzer.SetText(kTextPoint, "kept");
    struct Case {
        const char *name;
        // The request type the call should send, compared afterwards with the recorded request to
        // prove that the fault hit the intended one.
        uint8_t type;
        std::function<int(CommDBPointFacade &)> run;  // the thrown code, or 100 + a bool result
        int expected;
    };
    // The two adapters put different outcomes into one int. code gives the thrown code, flag gives
    // 100 for false and 101 for true, so a returned false can't be mistaken for an error number.
    // Both copy f, since the lambda passed in is a temporary.
    auto code = [](auto f) { return [f](CommDBPointFacade &c) { return CodeOf([&] { f(c); }); }; };
    auto flag = [](auto f) { return [f](CommDBPointFacade &c) { return 100 + (f(c) ? 1 : 0); }; };
    // Calls that return data or nothing report the wrong type by throwing 21; the three writes
    // with a bool result return false, hence 100. A caller of those three has to look at the
    // result.
    const std::vector<Case> cases = {
        {"typed read", 0x01, code([](auto &c) { c.ReadU8(kU8Point); }), 21},
        {"text read", 0x01, code([](auto &c) { std::string t; c.ReadText(kTextPoint, t); }), 21},
        {"typed write", 0x04, code([](auto &c) { c.WriteU8(kU8Point, 1); }), 21},
        {"reboot", 0x0E, code([](auto &c) { c.Reboot(); }), 21},
        {"batch read", 0x32, code([](auto &c) { c.ReadPointBatch(PointBatch{1, {kU8Point}}); }), 21},
        {"sequencer read", 0x3C, code([](auto &c) { c.ReadSequencer(); }), 21},
        {"image block write", 0x2E, code([](auto &c) { c.WriteImageBlock({}); }), 21},
        {"sequencer write", 0x3E, flag([](auto &c) { return c.WriteSequencer({}); }), 100},
        {"timer write", 0x42, flag([](auto &c) { return c.WriteTimers({}); }), 100},
        {"log configuration write", 0x26, flag([](auto &c) { return c.WriteLogConfigRecord({}); }), 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Fault wrongType;
        wrongType.wrongType = true;
        server.QueueFault(wrongType);
        EXPECT_EQ(c.run(*codec), c.expected);
        EXPECT_EQ(server.Requests().back().block[1], c.type);
    }
    // The analyzer took the write whose reply was spoiled; the link goes on working.
    EXPECT_EQ(codec->ReadU8(kU8Point), 1);
}

TEST_F(RoundTrip, AReplyLongerThanTheCodecsAreaIsAnInvalidResponse)
{
    // The sequencer reply fills the 230-byte area exactly; one byte more does not fit.
    analyzer.alter[0x3C] = [](Bytes &block) {
        block.push_back(0);
        // The length byte is raised to 231 along with the block, so the reply agrees with itself
        // and its size is the reason for the refusal.
        block[0] = static_cast<uint8_t>(block.size());
    };
    EXPECT_EQ(CodeOf([&] { codec->ReadSequencer(); }), commerr::kInvalidResponse);
}

TEST_F(RoundTrip, GeneratedMemoriesHoldLogFramesAndEventRecordsAsTheAnalyzerWritesThem)
{
    LogConfigEntry log;
    log.Enable = 1;
    log.LogIDCode = 0x47;
    log.ParametersInLog = 3;
    // These are catalogue ids, whereas the SetValue calls below take indexes: ids 20 and 10 are
    // the points at indexes 64 and 8.
    log.Rosetta = {388, 20, 10};  // time stamp, "Streams" (1 byte), "Purge Time" (2 bytes)
    analyzer.logConfig[0] = log;
    analyzer.SetValue(kU8Point, 0xDE);  // a data byte equal to the start byte is escaped
    analyzer.SetValue(kU16Point, 0x0102);
    // The configuration and the values are set before this call so that the generated frames can
    // carry them.
    analyzer.GenerateLogMemory(0x12345678, 2);
    analyzer.GenerateEventMemory(0x12345678, 2);

    // After the start byte, the log code and the 9 comes the time, low byte first. The value 0xDE
    // follows as DE AD, so it can't be read as a new start, then 0x0102 as 02 01. The escape makes
    // a frame longer than its plain data, here 13 bytes.
    const Bytes logMemory = {
        0xDE, 0x47, 9, 0x78, 0x56, 0x34, 0x12, 0xDE, 0xAD, 0x02, 0x01, 0x3D, 0x7E,
        0xDE, 0x47, 9, 0xB8, 0x56, 0x34, 0x12, 0xDE, 0xAD, 0x02, 0x01, 0xFD, 0x72,  // a minute later
    };
    const Bytes eventMemory = {
        0xDE, 0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0x0A, 0x4D,
        0xDE, 0xB8, 0x56, 0x34, 0x12, 2, 0, 1, 0xFB, 0x81,
    };
    const MemorySizes sizes = codec->ReadMemorySizes();
    // The sizes must agree first: 26 bytes of log and 20 of events. The reads ask for 200 and get
    // less, so the comparisons below stop at Count.
    ASSERT_EQ(sizes.LogBytes, logMemory.size());
    ASSERT_EQ(sizes.EventBytes, eventMemory.size());
    const MemoryBlock logBlock = codec->ReadLogBlock(0, 200);
    EXPECT_EQ(Bytes(logBlock.Data.begin(), logBlock.Data.begin() + logBlock.Count), logMemory);
    const MemoryBlock eventBlock = codec->ReadEventBlock(0, 200);
    EXPECT_EQ(Bytes(eventBlock.Data.begin(), eventBlock.Data.begin() + eventBlock.Count), eventMemory);
}

TEST_F(RoundTrip, UserCancelAndErrorTextsPassThroughToTheLibrary)
{
    // The cancel flag stays set until it is cleared, and a call made meanwhile fails with code 6
    // before reaching the link.
    comm->SetUserCancel(true);
    const int before = server.RequestCount();
    const int code = CodeOf([&] { codec->ReadU8(kU8Point); });
    EXPECT_EQ(code, 6);
    EXPECT_EQ(comm->ErrorText(code), "Cancelled by user.");
    EXPECT_EQ(server.RequestCount(), before) << "nothing is sent while cancelled";

    comm->SetUserCancel(false);
    // Clearing the flag is enough: the same call works again over the same connection.
    EXPECT_EQ(CodeOf([&] { codec->ReadU8(kU8Point); }), 0);
    // The text is looked up by the code passed in, so it needs no such error to have occurred; the
    // last call succeeded.
    EXPECT_EQ(comm->ErrorText(2), "Invalid response was received.");
}
