// The archive page's table: activation, the fill of the last N records, titles, the
// display range, filters, column hiding and the read buttons.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QCoreApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QToolButton>

#include "logs/archivechart.h"
#include "shell/advcolumngrid.h"
#include "tests/logs/archive_fixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/grab.h"

namespace {

class ArchiveTable : public ArchiveFixture {
protected:
    KAdvColumnGrid *Grid() const { return page->gridArchive; }
    QString Cell(int column, int row) const { return Grid()->Cells(column, row); }
    // sendEvent delivers the key before it returns, so a test can check the table on the next
    // line.
    void PressEnter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(page->edtDispRange, &press);
    }
    // Dates show in the region's short date with a four-digit year; the tests state it for
    // one region, whatever the machine's.
    const testsupport::DefaultLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    // Month and day carry no leading zero: 2 March 2026 is "3/2/2026". The filter conditions are
    // compared with this text character by character.
    static QString ShortDate(QDate date) { return date.toString(QStringLiteral("M/d/yyyy")); }
    static QString ShortDate(int y, int m, int d) { return ShortDate(QDate(y, m, d)); }
};

TEST_F(ArchiveTable, ActivationMakesPageOneCurrentWithWaitAndNoPoints)
{
    // A point is added beforehand so that the primary count of 0 proves activation cleared the
    // scan.
    db->GetExpressScan().AddPoint(20);
    page->ActivatePage();
    const ExpressScan &scan = db->GetExpressScan();
    EXPECT_EQ(scan.GetPage(), 1);
    EXPECT_EQ(scan.PrimaryCount(), 0);
    EXPECT_TRUE(scan.GetWaitFlag());
}

// With 120 records and the page's initial range of 100, the table starts at record 120 - 100 + 1 =
// 21 and ends at 120. A range of 500 exceeds the count, so the field drops to 120 and the table
// starts at record 1.
TEST_F(ArchiveTable, ShowsTheLastRecordsOldestFirstAndLowersTheRangeToTheCount)
{
    Configure(1, {20, 29, 327});
    AddRecords(1, 120, 3);
    page->ShowArchive(1);
    ASSERT_EQ(Grid()->RowCount(), 101);
    EXPECT_EQ(Cell(page->colSeq, 1), "21");
    EXPECT_EQ(Cell(page->colSeq, 100), "120");
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn, 1), "21.0");
    EXPECT_EQ(Cell(TfraArchiveViewer::kFirstValueColumn + 2, 100), "120.2");
    EXPECT_EQ(Cell(page->colLogID, 1), "Hourly");
    // The label gives the records held for the log, not the 100 rows shown.
    EXPECT_EQ(page->LogRecordNum->text(), "120");

    page->edtDispRange->setText("500");
    page->ShowArchive(1);
    EXPECT_EQ(page->edtDispRange->text(), "120");
    ASSERT_EQ(Grid()->RowCount(), 121);
    EXPECT_EQ(Cell(page->colSeq, 1), "1");
}

TEST_F(ArchiveTable, TitlesAndFillsOnlyTheConfiguredColumns)
{
    Configure(0, {20, 29, 327});  // parameter byte 4
    AddRecords(0, 2, 3);
    page->ShowArchive(0);
    const int v = TfraArchiveViewer::kFirstValueColumn;
    EXPECT_EQ(Cell(v, 0).toStdString(), db->GetDescription(20));
    EXPECT_EQ(Cell(v + 2, 0).toStdString(), db->GetDescription(327));
    // Three points fill the first three of the eight value columns; the other five must stay blank
    // in the title row as well as in the data.
    for (int c = v + 3; c < v + 8; ++c) {
        EXPECT_EQ(Cell(c, 0), "") << c;
        EXPECT_EQ(Cell(c, 1), "") << c;
    }
    EXPECT_EQ(Cell(v + 2, 2), "2.2");
}

TEST_F(ArchiveTable, MidnightShowsTheDateAlone)
{
    Configure(2, {20});
    // The start has no time part, so the single record falls exactly on midnight.
    AddRecords(2, 1, 1, platform::EncodeDateTime(2026, 12, 14));
    page->ShowArchive(2);
    EXPECT_EQ(Cell(page->colTS, 1), ShortDate(2026, 12, 14));
}

