// The column grid's files: its own grid file, and the CSV and spreadsheet exports of the
// rows and columns shown.
#include <QDateTime>
#include <QXmlStreamWriter>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/convert.h"
#include "platform/csv.h"
#include "platform/savefile.h"
#include "shell/advcolumngrid.h"
#include "shell/gridfile.h"
#include "shell/gridfilter.h"
#include "shell/gridmodel.h"

namespace {

// Writes bytes through a temporary file renamed over the target; throws the reason.
void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QString message;
    if (!platform::SaveWhole(fileName, bytes, &message))
        throw std::runtime_error(message.toStdString());
}

} // namespace

std::vector<int> KAdvColumnGrid::ShownRows() const
{
    const int count = ShownRowCount();
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(count) + 1);
    rows.push_back(0);
    for (int shown = 1; shown <= count; ++shown)
        rows.push_back(DataRow(shown));
    return rows;
}

std::vector<int> KAdvColumnGrid::ShownColumns() const
{
    std::vector<int> columns;
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void KAdvColumnGrid::SaveToFile(const QString &fileName) const
{
    GridFileContents file;
    file.columns = ColCount();
    file.rows.reserve(static_cast<size_t>(RowCount()));
    for (int row = 0; row < RowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < ColCount(); ++c) {
            // A time stamp in ISO 8601, which reads the same on the desktop of every region.
            const std::optional<platform::TDateTime> when = CellDateTime(c, row);
            cells << (when ? platform::DateTimeToIsoStr(*when) : Cells(c, row));
            bool checked = false;
            if (GetCheckBoxState(c, row, checked))
                file.checks.push_back(GridFileCheck{c, row, checked});
        }
        file.rows.push_back(cells);
    }
    WriteWhole(fileName, GridFileBytes(file));
}

void KAdvColumnGrid::LoadFromFile(const QString &fileName, int requiredColumns)
{
    GridFileContents file = ReadGridFile(fileName, requiredColumns);
    // The whole file is valid: only now does the grid change. The time stamps of the
    // date-time columns show in the desktop's way, whatever region's file held them.
    const int columns = file.columns;
    for (int c = 0; c < std::min(columns, ColCount()); ++c) {
        if (Column(c).Key != TKeyKind::DateTime)
            continue;
        QStringList texts;
        for (size_t r = 1; r < file.rows.size(); ++r)
            texts << file.rows[r][c];
        const auto stamps = ReadGridTimeStamps(texts);
        for (size_t r = 1; r < file.rows.size(); ++r)
            if (const auto &stamp = stamps[r - 1])
                file.rows[r][c] = platform::DateTimeToStr(*stamp);
    }
    SetColCount(columns);
    model_->Reset([&] {
        source_.reset();
        rows_.assign(file.rows.size() - 1, Row{});
        for (size_t r = 1; r < file.rows.size(); ++r) {
            Row &row = rows_[r - 1];
            row.cells.resize(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.cells[static_cast<size_t>(c)] = file.rows[r][c];
        }
        for (const GridFileCheck &check : file.checks) {
            Row &row = rows_[static_cast<size_t>(check.row - 1)];
            if (row.checks.empty())
                row.checks.assign(static_cast<size_t>(columns), -1);
            row.checks[static_cast<size_t>(check.column)] = check.checked ? 1 : 0;
        }
        order_.clear();
        sortColumn_ = -1;
        Refilter();
    });
    for (int c = 0; c < columns; ++c)
        SetCells(c, 0, file.rows[0][c]);
}

std::vector<int> KAdvColumnGrid::ExportedRows(const std::vector<int> &columns) const
{
    std::vector<int> rows = ShownRows();
    // Empty rows below the last filled one (a table keeps one for the next entry) are left out.
    const auto empty = [&](int row) {
        return std::all_of(columns.begin(), columns.end(), [&](int c) { return Cells(c, row).isEmpty(); });
    };
    while (rows.size() > 1 && empty(rows.back()))
        rows.pop_back();
    return rows;
}

std::optional<platform::TDateTime> KAdvColumnGrid::CellDateTime(int column, int row) const
{
    if (row < 1 || Column(column).Key != TKeyKind::DateTime)
        return std::nullopt;
    double key = 0;
    if (CellKey(column, row, key))
        return key;
    if (const std::optional<QDateTime> when = gridfilter::ParseDate(Cells(column, row)))
        return platform::QDateTimeToDateTime(*when);
    return std::nullopt;
}

void KAdvColumnGrid::SaveToCSV(const QString &fileName, QChar delimiter) const
{
    // The byte-order mark tells spreadsheets that the file is UTF-8. Cells are written as
    // shown (numbers with '.'), except date-times: ISO 8601, which spreadsheets of every
    // region read as dates, where the region's own date would be text in another region.
    std::string text = "\xEF\xBB\xBF";
    const std::vector<int> columns = ShownColumns();
    for (int row : ExportedRows(columns)) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += delimiter.toLatin1();
            const std::optional<platform::TDateTime> when = CellDateTime(columns[i], row);
            const QString cell = when ? platform::DateTimeToIsoStr(*when) : Cells(columns[i], row);
            text += platform::CsvField(cell.toStdString(), delimiter.toLatin1());
        }
        text += "\r\n";
    }
    WriteWhole(fileName, QByteArray::fromStdString(text));
}

