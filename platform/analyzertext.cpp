#include "platform/analyzertext.h"

#include <QList>
#include <array>
#include <utility>

namespace platform {

namespace {

// Bytes 0x80 to 0x9F of the code page; the unassigned ones stand for themselves.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of a character, or -1 when the code page has none.
int ByteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Every character of the text as bytes; false, with the first character the code page
// cannot hold in unheld, when there is one.
bool Encode(std::string_view utf8, std::string &bytes, QString &unheld)
{
    const QList<uint> characters = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    bytes.clear();
    bytes.reserve(static_cast<size_t>(characters.size()));
    for (const char32_t c : characters) {
        const int byte = ByteOf(c);
        if (byte < 0) {
            unheld = QString::fromUcs4(&c, 1);
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    return true;
}

} // namespace

std::string AnalyzerTextToUtf8(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        // Every character of the code page lies in the basic plane: one UTF-16 unit.
        text += QChar(static_cast<char16_t>(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte));
    }
    return text.toStdString();
}

QString CharacterTheAnalyzerCannotHold(std::string_view utf8)
{
    std::string bytes;
    QString unheld;
    Encode(utf8, bytes, unheld);
    return unheld;
}

bool Utf8ToAnalyzerText(std::string_view utf8, std::string &bytes)
{
    std::string encoded;
    QString unheld;
    if (!Encode(utf8, encoded, unheld))
        return false;
    bytes = std::move(encoded);
    return true;
}

} // namespace platform
