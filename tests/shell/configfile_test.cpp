// The configuration file: a save read back leaves every section as it was, an independent
// XML reader finds the document's elements and attributes, a refused file changes nothing,
// the toolbar's Save, Save As and Open behave as the user expects, and an opened file is
// written into the simulated analyzer through the real Lintrel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"
#include "livelink.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "requests_model.h"
#include "shell/configfile.h"
#include "shell/securitychk.h"
#include "shell/statemgr.h"
#include "simanalyzer.h"
#include "tests/commands/live_commands.h"
#include "tests/shell/configsnapshot.h"
#include "tests/support/waits.h"

namespace {

using platform::ScriptedDialogService;

using configtest::Snapshot;
using configtest::Take;

// Gives every persistent point, the map, the logs, the sequencer and the timers values
// that depend on seed, so two seeds give two configurations that differ everywhere.
void Fill(DataBase &db, int seed)
{
    // Usage bit 0x04 picks the points that get a value. The text cycles with the index: seed 1
    // gives point 0 "1.25", point 49 "50.25" and point 50 "1.25" again, so the whole part stays
    // between seed and seed + 49.
    for (int n = 0; n < db.GetPointCount(); ++n) {
        DatabasePoint *p = db.PointAt(n);
        if (p->GetUsage() & 0x04)
            p->LoadText(std::to_string(seed + n % 50) + ".25");
    }
    // The ampersand, angle brackets and quotes are the characters XML must escape, so this point
    // shows whether the writer escapes and the reader restores them. With seed 1 it holds A&B
    // <"1">.
    db.FindPoint(1)->LoadText("A&B <\"" + std::to_string(seed) + "\">"); // a text point
    ModbusList &map = *db.GetModbusList();
    map.SetMode(0);
    // The seed shifts both the points and their kinds. Seed 1 maps points 12 to 18 with kinds
    // 1,2,3,0,1,2,3; seed 2 maps points 13 to 19 with kinds 2,3,0,1,2,3,0.
    const uint16_t ids[] = {11, 12, 13, 14, 15, 16, 17};
    for (int k = 0; k < 7; ++k)
        map.AddPoint(db.FindPoint(static_cast<uint16_t>(ids[k] + seed % 3)), (k + seed) % 4);
    map.ExportToAdapter();
    for (int g = 0; g < LogConfigEntry::kLogCount; ++g) {
        // Each byte depends on the seed, the log and its own position, and wraps at 256. Byte 0 of
        // log 2 is 1 + 22 = 23 with seed 1.
        LogConfigEntry::Bytes bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(seed + 11 * g + 29 * i);
        // This must follow the loop, which would otherwise leave an arbitrary number in the flag.
        // Seed 1 enables logs 0, 2 and 4, seed 2 enables logs 1, 3 and 5.
        bytes[1] = static_cast<uint8_t>((seed + g) % 2); // Enable is a flag
        db.LogConfig()[static_cast<std::size_t>(g)] = LogConfigEntry::FromBytes(bytes);
    }
    SequencerImage seq{};
    // Later tests count on this formula: with seed 1, byte 0 is 1 and byte 2 is 1 + 14 = 15.
    for (std::size_t i = 0; i < seq.size(); ++i)
        seq[i] = static_cast<uint8_t>(seed + 7 * i);
    db.GetSequencer()->SetImage(seq);
    TimerTable timers{};
    for (std::size_t i = 0; i < timers.size(); ++i)
        timers[i] = static_cast<uint8_t>(seed + 13 * i);
    // Set after the loop so that the first timer's day has its top bit set. The file writes that
    // byte as signed, so 255 must appear there as -1.
    timers[timerimage::ScheduleDayOfWeek] = 255;
    db.GetTimerXManager()->SetTable(timers);
}

// The open is checked with EXPECT because an ASSERT cannot stand in a function that returns a
// value. A file that does not open marks the test as failed and yields an empty string.
QString ReadAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Truncating keeps no tail of a longer earlier text, and the QFile closes on return, so the caller
// can read the file at once. A failed ASSERT leaves only this helper, not the test that called it.
void WriteText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// What the main window is asked to do, in order.
class RecordingWindow : public ConfigFileWindow {
public:
    // Tests set this to choose the path: on line, a save first runs ReadFull and an open can go on
    // to write the analyzer; off line, neither happens.
    bool connected = false;
    // Anything but zero makes Save and Open stop at a warning.
    std::size_t queued = 0;
    // The tests compare this with a literal list, so the wording of each entry and its place in
    // the order both matter.
    std::vector<std::string> calls;
    // Commands run through this; unknown names fail.
    std::map<std::string, std::function<CommandResult(const std::string &)>> commands;

    bool IsConnected() override { return connected; }
    std::size_t QueuedCommands() override { return queued; }
    CommandResult RunCommand(const std::string &name, const std::string &param) override
    {
        // The call is recorded before the name is looked up, so failing and unknown commands leave
        // a trace too. A parameter follows after a space, as in "Run WriteDirect 979"; without one
        // there is no trailing space.
        calls.push_back("Run " + name + (param.empty() ? "" : " " + param));
        const auto found = commands.find(name);
        return found != commands.end() ? found->second(param) : CommandResult::Failure(name + " is unknown.");
    }
    bool SendToDatabase() override
    {
        calls.push_back("SendToDatabase");
        return true;
    }
    void StoreSequencer() override { calls.push_back("StoreSequencer"); }
    void ActivateStreamsPage() override { calls.push_back("ActivateStreamsPage"); }
    void RefillAnalogOutputFunctions() override { calls.push_back("RefillAnalogOutputFunctions"); }
    void EnableSaveButtons() override { calls.push_back("EnableSaveButtons"); }
    void Logoff() override { calls.push_back("Logoff"); }
    void StatusMessage(const QString &text) override { calls.push_back("Status " + text.toStdString()); }
    // The wait window is counted apart from the recorded calls, so showing it never disturbs an
    // expected call list. A matching pair of counts shows that it was also taken down.
    void ShowProgressWait() override { ++waitShown; }
    void HideWait() override { ++waitHidden; }
    int waitShown = 0, waitHidden = 0;
};

struct ConfigFileTest : ::testing::Test {
    QTemporaryDir dir;
    // Borrowed: the platform layer owns the service once SetUp has moved it there. It must not be
    // used after TearDown replaces it.
    ScriptedDialogService *dialogs = nullptr;
    RecordingWindow window;
    DataBase *db = nullptr;
    std::unique_ptr<ConfigFile> file;

