/*
 * Turns a raw image of the analyzer's event memory into decoded records sorted by time token.
 * Parse resets the state and hands the bytes to FeedBuffer, which resolves the 0xDE escape pairs
 * and passes plain bytes to Step. Step is a small state machine that gathers seven data bytes and
 * a two-byte CRC, and on a match calls StoreEvent, which decodes the texts through
 * DecodeAuditEvent. At the end Parse sorts the collected records through raw pointers and takes
 * ownership of them again.
 */
#include "logs/auditparser.h"

#include <utility>

#include "commands/logdecode.h"
#include "platform/timetoken.h"

namespace {

constexpr uint8_t kStart = 0xDE;
constexpr uint8_t kEscaped = 0xAD;

std::string Condition(uint8_t detail)
{
    switch (detail) {
    case 0: return "Condition On";
    case 1: return "Condition Off";
    default: return "Unknown";
    }
}

// Sub-codes 0 to 3 give "Stream 1" to "Stream 4". Anything higher gives an empty text, unlike
// LatchName, which answers "Unknown".
std::string StreamName(uint8_t subCode)
{
    return subCode <= 3 ? "Stream " + std::to_string(subCode + 1) : std::string();
}

std::string RunType(uint8_t detail)
{
    switch (detail) {
    case 0: return "Sample";
    case 2: return "Reference 1";
    case 3: return "Reference 2";
    case 4: return "Zero";
    case 5: return "Calibrate";
    case 6: return "Runs";
    case 250: return "Unset";
    default: return "Unknown";
    }
}

std::string LatchName(uint8_t subCode)
{
    return subCode <= 15 ? "Latch " + std::to_string(subCode + 1) : std::string("Unknown");
}

// Maps sub-codes by range: 10 to 23 and 30 to 45 index their tables directly, so the table lengths
// (14 and 16) must match the range limits. Codes in the gaps between ranges fall through to
// "unknown".
std::string AlarmName(uint8_t subCode)
{
    static const char *const kGeneral[] = {
        "Battery", "Sensor Communication", "High Temperature", "Sensor LED Current",
        "Maximum Tape Advance", "Maximum Analysis Time", "Low Tape", "Tape Length",
        "Tape Movement", "Low Temperature", "Sensor Calibration", "Bypass", "AC Power", "DC Power"};
    static const char *const kInputs[] = {
        "Digital Input 1-(DRY)", "Digital Input 2-(DRY)", "Digital Input 3-(DRY)",
        "Digital Input 4-(DRY)", "Digital Input 1-(WET)", "Digital Input 2-(WET)",
        "Digital Input 3-(WET)", "Digital Input 4-(WET)", "Analog Input 1 > limit",
        "Analog Input 2 > limit", "Analog Input 3 > limit", "Analog Input 4 > limit",
        "Analog Input 1 < limit", "Analog Input 2 < limit", "Analog Input 3 < limit",
        "Analog Input 4 < limit"};
    // Offsets within a stream's block of 20; null: no alarm at that offset.
    static const char *const kStream[] = {
        "High High Alarm", "Sample Deviation", "Sample High Alarm", nullptr, nullptr, nullptr,
        "Reference 1 Deviation", "Reference 1 High Alarm", "Reference 2 Deviation",
        "Reference 2 High Alarm", "Zero Deviation", "Zero High Alarm", "Calibration Deviation",
        "Calibration High Alarm", "Sample Lock Alarm", "Total Sulphur Lock Alarm"};

    if (subCode == 0)
        return "No Alarm";
    if (subCode >= 10 && subCode <= 23)
        return kGeneral[subCode - 10];
    if (subCode >= 30 && subCode <= 45)
        return kInputs[subCode - 30];
    if (subCode >= 50 && subCode <= 124) {
        // Each stream owns 20 codes from 50 on. Code 71 gives stream 21 / 20 + 1 = 2 and offset 1,
        // so "Stream 2 Sample Deviation". Code 105 gives stream 3 with offset 15, which is refused
        // and ends as "unknown".
        const int stream = (subCode - 50) / 20 + 1;
        const int offset = (subCode - 50) % 20;
        // Only streams 1 and 2 have the total sulphur lock alarm.
        if (offset < 16 && kStream[offset] && (offset != 15 || stream <= 2))
            return "Stream " + std::to_string(stream) + " " + kStream[offset];
    }
    return "unknown";
}

} // namespace

