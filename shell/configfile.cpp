/*
 * Saves the point values, Modbus map, log configuration, sequencer and timers as one XML document
 * and loads them back, for the Save, Save As and Open buttons. A save first brings the database up
 * to date, from the pages when off line and from the analyzer when logged on. A load parses the
 * file into an element tree, converts its sections into checked values and stores these only when
 * the whole file has passed. Open can then write the result into the analyzer and reboot it. The
 * steps leave their failure reason in lastError_, which the button handlers show.
 */
#include "shell/configfile.h"

#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

#include "commands/commandnames.h"
#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"
#include "database/valuetext.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/exceptiontext.h"
#include "platform/savefile.h"
#include "shell/securitychk.h"
#include "shell/statemgr.h"

namespace {

// Bit of a point's usage that puts it into the file; the writer skips points without it.
constexpr uint8_t kPersistent = 0x04;
// Type number of the points whose text is one raw byte instead of readable digits.
constexpr int kBits8Type = 7;

const char *const kBusyText = "Please wait for current task to finish, then proceed.";
const char *const kWrongFileText = "Configuration File Is Wrong!";
const char *const kWriteIntoUnitText =
    "Do you wish to write this configuration into the unit?\n"
    "If the answer is NO, only the GUI will be updated with the configuration file.";
const char *const kRebootText =
    "Please press OK button.\n"
    "After pressing OK button, analyzer will automatically reboot, and GUI will LOG OFF.\n"
    "After reboot, you will have to LOG ON again.";
const char *const kWriteFailedText =
    "Writing the configuration into the unit failed; the unit was not rebooted.";
const char *const kRebootFailedText =
    "The configuration was written into the unit, but the unit did not take the reboot request.";
const char *const kReadFailedText =
    "Reading the configuration from the unit failed; nothing was saved.";
const char *const kRefusedEditText = "A value on the pages was refused; nothing was saved.";
const char *const kNoPointsText =
    "This is not a configuration file: its document <%1> holds no point section (RosettaPoints).";
const char *const kEmptyPointsText =
    "This is not a configuration file: its point section (RosettaPoints) holds no point.";
const char *const kOtherRootText =
    "This is not a configuration file: its document is <%1>, not <ConfigurationDatabase>.";

// Profile slot names of the map element's four children, by mode.
const std::array<const char *, 4> kEnronSlots = {"COILS", "SHORTS", "LONGS", "FLOATS"};
const std::array<const char *, 4> kModiconSlots = {"STATUS_INPUTS", "STATUS_OUTPUTS",
                                                   "REGISTER_INPUTS", "REGISTER_OUTPUTS"};

// A point text as the file holds it. Earlier versions wrote the UTF-8 bytes of a text as
// if each were a character ("ZÃ¼rich" for "Zürich"): such a value, whose characters all
// lie below 256 and whose bytes form UTF-8 with more than plain ASCII, reads as that
// UTF-8.
std::string PointTextOfFile(const QString &value)
{
    // Plain ASCII reads the same both ways, so only a value with a character from 0x80 up needs
    // the test; one with a character above 0xFF cannot be a row of single bytes.
    const bool narrow = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x100; });
    const bool wide = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() >= 0x80; });
    if (narrow && wide) {
        const QByteArray bytes = value.toLatin1();
        // "Ã¼" gives the bytes C3 BC, which are the UTF-8 of "ü", so they are taken as they stand.
        // A properly written "ü" gives the lone byte FC, which is not valid UTF-8, and falls
        // through to the normal conversion.
        if (QUtf8StringView(bytes).isValidUtf8())
            return bytes.toStdString();
    }
    return value.toStdString();
}

