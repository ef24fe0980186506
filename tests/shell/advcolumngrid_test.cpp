// The program's column grid: combo lookups, the save veto, error and warning reports, help,
// filters, its grid file and its exports, each read back by a reader of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <stdexcept>

#include "controls/Kstatusbar.h"
#include "controls/control_fixture.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "shell/advcolumngrid.h"
#include "shell/gridfilter.h"
#include "support/defaultlocale.h"
#include "support/grab.h"
#include "support/pythonreader.h"

namespace {

// Runs one KAdvColumnGrid through its public calls, the broadcast save message, its files and its
// painted pixels. Each fixture test starts with an empty grid on a form not yet shown and usually
// fills it first, because column keys, filters and ticks need the columns and rows to exist. Grid
// row 0 is the title row, so data starts at row 1 in the calls and in the grid file. Boxes and
// beeps are not met by a user: the dialogs and beeps of the base fixture record them, and answers
// are queued there beforehand. Files go to a temporary folder of the test's own.
class GridTest : public ControlsTest {
protected:
    // The grid is a child of the form, which deletes it, so no test may delete it. Its object name
    // matters too: the note for a disabled grid prints it.
    void SetUp() override
    {
        ControlsTest::SetUp();
        grid = new KAdvColumnGrid(&form);
        grid->setObjectName(QStringLiteral("gridArchive"));
    }
    // Title row plus the given data rows, one text per column.
    void Fill(const QStringList &headers, const std::vector<QStringList> &rows)
    {
        // Columns are added to those already there. A second call with empty lists therefore adds
        // none and only cuts the grid down to its title row.
        for (const QString &header : headers)
            grid->AddColumn(header, header);
        // The row count includes the title row, so two data rows make a count of 3. It has to be
        // set before the cells are written, and data row r lands in grid row r + 1.
        grid->SetRowCount(static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid->SetCells(c, static_cast<int>(r) + 1, rows[r][c]);
    }
    // Walks the data rows in fill order and skips the filtered ones. It shows what a filter
    // leaves, but not the order after a sort; for that a test has to go through DataRow.
    QStringList ShownColumn(int column) const
    {
        QStringList shown;
        for (int row = 1; row < grid->RowCount(); ++row)
            if (grid->RowVisible(row))
                shown << grid->Cells(column, row);
        return shown;
    }

    QWidget form;
    KAdvColumnGrid *grid = nullptr;
    QTemporaryDir folder;
};

TEST_F(GridTest, ComboItemIndexNeedsAComboColumnAndAListedText)
{
    Fill({"Plain", "Edit", "List"}, {{"a", "two", "three"}, {"b", "nine", "one"}});
    grid->Column(1).Editor = TEditorType::edComboEdit;
    grid->Column(2).Editor = TEditorType::edComboList;
    // The three columns get the same list, so the results below differ only by position, editor
    // type and cell text.
    grid->Column(0).ComboItems = grid->Column(1).ComboItems = grid->Column(2).ComboItems = {"one", "two", "three"};
    struct Case {
        int column, row, index;
    };
    // The index counts from 0 in the list: column 1, row 1 holds "two" and gives 1, and column 2,
    // row 2 holds "one" and gives 0. "nine" is not listed and gives -1, as do the title side (-1)
    // and positions past the last column or row, which must not be read.
    const Case cases[] = {{-1, 1, -1}, {1, -1, -1}, {0, 1, -1}, {1, 1, 1}, {2, 1, 2},
                          {2, 2, 0},   {1, 2, -1},  {5, 1, -1}, {1, 9, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(grid->GetComboItemIndex(c.column, c.row), c.index) << c.column << "," << c.row;
}

TEST_F(GridTest, BeforePostVetoesOrFailuresRefuseTheSave)
{
    // The answer comes back in the message itself: a Result of 0 lets the save go on, 1 refuses
    // it. Without a handler the grid leaves the 0 it was sent with.
    auto send = [this] {
        platform::TMessage message{platform::KM_BEFOREPOST, 0, 0, 0};
        platform::Broadcast(&form, message);
        return message.Result;
    };
    EXPECT_EQ(send(), 0);
    bool seenPreset = false;
    // The handler is given true and has to set false to veto. As seenPreset starts false, finding
    // it true afterwards proves both that the handler ran and that it was offered true.
    grid->BeforePost = [&](QObject *sender, bool &canPost) {
        EXPECT_EQ(sender, grid);
        seenPreset = canPost;
        canPost = false;
    };
    EXPECT_EQ(send(), 1);
    EXPECT_TRUE(seenPreset);
    grid->BeforePost = [](QObject *, bool &canPost) { canPost = true; };
    EXPECT_EQ(send(), 0);
    // A handler that throws counts as a veto. The exception must not leave the broadcast, and a
    // page that could not finish its check must not be saved.
    grid->BeforePost = [](QObject *, bool &) { throw std::runtime_error("page failed"); };
    EXPECT_EQ(send(), 1);
}

TEST_F(GridTest, ErrorOnAGridBehindAnotherTabShowsTheTabAndWritesTheStatusBar)
{
    auto *layout = new QVBoxLayout(&form);
    auto *tabs = new QTabWidget(&form);
    auto *first = new QWidget;
    auto *page = new QWidget;
    tabs->addTab(first, QStringLiteral("Status"));
    tabs->addTab(page, QStringLiteral("Archive"));
    // Moves the grid from the form to the second tab's page, so that the report has a tab to bring
    // forward before the user can see the grid.
    grid->setParent(page);
    auto *bar = new TKStatusBar(&form);
    bar->AddPanel(200);
    layout->addWidget(tabs);
    layout->addWidget(bar);
    grid->AlarmColor = QColor(Qt::yellow);
    // Taken before the first report, because from then on the grid shows its alarm colour.
    const QColor normal = grid->Color();
    form.show();
    // Without this the check after the report could pass with no switch of tabs at all.
    ASSERT_EQ(tabs->currentWidget(), first);

    // With a status bar on the form the text goes there, with one beep and the alarm colour, and
    // no box interrupts the user.
    grid->ReportError(QStringLiteral("Log ID out of range"));
    EXPECT_EQ(tabs->currentWidget(), page);
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("Log ID out of range"));
    EXPECT_EQ(grid->Color(), QColor(Qt::yellow));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs->Records().empty());

    // A disabled grid cannot take the focus: the note names it, after the text.
    grid->setEnabled(false);
    grid->ReportError(QStringLiteral("Again"));
    // The first report opened no box, so this one record belongs to the second. Text and note
    // share a single box here, unlike on the form without a status bar below.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text,
              QStringLiteral("Again\n\n* Note:  Error applies to an item that is currently disabled.\n\n"
                             "Item name:  gridArchive\nItem type:  KAdvColumnGrid"));
    // The colour the grid had before is still the one a confirmed warning restores.
    dialogs->PushResult(platform::mrYes);
    // Takes the queued Yes, so the answer has to be pushed first. The second report came while the
    // grid was already yellow; had it remembered that yellow as the normal colour, this would
    // restore the wrong one.
    EXPECT_TRUE(grid->ReportWarning(QStringLiteral("Continue anyway")));
    EXPECT_EQ(grid->Color(), normal);
}

TEST_F(GridTest, ErrorOnAFormWithoutStatusBarShowsABoxAndANoteWhenHidden)
{
    // The form is shown so that the grid counts as visible: the first report then brings the text
    // alone, with no note.
    form.show();
    grid->ReportError(QStringLiteral("Bad cell"));
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("Bad cell"));

