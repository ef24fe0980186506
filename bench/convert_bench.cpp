// Value-text conversions run for every point of a synchronisation and every file load.
// Each benchmark checks what it converted: the texts read back to the values fed in, the
// values are those the texts hold.
#include <benchmark/benchmark.h>
#include <charconv>
#include <string>

#include "bench/benchmain.h"
#include "platform/convert.h"

namespace {

// The single-precision value a text holds (C locale, as the program writes it); false when
// the text is not a number from end to end.
bool ReadSingle(const QString &text, float &value)
{
    const std::string bytes = text.toStdString();
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    return error == std::errc() && end == bytes.data() + bytes.size();
}

void BM_SingleToStr(benchmark::State &state)
{
    float f = 0.1f;
    float last = f;
    QString text;
    for (auto _ : state) {
        text = platform::SingleToStr(f);
        benchmark::DoNotOptimize(text);
        last = f;
        f += 0.37f;
    }
    // The text of the last value converted reads back to that value.
    float back = 0;
    if (!ReadSingle(text, back) || back != last)
        state.SkipWithError("SingleToStr's text does not read back to the value converted");
}
BENCHMARK(BM_SingleToStr);

// Texts as the analyzer's point values come, with the values they hold.
struct Case {
    QString text;
    double value;
};

void BM_StrToFloat(benchmark::State &state)
{
    const Case cases[] = {
        {QStringLiteral("1234.5678"), 1234.5678}, {QStringLiteral("-0.0025"), -0.0025},
        {QStringLiteral("6.02e23"), 6.02e23},     {QStringLiteral("42"), 42.0},
    };
    constexpr size_t count = std::size(cases);
    size_t next = 0;
    int64_t wrong = 0;
    for (auto _ : state) {
        const Case &c = cases[next];
        const double value = platform::StrToFloat(c.text);
        benchmark::DoNotOptimize(value);
        wrong += value != c.value ? 1 : 0;
        next = next + 1 == count ? 0 : next + 1;
    }
    if (wrong > 0)
        state.SkipWithError("StrToFloat gave a value other than the text's");
}
BENCHMARK(BM_StrToFloat);

} // namespace

int main(int argc, char **argv) { return benchmain::Run(argc, argv); }
