/*
 * Turns configuration data into plain-text trace lines and appends them to a log file. The
 * changetrace functions only build text from points, records and raw byte images, taking the time
 * stamp as an argument. ChangeTrace alone writes the file: its list overload and Separator both
 * end in the single-line Append, where a first failure mutes the rest of the operation. The id
 * list of WriteLogRecordsManager is independent of both.
 */
#include "database/writelogrecords.h"

#include <QDir>
#include <algorithm>

#include "database/dbpoint.h"
#include "database/valuetext.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "platform/timetoken.h"

void WriteLogRecordsManager::AddUnique(uint16_t id)
{
    // A repeated id keeps its first position: adding 5, 7, 5 leaves 5, 7. The search is linear
    // over the whole list.
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end())
        ids_.push_back(id);
}

ChangeTrace::ChangeTrace() : ChangeTrace(DefaultPath()) {}

// The clock is read once here, so all lines that use Stamp() carry the same time however long the
// operation takes.
ChangeTrace::ChangeTrace(QString filePath)
    : path_(std::move(filePath)), stamp_(changetrace::StampText(platform::CurrentClock().Now()))
{
}

QString ChangeTrace::DefaultPath()
{
    // An empty result is not reported here; the first Append finds the empty path and tells the
    // user.
    const QString folder = platform::ExistingAppDataFolder();
    return folder.isEmpty() ? QString() : QDir(folder).absoluteFilePath(QString::fromLatin1(kFileName));
}

void ChangeTrace::Append(const std::string &line)
{
    // Once set, the flag is not reset in this object, so a later operation needs a new ChangeTrace
    // to try the file again.
    if (failed_)
        return;
    if (path_.isEmpty()) {
        Failed(QStringLiteral("There was a problem opening the WriteLog file \"%1\": there is no data folder to keep it in.")
                   .arg(QString::fromLatin1(kFileName)));
        return;
    }
    QString why;
    // Every line, separators included, ends in a space and a newline. The text must not bring its
    // own line end.
    if (!platform::AppendWhole(path_, QByteArray::fromStdString(line + " \n"), &why))
        Failed(QStringLiteral("There was a problem opening the WriteLog file \"%1\": %2").arg(QDir::toNativeSeparators(path_), why));
}

void ChangeTrace::Failed(const QString &text)
{
    // Set before the message is shown, so an Append made on this object while the dialog is up
    // returns at once.
    failed_ = true;
    platform::Dialogs().ShowMessage(text);
}

void ChangeTrace::Append(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        Append(line);
}

void ChangeTrace::Separator()
{
    Append(changetrace::kSeparator);
}