    void SetUp() override
    {
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // scripted service lets tests queue answers and look at the dialogs shown.
        auto scripted = std::make_unique<ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        // The codec facade is in place before the database is first asked for, and the database
        // exists before the ConfigFile that refers to it.
        InstallCodec();
        db = DataBase::Instance();
        file = std::make_unique<ConfigFile>(*db, &window);
    }
    void TearDown() override
    {
        // ConfigFile was given a reference to the database and a pointer to the window, so it goes
        // before the database is shut down. The singletons are then released so that no test
        // inherits another's state.
        file.reset();
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        StateMgr::Release();
        SecurityChk::Release();
        // Takes away the manual clock that a test may have installed; the call does no harm in the
        // tests that set none.
        platform::SetClock(nullptr);
        platform::SetDialogs(nullptr);
    }
    // Off line: no request is ever sent.
    virtual void InstallCodec() { CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(nullptr)); }
    QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // A file saved from the configuration of seed A, with the database then holding seed B.
    QString SavedThenChanged(Snapshot &held)
    {
        // Seed 1 goes into the file and seed 2 stays in memory. A later read that takes effect
        // must therefore change the database, and a refused one must leave it equal to held.
        Fill(*db, 1);
        const QString path = Path("a.cfg");
        EXPECT_TRUE(file->WriteConfigFile(path)) << file->LastError().toStdString();
        Fill(*db, 2);
        held = Take(*db);
        return path;
    }
};

// ---- the document ----------------------------------------------------------------------

TEST_F(ConfigFileTest, ASaveReadBackRestoresEverySectionByteForByte)
{
    Fill(*db, 1);
    // The snapshot is taken before the save and serves as the reference for the read, so the
    // comparison does not depend on what the writer believes it wrote.
    const Snapshot saved = Take(*db);
    const QString path = Path("a.cfg");
    ASSERT_TRUE(file->WriteConfigFile(path)) << file->LastError().toStdString();
    // Checked before the read, so these counts belong to the save alone.
    EXPECT_EQ(window.waitShown, 1);
    EXPECT_EQ(window.waitHidden, 1);

    Fill(*db, 2);
    // Guards the test itself: if both seeds gave the same configuration, a read that did nothing
    // would pass.
    ASSERT_FALSE(Take(*db) == saved);
    ASSERT_EQ(file->ReadConfigFile(path), 0) << file->LastError().toStdString();
    const Snapshot read = Take(*db);
    // The sections are compared one by one so that a failure names the section that was lost.
    EXPECT_EQ(read.texts, saved.texts);
    EXPECT_EQ(read.profile, saved.profile);
    EXPECT_EQ(read.image, saved.image);
    EXPECT_EQ(read.logs, saved.logs);
    EXPECT_EQ(read.sequencer, saved.sequencer);
    EXPECT_EQ(read.timers, saved.timers);
    // The number of points taken from the file. The same figure appears as the count of Point
    // elements and as the parameter of WriteDirect.
    EXPECT_EQ(file->ConfigPointCount(), 979);
    EXPECT_TRUE(db->GetSequencer()->IsLoaded());
    EXPECT_TRUE(db->GetTimerXManager()->IsLoaded());
}