AUDITRECORD DecodeAuditEvent(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail)
{
    AUDITRECORD record;
    record.Time = platform::TimeTokenToDateTime(token);
    switch (code) {
    case 0: record.Event = "Power Up"; break;
    case 1: record.Event = "Time Changed"; break;
    case 2: record.Event = "Bypass"; record.Description2 = Condition(detail); break;
    case 3: record.Event = "Configuration Changed"; break;
    case 4:
        record.Event = "Alarm";
        record.Description1 = AlarmName(subCode);
        record.Description2 = Condition(detail);
        break;
    case 5: record.Event = "Exceeded low temperature limit"; record.Description2 = Condition(detail); break;
    case 6: record.Event = "Exceeded high temperature limit"; record.Description2 = Condition(detail); break;
    case 7: record.Event = "Direct Control"; record.Description2 = Condition(detail); break;
    case 8: record.Event = "Bypass Timeout"; record.Description2 = Condition(detail); break;
    case 9:
        record.Event = "Run initiated";
        record.Description1 = StreamName(subCode);
        record.Description2 = RunType(detail);
        break;
    case 10:
        record.Event = "Latch change";
        record.Description1 = LatchName(subCode);
        record.Description2 = Condition(detail);
        break;
    case 11: record.Event = "Automatic Temperature Calibrate"; record.Description2 = Condition(detail); break;
    // An unknown event code still has its sub-code read as an alarm and its detail as a condition,
    // so the listing shows what the record held.
    default:
        record.Event = "Unknown";
        record.Description1 = AlarmName(subCode);
        record.Description2 = Condition(detail);
        break;
    }
    return record;
}

namespace {

using RecordList = std::vector<AAUDITPOINTRECORD *>;

// Moves the middle element to the front as pivot, then gathers the smaller elements behind it.
// During the loop, first + 1 to small are less than the pivot and small + 1 to i - 1 are not.
// Tokens 5, 3, 8, 1 become 3, 5, 8, 1, then 3, 1, 8, 5, and the last swap gives 1, 3, 8, 5 with 1
// returned.
int Partition(RecordList &list, int first, int last)
{
    const int mid = (first + last) / 2;
    std::swap(list[static_cast<size_t>(first)], list[static_cast<size_t>(mid)]);
    const AAUDITPOINTRECORD *pivot = list[static_cast<size_t>(first)];
    int small = first;
    for (int i = first + 1; i <= last; ++i) {
        // Only a strictly smaller token moves. Changing this test, or the choice of pivot, would
        // change the order of events with equal tokens.
        if (list[static_cast<size_t>(i)]->Compare(*pivot) == -1) {
            ++small;
            std::swap(list[static_cast<size_t>(small)], list[static_cast<size_t>(i)]);
        }
    }
    std::swap(list[static_cast<size_t>(first)], list[static_cast<size_t>(small)]);
    return small;
}

// Partitions of disjoint ranges do not depend on each other, so handling the smaller part
// first by recursion and the larger by the loop gives the plain recursive order.
void QuickSort(RecordList &list, int first, int last)
{
    while (first < last) {
        const int p = Partition(list, first, last);
        // With all tokens equal nothing is less than the pivot, so p equals first: the recursive
        // call gets an empty range and the loop goes on with one element fewer.
        if (p - first < last - p) {
            QuickSort(list, first, p - 1);
            first = p + 1;
        } else {
            QuickSort(list, p + 1, last);
            last = p - 1;
        }
    }
}

} // namespace

// Reorders the pointers in place and takes no ownership. Every entry must point to a record, since
// Compare is called through it.
void SortAuditRecords(std::vector<AAUDITPOINTRECORD *> &records)
{
    if (!records.empty())
        QuickSort(records, 0, static_cast<int>(records.size()) - 1);
}

