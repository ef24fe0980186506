#include "shell/gridfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <stdexcept>

namespace {

constexpr const char *kGridFormat = "KorrinGrid";
constexpr int kGridVersion = 1;
constexpr qint64 kMaxGridFileBytes = 256LL * 1024 * 1024;

[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// A text with its blanks all plain: regional formats put no-break blanks in some places
// (before "AM"), which an earlier version's file may or may not hold.
QString PlainBlanks(QString text)
{
    for (const char16_t blank : {u'\u00A0', u'\u202F'})
        text.replace(QChar(blank), QLatin1Char(' '));
    return text;
}

// One way a desktop wrote its time stamps: its locale's short date (four-digit year) and
// long time, as the program shows them.
struct RegionalFormat {
    QLocale locale;
    QString date, time;

    // The date alone (a time stamp at midnight), or the date, a blank and the time: the blank
    // between them is looked for at each place, as a date or a time may hold blanks of its own.
    // The text's blanks are plain, as are the formats'.
    std::optional<platform::TDateTime> Read(const QString &text) const
    {
        if (const QDate day = locale.toDate(text, date); day.isValid())
            return platform::DateTimeOf(day, QTime(0, 0));
        for (qsizetype blank = text.indexOf(QLatin1Char(' ')); blank > 0; blank = text.indexOf(QLatin1Char(' '), blank + 1)) {
            const QDate day = locale.toDate(text.left(blank), date);
            if (!day.isValid())
                continue;
            if (const QTime clock = locale.toTime(text.mid(blank + 1), time); clock.isValid())
                return platform::DateTimeOf(day, clock);
        }
        return std::nullopt;
    }
};

// The desktop's formats first, then the system's and American English (the likeliest
// writers), then those of every locale Qt knows, each once: formats that name months, days
// or the half of the day, or write other digits, once per locale.
std::vector<RegionalFormat> RegionalFormats()
{
    std::vector<RegionalFormat> formats;
    QSet<QString> seen;
    const auto add = [&](const QLocale &locale) {
        RegionalFormat format{locale, PlainBlanks(platform::ShortDateFormat(locale)),
                              PlainBlanks(platform::LongTimeFormat(locale))};
        QString key = format.date + QLatin1Char('\n') + format.time + QLatin1Char('\n') + locale.zeroDigit();
        const QString both = format.date + format.time;
        if (both.contains(QLatin1String("MMM")) || both.contains(QLatin1String("ddd")) ||
            both.contains(QLatin1Char('a'), Qt::CaseInsensitive))
            key += QLatin1Char('\n') + locale.name();
        if (!seen.contains(key)) {
            seen.insert(key);
            formats.push_back(std::move(format));
        }
    };
    add(QLocale());
    add(QLocale::system());
    add(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        add(locale);
    return formats;
}

} // namespace

std::vector<std::optional<platform::TDateTime>> ReadGridTimeStamps(const QStringList &texts)
{
    std::vector<std::optional<platform::TDateTime>> stamps(static_cast<size_t>(texts.size()));
    std::vector<qsizetype> regional;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString text = texts[i].trimmed();
        if (text.isEmpty())
            continue;
        if (const auto iso = platform::IsoStrToDateTime(text.toStdString()))
            stamps[static_cast<size_t>(i)] = iso;
        else
            regional.push_back(i);
    }
    if (regional.empty())
        return stamps;
    // The formats left are those that read every regional text any of them reads, in their
    // order: a text none reads (no date at all) narrows nothing.
    std::vector<RegionalFormat> formats = RegionalFormats();
    bool found = false;
    for (const qsizetype i : regional) {
        const QString text = PlainBlanks(texts[i].trimmed());
        std::vector<bool> reads(formats.size());
        bool any = false;
        for (size_t f = 0; f < formats.size(); ++f)
            any |= (reads[f] = formats[f].Read(text).has_value());
        if (!any)
            continue;
        found = true;
        std::vector<RegionalFormat> left;
        for (size_t f = 0; f < formats.size(); ++f)
            if (reads[f])
                left.push_back(std::move(formats[f]));
        formats = std::move(left);
    }
    if (!found)
        return stamps;
    for (const qsizetype i : regional)
        stamps[static_cast<size_t>(i)] = formats.front().Read(PlainBlanks(texts[i].trimmed()));
    return stamps;
}

QByteArray GridFileBytes(const GridFileContents &contents)
{
    QJsonArray rows;
    for (const QStringList &row : contents.rows)
        rows.append(QJsonArray::fromStringList(row));
    QJsonArray checks;
    for (const GridFileCheck &check : contents.checks)
        checks.append(QJsonArray{check.column, check.row, check.checked});
    const QJsonObject root{{QStringLiteral("format"), QString::fromLatin1(kGridFormat)},
                           {QStringLiteral("version"), kGridVersion},
                           {QStringLiteral("columns"), contents.columns},
                           {QStringLiteral("rows"), rows},
                           {QStringLiteral("checks"), checks}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

GridFileContents ReadGridFile(const QString &fileName, int requiredColumns)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Unable to open \"%1\": %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxGridFileBytes)
        Fail(QStringLiteral("\"%1\" is too large for a grid file.").arg(fileName));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QString bad = QStringLiteral("\"%1\" is not a grid file: %2").arg(fileName);
    if (parseError.error != QJsonParseError::NoError)
        Fail(bad.arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kGridFormat))
        Fail(bad.arg(QStringLiteral("no grid format mark")));
    if (root.value(QStringLiteral("version")).toInt() != kGridVersion)
        Fail(bad.arg(QStringLiteral("unknown version")));
    GridFileContents contents;
    const int columns = root.value(QStringLiteral("columns")).toInt(-1);
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    if (columns < 0 || columns > kGridMaxColumns)
        Fail(bad.arg(QStringLiteral("column count out of range")));
    if (requiredColumns >= 0 && columns != requiredColumns)
        Fail(QStringLiteral("\"%1\" holds %2 columns; this table has %3.").arg(fileName).arg(columns).arg(requiredColumns));
    if (rows.isEmpty() || rows.size() > kGridMaxRows)
        Fail(bad.arg(QStringLiteral("row count out of range")));
    contents.columns = columns;
    contents.rows.reserve(static_cast<size_t>(rows.size()));
    for (const QJsonValue &row : rows) {
        const QJsonArray values = row.toArray();
        if (!row.isArray() || values.size() != columns)
            Fail(bad.arg(QStringLiteral("row %1 does not have %2 cells").arg(contents.rows.size()).arg(columns)));
        QStringList texts;
        for (const QJsonValue &value : values) {
            if (!value.isString())
                Fail(bad.arg(QStringLiteral("a cell of row %1 is not text").arg(contents.rows.size())));
            texts << value.toString();
        }
        contents.rows.push_back(texts);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("checks")).toArray()) {
        const QJsonArray check = value.toArray();
        const int c = check.at(0).toInt(-1);
        const int r = check.at(1).toInt(-1);
        if (check.size() != 3 || c < 0 || c >= columns || r < 1 || r >= static_cast<int>(contents.rows.size()) ||
            !check.at(2).isBool())
            Fail(bad.arg(QStringLiteral("a check box lies outside the grid")));
        contents.checks.push_back(GridFileCheck{c, r, check.at(2).toBool()});
    }
    return contents;
}
