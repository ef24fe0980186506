#include "logs/archivefile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace archivefile {
namespace {

// An archive file larger than this is refused before it is parsed.
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

QString LongTimeFormat()
{
    // Qt's long time format may carry the time zone ("t"): the classic long time has none.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return format.trimmed();
}

// One element of the file: its name, attributes, text and child elements; whitespace-only
// text between elements is not kept.
struct Node {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<Node> children;
};

bool Parse(QXmlStreamReader &reader, Node &root)
{
    std::vector<Node *> open;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node *node;
            if (open.empty()) {
                if (haveRoot)
                    return false;
                haveRoot = true;
                node = &root;
            } else {
                open.back()->children.emplace_back();
                node = &open.back()->children.back();
            }
            node->name = reader.name().toString();
            node->attributes = reader.attributes();
            open.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    return !reader.hasError() && haveRoot;
}

bool WholeNumber(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool Attribute(const Node &node, const char *name, int low, int high, int &value, QString &error)
{
    const QString key = QString::fromLatin1(name);
    if (!node.attributes.hasAttribute(key)) {
        error = QStringLiteral("A \"%1\" element has no \"%2\" attribute.").arg(node.name, key);
        return false;
    }
    if (!WholeNumber(node.attributes.value(key).toString(), low, high, value)) {
        error = QStringLiteral("The \"%1\" attribute of a \"%2\" element is not a number from %3 to %4.")
                    .arg(key, node.name).arg(low).arg(high);
        return false;
    }
    return true;
}

bool ReadNames(const Node &names, ArchiveContents &contents, QString &error)
{
    if (names.children.size() < static_cast<size_t>(kLogCount)) {
        error = QStringLiteral("\"ArchiveNames\" holds %1 \"Log\" elements instead of %2.")
                    .arg(names.children.size()).arg(kLogCount);
        return false;
    }
    for (int k = 0; k < kLogCount; ++k) {
        const Node &log = names.children[static_cast<size_t>(k)];
        ArchiveLog &out = contents.logs[static_cast<size_t>(k)];
        int enabled = 0;
        if (!Attribute(log, "ParametersInLog", -1, kMaxPoints, out.parametersInLog, error)
            || !Attribute(log, "Enabled", 0, 255, enabled, error))
            return false;
        out.enabled = static_cast<uint8_t>(enabled);
        if (log.children.size() < static_cast<size_t>(std::max(out.parametersInLog, 0))) {
            error = QStringLiteral("The \"Log\" element of log %1 names fewer points than it lists.").arg(k);
            return false;
        }
        out.ids.clear();
        out.names.clear();
        for (int j = 0; j < out.parametersInLog; ++j) {
            const Node &name = log.children[static_cast<size_t>(j)];
            int uid = 0;
            if (!Attribute(name, "UID", -32768, 65535, uid, error))
                return false;
            out.ids.push_back(static_cast<uint16_t>(uid));
            out.names.push_back(name.text);
        }
    }
    contents.hasNames = true;
    return true;
}

bool ReadPoint(const Node &point, ArchiveContents &contents, QString &error)
{
    int n = 0;
    if (!Attribute(point, "ParametersInLog", -1, kMaxPoints, n, error))
        return false;
    if (point.children.size() < static_cast<size_t>(2 + std::max(n, 0))) {
        error = QStringLiteral("Record %1 holds fewer elements than its %2 values.").arg(contents.records.size() + 1).arg(n);
        return false;
    }
    int log = 0;
    if (!WholeNumber(point.children[1].text, 0, kLogCount - 1, log)) {
        error = QStringLiteral("Record %1 names no log from 0 to %2.").arg(contents.records.size() + 1).arg(kLogCount - 1);
        return false;
    }
    auto record = std::make_unique<ALOGPOINTRECORD>();
    record->LogNumber = log;
    const std::optional<platform::TDateTime> time = ParseTimeStamp(point.children[0].text);
    record->Time = time.value_or(0);
    for (int j = 0; j < n; ++j) {
        const size_t index = static_cast<size_t>(log * ALOGPOINTRECORD::kColumnsPerLog + j);
        if (index >= record->Values.size()) {
            error = QStringLiteral("Record %1 holds more values than log %2 has room for.").arg(contents.records.size() + 1).arg(log);
            return false;
        }
        record->Values[index] = point.children[static_cast<size_t>(j + 2)].text.toStdString();
    }
    contents.records.push_back(std::move(record));
    contents.recordParameters.push_back(n);
    contents.badTimeStamps.push_back(!time.has_value());
    return true;
}

} // namespace

QString TimeStampText(platform::TDateTime value)
{
    const QLocale locale = QLocale::system();
    const QDateTime dt = platform::DateTimeToQDateTime(value);
    const QString date = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time().msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(dt.time(), LongTimeFormat());
}

std::optional<platform::TDateTime> ParseTimeStamp(const QString &text)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString trimmed = text.trimmed();
    QDateTime dt = locale.toDateTime(trimmed, date + QLatin1Char(' ') + LongTimeFormat());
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
           QString &error, const std::function<void()> &step)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    auto tick = [&] { if (step) step(); };
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("LOGDB"));
    xml.writeStartElement(QStringLiteral("ArchiveNames"));
    for (int k = 0; k < kLogCount; ++k) {
        tick();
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
    for (const auto &record : records) {
        tick();
        const int log = record->LogNumber;
        if (log < 0 || log >= kLogCount)
            continue;  // the store keeps logs 0 to 5 only
        const int n = std::min(int(config[static_cast<size_t>(log)].ParametersInLog) - 1, kMaxPoints);
        xml.writeStartElement(QStringLiteral("Point"));
        xml.writeAttribute(QStringLiteral("ParametersInLog"), QString::number(n));
        xml.writeTextElement(QStringLiteral("TimeStamp"), TimeStampText(record->Time));
        xml.writeTextElement(QStringLiteral("LogNum"), QString::number(log));
        for (int j = 0; j < n; ++j) {
            const size_t index = static_cast<size_t>(log * ALOGPOINTRECORD::kColumnsPerLog + j);
            if (index >= record->Values.size())
                break;
            tick();
            xml.writeTextElement(QStringLiteral("Colum") + QString::number(j),
                                 QString::fromStdString(record->Values[index]));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        error = file.errorString().isEmpty() ? QStringLiteral("The file could not be written.") : file.errorString();
        return false;
    }
    return true;
}

bool Read(const QString &fileName, ArchiveContents &contents, QString &error, const std::function<void()> &step)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("The file is too large for an archive file.");
        return false;
    }
    QXmlStreamReader reader(&file);
    Node root;
    if (!Parse(reader, root)) {
        error = reader.hasError() ? QStringLiteral("The file is not an XML document: %1 (line %2).")
                                            .arg(reader.errorString()).arg(reader.lineNumber())
                                  : QStringLiteral("The file is not an XML document.");
        return false;
    }
    if (root.name != QLatin1String("LOGDB")) {
        error = QStringLiteral("The file is not an archive file: its root element is \"%1\".").arg(root.name);
        return false;
    }
    contents = ArchiveContents{};
    for (size_t i = 0; i < root.children.size(); ++i) {
        if (step)
            step();
        const Node &child = root.children[i];
        if (child.name == QLatin1String("Point")) {
            if (!ReadPoint(child, contents, error))
                return false;
        } else if (child.name == QLatin1String("ArchiveNames")) {
            if (!ReadNames(child, contents, error))
                return false;
            contents.namesFirst = contents.namesFirst || i == 0;
        }
    }
    return true;
}

void Apply(ArchiveContents &contents, LogDBMgr &store, std::array<LogConfigEntry, kLogCount> &config)
{
    store.Clear();
    if (contents.hasNames) {
        for (int k = 0; k < kLogCount; ++k) {
            const ArchiveLog &log = contents.logs[static_cast<size_t>(k)];
            LogConfigEntry &entry = config[static_cast<size_t>(k)];
            entry.Enable = log.enabled;
            for (size_t j = 0; j < log.ids.size(); ++j)
                entry.Rosetta[j + 1] = log.ids[j];
        }
    }
    for (size_t i = 0; i < contents.records.size(); ++i) {
        const int log = contents.records[i]->LogNumber;
        config[static_cast<size_t>(log)].ParametersInLog = static_cast<uint8_t>(contents.recordParameters[i] + 1);
        store.AppendRecord(std::move(contents.records[i]));
    }
    contents.records.clear();
    store.RebuildLogLists();
}

} // namespace archivefile
