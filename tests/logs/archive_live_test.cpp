// The archive page end to end: "Read Archive from Analyzer" downloads the simulated
// analyzer's log memory through the real commands and Lintrel, shows it, offers the archive
// file and writes it; "Read Archive from File" reads that file back through "ReadALog2".
#include <QFile>
#include <QProcess>
#include <bit>

#include "live_commands.h"

#include "commands/logdb.h"
#include "database/logid.h"
#include "logs/archiveviewer.h"
#include "platform/timetoken.h"
#include "shell/advcolumngrid.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "shell/wait.h"
#include "support/commalocale.h"
#include "support/waits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The main window's part in the archive actions: the callbacks reach the page.
class ArchiveWindow : public livecmd::MainWindow {
public:
    // Must be set before a callback arrives, since the overrides use it unchecked; SetUp does so
    // right after creating the page.
    TfraArchiveViewer *page = nullptr;
    // The base class handles the callback first, then the page, so what the live harness does on a
    // callback still happens.
    void UpdateLogView() override
    {
        livecmd::MainWindow::UpdateLogView();
        page->UpdateLogView();
    }
    void SaveLogFile() override
    {
        livecmd::MainWindow::SaveLogFile();
        page->SaveArchiveFile();
    }
    void ReadArchiveFile() override
    {
        livecmd::MainWindow::ReadArchiveFile();
        // The table is refilled only when the load succeeds; a failed load leaves the rows as they
        // were.
        if (page->LoadArchiveXml())
            page->UpdateLogView();
    }
};

// Joins the live command harness to a real page. The same window is given to the page and to the
// command engine, so callbacks raised by the commands end up in this page.
class ArchiveLive : public livecmd::LiveCommands {
protected:
    ArchiveWindow window;
    std::unique_ptr<TfraArchiveViewer> page;
    QTemporaryDir dir;

    void SetUp() override
    {
        LiveCommands::SetUp();
        page = std::make_unique<TfraArchiveViewer>();
        window.page = page.get();
        page->SetFrameComm(&window);
        MyActiveObjectEngine::Instance().SetFrameComm(&window);
    }
    void TearDown() override
    {
        // The page is destroyed before the singletons, and the base class, which was set up first,
        // is torn down last.
        page.reset();
        LogDBMgr::Release();
        UniqueLogID::Release();
        SecurityChk::Release();
        CleanupSmallForms();
        CleanupWait();
        LiveCommands::TearDown();
    }
    // Log 0 records points 15 and 460; three records in the analyzer's log memory.
    void ThreeRecords()
    {
        LogConfigEntry &entry = analyzer.logConfig[0];
        entry = LogConfigEntry{};
        entry.Enable = 1;
        entry.LogIDCode = 0x31;
        // Three parameters are the time stamp and the two points, matching the three Rosetta
        // entries below.
        entry.ParametersInLog = 3;
        entry.Rosetta = {LogConfigEntry::kTimeStampPointId, 15, 460};
        analyzer.SetValue(IndexOf(460), 4);
        // The point's value is set before the memory is generated, because the records are
        // expected to carry it: point 460 reads "4" in the tests.
        analyzer.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 14, 10, 15)), 3);
        // Brings the memory to 450 elements, with zeros for whatever is added after the generated
        // records.
        analyzer.logMemory.resize(450, 0);
    }
    QString Cell(int column, int row) const { return page->gridArchive->Cells(column, row); }
};

TEST_F(ArchiveLive, DownloadShowsTheRecordsAndSavesThemToTheChosenFile)
{
    ThreeRecords();
    const QString path = dir.filePath("download.xml");
    // The answer is queued before the click, because the save dialog comes up while the download
    // is still being handled inside it.
    dialogs->PushFile(path);
    page->btnReadFromUnitClick();

    // The title row counts as a row, so three records make four.
    ASSERT_EQ(page->gridArchive->RowCount(), 4);
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn + 1, 3), "4");
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn + 1, 0).toStdString(), db->GetDescription(460));
    EXPECT_EQ(page->LogRecordNum->text(), "3");
    EXPECT_EQ(page->cbArchive->currentText(), "On Run");
    EXPECT_TRUE(page->btnReadFromUnit->isEnabled());

    QProcess lint;
    // Counts the Point elements of log 0 with an outside XML tool, so the written file is checked
    // without the page's own reader.
    lint.start("xmllint", {"--xpath", "count(/LOGDB/Point[LogNum=0])", path});
    EXPECT_TRUE(lint.waitForFinished(testsupport::kHangLimitMs)) << "xmllint did not finish";
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), "3");

    // Read back from the file: the same rows, the titles from the file.
    LogDBMgr::Instance()->Clear();
    // Shown again with the store empty, the table loses the downloaded rows, so the four rows
    // expected below must come from the file.
    page->ShowArchive(0);
    dialogs->PushFile(path);
    page->btnReadFromFileClick();
    EXPECT_TRUE(page->fromFile);
    ASSERT_EQ(page->gridArchive->RowCount(), 4);
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn + 1, 3), "4");
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn + 1, 0).toStdString(), db->GetDescription(460));
}