// Reads a 16-bit number stored low byte first, as the block images hold it: the bytes 34 12 give
// 0x1234.
uint16_t Word(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The counterpart of Word: the low byte goes first, the cast dropping the upper half.
void PutWord(uint8_t *bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// ---------------------------------------------------------------------------------------
// Writing

class Writer {
public:
    // Thin layer over the stream writer that knows how each block is laid out in its image. The
    // Write methods fill an element the caller has already started, and the caller ends it. Since
    // the readers below find most elements by position, the order written here is part of the file
    // format.
    explicit Writer(QXmlStreamWriter &xml) : xml_(xml) {}

    // Bytes widen to a number here, and their signedness decides the text: 0xFF is written as 255
    // from a uint8_t and as -1 from an int8_t. An attribute must be written before the element
    // gets its first child.
    void Attr(const char *name, int64_t value) { xml_.writeAttribute(QLatin1String(name), QString::number(value)); }
    void Attr(const char *name, const QString &value) { xml_.writeAttribute(QLatin1String(name), value); }
    void Start(const char *name) { xml_.writeStartElement(QLatin1String(name)); }
    void End() { xml_.writeEndElement(); }

    void WriteRosettaPoints(DataBase &db)
    {
        for (int n = 0; n < db.GetPointCount(); ++n) {
            DatabasePoint *point = db.PointAt(n);
            if (!point || !(point->GetUsage() & kPersistent))
                continue;
            // An 8-bit bit set shows its value as one character, but a file load reads a
            // decimal number: write that number, so the value reads back as it was (and no
            // control character lands in the document).
            QString value;
            if (point->GetType() == kBits8Type) {
                const char *text = point->GetText();
                // The cast keeps bytes from 0x80 up positive where char is signed: the byte C8 is
                // written as 200, not -56. A value of zero is the string's terminator and is
                // written as 0.
                value = QString::number(static_cast<uint8_t>(text[0]));
            } else {
                value = QString::fromStdString(point->GetText());
            }
            Start("Point");
            Attr("UniqueId", point->GetId());
            // The name is there for people reading the file; a load finds the point by UniqueId
            // alone.
            Attr("Name", QString::fromStdString(point->GetDescription()));
            Attr("Value", value);
            End();
        }
    }

    // A mode this program does not know is written as no "Mode" at all: this program then
    // reads the file back without its map, and a reader that takes any other mode text for
    // Modicon 32-bit refuses the file instead of sending the map as that mode.
    void WriteModbusList(const ModbusMapProfile &profile, const ModbusMapImage &image)
    {
        static const std::array<const char *, 3> modes = {"ENRON", "MODICON16", "MODICON32"};
        // The index into modes is the mode number itself, and ReadModbusList turns the same three
        // texts back into 0, 1 and 2.
        if (profile.mode < modes.size())
            Attr("Mode", QLatin1String(modes[profile.mode]));
        // Mode 0 alone uses the Enron names; any other mode, also an unknown one, gets the Modicon
        // names. The names do not matter to a load, which takes the first child as the map and its
        // slots in order.
        const bool enron = profile.mode == 0;
        Start(enron ? "ENRON_MAP" : "MODICON_MAP");
        const auto &slotNames = enron ? kEnronSlots : kModiconSlots;
        for (std::size_t k = 0; k < slotNames.size(); ++k) {
            Start(slotNames[k]);
            Attr("Address", profile.ranges[k].start);
            Attr("BlockSize", profile.ranges[k].count);
            End();
        }
        End();
        Start("ModBusMap");
        for (int i = 0; i < ModbusMaxEntries; ++i) {
            // The entries follow the profile block in the image, one after the other: entry i
            // starts at ModbusProfileSize + ModbusEntrySize * i. The first three fields take a
            // byte each, and the point id is the word at offset 3.
            const uint8_t *entry = image.data() + ModbusProfileSize + ModbusEntrySize * static_cast<std::size_t>(i);
            Start("Item");
            // Written signed, so a byte of 0xFF appears as -1; Byte accepts that and gives 0xFF
            // back.
            Attr("LSMS", static_cast<int8_t>(entry[0]));
            Attr("FORMAT", static_cast<int8_t>(entry[1]));
            Attr("ACCESS", static_cast<int8_t>(entry[2]));
            Attr("UNIQUEID", Word(entry + 3));
            End();
        }
        End();
    }

    // Writes the records in array order, and a load puts the g-th LogRecord back into the g-th
    // place whatever its LOG_NUMBER says.
    void WriteLogConfiguration(const std::array<LogConfigEntry, LogConfigEntry::kLogCount> &logs)
    {
        for (const LogConfigEntry &log : logs) {
            Start("LogRecord");
            Attr("LOG_NUMBER", log.LogNumber);
            Start("LOG");
            Attr("Enable", log.Enable);
            Attr("Frequency", log.Frequency);
            Attr("LogIDCode", log.LogIDCode);
            Attr("ParametersInLog", log.ParametersInLog);
            // The words are written in full, not just the count in ParametersInLog, so that count
            // and the words can differ without anything being lost.
            for (uint16_t word : log.Rosetta) {
                Start("Rosetta");
                Attr("Value", word);
                End();
            }
            End();
            End();
        }
    }

    // A step is two bytes, the stream and then the run; both the automatic and the manual
    // sequences use this form.
    void WriteSequence(const uint8_t *step)
    {
        Start("Sequence");
        Attr("Stream", step[0]);
        Attr("Run", step[1]);
        End();
    }

    void WriteSequencerConfiguration(const SequencerImage &image)
    {
        using namespace seqimage;
        Attr("Enable", image[Enable]);
        Attr("Depth", image[Depth]);
        Attr("ManualEnable", image[ManualEnable]);
        Attr("ManualDigitalInput", image[ManualDigitalInput]);
        Start("Automatic");
        // The full step table is written, also the steps beyond Depth, so a load restores the
        // image's unused steps too.
        for (int i = 0; i < AutomaticSteps; ++i)
            WriteSequence(&image[Automatic + 2 * static_cast<std::size_t>(i)]);
        End();
        for (int m = 0; m < ManualCount; ++m) {
            const uint8_t *manual = &image[ManualAt(m)];
            Start("Manual");
            Attr("Enable", manual[MEnable]);
            Attr("LoopEnable", manual[MLoopEnable]);
            Attr("DigitalInput", manual[MDigitalInput]);
            Attr("Depth", manual[MDepth]);
            // The steps of a manual sequence are direct children of its Manual element, while the
            // automatic ones have an element of their own. ReadSequencerConfiguration relies on
            // both forms.
            for (int j = 0; j < ManualSteps; ++j)
                WriteSequence(manual + MSequence + 2 * static_cast<std::size_t>(j));
            End();
        }
    }

    void WriteTimerXConfiguration(const TimerTable &table)
    {
        using namespace timerimage;
        for (int t = 0; t < Count; ++t) {
            const uint8_t *timer = &table[Size * static_cast<std::size_t>(t)];
            Start("TIMER");
            // Counted from 1 for the reader of the file; a load ignores it and goes by the
            // position of the TIMER element.
            Attr("Num", t + 1);
            Attr("ScheduleEnable", timer[ScheduleEnable]);
            Attr("ScheduleDayOfWeek", static_cast<int8_t>(timer[ScheduleDayOfWeek]));
            Attr("ScheduleHour", timer[ScheduleHour]);
            Attr("ScheduleMinute", timer[ScheduleMinute]);
            Attr("AnalysisEnable", timer[AnalysisEnable]);
            // A 32-bit mask held as two words, low word first: the bytes 01 00 02 00 give
            // 0x00020001, written as 131073. The cast to unsigned comes before the shift, because
            // a high word from 0x8000 up would overflow a signed int.
            Attr("Analysis", static_cast<uint32_t>(Word(timer + Analysis)) |
                                 static_cast<uint32_t>(Word(timer + Analysis + 2)) << 16);
            Attr("SequencerEnable", timer[SequencerEnable]);
            Attr("Sequencer", Word(timer + SequencerBits));
            End();
        }
    }

private:
    QXmlStreamWriter &xml_;
};

// ---------------------------------------------------------------------------------------
// Reading: the document is read into a small element tree, every section is checked and
// converted into what it will store, and only then is anything stored.

struct ReadFailure : std::runtime_error {
    // Carries the reason as UTF-8, which is how ReadConfigFile decodes it; it marks a fault in the
    // file, with text ready to show to the user.
    explicit ReadFailure(const QString &why) : std::runtime_error(why.toStdString()) {}
};

// One element of the parsed file with its attributes and children; text between elements is not
// kept. The accessors throw ReadFailure with the line where the element began, so the section
// readers need no error checks of their own.
struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    qint64 line = 0;
    std::vector<Element> children;

    // Finds a child by its place, not its name: a missing element is reported, but a different
    // element in that place is noticed only through the attributes it lacks.
    const Element &Child(std::size_t position) const
    {
        if (position >= children.size())
            throw ReadFailure(QStringLiteral("Line %1: <%2> has no element at position %3.")
                                  .arg(line).arg(name).arg(position));
        return children[position];
    }
    // An absent attribute refuses the file, while an empty one is returned as an empty text.
    QString Text(const char *attribute) const
    {
        const QLatin1String key(attribute);
        if (!attributes.hasAttribute(key))
            throw ReadFailure(QStringLiteral("Line %1: <%2> has no attribute \"%3\".")
                                  .arg(line).arg(name, key));
        return attributes.value(key).toString();
    }
    // An optionally signed decimal number, kept at the width of its field.
    int64_t Number(const char *attribute) const
    {
        const QString text = Text(attribute);
        try {
            return platform::StrToInt64(text);
        } catch (const platform::EConvertError &) {
            throw ReadFailure(QStringLiteral("Line %1: the attribute \"%2\" of <%3> is not a number: \"%4\".")
                                  .arg(line).arg(QLatin1String(attribute), name, text));
        }
    }
    // A number of a field of width bits, written signed or unsigned (the writer gives some
    // bytes signed); one that needs more bits is refused, never narrowed.
    template <class U>
    U Field(const char *attribute) const
    {
        using S = std::make_signed_t<U>;
        // The range runs from the lowest signed to the highest unsigned value of the width. For a
        // byte that is -128 to 255: -1 becomes 255, and 256 or -129 is refused. The value is
        // compared as int64_t, which is wide enough for fields of up to 32 bits.
        const int64_t value = Number(attribute);
        if (value < std::numeric_limits<S>::min() || value > static_cast<int64_t>(std::numeric_limits<U>::max()))
            throw ReadFailure(QStringLiteral("Line %1: the attribute \"%2\" of <%3> is outside %4 to %5: \"%6\".")
                                  .arg(line).arg(QLatin1String(attribute), name)
                                  .arg(std::numeric_limits<S>::min()).arg(std::numeric_limits<U>::max())
                                  .arg(Text(attribute)));
        return static_cast<U>(value);
    }
    uint8_t Byte(const char *attribute) const { return Field<uint8_t>(attribute); }
    uint16_t Word16(const char *attribute) const { return Field<uint16_t>(attribute); }
    // Guards the fixed-size tables the children are copied into. Fewer children are accepted; what
    // the missing ones mean is up to the section that reads them.
    void AtMost(std::size_t count) const
    {
        if (children.size() > count)
            throw ReadFailure(QStringLiteral("Line %1: <%2> has %3 elements; it holds at most %4.")
                                  .arg(line).arg(name).arg(children.size()).arg(count));
    }
};

// The deepest path of a real file is five levels, from the document through LogConfiguration,
// LogRecord and LOG to Rosetta. The limit stops a damaged or foreign file from building a tree of
// extreme depth.
constexpr int kMaxDepth = 32;
// A complete file holds about 1,300 elements.
constexpr int kMaxElements = 100000;

// Reads the document in one pass into a tree, without recursion. It knows nothing of
// configurations beyond the limits on size, depth and element count; the names are checked by
// ReadConfigFile.
Element ParseDocument(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadFailure(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    if (file.size() > ConfigFile::kMaxFileSize)
        throw ReadFailure(QStringLiteral("\"%1\" is too large for a configuration file.").arg(fileName));
    QXmlStreamReader xml(&file);
    Element root;
    // The path from the root to the element being read. Adding a child may move its brothers in
    // memory, but those are already closed and no longer on the path, so the pointers kept here
    // stay valid.
    std::vector<Element *> open;
    bool haveRoot = false;
    int elements = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (static_cast<int>(open.size()) >= kMaxDepth || ++elements > kMaxElements)
                throw ReadFailure(QStringLiteral("Line %1: \"%2\" holds more elements than a configuration file.")
                                      .arg(xml.lineNumber()).arg(fileName));
            Element *element = &root;
            // With nothing open this is the document element, which fills root itself; otherwise
            // the new element becomes the last child of the innermost open one.
            if (!open.empty())
                element = &open.back()->children.emplace_back();
            haveRoot = true;
            element->name = xml.name().toString();
            element->attributes = xml.attributes();
            element->line = xml.lineNumber();
            open.push_back(element);
        } else if (token == QXmlStreamReader::EndElement) {
            // The reader reports an end only for an element it has started, so the path is not
            // empty here. A mismatched end tag is an error instead, which ends the loop.
            open.pop_back();
        }
    }
    // A syntax error also makes atEnd true, so the loop ends the same way for a broken file and a
    // complete one, and only this test tells them apart. The partial tree is thrown away.
    if (xml.hasError())
        throw ReadFailure(QStringLiteral("\"%1\" is not a well-formed XML document (line %2, column %3: %4).")
                              .arg(fileName).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString()));
    if (!haveRoot)
        throw ReadFailure(QStringLiteral("\"%1\" holds no document element.").arg(fileName));
    return root;
}

