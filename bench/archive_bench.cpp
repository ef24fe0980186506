// The Archive page at full size: N records of one log filled into the table, the value column
// charted over all of them, then narrowed by the Timestamp column's "Today" filter and
// charted again, as a user does it (argument N: 50,000 and 500,000); and the archive file of 500,000 records
// written and read back. Goal: 500,000 records filled, filtered and charted in at most
// 2 s, and the 500,000 case at most 12 times the 50,000 case.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "bench/benchapp.h"
#include "commands/logdb.h"
#include "database/database.h"
#include "logs/archivechart.h"
#include "logs/archivefile.h"
#include "logs/archiveviewer.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"

namespace {

constexpr int kLog = 1;

// count records of log 1 with two values, one a minute apart, the last day's records
// falling on "today".
void FillStore(int count)
{
    LogDBMgr *store = LogDBMgr::Instance();
    store->Clear();
    LogConfigEntry &entry = DataBase::Instance()->LogConfig()[kLog];
    entry.LogNumber = kLog;
    entry.Enable = 1;
    entry.ParametersInLog = 3;
    entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
    entry.Rosetta[1] = 29;  // a 32-bit counter: its cells read as numbers
    entry.Rosetta[2] = 20;
    const platform::TDateTime last = platform::EncodeDateTime(2026, 12, 17, 23, 59);
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<ALOGPOINTRECORD>();
        record->LogNumber = kLog;
        record->Time = last - (count - 1 - i) / 1440.0;
        record->Token = static_cast<uint32_t>(i);
        record->Values[kLog * 8] = std::to_string(i % 1000) + ".25";
        record->Values[kLog * 8 + 1] = std::to_string(i);
        store->AppendRecord(std::move(record));
    }
    store->RebuildLogLists();
}

void BM_FillFilterChart(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    FillStore(count);
    TfraArchiveViewer page;
    page.resize(1005, 740);
    page.show();
    page.Today = [] { return QDate(2026, 12, 17); };
    QCoreApplication::processEvents();
    KAdvColumnGrid *grid = page.gridArchive;
    const int column = TfraArchiveViewer::kFirstValueColumn;
    int shown = 0, charted = 0;
    for (auto _ : state) {
        page.edtDispRange->setText(QString::number(count));
        page.selectedLog = kLog;
        page.ShowArchive(kLog);
        // The whole value column charted, then only today's rows, each through the graph
        // button over the whole column shown.
        const auto graph = [&] {
            grid->setCurrentIndex(grid->model()->index(0, column));
            grid->selectColumn(column);
            page.btnGraphSelColClick();
            QCoreApplication::processEvents();  // the chart and the table are drawn
            page.pcViewer->setCurrentWidget(page.tsTable);
        };
        graph();
        charted = static_cast<int>(page.chartArchive->Data().size());
        grid->SelectFilterItem(page.colTS, 2);  // "Today"
        shown = grid->ShownRowCount();
        graph();
        state.PauseTiming();
        grid->SelectFilterItem(page.colTS, 0);  // "[All]"
        state.ResumeTiming();
    }
    state.counters["rows_shown"] = shown;
    state.counters["rows"] = count;
    state.counters["charted_first"] = charted;
    LogDBMgr::Instance()->Clear();
}
BENCHMARK(BM_FillFilterChart)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ArchiveFile(benchmark::State &state)
{
    constexpr int kCount = 500000;
    FillStore(kCount);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.xml"));
    const auto describe = [](uint16_t id) { return QStringLiteral("Point %1").arg(id); };
    const bool write = state.range(0) == 0;
    QString error;
    if (!write && !archivefile::Write(path, DataBase::Instance()->LogConfig(), LogDBMgr::Instance()->Records(), describe, error)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        if (write) {
            if (!archivefile::Write(path, DataBase::Instance()->LogConfig(), LogDBMgr::Instance()->Records(), describe, error))
                state.SkipWithError("the file could not be written");
        } else {
            archivefile::ArchiveContents contents;
            if (!archivefile::Read(path, contents, error) || contents.records.size() != size_t(kCount))
                state.SkipWithError("the file did not read back");
            state.PauseTiming();
            contents = {};
            state.ResumeTiming();
        }
    }
    state.SetLabel(write ? "write 500,000 records" : "read 500,000 records");
    LogDBMgr::Instance()->Clear();
}
BENCHMARK(BM_ArchiveFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    const int result = benchapp::Run(argc, argv);
    LogDBMgr::Release();
    DataBase::Shutdown();
    platform::SetDialogs(nullptr);
    return result;
}
