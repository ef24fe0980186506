/*
 * Drives the event log page through its methods and buttons and checks the grid, usage bar,
 * percentage, filters and files that result. EventPage tests that need events put an image
 * straight into the database's EventMemory and call RefreshFromDatabase; text and file dialogs
 * take their answers from a queue, and AuditPage answers the date range dialog. EventPageLive goes
 * the longer way: a click on the read button downloads from the simulated analyzer, and
 * PageWindow::EventLogRead then refreshes the page. A queued answer must be pushed before the call
 * that asks for it.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QCoreApplication>
#include <QToolButton>
#include <memory>

#include "commands/activeobjectengine.h"
#include "database/database.h"
#include "live_commands.h"
#include "logs/frmaudit.h"
#include "logs/logpages.h"
#include "shell/framereg.h"
#include "platform/clock.h"
#include "platform/timetoken.h"
#include "platform/dialogs.h"
#include "requests_model.h"
#include "shell/advcolumngrid.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/grab.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes &image, const Bytes &bytes) { image.insert(image.end(), bytes.begin(), bytes.end()); }

// The page with the date range dialog answered by the test.
class AuditPage : public TfrmAudit {
public:
    bool accept = true;
    QDate first, second;

protected:
    // The page opens its date range dialog through this virtual method, so the override can fill
    // in both dates and return the user's choice without a modal window.
    bool ExecDateRange(TfrmDateRangeDlg &dialog) override
    {
        dialog.DateTime1->setDate(first);
        dialog.DateTime2->setDate(second);
        return accept;
    }
};

class EventPage : public ::testing::Test {
protected:
    platform::ScriptedDialogService *dialogs = nullptr;
    std::unique_ptr<AuditPage> page;

    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        // Ownership moves to the platform layer two lines on, so the raw pointer is taken first.
        // It serves to push answers and read back what was asked, and must not be used after
        // TearDown replaces the service.
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        SecurityChk::Instance()->InitDataFolder();
        page = std::make_unique<AuditPage>();
        page->resize(900, 400);
    }
    void TearDown() override
    {
        // The page goes first, while the database, clock and dialogs it works with are still in
        // place.
        page.reset();
        DataBase::Shutdown();
        platform::SetClock(nullptr);
        platform::SetDialogs(nullptr);
    }
    // The column comes first and the row second, as in the grid's own Cells; row 0 is the title
    // row.
    QString Cell(int column, int row) const { return page->gridAudit->Cells(column, row); }
    // Samples one pixel at height 7, so a test can tell the filled part of the bar from the rest
    // by its x position.
    QColor BarAt(int x) const { return page->UsageBar().toImage().pixelColor(x, 7); }
};

TEST_F(EventPage, RefreshListsEventsInTimeOrderAndShowsUsage)
{
    Bytes image(1000, 0x00);
    Bytes records;
    Append(records, sim::AnalyzerModel::EventRecord(3000, 9, 2, 250));
    Append(records, sim::AnalyzerModel::EventRecord(1000, 4, 57, 1));
    Append(records, sim::AnalyzerModel::EventRecord(2000, 0, 0, 0));
    // The records start at offset 100 with zeros on both sides, so the page has to find them
    // rather than read from the start. Their tokens are 3000, 1000 and 2000, so memory order
    // differs from the time order expected below.
    std::copy(records.begin(), records.end(), image.begin() + 100);
    DataBase::Instance()->EventMemory() = image;

    page->RefreshFromDatabase();
    KAdvColumnGrid *grid = page->gridAudit;
    ASSERT_EQ(grid->RowCount(), 5);  // title, three events, one empty row
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(2, 1), "Alarm");
    EXPECT_EQ(Cell(3, 1), "Stream 1 Reference 1 High Alarm");
    EXPECT_EQ(Cell(4, 1), "Condition Off");
    EXPECT_EQ(Cell(1, 1), platform::DateTimeToStr(platform::TimeTokenToDateTime(1000)));
    EXPECT_EQ(Cell(2, 2), "Power Up");
    EXPECT_EQ(Cell(0, 3), "3");
    EXPECT_EQ((QStringList{Cell(2, 3), Cell(3, 3), Cell(4, 3)}), (QStringList{"Run initiated", "Stream 3", "Unset"}));
    EXPECT_TRUE(Cell(2, 4).isEmpty());
    EXPECT_EQ(page->labPercent->text(), "3.00%");
    EXPECT_EQ(BarAt(3), QColor(0, 255, 0));  // 30 of 1000 bytes: 7 of 237 pixels
    EXPECT_EQ(BarAt(30), page->palette().color(QPalette::Button));
    testsupport::GrabToPng(page.get(), testsupport::ShotsFolder() + "/event_log_page.png");

    // A record whose escape counts more than the image holds: the bar is cut at its edge.
    DataBase::Instance()->EventMemory() = sim::AnalyzerModel::EventRecord(0xDE, 1, 0, 0);
    page->RefreshFromDatabase();
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(page->labPercent->text(), "100.00%");
    EXPECT_EQ(BarAt(page->UsageBar().width() / 2), QColor(0, 255, 0));

    // An empty image: an empty list, the bar and percentage left as they were.
    DataBase::Instance()->EventMemory().clear();
    page->RefreshFromDatabase();
    // Two rows are the title and the empty last row, which is what the grid keeps when there are
    // no events.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(Cell(2, 1).isEmpty());
    EXPECT_EQ(page->labPercent->text(), "100.00%");
}

TEST_F(EventPage, NoClickIsHandledInTheMiddleOfARefresh)
{
    // A "Read from Analyzer" that would run in the middle of the list's refresh.
    struct Counted : Command {
        // The counter belongs to the test and the command only points at it, so the engine is shut
        // down before the test returns.
        int *runs;
        explicit Counted(int *r) : runs(r) {}
        void Execute() override { ++*runs; }
    };
    int reads = 0;
    MyActiveObjectEngine::Instance().AddCommand("ReadAudit", new Counted(&reads));
    Bytes image;
    // Forty records make the refresh long enough to pass through many progress steps, where a
    // waiting click could slip in.
    for (uint32_t t = 1; t <= 40; ++t)
        Append(image, sim::AnalyzerModel::EventRecord(1000 * t, 9, 0, 0));
    DataBase::Instance()->EventMemory() = image;
    page->show();
    const QPoint centre = page->btnReadAudit->rect().center();
    // Posted events wait in the queue until something processes events, so the press and the
    // release are both pending when the refresh starts. Qt takes ownership of posted events, hence
    // the plain new. The release carries NoButton because the buttons argument gives the state
    // after the event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(page->btnReadAudit,
                                    new QMouseEvent(type, centre, page->btnReadAudit->mapToGlobal(centre), Qt::LeftButton,
                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
    page->RefreshFromDatabase();
    // Delivers whatever is still queued. The count staying at 0 means the click was dropped during
    // the refresh, not put off until after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(page->gridAudit->RowCount(), 42);  // title, 40 events, the empty last row
    QTest::mouseClick(page->btnReadAudit, Qt::LeftButton);  // once the list stands, a click reads
    EXPECT_EQ(reads, 1);
    MyActiveObjectEngine::Shutdown();
}

TEST_F(EventPage, DateFiltersGiveShortDateRanges)
{
    // A fixed clock makes today 15 January 2026, so that Last Month has to cross into the previous
    // year.
    platform::SetClock(std::make_shared<platform::ManualClock>(QDateTime(QDate(2026, 1, 15), QTime(10, 30))));
    // The region's short date with a four-digit year, stated for one region.
    const testsupport::DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The upper bound is the day after the last one wanted. Today becomes ">1/15/2026 &
    // <1/16/2026", which takes in events at any hour of the 15th.
    const auto range = [](QDate a, QDate b) {
        return ">" + a.toString(QStringLiteral("M/d/yyyy")) + " & <" + b.toString(QStringLiteral("M/d/yyyy"));
    };
    struct Case {
        const char *item;
        QString expected;
    };
    // This Month ends with today, so its bound is 16 January and not 1 February.
    const Case cases[] = {
        {"[All]", "*"},
        {"Today", range(QDate(2026, 1, 15), QDate(2026, 1, 16))},
        {"Yesterday", range(QDate(2026, 1, 14), QDate(2026, 1, 15))},
        {"This Month", range(QDate(2026, 1, 1), QDate(2026, 1, 16))},
        {"Last Month", range(QDate(2025, 12, 1), QDate(2026, 1, 1))},
    };
    const int ts = page->gridAudit->ColumnByName("colTS");
    for (const Case &c : cases) {
        // The call changes the condition in place, so each case starts again from the neutral "*".
        QString condition = "*";
        page->gridAuditFilterSelect(page->gridAudit, ts, 0, c.item, condition);
        EXPECT_EQ(condition, c.expected) << c.item;
    }

    // A custom range in either order gives the same condition; a cancel keeps the preset.
    for (bool reversed : {false, true}) {
        page->first = reversed ? QDate(2025, 6, 9) : QDate(2025, 6, 1);
        page->second = reversed ? QDate(2025, 6, 1) : QDate(2025, 6, 9);
        QString condition = "*";
        page->gridAuditFilterSelect(page->gridAudit, ts, 1, "[Custom]", condition);
        EXPECT_EQ(condition, range(QDate(2025, 6, 1), QDate(2025, 6, 10)));
    }
    page->accept = false;
    QString condition = "*";
    // The dates of the last round are still set in the page, so only the refused dialog can
    // account for the unchanged "*".
    page->gridAuditFilterSelect(page->gridAudit, ts, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "*");
}

TEST_F(EventPage, CustomTextFiltersAreRememberedPerColumn)
{
    const int event = page->gridAudit->ColumnByName("colEvent");
    const int seq = page->gridAudit->ColumnByName("colSeq");
    QString condition = "*";
    // The scripted service hands out its answers in the order pushed, one for each prompt.
    dialogs->PushText("Alarm*");
    page->gridAuditFilterSelect(page->gridAudit, event, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "Alarm*");
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].caption, "Set Filter (<,>,=,*,&,^)");
    EXPECT_EQ(dialogs->Records()[0].text, "[Custom]");

    dialogs->PushCancel();  // cancelled: the remembered text again
    // Reset so that "Alarm*" can only come from the text the page remembered for this column.
    condition = "*";
    page->gridAuditFilterSelect(page->gridAudit, event, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "Alarm*");

    dialogs->PushText("");  // empty answer: everything
    // The condition still holds "Alarm*" on entry, so the "*" afterwards is set by the call
    // itself.
    page->gridAuditFilterSelect(page->gridAudit, event, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "*");

    dialogs->PushText(">5");  // another column keeps its own text
    page->gridAuditFilterSelect(page->gridAudit, seq, 1, "[Custom]", condition);
    EXPECT_EQ(condition, ">5");
}

TEST_F(EventPage, GridFileRoundTripAndExportsReadBack)
{
    Bytes image;
    Append(image, sim::AnalyzerModel::EventRecord(500, 10, 3, 0));
    Append(image, sim::AnalyzerModel::EventRecord(600, 2, 0, 1));
    DataBase::Instance()->EventMemory() = image;
    page->RefreshFromDatabase();

    const QString folder = SecurityChk::Instance()->GetDataFolder();
    const QString gridFile = folder + "/events.tvau", csvFile = folder + "/events.csv";
    // Moves the current folder away first, so the check after saving proves that the save made the
    // data folder current.
    QDir::setCurrent(QDir::rootPath());
    dialogs->PushFile(gridFile);
    page->mnuSaveFileClick();
    EXPECT_EQ(QDir::currentPath(), QDir(folder).absolutePath());
    dialogs->PushFile(csvFile);
    page->SaveasCSVClick();
    // Records() keeps every dialog in the order shown: entry 0 is the grid save and entry 1 the
    // CSV export.
    EXPECT_EQ(dialogs->Records()[0].file.Title, "Save Veltranix Audit");
    EXPECT_EQ(dialogs->Records()[0].file.DefaultExt, "tvau");
    EXPECT_EQ(dialogs->Records()[1].file.Filter, "Microsoft Excel (*.csv)|*.CSV");

    QFile csv(csvFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Lines end in CR LF, so splitting at LF leaves a CR on each line and one empty piece after
    // the last: three lines give four pieces.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // the heading, the two events, and nothing after the last line end
    EXPECT_TRUE(lines[3].isEmpty()) << lines[3].toStdString();
    // Every column titled; the time stamps in ISO 8601, which spreadsheets of every region read.
    EXPECT_EQ(lines[0].toStdString(), "\xEF\xBB\xBFSeq,Timestamp,Event,Description 1,Description 2,Comment\r");
    // Matches a one-digit sequence number, then the date and time. The value depends on the time
    // conversion, so only its form is checked.
    const QRegularExpression stamp(QStringLiteral("^\\d,\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,"));
    for (int i : {1, 2})
        EXPECT_TRUE(stamp.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].toStdString();
    EXPECT_TRUE(lines[1].contains(",Latch change,Latch 4,Condition On")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(",Bypass,,Condition Off")) << lines[2].toStdString();

    // A second page with an empty grid shows that the contents come from the file and not from the
    // database, as it is never refreshed.
    AuditPage other;
    dialogs->PushFile(gridFile);
    other.mnuLoadFileClick();
    ASSERT_EQ(other.gridAudit->RowCount(), page->gridAudit->RowCount());
    for (int r = 0; r < page->gridAudit->RowCount(); ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(other.gridAudit->Cells(c, r), Cell(c, r));

    // A file that is no grid file: an error box, the grid as it was.
    QFile bad(folder + "/bad.tvau");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a grid");
    bad.close();
    dialogs->PushFile(bad.fileName());
    other.mnuLoadFileClick();
    EXPECT_EQ(dialogs->Records().back().text,
              "Error opening file \"" + bad.fileName() + "\"\n\"" + bad.fileName() + "\" is not a grid file: illegal value");
    EXPECT_EQ(dialogs->Records().back().buttons, platform::MB_OK | platform::MB_ICONERROR);
    // Row 1 still holds the event loaded before, so the failed load did not clear the grid first.
    EXPECT_EQ(other.gridAudit->Cells(2, 1), "Latch change");
}

TEST_F(EventPage, PlugsIntoTheMainWindowsEventsTab)
{
    InstallLogPages();
    PageFactory factory = GetPageFactory(page::Events);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<QWidget> frame(factory(nullptr));
    // The registry gets a plain pointer while the unique_ptr keeps ownership, so the registry is
    // released at the end, before the frame is destroyed.
    FrameRegistry::Instance()->SetFrame(page::Events, frame.get());
    DataBase::Instance()->EventMemory() = sim::AnalyzerModel::EventRecord(77, 3, 0, 0);
    ShellPage *events = FrameRegistry::Instance()->Page(page::Events);
    ASSERT_NE(events, nullptr);
    events->ActivatePage();  // reads nothing
    // One event is already in memory, yet only the title and the empty row show: activating the
    // page does not refresh it. The cast holds because the factory for this tab creates a
    // TfrmAudit.
    EXPECT_EQ(static_cast<TfrmAudit *>(frame.get())->gridAudit->RowCount(), 2);
    events->RefreshFromDatabase();
    EXPECT_EQ(static_cast<TfrmAudit *>(frame.get())->gridAudit->Cells(2, 1), "Configuration Changed");
    FrameRegistry::Release();
    ResetPageFactories();
}

// The main window's side of "AuditFinish": the page's refresh.
class PageWindow : public livecmd::MainWindow {
public:
    TfrmAudit *page = nullptr;
    void EventLogRead() override
    {
        // The base class handles the call first, and only then is the page refreshed. A window
        // without a page skips that step.
        livecmd::MainWindow::EventLogRead();
        if (page)
            page->RefreshFromDatabase();
    }
};

class EventPageLive : public livecmd::LiveCommands {
protected:
    PageWindow window;
    std::unique_ptr<TfrmAudit> page;
    void SetUp() override
    {
        livecmd::LiveCommands::SetUp();
        page = std::make_unique<TfrmAudit>();
        // The window is given to the page and to the engine alike, so both report to the same
        // object, and the window in turn knows which page to refresh.
        page->SetFrameComm(&window);
        window.page = page.get();
        MyActiveObjectEngine::Instance().SetFrameComm(&window);
    }
    void TearDown() override
    {
        // The page is destroyed before the base class takes down its side of the connection.
        page.reset();
        livecmd::LiveCommands::TearDown();
    }
};

TEST_F(EventPageLive, ReadFromAnalyzerListsTheDownloadedEvents)
{
    analyzer.GenerateEventMemory(0x10000000, 4);
    // Four records of ten bytes fill 40 of the 400 bytes and the rest is 0xFF, which gives the
    // 10.00% below.
    analyzer.eventMemory.resize(400, 0xFF);
    // The click returns only after the download and the refresh are done, so the results can be
    // checked at once.
    page->btnReadAudit->click();
    EXPECT_TRUE(page->btnReadAudit->isEnabled());
    ASSERT_EQ(page->gridAudit->RowCount(), 6);
    EXPECT_EQ(page->gridAudit->Cells(2, 1), "Time Changed");  // codes count up from 1
    EXPECT_EQ(page->gridAudit->Cells(2, 4), "Alarm");
    EXPECT_EQ(page->labPercent->text(), "10.00%");
    bool progressMax = false;
    // Searches all the recorded calls, since the window logs other ones around it. The maximum of
    // 40 is a tenth of the 400 bytes.
    for (const auto &call : window.calls)
        progressMax = progressMax || call == "SetNumber localPBarMax=40";
    EXPECT_TRUE(progressMax);

    // Off line: the page is emptied and nothing is read.
    LinkState::Instance().Set(LinkStatus::OffLine);
    // Forgets the requests of the first read, so that an empty list afterwards speaks for the
    // second click alone.
    server.ClearRequests();
    page->btnReadAudit->click();
    // Only the title row is left, and the percentage is blank. This differs from refreshing with
    // an empty image, which keeps an empty row and the old percentage.
    EXPECT_EQ(page->gridAudit->RowCount(), 1);
    EXPECT_EQ(page->labPercent->text(), "");
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
