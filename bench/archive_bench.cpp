// The Archive page at full size: N records of one log filled into the table, the value column
// charted over all of them, then narrowed by the Timestamp column's "Today" filter and
// charted again, as a user does it (argument N: 50,000 and 500,000). Goal: 500,000 records
// filled, filtered and charted in at most 2 s, and the 500,000 case at most 12 times the
// 50,000 case. And the archive file of 500,000 records written, and read back beside
// xmllint --stream on the same file (goal: at most twice its time, under 150 MB resident).
// The smoke run takes 2,000 and 20,000 records for the page, 5,000 for the file.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// count records of log 1 with two values, one a minute apart, the last day's 1,440 records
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
    // Half a minute past each minute: no record falls on a day's boundary.
    const platform::TDateTime last = platform::EncodeDateTime(2026, 12, 17, 23, 59, 30);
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
    // Every record charted, and "Today" showing the last day's records only.
    if (charted != count || shown != std::min(count, 1440))
        state.SkipWithError("the page did not chart every record or did not narrow to today's");
    LogDBMgr::Instance()->Clear();
}
BENCHMARK(BM_FillFilterChart)
    ->Arg(benchmain::Size(50000, 2000))
    ->Arg(benchmain::Size(500000, 20000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchmain::Iterations(3));

// The records of the archive file written and read back.
int FileRecords() { return static_cast<int>(benchmain::Size(500000, 5000)); }

std::string FileLabel(const char *verb) { return std::string(verb) + " " + std::to_string(FileRecords()) + " records"; }

QString Describe(uint16_t id)
{
    return QStringLiteral("Point %1").arg(id);
}

// The archive file written for the read, the store emptied again.
QString WriteArchive(const QTemporaryDir &dir)
{
    FillStore(FileRecords());
    const QString path = dir.filePath(QStringLiteral("archive.xml"));
    QString error;
    const bool written = archivefile::Write(path, DataBase::Instance()->LogConfig(), LogDBMgr::Instance()->Records(), Describe, error);
    LogDBMgr::Instance()->Clear();
    return written ? path : QString();
}

void BM_ArchiveFileWrite(benchmark::State &state)
{
    FillStore(FileRecords());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.xml"));
    QString error;
    for (auto _ : state) {
        if (!archivefile::Write(path, DataBase::Instance()->LogConfig(), LogDBMgr::Instance()->Records(), Describe, error)) {
            state.SkipWithError("the file could not be written");
            break;
        }
    }
    // The file holds every record.
    archivefile::ArchiveContents contents;
    if (!archivefile::Read(path, contents, error) || contents.records.size() != static_cast<size_t>(FileRecords()))
        state.SkipWithError("the file written does not read back whole");
    state.SetLabel(FileLabel("write"));
    LogDBMgr::Instance()->Clear();
}
BENCHMARK(BM_ArchiveFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchmain::Iterations(2));

// Seconds "xmllint --stream" takes to parse the file (libxml2's streaming reader, the
// yardstick of a streaming read), its output thrown away; negative when it did not run.
double XmllintSeconds(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>("xmllint"), const_cast<char *>("--stream"), const_cast<char *>(file.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xmllint", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's resident-memory high-water mark (VmHWM) in bytes (negative where the system
// does not offer it), and its reset to the memory resident now.
double PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() * 1024;
    }
    return -1;
}
bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The file of 500,000 records read as "Read Archive from File" reads it, and in the same
// run, turn about with each read, xmllint --stream parsing the same file. Reported: the
// read's time over xmllint's (goal: at most 2) and the peak resident memory of the process
// while it reads (goal: under 150 MB), measured from the memory resident before the read
// (the store emptied and its memory given back).
void BM_ArchiveFileRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteArchive(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    malloc_trim(0);
    double readSeconds = 0, lintSeconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double lint = XmllintSeconds(path);
        if (lint < 0) {
            state.SkipWithError("xmllint --stream did not run");
            break;
        }
        lintSeconds += lint;
        const bool resettable = ResetPeakResident();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        archivefile::ArchiveContents contents;
        QString error;
        const bool read = archivefile::Read(path, contents, error);
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        const bool whole = read && contents.records.size() == static_cast<size_t>(FileRecords());
        if (resettable)
            peak = std::max(peak, PeakResidentBytes());
        contents = {};
        malloc_trim(0);
        if (!whole) {
            state.SkipWithError("the file did not read back");
            break;
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && lintSeconds > 0) {
        state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
        state.counters["xmllint_ms"] = lintSeconds / n * 1e3;
        state.counters["read_over_xmllint"] = readSeconds / lintSeconds;
        if (peak > 0)
            state.counters["peak_rss_MB"] = peak / 1e6;
    }
    state.SetLabel(FileLabel("read"));
}
BENCHMARK(BM_ArchiveFileRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchmain::Iterations(3));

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
