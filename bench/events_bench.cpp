// Parsing and sorting a full event memory as the Events page does after a download: the
// records a minute apart but stored out of order, every fourth repeating its predecessor's
// time token. The benchmark checks what it parsed: every record fed in, in token order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/benchmain.h"
#include "logs/auditparser.h"
#include "platform/timetoken.h"
#include "requests_model.h"

namespace {

struct EventMemory {
    std::vector<uint8_t> image;
    std::vector<uint32_t> tokens;  // of the records stored, in token order
};

EventMemory MakeEventMemory(int records)
{
    const platform::TDateTime first = platform::EncodeDateTime(2026, 12, 1);
    EventMemory memory;
    for (int i = 0; i < records; ++i) {
        // Minute (i * 7919) mod records: every minute once, in scrambled order.
        const int minute = (i * 7919) % records;
        const uint32_t token = i % 4 == 0 && i > 0 ? memory.tokens.back()
                                                   : platform::DateTimeToTimeToken(first + minute / 1440.0);
        const auto record = sim::AnalyzerModel::EventRecord(token, static_cast<uint8_t>(i % 12),
                                                            static_cast<uint8_t>(i % 125), static_cast<uint8_t>(i % 2));
        memory.image.insert(memory.image.end(), record.begin(), record.end());
        memory.tokens.push_back(token);
    }
    std::sort(memory.tokens.begin(), memory.tokens.end());
    return memory;
}

void BM_ParseEventMemory(benchmark::State &state)
{
    const EventMemory memory = MakeEventMemory(static_cast<int>(state.range(0)));
    TAuditParser parser;
    for (auto _ : state) {
        parser.Parse(memory.image.data(), static_cast<uint32_t>(memory.image.size()));
        benchmark::DoNotOptimize(parser.Records().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(memory.image.size()));
    // Every record parsed once, ordered by token.
    std::vector<uint32_t> parsed;
    for (const auto &record : parser.Records())
        parsed.push_back(record->Token);
    if (parsed != memory.tokens)
        state.SkipWithError("the parser did not give every record fed in, in token order");
}
BENCHMARK(BM_ParseEventMemory)->Arg(1000)->Arg(6500);

} // namespace

int main(int argc, char **argv) { return benchmain::Run(argc, argv); }
