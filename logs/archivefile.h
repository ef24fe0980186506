#pragma once
// The archive file: an XML document (root "LOGDB") holding the point lists of the six log
// configurations and every record of the log database. The writer goes through a
// temporary file that replaces the target only once it is complete; the reader parses and
// checks the whole file before the caller replaces anything it holds.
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
};

// What the writer needs of the point database.
using DescribePoint = std::function<QString(uint16_t id)>;

// The record time as the file holds it: the regional short date, and unless the time of
// day is exactly midnight a blank and the regional long time.
QString TimeStampText(platform::TDateTime value);
// Reads such a text back (date alone or date and time); a two-digit year is taken within
// fifty years of today. Nothing when the text is no date.
std::optional<platform::TDateTime> ParseTimeStamp(const QString &text);

// Writes the archive file. step is called once per element written. False with the reason
// in error when the file could not be written; the old file then stays as it was.
bool Write(const QString &fileName, const std::array<LogConfigEntry, kLogCount> &config,
           const std::vector<std::unique_ptr<ALOGPOINTRECORD>> &records, const DescribePoint &describe,
           QString &error, const std::function<void()> &step = {});

// Reads and checks a whole archive file. False with the reason in error when the file
// cannot be read or is not a complete archive file; contents is then unspecified.
bool Read(const QString &fileName, ArchiveContents &contents, QString &error,
          const std::function<void()> &step = {});

// Hands what was read to the log database and the log configuration: the store is
// replaced by the records in file order and its per-log lists rebuilt; each log's Enable
// byte and point ids come from "ArchiveNames", the parameter count of every log that has
// records from its records.
void Apply(ArchiveContents &contents, LogDBMgr &store, std::array<LogConfigEntry, kLogCount> &config);

} // namespace archivefile
