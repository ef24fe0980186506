// A full logon ("Logon" through the command engine: connect, synchronise the point
// database and the configuration blocks, the one-second pause, the log-memory size)
// against the simulated analyzer over loopback TCP, the analyzer on a thread of its own.
//
// Reported per logon: the wire time of every byte exchanged (request and reply frames, 10
// bits a byte at 9,600 baud), the logon's wall time, and its ratio to the wire time with the
// one-second pause ("elapsed_over_wire") and without it ("beyond_pause_over_wire").
// - Analyzer at 9,600 baud (argument 9600): it takes each request only once its last byte
//   would have crossed the line and sends each reply byte when it is due, as a serial line
//   paces both; the target for the ratio without the pause is at most 1.05.
// - Analyzer answering at once (argument 0): the same logon with no wire time at all, so
//   "beyond_pause_over_wire" is the program's own overhead (link library included) as a
//   share of the wire time; the target is under 0.05.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "bench/benchapp.h"
#include "bench/simthread.h"
#include "bench/synccount.h"
#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/linkstate.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "requests_model.h"
#include "simanalyzer.h"
#include "tests/commands/recorders.h"
#include "wirebytes.h"

namespace {

// The line: 9,600 baud, or in the smoke run 115,200 so that its logon takes a second.
const int kBaud = static_cast<int>(benchmain::Size(9600, 115200));
const double kSecondsPerByte = 10.0 / kBaud;
using benchwire::CountWireBytes;
using benchwire::WireBytes;

void BM_Logon(benchmark::State &state)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    const int baud = static_cast<int>(state.range(0));
    constexpr size_t kLogBytes = 0x40000;
    sim::AnalyzerThread peer([baud](sim::SimAnalyzer &analyzer) {
        analyzer.SetBaud(baud);
        analyzer.SetWireTimed(baud > 0);
        sim::Model(analyzer).logMemorySize = kLogBytes;
    });
    if (!Communications::Instance()->Loaded() || !sim::AimLink(peer.Port(), peer.Analyzer()->Address())) {
        state.SkipWithError("Lintrel did not load");
        return;
    }
    RecordingFrameComm window;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    RegisterCommands(engine);
    engine.SetFrameComm(&window);
    sim::SimAnalyzer *analyzer = peer.Analyzer();

    double wire = 0, seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchsim::OnAnalyzerThread(analyzer, [analyzer] { analyzer->ClearRequests(); });
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const CommandResult result = engine.RunCommand("Logon");
        seconds += timer.nsecsElapsed() * 1e-9;

        state.PauseTiming();
        std::vector<sim::RecordedRequest> requests;
        benchsim::OnAnalyzerThread(analyzer, [&] { requests = analyzer->Requests(); });
        // On line, after the transactions of the synchronisation and the memory sizes, whose
        // log memory size the database took.
        if (!result.Succeeded() || !LinkState::Instance().OnLine()
            || static_cast<int>(requests.size()) != benchsync::SynchroniseTransactions() + 1
            || DataBase::Instance()->GetLogMemorySize() != kLogBytes) {
            state.SkipWithError("the logon failed");
            break;
        }
        const WireBytes bytes = CountWireBytes(requests);
        wire += (bytes.requests + bytes.replies) * kSecondsPerByte;
        engine.RunCommand("Logoff");
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && wire > 0) {
        constexpr double pause = 1.0;
        state.counters["wire_s"] = wire / n;
        state.counters["logon_s"] = seconds / n;
        state.counters["elapsed_over_wire"] = seconds / wire;
        state.counters["beyond_pause_over_wire"] = (seconds - pause * n) / wire;
    }
    MyActiveObjectEngine::Shutdown();
    DataBase::Shutdown();
    CommDBPointFacade::Release();
    Communications::Release();
    platform::SetDialogs(nullptr);
}
BENCHMARK(BM_Logon)->Arg(kBaud)->Arg(0)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(benchmain::Iterations(2));

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