TEST_F(ConfigFileTest, AnIndependentReaderFindsEveryElementAndAttribute)
{
    // Without the tool this test is skipped rather than failed, because the round trip above does
    // not need it.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    // A fixed clock makes the Time attribute predictable. The one-digit month, day, minute and
    // second show that each is padded: 2021-03-04T15:07:09.
    platform::SetClock(std::make_shared<platform::ManualClock>(QDateTime(QDate(2021, 3, 4), QTime(15, 7, 9))));
    Fill(*db, 1);
    // Fill left the map in mode 0. Mode 1 makes the writer use its other mode text and element
    // names, MODICON16 and MODICON_MAP, which the queries below look for.
    db->GetModbusList()->SetMode(1);
    db->GetModbusList()->AddPoint(db->FindPoint(11), mbkM16HoldingRegister);
    db->GetModbusList()->ExportToAdapter();
    ModbusMapImage image = db->GetModbusList()->GetImage();
    // Entries are five bytes each and follow the profile; index 99 is the hundredth, and offset 1
    // within it is FORMAT. 200 read as a signed byte is 200 - 256 = -56, the text expected from
    // Item[100].
    image[ModbusProfileSize + 5 * 99 + 1] = 200; // FORMAT of the last item
    // The edited image is set after the export, so it is the one the save picks up.
    ModmapAdapter::Instance()->SetImage(image);
    const QString path = Path("a.cfg");
    ASSERT_TRUE(file->WriteConfigFile(path));

    // Runs xmllint once per expression on the saved file and returns what it prints, without the
    // line end. The result comes from a parser that shares no code with the reader under test, so
    // an error made alike in writing and reading cannot hide.
    auto query = [&](const QString &xpath) {
        QProcess p;
        p.start(xmllint, {QStringLiteral("--xpath"), xpath, path});
        EXPECT_TRUE(p.waitForFinished(testsupport::kHangLimitMs)) << "xmllint did not finish";
        EXPECT_EQ(p.exitCode(), 0) << xpath.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // XPath counts from 1, so TIMER[12] is the last timer. The totals are products: 48 words are 6
    // logs of 8, and 64 manual steps are 8 sequences of 8. Unused map entries are written as well,
    // hence 100 items although few are mapped.
    const std::pair<const char *, const char *> expected[] = {
        {"name(/*)", "ConfigurationDatabase"},
        {"string(/*/@Version)", "1.00a"},
        {"string(/*/@Time)", "2021-03-04T15:07:09"},
        {"count(/*/*)", "5"},
        {"concat(name(/*/*[1]),name(/*/*[2]),name(/*/*[3]),name(/*/*[4]),name(/*/*[5]))",
         "RosettaPointsModbusListLogConfigurationSequencerConfigurationTimerXConfiguration"},
        {"count(/*/RosettaPoints/Point)", "979"},
        {"string(/*/RosettaPoints/Point[@UniqueId='1']/@Value)", "A&B <\"1\">"},
        {"string(/*/ModbusList/@Mode)", "MODICON16"},
        {"count(/*/ModbusList/MODICON_MAP/*)", "4"},
        {"name(/*/ModbusList/MODICON_MAP/*[4])", "REGISTER_OUTPUTS"},
        {"count(/*/ModbusList/ModBusMap/Item)", "100"},
        {"string(/*/ModbusList/ModBusMap/Item[100]/@FORMAT)", "-56"},
        {"count(/*/LogConfiguration/LogRecord/LOG/Rosetta)", "48"},
        {"count(/*/SequencerConfiguration/Automatic/Sequence)", "32"},
        {"count(/*/SequencerConfiguration/Manual/Sequence)", "64"},
        {"count(/*/TimerXConfiguration/TIMER)", "12"},
        {"string(/*/TimerXConfiguration/TIMER[1]/@ScheduleDayOfWeek)", "-1"},
        {"string(/*/TimerXConfiguration/TIMER[12]/@Num)", "12"},
    };
    for (const auto &[xpath, value] : expected)
        EXPECT_EQ(query(QLatin1String(xpath)).toStdString(), value) << xpath;

    // Attributes stand in their fixed order, and the writer adds nothing of its own.
    const QString text = ReadAll(path);
    // XPath does not see attribute order, so from here on the raw text is checked.
    EXPECT_TRUE(text.startsWith(QLatin1String("<ConfigurationDatabase Time=\"2021-03-04T15:07:09\" Version=\"1.00a\">")));
    // The document stands on one line. The edits in the tests below rely on this: a dot in their
    // patterns does not match a line break, so "<RosettaPoints>.*</RosettaPoints>" would find
    // nothing in an indented file.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    // A minus sign is allowed just where bytes are written as signed: the first three map item
    // attributes except UNIQUEID, and the timer's day of the week.
    const char *orders[] = {
        R"(<Point UniqueId="\d+" Name="[^"]*" Value="[^"]*"/>)",
        R"(<Item LSMS="-?\d+" FORMAT="-?\d+" ACCESS="-?\d+" UNIQUEID="\d+"/>)",
        R"(<LOG Enable="\d+" Frequency="\d+" LogIDCode="\d+" ParametersInLog="\d+">)",
        R"(<SequencerConfiguration Enable="\d+" Depth="\d+" ManualEnable="\d+" ManualDigitalInput="\d+">)",
        R"(<Manual Enable="\d+" LoopEnable="\d+" DigitalInput="\d+" Depth="\d+">)",
        R"(<TIMER Num="\d+" ScheduleEnable="\d+" ScheduleDayOfWeek="-?\d+" ScheduleHour="\d+" ScheduleMinute="\d+" AnalysisEnable="\d+" Analysis="\d+" SequencerEnable="\d+" Sequencer="\d+"/>)",
    };
    // One matching element is enough for each pattern; the element counts were checked above.
    for (const char *pattern : orders)
        EXPECT_TRUE(text.contains(QRegularExpression(QLatin1String(pattern)))) << pattern;
}

// Files the writer does not produce but the reader takes, and what they store.
TEST_F(ConfigFileTest, ReadingFollowsPositionsAndTakesWhatItMust)
{
    Snapshot held;
    // The text of a seed 1 file, from which each case is derived. The database holds seed 2 at
    // this point, and held records that.
    const QString base = ReadAll(SavedThenChanged(held));
    Fill(*db, 1);
    const Snapshot saved = Take(*db);
    struct Case {
        const char *name;
        // The text comes in by value, so an edit works on its own copy and the base stays whole
        // for the next case.
        std::function<QString(QString)> edit;
        std::function<void(DataBase &, const Snapshot &saved, const Snapshot &held)> check;
    };
    // Builds an edit that replaces each match of the pattern. The two pointers are captured by
    // value and point to string literals, so they remain valid when the edit runs later. In the
    // replacement, \1 puts back the captured part.
    auto replace = [](const char *pattern, const char *with) {
        return [=](QString t) { return t.replace(QRegularExpression(QLatin1String(pattern)), QLatin1String(with)); };
    };
    // Each case starts from seed 2 in the database and reads an edited seed 1 file. A value of
    // seed 1 thus shows that a section was read, a value of seed 2 that it was left alone. In the
    // first case the day -56 must come back as 256 - 56 = 200.
    const Case cases[] = {
        {"signed bytes read back as unsigned",
         replace(R"((<TIMER Num="1" ScheduleEnable="\d+" ScheduleDayOfWeek=")-?\d+)", "\\1-56"),
         [](DataBase &d, const Snapshot &, const Snapshot &) { EXPECT_EQ(d.GetTimerXManager()->GetImage()[1], 200); }},
        {"any mode text but ENRON and MODICON16 is mode 2, each slot from its own element",
         replace(R"(Mode="ENRON"><ENRON_MAP><COILS Address="\d+" BlockSize="\d+"/><SHORTS Address="\d+" BlockSize="\d+"/>)"
                 R"(<LONGS Address="\d+" BlockSize="\d+"/><FLOATS Address="\d+" BlockSize="\d+"/></ENRON_MAP>)",
                 R"(Mode="anything"><X><a Address="0" BlockSize="1"/><b Address="1" BlockSize="2"/>)"
                 R"(<c Address="3" BlockSize="3"/><d Address="6" BlockSize="4"/></X>)"),
         [](DataBase &d, const Snapshot &, const Snapshot &) {
             // The element names X and a to d mean nothing to the reader, which fills the slots by
             // position. Each address is the sum of the sizes before it: 0, 0 + 1 = 1, 1 + 2 = 3,
             // 3 + 3 = 6.
             const ModbusMapProfile p = d.GetModbusList()->GetStoredProfile();
             EXPECT_EQ(p.mode, 2);
             EXPECT_EQ(p.ranges, (std::array<ModbusSlot, 4>{{{0, 1}, {1, 2}, {3, 3}, {6, 4}}}));
         }},
        {"a missing timer section leaves the timers alone",
         replace("<TimerXConfiguration>.*</TimerXConfiguration>", ""),
         [](DataBase &d, const Snapshot &, const Snapshot &h) { EXPECT_EQ(d.GetTimerXManager()->GetImage(), h.timers); }},
        {"other children ignored, letters in a log's Enable read as 0",
         [](QString t) {
             // The extra element goes in last, just before the root closes, so the sections before
             // it keep their positions.
             t.replace(QLatin1String("</ConfigurationDatabase>"), QLatin1String("<Extra x=\"y\"/></ConfigurationDatabase>"));
             return t.replace(QRegularExpression(QLatin1String(R"(<LOG Enable="\d+")")), QLatin1String("<LOG Enable=\"on\""));
         },
         [](DataBase &d, const Snapshot &, const Snapshot &) {
             for (const LogConfigEntry &log : d.LogConfig())
                 EXPECT_EQ(log.Enable, 0);
             // Byte 0 is 1 in the file and was 2 in memory, so the reader went on past the odd log
             // values.
             EXPECT_EQ(d.GetSequencer()->GetImage()[0], 1); // the sections after it were read
         }},
        {"a point of another catalogue is passed over, the others load",
         replace(R"(<Point UniqueId="1" )", R"(<Point UniqueId="9999" )"),
         [](DataBase &d, const Snapshot &s, const Snapshot &) {
             // No element in the edited file names point 1 any more, so it keeps its seed 2 text.
             EXPECT_EQ(std::string(d.FindPoint(1)->GetText()), "A&B <\"2\">");
             Snapshot now = Take(d);
             // The one expected difference is filled in from seed 1, after which the whole list of
             // texts can be compared in one go.
             now.texts[3] = s.texts[3]; // the catalogue index of point 1
             EXPECT_EQ(now.texts, s.texts);
         }},
        {"fewer sequences than the image holds leave the rest zero",
         replace(R"((<Automatic><Sequence Stream="\d+" Run="\d+"/>).*?</Automatic>)", "\\1</Automatic>"),
         [](DataBase &d, const Snapshot &, const Snapshot &) {
             // Steps are two bytes each and begin at byte 2. The one kept gives byte 2 its seed 1
             // value, 15. Byte 4 opens the second step and byte 65 closes the 32nd, 2 + 2 * 32 -
             // 1; both must be zero, not what the database held before.
             const SequencerImage image = d.GetSequencer()->GetImage();
             EXPECT_EQ(image[2], 1 + 14);
             EXPECT_EQ(image[4], 0);
             EXPECT_EQ(image[65], 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because the previous read has loaded seed 1 values.
        Fill(*db, 2);
        const QString path = Path("edited.cfg");
        const QString edited = c.edit(base);
        // A pattern that no longer matches would leave the text as it was and test nothing; this
        // makes it fail here.
        ASSERT_NE(edited, base);
        WriteText(path, edited);
        ASSERT_EQ(file->ReadConfigFile(path), 0) << file->LastError().toStdString();
        c.check(*db, saved, held);
    }
}

TEST_F(ConfigFileTest, AMapFileNamingAPointTheDatabaseLacksIsSavedWithTheOthersInPlace)
{
    // Two coils, the second of a point the database lacks, then a float.
    ModbusMapImage bytes{};
    // Each slot is an address and a size: two coils at 0 and 1, two empty ranges at 2, and one
    // float at 2. The three entries that follow lie in that same order.
    ModbusMapProfile{0, {ModbusSlot{0, 2}, {2, 0}, {2, 0}, {2, 1}}}.ToBytes(bytes.data());
    // The fields stand in the order of the Item attributes: LSMS, FORMAT, ACCESS, UNIQUEID. The
    // last one names the point, and 9999 is the one the database lacks.
    const ModbusMapEntry entries[] = {{0, 8, 1, 329}, {0, 8, 1, 9999}, {0, 0, 1, 15}};
    for (std::size_t i = 0; i < std::size(entries); ++i)
        entries[i].ToBytes(bytes.data() + ModbusProfileSize + ModbusEntrySize * i);
    const QString mapPath = Path("a.640mb");
    {
        // The inner block closes the file and so flushes it before LoadFromFile opens it by name.
        QFile map(mapPath);
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ModbusList &list = *db->GetModbusList();
    ASSERT_EQ(list.LoadFromFile(mapPath.toStdString()), mbfOk);
    // Three entries were in the map file, but the unknown point does not count.
    ASSERT_EQ(list.Count(), 2);

    const QString path = Path("a.cfg");
    ASSERT_TRUE(file->WriteConfigFile(path)) << file->LastError().toStdString();
    // Mode and contents are changed so that the values checked below can only come from the saved
    // file.
    list.SetMode(1);
    list.Clear();
    ASSERT_EQ(file->ReadConfigFile(path), 0) << file->LastError().toStdString();
    EXPECT_EQ(list.GetMode(), 0);
    ASSERT_EQ(list.Count(), 2);
    // After the round trip the float stands directly behind the first coil: entry 2 of the map
    // file is now at index 1, and nothing is left of the unknown point.
    const ModbusMapImage image = list.GetImage();
    EXPECT_EQ(ModbusMapEntry::FromBytes(image.data() + ModbusProfileSize), entries[0]);
    EXPECT_EQ(ModbusMapEntry::FromBytes(image.data() + ModbusProfileSize + ModbusEntrySize), entries[2]);
}

TEST_F(ConfigFileTest, ARefusedFileChangesNothingAndSaysWhy)
{
    Snapshot held;
    const QString base = ReadAll(SavedThenChanged(held));
    // The file with the value of "Purge Time" (an unsigned 16-bit point) replaced.
    auto purgeTime = [&](const QString &value) {
        // The lookbehind ties the match to point 10 and its name but keeps both out of it, so just
        // the value is replaced. The copy is needed because replace changes the string it is
        // called on.
        return QString(base).replace(
            QRegularExpression(QLatin1String(R"((?<=<Point UniqueId="10" Name="Purge Time" Value=")[^"]*)")), value);
    };
    // A null text stands for a file that does not exist. Most entries break one limit in an
    // otherwise good file: coils at 90 with 20 entries end at 110, past the hundred; 300 does not
    // fit in a byte; 65546 is 65536 + 10, so cut to 16 bits it would pass as point 10. Letters in
    // Frequency are refused, unlike those in Enable. In the last entry each entity repeats the one
    // before it many times, so a short text would expand to a very long value.
    const std::pair<const char *, QString> cases[] = {
        {"missing file", QString()},
        {"not XML", QStringLiteral("this is not a configuration")},
        {"truncated", base.left(base.size() / 2)},
        {"missing attribute", QString(base).replace(QRegularExpression(QLatin1String(R"( Frequency="\d+")")), QString())},
        {"letters in a number", QString(base).replace(QRegularExpression(QLatin1String(R"(Frequency="\d+")")),
                                                      QLatin1String("Frequency=\"often\""))},
        {"eleven timers", QString(base).replace(QRegularExpression(QLatin1String(R"(<TIMER Num="12"[^>]*/>)")), QString())},
        {"a hundred and one map items", QString(base).replace(QLatin1String("</ModBusMap>"),
                                                              QLatin1String(R"(<Item LSMS="0" FORMAT="0" ACCESS="0" UNIQUEID="0"/></ModBusMap>)"))},
        {"a map beyond its hundred entries", QString(base).replace(QRegularExpression(QLatin1String(R"(<COILS Address="\d+" BlockSize="\d+")")),
                                                                   QLatin1String(R"(<COILS Address="90" BlockSize="20")"))},
        {"seven log records", QString(base).replace(QLatin1String("</LogConfiguration>"),
                                                    QLatin1String(R"(<LogRecord LOG_NUMBER="6"/></LogConfiguration>)"))},
        {"nine words in a log", QString(base).replace(QLatin1String("</LOG>"), QLatin1String(R"(<Rosetta Value="1"/></LOG>)"))},
        {"thirty-three automatic steps", QString(base).replace(QLatin1String("</Automatic>"),
                                                               QLatin1String(R"(<Sequence Stream="1" Run="1"/></Automatic>)"))},
        {"seven manual sequences", QString(base).replace(QRegularExpression(QLatin1String("<Manual [^>]*>(?:(?!</Manual>).)*</Manual></SequencerConfiguration>")),
                                                         QLatin1String("</SequencerConfiguration>"))},
        {"a point's number beyond its width", purgeTime(QStringLiteral("70000"))},
        {"a point's number beyond its sign", purgeTime(QStringLiteral("-5"))},
        {"a point id beyond 16 bits", QString(base).replace(QLatin1String(R"(<Point UniqueId="10" )"), QLatin1String(R"(<Point UniqueId="65546" )"))},
        {"a timer byte beyond 8 bits", QString(base).replace(QRegularExpression(QLatin1String(R"(ScheduleHour="\d+")")),
                                                             QLatin1String("ScheduleHour=\"300\""))},
        {"another XML document", QStringLiteral("<LOGDB><ArchiveNames><Log>x</Log></ArchiveNames><Point/></LOGDB>")},
        {"no point section", QString(base).replace(QRegularExpression(QLatin1String("<RosettaPoints>.*</RosettaPoints>")), QString())},
        {"an empty point section", QString(base).replace(QRegularExpression(QLatin1String("<RosettaPoints>.*</RosettaPoints>")),
                                                         QLatin1String("<RosettaPoints/>"))},
        {"another root", QString(base).replace(QLatin1String("ConfigurationDatabase"), QLatin1String("LOGDB"))},
        {"nesting without end", QStringLiteral("<a>").repeated(100) + QStringLiteral("</a>").repeated(100)},
        {"entity expansion", QStringLiteral("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                            "<r><RosettaPoints><Point UniqueId=\"1\" Value=\"&d;&d;&d;&d;\"/></RosettaPoints></r>")},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        QString path = Path("refused.cfg");
        // Removes the previous case's file, so a write that fails cannot leave the old text to be
        // read.
        QFile::remove(path);
        if (text.isNull())
            path = Path("absent.cfg");
        else
            WriteText(path, text);
        // As above, an edit that matched nothing is caught here instead of being reported as a
        // good file that loaded.
        ASSERT_NE(text, base);
        EXPECT_EQ(file->ReadConfigFile(path), -1);
        EXPECT_FALSE(file->LastError().isEmpty());
        // The database is not refilled between cases, so the state must survive the whole series.
        // If one case alters it, the cases after it fail as well; look at the first failure.
        EXPECT_TRUE(Take(*db) == held);
    }
    // The reason names the point and what it holds.
    WriteText(Path("refused.cfg"), purgeTime(QStringLiteral("70000")));
    // Read once more, since LastError describes the latest read and the loop has ended on another
    // case.
    ASSERT_EQ(file->ReadConfigFile(Path("refused.cfg")), -1);
    EXPECT_TRUE(file->LastError().contains(QLatin1String("point 10 \"Purge Time\"")) &&
                file->LastError().contains(QLatin1String("\"70000\" is outside the range 0 to 65535")))
        << file->LastError().toStdString();
}

// ---- Save, Save As, Open ---------------------------------------------------------------

TEST_F(ConfigFileTest, SaveWritesTheKnownFileWithoutAskingAndSaveAsAsksOnlyInItsDialog)
{
    const QString path = Path("known.cfg");
    // The file already exists, so the absence of any dialog below shows that Save overwrites the
    // known file without a question.
    WriteText(path, QStringLiteral("old"));
    file->SetSaveFileName(path);
    file->tbtnSaveClick();
    EXPECT_TRUE(dialogs->Records().empty());
    // Both storing calls come before the status line, which is reported last. ReadFull is missing
    // because the window is off line.
    EXPECT_EQ(window.calls, (std::vector<std::string>{
                                "SendToDatabase", "StoreSequencer",
                                "Status Configuration successfully saved to file \"" + path.toStdString() + "\""}));
    EXPECT_TRUE(ReadAll(path).startsWith(QLatin1String("<ConfigurationDatabase ")));

    // Save As: the save dialog, which itself asks before it lets an existing file be
    // chosen; no second question follows. Cancelled, it writes nothing.
    const QString other = Path("other.cfg");
    WriteText(other, QStringLiteral("old"));
    window.calls.clear();
    // Answers are queued and the next dialog takes the first one, so each must be pushed before
    // the click that opens the dialog.
    dialogs->PushCancel();
    file->tbtnSaveAsClick();
    EXPECT_EQ(ReadAll(other), QStringLiteral("old"));
    // Cancelling also leaves the known file name as it was, so a later Save still goes to the
    // earlier file.
    EXPECT_EQ(file->SaveFileName(), path);
    dialogs->PushFile(other);
    file->tbtnSaveAsClick();
    // One record for the cancelled dialog and one for the accepted. A third would be an additional
    // question about overwriting.
    ASSERT_EQ(dialogs->Records().size(), 2u);
    const platform::FileDialogSpec &spec = dialogs->Records()[1].file;
    EXPECT_EQ(spec.Title, QStringLiteral("Save Veltranix Configuration"));
    EXPECT_EQ(spec.Filter, QStringLiteral("Veltranix Configuration (*.cfg)|*.CFG"));
    EXPECT_EQ(spec.DefaultExt, QStringLiteral("cfg"));
    EXPECT_TRUE(ReadAll(other).startsWith(QLatin1String("<ConfigurationDatabase ")));
    // The chosen file becomes the one that Save writes from now on.
    EXPECT_EQ(file->SaveFileName(), other);
}

TEST_F(ConfigFileTest, SavesThatCannotBeDoneSayWhyAndLeaveTheOldFile)
{
    const QString path = Path("known.cfg");
    WriteText(path, QStringLiteral("keep me"));

    // Commands waiting: only the warning.
    window.queued = 1;
    file->SetSaveFileName(path);
    file->tbtnSaveClick();
    file->tbtnOpenClick();
    ASSERT_EQ(dialogs->Records().size(), 2u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("Please wait for current task to finish, then proceed."));
    // The warning has a single button, so there is nothing to decide and the action simply ends.
    EXPECT_EQ(dialogs->Records()[0].buttons, unsigned(platform::mbYes));
    // The window was not asked to store, run or enable anything before the warning.
    EXPECT_TRUE(window.calls.empty());
    window.queued = 0;

    // Connected and the analyzer's configuration cannot be read: nothing is saved.
    window.connected = true;
    // Save on line depends on this command. Its failure must end the save before SendToDatabase,
    // so the list below holds the one call.
    window.commands["ReadFull"] = [](const std::string &) { return CommandResult::Failure("Read error"); };
    file->tbtnSaveClick();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"Run ReadFull"}));
    EXPECT_EQ(ReadAll(path), QStringLiteral("keep me"));

    // A file that cannot be written is reported, never shown as saved.
    window.connected = false;
    window.calls.clear();
    file->SetSaveFileName(QString());
    // The folder does not exist, so the file cannot be created there even though the dialog
    // returned its name.
    dialogs->PushFile(Path("no/such/folder/x.cfg"));
    file->tbtnSaveAsClick();
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QLatin1String("The configuration could not be saved to file")));
    // The other calls may still have happened; only a status line would claim success. rfind with
    // position 0 compares just the start and gives 0 when the text begins with "Status".
    for (const std::string &call : window.calls)
        EXPECT_NE(call.rfind("Status", 0), 0u) << call;
    EXPECT_EQ(ReadAll(path), QStringLiteral("keep me"));

    // A text that XML cannot carry fails the save; the old file stays.
    db->FindPoint(1)->LoadText("a\x01b");
    // The point now holds a control character, which XML 1.0 does not allow even as a character
    // reference. Calling the writer directly shows that the failure is given by the return value
    // and LastError.
    EXPECT_FALSE(file->WriteConfigFile(path));
    EXPECT_FALSE(file->LastError().isEmpty());
    // The failed write must not have truncated or partly replaced the existing file.
    EXPECT_EQ(ReadAll(path), QStringLiteral("keep me"));
}