void KAdvColumnGrid::SaveToXLS(const QString &fileName, const QString &sheetName) const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    const QString dateStyle = QStringLiteral("DateTime");
    xml.writeDefaultNamespace(ns);
    xml.writeNamespace(ns, QStringLiteral("ss"));
    xml.writeStartElement(ns, QStringLiteral("Workbook"));
    xml.writeStartElement(ns, QStringLiteral("Styles"));
    xml.writeStartElement(ns, QStringLiteral("Style"));
    xml.writeAttribute(ns, QStringLiteral("ID"), dateStyle);
    xml.writeEmptyElement(ns, QStringLiteral("NumberFormat"));
    xml.writeAttribute(ns, QStringLiteral("Format"), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(ns, QStringLiteral("Worksheet"));
    xml.writeAttribute(ns, QStringLiteral("Name"), sheetName);
    xml.writeStartElement(ns, QStringLiteral("Table"));
    const std::vector<int> columns = ShownColumns();
    for (int c : columns) {
        xml.writeEmptyElement(ns, QStringLiteral("Column"));
        xml.writeAttribute(ns, QStringLiteral("Width"), QString::number(columnWidth(c) * 3 / 4));
    }
    for (int row : ExportedRows(columns)) {
        xml.writeStartElement(ns, QStringLiteral("Row"));
        for (int c : columns) {
            // Each cell typed by its column: a number column's numbers are numbers, a date
            // column's date-times are dates, and every other text stays the text it is
            // ("00123" is not turned into 123). The title row is text.
            const QString text = Cells(c, row);
            const TKeyKind kind = row > 0 ? Column(c).Key : TKeyKind::Text;
            double key = 0;
            QString type = QStringLiteral("String"), data = text;
            if (kind == TKeyKind::Number && (CellKey(c, row, key) || platform::TryStrToFloat(text, key))) {
                type = QStringLiteral("Number");
                data = platform::FloatToStr(key);
            } else if (const std::optional<platform::TDateTime> when = CellDateTime(c, row)) {
                type = QStringLiteral("DateTime");
                data = platform::DateTimeToQDateTime(*when).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
            }
            xml.writeStartElement(ns, QStringLiteral("Cell"));
            if (type == QLatin1String("DateTime"))
                xml.writeAttribute(ns, QStringLiteral("StyleID"), dateStyle);
            if (!text.isEmpty()) {
                xml.writeStartElement(ns, QStringLiteral("Data"));
                xml.writeAttribute(ns, QStringLiteral("Type"), type);
                xml.writeCharacters(data);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    WriteWhole(fileName, bytes);
}
