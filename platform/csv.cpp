/*
 * Turns one text into a CSV field in two steps: the apostrophe guard first, then quoting of the
 * guarded text.
 */
#include "csv.h"

#include "convert.h"

namespace platform {

std::string CsvField(std::string_view text, char delimiter)
{
    std::string field;
    const bool formulaStart = !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos;
    if (formulaStart && DecimalNumberLength(text.data(), text.data() + text.size()) != text.size())
        field += '\'';
    field += text;
    const bool blankAtEnd = !field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t'
                                               || field.back() == '\t');
    // A single CR or LF is enough to force quoting.
    if (field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos && !blankAtEnd)
        return field;
    std::string quoted = "\"";
    // Each inner quote is written twice: a"b comes out as "a""b".
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace platform