TEST_F(ConfigFileTest, OpenOffLinePreparesThePagesLoadsAndMakesTheFileTheOneToSave)
{
    Snapshot held;
    const QString path = SavedThenChanged(held);
    // Takes the seed 1 snapshot for the final comparison and puts seed 2 back, so the database
    // again equals held when the dialogs start.
    const Snapshot saved = [&] {
        Fill(*db, 1);
        Snapshot s = Take(*db);
        Fill(*db, 2);
        return s;
    }();

    dialogs->PushCancel();
    file->tbtnOpenClick();
    // The save buttons are enabled even when the dialog is cancelled; the pages are left alone.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"EnableSaveButtons"}));
    const platform::FileDialogSpec &spec = dialogs->Records()[0].file;
    EXPECT_EQ(spec.Title, QStringLiteral("Open Veltranix Configuraiton File"));
    EXPECT_EQ(spec.Filter, QStringLiteral("Veltranix DataBase Config (*.cfg)|*.CFG"));

    // A wrong file is refused with a message, and does not become the file to save to.
    const QString wrong = Path("wrong.cfg");
    // Well-formed and with the right root, but without points, so the refusal comes from the
    // content and not from the XML parser.
    WriteText(wrong, QStringLiteral("<ConfigurationDatabase><TimerXConfiguration/></ConfigurationDatabase>"));
    window.calls.clear();
    dialogs->PushFile(wrong);
    file->tbtnOpenClick();
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QLatin1String("Configuration File Is Wrong!")));
    // Had the name been taken over, the next Save would overwrite a file that is no configuration.
    EXPECT_TRUE(file->SaveFileName().isEmpty());
    EXPECT_TRUE(Take(*db) == held);

    window.calls.clear();
    dialogs->PushFile(path);
    file->tbtnOpenClick();
    // Off line, no question about the unit is asked and no command is run; only the pages are
    // prepared and the buttons enabled.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ActivateStreamsPage", "RefillAnalogOutputFunctions",
                                                      "EnableSaveButtons"}));
    // The first 25 characters are "Veltranix DataBase Config", so the stored identification ends
    // before the version.
    EXPECT_EQ(db->GetConfigFileTypeID(), std::string("Veltranix DataBase Config v1.00a").substr(0, 25));
    EXPECT_TRUE(Take(*db) == saved);
    EXPECT_EQ(file->SaveFileName(), path);
}

