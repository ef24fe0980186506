// The Streams page: the time to build its frames and register their controls with the
// point database, its first page read ("ExpressRead") against the simulated analyzer on a
// 9,600 baud line, and the program's start-up to its main window with every page.
//
// - BM_StreamsFirstRead: logs on at full speed, then the analyzer takes the line speed for
//   both directions (each request's wire time before its answer, every reply byte at the
//   exact line speed). Reported: "build_register_ms" (the page and its set frames built
//   and registered; the program makes the set frames at the page's first show),
//   "read_s", "wire_s" and "read_over_wire" (the read's wall time over the wire time of
//   its bytes; the target is at most 1.05).
// - BM_MainWindowStart/1: the main window with all page folders installed as the program
//   entry installs them, built, shown and its first events handled (the target is under
//   0.5 s; process start and library loading come on top). /0: the same without the
//   Streams page, for comparison.
#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "bench/benchapp.h"
#include "bench/simthread.h"
#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/linkstate.h"
#include "controls/Kcomponentcommon.h"
#include "database/analogoutput.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "livelink.h"
#include "logs/archiveviewer.h"
#include "logs/logfrm.h"
#include "logs/logpages.h"
#include "pages/config/analyzerstreams.h"
#include "pages/config/configpages.h"
#include "pages/config/modbuspage.h"
#include "pages/status/factory.h"
#include "pages/status/maintenancepages.h"
#include "pages/status/sequencingpages.h"
#include "pages/status/statuspages.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "shell/formmain.h"
#include "shell/framereg.h"
#include "simanalyzer.h"
#include "tests/commands/recorders.h"
#include "wirebytes.h"

namespace {

// The line: 9,600 baud, or in the smoke run 115,200 so that its read takes half a second.
const int kBaud = static_cast<int>(benchmain::Size(9600, 115200));

void BM_StreamsFirstRead(benchmark::State &state)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    sim::AnalyzerThread peer;
    sim::SimAnalyzer *analyzer = peer.Analyzer();
    if (!Communications::Instance()->Loaded() || !sim::AimLink(peer.Port(), analyzer->Address())) {
        state.SkipWithError("Lintrel did not load");
        return;
    }
    RecordingFrameComm window;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    RegisterCommands(engine);
    engine.SetFrameComm(&window);
    AnalogOutputCollection::Instance()->Fill();
    engine.RunCommand("Logon");
    if (!LinkState::Instance().OnLine()) {
        state.SkipWithError("the logon failed");
        return;
    }
    benchsim::OnAnalyzerThread(analyzer, [analyzer] {
        analyzer->SetBaud(kBaud);
        analyzer->SetWireTimed(true);
    });

    double build = 0, read = 0, wire = 0;
    std::vector<std::unique_ptr<TfraAnalyzerStreams>> pages;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<TfraAnalyzerStreams>();
        TKMDATABASE message = RegisterDatabaseMessage(DataBase::Instance());
        platform::Broadcast(page.get(), message);
        page->BuildSets();
        build += timer.nsecsElapsed() * 1e-9;

        page->ActivatePage();
        benchsim::OnAnalyzerThread(analyzer, [analyzer] { analyzer->ClearRequests(); });
        timer.restart();
        const CommandResult result = engine.RunCommand("ExpressRead");
        read += timer.nsecsElapsed() * 1e-9;

        std::vector<sim::RecordedRequest> requests;
        benchsim::OnAnalyzerThread(analyzer, [&] { requests = analyzer->Requests(); });
        // The read done, with a request for each the page's registered points need.
        const int expected = DataBase::Instance()->CountExpressRequests();
        if (!result.Succeeded() || expected <= 0 || static_cast<int>(requests.size()) != expected) {
            state.SkipWithError("the page's first read did not read the page's points");
            break;
        }
        wire += benchwire::CountWireBytes(requests).Seconds(kBaud);
        state.counters["requests"] = static_cast<double>(requests.size());
        // The controls stay subscribed to their points: the page lives as long as the
        // database, as in the program.
        pages.push_back(std::move(page));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && wire > 0) {
        state.counters["build_register_ms"] = build / n * 1e3;
        state.counters["read_s"] = read / n;
        state.counters["wire_s"] = wire / n;
        state.counters["read_over_wire"] = read / wire;
    }
    MyActiveObjectEngine::Shutdown();
    DataBase::Shutdown();
    pages.clear();
    CommDBPointFacade::Release();
    Communications::Release();
    AnalogOutputCollection::Release();
    platform::SetDialogs(nullptr);
}
BENCHMARK(BM_StreamsFirstRead)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(benchmain::Iterations(2));

void BM_MainWindowStart(benchmark::State &state)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    // The page folders as the program entry installs them.
    InstallConfigPages();
    InstallLogPages();
    InstallArchivePage();
    InstallModbusPage();
    InstallSequencingPages();
    InstallStatusPages();
    InstallMaintenancePage();
    InstallFactoryPage();
    if (state.range(0) == 0)
        SetPageFactory(page::Streams, nullptr);  // for comparison: the program without the page
    for (auto _ : state) {
        TFormMainOptions options;
        options.clockTick = std::make_unique<platform::ManualTick>();
        options.startTick = std::make_unique<platform::ManualTick>();
        auto form = std::make_unique<TFormMain>(std::move(options));
        form->show();
        QApplication::processEvents();
        state.PauseTiming();
        // A frame for every page installed, and none for a page left out.
        bool built = form->isVisible();
        for (int page = 0; page < FrameRegistry::kSlots; ++page)
            built = built && (GetPageFactory(page) != nullptr) == (FrameRegistry::Instance()->Frame(page) != nullptr);
        if (!built) {
            state.SkipWithError("the main window did not build the pages installed");
            break;
        }
        form.reset();
        state.ResumeTiming();
    }
    ResetPageFactories();
    FreeLogFrm();
    platform::SetDialogs(nullptr);
}
BENCHMARK(BM_MainWindowStart)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(benchmain::Iterations(5));

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
