/*
 * Answers the request blocks sent to a simulated analyzer out of state held in memory: the
 * catalogue's points, the log and event memories, the Modbus and log tables, the timers, the
 * sequencer and an image. Handle checks a request's length byte, fixes the reply type and passes
 * the block to Dispatch, which checks the length each type needs before a byte is read. The
 * answers take their two-byte header from Data, and Handle may then shorten or alter them. Log and
 * event records are built as escaped frames with a CRC, and the bounded append walks those same
 * frames to find where the oldest ones end.
 */
#include "requests_model.h"

#include <algorithm>
#include <cstring>

#include "database/rosetta.h"
#include "platform/crc16.h"
#include "platform/timetoken.h"

namespace sim {

namespace {

// Low byte first: 0x34 0x12 reads as 0x1234. Neither reader checks bounds, so the request length
// must have been checked before.
uint16_t U16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

uint32_t U32(const Bytes &b, size_t at)
{
    // The casts come before the shifts because a byte promotes to int, and one of 0x80 or more
    // shifted by 24 would reach its sign bit.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8
        | static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr int kTextType = 13;
// WriteText refuses longer texts and ReadPoint sizes its payload by this, so both depend on it.
constexpr size_t kMaxText = 20;
// The most data one memory block carries. With the header, the offset and the count it makes 2 + 4
// + 1 + 200 = 207 bytes, which still fits the one-byte length.
constexpr size_t kBlockData = 200;

const Answer kRefused{true, {}};

} // namespace

AnalyzerModel::AnalyzerModel()
{
    Rosetta17041417 catalogue;
    // points_, logWidth_ and ids_ share one index, the position in the catalogue, which is also
    // what requests send; index_ leads from a point's id back to it.
    points_.resize(static_cast<size_t>(catalogue.Count()));
    logWidth_.resize(points_.size());
    for (int i = 0; i < catalogue.Count(); ++i) {
        Point &p = points_[static_cast<size_t>(i)];
        const uint16_t index = static_cast<uint16_t>(i);
        index_.emplace(catalogue.Id(index), index);
        ids_.push_back(catalogue.Id(index));
        const int type = catalogue.Type(index);
        // Logged widths: float, unsigned 32-bit and the time token (type 19) take 4 bytes.
        logWidth_[static_cast<size_t>(i)] = type == 0 || type == 1 || type == 19 ? 4 : type == 2 ? 2 : 1;
        p.text = catalogue.Type(index) == kTextType;
        p.width = p.text ? 0 : std::max(1, catalogue.TypeSize(index));  // baud-rate codes: one byte
        p.writable = catalogue.IsWritable(index) == 1;
    }
    // Runs after the loop because it looks up the serial ports' points through index_.
    RestoreDefaults();
}

void AnalyzerModel::RestoreDefaults()
{
    for (Point &p : points_) {
        p.value = 0;
        p.textValue.clear();
    }
    // This is index 0, not id 0.
    points_.at(0).value = kCatalogueVersion;
    // The four serial ports start as a real analyzer's do (9600 baud, 8 data bits, no
    // parity, 1 stop bit), so the ports page holds valid settings after a logon.
    for (uint16_t port = 0; port < 4; ++port) {
        // The ports' ids start at 306, 311, 316 and 321. The parity, at the start plus 2, needs no
        // entry because the loop above has already set it to 0.
        const uint16_t baudId = static_cast<uint16_t>(306 + 5 * port);
        const std::pair<uint16_t, uint32_t> defaults[] = {{baudId, 5}, {baudId + 1, 8}, {baudId + 3, 1}};
        for (const auto &[id, value] : defaults)
            if (const auto it = index_.find(id); it != index_.end())
                points_[it->second].value = value;
    }
}

void AnalyzerModel::SetValue(uint16_t index, uint32_t value)
{
    Point &p = points_.at(index);
    // Cuts the value to the point's width: 0x1FF in a one-byte point becomes 0xFF, and a text
    // point, of width 0, keeps 0. Width 4 is a case of its own because shifting a 32-bit number by
    // 32 is undefined.
    p.value = p.width == 4 ? value : value & ((1u << (8 * p.width)) - 1);
}

Bytes AnalyzerModel::Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    // The term i >> 8 makes each 256-byte stretch differ from the one before, as i * 7 alone
    // repeats after 256 bytes. With seed 0, byte 0 is 0 and byte 256 is 1.
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

namespace {

// Appends bytes after a start byte, escaping every 0xDE as 0xDE 0xAD.
void AppendEscaped(Bytes &out, const Bytes &bytes)
{
    for (uint8_t b : bytes) {
        out.push_back(b);
        if (b == 0xDE)
            out.push_back(0xAD);
    }
}

void AppendCrc(Bytes &bytes)
{
    // The CRC covers the bytes before escaping and is stored low byte first. It must be added
    // before AppendEscaped runs, so that a 0xDE within the CRC is escaped too.
    const uint16_t crc = CalcCRC16(static_cast<uint16_t>(bytes.size()), bytes.data());
    bytes.push_back(static_cast<uint8_t>(crc));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
}

void AppendU32(Bytes &bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The analyzer's time token one minute later, carried over into the next hour, day,
// month and year as the analyzer's clock does.
uint32_t NextMinute(uint32_t token)
{
    // Dates count in days, so a minute is 1/1440.
    const platform::TDateTime next = platform::TimeTokenToDateTime(token) + 1.0 / (24 * 60);
    return platform::DateTimeToTimeToken(next);
}

} // namespace

Bytes AnalyzerModel::LogFrame(uint8_t logId, uint32_t token, const Bytes &values)
{
    Bytes data = {logId, 0};
    AppendU32(data, token);
    data.insert(data.end(), values.begin(), values.end());
    // L is taken before the CRC and the escapes are added. Four value bytes give 2 + 4 + 4 = 10,
    // and the reader then expects L + 2 = 12 unescaped bytes after the start byte.
    data[1] = static_cast<uint8_t>(data.size());  // 2 + payload: log id and L count too
    AppendCrc(data);
    Bytes frame = {0xDE};
    AppendEscaped(frame, data);
    return frame;
}

Bytes AnalyzerModel::EventRecord(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail)
{
    Bytes data;
    // Four bytes of token, three single bytes and two of CRC: the nine that AppendEvent counts on.
    // Stored, a record takes 10 bytes, plus one for each 0xDE among the nine.
    data.reserve(9);
    AppendU32(data, token);
    data.push_back(code);
    data.push_back(subCode);
    data.push_back(detail);
    AppendCrc(data);
    Bytes record = {0xDE};
    AppendEscaped(record, data);
    return record;
}

// Replaces the log memory with one frame per minute for each enabled log among the first five. The
// values are those the points hold now, so a log's frames differ only in token and CRC. The size
// limit of AppendLog is not applied here.
void AnalyzerModel::GenerateLogMemory(uint32_t firstToken, int recordsPerLog)
{
    logMemory.clear();
    uint32_t token = firstToken;
    for (int r = 0; r < recordsPerLog; ++r, token = NextMinute(token)) {
        for (int n = 0; n < 5; ++n) {
            const LogConfigEntry &log = logConfig[static_cast<size_t>(n)];
            if (!log.Enable || log.ParametersInLog < 2)
                continue;
            Bytes values;
            // Slot 0 is skipped because the frame already carries the time as its token. The
            // second bound keeps a large ParametersInLog inside the Rosetta array.
            for (int k = 1; k < log.ParametersInLog && k < LogConfigEntry::kWords; ++k) {
                const auto it = index_.find(log.Rosetta[static_cast<size_t>(k)]);
                const uint32_t value = it == index_.end() ? 0 : points_[it->second].value;
                // An id outside the catalogue still takes one byte, of value 0.
                const int width = it == index_.end() ? 1 : logWidth_[it->second];
                for (int b = 0; b < width; ++b)
                    values.push_back(static_cast<uint8_t>(value >> (8 * b)));
            }
            const Bytes frame = LogFrame(log.LogIDCode, token, values);
            logMemory.insert(logMemory.end(), frame.begin(), frame.end());
        }
    }
}

void AnalyzerModel::GenerateEventMemory(uint32_t firstToken, int count)
{
    eventMemory.clear();
    uint32_t token = firstToken;
    for (int i = 0; i < count; ++i, token = NextMinute(token)) {
        // Code and detail are single bytes and wrap: the record at i = 255 has code 0 and detail
        // 255.
        const Bytes record = EventRecord(token, static_cast<uint8_t>(1 + i), 0, static_cast<uint8_t>(i));
        eventMemory.insert(eventMemory.end(), record.begin(), record.end());
    }
}

namespace {

// The stored length of the record that starts at `at` (its start byte 0xDE), given how many
// data and CRC bytes follow the start byte, which can depend on the bytes read so far; an
// escaped 0xDE takes two bytes. A record cut off by the memory's end ends there.
template <class Remaining>
size_t StoredRecordLength(const Bytes &memory, size_t at, Remaining remaining)
{
    size_t i = at + 1;
    Bytes logical;
    // The expected count is asked for again on each pass, because a log frame reveals its length
    // only in its second byte. An event with one 0xDE among its nine bytes gives 1 + 9 + 1 = 11.
    while (i < memory.size() && logical.size() < remaining(logical)) {
        logical.push_back(memory[i]);
        i += memory[i] == 0xDE ? 2 : 1;
    }
    // When the memory ends on a 0xDE whose escape byte is cut off, i lands one past the end; the
    // minimum brings it back. The result is at least 1, so the loop in AppendBounded moves on.
    return std::min(i, memory.size()) - at;
}

// Appends a record to a memory of a fixed size (0: none); when it does not fit, the oldest
// whole records leave from the front first, as the analyzer overwrites them.
template <class Remaining>
void AppendBounded(Bytes &memory, size_t size, const Bytes &record, Remaining remaining)
{
    if (size != 0) {
        size_t drop = 0;
        // With a size of 30, three records of 10 bytes and a new one of 11, dropping one leaves 31
        // bytes, so a second goes too. The memory must begin at a record's start byte for this
        // walk to hold.
        while (drop < memory.size() && memory.size() - drop + record.size() > size)
            drop += StoredRecordLength(memory, drop, remaining);
        memory.erase(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(std::min(drop, memory.size())));
    }
    memory.insert(memory.end(), record.begin(), record.end());
}

} // namespace

void AnalyzerModel::AppendLog(const Bytes &frame)
{
    // Log id, L = 2 + payload size, the payload, then the CRC: L + 2 bytes after the start.
    AppendBounded(logMemory, logMemorySize, frame,
                  [](const Bytes &read) { return read.size() < 2 ? size_t{2} : size_t{read[1]} + 2; });
}

void AnalyzerModel::AppendEvent(const Bytes &record)
{
    // Time token, code, sub-code, detail and the CRC: nine bytes after the start.
    AppendBounded(eventMemory, eventMemorySize, record, [](const Bytes &) { return size_t{9}; });
}

Answer AnalyzerModel::Handle(const Bytes &request)
{
    // The first byte counts the whole request, itself included.
    if (request.size() < 2 || request[0] != request.size())
        return kRefused;
    const uint8_t type = request[1];
    // Set before Dispatch, because Data puts it into the header of each reply.
    replyType_ = static_cast<uint8_t>(type + 1);
    // Cleared for each request, since only ReadBatch and ReadMemory set it and Shorten would
    // otherwise use an earlier reply's count.
    counted_ = 0;
    Answer answer = Dispatch(type, request);
    if (answer.error || answer.silent)
        return answer;
    if (shortReplies)
        Shorten(answer.block);
    // The change comes last, on the block as it would be sent; the length byte is not computed
    // again afterwards.
    if (auto it = alter.find(type); it != alter.end())
        it->second(answer.block);
    return answer;
}

void AnalyzerModel::Shorten(Bytes &block) const
{
    size_t keep = counted_;
    // Without a count, trailing zeros are dropped down to the two header bytes: 08 02 05 00 07 00
    // 00 00 becomes 05 02 05 00 07. Replies whose data may truly end in zeros set counted_ so that
    // those stay.
    if (keep == 0) {
        keep = block.size();
        while (keep > 2 && block[keep - 1] == 0)
            --keep;
    }
    block.resize(keep);
    block[0] = static_cast<uint8_t>(keep);
}

Answer AnalyzerModel::Ack(std::initializer_list<uint8_t> payload) const
{
    return Data(payload.begin(), payload.size());
}

// The length byte includes the header, so a payload can have at most 253 bytes.
Answer AnalyzerModel::Data(const uint8_t *payload, size_t size) const
{
    Answer a;
    a.block.resize(2 + size);
    a.block[0] = static_cast<uint8_t>(2 + size);
    a.block[1] = replyType_;
    if (size)
        std::memcpy(&a.block[2], payload, size);
    return a;
}

uint32_t AnalyzerModel::FlashValueOf(uint16_t id) const
{
    const int index = IndexOf(id);
    // Before the first flash write the copy is empty, and each id gives 0.
    return index >= 0 && static_cast<size_t>(index) < flash.size() ? flash[static_cast<size_t>(index)] : 0;
}

Answer AnalyzerModel::Dispatch(uint8_t type, const Bytes &r)
{
    const size_t length = r.size();
    switch (type) {
    case 0x01:
        return length == 4 ? ReadPoint(r) : kRefused;
    case 0x04:
        return length == 8 ? WritePoint(r) : kRefused;
    case 0x06:
        return WriteText(r);
    case 0x08:
        if (length != 2)
            return kRefused;
        ++flashWrites;
        // The copy takes every point, texts included, so that its indexes match points_; the texts
        // themselves are not copied.
        flash.clear();
        for (const Point &p : points_)
            flash.push_back(p.value);
        // Sets how many of the following 0x0A polls answer busy.
        flashBusy_ = flashBusyPolls;
        return Ack();
    case 0x0A:
        return length == 2 ? BusyPoll(flashBusy_) : kRefused;
    case 0x0C:
        if (length != 2)
            return kRefused;
        ++defaultsRestored;
        // Only the points go back to their defaults; the flash copy, the logs and the tables stay.
        RestoreDefaults();
        return Ack();
    case 0x0E:
        if (length != 2)
            return kRefused;
        ++reboots;
        return Ack();
    case 0x12:
        return length == 2 ? Data(modbusProfile.data(), modbusProfile.size()) : kRefused;
    case 0x14: {
        if (length != 4 || U16(r, 2) >= modbusEntries.size())
            return kRefused;
        uint8_t payload[7] = {r[2], r[3]};
        std::memcpy(payload + 2, modbusEntries[U16(r, 2)].data(), 5);
        return Data(payload, sizeof payload);
    }
    case 0x16:
        if (length != 19)
            return kRefused;
        std::memcpy(modbusProfile.data(), &r[2], modbusProfile.size());
        return Ack();
    case 0x18:
        if (length != 9 || U16(r, 2) >= modbusEntries.size())
            return kRefused;
        std::memcpy(modbusEntries[U16(r, 2)].data(), &r[4], 5);
        return Ack({r[2], r[3]});
    case 0x24: {
        if (length != 3 || r[2] >= logConfig.size())
            return kRefused;
        const auto bytes = logConfig[r[2]].ToBytes();
        return Data(bytes.data(), bytes.size());
    }
    case 0x26:
        if (length != 2 + LogConfigEntry::kSize || r[2] >= logConfig.size())
            return kRefused;
        // This refusal is an ordinary block that carries the request's own type instead of type +
        // 1, so unlike kRefused it still passes through Shorten and alter.
        if (refuseLogConfig[r[2]]) {
            replyType_ = type;
            return Ack();
        }
        // r[2] is both the log's number and the first byte of the stored entry.
        logConfig[r[2]] = LogConfigEntry::FromBytes(&r[2]);
        return Ack();
    case 0x28:
        return length == 7 ? ReadMemory(logMemory, r, LogMemorySize()) : kRefused;
    case 0x2A: {
        if (length != 2)
            return kRefused;
        uint8_t payload[12] = {};
        // The first four payload bytes stay 0. A reported size, when set, replaces the real one in
        // this answer only; reads still go by the real size.
        PutU32(payload + 4, reportedLogBytes.value_or(static_cast<uint32_t>(LogMemorySize())));
        PutU32(payload + 8, reportedEventBytes.value_or(static_cast<uint32_t>(EventMemorySize())));
        return Data(payload, sizeof payload);
    }
    case 0x2C:
        return length == 7 ? ReadMemory(eventMemory, r, EventMemorySize()) : kRefused;
    case 0x2E:
        return length == 207 ? WriteImageBlock(r) : kRefused;
    case 0x30:
        return length == 2 ? BusyPoll(imageBusy_) : kRefused;
    case 0x32:
        // Two header bytes, the count and twenty two-byte indexes: the request has this length
        // even when fewer points are asked for.
        return length == 43 ? ReadBatch(r) : kRefused;
    case 0x34:
        if (length != 2)
            return kRefused;
        eventMemory.clear();
        return Ack();
    case 0x36:
        if (length != 2)
            return kRefused;
        logMemory.clear();
        return Ack();
    case 0x3A:
        return length == 7 ? ReadMemory(image, r, image.size()) : kRefused;
    case 0x3C:
        return length == 2 ? Data(sequencer.data(), sequencer.size()) : kRefused;
    case 0x3E:
        if (length != 2 + sequencer.size())
            return kRefused;
        std::memcpy(sequencer.data(), &r[2], sequencer.size());
        return Ack();
    case 0x40:
        return length == 2 ? Data(timers.data(), timers.size()) : kRefused;
    case 0x42:
        if (length != 2 + timers.size())
            return kRefused;
        std::memcpy(timers.data(), &r[2], timers.size());
        return Ack();
    default:
        return kRefused;
    }
}

Answer AnalyzerModel::ReadPoint(const Bytes &r)
{
    const uint16_t index = U16(r, 2);
    if (index >= points_.size())
        return kRefused;
    const Point &p = points_[index];
    if (p.text) {
        uint8_t payload[3 + kMaxText] = {r[2], r[3], static_cast<uint8_t>(p.textValue.size())};
        std::memcpy(payload + 3, p.textValue.data(), p.textValue.size());
        return Data(payload, 3 + p.textValue.size());
    }
    uint8_t payload[6] = {r[2], r[3]};
    // A number goes out as four bytes whatever the point's width, unlike in ReadBatch.
    PutU32(payload + 2, p.value);
    return Data(payload, sizeof payload);
}

Answer AnalyzerModel::WritePoint(const Bytes &r)
{
    const uint16_t index = U16(r, 2);
    if (index >= points_.size() || points_[index].text || !points_[index].writable)
        return kRefused;
    SetValue(index, U32(r, 4));
    // Must follow SetValue, as it acts on the stored value. It may undo the write: a relay
    // switched on outside direct control goes back to 0, and the request is still acknowledged.
    DirectControl(index);
    return Ack();
}

Answer AnalyzerModel::WriteText(const Bytes &r)
{
    if (r.size() < 5)
        return kRefused;
    const uint16_t index = U16(r, 2);
    const size_t n = r[4];
    if (r.size() != 5 + n || n > kMaxText || index >= points_.size() || !points_[index].text
        || !points_[index].writable)
        return kRefused;
    points_[index].textValue.assign(reinterpret_cast<const char *>(&r[5]), n);
    return Ack();
}

Answer AnalyzerModel::ReadBatch(const Bytes &r)
{
    const int count = r[2];
    if (count > 20)
        return kRefused;
    // One count byte and room for twenty values of four bytes.
    uint8_t payload[81] = {static_cast<uint8_t>(count)};
    size_t at = 1;
    for (int i = 0; i < count; ++i) {
        const uint16_t index = U16(r, 3 + 2 * static_cast<size_t>(i));
        if (index >= points_.size() || points_[index].text)
            return kRefused;
        const Point &p = points_[index];
        // Values are packed by their own widths with nothing between them, so the receiver must
        // know each point's type to split them.
        for (int b = 0; b < p.width; ++b)
            payload[at++] = static_cast<uint8_t>(p.value >> (8 * b));
    }
    // Two points of widths 4 and 2 leave at = 7, so 9 bytes count. The reply itself keeps its full
    // size, filled with zeros, unless Shorten cuts it.
    counted_ = 2 + at;
    return Data(payload, sizeof payload);
}

Answer AnalyzerModel::ReadMemory(const Bytes &memory, const Bytes &r, size_t size)
{
    const uint32_t offset = U32(r, 2);
    const size_t count = r[6];
    if (count > kBlockData)
        return kRefused;
    // Stays silent from the chosen 200-byte block onwards, to act out a lost link; a negative
    // number turns this off. The image is told apart by its address and is never dropped.
    if (dropAtBlock >= 0 && offset / kBlockData >= static_cast<uint32_t>(dropAtBlock) && &memory != &image)
        return Answer{false, {}, true};
    uint8_t payload[5 + kBlockData] = {};
    std::memcpy(payload, &r[2], 4);
    const size_t available = offset < size ? size - offset : 0;
    const size_t n = std::min(count, available);
    payload[4] = static_cast<uint8_t>(n);
    // size is the memory's extent and memory.size() what has been written; the rest reads as 0xFF.
    // With 150 bytes written of 1000, a read of 200 at offset 100 gives 50 stored bytes and 150 of
    // 0xFF. An offset past the extent is answered with a count of 0.
    const size_t held = offset < memory.size() ? std::min(n, memory.size() - offset) : 0;
    if (held)
        std::memcpy(payload + 5, memory.data() + offset, held);
    std::fill(payload + 5 + held, payload + 5 + n, uint8_t{0xFF});
    counted_ = 2 + 5 + n;
    return Data(payload, sizeof payload);
}

Answer AnalyzerModel::WriteImageBlock(const Bytes &r)
{
    const uint32_t address = U32(r, 2);
    const size_t count = r[6];
    // Compared by subtraction, after the address is known to be within the capacity, so that no
    // sum can overflow.
    if (count > kBlockData || address > imageCapacity || count > imageCapacity - address)
        return kRefused;
    // The image only grows, so blocks may come in any order or be written again.
    if (image.size() < address + count)
        image.resize(address + count);
    if (count)  // an empty image has no data pointer to copy to
        std::memcpy(image.data() + address, &r[7], count);
    imageBusy_ = imageBusyPolls;
    return Ack({r[2], r[3], r[4], r[5], r[6]});
}

Answer AnalyzerModel::BusyPoll(int &remaining)
{
    // Reads the counter before lowering it: a count of 2 answers 1, 1 and then 0 until it is set
    // again.
    const bool busy = remaining > 0;
    if (busy)
        --remaining;
    return Ack({static_cast<uint8_t>(busy ? 1 : 0)});
}

} // namespace sim