// ---- writing an opened file into the analyzer ------------------------------------------

// The engine with every command registered, over the real Lintrel to the simulated
// analyzer, synchronised as a logon leaves it.
struct ConfigFileLive : livecmd::LiveCommands {
    QTemporaryDir dir;
    RecordingWindow window;
    std::unique_ptr<ConfigFile> file;

    void SetUp() override
    {
        // The base goes first: it provides the database that the ConfigFile below is built on,
        // along with the dialogs and the simulated analyzer.
        LiveCommands::SetUp();
        window.connected = true;
        StateMgr::Instance()->SetLogOn();
        // The commands that writing an opened file needs; one outside this list would fail as
        // unknown. The inner lambda captures the name by value because it runs long after the loop
        // variable has moved on.
        for (const char *name : {"WriteDirect", "WriteLogConfig", "WriteConfig", "Reboot"})
            window.commands[name] = [name](const std::string &param) {
                // As the main window runs them: the configuration file reports failures.
                return MyActiveObjectEngine::Instance().RunCommand(name, param, {}, FailureReport::ByCaller);
            };
        file = std::make_unique<ConfigFile>(*db, &window);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the ConfigFile goes while the database it refers to still exists,
        // and the base is torn down last.
        file.reset();
        StateMgr::Release();
        SecurityChk::Release();
        LiveCommands::TearDown();
    }
    QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

TEST_F(ConfigFileLive, AnOpenedFileIsWrittenIntoTheAnalyzerWhichThenReboots)
{
    Fill(*db, 1);
    const Snapshot saved = Take(*db);
    const QString path = Path("a.cfg");
    ASSERT_TRUE(file->WriteConfigFile(path));
    // After this the database no longer holds seed 1, so the values found in the analyzer at the
    // end must have come through the file.
    db->Synchronise(); // back to what the analyzer holds

    // Two answers, used in order: the file for the open dialog, then Yes to the question whether
    // to write the configuration into the unit.
    dialogs->PushFile(path);
    dialogs->PushResult(platform::mrYes);
    file->tbtnOpenClick();
    // The order is the point here: the data and the logs are written before WriteConfig, and the
    // reboot follows that. 979 is the number of points read from the file. Logoff comes last
    // because the reboot ends the session.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"EnableSaveButtons", "Run WriteDirect 979", "Run WriteLogConfig",
                                                      "Run WriteConfig", "Run Reboot", "Logoff"}));
    EXPECT_EQ(dialogs->Texts().last().toStdString(),
              "Please press OK button.\nAfter pressing OK button, analyzer will automatically reboot, and GUI will "
              "LOG OFF.\nAfter reboot, you will have to LOG ON again.");
    // Read from the simulated analyzer itself, not from the database, so these values have passed
    // through the link.
    EXPECT_EQ(analyzer.sequencer, saved.sequencer);
    EXPECT_EQ(analyzer.timers, saved.timers);
    for (int g = 0; g < LogConfigEntry::kLogCount; ++g) {
        // The log command numbers the records, stamps word 0 and keeps the last log off.
        LogConfigEntry expected = saved.logs[static_cast<std::size_t>(g)];
        expected.LogNumber = static_cast<uint8_t>(g);
        expected.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        // With seed 1, log 0 stays enabled and log 5, the last, is 0.
        expected.Enable = g == LogConfigEntry::kLogCount - 1 ? 0 : expected.Enable;
        EXPECT_EQ(analyzer.logConfig[static_cast<std::size_t>(g)], expected) << g;
    }
    DatabasePoint *site = db->FindPoint(1);
    // The analyzer's texts are addressed by the point's index, not by its id.
    EXPECT_EQ(analyzer.Text(site->GetIndex()), site->GetText());
    EXPECT_EQ(analyzer.flashWrites, 1);
    EXPECT_EQ(analyzer.reboots, 1);
    // The busy state taken for the writing has to be given back on success too, or later actions
    // would find the program still occupied.
    EXPECT_FALSE(StateMgr::Instance()->IsBusy());
}