// A point of the database and the text it will take, already accepted by CheckLoadText. The point
// is only referred to, so the database must outlive the load.
struct PointLoad {
    DatabasePoint *point;
    std::string text;
};
// The Modbus section as checked values; Apply turns the entries into image bytes.
struct ModbusLoad {
    // False for a map saved while the analyzer held a mode this program does not know: the
    // file names no mode, so the map is checked but never stored (nor sent as another mode).
    bool modeNamed = true;
    ModbusMapProfile profile;
    std::vector<ModbusMapEntry> entries; // entry i from the i-th Item
};
struct LogLoad {
    struct Record {
        uint8_t logNumber, enable, logIdCode, parameters;
        uint16_t frequency;
        std::vector<uint16_t> words; // word j from the j-th Rosetta
    };
    std::vector<Record> records; // record g from the g-th LogRecord
};
using Section = std::variant<std::vector<PointLoad>, ModbusLoad, LogLoad, SequencerImage, TimerTable>;

// Checks the points without changing them and returns what to store, in file order. A point listed
// twice is therefore loaded twice, the later entry last.
std::vector<PointLoad> ReadRosettaPoints(const Element &section, DataBase &db)
{
    std::vector<PointLoad> loads;
    for (const Element &child : section.children) {
        const uint16_t id = child.Word16("UniqueId");
        // Read before the point is looked up, so an entry without a Value refuses the file even
        // when its point is unknown here.
        QString value = child.Text("Value");
        // A point this program's catalogue does not have (a file from another catalogue
        // version) is passed over; the others load.
        DatabasePoint *point = db.FindPoint(id);
        if (!point)
            continue;
        std::string text = PointTextOfFile(value);
        try {
            // Only an out-of-range number is reported here with its line and point. Another
            // exception passes on to the general handlers of ReadConfigFile, which refuse the file
            // as well.
            point->CheckLoadText(text);
        } catch (const std::out_of_range &e) {
            // A number the point cannot hold refuses the file: a narrowed value would go
            // into the analyzer as a different setting.
            throw ReadFailure(QStringLiteral("Line %1: point %2 \"%3\": %4.")
                                  .arg(child.line).arg(id)
                                  .arg(QString::fromStdString(point->GetDescription()), QString::fromStdString(e.what())));
        }
        loads.push_back({point, std::move(text)});
    }
    return loads;
}

