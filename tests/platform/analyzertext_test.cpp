// The analyzer's code page: every byte reads as one character and writes back as it came;
// a character the code page lacks is named and refused, never replaced.
#include <gtest/gtest.h>

#include "platform/analyzertext.h"

namespace {

using platform::AnalyzerTextToUtf8;
using platform::CharacterTheAnalyzerCannotHold;
using platform::Utf8ToAnalyzerText;

TEST(AnalyzerText, EveryByteReadsAsOneCharacterAndWritesBackAsItCame)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = AnalyzerTextToUtf8(all);
    EXPECT_EQ(QString::fromStdString(utf8).size(), 255);
    std::string back;
    ASSERT_TRUE(Utf8ToAnalyzerText(utf8, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(AnalyzerTextToUtf8("Z\xFCrich \x80\x96\x9F"), "Zürich €–Ÿ");
}

TEST(AnalyzerText, ACharacterTheCodePageLacksIsNamedAndNothingIsConverted)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Zürich Süd", ""},   {"Œuvre “5” ‰", ""}, {"Łódź", "Ł"},          {"温度", "温"},
        {"pump 😀", "😀"},     {"\u0080", "\u0080"}, // byte 0x80 is the euro sign, not U+0080
        {"bad \xFC" " byte", "\uFFFD"},                  // not UTF-8
    };
    for (const auto &[text, unheld] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CharacterTheAnalyzerCannotHold(text), QString::fromUtf8(unheld));
        std::string bytes = "kept";
        EXPECT_EQ(Utf8ToAnalyzerText(text, bytes), *unheld == 0);
        if (*unheld != 0) {
            EXPECT_EQ(bytes, "kept");
        }
    }
}

} // namespace
