#pragma once
// One field of a CSV file, as spreadsheets read it (RFC 4180).
#include <string>
#include <string_view>

#include "platform_export.h"

namespace platform {

// The field for a UTF-8 text: a text that a spreadsheet would take for a formula (it begins
// with '=', '+', '-' or '@' and is not a number) gets the usual leading apostrophe, so that
// opening the file never evaluates it; then the field is quoted, with its quotes doubled,
// when it holds the delimiter, a quote or a line break, or begins or ends with a blank.
PLATFORM_API std::string CsvField(std::string_view text, char delimiter = ',');

} // namespace platform
