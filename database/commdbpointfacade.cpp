/*
 * Turns calls for points, texts, Modbus entries, log settings, memory blocks, batches and images
 * into request blocks, and the replies back into values. Every request takes the same path: Begin
 * clears the two member areas, the method fills the payload from byte 2, Run adds length and type
 * and hands the block to the transport, and the reply type is checked before a field is unpacked.
 * The areas and the reply length are shared by all requests and guarded by no lock, so one call
 * must finish before the next starts. Bad arguments are refused before Begin, so nothing is sent
 * for them.
 */
#include "commdbpointfacade.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "database/communications.h"
#include "database/rosetta.h"
#include "platform/analyzertext.h"
#include "platform/singleton.h"

namespace {

// constinit rules out run-time initialization, so the holder is ready even for code that runs
// during static start-up.
constinit platform::Singleton<CommDBPointFacade> g_instance;

// Shifts give the low byte first whatever the host's byte order: 300 (0x012C) is stored as 2C 01.
void PutU16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reverses PutU16: 2C 01 gives 0x2C | 0x01 << 8 = 300.
uint16_t GetU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before its shift; a byte of 0x80 or more shifted left by 24 as
// a plain int would reach the sign bit.
uint32_t GetU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

// Reply headers before counted bytes (whole block, length and type bytes included).
constexpr int kTextHeader = 5;   // [L][type][index 2][n], then n characters
// The count in such a reply is byte 6, the last header byte, so the data begins at byte 7.
constexpr int kBlockHeader = 7;  // [L][type][address 4][count], then count bytes
constexpr int kBatchHeader = 3;  // [L][type][count], then the counted values

} // namespace

CommDBPointFacade *CommDBPointFacade::Instance()
{
    return g_instance.Get([] { return new CommDBPointFacade(Communications::Instance()); });
}

void CommDBPointFacade::Release()
{
    g_instance.Destroy();
}

// Ownership leaves the unique_ptr and passes to the holder. The previous codec is deleted, so
// pointers obtained earlier from Instance must not be used afterwards.
void CommDBPointFacade::Install(std::unique_ptr<CommDBPointFacade> codec)
{
    g_instance.Replace(codec.release());
}

// The transport is borrowed: the codec does not delete it, so it must outlive the codec.
CommDBPointFacade::CommDBPointFacade(RequestTransport *transport) : transport_(transport) {}

CommDBPointFacade::~CommDBPointFacade() = default;

// Clearing the reply matters because the transport copies in only the bytes that arrived; without
// it a short reply would be completed with bytes of the previous one. Clearing the request keeps
// unused payload fields at zero.
void CommDBPointFacade::Begin()
{
    request_.fill(0);
    reply_.fill(0);
    replyLength_ = 0;
}

void CommDBPointFacade::Run(uint8_t type, int payloadLength, bool progress)
{
    // The length counts itself and the type, so a payload of 2 gives 4. The largest payload, 228
    // bytes, gives 230, which still fits both the byte and the area.
    request_[0] = static_cast<uint8_t>(2 + payloadLength);
    request_[1] = type;
    // If the transaction throws, replyLength_ keeps the zero set by Begin.
    replyLength_ = transport_->Transact(request_.data(), reply_.data(), kAreaSize, progress);
}

bool CommDBPointFacade::TypeMatches(uint8_t type) const
{
    // The sum is an int, so the cast brings it back to a byte before the comparison. A request of
    // type 0x04 is answered by 0x05.
    return reply_[1] == static_cast<uint8_t>(type + 1);
}

void CommDBPointFacade::Expect(uint8_t type) const
{
    if (!TypeMatches(type))
        throw LinkError::Codec(commerr::kUnexpectedType);
}

void CommDBPointFacade::ExpectCounted(int header, int bytes) const
{
    // A text announcing 20 characters in a 15-byte reply leaves 15 - 5 = 10 bytes, so it is
    // refused. The clamp to zero lets a count of 0 pass even when the reply is shorter than its
    // header.
    if (bytes > std::max(0, replyLength_ - header))
        throw LinkError(commerr::kInvalidResponse, transport_->ErrorText(commerr::kInvalidResponse));
}

