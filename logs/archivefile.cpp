/*
 * Saves the log records and the point lists of the logs as an XML document, and loads such a
 * document back. Loading has two steps: Read parses the file into an ArchiveContents without
 * touching the store, and Apply then moves that content into the store and the configuration.
 * Apply relies on the checks made while reading, so it must be given only the contents of a Read
 * that returned true. Reading is driven by the parser: Read feeds it blocks of the file, and its
 * callbacks advance a StreamReader that checks counts and ranges as elements open and close. Both
 * directions can be cancelled through the progress callback, which shows as a false result with an
 * empty error.
 */
#include "logs/archivefile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <libxml/parser.h>
#include <string_view>

#include "platform/savefile.h"

namespace archivefile {
namespace {

// An archive file larger than this is refused before it is parsed.
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;
// LOGDB > ArchiveNames > Log > name is the deepest the format goes.
constexpr int kMaxDepth = 4;
// How many elements pass between two progress reports.
constexpr int kProgressEvery = 4096;
// The bytes read from the file and handed to the parser at a time.
constexpr qint64 kChunk = 64 * 1024;

// A fixed set of blanks, independent of the locale in force.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimmedAscii(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole number as QString::toInt reads it, blanks around it allowed.
bool WholeNumber(std::string_view text, int low, int high, int &value)
{
    int v = 0;
    bool ok = false;
    // The common case, a sign and up to nine digits, without building a QString.
    const std::string_view t = TrimmedAscii(text);
    const bool signed_ = !t.empty() && (t.front() == '+' || t.front() == '-');
    const std::string_view digits = signed_ ? t.substr(1) : t;
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow. Longer
    // texts, such as numbers with many leading zeros, go through QString::toInt, which reports an
    // overflow by itself.
    if (!digits.empty() && digits.size() <= 9
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (char c : digits)
            v = v * 10 + (c - '0');
        v = t.front() == '-' ? -v : v;
        ok = true;
    } else {
        v = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toInt(&ok);
    }
    // value is written only on success; after a refusal it still holds what the caller put there.
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

// ParseTimeStamp of a UTF-8 text, without building a QString for an ISO time stamp.
std::optional<platform::TDateTime> ParseTimeStampUtf8(std::string_view text)
{
    if (const auto iso = platform::IsoStrToDateTime(TrimmedAscii(text)))
        return iso;
    return ParseTimeStamp(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// libxml2 passes a null pointer for a name part that is absent; it becomes an empty view here.
std::string_view View(const xmlChar *text)
{
    return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The reader's state: where in the document it is and what the open element collects.
// libxml2's SAX2 callbacks drive it; a refusal stops the parser with the reason in error.
class StreamReader {
public:
    // Both references are kept for the whole parse, so contents and error must outlive the reader.
    StreamReader(ArchiveContents &contents, QString &error) : contents_(contents), error_(error) {}

    void SetParser(xmlParserCtxtPtr parser) { parser_ = parser; }
    bool Failed() const { return failed_; }
    bool HaveRoot() const { return haveRoot_; }
    qint64 Elements() const { return elements_; }

    static xmlSAXHandler Handler()
    {
        xmlSAXHandler handler{};
        // Without this mark libxml2 takes the handler for one of the older SAX kind and does not
        // call the two element callbacks with namespaces.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = [](void *self, const xmlChar *name, const xmlChar *, const xmlChar *, int,
                                    const xmlChar **, int attributeCount, int, const xmlChar **attributes) {
            static_cast<StreamReader *>(self)->StartElement(View(name), attributeCount, attributes);
        };
        handler.endElementNs = [](void *self, const xmlChar *, const xmlChar *, const xmlChar *) {
            static_cast<StreamReader *>(self)->EndElement();
        };
        // One text can arrive in several pieces, split at block limits or entities, so the reader
        // appends and judges it only when the run ends.
        handler.characters = [](void *self, const xmlChar *text, int length) {
            static_cast<StreamReader *>(self)->Characters(reinterpret_cast<const char *>(text), length, false);
        };
        handler.cdataBlock = [](void *self, const xmlChar *text, int length) {
            static_cast<StreamReader *>(self)->Characters(reinterpret_cast<const char *>(text), length, true);
        };
        // A comment or processing instruction splits the text around it into two runs, and each is
        // tested for blanks on its own.
        handler.comment = [](void *self, const xmlChar *) { static_cast<StreamReader *>(self)->EndRun(); };
        handler.processingInstruction = [](void *self, const xmlChar *, const xmlChar *) {
            static_cast<StreamReader *>(self)->EndRun();
        };
        // No archive file declares a document type; refusing one keeps its entities (and
        // anything they would load or expand to) out of the reader.
        handler.internalSubset = [](void *self, const xmlChar *, const xmlChar *, const xmlChar *) {
            static_cast<StreamReader *>(self)->Fail(QStringLiteral("The file is not an archive file: it declares a document type."));
        };
        // Errors are read from the parser afterwards, never printed.
        handler.serror = [](void *, xmlErrorPtr) {};
        return handler;
    }

    // Only the first reason is kept. The result is false in every case, so a check can end with
    // "return Fail(...)". Callbacks may still arrive while the parser is stopping, which is why
    // the element and text handlers test failed_ first.
    bool Fail(const QString &text)
    {
        if (!failed_) {
            failed_ = true;
            error_ = text;
            if (parser_)
                xmlStopParser(parser_);
        }
        return false;
    }

private:
    // The kind of child of the root that is open. Other covers unknown elements, whose content is
    // passed over.
    enum class Section { Other, Point, Names };

    // The value of the attribute name (no namespace prefix), or nothing.
    static std::optional<std::string_view> AttributeValue(int count, const xmlChar **attributes, std::string_view name)
    {
        // SAX2 hands over five pointers per attribute: local name, prefix, namespace, start of the
        // value and its end. The third attribute therefore starts at index 10. The value has no
        // terminating zero, so its length comes from the last two pointers.
        for (int i = 0; i < count; ++i) {
            const xmlChar **a = attributes + 5 * i;
            if (a[1] == nullptr && View(a[0]) == name)
                return std::string_view(reinterpret_cast<const char *>(a[3]), static_cast<size_t>(a[4] - a[3]));
        }
        return std::nullopt;
    }

    // Both limits are allowed values. A missing attribute is refused just like a bad one, so after
    // true the value is set and in range.
    bool Attribute(std::string_view element, int count, const xmlChar **attributes, const char *name, int low,
                   int high, int &value)
    {
        const QString key = QString::fromLatin1(name);
        const std::optional<std::string_view> text = AttributeValue(count, attributes, name);
        if (!text)
            return Fail(QStringLiteral("A \"%1\" element has no \"%2\" attribute.").arg(ToQString(element), key));
        if (!WholeNumber(*text, low, high, value))
            return Fail(QStringLiteral("The \"%1\" attribute of a \"%2\" element is not a number from %3 to %4.")
                            .arg(key, ToQString(element)).arg(low).arg(high));
        return true;
    }

    void StartElement(std::string_view name, int attributeCount, const xmlChar **attributes)
    {
        if (failed_)
            return;
        ++elements_;
        // Depth 0 with a root already seen means that the first root was closed and another one
        // opens.
        if (depth_ == 0 && haveRoot_) {
            Fail(QStringLiteral("The file is not an XML document: it has two root elements."));
            return;
        }
        haveRoot_ = true;
        Start(++depth_, name, attributeCount, attributes);
    }

    void EndElement()
    {
        if (failed_)
            return;
        // The last run has to join text_ before End reads it. End gets the depth of the element
        // being closed, and depth_ drops to its parent's.
        EndRun();
        End(depth_--);
    }

    // Text of the open element. Runs of plain text between comments, processing
    // instructions and CDATA sections that hold nothing but blanks are dropped.
    void Characters(const char *text, int length, bool cdata)
    {
        if (failed_ || !collect_)
            return;
        if (cdata) {
            // A CDATA section is kept even if it holds only blanks, so it bypasses the blank test;
            // the plain run before it is settled first to keep the order of the text.
            EndRun();
            text_.append(text, static_cast<size_t>(length));
            return;
        }
        run_.append(text, static_cast<size_t>(length));
    }

    // For "a", a comment, two spaces, a comment and "b" the runs are "a", the spaces and "b", and
    // the text becomes "ab". Blanks within a run that holds other characters are kept.
    void EndRun()
    {
        if (!run_.empty() && !std::all_of(run_.begin(), run_.end(), [](char c) {
                return c == ' ' || c == '\t' || c == '\n' || c == '\r';
            }))
            text_ += run_;
        run_.clear();
    }

    // Decides by depth and section what an opening element means. The counters are checked here,
    // before anything is stored, so an oversized file is refused as soon as it passes a limit.
    bool Start(int depth, std::string_view name, int count, const xmlChar **attributes)
    {
        text_.clear();  // keeps its room for the next text
        run_.clear();
        if (depth > kMaxDepth)
            return Fail(QStringLiteral("The file nests its elements deeper than an archive file does."));
        if (depth == 1) {
            if (name != "LOGDB")
                return Fail(QStringLiteral("The file is not an archive file: its root element is \"%1\".").arg(ToQString(name)));
            return true;
        }
        if (depth == 2) {
            // The one element beyond the records leaves room for "ArchiveNames".
            if (++rootChildren_ > kMaxRecords + 1)
                return Fail(QStringLiteral("The file holds more elements than the %1 records an archive can hold.").arg(kMaxRecords));
            section_ = Section::Other;
            if (name == "Point")
                return StartPoint(name, count, attributes);
            if (name == "ArchiveNames") {
                section_ = Section::Names;
                // A further "ArchiveNames" element starts again at the first log and overwrites
                // what an earlier one gave.
                logs_ = 0;
            }
            return true;
        }
        if (section_ == Section::Point && depth == 3) {
            // A record has two leading elements, time and log number, and then its values. Their
            // names are not checked; the position alone says what each one is.
            if (++children_ > 2 + kMaxPoints)
                return Fail(QStringLiteral("Record %1 holds more elements than a record has values.").arg(contents_.records.size() + 1));
            collect_ = true;
        } else if (section_ == Section::Names && depth == 3) {
            if (++logs_ > kLogCount)
                return Fail(QStringLiteral("\"ArchiveNames\" holds more than %1 \"Log\" elements.").arg(kLogCount));
            // logs_ counts from 1, so the first "Log" element fills entry 0. The position decides
            // which log it is; the "lognum" attribute that Write adds is not read.
            ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            int enabled = 0;
            if (!Attribute(name, count, attributes, "ParametersInLog", -1, kMaxPoints, log.parametersInLog)
                || !Attribute(name, count, attributes, "Enabled", 0, 255, enabled))
                return false;
            log.enabled = static_cast<uint8_t>(enabled);
            log.ids.clear();
            log.names.clear();
            names_ = 0;
        } else if (section_ == Section::Names && depth == 4) {
            ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            if (++names_ > kMaxPoints)
                return Fail(QStringLiteral("The \"Log\" element of log %1 names more points than a log holds.").arg(logs_ - 1));
            // Names beyond the announced number are counted but not stored, so they can neither
            // extend the point list nor cause a refusal below kMaxPoints.
            if (names_ <= log.parametersInLog) {
                int uid = 0;
                // An id may be given as a signed or an unsigned 16-bit number. Write saves 40000
                // as -25536, and the cast below turns both spellings into 40000.
                if (!Attribute(name, count, attributes, "UID", -32768, 65535, uid))
                    return false;
                log.ids.push_back(static_cast<uint16_t>(uid));
                collect_ = true;
            }
        }
        return true;
    }

    bool End(int depth)
    {
        // The flag is taken and cleared at once, so blanks that follow this element inside its
        // parent are not collected.
        const bool collected = collect_;
        collect_ = false;
        if (depth == 2 && section_ == Section::Point)
            return EndPoint();
        if (depth == 2 && section_ == Section::Names) {
            if (logs_ < kLogCount)
                return Fail(QStringLiteral("\"ArchiveNames\" holds %1 \"Log\" elements instead of %2.").arg(logs_).arg(kLogCount));
            contents_.hasNames = true;
            // Once true this stays true, even if a later "ArchiveNames" element follows.
            contents_.namesFirst = contents_.namesFirst || rootChildren_ == 1;
            return true;
        }
        if (depth == 3 && section_ == Section::Point && collected)
            return EndPointChild();
        if (depth == 3 && section_ == Section::Names) {
            const ArchiveLog &log = contents_.logs[static_cast<size_t>(logs_ - 1)];
            // A log listed with -1 or 0 points needs no names. Ids are stored when a name element
            // opens and the text when it closes, so in a complete log both lists have the same
            // length.
            if (names_ < std::max(log.parametersInLog, 0))
                return Fail(QStringLiteral("The \"Log\" element of log %1 names fewer points than it lists.").arg(logs_ - 1));
            return true;
        }
        if (depth == 4 && section_ == Section::Names && collected)
            contents_.logs[static_cast<size_t>(logs_ - 1)].names.push_back(ToQString(text_));
        return true;
    }

    bool StartPoint(std::string_view name, int count, const xmlChar **attributes)
    {
        section_ = Section::Point;
        // Write saves a configured count of 0 as -1, so -1 is accepted and means no values, like
        // 0.
        if (!Attribute(name, count, attributes, "ParametersInLog", -1, kMaxPoints, pointValues_))
            return false;
        record_ = std::make_unique<ALOGPOINTRECORD>();
        children_ = 0;
        badTime_ = false;
        return true;
    }

    // children_ has already counted the element being closed: 1 is the time, 2 the log number, and
    // 3 the first value.
    bool EndPointChild()
    {
        const size_t number = contents_.records.size() + 1;
        if (children_ == 1) {
            const std::optional<platform::TDateTime> time = ParseTimeStampUtf8(text_);
            // An unreadable time does not refuse the file. The record gets time 0, and the flag,
            // stored under the same index as the record, lets the caller tell it from a real 0.
            record_->Time = time.value_or(0);
            badTime_ = !time;
        } else if (children_ == 2) {
            int log = 0;
            if (!WholeNumber(text_, 0, kLogCount - 1, log))
                return Fail(QStringLiteral("Record %1 names no log from 0 to %2.").arg(number).arg(kLogCount - 1));
            // The log number comes before the values because their place in the record depends on
            // it. It is in range from here on, and Apply uses it as an array index without another
            // check.
            record_->LogNumber = log;
        } else if (children_ - 3 < pointValues_) {
            // The sixth child of a record is value 3; in log 2 it goes to slot 2 * kColumnsPerLog
            // + 3. Children beyond the announced number of values are left out.
            const int j = children_ - 3;
            const size_t index = static_cast<size_t>(record_->LogNumber * ALOGPOINTRECORD::kColumnsPerLog + j);
            if (index >= LogRecordValues::kAddressable)
                return Fail(QStringLiteral("Record %1 holds more values than log %2 has room for.").arg(number).arg(record_->LogNumber));
            record_->Values.Set(index, text_);
        }
        return true;
    }

    bool EndPoint()
    {
        // A record that announces 3 values needs at least 5 elements; one that announces -1 still
        // needs its time and log number.
        if (children_ < 2 + std::max(pointValues_, 0))
            return Fail(QStringLiteral("Record %1 holds fewer elements than its %2 values.")
                            .arg(contents_.records.size() + 1).arg(pointValues_));
        // The three lists grow together, so an index means the same record in each of them. Apply
        // depends on this.
        contents_.records.push_back(std::move(record_));
        contents_.recordParameters.push_back(pointValues_);
        contents_.badTimeStamps.push_back(badTime_);
        return true;
    }

    ArchiveContents &contents_;
    QString &error_;
    xmlParserCtxtPtr parser_ = nullptr;
    bool failed_ = false;
    bool haveRoot_ = false;
    int depth_ = 0;
    qint64 elements_ = 0;
    Section section_ = Section::Other;
    qint64 rootChildren_ = 0;
    bool collect_ = false;
    std::string text_;  // the open element's text
    std::string run_;   // its plain text since the last comment or CDATA section
    // The record being read.
    std::unique_ptr<ALOGPOINTRECORD> record_;
    int pointValues_ = 0;
    int children_ = 0;
    bool badTime_ = false;
    // The names being read.
    int logs_ = 0;
    int names_ = 0;
};

struct ParserDeleter {
    void operator()(xmlParserCtxtPtr parser) const
    {
        // Freeing the context does not free a document attached to it, so that one goes first.
        if (parser->myDoc)
            xmlFreeDoc(parser->myDoc);
        xmlFreeParserCtxt(parser);
    }
};

} // namespace

QString TimeStampText(platform::TDateTime value)
{
    return platform::DateTimeToIsoStr(value, true);
}

// Tries the ISO form first, which reads the same everywhere, then the short date and long time of
// the current locale, and last the date alone, taken as midnight. The regional forms succeed only
// if the locale's formats match those the text was written with.
std::optional<platform::TDateTime> ParseTimeStamp(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto iso = platform::IsoStrToDateTime(trimmed.toStdString()))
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
        // Qt reads a two-digit year as 19xx. If this year were 2030, "12" would come in as 1912,
        // lie before 1980 and become 2012, while "85" would stay 1985.
        while (dt.date().year() < thisYear - 50)
            dt = dt.addYears(100);
    }
    return platform::QDateTimeToDateTime(dt);
}

// Writes the point lists first and then the records, each with the number of values its log's
// configuration gives. On false, error holds the reason, or is empty when progress asked to stop.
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
        // The configured count is one more than the number of points, because slot 0 of Rosetta is
        // not a saved point. A count of 4 gives 3 names from slots 1 to 3; a count of 0 gives -1,
        // and the loop writes nothing. The upper limit matches what the reader accepts.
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
    std::string value;
    for (const auto &record : records) {
        // done counts only while there is a callback, and the callback is asked once every
        // kProgressEvery records. When it returns false the save is cancelled, and the empty error
        // marks that this was no failure.
        if (progress && ++done % kProgressEvery == 0 && !progress(done, total)) {
            file.Cancel();
            error.clear();
            return false;
        }
        const int log = record->LogNumber;
        if (log < 0 || log >= kLogCount)
            continue;  // the store keeps logs 0 to 5 only
        // The count comes from the configuration, not from the record, so values beyond the
        // configured points are not saved.
        const int n = std::min(int(config[static_cast<size_t>(log)].ParametersInLog) - 1, kMaxPoints);
        xml.writeStartElement(point);
        xml.writeAttribute(parameters, QString::number(n));
        xml.writeTextElement(timeStamp, TimeStampText(record->Time));
        xml.writeTextElement(logNum, QString::number(log));
        for (int j = 0; j < n; ++j) {
            const size_t index = static_cast<size_t>(log * ALOGPOINTRECORD::kColumnsPerLog + j);
            if (index >= LogRecordValues::kAddressable)
                break;
            // One buffer serves all values; AppendText adds to its end, so it has to be emptied
            // each time.
            value.clear();
            record->Values.AppendText(index, value);
            xml.writeTextElement(columns[static_cast<size_t>(j)], ToQString(value));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The answer is ignored here: the document is complete and the save can no longer be
    // cancelled.
    if (progress)
        progress(total, total);
    // The XML writer only notes a failed write, so its state is passed on to the saver before
    // Commit gives the final result.
    if (xml.hasError())
        file.Abandon(QStringLiteral("the file could not be written"));
    if (!file.Commit()) {
        error = file.Reason();
        return false;
    }
    return true;
}

// contents is left alone if the file cannot be opened or is too large. After any later failure it
// may hold part of the file, so it is of use only when the result is true.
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
    StreamReader reader(contents, error);
    xmlSAXHandler handler = StreamReader::Handler();
    // The parser is declared after the handler and the reader and is therefore destroyed before
    // them. The reader's address is what the callbacks receive as self.
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlCreatePushParserCtxt(&handler, &reader, nullptr, 0, nullptr));
    if (!parser) {
        error = QStringLiteral("The XML parser could not be started.");
        return false;
    }
    // Forbids the parser to fetch anything over the network.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET);
    // Has to come before the first block, since Fail can stop only a parser it knows.
    reader.SetParser(parser.get());
    std::vector<char> chunk(static_cast<size_t>(kChunk));
    qint64 reported = 0;
    bool finished = false;
    while (!finished && !reader.Failed()) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0) {
            error = file.errorString();
            return false;
        }
        // The end of the file shows as a read of 0 bytes, and that last call tells the parser to
        // finish, which is when unclosed elements are noticed. A file of 150000 bytes is read as
        // 65536, 65536, 18928 and 0.
        finished = n == 0;
        xmlParseChunk(parser.get(), chunk.data(), static_cast<int>(n), finished ? 1 : 0);
        if (!parser->wellFormed)
            break;
        // Progress is measured in elements but asked about at most once per block, and not after a
        // refusal, so a cancel cannot hide the reason for it.
        if (progress && !reader.Failed() && reader.Elements() - reported >= kProgressEvery) {
            reported = reader.Elements();
            if (!progress(file.pos(), size)) {
                contents.cancelled = true;
                error.clear();
                return false;
            }
        }
    }
    // The reader's own reason is already in error. It is tested first because stopping the parser
    // can also leave a parser error, which would say less.
    if (reader.Failed())
        return false;
    if (!parser->wellFormed || !reader.HaveRoot()) {
        const xmlError *problem = xmlCtxtGetLastError(parser.get());
        error = problem && problem->message
                    ? QStringLiteral("The file is not an XML document: %1 (line %2).")
                          .arg(QString::fromUtf8(problem->message).trimmed()).arg(problem->line)
                    : QStringLiteral("The file is not an XML document.");
        return false;
    }
    if (progress)
        progress(size, size);
    return true;
}

