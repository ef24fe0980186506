#pragma once
// The rules of each point value type: how the value is formatted to text, parsed from an
// edit, an assignment or a file load, and read from and written to the analyzer.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "database/commdbpointfacade.h"
#include "database/valuetext.h"

namespace pointtraits {

template <class V>
void FormatDecimal(V value, std::string &out)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.assign(buf, res.ptr);
}

// The bit rule of the bit-set points: a value with exactly one bit set sets that bit, the
// complement of exactly one bit clears it, anything else replaces the whole value.
template <class U>
U ApplyBitRule(U pending, U value)
{
    static_assert(std::is_unsigned_v<U>);
    if (std::popcount(value) == 1)
        return static_cast<U>(pending | value);
    if (std::popcount(static_cast<U>(~value)) == 1)
        return static_cast<U>(pending & value);
    return value;
}

// The integer of text when it lies within low to high; std::out_of_range naming the text and
// the range otherwise.
inline int64_t IntegerWithin(const std::string &text, int64_t low, int64_t high)
{
    int64_t value = 0;
    if (!valuetext::ParseIntegerInRange(text, low, high, value))
        throw std::out_of_range("the value \"" + text + "\" is outside the range " + std::to_string(low) + " to " +
                                std::to_string(high) + " that the point holds");
    return value;
}

// Integer points: decimal texts. An edit or a file load outside the point's width or sign
// is refused (std::out_of_range), never narrowed; the analyzer's replies keep the low bits
// of the number, as the analyzer's own texts need (a 32-bit value read back signed).
template <class V, V (CommDBPointFacade::*ReadOp)(uint16_t), void (CommDBPointFacade::*WriteOp)(uint16_t, V)>
struct Integer {
    using Value = V;
    static bool Differ(V a, V b) { return a != b; }
    static void Format(V value, std::string &out) { FormatDecimal(value, out); }
    static V Parse(const std::string &text) { return static_cast<V>(valuetext::ParseInteger(text)); }
    static V Within(const std::string &text)
    {
        return static_cast<V>(IntegerWithin(text, std::numeric_limits<V>::min(), std::numeric_limits<V>::max()));
    }
    static V Edit(V, const std::string &text) { return Within(text); }
    static V Assign(const std::string &text) { return Parse(text); }
    static V Load(const std::string &text) { return Within(text); }
    static V Read(CommDBPointFacade &codec, uint16_t index, V) { return (codec.*ReadOp)(index); }
    static void Write(CommDBPointFacade &codec, uint16_t index, V value) { (codec.*WriteOp)(index, value); }
};

struct U32 : Integer<uint32_t, &CommDBPointFacade::ReadU32, &CommDBPointFacade::WriteU32> {};
struct U16 : Integer<uint16_t, &CommDBPointFacade::ReadU16, &CommDBPointFacade::WriteU16> {};
struct U8 : Integer<uint8_t, &CommDBPointFacade::ReadU8, &CommDBPointFacade::WriteU8> {};
struct S32 : Integer<int32_t, &CommDBPointFacade::ReadS32, &CommDBPointFacade::WriteS32> {};
struct S16 : Integer<int16_t, &CommDBPointFacade::ReadS16, &CommDBPointFacade::WriteS16> {};
struct S8 : Integer<int8_t, &CommDBPointFacade::ReadS8, &CommDBPointFacade::WriteS8> {};
// Baud-rate points hold the analyzer's 8-bit baud-rate code.
struct Baud : U8 {};

struct Float {
    using Value = float;
    // Two not-a-number values count as equal; a number and not-a-number differ.
    static bool Differ(float a, float b) { return a < b || a > b || std::isnan(a) != std::isnan(b); }
    static void Format(float value, std::string &out) { out = valuetext::FormatSingle(value); }
    static float Edit(float, const std::string &text) { return valuetext::ParseSingle(text); }
    static float Assign(const std::string &text) { return valuetext::ParseSingle(text); }
    static float Load(const std::string &text) { return valuetext::ParseSingle(text); }
    static float Read(CommDBPointFacade &codec, uint16_t index, float) { return codec.ReadFloat(index); }
    static void Write(CommDBPointFacade &codec, uint16_t index, float value) { codec.WriteFloat(index, value); }
};

struct Bool {
    using Value = bool;
    static bool Differ(bool a, bool b) { return a != b; }
    static void Format(bool value, std::string &out) { out = valuetext::FormatBool(value); }
    static bool Edit(bool, const std::string &text) { return valuetext::ParseBool(text); }
    static bool Assign(const std::string &text) { return valuetext::ParseBool(text); }
    static bool Load(const std::string &text) { return valuetext::ParseBool(text); }
    static bool Read(CommDBPointFacade &codec, uint16_t index, bool) { return codec.ReadBool(index); }
    static void Write(CommDBPointFacade &codec, uint16_t index, bool value) { codec.WriteBool(index, value); }
};

struct Text {
    using Value = std::string;
    static bool Differ(const std::string &a, const std::string &b) { return a != b; }
    static void Format(const std::string &value, std::string &out) { out = value; }
    static std::string Edit(const std::string &, const std::string &text) { return text; }
    static std::string Assign(const std::string &text) { return text; }
    static std::string Load(const std::string &text) { return text; }
    static std::string Read(CommDBPointFacade &codec, uint16_t index, const std::string &committed)
    {
        std::string text = committed;
        codec.ReadText(index, text);
        return text;
    }
    static void Write(CommDBPointFacade &codec, uint16_t index, const std::string &value) { codec.WriteText(index, value); }
};

// 16-bit bit set: "%d" of the unsigned value.
struct Bits16 : U16 {
    static uint16_t Edit(uint16_t pending, const std::string &text) { return ApplyBitRule(pending, Parse(text)); }
};

// 32-bit bit set: "%d" of the value taken as signed, so bit 31 gives a negative text;
// edits read the text modulo 2^32, so "4294967294" and "-2" both clear bit 0. A file load
// takes either spelling of the 32 bits and refuses a number that needs more.
struct Bits32 : U32 {
    static void Format(uint32_t value, std::string &out) { FormatDecimal(static_cast<int32_t>(value), out); }
    static uint32_t Edit(uint32_t pending, const std::string &text) { return ApplyBitRule(pending, Parse(text)); }
    static uint32_t Load(const std::string &text)
    {
        return static_cast<uint32_t>(
            IntegerWithin(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()));
    }
};

// 8-bit bit set: its text is one character whose code is the value. Edits apply the bit
// rule to the code of the text's first character and otherwise read the text as a decimal
// number; an assignment takes the first character's code, a file load a decimal number.
struct Bits8 : U8 {
    static uint8_t FirstCode(const std::string &text) { return text.empty() ? 0 : static_cast<uint8_t>(text[0]); }
    static void Format(uint8_t value, std::string &out) { out.assign(value ? 1 : 0, static_cast<char>(value)); }
    static uint8_t Edit(uint8_t pending, const std::string &text)
    {
        const uint8_t code = FirstCode(text);
        if (std::popcount(code) == 1 || std::popcount(static_cast<uint8_t>(~code)) == 1)
            return ApplyBitRule(pending, code);
        return Parse(text);
    }
    static uint8_t Assign(const std::string &text) { return FirstCode(text); }
};

} // namespace pointtraits
