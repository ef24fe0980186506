// The archive file: written through a temporary file and checked by an independent reader
// (xmllint), read back into the same records and log configuration, and refused whole
// when it is not a complete archive, with nothing held replaced.
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "logs/archivefile.h"
#include "shell/advcolumngrid.h"
#include "tests/logs/archive_fixture.h"
#include "tests/support/commalocale.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/waits.h"
#include "tests/support/whenshown.h"

namespace {

// Sends records and log configuration through the page's XML writer and reader and compares what
// is held before and after. Download fills two logs, Take copies the records and configuration
// out, and a test then saves, wipes or spoils what is held, loads, and takes a second copy; for
// refused or cancelled files what is held has to stay equal. File names are queued in the dialog
// double before the page asks for one, which Load does for reading. The grid's own table file is
// checked through its cells and row count.
class ArchiveFile : public ArchiveFixture {
protected:
    // xmllint's answer to an XPath expression on the file.
    QString XPath(const QString &file, const QString &expression)
    {
        QProcess lint;
        lint.start("xmllint", {"--xpath", expression, file});
        // A run that hangs fails here instead of stalling the suite.
        EXPECT_TRUE(lint.waitForFinished(testsupport::kHangLimitMs)) << "xmllint did not finish";
        // xmllint ends its answer with a line break, which would spoil a comparison.
        return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
    }
    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        // The file closes, and so hands over its buffered bytes, when this function returns and
        // before the page opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Logs 0 and 2 configured, records of both, one at midnight.
    void Download()
    {
        // Three records of log 0 come before two of log 2, so the fourth point in a saved file is
        // log 2's first, the one at midnight.
        Configure(0, {20, 29});
        Configure(2, {327, 29, 20}, 0);
        AddRecords(0, 3, 2);
        AddRecords(2, 2, 3, platform::EncodeDateTime(2026, 12, 14));
    }
    // Holds copies of the values, so it stays as taken while the store is cleared or refilled.
    struct Snapshot {
        std::vector<std::tuple<int, double, std::array<std::string, 47>>> records;
        std::array<LogConfigEntry, 6> config;
    };
    Snapshot Take() const
    {
        Snapshot s;
        for (const auto &r : store->Records())
            s.records.emplace_back(r->LogNumber, r->Time, r->Values);
        s.config = db->LogConfig();
        return s;
    }
    bool Load(const QString &path)
    {
        // The answer has to be queued before the page opens its file dialog.
        dialogs->PushFile(path);
        return page->LoadArchiveXml();
    }
};

TEST_F(ArchiveFile, WrittenFileHoldsEveryLogAndRecordAsAnIndependentReaderSeesIt)
{
    Download();
    const QString path = Path("archive.xml");
    dialogs->PushFile(path);
    page->SaveArchiveFile();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].file.Title, "Save Veltranix Archive");
    EXPECT_EQ(dialogs->Records()[0].file.Filter, "Veltranix Archive (*.xml)|*.XML");
    EXPECT_EQ(XPath(path, "count(/LOGDB/ArchiveNames/Log)"), "6");
    // XPath counts from 1, so Log[1] is log 0 and Log[3] is log 2. The file gives the number of
    // values, one less than the held ParametersInLog; a log without configuration shows -1 and has
    // no names.
    EXPECT_EQ(XPath(path, "string(/LOGDB/*[1]/Log[1]/@ParametersInLog)"), "2");
    EXPECT_EQ(XPath(path, "string(/LOGDB/*[1]/Log[1]/name[2]/@UID)"), "29");
    EXPECT_EQ(XPath(path, "string(/LOGDB/*[1]/Log[1]/name[1])").toStdString(), db->GetDescription(20));
    EXPECT_EQ(XPath(path, "string(/LOGDB/*[1]/Log[2]/@ParametersInLog)"), "-1");
    EXPECT_EQ(XPath(path, "count(/LOGDB/*[1]/Log[2]/name)"), "0");
    EXPECT_EQ(XPath(path, "string(/LOGDB/*[1]/Log[3]/@Enabled)"), "0");
    EXPECT_EQ(XPath(path, "count(/LOGDB/Point)"), "5");
    EXPECT_EQ(XPath(path, "count(/LOGDB/Point[LogNum!=0 and LogNum!=2])"), "0");
    EXPECT_EQ(XPath(path, "string(/LOGDB/Point[4]/Colum2)"), "1.2");
    EXPECT_EQ(XPath(path, "string(/LOGDB/Point[4]/TimeStamp)"), archivefile::TimeStampText(platform::EncodeDateTime(2026, 12, 14)));
    EXPECT_EQ(XPath(path, "string(/LOGDB/Point[4]/TimeStamp)"), "2026-12-14");  // midnight: the date alone
}