// A failed download has to leave both read buttons enabled, the store empty and the wait window
// hidden, and must not offer to save a file.
TEST_F(ArchiveLive, AnAnalyzerThatRefusesLeavesThePageUsable)
{
    ThreeRecords();
    server.SetStandingFault(sim::Fault::ErrorReply());
    page->btnReadFromUnitClick();
    EXPECT_TRUE(page->btnReadFromUnit->isEnabled());
    EXPECT_TRUE(page->btnReadFromFile->isEnabled());
    EXPECT_EQ(LogDBMgr::Instance()->Records().size(), 0u);
    EXPECT_FALSE(Wait()->isVisible());
    EXPECT_FALSE(dialogs->Records().empty());  // the commands reported the failure
    // Error messages are expected among the recorded dialogs, but a Save entry would mean that the
    // page offered a file for a download that never arrived.
    for (const auto &record : dialogs->Records())
        EXPECT_NE(record.kind, platform::ScriptedDialogService::Kind::Save);
}

TEST_F(ArchiveLive, OnACommaDecimalDesktopTheValuesTheirFilesAndTheChartKeepTheirDecimalPoint)
{
    ThreeRecords();
    // The analyzer holds raw 32-bit words, so the float is passed as its bit pattern, 0x41440000.
    // 12.25 is exact in binary, so its text can be compared without rounding.
    analyzer.SetValue(IndexOf(15), std::bit_cast<uint32_t>(12.25f));
    // The memory is generated again because ThreeRecords built it before point 15 had this value.
    analyzer.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 14, 10, 15)), 3);
    analyzer.logMemory.resize(450, 0);
    // Stays in force to the end of the test, so the download, both files and the chart all run
    // under the comma locale.
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.Ok());

    const QString archive = dir.filePath("download.xml");
    dialogs->PushFile(archive);
    page->btnReadFromUnitClick();
    ASSERT_EQ(page->gridArchive->RowCount(), 4);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn, row).toStdString(), "12.25") << row;
    QProcess lint;
    lint.start("xmllint", {"--xpath", "string(/LOGDB/Point[1]/Colum0)", archive});
    EXPECT_TRUE(lint.waitForFinished(testsupport::kHangLimitMs)) << "xmllint did not finish";
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), "12.25");

    // The CSV export: every value a number with '.', in a cell of its own.
    struct AllColumns : ICsvColumnChooser {
        // Returning true without touching the list accepts the columns as they are offered.
        bool Choose(std::vector<Config_item> &) override { return true; }
    } chooser;
    LogDBMgr::Instance()->SetCsvColumnChooser(&chooser);
    const QString csv = dir.filePath("legal.csv");
    ASSERT_TRUE(LogDBMgr::Instance()->SaveCsv(csv));
    // The chooser is a local of this test, so its address is withdrawn as soon as the export is
    // done.
    LogDBMgr::Instance()->SetCsvColumnChooser(nullptr);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the carriage return leaves the line feed at the start of the next piece; the
    // trim in the loop removes it. The title line and three records make four.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\r');
    ASSERT_EQ(lines.size(), 4);
    for (int row = 1; row <= 3; ++row) {
        const QList<QByteArray> cells = lines[row].trimmed().split(',');
        // A decimal comma would show up here: "12,25" splits into two cells and makes four instead
        // of three.
        ASSERT_EQ(cells.size(), 3) << lines[row].toStdString();
        EXPECT_EQ(cells[1], "12.25");
        EXPECT_EQ(cells[2], "4");
    }

    // The chart finds the numbers and writes its statistics with '.'.
    const int column = TfraArchiveViewer::kFirstValueColumn;
    page->gridArchive->setCurrentIndex(page->gridArchive->model()->index(0, column));
    // The arguments are left column, top row, right column and bottom row, so this selects the
    // three records of one column. Three equal samples of 12.25 average 12.25 with no deviation,
    // hence the zeros in the footer.
    page->gridArchiveSelectionChanged(column, 1, column, 3);
    page->btnGraphSelColClick();
    EXPECT_EQ(page->Foot.toStdString(), "Samples: 3     Average: 12.25000     Standard Deviation: 0.00000     %RSD: 0.00000%");
    EXPECT_EQ(page->lblFoot->text(), page->Foot);
}

} // namespace