// Converts the map and its items. The section's first child is the map with its four ranges, the
// second holds the entries; there may be fewer entries than the image has room for.
ModbusLoad ReadModbusList(const Element &section)
{
    ModbusLoad load;
    load.modeNamed = section.attributes.hasAttribute(QLatin1String("Mode"));
    const QString mode = load.modeNamed ? section.Text("Mode") : QString();
    // Any text but the first two counts as mode 2. A section without a mode also gets 2 here, but
    // modeNamed then keeps the profile from being stored.
    load.profile.mode = mode == QLatin1String("ENRON") ? 0 : mode == QLatin1String("MODICON16") ? 1 : 2;
    const Element &map = section.Child(0);
    for (std::size_t k = 0; k < load.profile.ranges.size(); ++k) {
        const Element &slot = map.Child(k);
        load.profile.ranges[k] = {slot.Word16("Address"), slot.Word16("BlockSize")};
    }
    // Tested now, while the file can still be refused; once Apply has begun, earlier sections are
    // already stored.
    if (!load.profile.FitsImage())
        throw ReadFailure(QStringLiteral("Line %1: the Modbus map reaches beyond its %2 entries.")
                              .arg(map.line).arg(ModbusMaxEntries));
    const Element &items = section.Child(1);
    // Apply writes entry i straight to its offset in the image, so this limit is what keeps those
    // writes inside it.
    items.AtMost(ModbusMaxEntries);
    for (const Element &item : items.children)
        load.entries.push_back({item.Byte("LSMS"), item.Byte("FORMAT"), item.Byte("ACCESS"), item.Word16("UNIQUEID")});
    return load;
}