// For commands with no payload and no result: the block is just length 2 and the type, and a
// matching reply type is the whole acknowledgement.
void CommDBPointFacade::SimpleRequest(uint8_t type)
{
    Begin();
    Run(type, 0);
    Expect(type);
}

// The image is copied at its full size without a look at the reply length, so a short reply yields
// trailing zeros. The template is defined in this source, so its instantiations belong here too.
template <size_t N>
std::array<uint8_t, N> CommDBPointFacade::ReadImage(uint8_t type)
{
    std::array<uint8_t, N> image{};
    Begin();
    Run(type, 0);
    Expect(type);
    std::memcpy(image.data(), &reply_[2], N);
    return image;
}

// N follows from the image passed in. A reply of another type gives false here instead of a throw,
// but link errors raised in Run still reach the caller.
template <size_t N>
bool CommDBPointFacade::WriteImage(uint8_t type, const std::array<uint8_t, N> &image)
{
    Begin();
    std::memcpy(&request_[2], image.data(), N);
    Run(type, static_cast<int>(N));
    return TypeMatches(type);
}

// Typed points ----------------------------------------------------------------------------

uint32_t CommDBPointFacade::ReadValue(uint16_t index, int width)
{
    Begin();
    PutU16(&request_[2], index);
    Run(reqtype::ReadPoint, 2);
    Expect(reqtype::ReadPoint);
    uint32_t value = 0;
    // The value follows the two index bytes. With width 2, reply bytes F4 01 give 0xF4 | 0x01 << 8
    // = 500; bytes above the width stay zero.
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(reply_[4 + i]) << (8 * i);
    return value;
}

