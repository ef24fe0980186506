#pragma once
// The change trace: every write of configuration to the analyzer leaves plain-text lines
// in "LogWrite.dbg" in the user's data folder (the points written with their new values,
// and dumps of the sequencer, Modbus map and log configuration), for the service engineer.
// Beside it the database keeps the ids written since the user last confirmed them.
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/logconfigentry.h"
#include "platform/convert.h"

class DatabasePoint;

// The ids of the points written since the user last confirmed the changes, in order,
// without duplicates. kTimerTableId stands for a write of the timer table.
class WriteLogRecordsManager {
public:
    static constexpr uint16_t kTimerTableId = 0xFFF0;  // no catalogue record uses it

    void AddUnique(uint16_t id);
    void Clear() { ids_.clear(); }
    int Count() const { return static_cast<int>(ids_.size()); }
    uint16_t At(int i) const { return ids_.at(static_cast<size_t>(i)); }

private:
    std::vector<uint16_t> ids_;
};

// One trace operation: one time stamp, taken when it starts, and the lines it appends. The
// file is opened and closed for every line, so other programs may read it in between.
// When the file cannot be written the user is told once per operation ("There was a
// problem opening the WriteLog file", with the file and the reason) and the operation's
// remaining lines are dropped.
class ChangeTrace {
public:
    static constexpr const char *kFileName = "LogWrite.dbg";

    // Traces into the file of the user's data folder.
    ChangeTrace();
    // Traces into filePath (tests).
    explicit ChangeTrace(QString filePath);

    const std::string &Stamp() const { return stamp_; }
    void Append(const std::string &line);
    void Append(const std::vector<std::string> &lines);
    void Separator();
    bool Failed() const { return failed_; }

    // Absolute path of the trace file in the user's data folder; empty when there is none.
    static QString DefaultPath();

private:
    void Failed(const QString &text);

    QString path_;
    std::string stamp_;
    bool failed_ = false;
};

namespace changetrace {

// 52 hyphens.
extern const char *const kSeparator;

// "2021/3/7 9:5:3 42ms": plain decimal numbers, no leading zeros.
std::string StampText(const QDateTime &when);

// The date-time of an analyzer time token, independent of the user's date settings:
// month 0 counts as January, day 0 as the 1st, and fields that form no valid date and
// time give the date-time zero.
platform::TDateTime DecodeTimestampToken(uint32_t token);

// "March 7, 2021 9:05:03 AM"; the date-time zero gives "December 30, 1899 12:00:00 AM".
std::string ClockText(platform::TDateTime value);

// The point's line: id left-aligned in 10, description in 60 and value in 35 columns (cut
// or padded), then the stamp. The value is the point's value text; for an 8-bit bit set
// its eight binary digits, for the analyzer clock (id 388) the decoded date and time.
std::string PointLine(DatabasePoint &point, const std::string &stamp);

// "TimerXConfiguration", one line per timer, and a separator.
std::vector<std::string> TimerLines(const TimerTable &table);
std::vector<std::string> SequencerLines(const SequencerImage &image, const std::string &stamp);
// profile: 17 bytes; entries: 100 entries of 5 bytes.
std::vector<std::string> ModbusLines(const ModbusProfileBytes &profile, const uint8_t *entries,
                                     const std::string &stamp);
// The log-configuration records given, each naming its log number.
std::vector<std::string> LogConfigLines(std::span<const LogConfigEntry> records, const std::string &stamp);

} // namespace changetrace
