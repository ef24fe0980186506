// Opening the "Log Configuration" form with the analyzer's log configuration held by the
// point database (six configured logs of seven points each): the form shown, its point tree
// built, its five log lists filled and the capacity counters computed, then closed again.
// Goal: at most 0.3 s an opening.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

#include "bench/benchapp.h"
#include "commands/activeobjectengine.h"
#include "database/database.h"
#include "logs/logfrm.h"
#include "platform/dialogs.h"

namespace {

void BM_OpenLogConfiguration(benchmark::State &state)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    DataBase *db = DataBase::Instance();
    const uint16_t ids[] = {15, 20, 29, 327, 460, 461, 462};
    for (uint8_t log = 0; log < 6; ++log) {
        LogConfigEntry &entry = db->LogConfig()[log];
        entry.LogNumber = log;
        entry.Enable = log < 5 ? 1 : 0;
        entry.LogIDCode = static_cast<uint8_t>(0x11 + 8 * log);
        entry.Frequency = 10;
        entry.ParametersInLog = 8;
        entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        for (int j = 0; j < 7; ++j)
            entry.Rosetta[static_cast<size_t>(j + 1)] = ids[j];
    }
    TLogFrm *form = LogFrm();
    for (auto _ : state) {
        form->show();
        QCoreApplication::processEvents();  // drawn once
        state.PauseTiming();
        form->hide();
        state.ResumeTiming();
    }
    FreeLogFrm();
    MyActiveObjectEngine::Shutdown();
    DataBase::Shutdown();
    platform::SetDialogs(nullptr);
}
BENCHMARK(BM_OpenLogConfiguration)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchmain::Iterations(5));

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
