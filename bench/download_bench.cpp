// A full log-memory download ("ReadALog" through the command engine, the log worker
// decoding) from the simulated analyzer at 9,600 baud, the analyzer timing both the
// requests it takes and the replies it sends as a serial line would (10 bits a byte). The
// program logs on first ("Logon", at full speed and untimed), as the download runs only on
// line.
//
// Reported: the wire time of every byte moved (request and reply frames), the download's
// wall time, and their ratio "elapsed_over_wire" (goal: at most 1.05), with the records
// decoded as a check that the worker kept up.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "bench/benchapp.h"
#include "bench/simthread.h"
#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/linkstate.h"
#include "commands/logdb.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "platform/timetoken.h"
#include "requests_model.h"
#include "simanalyzer.h"
#include "tests/commands/recorders.h"

namespace {

constexpr int kBaud = 9600;
constexpr double kSecondsPerByte = 10.0 / kBaud;
constexpr int kFrameBytes = 4;  // station, function code, CRC-16 around each block

void BM_Download(benchmark::State &state)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    const int records = static_cast<int>(state.range(0));
    sim::AnalyzerThread peer([records](sim::SimAnalyzer &analyzer) {
        sim::AnalyzerModel &model = sim::Model(analyzer);
        LogConfigEntry &log = model.logConfig[0];
        log.LogNumber = 0;
        log.Enable = 1;
        log.LogIDCode = 0x31;
        log.ParametersInLog = 3;
        log.Rosetta = {LogConfigEntry::kTimeStampPointId, 15, 460};
        model.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1)), records);
    });
    if (!Communications::Instance()->Loaded() || !sim::AimLink(peer.Port(), peer.Analyzer()->Address())) {
        state.SkipWithError("Lintrel did not load");
        return;
    }
    sim::SimAnalyzer *analyzer = peer.Analyzer();

    RecordingFrameComm window;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    RegisterCommands(engine);
    engine.SetFrameComm(&window);
    engine.RunCommand("Logon");
    if (!LinkState::Instance().OnLine()) {
        state.SkipWithError("the logon failed");
        return;
    }
    sim::AnalyzerModel model;
    benchsim::OnAnalyzerThread(analyzer, [&] {
        analyzer->SetBaud(kBaud);
        analyzer->SetWireTimed(true);
        model = sim::Model(*analyzer);
    });
    std::copy(model.logConfig.begin(), model.logConfig.end(), DataBase::Instance()->LogConfig().begin());

    double wire = 0, seconds = 0;
    size_t decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchsim::OnAnalyzerThread(analyzer, [analyzer] { analyzer->ClearRequests(); });
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        engine.RunCommand("ReadALog");
        seconds += timer.nsecsElapsed() * 1e-9;

        state.PauseTiming();
        std::vector<sim::RecordedRequest> requests;
        benchsim::OnAnalyzerThread(analyzer, [&] { requests = analyzer->Requests(); });
        for (const auto &request : requests) {
            const sim::Answer answer = model.Handle(sim::Bytes(request.block.begin(), request.block.end()));
            wire += (request.block.size() + kFrameBytes + (answer.error ? 3 : answer.block.size()) + kFrameBytes)
                    * kSecondsPerByte;
        }
        decoded = LogDBMgr::Instance()->Records().size();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && wire > 0) {
        state.counters["log_bytes"] = static_cast<double>(model.logMemory.size());
        state.counters["records"] = static_cast<double>(decoded);
        state.counters["wire_s"] = wire / n;
        state.counters["download_s"] = seconds / n;
        state.counters["elapsed_over_wire"] = seconds / wire;
    }
    if (decoded != static_cast<size_t>(records))
        state.SkipWithError("the download did not decode every record");
    engine.RunCommand("Logoff");
    MyActiveObjectEngine::Shutdown();
    LogDBMgr::Release();
    DataBase::Shutdown();
    CommDBPointFacade::Release();
    Communications::Release();
    platform::SetDialogs(nullptr);
}
// About 17 KB of log memory: some 85 blocks, 20 s of wire time at 9,600 baud (the smoke
// run: 60 records, about 1 s).
BENCHMARK(BM_Download)->Arg(benchmain::Size(1200, 60))->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
