/*
 * Stores the column texts of one log record compactly: a text that a double reproduces exactly is
 * kept as that double, a short one inside the cell and a longer one in a heap block. The kind of a
 * column says which form its cell has, so kind and cell must change together. Writes go through
 * Set, which ties the record to the log of its first index and picks the form. Reads map the index
 * to a column and rebuild the text, giving an empty one for another log's index.
 */
#include "commands/logvalues.h"

#include <charconv>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace {

// A whole number as FloatToStr writes one: no sign but '-', no leading zero, at most 15
// digits (every such number is exact in a double and printed without an exponent).
bool PlainWholeNumber(std::string_view text, double &value)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // A lone "0" passes, while "007" and "-0" do not, because the digits alone could not bring
    // those texts back. The limit of 15 digits also keeps the sum below from overflowing.
    if (digits.empty() || digits.size() > 15 || (digits.front() == '0' && (digits.size() > 1 || negative)))
        return false;
    int64_t whole = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        whole = whole * 10 + (c - '0');
    }
    value = static_cast<double>(negative ? -whole : whole);
    return true;
}

// The number whose FloatToStr text is exactly text, when there is one.
bool ExactNumber(std::string_view text, double &value)
{
    if (PlainWholeNumber(text, value))
        return true;
    const char first = text.empty() ? ' ' : text.front();
    if (!((first >= '0' && first <= '9') || first == '-' || first == 'N' || first == 'I'))
        return false;
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    // Parsing alone is not enough: "007" parses as 7 but prints as "7", so it is refused and stays
    // a text.
    char shown[platform::kFloatTextMax];
    if (std::string_view(shown, platform::FloatToChars(number, shown)) != text)
        return false;
    value = number;
    return true;
}

} // namespace

LogRecordValues::LogRecordValues(const LogRecordValues &other)
{
    CopyFrom(other);
}

LogRecordValues::LogRecordValues(LogRecordValues &&other) noexcept
    : log_(other.log_), kinds_(other.kinds_), cells_(other.cells_)
{
    // The heap blocks now belong to this object; without this the destructor of other would delete
    // them a second time.
    other.kinds_.fill(kNone);
    other.log_ = kNoLog;
}

