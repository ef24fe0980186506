#pragma once
// The request codec: builds the request block of every analyzer request, runs it through
// the library binding, checks the reply's type and layout, and unpacks the reply.
//
// Request block: [length L, counting itself and the type][type][payload, little-endian].
// A good reply has the same form with type = request type + 1.
//
// Reply checks. A reply of another type is never taken as data: reads and most writes
// throw a LinkError of code commerr::kUnexpectedType (21); the sequencer, timer-table and log-configuration
// writes return false. The reply area is zero-filled and every field is read at its fixed
// position, so a reply shorter than its layout (an analyzer may send only the bytes it
// needs) reads its missing bytes as zeros. A reply whose own count names more bytes than
// arrived (a text, a batch of values, a memory block) is an invalid response
// (commerr::kInvalidResponse); the binding refuses a reply longer than the area or one
// whose length byte disagrees with the bytes received. Errors of the link pass to the
// caller unchanged as LinkError.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "database/logconfigentry.h"

class RequestTransport;

// Request types; the reply type is the request type + 1.
namespace reqtype {
enum : uint8_t {
    ReadPoint = 0x01,
    WritePoint = 0x04,
    WriteText = 0x06,
    StartFlashWrite = 0x08,
    IsFlashBusy = 0x0A,
    SetDefaultConfig = 0x0C,
    Reboot = 0x0E,
    ReadModbusProfile = 0x12,
    ReadModbusEntry = 0x14,
    WriteModbusProfile = 0x16,
    WriteModbusEntry = 0x18,
    ReadLogConfig = 0x24,
    WriteLogConfig = 0x26,
    ReadLogBlock = 0x28,
    ReadMemorySizes = 0x2A,
    ReadEventBlock = 0x2C,
    WriteImageBlock = 0x2E,
    IsImageWriteBusy = 0x30,
    ReadPointBatch = 0x32,
    WipeEventLog = 0x34,
    WipeArchive = 0x36,
    ReadImageBlock = 0x3A,
    ReadSequencer = 0x3C,
    WriteSequencer = 0x3E,
    ReadTimers = 0x40,
    WriteTimers = 0x42,
};
} // namespace reqtype

// Fixed-size configuration images, carried byte for byte.
using SequencerImage = std::array<uint8_t, 228>;
using TimerTable = std::array<uint8_t, 144>;       // 12 timers of 12 bytes
using ModbusProfileBytes = std::array<uint8_t, 17>;
using ModbusEntryBytes = std::array<uint8_t, 5>;

// A 205-byte memory or image block: address (4), count, 200 data bytes of which the first
// Count are valid.
struct MemoryBlock {
    static constexpr int kDataSize = 200;
    uint32_t Address = 0;
    uint8_t Count = 0;
    std::array<uint8_t, kDataSize> Data{};
};

// Reply to an image block write: the address and count the analyzer took.
struct ImageBlockAck {
    uint32_t Address = 0;
    uint8_t Count = 0;
};

// Word 1: bytes of log memory; word 2: bytes of event memory; word 0 is not used.
struct MemorySizes {
    uint32_t Word0 = 0;
    uint32_t LogBytes = 0;
    uint32_t EventBytes = 0;
};

// A batch read: up to 20 catalogue indexes (41 bytes on the link).
struct PointBatch {
    static constexpr int kMaxPoints = 20;
    uint8_t Count = 0;
    std::array<uint16_t, kMaxPoints> Index{};
};

// The batch reply (81 bytes): Count values, each in its point's wire size, little-endian,
// packed from Values[0]. Count never exceeds the batch's count, and since a batch holds
// only points of wire size 1, 2 or 4, their values always lie within the 80 bytes.
struct BatchReply {
    static constexpr int kValueBytes = 80;
    uint8_t Count = 0;
    std::array<uint8_t, kValueBytes> Values{};
};

struct ModbusEntryReply {
    uint16_t Number = 0;
    ModbusEntryBytes Entry{};
};

class CommDBPointFacade {
public:
    static constexpr int kAreaSize = 230;
    static constexpr int kMaxText = 20;

    // The one codec of the process, built on Communications::Instance() on the first call.
    static CommDBPointFacade *Instance();
    static void Release();
    // Replaces the process's codec (tests put one on their own transport); deletes the
    // old one.
    static void Install(std::unique_ptr<CommDBPointFacade> codec);

    explicit CommDBPointFacade(RequestTransport *transport);
    virtual ~CommDBPointFacade();
    CommDBPointFacade(const CommDBPointFacade &) = delete;
    CommDBPointFacade &operator=(const CommDBPointFacade &) = delete;

