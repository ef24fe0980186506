// Opening the "Log Configuration" form with the analyzer's log configuration held by the
// point database (the five logs of the form with seven points each, and the sixth): the
// form shown, its point tree built, its five log lists filled and the capacity counters
// computed, then closed again. Goal: at most 0.3 s an opening. The benchmark checks what
// the form showed: the tree, seven points in every list, a records count for every log
// with a rate.
#include <QCoreApplication>
#include <QLabel>
#include <QTreeWidget>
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
    db->SetLogMemorySize(0x100000);
    TLogFrm *form = LogFrm();
    for (auto _ : state) {
        form->show();
        QCoreApplication::processEvents();  // drawn once
        state.PauseTiming();
        form->hide();
        state.ResumeTiming();
    }
    const QTreeWidgetItem *root = form->OrgPointsTreeView->topLevelItem(0);
    bool filled = root && root->childCount() > 0;
    for (TfraArchiveHdr *frame : form->Frames)
        filled = filled && frame->PointRows() == 7;
    // Log 0 records per run, whose length the analyzer's sequence sets: none configured here.
    for (size_t log = 1; log < form->RecordLabels.size(); ++log)
        filled = filled && form->RecordLabels[log]->text().toInt() > 0;
    if (!filled)
        state.SkipWithError("the form did not show the point tree, the seven points of each log or the records counts");
    FreeLogFrm();
    MyActiveObjectEngine::Shutdown();
    DataBase::Shutdown();
    platform::SetDialogs(nullptr);
}
BENCHMARK(BM_OpenLogConfiguration)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchmain::Iterations(5));

} // namespace

int main(int argc, char **argv) { return benchapp::Run(argc, argv); }
