#pragma once
// The simulated analyzer's own state and its answer to every request type the program
// builds: points by analyzer index (catalogue "17041417", so point 500 sits at index 0),
// texts, the batch read, log and event memories, memory sizes, the six log configuration
// records, the sequencer image, the timer table, the Modbus profile and entries, flash
// write and image write with their busy states, defaults, reboot and the firmware image.
//
// Answer() takes one request block [L][type][payload] and gives the reply block
// [L][type + 1][payload], or an error reply for a request the analyzer refuses (unknown
// type, index out of range, a write to a read-only point, a malformed block). The reply to
// any request type can be altered before it leaves, so tests reach every reply check of
// the program; the analyzer's own faults (a wrong reply type among them) apply on top.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/logconfigentry.h"

namespace sim {

using Bytes = std::vector<uint8_t>;

struct Answer {
    bool error = false;   // the analyzer reports an error with the request
    Bytes block;          // the reply block when not an error
    bool silent = false;  // no answer at all (the link has dropped)
};

class AnalyzerModel {
public:
    static constexpr uint32_t kCatalogueVersion = 17041417;
    // The same catalogue version as an analyzer may hold it: the number whose eight
    // hexadecimal digits read 17041417.
    static constexpr uint32_t kCatalogueVersionHex = 0x17041417;
    // Every request type the model answers.
    static constexpr uint8_t kRequestTypes[] = {0x01, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x12, 0x14,
                                                0x16, 0x18, 0x24, 0x26, 0x28, 0x2A, 0x2C, 0x2E, 0x30,
                                                0x32, 0x34, 0x36, 0x3A, 0x3C, 0x3E, 0x40, 0x42};

    AnalyzerModel();

    Answer Handle(const Bytes &request);

    // Points by analyzer index. Numeric points hold their wire width of bytes (a baud-rate
    // point one byte); text points hold up to 20 characters.
    int PointCount() const { return static_cast<int>(points_.size()); }
    int Width(uint16_t index) const { return points_.at(index).width; }
    bool IsText(uint16_t index) const { return points_.at(index).text; }
    uint32_t Value(uint16_t index) const { return points_.at(index).value; }
    void SetValue(uint16_t index, uint32_t value);
    std::string Text(uint16_t index) const { return points_.at(index).textValue; }
    void SetText(uint16_t index, const std::string &text) { points_.at(index).textValue = text; }
    // The analyzer index of a point id; -1 when the catalogue has none.
    int IndexOf(uint16_t id) const;
    // A point's value by id (0 for an unknown id).
    uint32_t ValueOf(uint16_t id) const;
    // The latch states of relays 1 to 6 and solenoids 1 to 8.
    static constexpr uint16_t kLatches[14] = {410, 411, 412, 413, 414, 415, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136};

    // Memories the block reads serve.
    Bytes logMemory;
    Bytes eventMemory;
    // The memories' sizes as a real analyzer has them: the memory sizes reply reports them
    // and block reads serve all of each, the bytes past the records reading as erased (0xFF).
    // 0 (or contents beyond it) reports the records' own length.
    size_t logMemorySize = 0;
    size_t eventMemorySize = 0;
    size_t LogMemorySize() const { return std::max(logMemorySize, logMemory.size()); }
    size_t EventMemorySize() const { return std::max(eventMemorySize, eventMemory.size()); }
    // Append a log frame or an event record as the analyzer writes one: when it does not fit
    // in the memory's size, the oldest records make room first, as a full memory overwrites
    // them.
    void AppendLog(const Bytes &frame);
    void AppendEvent(const Bytes &record);
    // Sizes the memory sizes reply reports instead of the memories' own (a block read
    // past the memory's own size gets no bytes): an analyzer that claims more than it can hold, or
    // a large memory without its contents.
    std::optional<uint32_t> reportedLogBytes;
    std::optional<uint32_t> reportedEventBytes;
    // The link drops at this block of a log or event memory download (its offset / 200):
    // from that block on no block read is answered. -1: the link holds.
    int dropAtBlock = -1;
    Bytes image;  // firmware image memory, grown by image writes
    // Size of the program memory: an image block write that would end beyond it is refused
    // with the error reply (an image too large for the analyzer).
    size_t imageCapacity = (size_t{1} << 24) + 200;
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> logConfig{};
    // Log-configuration records (by log number) the analyzer refuses: a write of one keeps
    // the record held and is answered with the request's own type instead of the reply type.
    std::array<bool, LogConfigEntry::kLogCount> refuseLogConfig{};
    std::array<uint8_t, 228> sequencer{};
    std::array<uint8_t, 144> timers{};
    // The Modbus map: byte 0 of the profile is its mode (0 Enron, 1 Modicon 16-bit, 2 Modicon
    // 32-bit); any other byte is a mode the program does not know.
    std::array<uint8_t, 17> modbusProfile{};
    std::array<std::array<uint8_t, 5>, 100> modbusEntries{};