TEST_F(ArchiveFile, ReadingBackGivesTheSameRecordsAndConfiguration)
{
    Download();
    const QString path = Path("archive.xml");
    ASSERT_TRUE(page->WriteArchiveXml(path));
    const Snapshot before = Take();
    store->Clear();
    // The whole configuration is spoiled, so a match after the load can come from the file alone.
    // Slot 0 of Rosetta is left as it is, since the file's ids go in from slot 1.
    for (LogConfigEntry &entry : db->LogConfig()) {
        std::fill(entry.Rosetta.begin() + 1, entry.Rosetta.end(), 500);
        entry.Enable = 7;
        entry.ParametersInLog = 0;
    }
    ASSERT_TRUE(Load(path));
    const Snapshot after = Take();
    ASSERT_EQ(after.records.size(), before.records.size());
    for (size_t i = 0; i < before.records.size(); ++i) {
        EXPECT_EQ(std::get<0>(after.records[i]), std::get<0>(before.records[i]));
        EXPECT_NEAR(std::get<1>(after.records[i]), std::get<1>(before.records[i]), 1e-6) << i;  // within a second
        EXPECT_EQ(std::get<2>(after.records[i]), std::get<2>(before.records[i]));
    }
    for (int k : {0, 2}) {
        for (int j = 1; j < before.config[k].ParametersInLog; ++j)
            EXPECT_EQ(after.config[k].Rosetta[j], before.config[k].Rosetta[j]) << k << "/" << j;
        EXPECT_EQ(after.config[k].Enable, before.config[k].Enable);
        EXPECT_EQ(after.config[k].ParametersInLog, before.config[k].ParametersInLog);
    }
    EXPECT_EQ(store->Counter(2), 2);
    EXPECT_EQ(store->LogList(2).Records.size(), 2u);
    EXPECT_EQ(page->archiveFileName, path);

    // The table then takes its titles from the file.
    page->UpdateLogView();
    EXPECT_EQ(page->gridArchive->Cells(TfraArchiveViewer::kFirstValueColumn + 1, 0).toStdString(), db->GetDescription(29));
    // Three records and the title row.
    EXPECT_EQ(page->gridArchive->RowCount(), 4);
}

TEST_F(ArchiveFile, BadFilesAreRefusedWholeAndNothingHeldChanges)
{
    const char *names = "<ArchiveNames><Log ParametersInLog=\"1\" Enabled=\"1\"><name UID=\"20\">S</name></Log>"
                        "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                        "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>";
    // Puts the points first, then five logs and the last one given; an empty last log leaves the
    // file one short of six.
    const auto file = [&](const char *lastLog, const char *points) {
        return QByteArray("<LOGDB>") + points + names + lastLog + "</ArchiveNames></LOGDB>";
    };
    const char *sixth = "<Log ParametersInLog=\"-1\" Enabled=\"0\"/>";
    // Would pass the reader on its own, since a bad time stamp is reported and not refused, so
    // what gets a file refused lies elsewhere in it.
    const char *good = "<Point ParametersInLog=\"1\"><TimeStamp>x</TimeStamp><LogNum>0</LogNum><Colum0>1</Colum0></Point>";
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not XML", "<LOGDB><Point>"},
        {"another root", "<CONFIG/>"},
        {"five logs", file("", good)},
        {"log number out of range", file(sixth, "<Point ParametersInLog=\"1\"><TimeStamp/><LogNum>9</LogNum><Colum0>1</Colum0></Point>")},
        {"too many values", file(sixth, "<Point ParametersInLog=\"8\"><TimeStamp/><LogNum>0</LogNum></Point>")},
        {"fewer values than listed", file(sixth, "<Point ParametersInLog=\"2\"><TimeStamp/><LogNum>0</LogNum><Colum0>1</Colum0></Point>")},
        {"enable not a byte", file("<Log ParametersInLog=\"-1\" Enabled=\"300\"/>", good)},
        {"missing attribute", file("<Log Enabled=\"0\"/>", good)},
        {"log number not a number", file(sixth, "<Point ParametersInLog=\"0\"><TimeStamp/><LogNum>a</LogNum></Point>")},
        {"log number with two signs", file(sixth, "<Point ParametersInLog=\"0\"><TimeStamp/><LogNum>+-0</LogNum></Point>")},
    };
    Download();
    const Snapshot before = Take();
    // The copy is taken once before the loop, so damage done by an earlier file would also show in
    // later rounds.
    for (const Case &c : cases) {
        const QString path = Path("bad.xml");
        WriteFile(path, c.bytes);
        // Counted anew for each file, because a refusal adds two dialogs.
        const size_t shown = dialogs->Records().size();
        EXPECT_FALSE(Load(path)) << c.what;
        ASSERT_EQ(dialogs->Records().size(), shown + 2) << c.what;  // the open dialog and the error
        EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error) << c.what;
        EXPECT_TRUE(dialogs->Records().back().text.contains("is not a valid archive file")) << c.what;
        const Snapshot after = Take();
        EXPECT_EQ(after.records, before.records) << c.what;
        EXPECT_EQ(after.config, before.config) << c.what;
    }
    // The name is taken over on a successful load, which none of these was.
    EXPECT_TRUE(page->archiveFileName.isEmpty());
}

