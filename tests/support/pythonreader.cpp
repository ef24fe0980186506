/*
 * Reads exported files back through short Python scripts, so that a test compares a file with what
 * a separate reader made of it. Each public function pairs one script with Run, which starts
 * python3, hands it the path and parses the single JSON array the script prints. A script that
 * rejects its file exits with a message, and that message comes back in the error text.
 */
#include "support/pythonreader.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {
namespace {

// Opening with newline='' leaves line breaks to the csv module, so one inside a quoted field stays
// part of that field.
const char *const kCsvReader = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)";

// The style is compared with None because an ElementTree element without children counts as false,
// even when it carries a Format attribute.
const char *const kSpreadsheetReader = R"(
import datetime, json, sys
import xml.etree.ElementTree as ET
ss = '{urn:schemas-microsoft-com:office:spreadsheet}'
root = ET.parse(sys.argv[1]).getroot()
formats = {s.get(ss + 'ID'): s.find(ss + 'NumberFormat') for s in root.iter(ss + 'Style')}
rows = []
for row in root.iter(ss + 'Row'):
    cells = []
    for cell in row.findall(ss + 'Cell'):
        style = cell.get(ss + 'StyleID')
        data = cell.find(ss + 'Data')
        if data is None:
            cells.append(['', None, style])
            continue
        kind, value = data.get(ss + 'Type'), data.text or ''
        if kind == 'Number':
            value = float(value)
        elif kind == 'DateTime':
            value = datetime.datetime.fromisoformat(value).isoformat(' ')
            if formats.get(style) is None or not formats[style].get(ss + 'Format'):
                raise SystemExit('a date-time cell without a number format')
        cells.append([kind, value, style])
    rows.append(cells)
print(json.dumps(rows))
)";

const char *const kXmlReader = R"(
import json, sys
import xml.etree.ElementTree as ET
print(json.dumps([[e.tag, e.attrib] for e in ET.parse(sys.argv[1]).getroot().iter()]))
)";

// A stream that does not inflate is searched as it stands. In a bfchar line the codes alternate
// between glyph and text, so every second one is taken. A bfrange line <0003> <0005> <0041> covers
// 5 - 3 + 1 = 3 glyphs and yields A, B and C; with brackets, each code from the third on is a text
// of its own.
const char *const kPdfCharacters = R"(
import json, re, sys, zlib
data = open(sys.argv[1], 'rb').read()
chars = set()
def text(code):
    return bytes.fromhex(code.decode()).decode('utf-16-be')
for m in re.finditer(rb'stream\r?\n(.*?)\r?\nendstream', data, re.S):
    stream = m.group(1)
    try:
        stream = zlib.decompress(stream)
    except zlib.error:
        pass
    for block in re.findall(rb'beginbfchar(.*?)endbfchar', stream, re.S):
        for line in block.splitlines():
            codes = re.findall(rb'<([0-9A-Fa-f]+)>', line)
            chars.update(text(c) for c in codes[1::2])
    for block in re.findall(rb'beginbfrange(.*?)endbfrange', stream, re.S):
        for line in block.splitlines():
            codes = re.findall(rb'<([0-9A-Fa-f]+)>', line)
            if len(codes) < 3:
                continue
            if b'[' in line:
                chars.update(text(c) for c in codes[2:])
            else:
                first = int(codes[2], 16)
                chars.update(chr(first + k) for k in range(int(codes[1], 16) - int(codes[0], 16) + 1))
print(json.dumps(sorted(chars)))
)";

const char *const kGridFileReader = R"(
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    document = json.load(f)
if document.get('format') != 'KorrinGrid':
    raise SystemExit('no grid format mark')
print(json.dumps(document['rows']))
)";

PythonRead Run(const char *script, const QString &path)
{
    PythonRead read;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        read.error = QStringLiteral("python3 is not installed");
        return read;
    }
    QProcess process;
    // After -c and the script, the path arrives as sys.argv[1]. No shell is involved, so spaces in
    // it need no quoting.
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // The wait comes first, since exit status and code mean something only once the process has
    // ended. A start that fails or a run beyond 60 seconds also lands here, possibly with no
    // Python message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        read.error = QStringLiteral("python3 could not read the file: ") + QString::fromUtf8(process.readAllStandardError());
        return read;
    }
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    if (!document.isArray())
        read.error = QStringLiteral("python3 answered no rows");
    // For anything but an array this is empty, so rows stay empty beside the error.
    read.rows = document.array();
    return read;
}

} // namespace

PythonRead ReadCsvWithPython(const QString &path) { return Run(kCsvReader, path); }

PythonRead ReadSpreadsheetWithPython(const QString &path) { return Run(kSpreadsheetReader, path); }

PythonRead ReadXmlWithPython(const QString &path) { return Run(kXmlReader, path); }

PythonRead ReadPdfCharactersWithPython(const QString &path) { return Run(kPdfCharacters, path); }

PythonRead ReadGridFileWithPython(const QString &path) { return Run(kGridFileReader, path); }

} // namespace testsupport