    grid->hide();
    grid->ReportError(QStringLiteral("Bad cell"));
    // One box from the first report and two from the second: the same text again, then the note in
    // a box of its own.
    ASSERT_EQ(dialogs->Records().size(), 3u);
    EXPECT_EQ(dialogs->Records()[1].text, QStringLiteral("Bad cell"));
    EXPECT_TRUE(dialogs->Records()[2].text.startsWith(QStringLiteral("* Note:  Error applies")));
}

TEST_F(GridTest, WarningAnsweredNoKeepsTheAlarmColour)
{
    grid->AlarmColor = QColor(Qt::red);
    dialogs->PushResult(platform::mrNo);
    // The grid adds the question "Continue?" to the text itself, so callers pass only the reason.
    // A No returns false and leaves the colour on, which keeps the refused grid marked.
    EXPECT_FALSE(grid->ReportWarning(QStringLiteral("Remove the log?")));
    EXPECT_EQ(grid->Color(), QColor(Qt::red));
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("Remove the log?\n\nContinue?"));
    EXPECT_EQ(dialogs->Records()[0].buttons, platform::mbYesNo);
}

TEST_F(GridTest, F1AsksForTheHelpContextOnlyWhenOneIsSet)
{
    Fill({"A"}, {{"x"}, {"y"}});
    // With two data rows and the first one current, the Down key below has a row to move to.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Sends the key straight to the grid and handles it before returning, so the grid needs
    // neither focus nor a window on screen.
    auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &event);
    };
    press(Qt::Key_F1);
    EXPECT_TRUE(platform::Help().Requests().empty());
    press(Qt::Key_Down);  // the key still does what it does in any table
    EXPECT_EQ(grid->currentIndex().row(), 1);

    grid->HelpContextTERVO = 4711;
    press(Qt::Key_F1);
    // Exactly one request in all: the F1 pressed before the context was set left nothing behind,
    // and the Down key asked for nothing.
    ASSERT_EQ(platform::Help().Requests().size(), 1u);
    EXPECT_EQ(platform::Help().Requests()[0].command, static_cast<unsigned>(platform::HELP_CONTEXTPOPUP));
    EXPECT_EQ(platform::Help().Requests()[0].context, 4711u);
}