TEST_F(ArchiveFile, BadTimeStampsAreReportedOncePerFileAndTheRecordsKeptAtZero)
{
    const QString path = Path("stamp.xml");
    const QByteArray bad = "<Point ParametersInLog=\"1\"><TimeStamp>yesterday</TimeStamp><LogNum>1</LogNum><Colum0>7</Colum0></Point>";
    WriteFile(path, "<LOGDB>" + bad + bad + bad + "</LOGDB>");
    ASSERT_TRUE(Load(path));
    const QStringList texts = dialogs->Texts();
    EXPECT_EQ(texts.count("Invalide Time Stamp found."), 1);
    ASSERT_EQ(store->Counter(1), 3);
    EXPECT_EQ(store->Records()[0]->Time, 0);
    // A log's values have their own stretch of the array: log 1's first value is at index 8, while
    // log 0's begin at 0.
    EXPECT_EQ(store->Records()[0]->Values[8], "7");
    // One value in the record makes a held count of 2, one more than the values.
    EXPECT_EQ(db->LogConfig()[1].ParametersInLog, 2);
}

TEST_F(ArchiveFile, TitlesNeedTheNamesFirst)
{
    const QString path = Path("late.xml");
    // The point stands before the names, so it is read while no title is known; the ids are still
    // taken over when the names come.
    WriteFile(path, "<LOGDB><Point ParametersInLog=\"1\"><TimeStamp/><LogNum>0</LogNum><Colum0>7</Colum0></Point>"
                    "<ArchiveNames><Log ParametersInLog=\"1\" Enabled=\"1\"><name UID=\"20\">Stream count</name></Log>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/></ArchiveNames></LOGDB>");
    ASSERT_TRUE(Load(path));
    page->UpdateLogView();
    EXPECT_EQ(page->gridArchive->RowCount(), 2);
    EXPECT_EQ(page->gridArchive->Cells(TfraArchiveViewer::kFirstValueColumn, 0), "");
    EXPECT_EQ(db->LogConfig()[0].Rosetta[1], 20);
}

TEST_F(ArchiveFile, CancelledOrMissingFileChangesNothing)
{
    Download();
    const Snapshot before = Take();
    // Two ways to read nothing: a cancelled dialog, and below it a name with no file behind it.
    dialogs->PushCancel();
    EXPECT_FALSE(page->LoadArchiveXml());
    EXPECT_FALSE(Load(Path("none.xml")));
    EXPECT_EQ(Take().records, before.records);
    EXPECT_FALSE(page->fromFile);
}

TEST_F(ArchiveFile, UnwritableTargetIsReportedAndTheOldFileStays)
{
    Download();
    // The folder "missing" was not made, so no file can be created in it.
    EXPECT_FALSE(page->WriteArchiveXml(Path("missing/archive.xml")));
    ASSERT_FALSE(dialogs->Records().empty());
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);
}

