#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "logdb_fixture.h"
#include "platform/dialogs.h"
#include "support/commalocale.h"
#include "support/pythonreader.h"

using namespace logtest;

namespace {

// Answers the column chooser from the test: keeps or clears the rows it lists, or cancels.
class ScriptedChooser : public ICsvColumnChooser {
public:
    bool Choose(std::vector<Config_item> &rows) override
    {
        shown = rows;
        for (Config_item &row : rows) {
            for (const auto &[log, index] : cleared) {
                if (row.LogType == log && row.ParamIndex == index)
                    row.Selected = false;
            }
        }
        return accept;
    }
    bool accept = true;
    std::vector<std::pair<int, int>> cleared;
    std::vector<Config_item> shown;
};

// A CSV file read back by its bytes: lines split at carriage returns, cells at commas.
struct CsvFile {
    QByteArray bytes;
    std::vector<std::vector<std::string>> rows;
};

CsvFile ReadCsv(const QString &path)
{
    QFile file(path);
    CsvFile csv;
    if (!file.open(QIODevice::ReadOnly))
        return csv;
    csv.bytes = file.readAll();
    for (const QByteArray &line : csv.bytes.split('\r')) {
        if (line.isEmpty())
            continue;
        std::vector<std::string> cells;
        for (const QByteArray &cell : line.split(','))
            cells.push_back(cell.toStdString());
        csv.rows.push_back(cells);
    }
    return csv;
}

class LogCsv : public ::testing::Test, public StoreTest {
protected:
    LogCsv()
    {
        database.points = {{10, {0, "Concentration"}}, {11, {0, "Span"}}, {20, {3, "Status"}}, {21, {3, "Alarm"}}};
        database.SetLog(0, 0x10, {10, 11});
        database.SetLog(1, 0x11, {20, 21});
        database.SetLog(2, 0x12, {10}, 0);  // configured but not enabled: no columns
        store->SetCsvColumnChooser(&chooser);
        platform::SetDialogs(std::unique_ptr<platform::DialogService>(dialogs = new platform::ScriptedDialogService));
    }
    ~LogCsv() override { platform::SetDialogs(nullptr); }

    // Appends records of the given logs, one minute apart, in order; record k of log n
    // holds the values "n.k.0" and "n.k.1".
    void AddRecords(const std::vector<int> &logs)
    {
        for (size_t k = 0; k < logs.size(); ++k) {
            auto record = std::make_unique<ALOGPOINTRECORD>();
            record->LogNumber = logs[k];
            record->Time = platform::EncodeDateTime(2026, 12, 14, 10, static_cast<int>(k));
            record->Token = Token(2026, 12, 14, 10, static_cast<int>(k), 0);
            for (int j = 0; j < 2; ++j)
                record->Values[static_cast<size_t>(logs[k] * 8 + j)] = std::to_string(logs[k]) + "." + std::to_string(k) + "." + std::to_string(j);
            ASSERT_TRUE(store->AppendRecord(std::move(record)));
        }
        store->RebuildLogLists();
    }

    // The time stamp of the records' morning as the CSV holds it: ISO 8601 in every region.
    static std::string Time(int minute)
    {
        return QStringLiteral("2026-12-14 10:%1:00").arg(minute, 2, 10, QLatin1Char('0')).toStdString();
    }