TEST(GridFilter, ConditionSyntax)
{
    struct Case {
        const char *cell, *condition;
        bool match;
    };
    // Numbers compare by value: as text "9" would pass ">10" and "10" would pass "<9.5". "&" needs
    // both sides, "^" either one. "*" and "?" are wildcards, and letter case is ignored. A date
    // without a time stands for its midnight, so a stamp one second into 2024-03-06 fails
    // "<2024-03-06".
    const Case cases[] = {
        {"anything", "", true},
        {"anything", "*", true},
        {"12.5", ">10", true},
        {"9", ">10", false},
        {"100", ">=100", true},
        {"10", "<9.5", false},
        {"10", ">5 & <20", true},
        {"25", ">5 & <20", false},
        {"25", "<5 ^ >20", true},
        {"Power up", "power*", true},
        {"Power up", "*UP", true},
        {"Power up", "down*", false},
        {"Alarm 3", "Alarm ?", true},
        {"abc", "=ABC", true},
        {"abc", "<>abc", false},
        {"7", "=7.0", true},
        {"", "x*", false},
        {"2024-03-05 10:00:00", ">2024-03-05 & <2024-03-06", true},
        {"2024-03-06 00:00:01", ">2024-03-05 & <2024-03-06", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gridfilter::Matches(QString::fromUtf8(c.cell), QString::fromUtf8(c.condition)), c.match)
            << c.cell << " / " << c.condition;
}

TEST(GridFilter, DateConditionsReadTheGridsFourDigitYearsAndTheRegionsOwnDates)
{
    // The condition text and the cells are both written and read in the region's format, so the
    // region is pinned for the whole test. On another desktop the expected "1/2/2031" would look
    // different.
    const testsupport::DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The reference day is passed in, so the result does not depend on the clock. "Today" for 2
    // January 2031 runs from that midnight to the next.
    const QString today = *gridfilter::DateChoiceCondition(QStringLiteral("Today"), QDate(2031, 1, 2), {});
    EXPECT_EQ(today, ">1/2/2031 & <1/3/2031");
    struct Case {
        platform::TDateTime cell;
        QString condition;
        bool match;
    };
    // The 1931 row guards the century: were the year cut to its last two digits, that cell would
    // pass for a day in 2031.
    const Case cases[] = {
        {platform::EncodeDateTime(2031, 1, 2, 10, 15), today, true},
        {platform::EncodeDateTime(2031, 1, 3, 0, 0, 1), today, false},
        {platform::EncodeDateTime(1931, 1, 2, 10, 15), today, false},
        // A condition typed with the region's two-digit year.
        {platform::EncodeDateTime(2031, 1, 2, 10, 15), QStringLiteral(">1/1/31"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gridfilter::Matches(platform::DateTimeToStr(c.cell), c.condition), c.match)
            << platform::DateTimeToStr(c.cell).toStdString() << " / " << c.condition.toStdString();
}

TEST_F(GridTest, FilterDropDownsNarrowTheRowsOnEveryFilteredColumn)
{
    Fill({"Seq", "Event"}, {{"1", "Power up"}, {"2", "Alarm"}, {"3", "Power up"}, {"12", "Bypass"}});
    // Both entries carry "*", which hides nothing. "[Custom]" filters only because the handler
    // below replaces its condition.
    grid->Column(0).FilterItems = {{"[All]", "*"}, {"[Custom]", "*"}};
    grid->Column(1).FilterItems = {{"[All]", "*"}, {"Power", "Power*"}};
    std::vector<QString> asked;
    // The handler gets the entry's own condition by reference and may change it before it is
    // applied. It is logged before the change, which is why the log shows "0:[Custom]:*" and not
    // ">1".
    grid->OnFilterSelect = [&](KAdvColumnGrid *, int column, int, const QString &name, QString &condition) {
        asked.push_back(QStringLiteral("%1:%2:%3").arg(column).arg(name, condition));
        if (name == QLatin1String("[Custom]"))
            condition = QStringLiteral(">1");
    };
    grid->SetFilterActive(true);

    grid->SelectFilterItem(1, 1);
    EXPECT_EQ(ShownColumn(0), (QStringList{"1", "3"}));
    // The columns' conditions combine: "Power*" left rows 1 and 3, and ">1" takes away row 1.
    // Going back to "[All]" on column 1 lifts only that column's part, so 2, 3 and 12 remain.
    grid->SelectFilterItem(0, 1);
    EXPECT_EQ(ShownColumn(0), (QStringList{"3"}));
    EXPECT_EQ(asked, (std::vector<QString>{"1:Power:Power*", "0:[Custom]:*"}));
    grid->SelectFilterItem(1, 0);
    EXPECT_EQ(ShownColumn(0), (QStringList{"2", "3", "12"}));
    grid->SelectFilterItem(1, 7);  // no such entry: nothing changes
    EXPECT_EQ(asked.size(), 3u);

    // New rows and changed cells are filtered at once.
    grid->SelectFilterItem(1, 1);
    // The added row becomes grid row 5. Its 13 passes ">1" but "Alarm" fails "Power*", so it stays
    // hidden, while row 2 appears once its text reads "Power down".
    grid->AddRow();
    grid->SetCells(0, 5, QStringLiteral("13"));
    grid->SetCells(1, 5, QStringLiteral("Alarm"));
    grid->SetCells(1, 2, QStringLiteral("Power down"));
    EXPECT_EQ(ShownColumn(0), (QStringList{"2", "3"}));

    grid->SetFilterActive(false);
    // Switching the filters off brings back all five data rows, the added one included.
    EXPECT_EQ(ShownColumn(0).size(), 5);
}

TEST_F(GridTest, GridFileHoldsEveryCellAndLoadsBackOnlyWhenValid)
{
    Fill({"Item", "Data Point", "Enable"}, {{"1", "H2S, ppm", ""}, {"2", "Quote \"x\"\nline", ""}});
    grid->AddCheckBox(2, 1, true);
    grid->AddCheckBox(2, 2, false);
    grid->SetFilterActive(true);
    grid->SetFilter(0, QStringLiteral("=1"));  // hidden rows are in the file all the same
    const QString path = folder.filePath(QStringLiteral("archive.tvar"));
    grid->SaveToFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    // Title row and both data rows: the title row is the first entry of the array, so the array's
    // indexes are the grid's own row numbers.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[1].toString(), QStringLiteral("Data Point"));
    EXPECT_EQ(rows[2].toArray()[1].toString(), QStringLiteral("Quote \"x\"\nline"));

    // This grid starts without columns, so its column count and titles can only have come from the
    // file.
    KAdvColumnGrid loaded;
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.RowCount(), 3);
    ASSERT_EQ(loaded.ColCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(loaded.Cells(c, r), grid->Cells(c, r)) << c << "," << r;
    // Starts false so that the true of the first tick must come from the call; the second call
    // then has to overwrite that true with false.
    bool checked = false;
    EXPECT_TRUE(loaded.GetCheckBoxState(2, 1, checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(loaded.GetCheckBoxState(2, 2, checked));
    EXPECT_FALSE(checked);

    // In turn: no JSON at all, a row shorter than the column count, a cell that is a number
    // instead of a text, a foreign format name, and a tick at row 9 of a grid with two rows.
    const QByteArray bad[] = {
        "not json",
        R"({"format":"KorrinGrid","version":1,"columns":2,"rows":[["a","b"],["c"]]})",
        R"({"format":"KorrinGrid","version":1,"columns":1,"rows":[["a"],[5]]})",
        R"({"format":"Other","version":1,"columns":1,"rows":[["a"]]})",
        R"({"format":"KorrinGrid","version":1,"columns":1,"rows":[["a"],["b"]],"checks":[[0,9,true]]})",
    };
    const QString badPath = folder.filePath(QStringLiteral("bad.tvar"));
    for (const QByteArray &content : bad) {
        QFile out(badPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        EXPECT_THROW(loaded.LoadFromFile(badPath), std::runtime_error) << content.constData();
        // The cell from the good file must survive each refusal, so a load has to check the whole
        // file before it changes the grid.
        EXPECT_EQ(loaded.Cells(1, 2), grid->Cells(1, 2));
    }
    EXPECT_THROW(loaded.LoadFromFile(folder.filePath(QStringLiteral("missing.tvar"))), std::runtime_error);
    EXPECT_THROW(grid->SaveToFile(folder.filePath(QStringLiteral("no/dir/x.tvar"))), std::runtime_error);
}

// The time stamps of a grid file of an earlier version, which held the regional text of the
// desktop that saved it, read on a desktop of another region: the whole column is read in the
// one format that reads all its stamps (so "05/03/2026" is the fifth of March when the
// same column holds "13/03/2026"), the desktop's own first; a text that names no time stays
// as it is; ISO 8601 reads everywhere.
TEST_F(GridTest, OldGridFilesWithRegionalTimeStampsReadOnADesktopOfAnotherRegion)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // Year, minute and second are the same in all the stamps, so a case spells out only the month,
    // the day and the hour.
    const auto stamp = [](int month, int day, int hour) { return platform::EncodeDateTime(2026, month, day, hour, 4, 9); };
    struct Case {
        const char *name;
        QLocale desktop;
        QStringList texts;
        std::vector<std::optional<platform::TDateTime>> stamps;
    };
    // An empty optional marks a text that has to come through unchanged. In the American case
    // "12/18/2026" cannot be day before month, which settles "3/5/2026" as 5 March. A date alone,
    // such as "19.12.2026", reads as its midnight.
    const Case cases[] = {
        {"American on a German desktop", german, {"3/5/2026 5:04:09 PM", "12/18/2026 1:04:09 AM"},
         {stamp(3, 5, 17), stamp(12, 18, 1)}},
        {"British on an American desktop", english, {"05/03/2026 17:04:09", "13/03/2026 08:04:09"},
         {stamp(3, 5, 17), stamp(3, 13, 8)}},
        {"German on a British desktop, a midnight and a bad stamp among them", british,
         {"18.12.2026 01:04:09", "Invalid", "", "19.12.2026"},
         {stamp(12, 18, 1), std::nullopt, std::nullopt, platform::EncodeDateTime(2026, 12, 19)}},
        {"the desktop's own format first", british, {"05/03/2026 17:04:09"}, {stamp(3, 5, 17)}},
        {"ISO 8601 among them", german, {"2026-03-05 17:04:09", "2026-12-19", "18.12.2026 01:04:09"},
         {stamp(3, 5, 17), platform::EncodeDateTime(2026, 12, 19), stamp(12, 18, 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray rows{QJsonArray{QStringLiteral("Seq"), QStringLiteral("Timestamp")}};
        for (const QString &text : c.texts)
            rows.append(QJsonArray{QStringLiteral("1"), text});
        const QString path = folder.filePath(QStringLiteral("old.tvar"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is put together by hand, so that it holds the stamps exactly as another desktop
        // wrote them.
        out.write(QJsonDocument(QJsonObject{{"format", "KorrinGrid"}, {"version", 1}, {"columns", 2}, {"rows", rows}}).toJson());
        out.close();

        // The region changes only now, after the file is written, and holds for both the load and
        // the expected texts below.
        const testsupport::DefaultLocale desktop(c.desktop);
        KAdvColumnGrid loaded;
        loaded.AddColumn(QStringLiteral("colSeq"), QStringLiteral("Seq"));
        loaded.AddColumn(QStringLiteral("colTS"), QStringLiteral("Timestamp"));
        // The file names no key kinds, so the column has to be marked as date-times before the
        // load.
        loaded.Column(1).Key = TKeyKind::DateTime;
        loaded.LoadFromFile(path, 2);
        ASSERT_EQ(loaded.RowCount(), c.texts.size() + 1);
        for (int row = 1; row < loaded.RowCount(); ++row) {
            const auto &expected = c.stamps[static_cast<size_t>(row - 1)];
            // A stamp that was read is shown in the present desktop's format, whatever format the
            // file used.
            EXPECT_EQ(loaded.Cells(1, row), expected ? platform::DateTimeToStr(*expected) : c.texts[row - 1]) << row;
        }
    }
}

TEST_F(GridTest, CsvAndSpreadsheetHoldTheRowsAndColumnsShown)
{
    Fill({"Seq", "Hidden", "Value"}, {{"1", "h", "1.5"}, {"2", "h", "a,b"}, {"3", "h", " \"q\" "}});
    grid->Column(0).Key = TKeyKind::Number;
    // One column is hidden and, through the filter, one row, so both exports must leave out
    // "Hidden" and the row with 1.
    grid->setColumnHidden(1, true);
    grid->SetFilterActive(true);
    grid->SetFilter(0, QStringLiteral(">1"));

    const QString csv = folder.filePath(QStringLiteral("events.csv"));
    grid->SaveToCSV(csv);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark and ends its lines with CR LF. A comma or a
    // quote puts the field in quotes, with inner quotes doubled, and the outer blanks are kept.
    EXPECT_EQ(csvFile.readAll(), QByteArray("\xEF\xBB\xBFSeq,Value\r\n2,\"a,b\"\r\n3,\" \"\"q\"\" \"\r\n"));

    const QString xls = folder.filePath(QStringLiteral("archive.xls"));
    grid->SaveToXLS(xls);
    QFile xlsFile(xls);
    ASSERT_TRUE(xlsFile.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xlsFile);
    std::vector<QStringList> rows;
    QStringList types;
    // A Row element opens a new list and each Data element adds its text to the latest one, with
    // its type noted alongside.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Row"))
            rows.emplace_back();
        else if (reader.name() == QLatin1String("Data")) {
            types << reader.attributes().value(QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"),
                                               QStringLiteral("Type")).toString();
            rows.back() << reader.readElementText();
        }
    }
    ASSERT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"Seq", "Value"}));
    EXPECT_EQ(rows[1], (QStringList{"2", "a,b"}));
    EXPECT_EQ(rows[2], (QStringList{"3", " \"q\" "}));
    // The type follows the column's key, not the look of the text: titles are strings, Seq is
    // marked as numbers, and Value has no key and stays text.
    EXPECT_EQ(types, (QStringList{"String", "String", "Number", "String", "Number", "String"}));

    EXPECT_THROW(grid->SaveToCSV(folder.filePath(QStringLiteral("no/dir/x.csv"))), std::runtime_error);
}

// Python's csv module and XML parser read what a spreadsheet would: cells typed by their
// column, formulas kept as text, no empty row at the end, and the regional date-times the
// grid shows written the same in every region (ISO 8601 in the CSV).
TEST_F(GridTest, ExportsReadBackInPythonTypedByColumnAndWithoutFormulas)
{
    Fill({"Seq", "Timestamp", "Code", "Value", "Note"},
         {{"1", "", "00123", "1.5", "=1+2"},
          {"2", "Invalid", "-5", "", "Zürich, \"Süd\""},
          {"3", "", "+41", "n/a", "@SUM(A1)"},
          {"", "", "", "", ""}});  // the empty row a table keeps for the next entry
    // Code is left without a key on purpose: "00123", "-5" and "+41" must stay texts, or the
    // leading zeros and the plus sign would be lost.
    grid->Column(0).Key = TKeyKind::Number;
    grid->Column(1).Key = TKeyKind::DateTime;
    grid->Column(3).Key = TKeyKind::Number;
    // Both regions are held to the same expected rows, which is what shows that the exports do not
    // depend on the region.
    for (const QLocale &region : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        const testsupport::DefaultLocale pinned(region);
        SCOPED_TRACE(region.name().toStdString());
        // The date-time as the grid shows it in the region.
        const QString when = platform::DateTimeToStr(platform::EncodeDateTime(2031, 1, 2, 10, 15, 7));
        // Written anew in each pass, because the text set under the previous region is in that
        // region's format.
        grid->SetCells(1, 1, when);
        grid->SetCells(1, 3, when);

        const QString csv = folder.filePath(QStringLiteral("events.csv"));
        grid->SaveToCSV(csv);
        QFile csvFile(csv);
        ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
        EXPECT_TRUE(csvFile.readAll().startsWith("\xEF\xBB\xBF"));
        const testsupport::PythonRead csvRead = testsupport::ReadCsvWithPython(csv);
        ASSERT_TRUE(csvRead.error.isEmpty()) << csvRead.error.toStdString();
        // CSV has no cell types, so a text starting with "=" or "@" gets an apostrophe in front to
        // keep a spreadsheet from running it. The signed texts "-5" and "+41" go out unchanged,
        // and the empty last row is gone.
        const QJsonArray expectedCsv = QJsonDocument::fromJson(QByteArray(R"json([
            ["Seq", "Timestamp", "Code", "Value", "Note"],
            ["1", "2031-01-02 10:15:07", "00123", "1.5", "'=1+2"],
            ["2", "Invalid", "-5", "", "Zürich, \"Süd\""],
            ["3", "2031-01-02 10:15:07", "+41", "n/a", "'@SUM(A1)"]])json")).array();
        EXPECT_EQ(csvRead.rows, expectedCsv) << QJsonDocument(csvRead.rows).toJson().toStdString();

        const QString xls = folder.filePath(QStringLiteral("events.xls"));
        grid->SaveToXLS(xls);
        const testsupport::PythonRead xlsRead = testsupport::ReadSpreadsheetWithPython(xls);
        ASSERT_TRUE(xlsRead.error.isEmpty()) << xlsRead.error.toStdString();
        // Each cell is its type, its value and a third entry set only for date-times. The type
        // already marks "=1+2" as text, so no apostrophe is needed here. In the Number column
        // "n/a" falls back to a string, and the empty cell has no type or value.
        const QJsonArray expectedXls = QJsonDocument::fromJson(QByteArray(R"json([
            [["String", "Seq", null], ["String", "Timestamp", null], ["String", "Code", null], ["String", "Value", null],
             ["String", "Note", null]],
            [["Number", 1, null], ["DateTime", "2031-01-02 10:15:07", "DateTime"], ["String", "00123", null],
             ["Number", 1.5, null], ["String", "=1+2", null]],
            [["Number", 2, null], ["String", "Invalid", null], ["String", "-5", null], ["", null, null],
             ["String", "Zürich, \"Süd\"", null]],
            [["Number", 3, null], ["DateTime", "2031-01-02 10:15:07", "DateTime"], ["String", "+41", null],
             ["String", "n/a", null], ["String", "@SUM(A1)", null]]])json")).array();
        EXPECT_EQ(xlsRead.rows, expectedXls) << QJsonDocument(xlsRead.rows).toJson().toStdString();
    }
}

TEST_F(GridTest, ColumnWidthsLiveInTheRegistryRowsMoveAndTicksShowTheirTexts)
{
    Fill({"A", "B"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}});
    // The key names where the widths are kept, so it has to be set before the resize for that to
    // be stored.
    grid->SetColumnSizeKey(QStringLiteral("BRH530"), QStringLiteral("ArchReader"));
    grid->setColumnWidth(1, 133);  // a user's resize is stored at once
    EXPECT_EQ(platform::RegistryIni(QStringLiteral("BRH530")).ReadInteger(QStringLiteral("ArchReader"),
                                                                           QStringLiteral("Col1")),
              133);
    KAdvColumnGrid other;
    other.AddColumn(QStringLiteral("A"), QStringLiteral("A"));
    other.AddColumn(QStringLiteral("B"), QStringLiteral("B"));
    other.SetColumnSizeKey(QStringLiteral("BRH530"), QStringLiteral("ArchReader"));
    // The second grid shares only the key with the first, so the 133 it gets has travelled through
    // the stored settings.
    other.LoadColumnSizes();
    EXPECT_EQ(other.columnWidth(1), 133);

    grid->Column(1).CheckTrue = QStringLiteral("Y");
    grid->Column(1).CheckFalse = QStringLiteral("N");
    grid->AddCheckBox(1, 3, true);
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("Y"));
    grid->SetCheckBoxState(1, 3, false);
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("N"));

    // Row 3 moves to row 1 and the rows between slide down, giving 3, 1, 2. The tick moves with
    // its row, so "N" is now in row 1 and "x" in row 2.
    grid->MoveRow(3, 1);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("3"));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("N"));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("x"));
    grid->MoveRow(0, 2);  // the title row stays where it is
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("A"));
}