// Converts up to kLogCount records; a shorter section is accepted, and the logs it does not
// mention keep their settings.
LogLoad ReadLogConfiguration(const Element &section)
{
    section.AtMost(LogConfigEntry::kLogCount);
    LogLoad load;
    for (const Element &record : section.children) {
        LogLoad::Record r{};
        r.logNumber = record.Byte("LOG_NUMBER");
        const Element &log = record.Child(0);
        // The flag is read with the value parser instead of Byte and reduced to 0 or 1, so a 5 in
        // the file is stored as 1.
        r.enable = valuetext::ParseInteger(log.Text("Enable").toStdString()) != 0 ? 1 : 0;
        r.frequency = log.Word16("Frequency");
        r.logIdCode = log.Byte("LogIDCode");
        r.parameters = log.Byte("ParametersInLog");
        // Apply copies the words into an entry's fixed Rosetta array without a check of its own,
        // so the count is limited here.
        log.AtMost(LogConfigEntry::kWords);
        for (const Element &word : log.children)
            r.words.push_back(word.Word16("Value"));
        load.records.push_back(std::move(r));
    }
    return load;
}

// Fills steps with a stream and run pair per child: the child at index 3 goes to bytes 6 and 7.
// The buffer must hold 2 * count bytes, and the count is checked before the first byte is written.
void ReadSequences(const Element &parent, uint8_t *steps, int count)
{
    parent.AtMost(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
        steps[2 * i] = parent.children[i].Byte("Stream");
        steps[2 * i + 1] = parent.children[i].Byte("Run");
    }
}

SequencerImage ReadSequencerConfiguration(const Element &section)
{
    using namespace seqimage;
    // Bytes the file does not supply stay zero.
    SequencerImage image{};
    image[Enable] = section.Byte("Enable");
    image[Depth] = section.Byte("Depth");
    image[ManualEnable] = section.Byte("ManualEnable");
    image[ManualDigitalInput] = section.Byte("ManualDigitalInput");
    // Child 0 is the Automatic element, so the manual sequence m is child m + 1. A file with fewer
    // than ManualCount of them is refused by Child.
    ReadSequences(section.Child(0), &image[Automatic], AutomaticSteps);
    for (int m = 0; m < ManualCount; ++m) {
        const Element &manual = section.Child(static_cast<std::size_t>(m) + 1);
        uint8_t *bytes = &image[ManualAt(m)];
        bytes[MEnable] = manual.Byte("Enable");
        bytes[MLoopEnable] = manual.Byte("LoopEnable");
        bytes[MDigitalInput] = manual.Byte("DigitalInput");
        bytes[MDepth] = manual.Byte("Depth");
        // The element itself is passed, since its steps are its direct children.
        ReadSequences(manual, bytes + MSequence, ManualSteps);
    }
    return image;
}

// Converts the timers by position. A file needs an element for each of the Count timers, as Child
// refuses a missing one; further elements are ignored.
TimerTable ReadTimerXConfiguration(const Element &section)
{
    using namespace timerimage;
    TimerTable table{};
    for (int t = 0; t < Count; ++t) {
        const Element &timer = section.Child(static_cast<std::size_t>(t));
        uint8_t *bytes = &table[Size * static_cast<std::size_t>(t)];
        bytes[ScheduleEnable] = timer.Byte("ScheduleEnable");
        bytes[ScheduleDayOfWeek] = timer.Byte("ScheduleDayOfWeek");
        bytes[ScheduleHour] = timer.Byte("ScheduleHour");
        bytes[ScheduleMinute] = timer.Byte("ScheduleMinute");
        bytes[AnalysisEnable] = timer.Byte("AnalysisEnable");
        // The mask is split as the writer joined it: 131073, which is 0x00020001, stores the word
        // 1 and then the word 2.
        const uint32_t analysis = timer.Field<uint32_t>("Analysis");
        PutWord(bytes + Analysis, static_cast<uint16_t>(analysis));
        PutWord(bytes + Analysis + 2, static_cast<uint16_t>(analysis >> 16));
        bytes[SequencerEnable] = timer.Byte("SequencerEnable");
        PutWord(bytes + SequencerBits, timer.Word16("Sequencer"));
    }
    return table;
}

// Stores one checked section.
struct Apply {
    DataBase &db;

    // std::visit picks the overload by the kind of section. The values have passed their checks,
    // so these overloads have no way of their own to refuse one.
    void operator()(const std::vector<PointLoad> &points) const
    {
        for (const PointLoad &load : points)
            load.point->LoadText(load.text);
    }
    void operator()(const ModbusLoad &load) const
    {
        // A map without its mode leaves the list as it was: not loaded off line, the
        // analyzer's own map when logged on.
        if (!load.modeNamed)
            return;
        ModbusList &list = *db.GetModbusList();
        // Starting from the present image keeps the entries beyond the last one in the file as
        // they are.
        ModbusMapImage image = list.GetImage();
        for (std::size_t i = 0; i < load.entries.size(); ++i)
            load.entries[i].ToBytes(image.data() + ModbusProfileSize + ModbusEntrySize * i);
        list.SetProfile(load.profile);
        list.LoadFromImage(image);
    }
    void operator()(const LogLoad &load) const
    {
        for (std::size_t g = 0; g < load.records.size(); ++g) {
            const LogLoad::Record &r = load.records[g];
            // The place in the file chooses the entry; the log number is only stored in it.
            LogConfigEntry &entry = db.LogConfig()[g];
            entry.LogNumber = r.logNumber;
            entry.Enable = r.enable;
            entry.Frequency = r.frequency;
            entry.LogIDCode = r.logIdCode;
            entry.ParametersInLog = r.parameters;
            // Words the file does not supply keep their present value in the entry.
            for (std::size_t j = 0; j < r.words.size(); ++j)
                entry.Rosetta[j] = r.words[j];
        }
    }
    void operator()(const SequencerImage &image) const
    {
        // The pointer needs no test: ReadConfigFile refuses a sequencer section when the database
        // has no sequencer. The same holds for the timers and the Modbus map.
        Sequencer &sequencer = *db.GetSequencer();
        sequencer.SetImage(image);
        sequencer.SetLoaded();
    }
    void operator()(const TimerTable &table) const
    {
        TimerXManager &timers = *db.GetTimerXManager();
        timers.SetTable(table);
        timers.SetLoaded();
    }
};