TEST_F(ArchiveFile, GridFileRoundTripAndALoadFailure)
{
    Configure(0, {20});
    AddRecords(0, 3, 1);
    page->ShowArchive(0);
    const QString path = Path("table.tvar");
    dialogs->PushFile(path);
    page->SaveGridFile();
    // Cuts the table to its title row, so the four rows after the load come from the file.
    page->gridArchive->SetRowCount(1);
    dialogs->PushFile(path);
    page->LoadGridFile();
    EXPECT_EQ(page->gridArchive->RowCount(), 4);
    EXPECT_EQ(page->gridArchive->Cells(page->colSeq, 3), "3");

    WriteFile(Path("bad.tvar"), "nonsense");
    dialogs->PushFile(Path("bad.tvar"));
    page->LoadGridFile();
    // The message goes on after the line break, so its start alone is compared.
    EXPECT_TRUE(dialogs->Records().back().text.startsWith("Error opening file \"" + Path("bad.tvar") + "\"\n"))
        << dialogs->Records().back().text.toStdString();
    // The failed load leaves the earlier table in place.
    EXPECT_EQ(page->gridArchive->RowCount(), 4);
}

TEST_F(ArchiveFile, TimeStampsAreWrittenTheSameInEveryLocaleAndOldRegionalOnesStillRead)
{
    Download();
    const QString path = Path("german.xml");
    {
        // Lives for the write alone; the file is read after this block has ended.
        testsupport::CommaDecimalLocale german;
        ASSERT_TRUE(german.Ok());
        ASSERT_TRUE(page->WriteArchiveXml(path));
    }
    EXPECT_EQ(XPath(path, "string(/LOGDB/Point[1]/TimeStamp)"), "2026-12-14 10:15:00");
    EXPECT_EQ(XPath(path, "string(/LOGDB/Point[4]/TimeStamp)"), "2026-12-14");
    const Snapshot before = Take();
    // Emptied so that the records compared below come from the file.
    store->Clear();
    ASSERT_TRUE(Load(path));
    const Snapshot after = Take();
    ASSERT_EQ(after.records.size(), before.records.size());
    for (size_t i = 0; i < before.records.size(); ++i)
        EXPECT_NEAR(std::get<1>(after.records[i]), std::get<1>(before.records[i]), 1e-6) << i;
    EXPECT_FALSE(dialogs->Texts().contains("Invalide Time Stamp found."));

    // A file of an earlier version holds the regional formats of the system it was written
    // on, read on a system of that region.
    const std::pair<QLocale, const char *> regions[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/26 5:04:09 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.26 17:04:09"},
    };
    for (const auto &[locale, regional] : regions) {
        // Both texts mean 5 March 2026, 17:04:09: the American one puts the month first, so 3/5
        // would be 3 May under the other order, and the two-digit year has to become 2026. The
        // locale lasts for one round of the loop.
        const testsupport::DefaultLocale region(locale);
        const QString old = Path("old.xml");
        WriteFile(old, "<LOGDB><Point ParametersInLog=\"1\"><TimeStamp>" + QByteArray(regional)
                           + "</TimeStamp><LogNum>0</LogNum><Colum0>7</Colum0></Point></LOGDB>");
        ASSERT_TRUE(Load(old)) << regional;
        ASSERT_EQ(store->Records().size(), 1u);
        EXPECT_NEAR(store->Records()[0]->Time, platform::EncodeDateTime(2026, 3, 5, 17, 4, 9), 1e-6) << regional;
    }
}

