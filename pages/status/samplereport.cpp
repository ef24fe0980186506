/*
 * Builds the report of one sample run from a SampleReportContent, either as a text file or as a
 * drawn page. The text form goes from SampleReportLines through WriteSampleReport to
 * platform::SaveWhole. The drawn form goes from PrintSampleReport, which picks the device, to
 * DrawSampleReport, which carries a y position down the page while Header and FieldLine report how
 * far they got. The drawing helpers measure with the painter's current font, so SetFont has to
 * come before any measuring or drawing that depends on it. ReadReportSettings and ReportAlarmName
 * stand apart from both paths and supply values to callers.
 */
#include "pages/status/samplereport.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>

#include "platform/paths.h"
#include "platform/savefile.h"

namespace {

// These distances are in device pixels, like the page size given to DrawSampleReport, while font
// sizes are in points and follow the device's resolution.
constexpr int kLeftMargin = 40;
constexpr int kLabelGap = 20;
constexpr int kFootSpace = 200;
constexpr int kHeaderTop = 205;
constexpr int kBodyPoints = 10;
// A settings file holds one element; anything far larger is not one.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;

const QString kCompany = QStringLiteral("Brenholt, Inc.");
const QString kTitle = QStringLiteral("Veltranix Sample Analyzer Report");
const QString kAlarmHeading = QStringLiteral("THIS REPORT HAS BEEN GENERATED WITH FOLLOWING ALARMS:");

QString ResultLabel(int stream)
{
    return QStringLiteral("Stream %1 Result: ").arg(stream);
}

// Both report forms ask this, so they agree on when a result is shown; stream 0 or 3 gives none.
bool HasResultLine(int stream)
{
    return stream == 1 || stream == 2;
}

// Text with its top at y, as the printer canvas draws it.
void TextOut(QPainter &p, int x, int y, const QString &text)
{
    // drawText takes y as the baseline, so the ascent is added to turn a top edge into one. The
    // metrics are given the paint device because the same point size has more pixels on a printer
    // than on a screen.
    p.drawText(x, y + QFontMetrics(p.font(), p.device()).ascent(), text);
}

int LineHeight(QPainter &p)
{
    return QFontMetrics(p.font(), p.device()).height();
}

int TextWidth(QPainter &p, const QString &text)
{
    return QFontMetrics(p.font(), p.device()).horizontalAdvance(text);
}

// Changes size and weight and keeps the family. The font stays set on the painter afterwards, so a
// caller that needs another one sets it again.
void SetFont(QPainter &p, int points, bool bold)
{
    QFont f = p.font();
    f.setPointSize(points);
    f.setBold(bold);
    p.setFont(f);
}

void Centred(QPainter &p, int pageWidth, int y, const QString &text)
{
    // On a page 1000 wide, a text of 300 starts at 500 - 150 = 350. A text as wide as the page
    // would start at 0 and is held at the left margin, 40.
    const int x = std::max(kLeftMargin, pageWidth / 2 - TextWidth(p, text) / 2);
    TextOut(p, x, y, text);
}

// A bold label at the left margin and its value in regular style after it. A value too
// long for the rest of the line goes on over as many lines as it needs, broken at blanks
// (and inside a word only where the word alone is wider), instead of running off the page.
// Returns the number of lines used.
int FieldLine(QPainter &p, int pageWidth, int y, const QString &label, const QString &value)
{
    SetFont(p, kBodyPoints, true);
    TextOut(p, kLeftMargin, y, label);
    SetFont(p, kBodyPoints, false);
    // The value's column comes from the number of characters in the label, each taken as wide as a
    // regular "n", and not from the label's drawn width. "Lab ID: " has 8 characters, so its value
    // starts at 40 + 8 n-widths + 20.
    const int x = kLeftMargin + TextWidth(p, QString(label.size(), QLatin1Char('n'))) + kLabelGap;
    const int lh = LineHeight(p);
    QTextLayout layout(value, p.font(), p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The right margin equals the left one. The lower bound of 1 keeps the width positive on a
        // page too narrow for the value column.
        line.setLineWidth(std::max(1, pageWidth - kLeftMargin - x));
        // Line positions are relative to the layout; draw adds the (x, y) of the value's first
        // line.
        line.setPosition(QPointF(0, lines * lh));
        ++lines;
    }
    layout.endLayout();
    layout.draw(&p, QPointF(x, y));
    // At least one line is reported, so the caller moves below the label even when the value takes
    // no line.
    return std::max(lines, 1);
}

// The page header; returns the y below it.
int Header(QPainter &p, int pageWidth, int pageHeight, int pageNumber, const SampleReportContent &c)
{
    SetFont(p, kBodyPoints, false);
    // The page number sits inside the foot space that the body keeps free. With a height of 3000
    // and a line of 50 its top is at 2850, while DrawSampleReport changes page once y passes 2750.
    Centred(p, pageWidth, LineHeight(p) + pageHeight - kFootSpace, QStringLiteral("Page %1").arg(pageNumber));
    int y = kHeaderTop;
    SetFont(p, 12, false);
    Centred(p, pageWidth, y, kCompany + QLatin1Char(' '));
    y += LineHeight(p);
    SetFont(p, 18, false);
    Centred(p, pageWidth, y, kTitle);
    y += LineHeight(p);
    SetFont(p, kBodyPoints, false);
    const int lh = LineHeight(p);
    y += lh;
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("Lab ID: "), c.LabID},           {QStringLiteral("Sample ID: "), c.SampleID},
        {QStringLiteral("Sample Name: "), c.SampleName}, {QStringLiteral("Client Name: "), c.ClientName},
        {QStringLiteral("Date/Time: "), c.DateTime},
    };
    // A value that wraps to three lines moves the next field down by three. The line height was
    // measured in the regular body font, the one FieldLine wraps with.
    for (const auto &[label, value] : fields)
        y += FieldLine(p, pageWidth, y, label, value) * lh;
    return y;
}

} // namespace

