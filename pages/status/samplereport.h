#pragma once
// The per-run sample report of the analysis page: what one report says, its text file and
// its printed page, the report settings file "ReportConfig.xml" and the alarm names the
// report quotes.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPainter;

struct SampleReportContent {
    QString LabID, SampleID, SampleName, ClientName;
    QString DateTime;    // as the analysis page shows the analyzer's date and time
    int Stream = 0;      // the stream whose result is reported; only 1 and 2 have a result line
    QString Result;      // the stream's last sample result as shown
    QString Units;       // its analysis units
    QString AlarmName;   // empty: no alarm line
};

// The alarm name the report gives a lamp's point id while the lamp is on (" System Alarm"
// for 407 and so on); empty for an unknown id or a lamp that is off.
QString ReportAlarmName(int pointId, bool on);

// Lines of the saved report (the alarm line only when there is an alarm name).
QStringList SampleReportLines(const SampleReportContent &content);
// Writes the lines to path with CR LF line ends through a temporary file renamed over the
// old one; false when the file could not be written (the old file is then left as it was),
// with the file and the reason in *message.
bool WriteSampleReport(const QString &path, const SampleReportContent &content, QString *message = nullptr);

// Draws the report on a page of the given size in device pixels. newPage starts a new
// page and returns its number (called when the text reaches the foot of a page); the
// first page is number 1.
void DrawSampleReport(QPainter &painter, int pageWidth, int pageHeight, const SampleReportContent &content,
                      const std::function<int()> &newPage);
// Prints the report on the default printer, or as a PDF beside the saved reports when the
// system has no printer.
void PrintSampleReport(const SampleReportContent &content);

// The attributes of the settings file's document element, in reading order. Reading stops
// at the first attribute that is missing or, for the two limits, not a whole number; what
// was read before stays.
struct ReportSettings {
    std::optional<int> RunLimit, SaveLimit;
    QString RunLimitText, SaveLimitText;
    std::optional<QString> SampleID, RunType, LabID, ClientName, SampleName;
};
// Reads the settings file; nothing when it does not exist, is larger than a settings file
// can sensibly be, or does not parse as XML.
std::optional<ReportSettings> ReadReportSettings(const QString &path);
