// The CSV exports of the log database: the legal shape (one row per record) and the packet
// shape (one row per record of the busiest log, the other logs' cells filled from each
// log's nearest later record). Lines end with a single carriage return.
#include <algorithm>

#include "commands/logdb.h"
#include "platform/convert.h"
#include "platform/csv.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"

namespace {

constexpr char kLineEnd = '\r';

// Cells are written through platform::CsvField: quoted where needed, so that a cell cannot
// shift the following ones, and never a formula for the spreadsheet that opens the file.
// The time stamp is ISO 8601, which spreadsheets of every region read as a date-time (a
// regional date would be text to a spreadsheet of another region); values keep their '.'.
std::string TimeText(const ALOGPOINTRECORD &record)
{
    return platform::CsvField(platform::DateTimeToIsoStr(record.Time).toStdString());
}

// Logs that contribute columns, and how many points each records.
int LoggedPoints(const LogConfigEntry &config)
{
    if (config.Enable == 0 || config.ParametersInLog == 0)
        return 0;
    return std::min<int>(config.ParametersInLog, LogConfigEntry::kWords) - 1;
}

// The cell of a value: its text through platform::CsvField.
void AppendCell(std::string &text, const ALOGPOINTRECORD &record, size_t index)
{
    std::string value;
    record.Values.AppendText(index, value);
    text += ',';
    text += platform::CsvField(value);
}

size_t Slot(int log, int point)
{
    return static_cast<size_t>(log * ALOGPOINTRECORD::kColumnsPerLog + point);
}

} // namespace

bool LogDBMgr::ChooseCsvColumns()
{
    for (auto &log : selection_)
        log.fill(0);
    if (chooser_ == nullptr)
        return false;
    std::vector<Config_item> rows;
    for (int n = 0; n < kLogCount; ++n) {
        const LogConfigEntry config = database_->GetLogConfig(n);
        for (int j = 0; j < LoggedPoints(config); ++j)
            rows.push_back({database_->GetDescription(config.Rosetta[static_cast<size_t>(j + 1)]), n, j, true});
    }
    if (!chooser_->Choose(rows)) {
        for (auto &log : selection_)
            log.fill(0);
        return false;
    }
    for (const Config_item &row : rows) {
        if (row.LogType >= 0 && row.LogType < kLogCount && row.ParamIndex >= 0
            && row.ParamIndex < ALOGPOINTRECORD::kColumnsPerLog)
            selection_[static_cast<size_t>(row.LogType)][static_cast<size_t>(row.ParamIndex)] = row.Selected ? 1 : 0;
    }
    return true;
}

std::vector<LogDBMgr::Column> LogDBMgr::CsvColumns() const
{
    std::vector<Column> columns;
    for (int n = 0; n < kLogCount; ++n) {
        const int points = LoggedPoints(database_->GetLogConfig(n));
        for (int j = 0; j < points; ++j) {
            if (selection_[static_cast<size_t>(n)][static_cast<size_t>(j)] == 1)
                columns.push_back({n, j});
        }
    }
    return columns;
}

std::string LogDBMgr::CsvHeader(const std::vector<Column> &columns) const
{
    std::string line = "TimeStamp";
    for (const Column &column : columns) {
        const LogConfigEntry config = database_->GetLogConfig(column.log);
        line += ',';
        line += platform::CsvField(database_->GetDescription(config.Rosetta[static_cast<size_t>(column.point + 1)]));
    }
    return line + kLineEnd;
}

bool LogDBMgr::WriteCsv(const QString &fileName, const std::string &text) const
{
    QString message;
    const bool written = platform::SaveWhole(fileName, QByteArray::fromStdString(text), &message);
    if (!written)
        platform::Dialogs().MessageDlg(message, platform::MsgDlgType::Error, platform::mbOK);
    return written;
}

bool LogDBMgr::SaveCsv(const QString &fileName)
{
    if (!ChooseCsvColumns())
        return false;
    const std::vector<Column> columns = CsvColumns();
    std::string text = CsvHeader(columns);
    for (const auto &record : records_) {
        text += TimeText(*record);
        for (const Column &column : columns)
            AppendCell(text, *record, Slot(column.log, column.point));
        text += kLineEnd;
    }
    return WriteCsv(fileName, text);
}

bool LogDBMgr::SavePacketCsv(const QString &fileName)
{
    if (!ChooseCsvColumns())
        return false;
    const std::vector<Column> columns = CsvColumns();
    std::string text = CsvHeader(columns);

    // The busiest log (the lowest number on ties) and the position of its last record.
    const int busiest = static_cast<int>(std::max_element(counters_.begin(), counters_.end()) - counters_.begin());
    auto lastOf = [this](int log) {
        for (size_t k = records_.size(); k-- > 0;) {
            if (records_[k]->LogNumber == log)
                return k;
        }
        return size_t{0};
    };
    const size_t lastBusiest = lastOf(busiest);

    // Each other log c fills its cells of the busiest log's rows from a record of its own:
    // from its target (its last record, or its first one after the busiest log's last)
    // down, a row takes the values of the nearest later record of log c that has any of its
    // chosen values, or the target's when none has. Rows after the target keep their own
    // (empty) cells. sources[c] follows that record while the rows are walked down.
    std::array<size_t, kLogCount> targets{};
    std::array<size_t, kLogCount> sources{};
    std::array<bool, kLogCount> filled{};
    for (int c = 0; c < kLogCount && !records_.empty(); ++c) {
        const size_t lastC = lastOf(c);
        size_t target = lastC;
        if (lastBusiest < lastC) {
            for (size_t k = lastBusiest; k < records_.size(); ++k) {
                if (records_[k]->LogNumber == c) {
                    target = k;
                    break;
                }
            }
        }
        targets[static_cast<size_t>(c)] = target;
        sources[static_cast<size_t>(c)] = target;
        filled[static_cast<size_t>(c)] = c != busiest;
    }
    const auto hasChosenValue = [&columns](const ALOGPOINTRECORD &record, int log) {
        for (const Column &column : columns) {
            if (column.log == log && !record.Values.Empty(Slot(log, column.point)))
                return true;
        }
        return false;
    };

    // The rows are built from the last record down and then put in order.
    std::vector<std::string> rows;
    for (size_t k = records_.size(); k-- > 0;) {
        const ALOGPOINTRECORD &record = *records_[k];
        if (record.LogNumber == busiest) {
            std::string row = TimeText(record);
            for (const Column &column : columns) {
                const auto c = static_cast<size_t>(column.log);
                const bool fromSource = filled[c] && k < targets[c];
                AppendCell(row, fromSource ? *records_[sources[c]] : record, Slot(column.log, column.point));
            }
            rows.push_back(std::move(row));
        }
        // Record k is the nearest later record for the rows before it.
        const auto c = static_cast<size_t>(record.LogNumber);
        if (c < filled.size() && filled[c] && k < targets[c] && hasChosenValue(record, record.LogNumber))
            sources[c] = k;
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        text += *row;
        text += kLineEnd;
    }
    return WriteCsv(fileName, text);
}