// Rows held by a page: read only for the rows drawn or asked for, never copied by an emptying.
class CountingRows : public TGridRows {
public:
    explicit CountingRows(int count) : count_(count) {}
    int Count() const override { return count_; }
    QString Text(int column, int row) const override
    {
        // Counts text reads only. Key leaves the counter alone, which lets the test tell comparing
        // keys from reading texts.
        ++reads;
        return column == 0 ? QString::number(row % 7) : QStringLiteral("r%1").arg(row);
    }
    // Column 0 offers a number to compare by; for the other column false says there is none. Rows
    // count from 0 here, so source row 0 is grid row 1.
    bool Key(int column, int row, double &key) const override
    {
        if (column != 0)
            return false;
        key = row % 7;
        return true;
    }
    mutable int reads = 0;

private:
    int count_;
};

TEST_F(GridTest, RowsHeldElsewhereFilterAndSortByTheirKeysAndEmptyWithoutACopy)
{
    grid->AddColumn("Number", "Number");
    grid->AddColumn("Name", "Name");
    grid->Column(0).Key = TKeyKind::Number;
    // The keys run 0 to 6 over and over, so 70000 rows hold each of them exactly 10000 times.
    // ">=5" therefore keeps the 5s and 6s, 20000 rows.
    auto rows = std::make_shared<CountingRows>(70000);
    grid->SetRows(rows);
    EXPECT_EQ(grid->RowCount(), 70001);
    grid->SetFilterActive(true);
    grid->SetFilter(0, ">=5");
    EXPECT_EQ(grid->ShownRowCount(), 20000);
    EXPECT_EQ(rows->reads, 0);  // the filter compared keys, not texts
    grid->SortByColumn(0, Qt::DescendingOrder);
    // DataRow turns a shown position into a data row, and ShownRow turns it back. Descending, the
    // 10000 sixes come first, starting with source row 6, so position 10001 is the first 5, source
    // row 5.
    EXPECT_EQ(grid->Cells(1, grid->DataRow(1)), "r6");      // the first 6, fill order kept among equals
    EXPECT_EQ(grid->Cells(1, grid->DataRow(10001)), "r5");  // then the 5s
    EXPECT_EQ(grid->ShownRow(grid->DataRow(10001)), 10001);
    EXPECT_FALSE(grid->RowVisible(1));  // row 0 of the source holds 0
    // The Cells calls above read texts, so the count starts again before the emptying.
    rows->reads = 0;
    grid->SetRowCount(1);
    EXPECT_EQ(rows->reads, 0);
    EXPECT_EQ(grid->RowCount(), 1);

    // The grid's own cells sort as numbers where they are numbers, texts after them.
    Fill({}, {});
    // The ">=5" on column 0 would otherwise still apply to the new rows, whose cells in that
    // column stay empty.
    grid->SetFilter(0, "");
    grid->SetRowCount(6);  // the title row and five rows
    const QStringList texts{"10", "b", "9", "A", "9.5"};
    for (int r = 0; r < 5; ++r)
        grid->SetCells(1, r + 1, texts[r]);
    // Ascending by default. As plain text "10" would come before "9"; by value the numbers run 9,
    // 9.5, 10, and the letters follow.
    grid->SortByColumn(1);
    QStringList sorted;
    for (int shown = 1; shown <= grid->ShownRowCount(); ++shown)
        sorted << grid->Cells(1, grid->DataRow(shown));
    EXPECT_EQ(sorted, (QStringList{"9", "9.5", "10", "A", "b"}));
}