// Hides the wait window on every way out.
class WaitWindow {
public:
    // A null window is accepted and does nothing, so files can be read and written without a user
    // interface.
    explicit WaitWindow(ConfigFileWindow *window) : window_(window)
    {
        if (window_)
            window_->ShowProgressWait();
    }
    ~WaitWindow()
    {
        if (window_)
            window_->HideWait();
    }
    // A copy would hide the window a second time, possibly while other work is showing it.
    WaitWindow(const WaitWindow &) = delete;
    WaitWindow &operator=(const WaitWindow &) = delete;

private:
    ConfigFileWindow *window_;
};

// The busy state of one file operation: the data folder becomes current again and the
// state manager idle on every way out.
class BusyScope {
public:
    BusyScope() { StateMgr::Instance()->SetBusy(); }
    ~BusyScope()
    {
        SecurityChk::Instance()->ChangeToDataFolder();
        StateMgr::Instance()->SetIdle();
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

int Warn(const QString &text, platform::MsgDlgButtons buttons)
{
    return platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, buttons, 0);
}

// For the fixed texts above, which are plain ASCII.
int Warn(const char *text, platform::MsgDlgButtons buttons)
{
    return Warn(QString::fromLatin1(text), buttons);
}

} // namespace

// Keeps both references without owning them. The window may be null for WriteConfigFile and
// ReadConfigFile, but the button handlers and the steps they call use it untested.
ConfigFile::ConfigFile(DataBase &db, ConfigFileWindow *window) : db_(db), window_(window) {}

// Writes the database as it stands, without asking the analyzer or the pages; SaveTo does that
// first through PrepareSave. Returns false with the reason in lastError_.
bool ConfigFile::WriteConfigFile(const QString &fileName)
{
    lastError_.clear();
    WaitWindow wait(window_);
    ModbusList *modbus = db_.GetModbusList();
    Sequencer *sequencer = db_.GetSequencer();
    TimerXManager *timers = db_.GetTimerXManager();
    // Tested before the file is opened, so a database without these blocks never begins a file.
    if (!modbus || !sequencer || !timers) {
        lastError_ = QStringLiteral("The point database holds no configuration blocks.");
        return false;
    }
    platform::FileSaver file(fileName);
    if (!file.Open()) {
        lastError_ = file.Reason();
        return false;
    }
    // The document gets no XML declaration; XML then means UTF-8, which is also what the stream
    // writer produces.
    QXmlStreamWriter xml(file.Device());
    Writer out(xml);
    out.Start("ConfigurationDatabase");
    // When the file was written, in ISO 8601 whatever the desktop's language; only
    // informational, never read back.
    out.Attr("Time", platform::CurrentClock().Now().toString(Qt::ISODate));
    out.Attr("Version", QLatin1String(kVersion));
    out.Start("RosettaPoints");
    out.WriteRosettaPoints(db_);
    out.End();
    out.Start("ModbusList");
    out.WriteModbusList(modbus->GetProfile(), modbus->GetImage());
    out.End();
    out.Start("LogConfiguration");
    out.WriteLogConfiguration(db_.LogConfig());
    out.End();
    out.Start("SequencerConfiguration");
    out.WriteSequencerConfiguration(sequencer->GetImage());
    out.End();
    out.Start("TimerXConfiguration");
    out.WriteTimerXConfiguration(timers->GetImage());
    out.End();
    out.End();
    // The file is discarded when the device failed, or a point text holds a character XML
    // cannot carry.
    if (xml.hasError())
        file.Abandon(QStringLiteral("A point value holds a character that an XML document cannot carry."));
    if (!file.Commit()) {
        lastError_ = file.Reason();
        return false;
    }
    return true;
}

