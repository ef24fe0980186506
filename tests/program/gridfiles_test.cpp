// The program's tables: their column titles shown whole, and their grid files as they travel
// between desktops of different regions: the Archive table and the Events list saved with
// "Save to File" from their menus on a German desktop, read back by Python's json module,
// loaded with "Load from File" on an English desktop and exported with "Save as XLS"; and a
// grid file of an earlier version, which held the German desktop's date text.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>

#include "logs/frmaudit.h"
#include "platform/convert.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "support/clicktab.h"
#include "support/commalocale.h"
#include "support/defaultlocale.h"
#include "support/pythonreader.h"

namespace programtest {
namespace {

// A table of a page with its grid file.
struct Table {
    const char *name;
    int page;
    KAdvColumnGrid *grid;
    QMenu *menu;
    int stamps;  // the Timestamp column
    QString file;
};

// A list of texts in a test's message.
std::string Joined(const QStringList &texts) { return texts.join(QLatin1Char('|')).toStdString(); }

class GridFilesTest : public ProgramTest {
protected:
    // The data rows' texts of a column, as the table shows them.
    static QStringList Shown(const Table &table)
    {
        QStringList texts;
        for (int row = 1; row < table.grid->RowCount(); ++row)
            texts << table.grid->Cells(table.stamps, row);
        while (!texts.isEmpty() && texts.back().isEmpty())  // the empty row kept for an entry
            texts.removeLast();
        return texts;
    }
    // Saves or loads the table's grid file through its menu.
    bool Choose(const Table &table, const char *item, const QString &file)
    {
        if (!testsupport::ClickTab(table.page))
            return false;
        dialogs->PushFile(file);
        return ChooseFromMenu(table.grid, table.menu, item);
    }
    // A column of rows as Python read them (the title row left out).
    static QStringList Cells(const QJsonArray &rows, int column)
    {
        QStringList texts;
        for (qsizetype r = 1; r < rows.size(); ++r)
            texts << rows[r].toArray().at(column).toString();
        while (!texts.isEmpty() && texts.back().isEmpty())
            texts.removeLast();
        return texts;
    }
    // The Timestamp column of the table's spreadsheet export as Python read it: each cell's
    // type and value.
    QStringList Exported(const Table &table, int column)
    {
        const QString xls = dir.filePath(QStringLiteral("%1.xls").arg(QLatin1String(table.name)));
        if (!Choose(table, "Save as XLS", xls))
            return {QStringLiteral("no menu item")};
        const testsupport::PythonRead read = testsupport::ReadSpreadsheetWithPython(xls);
        if (!read.error.isEmpty())
            return {read.error};
        QStringList cells;
        for (qsizetype r = 1; r < read.rows.size(); ++r) {
            const QJsonArray cell = read.rows[r].toArray().at(column).toArray();
            if (!cell.at(1).isNull())
                cells << cell.at(0).toString() + QLatin1Char(' ') + cell.at(1).toString();
        }
        return cells;
    }

    QTemporaryDir dir;
};

// Every column of the tables is wide enough for its centred title, its margins and the
// filter arrow on its right: "Total Run Counter" shows whole, not as "tal Run Count".
TEST_F(GridFilesTest, EveryTableShowsItsColumnTitlesWhole)
{
    model.GenerateEventMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1, 6, 30)), 5);
    Logon();
    ASSERT_TRUE(DownloadArchive());
    ASSERT_TRUE(testsupport::ClickTab(page::Events));
    QTest::mouseClick(dynamic_cast<TfrmAudit *>(Page(page::Events))->btnReadAudit, Qt::LeftButton);
    int titles = 0;
    for (int index : {page::Archive, page::Events}) {
        ASSERT_TRUE(testsupport::ClickTab(index));
        for (KAdvColumnGrid *grid : Page(index)->findChildren<KAdvColumnGrid *>()) {
            if (!grid->isVisible())
                continue;
            QHeaderView *header = grid->horizontalHeader();
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < grid->ColCount(); ++c) {
                const QString title = grid->Cells(c, 0);
                if (title.isEmpty() || grid->isColumnHidden(c))
                    continue;
                // The arrow (12 pixels and 3 of space) on the right of a centred title takes
                // its room on both sides.
                const int arrow = grid->Column(c).FilterItems.empty() ? 0 : 2 * 15;
                EXPECT_GE(grid->columnWidth(c), header->fontMetrics().horizontalAdvance(title) + margins + arrow)
                    << grid->objectName().toStdString() << ": " << title.toStdString();
                ++titles;
            }
        }
    }
    EXPECT_GT(titles, 10);
}

