#include "logs/archivefile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

#include "platform/savefile.h"

namespace archivefile {
namespace {

// An archive file larger than this is refused before it is parsed.
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;
// LOGDB > ArchiveNames > Log > name is the deepest the format goes.
constexpr int kMaxDepth = 4;
// How many elements pass between two progress reports.
constexpr int kProgressEvery = 4096;

bool WholeNumber(QStringView text, int low, int high, int &value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool Attribute(const QXmlStreamReader &xml, const char *name, int low, int high, int &value, QString &error)
{
    const QString key = QString::fromLatin1(name);
    const QXmlStreamAttributes attributes = xml.attributes();
    if (!attributes.hasAttribute(key)) {
        error = QStringLiteral("A \"%1\" element has no \"%2\" attribute.").arg(xml.name().toString(), key);
        return false;
    }
    if (!WholeNumber(attributes.value(key), low, high, value)) {
        error = QStringLiteral("The \"%1\" attribute of a \"%2\" element is not a number from %3 to %4.")
                    .arg(key, xml.name().toString()).arg(low).arg(high);
        return false;
    }
    return true;
}

// "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" (a 'T' also separates them), as a wall-clock
// date-time: counted without a time zone, so no zone rules are read for it.
std::optional<platform::TDateTime> ParseIso(const QString &text)
{
    const auto digits = [&](int at, int count, int &value) {
        value = 0;
        for (int i = at; i < at + count; ++i) {
            if (i >= text.size() || !text[i].isDigit())
                return false;
            value = value * 10 + text[i].digitValue();
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!(text.size() == 10 || text.size() == 19) || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo)
        || text[7] != '-' || !digits(8, 2, d))
        return std::nullopt;
    if (text.size() == 19
        && (!(text[10] == ' ' || text[10] == 'T') || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi)
            || text[16] != ':' || !digits(17, 2, sec)))
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

// The reader's state: where in the document it is and what the open element collects.
class StreamReader {
public:
    StreamReader(QXmlStreamReader &xml, ArchiveContents &contents, QString &error)
        : xml_(xml), contents_(contents), error_(error)
    {
    }

    // One start element at depth (the root at 1).
    bool Start(int depth)
    {
        text_.truncate(0);  // keeps its room for the next text
        if (depth > kMaxDepth)
            return Fail(QStringLiteral("The file nests its elements deeper than an archive file does."));
        if (depth == 1) {
            if (xml_.name() != QLatin1String("LOGDB"))
                return Fail(QStringLiteral("The file is not an archive file: its root element is \"%1\".").arg(xml_.name().toString()));
            return true;
        }
        if (depth == 2) {
            if (++rootChildren_ > kMaxRecords + 1)
                return Fail(QStringLiteral("The file holds more elements than the %1 records an archive can hold.").arg(kMaxRecords));
            section_ = Section::Other;
            if (xml_.name() == QLatin1String("Point"))
                return StartPoint();
            if (xml_.name() == QLatin1String("ArchiveNames")) {
                section_ = Section::Names;
                logs_ = 0;
            }
            return true;
        }
        if (section_ == Section::Point && depth == 3) {
            if (++children_ > 2 + kMaxPoints)
                return Fail(QStringLiteral("Record %1 holds more elements than a record has values.").arg(contents_.records.size() + 1));
            collect_ = true;
        } else if (section_ == Section::Names && depth == 3) {
            if (++logs_ > kLogCount)
                return Fail(QStringLiteral("\"ArchiveNames\" holds more than %1 \"Log\" elements.").arg(kLogCount));
            ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            int enabled = 0;
            if (!Attribute(xml_, "ParametersInLog", -1, kMaxPoints, log.parametersInLog, error_)
                || !Attribute(xml_, "Enabled", 0, 255, enabled, error_))
                return false;
            log.enabled = static_cast<uint8_t>(enabled);
            log.ids.clear();
            log.names.clear();
            names_ = 0;
        } else if (section_ == Section::Names && depth == 4) {
            ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            if (++names_ > kMaxPoints)
                return Fail(QStringLiteral("The \"Log\" element of log %1 names more points than a log holds.").arg(logs_ - 1));
            if (names_ <= log.parametersInLog) {
                int uid = 0;
                if (!Attribute(xml_, "UID", -32768, 65535, uid, error_))
                    return false;
                log.ids.push_back(static_cast<uint16_t>(uid));
                collect_ = true;
            }
        }
        return true;
    }

    void Characters()
    {
        if (collect_ && !xml_.isWhitespace())
            text_ += xml_.text();
    }

    bool End(int depth)
    {
        const bool collected = collect_;
        collect_ = false;
        if (depth == 2 && section_ == Section::Point)
            return EndPoint();
        if (depth == 2 && section_ == Section::Names) {
            if (logs_ < kLogCount)
                return Fail(QStringLiteral("\"ArchiveNames\" holds %1 \"Log\" elements instead of %2.").arg(logs_).arg(kLogCount));
            contents_.hasNames = true;
            contents_.namesFirst = contents_.namesFirst || rootChildren_ == 1;
            return true;
        }
        if (depth == 3 && section_ == Section::Point && collected)
            return EndPointChild();
        if (depth == 3 && section_ == Section::Names) {
            const ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            if (names_ < std::max(log.parametersInLog, 0))
                return Fail(QStringLiteral("The \"Log\" element of log %1 names fewer points than it lists.").arg(logs_ - 1));
            return true;
        }
        if (depth == 4 && section_ == Section::Names && collected)
            contents_.logs[static_cast<size_t>(logs_ - 1)].names.push_back(text_);
        return true;
    }

private:
    enum class Section { Other, Point, Names };

    bool Fail(const QString &text)
    {
        error_ = text;
        return false;
    }

    bool StartPoint()
    {
        section_ = Section::Point;
        if (!Attribute(xml_, "ParametersInLog", -1, kMaxPoints, pointValues_, error_))
            return false;
        record_ = std::make_unique<ALOGPOINTRECORD>();
        children_ = 0;
        badTime_ = false;
        return true;
    }

    bool EndPointChild()
    {
        const size_t number = contents_.records.size() + 1;
        if (children_ == 1) {
            const std::optional<platform::TDateTime> time = ParseTimeStamp(text_);
            record_->Time = time.value_or(0);
            badTime_ = !time;
        } else if (children_ == 2) {
            int log = 0;
            if (!WholeNumber(text_, 0, kLogCount - 1, log))
                return Fail(QStringLiteral("Record %1 names no log from 0 to %2.").arg(number).arg(kLogCount - 1));
            record_->LogNumber = log;
        } else if (children_ - 3 < pointValues_) {
            const int j = children_ - 3;
            const size_t index = static_cast<size_t>(record_->LogNumber * ALOGPOINTRECORD::kColumnsPerLog + j);
            if (index >= record_->Values.size())
                return Fail(QStringLiteral("Record %1 holds more values than log %2 has room for.").arg(number).arg(record_->LogNumber));
            record_->Values[index] = text_.toStdString();
        }
        return true;
    }

    bool EndPoint()
    {
        if (children_ < 2 + std::max(pointValues_, 0))
            return Fail(QStringLiteral("Record %1 holds fewer elements than its %2 values.")
                            .arg(contents_.records.size() + 1).arg(pointValues_));
        contents_.records.push_back(std::move(record_));
        contents_.recordParameters.push_back(pointValues_);
        contents_.badTimeStamps.push_back(badTime_);
        return true;
    }

    QXmlStreamReader &xml_;
    ArchiveContents &contents_;
    QString &error_;
    Section section_ = Section::Other;
    qint64 rootChildren_ = 0;
    bool collect_ = false;
    QString text_;
    // The record being read.
    std::unique_ptr<ALOGPOINTRECORD> record_;
    int pointValues_ = 0;
    int children_ = 0;
    bool badTime_ = false;
    // The names being read.
    int logs_ = 0;
    int names_ = 0;
};

} // namespace

QString TimeStampText(platform::TDateTime value)
{
    return platform::DateTimeToIsoStr(value, true);
}

std::optional<platform::TDateTime> ParseTimeStamp(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto iso = ParseIso(trimmed))
        return iso;
    const QLocale locale;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    QDateTime dt = locale.toDateTime(trimmed, date + QLatin1Char(' ') + platform::LongTimeFormat());
    if (!dt.isValid())
        dt = QDateTime(locale.toDate(trimmed, date), QTime(0, 0));
    if (!dt.isValid() || !dt.date().isValid())
        return std::nullopt;
    // A short date with a two-digit year: the year lies within fifty years of today, as
    // the regional conversion of the system the file was written on takes it.
    if (!date.contains(QStringLiteral("yyyy"))) {
        const int thisYear = QDate::currentDate().year();
        while (dt.date().year() < thisYear - 50)
            dt = dt.addYears(100);
    }
    return platform::QDateTimeToDateTime(dt);
}

bool Write(const QString &fileName, const std::array<LogConfigEntry, kLogCount> &config,
           const std::vector<std::unique_ptr<ALOGPOINTRECORD>> &records, const DescribePoint &describe,
           QString &error, const Progress &progress)
{
    platform::FileSaver file(fileName);
    if (!file.Open()) {
        error = file.Reason();
        return false;
    }
    const qint64 total = static_cast<qint64>(records.size());
    QXmlStreamWriter xml(file.Device());
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("LOGDB"));
    xml.writeStartElement(QStringLiteral("ArchiveNames"));
    for (int k = 0; k < kLogCount; ++k) {
        const LogConfigEntry &entry = config[static_cast<size_t>(k)];
        const int n = std::min(int(entry.ParametersInLog) - 1, kMaxPoints);
        xml.writeStartElement(QStringLiteral("Log"));
        xml.writeAttribute(QStringLiteral("lognum"), QString::number(k));
        xml.writeAttribute(QStringLiteral("ParametersInLog"), QString::number(n));
        xml.writeAttribute(QStringLiteral("Enabled"), QString::number(entry.Enable));
        for (int j = 0; j < n; ++j) {
            const uint16_t id = entry.Rosetta[static_cast<size_t>(j + 1)];
            xml.writeStartElement(QStringLiteral("name"));
            xml.writeAttribute(QStringLiteral("UID"), QString::number(static_cast<int16_t>(id)));
            xml.writeCharacters(describe ? describe(id) : QString());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // The element names, made once.
    const QString point = QStringLiteral("Point"), parameters = QStringLiteral("ParametersInLog"),
                  timeStamp = QStringLiteral("TimeStamp"), logNum = QStringLiteral("LogNum");
    std::array<QString, kMaxPoints> columns;
    for (int j = 0; j < kMaxPoints; ++j)
        columns[static_cast<size_t>(j)] = QStringLiteral("Colum") + QString::number(j);
    qint64 done = 0;
    for (const auto &record : records) {
        if (progress && ++done % kProgressEvery == 0 && !progress(done, total)) {
            file.Cancel();
            error.clear();
            return false;
        }
        const int log = record->LogNumber;
        if (log < 0 || log >= kLogCount)
            continue;  // the store keeps logs 0 to 5 only
        const int n = std::min(int(config[static_cast<size_t>(log)].ParametersInLog) - 1, kMaxPoints);
        xml.writeStartElement(point);
        xml.writeAttribute(parameters, QString::number(n));
        xml.writeTextElement(timeStamp, TimeStampText(record->Time));
        xml.writeTextElement(logNum, QString::number(log));
        for (int j = 0; j < n; ++j) {
            const size_t index = static_cast<size_t>(log * ALOGPOINTRECORD::kColumnsPerLog + j);
            if (index >= record->Values.size())
                break;
            xml.writeTextElement(columns[static_cast<size_t>(j)], QString::fromStdString(record->Values[index]));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (progress)
        progress(total, total);
    if (xml.hasError())
        file.Abandon(QStringLiteral("the file could not be written"));
    if (!file.Commit()) {
        error = file.Reason();
        return false;
    }
    return true;
}

bool Read(const QString &fileName, ArchiveContents &contents, QString &error, const Progress &progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size > kMaxFileSize) {
        error = QStringLiteral("The file is too large for an archive file.");
        return false;
    }
    contents = ArchiveContents{};
    QXmlStreamReader xml(&file);
    StreamReader reader(xml, contents, error);
    int depth = 0;
    bool haveRoot = false;
    int sinceReport = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth == 0 && haveRoot) {
                error = QStringLiteral("The file is not an XML document: it has two root elements.");
                return false;
            }
            haveRoot = true;
            if (!reader.Start(++depth))
                return false;
            if (progress && ++sinceReport == kProgressEvery) {
                sinceReport = 0;
                if (!progress(file.pos(), size)) {
                    contents.cancelled = true;
                    error.clear();
                    return false;
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!reader.End(depth--))
                return false;
            break;
        case QXmlStreamReader::Characters:
            reader.Characters();
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || !haveRoot) {
        error = xml.hasError() ? QStringLiteral("The file is not an XML document: %1 (line %2).")
                                     .arg(xml.errorString()).arg(xml.lineNumber())
                               : QStringLiteral("The file is not an XML document.");
        return false;
    }
    if (progress)
        progress(size, size);
    return true;
}

void Apply(ArchiveContents &contents, LogDBMgr &store, std::array<LogConfigEntry, kLogCount> &config)
{
    store.Clear();
    if (contents.hasNames) {
        // Each log takes the configuration the file names as a whole, never a mix of its
        // old point list and the file's.
        for (int k = 0; k < kLogCount; ++k) {
            const ArchiveLog &log = contents.logs[static_cast<size_t>(k)];
            LogConfigEntry &entry = config[static_cast<size_t>(k)];
            entry.Enable = log.enabled;
            entry.ParametersInLog = static_cast<uint8_t>(std::max(log.parametersInLog, -1) + 1);
            for (size_t j = 1; j < entry.Rosetta.size(); ++j)
                entry.Rosetta[j] = j - 1 < log.ids.size() ? log.ids[j - 1] : 0;
        }
    }
    // A log with records counts every value the file holds for it: the most that any of its
    // records carries or "ArchiveNames" lists. A smaller count would drop values and point
    // ids at the next save.
    std::array<int, kLogCount> values;
    values.fill(-2);  // no record of the log
    for (size_t i = 0; i < contents.records.size(); ++i) {
        int &most = values[static_cast<size_t>(contents.records[i]->LogNumber)];
        most = std::max(most, contents.recordParameters[i]);
        store.AppendRecord(std::move(contents.records[i]));
    }
    for (int k = 0; k < kLogCount; ++k) {
        int most = values[static_cast<size_t>(k)];
        if (most == -2)
            continue;
        if (contents.hasNames)
            most = std::max(most, contents.logs[static_cast<size_t>(k)].parametersInLog);
        config[static_cast<size_t>(k)].ParametersInLog = static_cast<uint8_t>(most + 1);
    }
    contents.records.clear();
    store.RebuildLogLists();
}

} // namespace archivefile