TEST_F(ArchiveFile, FilesDeeperOrLargerThanTheFormatAreRefusedWithoutBuildingThem)
{
    Download();
    const Snapshot before = Take();
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    // The first file is also not well formed, as nothing is closed, so a plain refusal would not
    // show that the depth stopped it. The second goes over kMaxRecords by two elements. The third
    // declares one value and brings eight. The last is refused for its declaration, though the
    // entity grows to just 100 characters.
    const Case cases[] = {
        {"a million open elements", "<LOGDB>" + QByteArray("<a>").repeated(1000000), "deeper than an archive file"},
        {"more elements than records", "<LOGDB>" + QByteArray("<a/>").repeated(archivefile::kMaxRecords + 2) + "</LOGDB>",
         "more elements than"},
        {"a record with too many values", "<LOGDB><Point ParametersInLog=\"1\"><TimeStamp/><LogNum>0</LogNum>"
                                          + QByteArray("<Colum0>1</Colum0>").repeated(8) + "</Point></LOGDB>", "more elements than a record"},
        {"a document type whose entities expand",
         "<!DOCTYPE LOGDB [<!ENTITY a \"1234567890\">" + QByteArray("<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">")
             + "]><LOGDB><Point ParametersInLog=\"1\"><TimeStamp/><LogNum>0</LogNum><Colum0>&b;</Colum0></Point></LOGDB>",
         "declares a document type"},
    };
    for (const Case &c : cases) {
        const QString path = Path("hostile.xml");
        WriteFile(path, c.bytes);
        EXPECT_FALSE(Load(path)) << c.what;
        // The reason is compared as well, to tell which limit refused the file.
        EXPECT_TRUE(dialogs->Records().back().text.contains(QLatin1String(c.reason)))
            << c.what << ": " << dialogs->Records().back().text.toStdString();
        EXPECT_EQ(Take().records, before.records) << c.what;
    }
}

TEST_F(ArchiveFile, CancelDuringALongReadLeavesTheRecordsAsTheyWere)
{
    Configure(0, {20, 29});
    // Enough records to keep the reader busy while the wait window comes up.
    AddRecords(0, 30000, 2);
    const QString path = Path("long.xml");
    ASSERT_TRUE(page->WriteArchiveXml(path));
    store->Clear();
    // Five other records are held now, so any part of the long file let in would show in the
    // comparison.
    AddRecords(0, 5, 2);
    const Snapshot before = Take();
    // The wait window's Cancel is pressed while the file is being read.
    bool pressed = false;
    // Set up before Load, which does not return until the reading ends. The visibility is noted
    // before the click, since a cancel can hide the window.
    testsupport::WhenShown<TWait> press([&pressed](TWait *wait) {
        pressed = wait->btnCancel->isVisible() && wait->Progress->isVisible();
        QTest::mouseClick(wait->btnCancel, Qt::LeftButton);
    });
    const size_t shown = dialogs->Records().size();
    EXPECT_FALSE(Load(path));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(dialogs->Records().size(), shown + 1);  // the open dialog, and no error
    EXPECT_EQ(Take().records, before.records);
    EXPECT_EQ(Take().config, before.config);
    EXPECT_FALSE(Wait()->isVisible());
    // The button is hidden again along with the window, so a later wait does not inherit it.
    EXPECT_FALSE(Wait()->btnCancel->isVisible());
}

TEST_F(ArchiveFile, ALogNamedWithoutRecordsTakesTheFilesConfigurationWhole)
{
    // Five ids are held and the file names two, so slots 3 to 5 would still hold 327, 460 and 15
    // if the rest were not cleared.
    Configure(3, {20, 29, 327, 460, 15});
    const QString path = Path("names.xml");
    WriteFile(path, "<LOGDB><ArchiveNames><Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"2\" Enabled=\"1\"><name UID=\"20\">A</name>"
                    "<name UID=\"29\">B</name></Log><Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "</ArchiveNames></LOGDB>");
    ASSERT_TRUE(Load(path));
    const LogConfigEntry &entry = db->LogConfig()[3];
    // Two named points and slot 0 make 3.
    EXPECT_EQ(entry.ParametersInLog, 3);
    EXPECT_EQ(entry.Rosetta[1], 20);
    EXPECT_EQ(entry.Rosetta[2], 29);
    for (size_t j = 3; j < entry.Rosetta.size(); ++j)
        EXPECT_EQ(entry.Rosetta[j], 0) << j;
    // A count of -1 in the file becomes 0 held.
    EXPECT_EQ(db->LogConfig()[0].ParametersInLog, 0);
}

// Records of one log that carry different numbers of values, and fewer than the log's
// names list: every value and point id read is kept, also through a save and a new open.
TEST_F(ArchiveFile, EveryValueAndPointIdReadSurvivesTheNextSave)
{
    const QString path = Path("uneven.xml");
    WriteFile(path, "<LOGDB><ArchiveNames><Log ParametersInLog=\"3\" Enabled=\"1\"><name UID=\"20\">A</name>"
                    "<name UID=\"29\">B</name><name UID=\"327\">C</name></Log>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/><Log ParametersInLog=\"-1\" Enabled=\"0\"/>"
                    "<Log ParametersInLog=\"-1\" Enabled=\"0\"/></ArchiveNames>"
                    "<Point ParametersInLog=\"2\"><TimeStamp>2026-12-14 10:15:00</TimeStamp><LogNum>0</LogNum>"
                    "<Colum0>1.5</Colum0><Colum1>100</Colum1></Point>"
                    "<Point ParametersInLog=\"1\"><TimeStamp>2026-12-14 11:15:00</TimeStamp><LogNum>0</LogNum>"
                    "<Colum0>2.5</Colum0></Point></LOGDB>");
    ASSERT_TRUE(Load(path));
    // Three names and slot 0 make 4; the records, with two values and one, do not lower it.
    EXPECT_EQ(db->LogConfig()[0].ParametersInLog, 4);
    EXPECT_EQ(store->Records()[0]->Values[1], "100");
    const Snapshot opened = Take();

    const QString saved = Path("saved.xml");
    ASSERT_TRUE(page->WriteArchiveXml(saved));
    store->Clear();
    // Wiped, so the log's configuration after the second load can come from the saved file alone.
    db->LogConfig()[0] = LogConfigEntry{};
    ASSERT_TRUE(Load(saved));
    const Snapshot reopened = Take();
    EXPECT_EQ(reopened.records, opened.records);
    EXPECT_EQ(reopened.config, opened.config);
    // Id 327 has no value in either record and still comes back.
    EXPECT_EQ(db->LogConfig()[0].Rosetta[3], 327);
}

// A file without "ArchiveNames" whose records carry fewer values than the log held: the log
// takes the records' count and holds no point id past it, so a save and a new open give the
// same configuration (an id left past the count was held but never saved).
TEST_F(ArchiveFile, AFileWithoutNamesLeavesNoPointIdPastItsCount)
{
    Configure(0, {20, 29});
    const QString path = Path("no names.xml");
    WriteFile(path, "<LOGDB><Point ParametersInLog=\"1\"><TimeStamp>2026-12-14 11:15:00</TimeStamp><LogNum>0</LogNum>"
                    "<Colum0>1.5</Colum0></Point></LOGDB>");
    ASSERT_TRUE(Load(path));
    const LogConfigEntry &entry = db->LogConfig()[0];
    EXPECT_EQ(entry.ParametersInLog, 2);
    // The file names no ids, so 20 stays from the log's own configuration.
    EXPECT_EQ(entry.Rosetta[1], 20);
    EXPECT_EQ(entry.Rosetta[2], 0);
    const Snapshot opened = Take();

    const QString saved = Path("saved.xml");
    ASSERT_TRUE(page->WriteArchiveXml(saved));
    store->Clear();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Take().config, opened.config);
}

TEST_F(ArchiveFile, AGridFileOfOtherColumnsIsRefusedAndLaterFillsWork)
{
    Configure(0, {20});
    AddRecords(0, 3, 1);
    page->ShowArchive(0);
    // A table file written by the grid itself but with one column, so the columns and not the
    // format get it refused.
    KAdvColumnGrid other;
    other.AddColumn("A", "A");
    other.SetRowCount(2);
    other.SetCells(0, 1, "x");
    const QString path = Path("other.tvar");
    other.SaveToFile(path);
    dialogs->PushFile(path);
    page->LoadGridFile();
    EXPECT_TRUE(dialogs->Records().back().text.startsWith("Error opening file \"" + path + "\"\n"))
        << dialogs->Records().back().text.toStdString();
    // The page's eleven columns stand, and a new fill below still finds the sequence column.
    EXPECT_EQ(page->gridArchive->ColCount(), 11);
    page->ShowArchive(0);
    EXPECT_EQ(page->gridArchive->Cells(page->colSeq, 3), "3");
    EXPECT_EQ(page->gridArchive->Cells(TfraArchiveViewer::kFirstValueColumn, 3), "3.0");
}

} // namespace