TEST_F(ArchiveTable, TimeStampsAndReadingsShowWhole)
{
    Configure(1, {20, 29});
    auto record = std::make_unique<ALOGPOINTRECORD>();
    record->LogNumber = 1;
    record->Time = platform::EncodeDateTime(2026, 9, 28, 23, 58, 58);
    record->Token = 1;
    // Log 1 starts at slot 1 * 8, so slots 8 and 9 are its first two value columns.
    record->Values[8] = "-275.988281";  // a reading with six decimals
    record->Values[9] = "1250";
    store->AppendRecord(std::move(record));
    store->RebuildLogLists();
    page->ShowArchive(1);
    ASSERT_EQ(Grid()->RowCount(), 2);
    const QFontMetrics metrics = Grid()->fontMetrics();
    // The text width plus 8 pixels of margin has to fit the column, otherwise the cell would be
    // cut short on screen.
    for (int column : {page->colTS, TfraArchiveViewer::kFirstValueColumn, TfraArchiveViewer::kFirstValueColumn + 1})
        EXPECT_LE(metrics.horizontalAdvance(Cell(column, 1)) + 8, Grid()->columnWidth(column)) << Cell(column, 1).toStdString();
}

// Log 1 is shown first to put "3" in the count label. Showing a log that is not configured, or one
// without records, then clears the rows but leaves that label alone.
TEST_F(ArchiveTable, UnconfiguredOrEmptyLogLeavesTheTitleRowAndTheCount)
{
    Configure(1, {20});
    AddRecords(1, 3, 1);
    page->ShowArchive(1);
    ASSERT_EQ(page->LogRecordNum->text(), "3");
    page->ShowArchive(3);  // not configured
    EXPECT_EQ(Grid()->RowCount(), 1);
    Configure(4, {20});
    page->ShowArchive(4);  // configured, no records
    EXPECT_EQ(Grid()->RowCount(), 1);
    EXPECT_EQ(page->LogRecordNum->text(), "3");
}

TEST_F(ArchiveTable, EmptyRangeReportsTheConversionErrorWithTheTitleRowOnly)
{
    Configure(1, {20});
    AddRecords(1, 3, 1);
    page->edtDispRange->setText("");
    // Goes through the combo box signal as a user's choice would, so the failed conversion of the
    // empty text must end in a dialog and not escape the handler.
    emit page->cbArchive->activated(1);
    EXPECT_EQ(Grid()->RowCount(), 1);
    EXPECT_FALSE(dialogs->Records().empty());
}

// The limit is 500000. Enter clamps and then fills, which lowers the field further to the five
// records, so the clamped number can't be seen afterwards. The second half calls the handler with
// a digit key, which clamps without filling and leaves "500000" to be read.
TEST_F(ArchiveTable, RangeAboveTheLimitIsClampedOnEnter)
{
    Configure(0, {20});
    AddRecords(0, 5, 1);
    page->edtDispRange->setText("600000");
    PressEnter();
    // The field is clamped before the fill, which then lowers it to the log's count.
    EXPECT_EQ(Grid()->RowCount(), 6);
    page->edtDispRange->setText("600000");
    page->edtDispRangeKeyDown(Qt::Key_0);
    EXPECT_EQ(page->edtDispRange->text(), "500000");
}

// The update sets the range to 50 itself, so 80 stored records give 50 rows plus the title. The
// log selector is disabled until this first update.
TEST_F(ArchiveTable, UpdateLogViewShowsOnRunWithFiftyRecords)
{
    Configure(0, {20});
    AddRecords(0, 80, 1);
    EXPECT_FALSE(page->cbArchive->isEnabled());
    page->UpdateLogView();
    EXPECT_EQ(page->edtDispRange->text(), "50");
    EXPECT_EQ(Grid()->RowCount(), 51);
    EXPECT_TRUE(page->cbArchive->isEnabled());
    EXPECT_EQ(page->cbArchive->currentText(), "On Run");
    EXPECT_TRUE(frame.Has("SetText StatusLineSpecialPanel=Preparing Display..."));
}

