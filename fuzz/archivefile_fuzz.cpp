// The archive file as the Archive page's "Read Archive from File" opens it: a refused file
// is reported and leaves the records and the log configuration as they were; an accepted
// one is saved by the page and, read back into an emptied store, gives the same records
// and log configuration.
#include <QCoreApplication>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <sanitizer/lsan_interface.h>
#include <vector>

#include "commands/logdb.h"
#include "database/database.h"
#include "fuzzenv.h"
#include "logs/archiveviewer.h"
#include "platform/dialogs.h"
#include "rundialogs.h"
#include "tests/commands/recorders.h"

namespace {

struct Held {
    std::vector<std::tuple<int, double, std::array<std::string, ALOGPOINTRECORD::kValueCount>>> records;
    std::array<LogConfigEntry, LogConfigEntry::kLogCount> config{};
    bool operator==(const Held &) const = default;
};

Held Take()
{
    Held held;
    for (const auto &r : LogDBMgr::Instance()->Records())
        held.records.emplace_back(r->LogNumber, r->Time, r->Values);
    held.config = DataBase::Instance()->LogConfig();
    return held;
}

RecordingFrameComm frame;
TfraArchiveViewer *viewer = nullptr;

// Opens the file through the page as the user does: the open dialog answered with path.
// The dialogs are the caller's, new for every open.
bool Load(const QString &path, fuzzenv::RunDialogs &dialogs)
{
    dialogs->PushFile(path);
    return viewer->LoadArchiveXml();
}

// What the page holds before the first input: log 0 logs two points and has two records.
void Start()
{
    LogConfigEntry &entry = DataBase::Instance()->LogConfig()[0];
    entry.LogNumber = 0;
    entry.Enable = 1;
    entry.ParametersInLog = 3;
    entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
    entry.Rosetta[1] = 20;
    entry.Rosetta[2] = 29;
    LogDBMgr *store = LogDBMgr::Instance();
    for (int i = 0; i < 2; ++i) {
        auto record = std::make_unique<ALOGPOINTRECORD>();
        record->Time = platform::EncodeDateTime(2026, 12, 14, 10 + i, 15);
        record->Values[0] = std::to_string(i) + ".5";
        record->Values[1] = std::to_string(10 * i);
        store->AppendRecord(std::move(record));
    }
    store->RebuildLogLists();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
    DataBase::Instance();
    LogDBMgr::Instance();
    Start();
    {
        // The page's first open lays out its chart, whose items Qt Charts keeps in a cycle
        // of its own for the life of the chart; that one-time memory is not a leak of the
        // reader. Anything the reads below leave behind again is reported.
        __lsan::ScopedDisabler firstLayout;
        viewer = new TfraArchiveViewer();
        viewer->SetFrameComm(&frame);
        const QString first = fuzzenv::Path("first.xml");
        fuzzenv::RunDialogs dialogs;
        if (!viewer->WriteArchiveXml(first) || !Load(first, dialogs))
            fuzzenv::Fail(__FILE__, __LINE__, "cannot open the starting archive");
        fuzzenv::Settle();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzenv::SettleAtEnd settle;
    struct ClearCalls {
        ~ClearCalls() { frame.calls.clear(); }
    } clearCalls;
    const QString path = fuzzenv::WriteFile("input.xml", data, size);
    const Held before = Take();
    fuzzenv::RunDialogs dialogs;
    if (!Load(path, dialogs)) {
        FUZZ_CHECK(Take() == before);
        // The open dialog, then the error that names the file.
        FUZZ_CHECK(dialogs->Records().size() == 2);
        FUZZ_CHECK(dialogs->Records().back().text.contains(QStringLiteral("is not a valid archive file")));
        return 0;
    }
    const Held opened = Take();
    const QString saved = fuzzenv::Path("saved.xml");
    FUZZ_CHECK(viewer->WriteArchiveXml(saved));
    LogDBMgr::Instance()->Clear();
    for (LogConfigEntry &entry : DataBase::Instance()->LogConfig()) {
        entry.Enable = 7;
        entry.ParametersInLog = 0;
    }
    fuzzenv::RunDialogs reopenDialogs;
    FUZZ_CHECK(Load(saved, reopenDialogs));
    FUZZ_CHECK(Take() == opened);
    return 0;
}
