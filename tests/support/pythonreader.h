#pragma once
// Python's own readers as independent readers of the files we export: its csv module and
// its XML parser, run as "python3" with the file's path. Each answers the file as Python
// read it, or an error text (also when python3 is not installed).
#include <QJsonArray>
#include <QString>

namespace testsupport {

struct PythonRead {
    QJsonArray rows;
    QString error;  // empty when the file was read
};

// The rows of a CSV file as Python's csv module reads them (a UTF-8 byte-order mark is
// taken off), each row an array of its fields.
PythonRead ReadCsvWithPython(const QString &path);
// The rows of an XML spreadsheet: each cell [type, value, style] (type "" and value null
// for a cell without data); a number's value is Python's float of it, a date-time's the
// ISO text Python's datetime made of it. A DateTime cell's style must define a number format.
PythonRead ReadSpreadsheetWithPython(const QString &path);
// The cells of a grid file as Python's json module reads them, the title row first, each row
// an array of its cells' texts.
PythonRead ReadGridFileWithPython(const QString &path);
// Every element of an XML document in document order as Python's XML parser reads it:
// [tag, {attribute: value}].
PythonRead ReadXmlWithPython(const QString &path);
// The characters a PDF file's text stands for, as a reader that searches or copies it finds
// them: every character its fonts' ToUnicode maps give a glyph, each as a one-character string.
PythonRead ReadPdfCharactersWithPython(const QString &path);

} // namespace testsupport
