// Round trips through the link engine over loopback TCP against the simulated analyzer
// (on a thread of its own, answering at once), and the processor time the engine uses
// while it waits for an analyzer that stays silent.
#include <benchmark/benchmark.h>
#include <ctime>

#include "bench/benchapp.h"
#include "bench/simthread.h"
#include "commlib/comm.h"
#include "simanalyzer.h"

namespace {

constexpr uint8_t kEcho = 0x70;

void Install(sim::SimAnalyzer &analyzer)
{
    analyzer.SetHandler(kEcho, [](const QByteArray &request) {
        return sim::Reply::Block(sim::MakeBlock(kEcho + 1, request.mid(2)));
    });
}

bool ConnectTo(TComm &comm, quint16 port)
{
    comm.Settings().connectType = 3;
    comm.Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm.Settings().wsPort = QString::number(port);
    return comm.Connect() == 0;
}

void BM_RoundTrip(benchmark::State &state)
{
    sim::AnalyzerThread peer(Install);
    TComm comm;
    if (!ConnectTo(comm, peer.Port())) {
        state.SkipWithError("cannot connect to the simulated analyzer");
        return;
    }
    const QByteArray request = sim::MakeBlock(kEcho, QByteArray(8, 'p'));
    unsigned char reply[255];
    int length = 0;
    bool answered = true;
    for (auto _ : state) {
        if (comm.SendReceive(request.constData(), static_cast<int>(request.size()), reply, &length, true) != 0) {
            state.SkipWithError("transaction failed");
            answered = false;
            break;
        }
    }
    // The reply block is the echo of the request's payload.
    const QByteArray echo = sim::MakeBlock(kEcho + 1, request.mid(2));
    if (answered && QByteArray(reinterpret_cast<const char *>(reply), length) != echo)
        state.SkipWithError("the reply is not the analyzer's echo");
    state.counters["transactions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One silent attempt of BackoffTimer ticks: the engine sleeps in the event loop, so the
// processor time per wait should stay a tiny fraction of the wall time.
void BM_SilentWait(benchmark::State &state)
{
    sim::AnalyzerThread peer([](sim::SimAnalyzer &analyzer) {
        Install(analyzer);
        analyzer.SetStandingFault(sim::Fault::Silence());
    });
    TComm comm;
    if (!ConnectTo(comm, peer.Port())) {
        state.SkipWithError("cannot connect to the simulated analyzer");
        return;
    }
    comm.Settings().retries = QStringLiteral("1");
    comm.Settings().backoffTimer = QStringLiteral("18");  // about one second
    const QByteArray request = sim::MakeBlock(kEcho, {});
    double cpu = 0, wall = 0;
    sim::SimAnalyzer *analyzer = peer.Analyzer();
    const auto received = [analyzer] {
        return benchsim::OnAnalyzerThread(analyzer, [analyzer] { return analyzer->RequestCount(); });
    };
    const int receivedBefore = received();
    bool silent = true;
    for (auto _ : state) {
        timespec c0, c1, w0, w1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        clock_gettime(CLOCK_MONOTONIC, &w0);
        if (comm.SendReceive(request.constData(), static_cast<int>(request.size()), nullptr, nullptr, false) != 4) {
            state.SkipWithError("the silent analyzer answered");
            silent = false;
            break;
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        clock_gettime(CLOCK_MONOTONIC, &w1);
        cpu += (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9;
        wall += (w1.tv_sec - w0.tv_sec) + (w1.tv_nsec - w0.tv_nsec) / 1e9;
    }
    // Each wait sent its one attempt.
    if (silent && received() - receivedBefore != static_cast<int>(state.iterations()))
        state.SkipWithError("the requests did not reach the analyzer");
    state.counters["cpu_share_%"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_SilentWait)->UseRealTime()->Iterations(benchmain::Iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
