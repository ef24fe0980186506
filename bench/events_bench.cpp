// Parsing and sorting a full event memory as the Events page does after a download: the
// records a minute apart but stored out of order, with stretches of equal tokens.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/benchmain.h"
#include "logs/auditparser.h"
#include "requests_model.h"

namespace {

std::vector<uint8_t> EventMemory(int records)
{
    std::vector<uint8_t> image;
    for (int i = 0; i < records; ++i) {
        // Every fourth record repeats its predecessor's token; the rest wrap around.
        const uint32_t token = 0x10000000u + static_cast<uint32_t>(((i * 7919) % records) / (i % 4 == 0 ? 2 : 1));
        const auto record = sim::AnalyzerModel::EventRecord(token, static_cast<uint8_t>(i % 12),
                                                            static_cast<uint8_t>(i % 125), static_cast<uint8_t>(i % 2));
        image.insert(image.end(), record.begin(), record.end());
    }
    return image;
}

void BM_ParseEventMemory(benchmark::State &state)
{
    const std::vector<uint8_t> image = EventMemory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TAuditParser parser;
        parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
        benchmark::DoNotOptimize(parser.Records().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_ParseEventMemory)->Arg(1000)->Arg(6500);

} // namespace

int main(int argc, char **argv) { return benchmain::Run(argc, argv); }
