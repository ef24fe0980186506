#pragma once
// Decoding of the analyzer's log memory: the escape layer and the frame state machine that
// cut the raw bytes into frames, the frame checksum, and the texts of the logged values.
//
// A frame: 0xDE, log id, L (= 2 + payload length, 3 to 34), payload, CRC low, CRC high.
// Every byte after the start byte is escaped: a data byte 0xDE travels as 0xDE 0xAD. The
// CRC (CRC-16/MODBUS) covers the un-escaped log id, L and payload. The payload holds the
// record's 32-bit time token, then one value per logged point, all little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/convert.h"

class LogDBMgr;

// CRC-16/MODBUS: preset 0xFFFF, reflected polynomial 0xA001, no final XOR.
uint16_t Crc16Modbus(const uint8_t *bytes, size_t count);

// Turns the raw little-endian bytes of one logged value into its text.
class ILogPoint {
public:
    virtual ~ILogPoint() = default;
    virtual std::string Format(const uint8_t *bytes) const = 0;
    // Bytes the value takes in a frame.
    virtual int Width() const = 0;
    // The value as a whole number.
    virtual int64_t Integer(const uint8_t *bytes) const = 0;
};

// The formatter of a catalogue type code: 0 float, 1 unsigned 32-bit, 2 unsigned 16-bit,
// 19 (the analyzer's time stamp, four bytes on the wire) as unsigned 32-bit, every other
// type one unsigned byte.
const ILogPoint &LogPointOfType(int typeCode);
// Text of one value of that type; value texts use '.' as decimal point.
std::string LogPointText(int typeCode, const uint8_t *bytes);

// The date-time of the little-endian time token at bytes.
platform::TDateTime LogTokenToDate(const uint8_t *bytes);
// The 32-bit little-endian value at bytes.
uint32_t LogTokenToInt(const uint8_t *bytes);

// Assembles frames byte by byte and hands every frame with a good CRC to the store.
class LogFrameParser {
public:
    static constexpr uint8_t kStart = 0xDE;
    static constexpr uint8_t kEscaped = 0xAD;
    static constexpr int kMaxPayload = 32;
    static constexpr uint8_t kMaxLength = kMaxPayload + 2;

    void Init(LogDBMgr *store);
    void Reset();
    // One raw byte of the log memory (the escape layer).
    void FeedByte(uint8_t byte);
    // One un-escaped byte (the frame state machine).
    void Step(uint8_t byte);

private:
    // States: 0 between frames, 1 after a 0xDE inside a frame, 2 log id expected, 3 length
    // expected, 4 payload, 5 CRC low byte, 6 CRC high byte.
    void Decode();

    LogDBMgr *store_ = nullptr;
    uint8_t logId_ = 0;
    uint8_t length_ = 0;
    std::array<uint8_t, kMaxPayload> payload_{};
    uint16_t receivedCrc_ = 0;
    uint8_t state_ = 0;
    uint8_t savedState_ = 0;
    uint8_t count_ = 0;
};
