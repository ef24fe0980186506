#pragma once
// The analyzer's 8-bit texts (site, location, stream and component names). The analyzer
// keeps each character in one byte of the Western Windows code page (1252), the code
// page of the desktops that have always written its texts; inside the program every text
// is UTF-8. The point codec converts at the link, once in each direction.
#include <QString>
#include <string>
#include <string_view>

#include "platform_export.h"

namespace platform {

// The analyzer's bytes as UTF-8. The five bytes the code page leaves unassigned read as
// the control characters of the same number, so every byte writes back as it came.
PLATFORM_API std::string AnalyzerTextToUtf8(std::string_view bytes);

// The first character of a UTF-8 text that the analyzer's code page cannot hold (also the
// replacement character for bytes that are not UTF-8); empty when it can hold them all.
PLATFORM_API QString CharacterTheAnalyzerCannotHold(std::string_view utf8);

// The UTF-8 text in the analyzer's bytes; false, with bytes untouched, when the text
// holds a character the code page cannot hold. Nothing is ever replaced by "?".
PLATFORM_API bool Utf8ToAnalyzerText(std::string_view utf8, std::string &bytes);

} // namespace platform