QString ReportAlarmName(int pointId, bool on)
{
    // Each name starts with a blank, which parts it from the heading's colon where
    // SampleReportLines joins the two directly.
    static const std::map<int, const char *> names = {
        {152, " Tape Movement Alarm"},
        {346, " RTC Battery Alarm"},
        {347, " Sensor Temperature Alarm"},
        {348, " Sensor LED Current Alarm"},
        {349, " Stream 1 Normal Run Deviation Alarm"},
        {350, " Stream 1 Normal Run Alarm 1"},
        {352, " Stream 1 Calibration Run Deviation Alarm"},
        {353, " Stream 1 Calibration Run Alarm 1"},
        {355, " Stream 1 Reference Run Deviation Alarm"},
        {356, " Stream 1 Reference Run Alarm 1"},
        {358, " Stream 1 Zero Run Deviation Alarm"},
        {359, " Stream 1 Zero Run Alarm 1"},
        {361, " Stream 2 Normal Run Deviation Alarm"},
        {362, " Stream 2 Normal Run Alarm 1"},
        {364, " Stream 2 Calibration Run Deviation Alarm"},
        {365, " Stream 2 Calibration Run Alarm 1"},
        {367, " Stream 2 Reference Run Deviation Alarm"},
        {368, " Stream 2 Reference Run Alarm 1"},
        {370, " Stream 2 Zero Run Deviation Alarm"},
        {371, " Stream 2 Zero Run Alarm 1"},
        {407, " System Alarm"},
        {409, " Sensor Communication Alarm"},
        {473, " Max Tape Adv. Alarm"},
        {504, " Stream 1 Normal Run PAA Alarm"},
        {505, " Stream 2 Normal Run PAA Alarm"},
        {509, " Max Analysis Time Alarm"},
        {518, " Low Tape Alarm"},
        {519, " Tape Length Alarm"},
        {539, " Sensor Calibration Alarm"},
    };
    if (!on)
        return {};
    const auto it = names.find(pointId);
    return it == names.end() ? QString() : QString::fromLatin1(it->second);
}

QStringList SampleReportLines(const SampleReportContent &c)
{
    // A stream without a result leaves an empty ninth line instead of dropping it, so an alarm
    // line is the tenth in either case.
    QStringList lines{kCompany,
                      kTitle,
                      QString(),
                      QStringLiteral("Lab ID: ") + c.LabID,
                      QStringLiteral("Sample ID: ") + c.SampleID,
                      QStringLiteral("Sample Name: ") + c.SampleName,
                      QStringLiteral("Client Name: ") + c.ClientName,
                      QStringLiteral("Date/Time: ") + c.DateTime,
                      HasResultLine(c.Stream) ? ResultLabel(c.Stream) + c.Result + QLatin1Char(' ') + c.Units
                                              : QString()};
    if (!c.AlarmName.isEmpty())
        lines << kAlarmHeading + c.AlarmName;
    return lines;
}

