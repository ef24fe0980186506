#pragma once
// The archive file: an XML document (root "LOGDB") holding the point lists of the six log
// configurations and every record of the log database. The writer goes through a
// temporary file that replaces the target only once it is complete; the reader parses and
// checks the whole file in one streaming pass, building no tree, before the caller
// replaces anything it holds. Time stamps are written as ISO dates ("2026-12-14 10:15:00"),
// the same in every locale; files written with the system's regional formats still read.
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/logdb.h"
#include "database/logconfigentry.h"
#include "platform/convert.h"

namespace archivefile {

constexpr int kLogCount = LogConfigEntry::kLogCount;
constexpr int kMaxPoints = ALOGPOINTRECORD::kColumnsPerLog - 1;  // logged points per log

// One "Log" element of "ArchiveNames".
struct ArchiveLog {
    int parametersInLog = -1;   // logged points; -1 when the log is not configured
    uint8_t enabled = 0;
    std::vector<uint16_t> ids;  // point ids of the logged points, in column order
    std::vector<QString> names; // their descriptions as the file names them
};

// The content of an archive file, complete and checked.
struct ArchiveContents {
    bool hasNames = false;       // the file holds "ArchiveNames"
    bool namesFirst = false;     // ... as the root's first child (the table titles need that)
    std::array<ArchiveLog, kLogCount> logs;
    std::vector<std::unique_ptr<ALOGPOINTRECORD>> records;  // file order
    std::vector<int> recordParameters;                       // "ParametersInLog" of each record
    std::vector<bool> badTimeStamps;                         // true where the time did not parse
    bool cancelled = false;                                  // the reader stopped on request
};

// The most records a file may hold, and so the most elements the reader takes: a file with
// more is refused before its records fill memory.
constexpr int kMaxRecords = 1000000;

// Told how far a read or a write has come (done of total: bytes read, or records
// written); answers false to stop it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// What the writer needs of the point database.
using DescribePoint = std::function<QString(uint16_t id)>;

// The record time as the file holds it: the ISO date, and unless the time of day is exactly
// midnight a blank and the time to the second.
QString TimeStampText(platform::TDateTime value);
// Reads such a text back, or one in the system's regional short date and long time formats
// (files of earlier versions; a two-digit year is taken within fifty years of today).
// Nothing when the text is no date.
std::optional<platform::TDateTime> ParseTimeStamp(const QString &text);

// Writes the archive file. False with the reason in error when the file could not be
// written, and when progress stopped it (error then empty); the old file then stays as it
// was.
bool Write(const QString &fileName, const std::array<LogConfigEntry, kLogCount> &config,
           const std::vector<std::unique_ptr<ALOGPOINTRECORD>> &records, const DescribePoint &describe,
           QString &error, const Progress &progress = {});

// Reads and checks a whole archive file. False with the reason in error when the file
// cannot be read or is not a complete archive file, and with contents.cancelled set when
// progress stopped it; contents is then unspecified.
bool Read(const QString &fileName, ArchiveContents &contents, QString &error, const Progress &progress = {});

// Hands what was read to the log database and the log configuration: the store is
// replaced by the records in file order and its per-log lists rebuilt; each log that
// "ArchiveNames" lists takes its Enable byte, parameter count and point ids from there as a
// whole (unused ids 0), and every log that has records the largest parameter count of its
// records and its "ArchiveNames" entry, so that saving again keeps every value read (its
// point ids past that count become 0). The records and their per-record lists leave
// contents; its names stay.
void Apply(ArchiveContents &contents, LogDBMgr &store, std::array<LogConfigEntry, kLogCount> &config);

} // namespace archivefile