// The end of a range is the day after the last one wanted, because the condition uses "<". "Today"
// on 14 December gives ">12/14/2026 & <12/15/2026". "This Month" stops after today, not at the
// month's end, and "Last Month" asked in January must step back into the previous year.
TEST_F(ArchiveTable, DateFiltersGiveTheRangeOfTheItem)
{
    struct Case {
        const char *item;
        QDate today;
        QDate start, end;
    };
    const Case cases[] = {
        {"Today", {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 15}},
        {"Yesterday", {2026, 12, 14}, {2026, 12, 13}, {2026, 12, 14}},
        {"This Month", {2026, 12, 14}, {2026, 12, 1}, {2026, 12, 15}},
        {"Last Month", {2027, 1, 20}, {2026, 12, 1}, {2027, 1, 1}},
    };
    for (const Case &c : cases) {
        // Replaces the page's clock with a fixed day, so the expected texts don't depend on when
        // the test runs.
        page->Today = [&] { return c.today; };
        QString condition = "*";
        page->gridArchiveFilterSelect(page->colTS, 0, c.item, condition);
        EXPECT_EQ(condition, ">" + ShortDate(c.start) + " & <" + ShortDate(c.end)) << c.item;
    }
}

// The two dates may come in either order and the last day is included: 2 to 10 March gives a bound
// of "<" 11 March both ways.
TEST_F(ArchiveTable, CustomDateRangeInEitherOrderAndCancel)
{
    const QString expected = ">" + ShortDate(2026, 3, 2) + " & <" + ShortDate(2026, 3, 11);
    for (auto range : {std::make_pair(QDate(2026, 3, 10), QDate(2026, 3, 2)), std::make_pair(QDate(2026, 3, 2), QDate(2026, 3, 10))}) {
        page->AskDateRange = [&] { return std::optional(range); };
        QString condition = "*";
        page->gridArchiveFilterSelect(page->colTS, 1, "[Custom]", condition);
        EXPECT_EQ(condition, expected);
    }
    // An empty optional stands for a cancelled dialog; the condition must then come back
    // unchanged.
    page->AskDateRange = [] { return std::optional<std::pair<QDate, QDate>>(); };
    QString condition = "*";
    page->gridArchiveFilterSelect(page->colTS, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "*");
}

TEST_F(ArchiveTable, DateFilterHidesRowsOutsideTheDay)
{
    Configure(0, {20});
    AddRecords(0, 48, 1);  // 14 and 15 December, hourly
    page->ShowArchive(0);
    // The day has to be set before the filter item is selected, since the item is turned into
    // dates at that moment.
    page->Today = [] { return QDate(2026, 12, 15); };
    Grid()->SelectFilterItem(page->colTS, 2);  // "Today"
    int visible = 0;
    for (int row = 1; row < Grid()->RowCount(); ++row)
        visible += Grid()->RowVisible(row) ? 1 : 0;
    // Starting at 10:15, the 48 hourly records put 14 on 14 December, 24 on the 15th and 10 on the
    // 16th, so the filter has rows to hide on both sides.
    EXPECT_EQ(visible, 24);
}

// Walks one value column through an answer, a cancel and an empty answer. Only an answer changes
// the condition; the empty one is turned into "*", which lets every row through.
TEST_F(ArchiveTable, CustomValueFilterIsAskedAndRemembered)
{
    const int column = TfraArchiveViewer::kFirstValueColumn + 1;
    dialogs->PushText(">5");
    QString condition = "*";
    page->gridArchiveFilterSelect(column, 1, "[Custom]", condition);
    EXPECT_EQ(condition, ">5");
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].caption, "Set Filter (<,>,=,*,&,^)");
    EXPECT_EQ(dialogs->Records()[0].text, "[Custom]");

    dialogs->PushCancel();  // cancel keeps the remembered text
    page->gridArchiveFilterSelect(column, 1, "[Custom]", condition);
    EXPECT_EQ(condition, ">5");

    dialogs->PushText("");  // an empty answer is "*", offered again next time
    page->gridArchiveFilterSelect(column, 1, "[Custom]", condition);
    EXPECT_EQ(condition, "*");
    // The remembered texts are indexed from the first value column, so the second value column
    // uses entry 1. seqCustomFilter is separate and must stay empty.
    EXPECT_EQ(page->customFilters[1], "*");
    EXPECT_TRUE(page->seqCustomFilter.isEmpty());
}

