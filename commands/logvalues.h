#pragma once
// The values of one archive record. A record holds the values of its own log only: at most
// the seven columns a log has, however many logs there are. They are addressed as the
// analyzer lays its logs out, log x 8 + column, so that the value of point j of log n is
// index n x 8 + j; an index of another log, or a column never set, reads as "".
//
// A value is held as a number when that number's FloatToStr text is exactly the value's
// text: every value the analyzer logs (whole numbers and single-precision floats), and such
// texts read from an archive file. Any other text ("3.0", "=1+2", a value with blanks) is
// held as it is, short ones inside the record. The text a value gives back is always the
// one it was set with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/convert.h"

class LogRecordValues {
public:
    static constexpr size_t kColumnsPerLog = 8;  // of the addressing: log x 8 + column
    static constexpr size_t kColumns = 7;        // columns of one log
    static constexpr size_t kAddressable = 47;   // indexes of logs 0 to 5

    LogRecordValues() = default;
    LogRecordValues(const LogRecordValues &other);
    LogRecordValues(LogRecordValues &&other) noexcept;
    LogRecordValues &operator=(const LogRecordValues &other);
    LogRecordValues &operator=(LogRecordValues &&other) noexcept;
    ~LogRecordValues();

    // The log whose columns these are; -1 before a value was set.
    int Log() const { return log_ == kNoLog ? -1 : log_; }

    bool Empty(size_t index) const;
    std::string Text(size_t index) const;
    // Appends the value's text to out.
    void AppendText(size_t index, std::string &out) const;
    // The value when it is held as a number: the number its text reads as.
    bool Number(size_t index, double &value) const;

    // Sets the value from its text; an empty text clears it. The values belong to one log:
    // an index of another log than the one set first, or one that is no column (n x 8 + 7,
    // beyond 46), throws std::out_of_range.
    void Set(size_t index, std::string_view text);
    // Sets the value shown as FloatToStr shows the number.
    void SetNumber(size_t index, double value);

    // The values as an array of texts addressed as above, and element access in that
    // addressing: reading gives the text, assigning a text sets it.
    class Reference {
    public:
        Reference(LogRecordValues &values, size_t index) : values_(values), index_(index) {}
        Reference(const Reference &) = default;
        Reference &operator=(std::string_view text)
        {
            values_.Set(index_, text);
            return *this;
        }
        Reference &operator=(const Reference &other) { return *this = std::string_view(std::string(other)); }
        operator std::string() const { return values_.Text(index_); }
        bool empty() const { return values_.Empty(index_); }
        friend bool operator==(const Reference &a, std::string_view b) { return a.values_.Text(a.index_) == b; }
        friend std::ostream &operator<<(std::ostream &out, const Reference &r);

    private:
        LogRecordValues &values_;
        size_t index_;
    };
    Reference operator[](size_t index) { return Reference(*this, index); }
    std::string operator[](size_t index) const { return Text(index); }
    static constexpr size_t size() { return kAddressable; }
    operator std::array<std::string, kAddressable>() const;

private:
    static constexpr uint8_t kNoLog = 0xFF;
    // Kind of a column: nothing, a number, a text on the heap, or kShort + n for a text of
    // n (1 to 8) bytes held in the cell itself.
    enum : uint8_t { kNone = 0, kNumber = 1, kLong = 2, kShort = 3 };
    union Cell {
        double number;
        char text[8];
        char *heap;  // a uint32_t length, then the bytes
    };

    // The column of index, or -1 when the index holds no value of these values' log.
    int Column(size_t index) const;
    // The column of index for a new value (setting the log on the first one); throws.
    size_t ColumnToSet(size_t index);
    std::string_view TextOf(size_t column, char (&scratch)[platform::kFloatTextMax]) const;
    void Clear(size_t column);
    void CopyFrom(const LogRecordValues &other);

    uint8_t log_ = kNoLog;
    std::array<uint8_t, kColumns> kinds_{};
    std::array<Cell, kColumns> cells_{};
};