namespace changetrace {

const char *const kSeparator = "----------------------------------------------------";

namespace {

std::string Fit(std::string text, size_t width)
{
    // Gives exactly width characters, cutting longer text, so the columns after it stay aligned.
    text.resize(width, ' ');
    return text;
}

std::string Pad(std::string text, size_t width)
{
    // Unlike Fit, this never cuts: longer text is kept whole and pushes what follows to the right.
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

std::string Num(long long value)
{
    return std::to_string(value);
}

uint16_t U16At(const uint8_t *p)
{
    // Low byte first: bytes 0x34, 0x12 give 0x1234. Reading bytewise also works at odd offsets,
    // such as the id at byte 3 of a Modbus entry.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32At(const uint8_t *p)
{
    // The casts come before the shifts so that a top byte of 0x80 or more does not reach the sign
    // bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string StepLine(const uint8_t *step)
{
    return "Stream=" + Num(step[0]) + "Run=" + Num(step[1]);
}

} // namespace

std::string StampText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return Num(d.year()) + "/" + Num(d.month()) + "/" + Num(d.day()) + " " + Num(t.hour()) + ":" + Num(t.minute()) +
           ":" + Num(t.second()) + " " + Num(t.msec()) + "ms";
}

platform::TDateTime DecodeTimestampToken(uint32_t token)
{
    return platform::TimeTokenToDateTime(token);
}

std::string ClockText(platform::TDateTime value)
{
    static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const QDateTime dt = platform::DateTimeToQDateTime(value);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1; the AM or PM suffix tells them apart.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d:%02d", hour12, t.minute(), t.second());
    // The month index relies on a valid date, with months from 1 to 12.
    return std::string(kMonths[d.month() - 1]) + " " + Num(d.day()) + ", " + Num(d.year()) + " " + clock +
           (t.hour() < 12 ? " AM" : " PM");
}

std::string PointLine(DatabasePoint &point, const std::string &stamp)
{
    std::string value = point.GetText();
    if (point.GetType() == 7) {
        // For this type the first character of the text is the bit set itself, not a digit. Code
        // 0x05 becomes "00000101", highest bit first, and an empty text counts as 0.
        const uint8_t code = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
        value.clear();
        for (int bit = 7; bit >= 0; --bit)
            value += (code >> bit) & 1 ? '1' : '0';
    } else if (point.GetId() == 388) {
        // The decimal text is narrowed to 32 unsigned bits, so tokens above 0x7FFFFFFF survive.
        value = ClockText(DecodeTimestampToken(static_cast<uint32_t>(valuetext::ParseInteger(value))));
    }
    // The three fixed widths add up to 105, so the stamp starts after 105 characters in every
    // line.
    return Fit(Num(point.GetId()), 10) + Fit(point.GetDescription(), 60) + Fit(value, 35) + stamp;
}

std::vector<std::string> TimerLines(const TimerTable &table)
{
    std::vector<std::string> lines{"TimerXConfiguration"};
    for (int n = 0; n < 12; ++n) {
        const uint8_t *t = table.data() + 12 * n;
        // The day of week is signed: byte 0xFF prints as -1. The run bits at offset 5 and sequence
        // bits at offset 10 print as decimal numbers.
        lines.push_back(Pad("Timer " + Num(n), 10) + "Schedule Enable=" + Num(t[0]) +
                        "DayOfWeek=" + Num(static_cast<int8_t>(t[1])) + Pad("Schedule Hour=" + Num(t[2]), 20) +
                        "Schedule Minute=" + Num(t[3]) + "Analysis Enable=" + Num(t[4]) + "Analysis=" + Num(U32At(t + 5)) +
                        "Sequencer Enable=" + Num(t[9]) + "Sequencer=" + Num(U16At(t + 10)));
    }
    lines.push_back(kSeparator);
    return lines;
}

std::vector<std::string> SequencerLines(const SequencerImage &image, const std::string &stamp)
{
    const uint8_t *s = image.data();
    std::vector<std::string> lines{kSeparator, Pad("Sequencer Configuration", 30) + stamp};
    lines.push_back("Enable=" + Num(s[0]) + "Depth=" + Num(s[1]) + "Manual Enable=" + Num(s[66]) +
                    Pad("Manual Digital Input=" + Num(s[67]), 30));
    lines.push_back("Automatic Sequencer");
    // All 32 steps are listed whatever the depth byte says, so steps beyond the depth appear too.
    for (int step = 0; step < 32; ++step)
        lines.push_back(StepLine(s + 2 + 2 * step));
    for (int k = 0; k < 8; ++k) {
        // Sequence k starts at 68 + 20 * k; the last, k = 7, starts at 208 and ends with the
        // 228-byte image.
        const uint8_t *m = s + 68 + 20 * k;
        lines.push_back(Pad("Manual Sequence", 20) + "Enable=" + Num(m[0]) + "Loop=" + Num(m[1]) +
                        "Digital Input=" + Num(m[2]) + "Depth=" + Num(m[3]));
        for (int step = 0; step < 8; ++step)
            lines.push_back(StepLine(m + 4 + 2 * step));
    }
    lines.push_back(kSeparator);
    return lines;
}

std::vector<std::string> ModbusLines(const ModbusProfileBytes &profile, const uint8_t *entries, const std::string &stamp)
{
    static const char *const kModes[] = {"ENRON", "MODICON16", "MODICON32"};
    static const char *const kEnronLabels[] = {"coils", "shorts", "longs", "floats"};
    static const char *const kModiconLabels[] = {"status inputs", "status outputs", "register inputs",
                                                 "register outputs"};
    const uint8_t mode = profile[0];
    // A mode above 2 has no name and prints as its number; the lines below then use the Modicon
    // labels.
    const std::string modeName = mode < 3 ? kModes[mode] : Num(mode);
    std::vector<std::string> lines{kSeparator, Pad("Modbus List", 20) + Pad("Mode=" + modeName, 20) + stamp};
    // Each of the four groups takes two 16-bit values: group 3 reads bytes 13 to 16, the end of
    // the 17-byte profile.
    for (int k = 0; k < 4; ++k)
        lines.push_back(Pad(mode == 0 ? kEnronLabels[k] : kModiconLabels[k], 20) + Pad(Num(U16At(&profile[1 + 4 * k])), 20) +
                        Pad(Num(U16At(&profile[3 + 4 * k])), 20));
    lines.push_back("ModbusMap");
    lines.push_back(Pad("LSMS", 20) + Pad("FORMAT", 20) + Pad("ACCESS", 20) + Pad("UNIQUEID", 20));
    for (int n = 0; n < 100; ++n) {
        // The caller must supply all 500 bytes, as the pointer carries no length.
        const uint8_t *e = entries + 5 * n;
        lines.push_back(Pad(Num(e[0]), 20) + Pad(Num(e[1]), 20) + Pad(Num(e[2]), 20) + Pad(Num(U16At(e + 3)), 20));
    }
    lines.push_back(kSeparator);
    return lines;
}

std::vector<std::string> LogConfigLines(std::span<const LogConfigEntry> records, const std::string &stamp)
{
    std::vector<std::string> lines{kSeparator, Pad("Log Configuration", 20) + stamp};
    for (const LogConfigEntry &r : records) {
        lines.push_back(Pad("LogRecord", 20) + "LOG_NUMBER" + Num(r.LogNumber));
        lines.push_back("LOG Enable=" + Num(r.Enable) + "Frequency=" + Num(r.Frequency) + "LogIdCode=" +
                        Num(r.LogIDCode) + "ParametersInLog=" + Num(r.ParametersInLog));
        // Every id slot of the record is listed; ParametersInLog does not limit the loop.
        for (uint16_t id : r.Rosetta)
            lines.push_back("UniqueId=" + Num(id));
    }
    lines.push_back(kSeparator);
    return lines;
}

} // namespace changetrace