TEST_F(ArchiveTable, WholeColumnSelectionOffersHidingUntilTheNextFill)
{
    Configure(0, {20, 29});
    AddRecords(0, 10, 2);
    page->ShowArchive(0);
    // Columns 3 to 4 but only rows 2 to 5 of 10: enough to graph, not enough to offer hiding.
    page->gridArchiveSelectionChanged(3, 2, 4, 5);
    EXPECT_FALSE(page->mnuHideSelectedColumn->isVisible());
    EXPECT_TRUE(page->btnGraphSelCol->isEnabled());
    // Rows 1 to 10 cover every record, which makes it a whole-column selection and brings up the
    // menu item.
    page->gridArchiveSelectionChanged(3, 1, 4, 10);
    ASSERT_TRUE(page->mnuHideSelectedColumn->isVisible());
    page->mnuHideSelectedColumnClick();
    EXPECT_TRUE(Grid()->isColumnHidden(3));
    EXPECT_TRUE(Grid()->isColumnHidden(4));
    EXPECT_FALSE(Grid()->isColumnHidden(5));
    EXPECT_TRUE(page->mnuUnhideAllColumns->isVisible());
    // A single cell leaves nothing to graph, so the button goes off again.
    page->gridArchiveSelectionChanged(3, 4, 3, 4);
    EXPECT_FALSE(page->btnGraphSelCol->isEnabled());
    // A new fill brings hidden columns back.
    page->ShowArchive(0);
    EXPECT_FALSE(Grid()->isColumnHidden(3));
}

TEST_F(ArchiveTable, ReadFromAnalyzerWhileLoggedOffWarnsAndKeepsTheStore)
{
    AddRecords(0, 4, 1);
    LinkState::Instance().Set(LinkStatus::OffLine);
    page->btnReadFromUnitClick();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, "Please logon first, then do this.");
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Warning);
    // The refusal has to come before the store is cleared for a download, so the four records are
    // still counted.
    EXPECT_EQ(store->Counter(0), 4);
}

TEST_F(ArchiveTable, LockingFollowsTheAccessMode)
{
    page->SetLocked(false);
    EXPECT_TRUE(page->btnLogSetup->isEnabled());
    page->SetLocked(true);
    EXPECT_FALSE(page->btnLogSetup->isEnabled());
    EXPECT_TRUE(page->readOnly);
}

TEST_F(ArchiveTable, TabsSwapTheTableAndChartButtons)
{
    // Qt reports a child of a hidden window as not visible, so the page must be shown before the
    // buttons are checked.
    page->show();
    page->pcViewer->setCurrentWidget(page->tsGraph);
    EXPECT_TRUE(page->tbtnZoomMode->isVisible());
    EXPECT_FALSE(page->btnAutoSizeCols->isVisible());
    page->pcViewer->setCurrentWidget(page->tsTable);
    EXPECT_FALSE(page->tbtnZoomMode->isVisible());
    EXPECT_TRUE(page->btnGraphSelCol->isVisible());
}

// The filled page as the user sees it: the log and the count above the table, and the table
// in sight whole.
TEST_F(ArchiveTable, TheFilledPageShowsTheLogTheCountAndTheTable)
{
    Configure(0, {20, 29, 327});
    AddRecords(0, 30, 3);
    page->resize(900, 500);
    page->UpdateLogView();
    const testsupport::Picture shot(page.get(), QStringLiteral("archive_table.png"));
    ASSERT_TRUE(shot.Saved());
    EXPECT_TRUE(shot.ShowsText(page->cbArchive, QStringLiteral("On Run")));
    EXPECT_TRUE(shot.ShowsText(page->LogRecordNum, QStringLiteral("30")));
    // The update asks for 50 records, and the fill lowers the field to the 30 that exist.
    EXPECT_TRUE(shot.ShowsText(page->edtDispRange, QStringLiteral("30")));
    EXPECT_TRUE(shot.ShowsWhole(Grid()));
}

// A plain RFC 4180 reader, written apart from the grid's writer.
std::vector<QStringList> ReadCsv(const QByteArray &bytes)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes a comma or a line break is data; a quote ends the field unless it is
        // doubled.
        if (quoted) {
            // A doubled quote stands for one quote character, so "a""b" in quotes reads as a"b.
            // The extra step skips its second half.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            // A row ends at CR followed by LF. Either character alone falls through to the last
            // branch and is kept as text.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
        any = true;
    }
    // Adds a last row that has no line end. When the text does end in CR LF, field and row are
    // both empty here and no blank row is added.
    if (any && (!field.isEmpty() || !row.isEmpty()))
        rows.push_back(row << field);
    return rows;
}