bool WriteSampleReport(const QString &path, const SampleReportContent &content, QString *message)
{
    // join puts line ends only between the lines; the one added after it closes the last line too.
    const QByteArray text = (SampleReportLines(content).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    return platform::SaveWhole(path, text, message);
}

void DrawSampleReport(QPainter &p, int pageWidth, int pageHeight, const SampleReportContent &c,
                      const std::function<int()> &newPage)
{
    int page = 1;
    int y = Header(p, pageWidth, pageHeight, page, c);
    SetFont(p, kBodyPoints, false);
    const int lh = LineHeight(p);
    // The test comes after the fields because wrapped values decide how far down they reach. A new
    // page gets the full header again, with the number newPage returned.
    if (y > pageHeight - lh - kFootSpace) {
        page = newPage();
        y = Header(p, pageWidth, pageHeight, page, c);
    }
    if (HasResultLine(c.Stream)) {
        y += FieldLine(p, pageWidth, y, ResultLabel(c.Stream), c.Result + QStringLiteral("  ") + c.Units) * lh;
    }
    y += lh;  // the empty line after the result
    y += lh;  // and one more
    if (!c.AlarmName.isEmpty()) {
        SetFont(p, kBodyPoints, true);
        TextOut(p, kLeftMargin, y, kAlarmHeading + QLatin1Char(' '));
        y += lh;
        SetFont(p, kBodyPoints, false);
        TextOut(p, kLeftMargin, y, c.AlarmName);
    }
}

void PrintSampleReport(const SampleReportContent &content)
{
    QPrinter printer(QPrinter::HighResolution);
    // The output format and file name are set before the painter begins, since the printer's
    // output is fixed once painting has started.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(platform::DataFile(QStringLiteral("SampleReport.pdf")));
    }
    printer.setDocName(kTitle);
    QPainter painter;
    // If the device cannot be opened, the function returns with nothing printed and reports
    // nothing to the caller.
    if (!painter.begin(&printer))
        return;
    int page = 1;
    // The paint rectangle leaves out the printer's margins, and the painter's origin is its top
    // left corner, so only width and height are passed on.
    const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
    // This counter starts at 1 like the one in DrawSampleReport, so the first extra page is number
    // 2 in both.
    DrawSampleReport(painter, r.width(), r.height(), content, [&] {
        printer.newPage();
        return ++page;
    });
    // Ending the painter completes the print job or the PDF, and must happen while the printer
    // still exists.
    painter.end();
}

std::optional<ReportSettings> ReadReportSettings(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() > kMaxSettingsBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    QXmlStreamAttributes attributes;
    bool rootSeen = false;
    // Reading goes on to the end after the document element is found, so an XML error anywhere
    // later still rejects the whole file.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !rootSeen) {
            attributes = xml.attributes();
            rootSeen = true;
        }
    }
    if (xml.hasError() || !rootSeen)
        return std::nullopt;

    ReportSettings s;
    // A missing attribute gives nothing, while one that is present but empty gives an empty string
    // and counts as read.
    auto text = [&](const char *name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!attributes.hasAttribute(key))
            return std::nullopt;
        return attributes.value(key).toString();
    };
    // The number is parsed from trimmed text but the shown text is kept as written: " 20 " gives
    // the value 20 and the text " 20 ". On failure both outputs stay untouched.
    auto limit = [&](const char *name, std::optional<int> &value, QString &shown) {
        const std::optional<QString> t = text(name);
        if (!t)
            return false;
        bool ok = false;
        const int v = t->trimmed().toInt(&ok);
        if (!ok)
            return false;
        value = v;
        shown = *t;
        return true;
    };
    // The order matters: without a valid RunLimit, SaveLimit is not tried. With a bad SaveLimit,
    // RunLimit stays set and the text attributes are not read.
    if (!limit("RunLimit", s.RunLimit, s.RunLimitText) || !limit("SaveLimit", s.SaveLimit, s.SaveLimitText))
        return s;
    // The list order is the reading order. If LabID is missing, SampleID and RunType are kept, and
    // ClientName and SampleName stay unset even if the file has them.
    for (auto [name, field] : {std::pair{"SampleID", &s.SampleID}, std::pair{"RunType", &s.RunType},
                               std::pair{"LabID", &s.LabID}, std::pair{"ClientName", &s.ClientName},
                               std::pair{"SampleName", &s.SampleName}}) {
        *field = text(name);
        if (!*field)
            break;
    }
    return s;
}