    // Busy states: how many polls answer busy after a flash write or an image block write.
    int flashBusyPolls = 2;
    int imageBusyPolls = 1;
    int flashWrites = 0;       // completed flash write starts
    // The point values the last flash write stored, by analyzer index (empty before one).
    std::vector<uint32_t> flash;
    // A point's value in flash by id (0 for an unknown id or before a flash write).
    uint32_t FlashValueOf(uint16_t id) const;
    int defaultsRestored = 0;
    int reboots = 0;

    // Replies carry only the bytes the analyzer needs: a batch its count and the values it
    // counts, a memory block its header and the bytes it counts, every other reply without
    // its trailing zero bytes (the program reads what is missing as zeros).
    bool shortReplies = false;

    // Edits the reply block of a request type before it leaves.
    std::map<uint8_t, std::function<void(Bytes &)>> alter;

    // Fills a memory with a recognisable pattern of the given size.
    static Bytes Pattern(size_t size, uint8_t seed);

    // Memories as the analyzer writes them. A log frame: 0xDE, log id, L = 2 + payload size,
    // payload (time token, then the values), CRC-16/MODBUS over log id, L and payload, low
    // byte first. An event record: 0xDE, time token, code, sub-code, detail, CRC over the
    // seven data bytes. After the start byte every 0xDE is stored as 0xDE 0xAD.
    static Bytes LogFrame(uint8_t logId, uint32_t token, const Bytes &values);
    static Bytes EventRecord(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail);
    // Fills the log memory with recordsPerLog frames of each enabled, configured log of
    // numbers 0 to 4, records of one log a minute apart from firstToken on, each carrying
    // the current values of the log's points in their log widths (4 bytes for type codes
    // 0 and 1, 2 for code 2, 1 for every other).
    void GenerateLogMemory(uint32_t firstToken, int recordsPerLog);
    // Fills the event memory with count records a minute apart, codes counting up from 1.
    void GenerateEventMemory(uint32_t firstToken, int count);

private:
    struct Point {
        int width = 0;      // 1, 2 or 4 for numbers
        bool text = false;
        bool writable = false;
        uint32_t value = 0;
        std::string textValue;
    };

    Answer Dispatch(uint8_t type, const Bytes &request);
    Answer ReadPoint(const Bytes &request);
    Answer WritePoint(const Bytes &request);
    Answer WriteText(const Bytes &request);
    Answer ReadBatch(const Bytes &request);
    // A block of a memory of size bytes; bytes past the contents read as erased (0xFF).
    Answer ReadMemory(const Bytes &memory, const Bytes &request, size_t size);
    Answer WriteImageBlock(const Bytes &request);
    // Direct control: a write of point 332 confirms itself in 333, and "False" releases
    // every relay, solenoid and both bypass points of every analog output; relay and
    // solenoid writes drive the outputs (point 380) only while direct control is on. "True"
    // written to point 329 releases every latch.
    void DirectControl(uint16_t index);
    Answer BusyPoll(int &remaining);
    Answer Ack(std::initializer_list<uint8_t> payload = {}) const;
    Answer Data(const uint8_t *payload, size_t size) const;
    void RestoreDefaults();
    // Cuts a reply to the bytes it needs (shortReplies).
    void Shorten(Bytes &block) const;

    std::vector<Point> points_;
    std::vector<int> logWidth_;          // by analyzer index
    std::map<uint16_t, uint16_t> index_;  // point id -> analyzer index
    std::vector<uint16_t> ids_;           // analyzer index -> point id
    uint8_t replyType_ = 0;
    size_t counted_ = 0;  // the length a counted reply needs (batch, memory block); 0 for others
    int flashBusy_ = 0;
    int imageBusy_ = 0;
};

class SimAnalyzer;
// The model that answers the requests of a simulated analyzer (every analyzer gets one).
AnalyzerModel &Model(SimAnalyzer &analyzer);

} // namespace sim