TEST_F(ConfigFileLive, AFailedStepStopsTheWritingAndTheAnalyzerIsNotRebooted)
{
    const QString path = Path("a.cfg");
    // The database holds what the analyzer has, so the file is a good one and a failure can only
    // come from the altered reply.
    ASSERT_TRUE(file->WriteConfigFile(path));
    // The message names the step that failed.
    const std::pair<uint8_t, const char *> refused[] = {{reqtype::WriteLogConfig, "Write Log Config. error!\n"
                                                                                  "The analyzer refused log configuration record 0."},
                                                        {reqtype::WriteSequencer, "The sequencer was not written."},
                                                        // The direct write sends the timers too.
                                                        {reqtype::WriteTimers, "Error writing to database\n"
                                                                               "Unexpected response type received."}};
    // Each refused request type is tried with a fresh call list, while the dialog texts and the
    // reboot count run on across the loop.
    for (auto [type, reason] : refused) {
        SCOPED_TRACE(int(type));
        window.calls.clear();
        // Overwrites a byte of the reply to this one request type, so the program sees an answer
        // it did not expect. Other requests are answered normally.
        analyzer.alter[type] = [](sim::Bytes &reply) { reply[1] = 0x77; };
        // Taken before the click: the texts so far plus one for the file dialog. What mid leaves
        // is the question and the failure message, joined by a bar for one comparison.
        const qsizetype shown = dialogs->Texts().size() + 1;  // after the file dialog
        dialogs->PushFile(path);
        dialogs->PushResult(platform::mrYes);
        file->tbtnOpenClick();
        // Removed before the checks so that the next pass alters just its own request type.
        analyzer.alter.clear();
        EXPECT_EQ(dialogs->Texts().mid(shown).join(QLatin1Char('|')).toStdString(),
                  std::string("Do you wish to write this configuration into the unit?\nIf the answer is NO, only the GUI "
                              "will be updated with the configuration file.|"
                              "Writing the configuration into the unit failed; the unit was not rebooted.\n") + reason);
        // The failure has to stop the series before this command, which writes the flash;
        // otherwise a half-written configuration would be made permanent.
        EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "Run WriteConfig"), 0);
        EXPECT_EQ(analyzer.reboots, 0);
        EXPECT_FALSE(StateMgr::Instance()->IsBusy());
    }
}

