#include "commands/logdecode.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "commands/logdb.h"
#include "platform/crc16.h"
#include "platform/timetoken.h"

uint16_t Crc16Modbus(const uint8_t *bytes, size_t count)
{
    // The link frame's checksum is the same CRC; its routine takes at most 65,535 bytes,
    // more than any frame or event record holds.
    return CalcCRC16(static_cast<uint16_t>(std::min<size_t>(count, 0xFFFF)), bytes);
}

namespace {

uint32_t LittleEndian(const uint8_t *bytes, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

class U8LogPoint : public ILogPoint {
public:
    std::string Format(const uint8_t *bytes) const override { return std::to_string(bytes[0]); }
    int Width() const override { return 1; }
    int64_t Integer(const uint8_t *bytes) const override { return bytes[0]; }
};

class U16LogPoint : public ILogPoint {
public:
    std::string Format(const uint8_t *bytes) const override { return std::to_string(LittleEndian(bytes, 2)); }
    int Width() const override { return 2; }
    int64_t Integer(const uint8_t *bytes) const override { return LittleEndian(bytes, 2); }
};

class U32LogPoint : public ILogPoint {
public:
    std::string Format(const uint8_t *bytes) const override { return std::to_string(LittleEndian(bytes, 4)); }
    int Width() const override { return 4; }
    int64_t Integer(const uint8_t *bytes) const override { return LittleEndian(bytes, 4); }
};

class FLTLogPoint : public ILogPoint {
public:
    // Widened to double and written with 15 significant digits: a stored 0.1 shows as
    // 0.100000001490116, not-a-number as "NAN".
    std::string Format(const uint8_t *bytes) const override
    {
        char text[platform::kFloatTextMax];
        return std::string(text, platform::FloatToChars(Value(bytes), text));
    }
    int Width() const override { return 4; }
    int64_t Integer(const uint8_t *bytes) const override
    {
        const double value = Value(bytes);
        if (!(value > -9.2e18 && value < 9.2e18))
            return 0;
        return static_cast<int64_t>(value);
    }

private:
    static double Value(const uint8_t *bytes)
    {
        const uint32_t raw = LittleEndian(bytes, 4);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
};

const U8LogPoint kU8;
const U16LogPoint kU16;
const U32LogPoint kU32;
const FLTLogPoint kFloat;

// Point ids whose logged value counts from 0 while the user counts from 1.
constexpr TDbId kStreamPointId = 392;
constexpr TDbId kRunNumberPointId = 393;

} // namespace

const ILogPoint &LogPointOfType(int typeCode)
{
    switch (typeCode) {
    case 0:
        return kFloat;
    case 1:
    case 19:
        return kU32;
    case 2:
        return kU16;
    default:
        return kU8;
    }
}

std::string LogPointText(int typeCode, const uint8_t *bytes)
{
    return LogPointOfType(typeCode).Format(bytes);
}

platform::TDateTime LogTokenToDate(const uint8_t *bytes)
{
    return platform::TimeTokenToDateTime(LogTokenToInt(bytes));
}

uint32_t LogTokenToInt(const uint8_t *bytes)
{
    return LittleEndian(bytes, 4);
}

void LogFrameParser::Init(LogDBMgr *store)
{
    store_ = store;
    Reset();
}

void LogFrameParser::Reset()
{
    state_ = 0;
    savedState_ = 0;
    count_ = 0;
}

void LogFrameParser::FeedByte(uint8_t byte)
{
    if (state_ == 1) {
        if (byte == kEscaped) {
            state_ = savedState_;
            Step(kStart);
            return;
        }
        // A 0xDE inside a frame that is not an escape ends the frame. It can only be the
        // start byte of the next frame (the one before was cut short), so that frame is
        // taken up at its log id rather than lost.
        state_ = 0;
        if (byte != kStart) {
            Step(kStart);
        }
        Step(byte);
        return;
    }
    if (state_ != 0 && byte == kStart) {
        savedState_ = state_;
        state_ = 1;
        return;
    }
    Step(byte);
}

void LogFrameParser::Step(uint8_t byte)
{
    savedState_ = state_;
    switch (state_) {
    case 0:
        if (byte == kStart)
            state_ = 2;
        break;
    case 2:
        logId_ = byte;
        state_ = 3;
        break;
    case 3:
        // A frame holds at least one payload byte and at most 32.
        if (byte >= 3 && byte <= kMaxLength) {
            length_ = byte;
            count_ = 0;
            state_ = 4;
        } else {
            state_ = 0;
            savedState_ = 0;
        }
        break;
    case 4:
        payload_[count_++] = byte;
        if (count_ == length_ - 2)
            state_ = 5;
        break;
    case 5:
        receivedCrc_ = byte;
        state_ = 6;
        break;
    case 6: {
        receivedCrc_ = static_cast<uint16_t>(receivedCrc_ | (byte << 8));
        std::array<uint8_t, kMaxLength> covered{};
        covered[0] = logId_;
        covered[1] = length_;
        std::copy_n(payload_.begin(), length_ - 2, covered.begin() + 2);
        if (Crc16Modbus(covered.data(), length_) == receivedCrc_)
            Decode();
        state_ = 0;
        break;
    }
    default:
        state_ = 0;
        break;
    }
}

void LogFrameParser::Decode()
{
    if (store_ == nullptr)
        return;
    ILogDatabase &database = *store_->Database();
    const int payloadLength = length_ - 2;
    if (payloadLength < 4)
        return;  // no room for the time token

    // The first of logs 0 to 4 whose id matches takes the frame; its Enable flag is not
    // consulted.
    int logNumber = -1;
    LogConfigEntry config;
    for (int n = 0; n < LogDBMgr::kDecodedLogs; ++n) {
        config = database.GetLogConfig(n);
        if (config.LogIDCode == logId_) {
            logNumber = n;
            break;
        }
    }
    if (logNumber < 0)
        return;

    auto record = std::make_unique<ALOGPOINTRECORD>();
    record->Time = LogTokenToDate(payload_.data());
    record->Token = LogTokenToInt(payload_.data());
    int position = 4;
    // Word 0 is the time stamp; an entry holds at most eight words.
    const int words = std::min<int>(config.ParametersInLog, LogConfigEntry::kWords);
    for (int k = 1; k < words; ++k) {
        const TDbId id = config.Rosetta[static_cast<size_t>(k)];
        const ILogPoint &point = LogPointOfType(database.GetPointType(id));
        // A frame too short for its configuration would leave values from bytes of an
        // earlier frame: it is dropped.
        if (position + point.Width() > payloadLength)
            return;
        const uint8_t *bytes = payload_.data() + position;
        const std::string text = (id == kStreamPointId || id == kRunNumberPointId)
                                     ? std::to_string(point.Integer(bytes) + 1)
                                     : point.Format(bytes);
        record->Values.Set(static_cast<size_t>(logNumber * ALOGPOINTRECORD::kColumnsPerLog + k - 1), text);
        position += point.Width();
    }
    record->LogNumber = logNumber;
    store_->AppendRecord(std::move(record));
    store_->InsertSorted();
}