// Returns 0 when the whole file was stored and -1 with the reason in lastError_ otherwise. No
// exception leaves it, so the caller needs to test only the result.
int ConfigFile::ReadConfigFile(const QString &fileName)
{
    lastError_.clear();
    WaitWindow wait(window_);
    try {
        const Element root = ParseDocument(fileName);
        // Any other XML document (an archive file, say) would load nothing and then be
        // overwritten by the next Save: a configuration has its own root element and always
        // holds its points.
        if (root.name != QLatin1String("ConfigurationDatabase"))
            throw ReadFailure(QString::fromLatin1(kOtherRootText).arg(root.name));
        std::vector<Section> sections;
        bool hasPoints = false;
        // Sections are known by name and may come in any order. An unknown one is passed over, and
        // a missing one leaves its block as it was, except for the points, which must be there.
        for (const Element &child : root.children) {
            const QString &name = child.name;
            if (name == QLatin1String("RosettaPoints")) {
                if (child.children.empty())
                    throw ReadFailure(QString::fromLatin1(kEmptyPointsText));
                hasPoints = true;
                // Counts the elements in the file, also those whose point is unknown here.
                // WriteIntoUnit later passes this number to the direct write command.
                configPointCount_ = static_cast<int>(child.children.size());
                sections.emplace_back(ReadRosettaPoints(child, db_));
            } else if (name == QLatin1String("ModbusList")) {
                // The block is looked for before the section is converted, since Apply uses the
                // pointer without a test.
                if (!db_.GetModbusList())
                    throw ReadFailure(QStringLiteral("The point database holds no Modbus map."));
                sections.emplace_back(ReadModbusList(child));
            } else if (name == QLatin1String("LogConfiguration")) {
                sections.emplace_back(ReadLogConfiguration(child));
            } else if (name == QLatin1String("SequencerConfiguration")) {
                if (!db_.GetSequencer())
                    throw ReadFailure(QStringLiteral("The point database holds no sequencer."));
                sections.emplace_back(ReadSequencerConfiguration(child));
            } else if (name == QLatin1String("TimerXConfiguration")) {
                if (!db_.GetTimerXManager())
                    throw ReadFailure(QStringLiteral("The point database holds no timers."));
                sections.emplace_back(ReadTimerXConfiguration(child));
            }
        }
        if (!hasPoints)
            throw ReadFailure(QString::fromLatin1(kNoPointsText).arg(root.name));
        // Everything checked: store the sections in document order.
        for (const Section &section : sections)
            std::visit(Apply{db_}, section);
        return 0;
    } catch (const ReadFailure &failure) {
        lastError_ = QString::fromStdString(failure.what());
    } catch (const std::exception &e) {
        // Texts of other exceptions are taken in the system's own encoding, unlike those of
        // ReadFailure, which are UTF-8.
        lastError_ = QString::fromLocal8Bit(e.what());
    } catch (...) {
        lastError_ = QStringLiteral("The file could not be read.");
    }
    return -1;
}

// The chosen name replaces saveFileName_ only when the dialog is accepted, so a cancelled Save As
// leaves Save with its former file.
bool ConfigFile::ChooseSaveFile()
{
    platform::FileDialogSpec spec;
    spec.FileName.clear();
    spec.FilterIndex = 0;
    spec.DefaultExt = QStringLiteral("cfg");
    spec.Filter = QStringLiteral("Veltranix Configuration (*.cfg)|*.CFG");
    spec.Title = QStringLiteral("Save Veltranix Configuration");
    if (!platform::Dialogs().SaveDialog(spec) || spec.FileName.isEmpty())
        return false;
    saveFileName_ = spec.FileName;
    return true;
}

// Returns true when the operation must not go on, after having told the user so itself; the
// callers just return. Commands still queued could change the values while a file is saved or
// loaded.
bool ConfigFile::RefuseWhileBusy()
{
    if (window_->QueuedCommands() == 0)
        return false;
    Warn(kBusyText, platform::mbYes);
    return true;
}

// Brings the database up to date before it is written. Off line the edits on the pages are the
// newest values; when logged on the analyzer's are, and both reads must succeed. Returns false
// with the reason in lastError_.
bool ConfigFile::PrepareSave()
{
    if (!window_->IsConnected()) {
        // A refused edit would be saved as the value it was meant to replace.
        if (!window_->SendToDatabase()) {
            lastError_ = QLatin1String(kRefusedEditText);
            return false;
        }
        // The sequencer is stored in a step of its own, reached only when the other edits were
        // accepted.
        window_->StoreSequencer();
        return true;
    }
    // The file is to hold the analyzer's values: a failed read would save a mixture.
    if (Ran(cmdname::ReadFull) && Ran(cmdname::ReadLogConfig))
        return true;
    // lastError_ holds the reason of the read that failed, as the second read is not tried after a
    // failed first one. Trimming removes the line break when the command gave no reason.
    lastError_ = QStringLiteral("%1\n%2").arg(QLatin1String(kReadFailedText), lastError_).trimmed();
    return false;
}

// Shared by Save and Save As. A failure is shown here, with a message for each stage, so the
// callers get no result; success appears only in the status line.
void ConfigFile::SaveTo(const QString &fileName)
{
    lastError_.clear();
    if (!PrepareSave()) {
        Warn(lastError_, platform::mbOK);
        return;
    }
    if (!WriteConfigFile(fileName)) {
        Warn(QStringLiteral("The configuration could not be saved to file \"%1\".\n%2").arg(fileName, lastError_),
             platform::mbOK);
        return;
    }
    window_->StatusMessage(QStringLiteral("Configuration successfully saved to file \"%1\"").arg(fileName));
}

void ConfigFile::tbtnSaveClick()
{
    try {
        if (RefuseWhileBusy())
            return;
        BusyScope busy;
        // Asks for a name when none is known yet or the file has gone since; otherwise Save
        // overwrites the known file without a question.
        if (saveFileName_.isEmpty() || !QFileInfo(saveFileName_).isFile()) {
            if (!ChooseSaveFile())
                return;
        }
        SaveTo(saveFileName_);
    } catch (...) {
        // The busy scope has already ended when this runs, so the message shows with the state
        // manager idle again.
        Warn(QStringLiteral("The configuration could not be saved."), platform::mbOK);
    }
}

