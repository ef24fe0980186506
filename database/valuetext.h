#pragma once
// Value texts of points: how numbers and booleans are parsed from and formatted to the
// texts that controls, pages, commands and files exchange. Always the C locale ('.' as
// decimal point), whatever the user's locale.
#include <cstdint>
#include <string>

namespace valuetext {

// Optional leading blanks, an optional sign and the leading decimal digits; 0 when the
// text does not begin with a number. Digits beyond 64 bits wrap, so taking the result at
// a narrower width keeps the low bits of the number written ("4294967295" at 32 bits is
// 0xFFFFFFFF, "-1" at 16 bits is 0xFFFF).
int64_t ParseInteger(const std::string &text);

// The same reading without wrapping: true and the number when the text's leading integer
// lies within low to high; false when it lies outside (however many digits it has).
bool ParseIntegerInRange(const std::string &text, int64_t low, int64_t high, int64_t &value);

// Optional leading blanks, then a decimal number with optional sign, fraction and
// exponent, read as a single-precision value; 0 when the text does not begin with one.
float ParseSingle(const std::string &text);

// The shortest text that reads back to the same single-precision value, in the look of
// "%g" ("0.1", "25.5", "1e-05"); seven-digit values keep all their digits ("1234567").
std::string FormatSingle(float value);

// False for exactly "False", "false", "FALSE", "F", "f", "0" and the empty text; true
// for any other text.
bool ParseBool(const std::string &text);
inline const char *FormatBool(bool value) { return value ? "True" : "False"; }

} // namespace valuetext
