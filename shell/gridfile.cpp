#include "shell/gridfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <stdexcept>

namespace {

constexpr const char *kGridFormat = "KorrinGrid";
constexpr int kGridVersion = 1;
constexpr qint64 kMaxGridFileBytes = 256LL * 1024 * 1024;

[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

} // namespace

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