void CommDBPointFacade::WriteValue(uint16_t index, uint32_t value, int width)
{
    Begin();
    PutU16(&request_[2], index);
    // Only the type's own width is filled; the rest of the value field stays zero.
    for (int i = 0; i < width; ++i)
        request_[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    // The payload is 6 bytes for every width: index 2, value field 4. Writing 500 as a 16-bit
    // value to index 3 sends 08 04 03 00 F4 01 00 00.
    Run(reqtype::WritePoint, 6);
    Expect(reqtype::WritePoint);
}

// The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0. The width must match the
// type, as ReadValue cannot check it.
float CommDBPointFacade::ReadFloat(uint16_t index) { return std::bit_cast<float>(ReadValue(index, 4)); }
bool CommDBPointFacade::ReadBool(uint16_t index) { return ReadValue(index, 1) != 0; }
uint8_t CommDBPointFacade::ReadU8(uint16_t index) { return static_cast<uint8_t>(ReadValue(index, 1)); }
uint16_t CommDBPointFacade::ReadU16(uint16_t index) { return static_cast<uint16_t>(ReadValue(index, 2)); }
uint32_t CommDBPointFacade::ReadU32(uint16_t index) { return ReadValue(index, 4); }
// Signed values return through a cast of the same width, so a byte FE reads as -2 and not 254.
int8_t CommDBPointFacade::ReadS8(uint16_t index) { return static_cast<int8_t>(ReadValue(index, 1)); }
int16_t CommDBPointFacade::ReadS16(uint16_t index) { return static_cast<int16_t>(ReadValue(index, 2)); }
int32_t CommDBPointFacade::ReadS32(uint16_t index) { return static_cast<int32_t>(ReadValue(index, 4)); }

void CommDBPointFacade::WriteFloat(uint16_t index, float value) { WriteValue(index, std::bit_cast<uint32_t>(value), 4); }
void CommDBPointFacade::WriteBool(uint16_t index, bool value) { WriteValue(index, value ? 1 : 0, 1); }
void CommDBPointFacade::WriteU8(uint16_t index, uint8_t value) { WriteValue(index, value, 1); }
void CommDBPointFacade::WriteU16(uint16_t index, uint16_t value) { WriteValue(index, value, 2); }
void CommDBPointFacade::WriteU32(uint16_t index, uint32_t value) { WriteValue(index, value, 4); }
// The cast to unsigned keeps the two's complement bits: -2 goes out as FE, which ReadS8 turns back
// into -2.
void CommDBPointFacade::WriteS8(uint16_t index, int8_t value) { WriteValue(index, static_cast<uint8_t>(value), 1); }
void CommDBPointFacade::WriteS16(uint16_t index, int16_t value) { WriteValue(index, static_cast<uint16_t>(value), 2); }
void CommDBPointFacade::WriteS32(uint16_t index, int32_t value) { WriteValue(index, static_cast<uint32_t>(value), 4); }

int CommDBPointFacade::ReadText(uint16_t index, std::string &text)
{
    Begin();
    PutU16(&request_[2], index);
    Run(reqtype::ReadPoint, 2);
    Expect(reqtype::ReadPoint);
    // A text point holds at most 20 characters: a longer announcement reads nothing.
    const int n = reply_[4];
    if (n > kMaxText)
        return 0;
    // This runs before text is touched, so a truncated reply throws and leaves the caller's string
    // unchanged.
    ExpectCounted(kTextHeader, n);
    text_.fill(0);
    std::memcpy(text_.data(), &reply_[kTextHeader], static_cast<size_t>(n));
    // The view carries its length, so no terminator is needed. The returned n counts analyzer
    // bytes; text can be longer, since a non-ASCII character takes two or more bytes in UTF-8.
    text = platform::AnalyzerTextToUtf8(std::string_view(text_.data(), static_cast<size_t>(n)));
    return n;
}

void CommDBPointFacade::WriteText(uint16_t index, std::string text)
{
    // The analyzer holds one byte per character: the limit counts its bytes.
    std::string bytes;
    if (!platform::Utf8ToAnalyzerText(text, bytes))
        throw LinkError::Codec(commerr::kTextNotHeld);
    // The size is tested after conversion, because 20 accented characters may take 40 bytes in
    // UTF-8 yet fit as 20 here.
    if (bytes.size() > static_cast<size_t>(kMaxText))
        throw LinkError::Codec(commerr::kTextTooLong);
    Begin();
    const int n = static_cast<int>(bytes.size());
    PutU16(&request_[2], index);
    request_[4] = static_cast<uint8_t>(n);
    std::memcpy(&request_[5], bytes.data(), static_cast<size_t>(n));
    // The payload is index 2, count 1 and the characters: "AB" gives 5, hence a length byte of 7.
    Run(reqtype::WriteText, 3 + n);
    Expect(reqtype::WriteText);
}

// Flash, defaults, reboot ---------------------------------------------------------------

void CommDBPointFacade::StartFlashWrite() { SimpleRequest(reqtype::StartFlashWrite); }
void CommDBPointFacade::SetDefaultConfig() { SimpleRequest(reqtype::SetDefaultConfig); }
void CommDBPointFacade::Reboot() { SimpleRequest(reqtype::Reboot); }
void CommDBPointFacade::WipeEventLog() { SimpleRequest(reqtype::WipeEventLog); }
void CommDBPointFacade::WipeArchive() { SimpleRequest(reqtype::WipeArchive); }

bool CommDBPointFacade::IsFlashBusy()
{
    Begin();
    Run(reqtype::IsFlashBusy, 0);
    Expect(reqtype::IsFlashBusy);
    return reply_[2] != 0;
}

bool CommDBPointFacade::IsImageWriteBusy()
{
    Begin();
    Run(reqtype::IsImageWriteBusy, 0, false);  // a busy poll does not advance the progress bar
    Expect(reqtype::IsImageWriteBusy);
    return reply_[2] != 0;
}

// Modbus map ------------------------------------------------------------------------------

ModbusProfileBytes CommDBPointFacade::ReadModbusProfile()
{
    return ReadImage<17>(reqtype::ReadModbusProfile);
}

ModbusEntryReply CommDBPointFacade::ReadModbusEntry(uint16_t number)
{
    ModbusEntryReply result;
    Begin();
    PutU16(&request_[2], number);
    Run(reqtype::ReadModbusEntry, 2);
    Expect(reqtype::ReadModbusEntry);
    result.Number = GetU16(&reply_[2]);
    std::memcpy(result.Entry.data(), &reply_[4], result.Entry.size());
    return result;
}

// The result is never false: another reply type is thrown by Expect, unlike in WriteImage.
bool CommDBPointFacade::WriteModbusProfile(const ModbusProfileBytes &profile)
{
    Begin();
    std::memcpy(&request_[2], profile.data(), profile.size());
    Run(reqtype::WriteModbusProfile, static_cast<int>(profile.size()));
    Expect(reqtype::WriteModbusProfile);
    return true;
}

// Returns the number found in the reply, not the argument, so the caller can compare the two.
uint16_t CommDBPointFacade::WriteModbusEntry(uint16_t number, const ModbusEntryBytes &entry)
{
    Begin();
    PutU16(&request_[2], number);
    std::memcpy(&request_[4], entry.data(), entry.size());
    Run(reqtype::WriteModbusEntry, 2 + static_cast<int>(entry.size()));
    Expect(reqtype::WriteModbusEntry);
    return GetU16(&reply_[2]);
}

// Log configuration and memories -----------------------------------------------------------

LogConfigEntry CommDBPointFacade::ReadLogConfigRecord(uint8_t logNumber)
{
    Begin();
    request_[2] = logNumber;
    Run(reqtype::ReadLogConfig, 1);
    Expect(reqtype::ReadLogConfig);
    return LogConfigEntry::FromBytes(&reply_[2]);
}

// A mismatched reply type is reported as false, while a failed transaction still throws.
bool CommDBPointFacade::WriteLogConfigRecord(const LogConfigEntry &entry)
{
    Begin();
    const LogConfigEntry::Bytes bytes = entry.ToBytes();
    std::memcpy(&request_[2], bytes.data(), bytes.size());
    Run(reqtype::WriteLogConfig, LogConfigEntry::kSize);
    return TypeMatches(reqtype::WriteLogConfig);
}

// Shared by the log, event and image reads, which differ only in request type. Address and Count
// of the result come from the reply, so Count may differ from the count asked for.
MemoryBlock CommDBPointFacade::ReadBlock(uint8_t type, uint32_t address, uint8_t count)
{
    if (count > MemoryBlock::kDataSize)
        throw std::invalid_argument("a memory block holds at most 200 bytes");
    Begin();
    PutU32(&request_[2], address);
    request_[6] = count;
    Run(type, 5);
    Expect(type);
    MemoryBlock block;
    block.Address = GetU32(&reply_[2]);
    block.Count = reply_[6];
    // The reply's count is one byte and could name up to 255, more than Data holds, so it is
    // checked apart from the requested count.
    if (block.Count > MemoryBlock::kDataSize)
        throw LinkError(commerr::kInvalidResponse, transport_->ErrorText(commerr::kInvalidResponse));
    ExpectCounted(kBlockHeader, block.Count);
    // All 200 bytes are copied, ending at byte 206 of the 230-byte area; those that did not arrive
    // are zero.
    std::memcpy(block.Data.data(), &reply_[7], block.Data.size());
    return block;
}

MemoryBlock CommDBPointFacade::ReadLogBlock(uint32_t offset, uint8_t count)
{
    return ReadBlock(reqtype::ReadLogBlock, offset, count);
}

MemoryBlock CommDBPointFacade::ReadEventBlock(uint32_t offset, uint8_t count)
{
    return ReadBlock(reqtype::ReadEventBlock, offset, count);
}

MemoryBlock CommDBPointFacade::ReadImageBlock(uint32_t address, uint8_t count)
{
    return ReadBlock(reqtype::ReadImageBlock, address, count);
}

MemorySizes CommDBPointFacade::ReadMemorySizes()
{
    Begin();
    Run(reqtype::ReadMemorySizes, 0);
    Expect(reqtype::ReadMemorySizes);
    return MemorySizes{GetU32(&reply_[2]), GetU32(&reply_[6]), GetU32(&reply_[10])};
}

ImageBlockAck CommDBPointFacade::WriteImageBlock(const MemoryBlock &block)
{
    if (block.Count > MemoryBlock::kDataSize)
        throw std::invalid_argument("an image block holds at most 200 bytes");
    Begin();
    PutU32(&request_[2], block.Address);
    request_[6] = block.Count;
    std::memcpy(&request_[7], block.Data.data(), block.Data.size());
    // The block is sent at full size whatever Count says: 5 + 200 bytes of payload, a length byte
    // of 207.
    Run(reqtype::WriteImageBlock, 5 + MemoryBlock::kDataSize);
    Expect(reqtype::WriteImageBlock);
    return ImageBlockAck{GetU32(&reply_[2]), reply_[6]};
}

// Batch read ------------------------------------------------------------------------------

BatchReply CommDBPointFacade::ReadPointBatch(const PointBatch &batch)
{
    // Must come first: the loops below index the 20-entry array up to Count.
    if (batch.Count > PointBatch::kMaxPoints)
        throw std::invalid_argument("a batch holds at most 20 points");
    // Only points of wire size 1, 2 or 4 go into a batch: then the values of however many
    // of them the reply counts always lie within its 80 value bytes.
    RosettaInterface *catalogue = RosettaManager::Instance()->GetTable();
    for (int i = 0; i < batch.Count; ++i) {
        // The range test stands before TypeSize, so the size is not asked for an index outside the
        // catalogue.
        if (batch.Index[i] >= catalogue->Count() || catalogue->TypeSize(batch.Index[i]) == 0)
            throw std::invalid_argument("a batch holds only numeric points of the catalogue");
    }
    Begin();
    request_[2] = batch.Count;
    for (int i = 0; i < batch.Count; ++i)
        PutU16(&request_[3 + 2 * i], batch.Index[i]);
    // The payload is 41 bytes even for a smaller batch; the unused index slots stay zero from
    // Begin.
    Run(reqtype::ReadPointBatch, 1 + 2 * PointBatch::kMaxPoints);
    Expect(reqtype::ReadPointBatch);
    BatchReply result;
    result.Count = reply_[2];
    // The analyzer cannot answer for more points than were asked for, nor count values
    // whose bytes did not arrive.
    if (result.Count > batch.Count)
        throw LinkError(commerr::kInvalidResponse, transport_->ErrorText(commerr::kInvalidResponse));
    // Values are packed without gaps, so the sizes are summed in batch order. For points of 4, 2
    // and 1 bytes, a reply counting 2 needs 6 value bytes and a length of at least 3 + 6 = 9.
    int valueBytes = 0;
    for (int i = 0; i < result.Count; ++i)
        valueBytes += catalogue->TypeSize(batch.Index[i]);
    ExpectCounted(kBatchHeader, valueBytes);
    std::memcpy(result.Values.data(), &reply_[3], result.Values.size());
    return result;
}

// Sequencer and timers --------------------------------------------------------------------

SequencerImage CommDBPointFacade::ReadSequencer() { return ReadImage<228>(reqtype::ReadSequencer); }
bool CommDBPointFacade::WriteSequencer(const SequencerImage &image) { return WriteImage(reqtype::WriteSequencer, image); }
TimerTable CommDBPointFacade::ReadTimers() { return ReadImage<144>(reqtype::ReadTimers); }
bool CommDBPointFacade::WriteTimers(const TimerTable &table) { return WriteImage(reqtype::WriteTimers, table); }
