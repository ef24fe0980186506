#pragma once
// The analyzer's event memory: records of 10 bytes (0xDE, time token, event code,
// sub-code, detail, CRC-16/MODBUS low byte first) anywhere in the image, with every 0xDE
// after the start byte stored as 0xDE 0xAD. The parser collects the records whose CRC
// matches, decodes their texts and orders them by time token.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/convert.h"

// One decoded event.
struct AUDITRECORD {
    platform::TDateTime Time = 0;
    std::string Event;
    std::string Description1;
    std::string Description2;
};

AUDITRECORD DecodeAuditEvent(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail);

// One stored event; ordered by its raw token, which is chronological.
struct AAUDITPOINTRECORD {
    platform::TDateTime Time = 0;
    uint32_t Token = 0;
    std::string Event;
    std::string Description1;
    std::string Description2;

    // 1 when this token is greater, 0 when equal, -1 when less.
    int Compare(const AAUDITPOINTRECORD &other) const
    {
        return Token > other.Token ? 1 : Token < other.Token ? -1 : 0;
    }
};

// Sorts record pointers by token with the analyzer software's quicksort (middle element
// as pivot, moved only on "less"), so events with equal tokens come out in the same order
// as in every other tool that lists this log. The recursion goes into the smaller part
// only, so long runs of equal tokens cannot exhaust the stack.
void SortAuditRecords(std::vector<AAUDITPOINTRECORD *> &records);

class TAuditParser {
public:
    // Progress and message pumping of the byte loop; each may be left empty.
    struct Hooks {
        std::function<void()> pumpMessages;
        std::function<void(int32_t)> progressMax;  // length / 10
        std::function<void()> progressStep;        // once per eleven bytes
    };

    TAuditParser() = default;
    explicit TAuditParser(Hooks hooks) : hooks_(std::move(hooks)) {}

    // Parses length bytes at buffer (a previous parse's records are dropped) and sorts the
    // records by time. Reads nothing outside [buffer, buffer + length).
    void Parse(const uint8_t *buffer, uint32_t length);

    const std::vector<std::unique_ptr<AAUDITPOINTRECORD>> &Records() const { return records_; }
    // 0xDE 0xAD pairs met inside records during the last parse.
    int32_t EscapeCount() const { return escapeCount_; }
    // The usage figure of the event memory: 10 per record plus 2 per escape pair.
    int64_t UsedBytes() const { return 10 * static_cast<int64_t>(records_.size()) + 2 * static_cast<int64_t>(escapeCount_); }

private:
    enum State : uint8_t { Waiting = 0, Escape = 1, Collecting = 2, CrcLow = 3, CrcHigh = 4 };

    void FeedBuffer(uint32_t length);
    void Step(uint8_t byte);
    void StoreEvent();

    Hooks hooks_;
    std::vector<std::unique_ptr<AAUDITPOINTRECORD>> records_;
    int32_t escapeCount_ = 0;
    uint8_t record_[7]{};
    uint16_t receivedCrc_ = 0;
    uint8_t state_ = Waiting;
    uint8_t savedState_ = Waiting;
    uint8_t dataCount_ = 0;
    uint32_t consumed_ = 0;
    const uint8_t *cursor_ = nullptr;
};
