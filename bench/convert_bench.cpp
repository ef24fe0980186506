// Value-text conversions run for every point of a synchronisation and every file load.
#include <benchmark/benchmark.h>

#include "bench/benchmain.h"
#include "platform/convert.h"

static void BM_SingleToStr(benchmark::State &state)
{
    float f = 0.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::SingleToStr(f));
        f += 0.37f;
    }
}
BENCHMARK(BM_SingleToStr);

static void BM_StrToFloat(benchmark::State &state)
{
    const QString text = QStringLiteral("1234.5678");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::StrToFloat(text));
}
BENCHMARK(BM_StrToFloat);

int main(int argc, char **argv) { return benchmain::Run(argc, argv); }