    QString Path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    ScriptedChooser chooser;
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST_F(LogCsv, LegalExportWritesOneRowPerRecord)
{
    AddRecords({0, 1});
    ASSERT_TRUE(store->SaveCsv(Path("legal.csv")));

    ASSERT_EQ(chooser.shown.size(), 4u);
    EXPECT_EQ(chooser.shown[2].Name, "Status");
    EXPECT_EQ(chooser.shown[2].LogType, 1);
    EXPECT_EQ(chooser.shown[2].ParamIndex, 0);
    EXPECT_TRUE(chooser.shown[2].Selected);

    const CsvFile csv = ReadCsv(Path("legal.csv"));
    EXPECT_FALSE(csv.bytes.contains('\n'));
    EXPECT_TRUE(csv.bytes.endsWith('\r'));
    const std::vector<std::vector<std::string>> expected{
        {"TimeStamp", "Concentration", "Span", "Status", "Alarm"},
        {Time(0), "0.0.0", "0.0.1", "", ""},
        {Time(1), "", "", "1.1.0", "1.1.1"},
    };
    EXPECT_EQ(csv.rows, expected);
}

// Records of logs 0, 1, 0, 0, 1: log 0 is the busiest; its rows take log 1's values from
// the nearest later log-1 record. The store itself is not changed.
TEST_F(LogCsv, PacketExportFillsOtherLogsFromTheirNearestLaterRecord)
{
    AddRecords({0, 1, 0, 0, 1});
    ASSERT_TRUE(store->SaveCsv(Path("before.csv")));
    ASSERT_TRUE(store->SavePacketCsv(Path("packet.csv")));
    ASSERT_TRUE(store->SaveCsv(Path("after.csv")));

    const CsvFile packet = ReadCsv(Path("packet.csv"));
    const std::vector<std::vector<std::string>> expected{
        {"TimeStamp", "Concentration", "Span", "Status", "Alarm"},
        {Time(0), "0.0.0", "0.0.1", "1.1.0", "1.1.1"},
        {Time(2), "0.2.0", "0.2.1", "1.4.0", "1.4.1"},
        {Time(3), "0.3.0", "0.3.1", "1.4.0", "1.4.1"},
    };
    EXPECT_EQ(packet.rows, expected);
    EXPECT_FALSE(packet.bytes.contains('\n'));
    EXPECT_EQ(ReadCsv(Path("before.csv")).bytes, ReadCsv(Path("after.csv")).bytes);
}

// Which log is the busiest, and what a log whose last record is near the start fills.
TEST_F(LogCsv, PacketExportCases)
{
    struct Case {
        std::vector<int> logs;
        std::vector<std::vector<std::string>> rows;  // without the header
    };
    const std::vector<Case> cases{
        // Equal counts: the lower log number is the busiest.
        {{1, 0, 1, 0}, {{Time(1), "0.1.0", "0.1.1", "1.2.0", "1.2.1"}, {Time(3), "0.3.0", "0.3.1", "", ""}}},
        // Log 1's only record is at index 1: the row before it takes its values.
        {{0, 1, 0, 0},
         {{Time(0), "0.0.0", "0.0.1", "1.1.0", "1.1.1"}, {Time(2), "0.2.0", "0.2.1", "", ""},
          {Time(3), "0.3.0", "0.3.1", "", ""}}},
        // Log 1's only record is at index 0: nothing before it to fill.
        {{1, 0, 0}, {{Time(1), "0.1.0", "0.1.1", "", ""}, {Time(2), "0.2.0", "0.2.1", "", ""}}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        store->Clear();
        AddRecords(c.logs);
        ASSERT_TRUE(store->SavePacketCsv(Path("packet.csv")));
        std::vector<std::vector<std::string>> rows = ReadCsv(Path("packet.csv")).rows;
        ASSERT_FALSE(rows.empty());
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.rows) << "case with " << c.logs.size() << " records";
    }
}

TEST_F(LogCsv, ChosenColumnsOnly)
{
    AddRecords({0, 1});
    chooser.cleared = {{0, 1}, {1, 0}};
    ASSERT_TRUE(store->SaveCsv(Path("some.csv")));
    const std::vector<std::vector<std::string>> expected{
        {"TimeStamp", "Concentration", "Alarm"},
        {Time(0), "0.0.0", ""},
        {Time(1), "", "1.1.1"},
    };
    EXPECT_EQ(ReadCsv(Path("some.csv")).rows, expected);
}

// A cancelled choice writes nothing and leaves an existing file alone; a file that cannot
// be written is reported and not shown as success.
TEST_F(LogCsv, CancelledOrFailedExportsAreNotSuccess)
{
    AddRecords({0});
    QFile existing(Path("keep.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    chooser.accept = false;
    EXPECT_FALSE(store->SaveCsv(Path("keep.csv")));
    EXPECT_FALSE(store->SavePacketCsv(Path("keep.csv")));
    EXPECT_EQ(ReadCsv(Path("keep.csv")).bytes, QByteArray("old"));
    EXPECT_TRUE(dialogs->Records().empty());

    chooser.accept = true;
    const QString unwritable = Path("missing-folder/out.csv");
    EXPECT_FALSE(store->SaveCsv(unwritable));
    EXPECT_FALSE(QFile::exists(unwritable));
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_TRUE(dialogs->Records()[0].text.contains(unwritable));
}

// A cell holding a comma is quoted, so it cannot shift the cells after it.
TEST_F(LogCsv, CellsWithCommasStayInTheirColumn)
{
    database.points[10].description = "Concentration, ppm";
    AddRecords({0});
    ASSERT_TRUE(store->SaveCsv(Path("quoted.csv")));
    const QByteArray bytes = ReadCsv(Path("quoted.csv")).bytes;
    EXPECT_TRUE(bytes.startsWith("TimeStamp,\"Concentration, ppm\",Span,Status,Alarm\r")) << bytes.toStdString();
}

// Python's csv module reads the cells as written: a text a spreadsheet would take for a
// formula keeps its leading apostrophe, numbers stay numbers with '.', and the time stamp is
// ISO 8601 with the whole year, also when written on a comma-decimal desktop.
TEST_F(LogCsv, SpreadsheetsReadNoFormulaAndTheWholeYear)
{
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.Ok()) << "no comma-decimal locale (the locales package and localedef make one)";
    database.points[10].description = "-Offset";
    auto record = std::make_unique<ALOGPOINTRECORD>();
    record->Time = platform::EncodeDateTime(2031, 1, 2);
    record->Values[0] = "=1+2";
    record->Values[1] = "-0.5";
    ASSERT_TRUE(store->AppendRecord(std::move(record)));
    store->RebuildLogLists();
    ASSERT_TRUE(store->SaveCsv(Path("formula.csv")));
    const testsupport::PythonRead read = testsupport::ReadCsvWithPython(Path("formula.csv"));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.rows, QJsonDocument::fromJson(R"([["TimeStamp", "'-Offset", "Span", "Status", "Alarm"],
                                                    ["2031-01-02 00:00:00", "'=1+2", "-0.5", "", ""]])").array())
        << QJsonDocument(read.rows).toJson().toStdString();
}

} // namespace
