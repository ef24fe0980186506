#pragma once
// What every benchmark program shares: its main, which fails (exit status 1) when a
// benchmark reported an error (SkipWithError: the benchmark's own check of what it measured
// failed) or when none ran, and the sizes of CI's smoke run.
//
// The smoke run (scripts/bench-smoke.sh, KORRIN_BENCH_SMOKE set in the environment) runs
// every benchmark once and small: a benchmark names the sizes and iteration counts it is
// timed with and the small ones it runs with there, so that it still does all its work and
// checks its result, but nothing it reports is a measurement.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace benchmain {

// Whether this is the smoke run.
inline bool Smoke()
{
    static const bool smoke = std::getenv("KORRIN_BENCH_SMOKE") != nullptr;
    return smoke;
}

// A size (records, baud, ...): the timed one, or the small one in the smoke run.
inline int64_t Size(int64_t timed, int64_t smoke) { return Smoke() ? smoke : timed; }

// A fixed iteration count: the timed one, or one in the smoke run.
inline int64_t Iterations(int64_t timed) { return Smoke() ? 1 : timed; }

// The display the flags ask for (--benchmark_format), counting the runs and their errors.
class CheckingReporter : public benchmark::BenchmarkReporter {
public:
    CheckingReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context &context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            ++runs_;
            errors_ += run.error_occurred ? 1 : 0;
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

    int Runs() const { return runs_; }
    int Errors() const { return errors_; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    int runs_ = 0;
    int errors_ = 0;
};

// Runs the benchmarks the command line selects; 0 when the filter matched at least one and
// none reported an error (Google Benchmark itself ends with 0 either way).
inline int Run(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    CheckingReporter reporter;
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (matched == 0) {
        reporter.GetErrorStream() << "no benchmark matched\n";
        return 1;
    }
    if (reporter.Errors() > 0) {
        reporter.GetErrorStream() << reporter.Errors() << " of " << reporter.Runs() << " benchmark runs reported an error\n";
        return 1;
    }
    return 0;
}

} // namespace benchmain