// Replaces the whole content of the store and consumes contents: the records are moved out.
// Without "ArchiveNames" in the file, the enable flags stay as they are and the counts change only
// for logs that have records.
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
            // Turns the file's number of points back into the configured count: 3 becomes 4 and -1
            // becomes 0, the reverse of what Write does.
            entry.ParametersInLog = static_cast<uint8_t>(std::max(log.parametersInLog, -1) + 1);
            // Slot 0 is left alone. Slots beyond the file's list are set to 0, so no id of the old
            // configuration remains among the points.
            for (size_t j = 1; j < entry.Rosetta.size(); ++j)
                entry.Rosetta[j] = j - 1 < log.ids.size() ? log.ids[j - 1] : 0;
        }
    }
    // A log with records counts every value the file holds for it: the most that any of its
    // records carries or "ArchiveNames" lists. A smaller count would drop values and point
    // ids at the next save.
    std::array<int, kLogCount> values;
    // A record may itself carry -1, so the mark for "no record" has to lie below that.
    values.fill(-2);  // no record of the log
    for (size_t i = 0; i < contents.records.size(); ++i) {
        int &most = values[static_cast<size_t>(contents.records[i]->LogNumber)];
        // The log number and the count are read before the record is moved into the store;
        // afterwards the pointer here is empty.
        most = std::max(most, contents.recordParameters[i]);
        store.AppendRecord(std::move(contents.records[i]));
    }
    for (int k = 0; k < kLogCount; ++k) {
        int most = values[static_cast<size_t>(k)];
        // A log without records keeps the count set above from the file's names or, without names,
        // its old one.
        if (most == -2)
            continue;
        if (contents.hasNames)
            most = std::max(most, contents.logs[static_cast<size_t>(k)].parametersInLog);
        LogConfigEntry &entry = config[static_cast<size_t>(k)];
        // If the names list 3 points and two records carry 4 and 5 values, most is 5, the count
        // becomes 6, and the slots from 6 on are cleared below.
        entry.ParametersInLog = static_cast<uint8_t>(most + 1);
        // The slots past the log's points name none of them: a save writes only the points
        // the count covers, so a point id left there from before would be held, never saved.
        for (size_t j = static_cast<size_t>(std::max(most, 0)) + 1; j < entry.Rosetta.size(); ++j)
            entry.Rosetta[j] = 0;
    }
    contents.records.clear();
    // Swapping with an empty vector releases the memory at once, which clear would not do.
    std::vector<int>().swap(contents.recordParameters);
    std::vector<bool>().swap(contents.badTimeStamps);
    // Runs once, after the last record has been added, so that the lists cover all of them.
    store.RebuildLogLists();
}

} // namespace archivefile