void ConfigFile::tbtnSaveAsClick()
{
    try {
        BusyScope busy;
        // The save dialog itself asks before it lets an existing file be chosen.
        if (RefuseWhileBusy() || !ChooseSaveFile())
            return;
        SaveTo(saveFileName_);
    } catch (...) {
        Warn(QStringLiteral("The configuration could not be saved."), platform::mbOK);
    }
}

void ConfigFile::tbtnOpenClick()
{
    try {
        if (RefuseWhileBusy())
            return;
        // Kept outside the busy scope and read once: writing into the unit can end in a logoff,
        // and the test after the scope must still see the state in which the open began.
        bool connected = false;
        {
            BusyScope busy;
            platform::FileDialogSpec spec;
            spec.FilterIndex = 0;
            spec.DefaultExt = QStringLiteral("cfg");
            spec.Filter = QStringLiteral("Veltranix DataBase Config (*.cfg)|*.CFG");
            spec.Title = QStringLiteral("Open Veltranix Configuraiton File");
            connected = window_->IsConnected();
            if (platform::Dialogs().OpenDialog(spec) && !spec.FileName.isEmpty()) {
                if (!connected) {
                    db_.SetConfigFileTypeID(kConfigFileTypeId);
                    window_->ActivateStreamsPage();
                    window_->RefillAnalogOutputFunctions();
                }
                if (ReadConfigFile(spec.FileName) != 0) {
                    // A refused file changed nothing; it does not become the file Save
                    // writes to, so a Save cannot overwrite it unasked.
                    Warn(QStringLiteral("%1\n%2").arg(QLatin1String(kWrongFileText), lastError_), platform::mbOK);
                } else {
                    saveFileName_ = spec.FileName;
                    if (connected) {
                        // Enabled before the question below, so the loaded configuration can be
                        // saved whatever the answer is.
                        window_->EnableSaveButtons();
                        // A No ends the test before WriteIntoUnit runs, so the failure message
                        // appears only for a write that was wanted and did not succeed.
                        if (Warn(kWriteIntoUnitText, platform::mbYesNo) == platform::mrYes && !WriteIntoUnit())
                            Warn(QStringLiteral("%1\n%2").arg(QLatin1String(kWriteFailedText), lastError_).trimmed(),
                                 platform::mbOK);
                    }
                }
            }
        }
        // Off line the buttons are enabled whatever came of the dialog, also when it was
        // cancelled.
        if (!connected)
            window_->EnableSaveButtons();
    } catch (...) {
        Warn(QStringLiteral("The configuration file could not be opened."), platform::mbOK);
    }
}

// Runs one command through the window and tells whether it succeeded. lastError_ changes only on
// failure, so in a chain joined by && it names the command that stopped the chain.
bool ConfigFile::Ran(const std::string &name, const std::string &param)
{
    const CommandResult result = window_->RunCommand(name, param);
    if (!result.Succeeded())
        lastError_ = QString::fromStdString(result.reason);
    return result.Succeeded();
}

// Sends the loaded configuration in a fixed order: points, logs, sequencer, timers, then the write
// to flash, and last the reboot. The first failure ends the sequence before the reboot. It relies
// on the point count of the preceding ReadConfigFile.
bool ConfigFile::WriteIntoUnit()
{
    SecurityChk::Instance()->ChangeToDataFolder();
    lastError_.clear();
    // The block written at the moment, named when a link error stops it.
    QString step;
    try {
        if (!Ran(cmdname::WriteDirect, std::to_string(configPointCount_)) || !Ran(cmdname::WriteLogConfig))
            return false;
        // Set before the call, because WriteToUnit may fail by returning false or by throwing, and
        // both ways report this text.
        step = QStringLiteral("The sequencer was not written.");
        Sequencer *sequencer = db_.GetSequencer();
        if (!sequencer || !sequencer->WriteToUnit()) {
            lastError_ = step;
            return false;
        }
        db_.DumpSequencer();
        // Replaces the sequencer's text from here on, so a link error in the timers is not blamed
        // on the sequencer.
        step = QStringLiteral("The timers were not written.");
        TimerXManager *timers = db_.GetTimerXManager();
        if (!timers || !timers->WriteToUnit()) {
            lastError_ = step;
            return false;
        }
        // Only a configuration that is safely in flash survives the reboot below.
        if (!Ran(cmdname::WriteConfig))
            return false;
    } catch (...) {
        // A link error from a block write, or any other failure: the writing stops here, and
        // the message says where and what went wrong.
        lastError_ = QStringLiteral("%1\n%2").arg(step, QString::fromStdString(platform::CurrentExceptionText()));
        return false;
    }
    // Shown before the reboot is sent, so the user knows why the link is about to end.
    Warn(kRebootText, platform::mbOK);
    // Logs off only when the unit took the request; otherwise the session stays open and the user
    // is told that the configuration was written all the same.
    if (Ran(cmdname::Reboot))
        window_->Logoff();
    else
        Warn(QStringLiteral("%1\n%2").arg(QLatin1String(kRebootFailedText), lastError_).trimmed(), platform::mbOK);
    // True also after a refused reboot: the writing itself succeeded, and false would make the
    // caller report a failed write as well.
    return true;
}
