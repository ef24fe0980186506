// A full synchronisation of the point database against the simulated analyzer over
// loopback TCP (the analyzer on a thread of its own, answering at once): wall time per
// synchronisation, and the program thread's own processor time per transaction, which
// should stay under half a millisecond.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>

#include "database/database.h"
#include "livelink.h"
#include "requests_model.h"
#include "simanalyzer.h"

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The blocks read with the points answer at once without a transfer: this measures the
// points' synchronisation.
class IdleBlocks final : public DatabaseBlocks {
public:
    void ReadSequencer() override {}
    bool WriteSequencer() override { return true; }
    void CompactSequencer(int) override {}
    bool SequencerLoaded() const override { return false; }
    SequencerImage GetSequencerImage() const override { return {}; }
    void ReadTimers() override {}
    bool WriteTimers() override { return true; }
    void LimitTimersToStreams(int) override {}
    bool TimersLoaded() const override { return false; }
    bool TimersChanged() const override { return false; }
    TimerTable GetTimerTable() const override { return {}; }
    void LoadModbusList() override {}
    bool WriteModbusList() override { return true; }
    std::array<uint8_t, 517> GetModbusImage() const override { return {}; }
    int AnalogOutputPointOfIndex(int) const override { return -1; }
};

void BM_Synchronise(benchmark::State &state)
{
    sim::AnalyzerThread peer([](sim::SimAnalyzer &analyzer) { analyzer.SetAddress(7); });
    auto comm = sim::ConnectBinding(peer.Port(), 7);
    if (!comm) {
        state.SkipWithError("cannot connect to the simulated analyzer");
        return;
    }
    CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm.get()));
    DataBase *db = DataBase::Instance();
    db->SetBlocks(std::make_unique<IdleBlocks>());
    const int transactions = 1 + db->CountReadAllRequests();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        try {
            db->Synchronise();
        } catch (int) {
            state.SkipWithError("synchronisation failed");
            break;
        }
        cpu += ThreadCpuSeconds() - start;
    }
    const double count = static_cast<double>(state.iterations()) * transactions;
    state.counters["transactions"] = transactions;
    state.counters["program_cpu_us_per_transaction"] = count > 0 ? cpu / count * 1e6 : 0;
    DataBase::Shutdown();
    CommDBPointFacade::Release();
}
BENCHMARK(BM_Synchronise)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