TEST_F(GridFilesTest, TimeStampsAreKeptInIsoAndShownTheWayOfTheDesktopThatLoads)
{
    model.GenerateEventMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1, 6, 30)), 5);
    Logon();
    TfraArchiveViewer *archive = nullptr;
    TfrmAudit *events = nullptr;
    // Reads the archive and the events from the analyzer, as the desktop shows them.
    const auto read = [&] {
        archive = DownloadArchive();
        ASSERT_TRUE(archive);
        ASSERT_TRUE(testsupport::ClickTab(page::Events));
        events = dynamic_cast<TfrmAudit *>(Page(page::Events));
        ASSERT_TRUE(events);
        QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);
    };
    const auto tables = [&] {
        return std::vector<Table>{
            {"archive", page::Archive, archive->gridArchive, archive->popArchGrid, 2, dir.filePath(QStringLiteral("archive.tvar"))},
            {"events", page::Events, events->gridAudit, events->popAuditGrid, 1, dir.filePath(QStringLiteral("events.tvau"))}};
    };
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

    // Saved on a German desktop, each file holds ISO 8601 as Python reads it.
    std::vector<QStringList> saved, shownInGerman;
    {
        testsupport::CommaDecimalLocale german;
        ASSERT_TRUE(german.Ok());
        read();
        ASSERT_TRUE(archive && events);
        for (const Table &table : tables()) {
            SCOPED_TRACE(table.name);
            ASSERT_TRUE(testsupport::ClickTab(table.page));
            shownInGerman.push_back(Shown(table));
            ASSERT_GE(shownInGerman.back().size(), 5);
            QStringList times;  // the archive's rows know their times
            for (int row = 1; row <= shownInGerman.back().size(); ++row)
                if (double key = 0; table.grid->CellKey(table.stamps, row, key))
                    times << platform::DateTimeToIsoStr(key);
            ASSERT_TRUE(Choose(table, "Save to File", table.file));
            const testsupport::PythonRead file = testsupport::ReadGridFileWithPython(table.file);
            ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
            saved.push_back(Cells(file.rows, table.stamps));
            ASSERT_EQ(saved.back().size(), shownInGerman.back().size());
            for (const QString &stamp : saved.back())
                EXPECT_TRUE(iso.match(stamp).hasMatch()) << stamp.toStdString();
            if (!times.isEmpty()) {
                EXPECT_EQ(Joined(saved.back()), Joined(times));
            }
        }
    }

    const testsupport::DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    read();
    ASSERT_TRUE(archive && events);
    for (size_t t = 0; t < 2; ++t) {
        const Table table = tables()[t];
        SCOPED_TRACE(table.name);
        ASSERT_TRUE(testsupport::ClickTab(table.page));
        const QStringList shownInEnglish = Shown(table);
        ASSERT_EQ(shownInEnglish.size(), saved[t].size());
        ASSERT_NE(Joined(shownInEnglish), Joined(shownInGerman[t]));
        QStringList dates;
        for (const QString &stamp : saved[t])
            dates << QStringLiteral("DateTime ") + stamp;

        // Loaded on the English desktop, the table shows them the English way, and its
        // spreadsheet export types them as date-times.
        table.grid->SetRowCount(1);
        ASSERT_TRUE(Choose(table, "Load from File", table.file));
        EXPECT_EQ(Joined(Shown(table)), Joined(shownInEnglish)) << Joined(dialogs->Texts());
        EXPECT_EQ(Joined(Exported(table, table.stamps)), Joined(dates));

        // A file of an earlier version held the German desktop's text: it loads, and its
        // time stamps show the English way too.
        QFile file(table.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        for (qsizetype i = 0; i < saved[t].size(); ++i)
            text.replace(QLatin1Char('"') + saved[t][i] + QLatin1Char('"'), QLatin1Char('"') + shownInGerman[t][i] + QLatin1Char('"'));
        ASSERT_FALSE(text.contains(saved[t].front()));
        QFile old(dir.filePath(QStringLiteral("old-") + QFileInfo(table.file).fileName()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(text.toUtf8());
        old.close();
        table.grid->SetRowCount(1);
        ASSERT_TRUE(Choose(table, "Load from File", old.fileName()));
        EXPECT_EQ(Joined(Shown(table)), Joined(shownInEnglish)) << Joined(dialogs->Texts());
        EXPECT_EQ(Joined(Exported(table, table.stamps)), Joined(dates));
    }
}

// A file that is no grid file of the table is refused with the check it failed on the line
// under "Error opening file ...", on both tables; the table stays as it was.
TEST_F(GridFilesTest, AFileThatIsNoGridFileSaysWhichCheckFailed)
{
    model.GenerateEventMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1, 6, 30)), 5);
    Logon();
    TfraArchiveViewer *archive = DownloadArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(testsupport::ClickTab(page::Events));
    auto *events = dynamic_cast<TfrmAudit *>(Page(page::Events));
    ASSERT_TRUE(events);
    QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);
    const std::vector<Table> tables = {
        {"archive", page::Archive, archive->gridArchive, archive->popArchGrid, 2, dir.filePath(QStringLiteral("bad.tvar"))},
        {"events", page::Events, events->gridAudit, events->popAuditGrid, 1, dir.filePath(QStringLiteral("bad.tvau"))}};
    const std::pair<QByteArray, const char *> files[] = {
        {"nonsense", "is not a grid file: "},
        {R"({"format": "Other", "version": 1})", "is not a grid file: no grid format mark"},
        {R"({"format": "KorrinGrid", "version": 1, "columns": 2, "rows": [["a", "b"]], "checks": []})",
         "holds 2 columns; this table has"},
    };
    for (const Table &table : tables)
        for (const auto &[bytes, reason] : files) {
            SCOPED_TRACE(std::string(table.name) + ": " + bytes.constData());
            {
                QFile file(table.file);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(bytes);
            }
            ASSERT_TRUE(testsupport::ClickTab(table.page));
            const int rows = table.grid->RowCount();
            const size_t from = dialogs->Records().size();
            ASSERT_TRUE(Choose(table, "Load from File", table.file));
            ASSERT_EQ(dialogs->Records().size(), from + 2);  // the file dialog, the box
            const QStringList lines = dialogs->Records().back().text.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 2) << Joined(lines);
            EXPECT_EQ(lines[0], QStringLiteral("Error opening file \"%1\"").arg(table.file));
            EXPECT_TRUE(lines[1].contains(QLatin1String(reason))) << lines[1].toStdString();
            EXPECT_EQ(table.grid->RowCount(), rows);
        }
}

} // namespace
} // namespace programtest
