/*
 * Builds an archive page over the process-wide point database and log store, with the link already
 * on line. A test first calls Configure to say which points a log holds, then AddRecords to fill
 * the store, and then asks the page to show that log. The singletons outlive a single test unless
 * released, so TearDown drops them all and nothing carries over into the next one.
 */
#pragma once
// The archive page's tests: a point database with log configurations, a log database
// filled with records, scripted dialogs and a recording main window.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "commands/activeobjectengine.h"
#include "commands/linkstate.h"
#include "commands/logdb.h"
#include "database/database.h"
#include "logs/archiveviewer.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "shell/wait.h"
#include "tests/commands/recorders.h"

class ArchiveFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::ScriptedDialogService *dialogs = nullptr;
    RecordingFrameComm frame;
    DataBase *db = nullptr;
    LogDBMgr *store = nullptr;
    std::unique_ptr<TfraArchiveViewer> page;

    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        // The raw pointer is kept because ownership moves to the platform layer on the next line;
        // it is good until TearDown installs nullptr.
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        db = DataBase::Instance();
        store = LogDBMgr::Instance();
        page = std::make_unique<TfraArchiveViewer>();
        page->SetFrameComm(&frame);
        LinkState::Instance().Set(LinkStatus::OnLine);
    }
    void TearDown() override
    {
        // The page goes first, while the store and the database it was built over still exist.
        page.reset();
        LogDBMgr::Release();
        MyActiveObjectEngine::Shutdown();
        DataBase::Shutdown();
        SecurityChk::Release();
        CleanupSmallForms();
        CleanupWait();
        platform::SetDialogs(nullptr);
        LinkState::Release();
    }

    QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Log `log` records the given points (ids of the program's catalogue).
    void Configure(int log, std::initializer_list<uint16_t> ids, uint8_t enable = 1)
    {
        LogConfigEntry &entry = db->LogConfig()[static_cast<size_t>(log)];
        entry.LogNumber = static_cast<uint8_t>(log);
        entry.Enable = enable;
        // The time stamp takes slot 0 and counts as a parameter, so three ids give 4.
        entry.ParametersInLog = static_cast<uint8_t>(ids.size() + 1);
        entry.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        size_t j = 1;
        for (uint16_t id : ids)
            entry.Rosetta[j++] = id;
    }

    // count records of `log`, one per hour from 14 December 2026 10:15, value texts
    // "<record>.<column>" for `values` columns.
    void AddRecords(int log, int count, int values, platform::TDateTime start = platform::EncodeDateTime(2026, 12, 14, 10, 15))
    {
        for (int i = 1; i <= count; ++i) {
            auto record = std::make_unique<ALOGPOINTRECORD>();
            record->LogNumber = log;
            // Times are in days, so an hour is 1/24; record 1 falls exactly on start.
            record->Time = start + (i - 1) / 24.0;
            record->Token = static_cast<uint32_t>(i);
            // A log owns eight consecutive slots: log 1 with three values fills 8 to 10. More than
            // eight would run into the next log's slots.
            for (int j = 0; j < values; ++j)
                record->Values[static_cast<size_t>(log * 8 + j)] = QStringLiteral("%1.%2").arg(i).arg(j).toStdString();
            store->AppendRecord(std::move(record));
        }
        store->RebuildLogLists();
    }
};
