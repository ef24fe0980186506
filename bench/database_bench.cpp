// A full synchronisation of the point database against the simulated analyzer over
// loopback TCP (the analyzer on a thread of its own, answering at once): wall time per
// synchronisation, and the program thread's own processor time per transaction, which
// should stay under half a millisecond.
#include <benchmark/benchmark.h>
#include <ctime>

#include "bench/benchapp.h"
#include "bench/simthread.h"
#include "bench/synccount.h"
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
    const int transactions = benchsync::SynchroniseTransactions();
    sim::SimAnalyzer *analyzer = peer.Analyzer();
    const auto answered = [analyzer] {
        return benchsim::OnAnalyzerThread(analyzer, [analyzer] { return analyzer->RepliesSent(); });
    };
    const int answeredBefore = answered();
    double cpu = 0;
    bool synchronised = true;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        try {
            db->Synchronise();
        } catch (const LinkError &) {
            state.SkipWithError("synchronisation failed");
            synchronised = false;
            break;
        }
        cpu += ThreadCpuSeconds() - start;
    }
    // The analyzer answered every transaction of every synchronisation, and no more.
    if (synchronised && answered() - answeredBefore != static_cast<int>(state.iterations()) * transactions)
        state.SkipWithError("the synchronisations did not make the transactions counted");
    const double count = static_cast<double>(state.iterations()) * transactions;
    state.counters["transactions"] = transactions;
    state.counters["program_cpu_us_per_transaction"] = count > 0 ? cpu / count * 1e6 : 0;
    DataBase::Shutdown();
    CommDBPointFacade::Release();
}
BENCHMARK(BM_Synchronise)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