    // Typed point values by analyzer point index.
    virtual float ReadFloat(uint16_t index);
    virtual bool ReadBool(uint16_t index);
    virtual uint8_t ReadU8(uint16_t index);
    virtual uint16_t ReadU16(uint16_t index);
    virtual uint32_t ReadU32(uint16_t index);
    virtual int8_t ReadS8(uint16_t index);
    virtual int16_t ReadS16(uint16_t index);
    virtual int32_t ReadS32(uint16_t index);
    virtual void WriteFloat(uint16_t index, float value);
    virtual void WriteBool(uint16_t index, bool value);
    virtual void WriteU8(uint16_t index, uint8_t value);
    virtual void WriteU16(uint16_t index, uint16_t value);
    virtual void WriteU32(uint16_t index, uint32_t value);
    virtual void WriteS8(uint16_t index, int8_t value);
    virtual void WriteS16(uint16_t index, int16_t value);
    virtual void WriteS32(uint16_t index, int32_t value);
    // Stores the point's text, converted from the analyzer's code page to UTF-8, and
    // returns its length in characters; a reply announcing more than 20 characters returns
    // 0 and leaves text as it was.
    virtual int ReadText(uint16_t index, std::string &text);
    // Sends the UTF-8 text in the analyzer's code page. Throws, before anything is sent,
    // commerr::kTextNotHeld for a character the code page cannot hold and
    // commerr::kTextTooLong for more than 20 characters.
    virtual void WriteText(uint16_t index, std::string text);

    // Flash, defaults, reboot.
    virtual void StartFlashWrite();
    virtual bool IsFlashBusy();
    virtual void SetDefaultConfig();
    virtual void Reboot();

    // Modbus map.
    virtual ModbusProfileBytes ReadModbusProfile();
    virtual ModbusEntryReply ReadModbusEntry(uint16_t number);
    virtual bool WriteModbusProfile(const ModbusProfileBytes &profile);
    virtual uint16_t WriteModbusEntry(uint16_t number, const ModbusEntryBytes &entry);

    // Log configuration, log and event memory.
    virtual LogConfigEntry ReadLogConfigRecord(uint8_t logNumber);
    virtual bool WriteLogConfigRecord(const LogConfigEntry &entry);
    virtual MemoryBlock ReadLogBlock(uint32_t offset, uint8_t count);
    virtual MemorySizes ReadMemorySizes();
    virtual MemoryBlock ReadEventBlock(uint32_t offset, uint8_t count);
    virtual void WipeEventLog();
    virtual void WipeArchive();

    // Firmware image blocks (count at most 200).
    virtual ImageBlockAck WriteImageBlock(const MemoryBlock &block);
    virtual bool IsImageWriteBusy();
    virtual MemoryBlock ReadImageBlock(uint32_t address, uint8_t count);

    // Batch read of up to 20 points by catalogue index.
    virtual BatchReply ReadPointBatch(const PointBatch &batch);

    // Sequencer image and timer table; the writes return false when the analyzer answered
    // with another reply type.
    virtual SequencerImage ReadSequencer();
    virtual bool WriteSequencer(const SequencerImage &image);
    virtual TimerTable ReadTimers();
    virtual bool WriteTimers(const TimerTable &table);

private:
    // Clears both areas; the caller then fills the payload from request_[2].
    void Begin();
    // Completes the block (length and type), runs the transaction and keeps the reply
    // length.
    void Run(uint8_t type, int payloadLength, bool progress = true);
    bool TypeMatches(uint8_t type) const;
    // Throws kUnexpectedType for another reply type.
    void Expect(uint8_t type) const;
    // Throws kInvalidResponse when fewer than `bytes` bytes (what the reply's own count
    // names) arrived after its header of `header` bytes.
    void ExpectCounted(int header, int bytes) const;
    // Reads the point's value bytes (width 1, 2 or 4) from reply byte 4, little-endian.
    uint32_t ReadValue(uint16_t index, int width);
    void WriteValue(uint16_t index, uint32_t value, int width);
    void SimpleRequest(uint8_t type);
    MemoryBlock ReadBlock(uint8_t type, uint32_t address, uint8_t count);
    // A fixed image from reply byte 2.
    template <size_t N>
    std::array<uint8_t, N> ReadImage(uint8_t type);
    // Sends a fixed image; true when the reply carried the expected type.
    template <size_t N>
    bool WriteImage(uint8_t type, const std::array<uint8_t, N> &image);

    RequestTransport *transport_;
    std::array<uint8_t, kAreaSize> request_{};
    std::array<uint8_t, kAreaSize> reply_{};
    int replyLength_ = 0;
    std::array<char, kMaxText + 1> text_{};
};