// One large table goes through every operation in turn, and each later step works on what the
// earlier ones left: the copy and the export must respect the filter, the sort order and the
// hidden column together.
TEST_F(ArchiveTable, AHundredThousandRowsFilterSortHideCopyAndExportAgreeWithTheRecords)
{
    constexpr int kRecords = 100000;
    const platform::TDateTime start = platform::EncodeDateTime(2026, 12, 14, 10, 15);
    Configure(2, {20, 29});
    AddRecords(2, kRecords, 2, start);
    page->resize(900, 500);
    page->show();
    // Without this the initial range would limit the table to its last 100 records; 100000 is
    // below the field's limit.
    page->edtDispRange->setText(QString::number(kRecords));
    page->ShowArchive(2);
    ASSERT_EQ(Grid()->RowCount(), kRecords + 1);
    const int v0 = TfraArchiveViewer::kFirstValueColumn;

    // Record i (from 1) holds "i.0" and "i.1". Keep 1000 <= i < 91000, newest first.
    Grid()->SetFilter(v0, ">=1000 & <91000");
    Grid()->SortByColumn(page->colTS, Qt::DescendingOrder);
    // Shown row 1 is record 90999 and shown row 90000 is record 1000, which is where the count of
    // 90000 comes from.
    auto expected = [&](int shownRow) { return 91000 - shownRow; };  // record number
    ASSERT_EQ(Grid()->ShownRowCount(), 90000);

    // Hide the Log Name column the way a user does: select it by its title, then the menu.
    QHeaderView *header = Grid()->horizontalHeader();
    const int x = header->sectionViewportPosition(page->colLogID) + header->sectionSize(page->colLogID) / 3;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    ASSERT_TRUE(page->mnuHideSelectedColumn->isVisible());
    page->mnuHideSelectedColumnClick();
    ASSERT_TRUE(Grid()->isColumnHidden(page->colLogID));

    // Copy shown rows 3 to 6 of the first four columns with the keyboard.
    Grid()->setFocus();
    // Model rows start at 0 without the title row, so index 2 is shown row 3 and index 5 is shown
    // row 6. Those are records 90997 down to 90994.
    const QRect first = Grid()->visualRect(Grid()->model()->index(2, 0));
    const QRect last = Grid()->visualRect(Grid()->model()->index(5, v0 + 1));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, last.center());
    QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    // Four rows are copied; with Log Name hidden, the span up to the second value column yields
    // four fields a line.
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The expected time is computed with the same expression as in AddRecords, so both sides
        // carry the same floating-point value before it is formatted.
        const int record = expected(3 + i);
        EXPECT_EQ(lines[i].split('\t'),
                  (QStringList{QString::number(record), platform::DateTimeToStr(start + (record - 1) / 24.0),
                               QStringLiteral("%1.0").arg(record), QStringLiteral("%1.1").arg(record)}))
            << "line " << i;
    }

    // The grid's CSV export holds the rows and columns shown, read back by a reader of its
    // own; the time stamps in ISO 8601, whatever the region shows.
    const QString path = Path("table.csv");
    Grid()->SaveToCSV(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The export opens with the three-byte UTF-8 mark; it is cut off before parsing, or it would
    // stick to the first title.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> rows = ReadCsv(bytes.mid(3));
    ASSERT_EQ(rows.size(), 90001u);
    EXPECT_EQ(rows[0].mid(0, 2), (QStringList{"Seq", "Timestamp"}));
    for (int shown = 1; shown <= 90000; ++shown) {
        const int record = expected(shown);
        // Ten fields: sequence, time stamp and eight value columns. Log Name is missing because it
        // is hidden, and six value columns are blank because the log has just two points.
        const QStringList want{QString::number(record), platform::DateTimeToIsoStr(start + (record - 1) / 24.0),
                               QStringLiteral("%1.0").arg(record), QStringLiteral("%1.1").arg(record),
                               "", "", "", "", "", ""};
        if (rows[static_cast<size_t>(shown)] != want) {
            ADD_FAILURE() << "row " << shown << ": " << qPrintable(rows[static_cast<size_t>(shown)].join('|'));
            // Stops at the first wrong row, since one shifted row would otherwise report tens of
            // thousands of failures.
            break;
        }
    }
}

} // namespace