// The title of a column with filter entries carries an arrow at its right end, drawn in the
// title's colour, and in blue while a condition of its own hides rows.
TEST_F(GridTest, TheFilterArrowShowsOnFilterColumnsAndTurnsBlueWhileItFilters)
{
    Fill({"Seq", "Log Name", "Timestamp"}, {{"1", "Log 1", "2024-03-05 10:00:00"}, {"2", "Log 2", "2024-03-05 10:05:00"}});
    grid->Column(1).FilterItems = {{"[All]", "*"}, {"Log 1", "=Log 1"}};
    grid->resize(420, 120);
    for (int column = 0; column < 3; ++column)
        grid->setColumnWidth(column, 130);  // the titles stand clear of the arrows
    grid->show();
    QHeaderView *titles = grid->horizontalHeader();
    // Pixels of the colour at the right end of a column's title, across its middle.
    const auto arrowPixels = [&](const testsupport::Picture &shot, int column, const QColor &colour) {
        // The last pixel of the title. The scan covers the 15 pixels left of it, short of the very
        // edge, on five lines around the middle, so at most 75 pixels can match.
        const int right = titles->sectionViewportPosition(column) + titles->sectionSize(column) - 1;
        int count = 0;
        for (int y = titles->height() / 2 - 2; y <= titles->height() / 2 + 2; ++y)
            for (int x = right - 16; x < right - 1; ++x)
                count += shot.ColourAt(titles->viewport(), QPoint(x, y)) == colour ? 1 : 0;
        return count;
    };
    const QColor ink = titles->palette().color(QPalette::ButtonText), blue(0, 0, 255);

    const testsupport::Picture all(grid, QStringLiteral("column_grid.png"));
    ASSERT_TRUE(all.Saved());
    // More than five matching pixels are enough: the test asks for an arrow in that colour, not
    // for an exact shape.
    EXPECT_GT(arrowPixels(all, 1, ink), 5);
    EXPECT_EQ(arrowPixels(all, 1, blue), 0);
    // The columns without filter entries are the control: no ink at their right ends shows that
    // the titles' own letters do not reach the scanned area.
    for (int column : {0, 2})
        EXPECT_EQ(arrowPixels(all, column, ink), 0) << column;

    grid->SetFilterActive(true);
    grid->SetFilter(1, QStringLiteral("=Log 1"));
    // Makes sure the condition really hides a row before the colour is checked, as the arrow turns
    // blue only then.
    ASSERT_EQ(grid->ShownRowCount(), 1);
    const testsupport::Picture filtered(grid, QStringLiteral("column_grid_filtered.png"));
    EXPECT_GT(arrowPixels(filtered, 1, blue), 5);
    EXPECT_EQ(arrowPixels(filtered, 1, ink), 0);
}

} // namespace