TEST_F(ConfigFileLive, ASiteNameWithAccentsSurvivesTheFileAnIndependentReaderAndTheAnalyzer)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // Here the tool is required, while the test of the elements and attributes is skipped without
    // it.
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is not installed";
    DatabasePoint *site = db->FindPoint(1);
    site->LoadText("Zürich Süd");
    const QString path = Path("a.cfg");
    ASSERT_TRUE(file->WriteConfigFile(path));
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--xpath"), QStringLiteral("string(/*/RosettaPoints/Point[@UniqueId='1']/@Value)"), path});
    EXPECT_TRUE(lint.waitForFinished(testsupport::kHangLimitMs)) << "xmllint did not finish";
    // The output is decoded as UTF-8, so the comparison covers the encoding of the file as well as
    // the text.
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QStringLiteral("Zürich Süd"));

    // Opened and written into the analyzer, which holds it in its code page and gives it back.
    db->Synchronise();
    // Makes sure that the analyzer had another name, so the match below is the work of the opened
    // file.
    ASSERT_NE(site->GetText(), std::string("Zürich Süd"));
    dialogs->PushFile(path);
    dialogs->PushResult(platform::mrYes);
    file->tbtnOpenClick();
    // In the analyzer each ü is the single byte FC. The literal is split because a hex escape
    // takes in as many hex digits as follow, and d is one.
    EXPECT_EQ(analyzer.Text(site->GetIndex()), "Z\xFCrich S\xFC" "d");
    // Replaces the local text so that Synchronise has to bring the name back from the analyzer and
    // convert it to UTF-8 again.
    site->LoadText("other");
    db->Synchronise();
    EXPECT_EQ(site->GetText(), std::string("Zürich Süd"));

    // A file of an earlier version, which stored the text's UTF-8 bytes as characters,
    // still reads as the name that was saved.
    const QString earlier = Path("earlier.cfg");
    // In UTF-8 ü is the two bytes C3 BC. Taken as one character each they are Ã and ¼, and that
    // pair is what this file holds for each ü.
    WriteText(earlier, ReadAll(path).replace(QStringLiteral("Zürich Süd"), QStringLiteral("ZÃ¼rich SÃ¼d")));
    // Again a different text first, so a read that skipped the point could not pass.
    site->LoadText("other");
    ASSERT_EQ(file->ReadConfigFile(earlier), 0) << file->LastError().toStdString();
    EXPECT_EQ(site->GetText(), std::string("Zürich Süd"));
}

} // namespace
