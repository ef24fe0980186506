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
        for (const Column &column : columns) {
            text += ',';
            text += platform::CsvField(record->Values[static_cast<size_t>(column.log * ALOGPOINTRECORD::kColumnsPerLog + column.point)]);
        }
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

    // Work on copies of the values; the store stays as it is.
    using Values = std::array<std::string, ALOGPOINTRECORD::kValueCount>;
    std::vector<Values> values;
    values.reserve(records_.size());
    for (const auto &record : records_)
        values.push_back(record->Values);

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

    if (!records_.empty()) {
        for (int c = 0; c < kLogCount; ++c) {
            std::vector<size_t> logSlots;
            for (const Column &column : columns) {
                if (column.log == c)
                    logSlots.push_back(static_cast<size_t>(c * ALOGPOINTRECORD::kColumnsPerLog + column.point));
            }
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
            // Walking down from the target, a record without any of log c's values takes
            // those of the nearest later record that has them.
            std::vector<std::string> carry;
            for (size_t slot : logSlots)
                carry.push_back(values[target][slot]);
            for (size_t k = target; k >= 1; --k) {
                Values &earlier = values[k - 1];
                bool empty = true;
                for (size_t slot : logSlots)
                    empty = empty && earlier[slot].empty();
                if (c != busiest && empty) {
                    for (size_t i = 0; i < logSlots.size(); ++i)
                        earlier[logSlots[i]] = carry[i];
                } else {
                    for (size_t i = 0; i < logSlots.size(); ++i)
                        carry[i] = earlier[logSlots[i]];
                }
            }
        }
    }

    for (size_t k = 0; k < records_.size(); ++k) {
        if (records_[k]->LogNumber != busiest)
            continue;
        text += TimeText(*records_[k]);
        for (const Column &column : columns) {
            text += ',';
            text += platform::CsvField(values[k][static_cast<size_t>(column.log * ALOGPOINTRECORD::kColumnsPerLog + column.point)]);
        }
        text += kLineEnd;
    }
    return WriteCsv(fileName, text);
}