LogRecordValues &LogRecordValues::operator=(const LogRecordValues &other)
{
    if (this != &other) {
        // The copy is made first, so if memory runs out this record keeps its old values.
        LogRecordValues copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LogRecordValues &LogRecordValues::operator=(LogRecordValues &&other) noexcept
{
    if (this != &other) {
        for (size_t c = 0; c < kColumns; ++c)
            Clear(c);
        log_ = other.log_;
        kinds_ = other.kinds_;
        cells_ = other.cells_;
        other.kinds_.fill(kNone);
        other.log_ = kNoLog;
    }
    return *this;
}

LogRecordValues::~LogRecordValues()
{
    for (size_t c = 0; c < kColumns; ++c)
        Clear(c);
}

void LogRecordValues::CopyFrom(const LogRecordValues &other)
{
    // Overwrites the cells without freeing them, so the target must own no heap blocks yet. Long
    // columns briefly share the source's pointer until the loop gives them their own block.
    log_ = other.log_;
    kinds_ = other.kinds_;
    cells_ = other.cells_;
    for (size_t c = 0; c < kColumns; ++c) {
        if (kinds_[c] != kLong)
            continue;
        uint32_t length = 0;
        std::memcpy(&length, other.cells_[c].heap, sizeof length);
        kinds_[c] = kNone;  // until the copy holds its own bytes
        cells_[c].heap = new char[sizeof length + length];
        std::memcpy(cells_[c].heap, other.cells_[c].heap, sizeof length + length);
        kinds_[c] = kLong;
    }
}

void LogRecordValues::Clear(size_t column)
{
    if (kinds_[column] == kLong)
        delete[] cells_[column].heap;
    kinds_[column] = kNone;
}

int LogRecordValues::Column(size_t index) const
{
    // With eight indexes per log, index 17 is column 1 of log 2, and gives -1 unless the record
    // holds log 2.
    if (log_ == kNoLog || index >= kAddressable || index / kColumnsPerLog != log_)
        return -1;
    const size_t column = index % kColumnsPerLog;
    return column < kColumns ? static_cast<int>(column) : -1;
}

size_t LogRecordValues::ColumnToSet(size_t index)
{
    if (index >= kAddressable || index % kColumnsPerLog >= kColumns)
        throw std::out_of_range("log value index " + std::to_string(index) + " is no column of a log");
    const auto log = static_cast<uint8_t>(index / kColumnsPerLog);
    // The first write fixes the log, even when the text is empty, and Clear does not release it.
    if (log_ == kNoLog)
        log_ = log;
    else if (log != log_)
        throw std::out_of_range("a record holds the values of one log only");
    return index % kColumnsPerLog;
}

bool LogRecordValues::Empty(size_t index) const
{
    const int column = Column(index);
    return column < 0 || kinds_[static_cast<size_t>(column)] == kNone;
}

// The view points into scratch, the cell or the heap block, so it is valid only while scratch
// lives and the column is unchanged. No terminating zero is stored.
std::string_view LogRecordValues::TextOf(size_t column, char (&scratch)[platform::kFloatTextMax]) const
{
    const uint8_t kind = kinds_[column];
    const Cell &cell = cells_[column];
    if (kind == kNumber)
        return {scratch, platform::FloatToChars(cell.number, scratch)};
    if (kind == kLong) {
        uint32_t length = 0;
        std::memcpy(&length, cell.heap, sizeof length);
        return {cell.heap + sizeof length, length};
    }
    // The kind carries the length of a short text: "ABC" is stored as kShort + 3.
    if (kind >= kShort)
        return {cell.text, static_cast<size_t>(kind - kShort)};
    return {};
}

std::string LogRecordValues::Text(size_t index) const
{
    std::string text;
    AppendText(index, text);
    return text;
}

void LogRecordValues::AppendText(size_t index, std::string &out) const
{
    const int column = Column(index);
    if (column < 0)
        return;
    char scratch[platform::kFloatTextMax];
    out += TextOf(static_cast<size_t>(column), scratch);
}

bool LogRecordValues::Number(size_t index, double &value) const
{
    const int column = Column(index);
    // A column held as text, such as "007", answers false and leaves value untouched.
    if (column < 0 || kinds_[static_cast<size_t>(column)] != kNumber)
        return false;
    value = cells_[static_cast<size_t>(column)].number;
    return true;
}

void LogRecordValues::Set(size_t index, std::string_view text)
{
    const size_t column = ColumnToSet(index);
    Cell cell{};
    uint8_t kind = kNone;
    if (text.empty()) {
        kind = kNone;
    } else if (ExactNumber(text, cell.number)) {
        kind = kNumber;
    } else if (text.size() <= sizeof cell.text) {
        std::memcpy(cell.text, text.data(), text.size());
        kind = static_cast<uint8_t>(kShort + text.size());
    } else {
        if (text.size() > UINT32_MAX)
            throw std::length_error("log value text too long");
        const auto length = static_cast<uint32_t>(text.size());
        cell.heap = new char[sizeof length + length];
        std::memcpy(cell.heap, &length, sizeof length);
        std::memcpy(cell.heap + sizeof length, text.data(), length);
        kind = kLong;
    }
    // The old value is freed only after the new cell is complete, so a failed allocation leaves
    // the column as it was, and text may even view the block being replaced.
    Clear(column);
    cells_[column] = cell;
    kinds_[column] = kind;
}

void LogRecordValues::SetNumber(size_t index, double value)
{
    char text[platform::kFloatTextMax];
    // Going through the text rounds to what FloatToChars prints, so Number may return a slightly
    // different double than the one given.
    Set(index, std::string_view(text, platform::FloatToChars(value, text)));
}

LogRecordValues::operator std::array<std::string, kAddressable>() const
{
    std::array<std::string, kAddressable> texts;
    for (size_t index = 0; index < kAddressable; ++index)
        texts[index] = Text(index);
    return texts;
}

std::ostream &operator<<(std::ostream &out, const LogRecordValues::Reference &r)
{
    return out << std::string(r);
}