// A null buffer or zero length leaves an empty list. A record cut off by the end of the buffer is
// not stored, and the reset here keeps its state out of the next parse.
void TAuditParser::Parse(const uint8_t *buffer, uint32_t length)
{
    records_.clear();
    escapeCount_ = 0;
    state_ = Waiting;
    savedState_ = Waiting;
    dataCount_ = 0;
    consumed_ = 0;
    cursor_ = buffer;
    if (buffer && length > 0)
        FeedBuffer(length);

    std::vector<AAUDITPOINTRECORD *> order;
    order.reserve(records_.size());
    // Ownership passes to plain pointers for the sort and returns to records_ in the last loop.
    // Clearing a vector keeps its capacity, so putting the same number back needs no reallocation.
    for (auto &record : records_)
        order.push_back(record.release());
    records_.clear();
    SortAuditRecords(order);
    for (AAUDITPOINTRECORD *record : order)
        records_.emplace_back(record);
}

void TAuditParser::FeedBuffer(uint32_t length)
{
    if (hooks_.pumpMessages)
        hooks_.pumpMessages();
    if (hooks_.progressMax)
        hooks_.progressMax(static_cast<int32_t>(length / 10));
    if (hooks_.pumpMessages)
        hooks_.pumpMessages();

    // Ten bytes count down to zero and the eleventh reports a step. For 110 bytes the announced
    // maximum is 11, while 10 steps follow.
    int counter = 10;
    for (uint32_t n = 0; n < length; ++n) {
        if (counter > 0) {
            --counter;
        } else {
            counter = 10;
            if (hooks_.progressStep)
                hooks_.progressStep();
        }
        const uint8_t byte = *cursor_++;
        ++consumed_;
        if (state_ == Escape) {
            // The pair stands for one literal 0xDE. The saved state must be restored before Step
            // runs, so that the byte is taken as data or CRC and not as a start. The pair is
            // counted even if the record later fails its CRC.
            if (byte == kEscaped) {
                state_ = savedState_;
                Step(kStart);
                ++escapeCount_;
            } else {
                // A lone 0xDE abandons the record; a second 0xDE starts the next one.
                state_ = Waiting;
                Step(byte);
            }
        } else if (state_ != Waiting && byte == kStart) {
            savedState_ = state_;
            state_ = Escape;
        } else {
            Step(byte);
        }
    }
}

// Takes bytes with the escapes already resolved. FeedBuffer leaves the Escape state before it
// calls this.
void TAuditParser::Step(uint8_t byte)
{
    switch (state_) {
    case Waiting:
        if (byte == kStart) {
            dataCount_ = 0;
            state_ = Collecting;
        }
        break;
    case Collecting:
        // The start byte sets dataCount_ to zero, and the state changes after the seventh byte, so
        // the index stays within 0 to 6.
        record_[dataCount_++] = byte;
        if (dataCount_ == sizeof record_)
            state_ = CrcLow;
        break;
    case CrcLow:
        receivedCrc_ = byte;
        state_ = CrcHigh;
        break;
    case CrcHigh:
        // The low byte came first: 0x34 then 0x12 gives 0x1234. The CRC covers the seven unescaped
        // data bytes, without the start byte, and a record that does not match is dropped.
        receivedCrc_ = static_cast<uint16_t>(receivedCrc_ + byte * 256);
        if (receivedCrc_ == Crc16Modbus(record_, sizeof record_))
            StoreEvent();
        state_ = Waiting;
        break;
    default:
        state_ = Waiting;
        break;
    }
}

void TAuditParser::StoreEvent()
{
    // The raw token is kept beside the decoded time because the sort compares tokens. Bytes 4, 5
    // and 6 are the event code, sub-code and detail.
    const uint32_t token = LogTokenToInt(record_);
    const AUDITRECORD decoded = DecodeAuditEvent(token, record_[4], record_[5], record_[6]);
    auto record = std::make_unique<AAUDITPOINTRECORD>();
    record->Time = decoded.Time;
    record->Token = token;
    record->Event = decoded.Event;
    record->Description1 = decoded.Description1;
    record->Description2 = decoded.Description2;
    records_.push_back(std::move(record));
}
