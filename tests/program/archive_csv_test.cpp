// The archive page's CSV exports as a user makes them, and with the configuration file as
// written on a comma-decimal desktop: the archive downloaded from the
// analyzer, a right click on the archive grid, "Save as Legal CSV" or "Save as Packet CSV"
// from its menu, a file name, the columns ticked in "CSV File Configuration" and "Save && Exit"
// clicked. Python's csv module reads the files back. The packet export first, so that the
// legal file after it shows the archive unchanged; closing the chooser otherwise writes nothing.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include "commands/logdb.h"
#include "platform/convert.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "shell/smallforms.h"
#include "support/clicktab.h"
#include "support/commalocale.h"
#include "support/pythonreader.h"
#include "support/toolbar.h"
#include "support/whenshown.h"

namespace programtest {
namespace {

constexpr TDbId kPurgeTime = 10;  // an unsigned 16-bit point: two bytes in a log frame

class ArchiveCsvTest : public ProgramTest {
protected:
    // The analyzer's second log records the purge time; three of its records fall between
    // the first log's once-a-minute records (09:00 to 09:29), at 09:05:30, 09:15:30 and
    // 09:25:30, with the values 101, 102 and 103.
    void SecondLog()
    {
        LogConfigEntry &log = model.logConfig[1];
        log.Enable = 1;
        log.ParametersInLog = 2;
        log.Rosetta[0] = LogConfigEntry::kTimeStampPointId;
        log.Rosetta[1] = kPurgeTime;
        for (int i = 0; i < 3; ++i) {
            const uint32_t token =
                platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 17, 9, 5 + 10 * i, 30));
            model.AppendLog(sim::AnalyzerModel::LogFrame(log.LogIDCode, token, {static_cast<uint8_t>(101 + i), 0}));
        }
    }
    // A right click on the middle of the archive grid; answers the menu it opened.
    QMenu *RightClickGrid(TfraArchiveViewer *archive)
    {
        return RightClick(archive->gridArchive, archive->popArchGrid) ? archive->popArchGrid : nullptr;
    }
    bool ChooseFromGridMenu(TfraArchiveViewer *archive, const char *text)
    {
        return ChooseFromMenu(archive->gridArchive, archive->popArchGrid, text);
    }
    // The page's rows of a log: each the time and value texts as the grid shows them.
    static QList<QStringList> PageRows(TfraArchiveViewer *archive, int log)
    {
        archive->cbArchiveDropDown();
        const int item = archive->cbArchive->findData(log);
        archive->cbArchive->setCurrentIndex(item);
        archive->cbArchiveSelect(item);
        KAdvColumnGrid *grid = archive->gridArchive;
        QList<QStringList> rows;
        for (int row = 1; row < grid->RowCount(); ++row) {
            QStringList cells{grid->Cells(2, row)};
            for (int c = TfraArchiveViewer::kFirstValueColumn; c < grid->ColCount(); ++c)
                if (!grid->Cells(c, 0).isEmpty())
                    cells << grid->Cells(c, row);
            rows << cells;
        }
        return rows;
    }
    static QList<QStringList> Strings(const QJsonArray &rows)
    {
        QList<QStringList> out;
        for (const QJsonValue &row : rows) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            out << cells;
        }
        return out;
    }
    // The questions asked since `from`: only the save dialog, for a CSV file.
    void ExpectOnlyTheSaveDialog(size_t from) const
    {
        const auto &records = dialogs->Records();
        ASSERT_EQ(records.size(), from + 1);
        EXPECT_EQ(records.back().kind, platform::ScriptedDialogService::Kind::Save);
        EXPECT_EQ(records.back().file.Filter, QStringLiteral("CSV File (*.csv)|*.CSV"));
    }
    // The CSV's time stamp of a record of the analyzer's morning, 09:mm:ss: ISO 8601 in
    // every region, whatever the page shows.
    static QString Stamp(int minute, int second)
    {
        return QStringLiteral("2026-12-17 09:%1:%2").arg(minute, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'));
    }
    static std::string Show(const QList<QStringList> &rows)
    {
        std::string out;
        for (const QStringList &row : rows)
            out += row.join(u'|').toStdString() + "\n";
        return out;
    }

    QTemporaryDir dir;
};

TEST_F(ArchiveCsvTest, BothMenuItemsWriteTheChosenColumnsOfTheDownloadedArchive)
{
    Logon();
    SecondLog();
    TfraArchiveViewer *archive = DownloadArchive();
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->LogRecordNum->text(), QStringLiteral("30"));
    const QList<QStringList> first = PageRows(archive, 0);   // time, sample, sensor mV, run counter
    const QList<QStringList> second = PageRows(archive, 1);  // time, purge time
    ASSERT_EQ(first.size(), 30);
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0][1], QStringLiteral("101"));
    for (int k = 1; k < 30; ++k)  // each run counted, so a row out of place shows
        EXPECT_EQ(first[k][3].toInt(), first[k - 1][3].toInt() + 1) << k;
    DataBase *db = DataBase::Instance();
    auto name = [db](TDbId id) { return QString::fromStdString(db->GetDescription(id)); };

    // Packet: the sensor reading unticked; one row per record of the busier first log, the
    // second log's cells filled from its nearest later record (none after 09:25:30).
    const QString packet = dir.filePath(QStringLiteral("packet.csv"));
    size_t asked = dialogs->Records().size();
    dialogs->PushFile(packet);
    QStringList offered;
    testsupport::WhenShown<TfmCSVConfig> untickSensor([&offered](TfmCSVConfig *chooser) {
        KAdvColumnGrid *grid = chooser->AdvColGridCSVConfig;
        for (int row = 1; row < grid->RowCount(); ++row)
            offered << grid->Cells(0, row);
        const QModelIndex sensor = grid->model()->index(1, 1);  // row 0 is the title row
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(sensor).center());
        QTest::keyClick(grid->viewport(), Qt::Key_Space);
        QTest::mouseClick(chooser->SaveExit, Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseFromGridMenu(archive, "Save as Packet CSV"));
    EXPECT_TRUE(untickSensor.Done());
    ExpectOnlyTheSaveDialog(asked);
    EXPECT_EQ(offered.join(u'|').toStdString(),
              QStringList({name(sim::LiveRun::kLastSample), name(sim::LiveRun::kSensorMv),
                           name(sim::LiveRun::kRunCounter), name(kPurgeTime)})
                  .join(u'|')
                  .toStdString());

    QList<QStringList> expected{{QStringLiteral("TimeStamp"), name(sim::LiveRun::kLastSample),
                                 name(sim::LiveRun::kRunCounter), name(kPurgeTime)}};
    for (int k = 0; k < 30; ++k)
        expected << QStringList{Stamp(k, 0), first[k][1], first[k][3], k < 26 ? second[(k + 4) / 10][1] : QString()};
    testsupport::PythonRead read = testsupport::ReadCsvWithPython(packet);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(Show(Strings(read.rows)), Show(expected));

    // Legal: every column, one row per record in time order, the other log's cells empty
    // (the packet export filled only its own copies).
    const QString legal = dir.filePath(QStringLiteral("legal.csv"));
    asked = dialogs->Records().size();
    dialogs->PushFile(legal);
    testsupport::WhenShown<TfmCSVConfig> saveAll(
        [](TfmCSVConfig *chooser) { QTest::mouseClick(chooser->SaveExit, Qt::LeftButton); });
    QMenu *menu = RightClickGrid(archive);
    ASSERT_TRUE(menu);
    QAction *legalItem = MenuItem(menu, "Save as Legal CSV");
    ASSERT_TRUE(legalItem);
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != legalItem; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(saveAll.Done());
    ExpectOnlyTheSaveDialog(asked);

    expected = {{QStringLiteral("TimeStamp"), name(sim::LiveRun::kLastSample), name(sim::LiveRun::kSensorMv),
                 name(sim::LiveRun::kRunCounter), name(kPurgeTime)}};
    for (int k = 0; k < 30; ++k) {
        expected << (QStringList{Stamp(k, 0)} + first[k].mid(1) + QStringList{QString()});
        if (k == 5 || k == 15 || k == 25)  // the second log's record half a minute later
            expected << QStringList{Stamp(k, 30), {}, {}, {}, second[k / 10][1]};
    }
    read = testsupport::ReadCsvWithPython(legal);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(Show(Strings(read.rows)), Show(expected));

    // The chooser closed with Escape: the export ends before the file is touched.
    QFile written(legal);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();
    asked = dialogs->Records().size();
    dialogs->PushFile(legal);
    testsupport::WhenShown<TfmCSVConfig> escape([](TfmCSVConfig *chooser) {
        QTest::keyClick(chooser->focusWidget() ? chooser->focusWidget() : chooser, Qt::Key_Escape);
    });
    ASSERT_TRUE(ChooseFromGridMenu(archive, "Save as Legal CSV"));
    EXPECT_TRUE(escape.Done());
    EXPECT_FALSE(fmCSVConfig()->isVisible());
    ExpectOnlyTheSaveDialog(asked);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), before);
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(u'\n').toStdString();
}

// On a German desktop (a comma as decimal point, dates day first) the CSV export and the
// configuration file hold ISO 8601 time stamps and '.' as decimal point, as Python's csv
// module and XML parser read them: the files read the same on a desktop of any region.
TEST_F(ArchiveCsvTest, OnACommaDecimalDesktopTheFilesHoldIsoTimeStampsAndPointDecimals)
{
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.Ok()) << "no comma-decimal locale (the locales package and localedef make one)";
    // A setting with a fraction, for the configuration file: the first persistent float point.
    DataBase *db = DataBase::Instance();
    TDbId setting = 0;
    for (int n = 0; n < db->GetPointCount() && setting == 0; ++n) {
        const DatabasePoint *point = db->PointAt(n);
        if ((point->GetUsage() & 0x04) && db->GetPointType(point->GetId()) == 0)
            setting = point->GetId();
    }
    ASSERT_NE(setting, 0);
    sim::SetPointNumber(model, setting, 12.375);
    Logon();
    TfraArchiveViewer *archive = DownloadArchive();
    ASSERT_TRUE(archive);

    const QString csv = dir.filePath(QStringLiteral("german.csv"));
    dialogs->PushFile(csv);
    testsupport::WhenShown<TfmCSVConfig> saveAll(
        [](TfmCSVConfig *chooser) { QTest::mouseClick(chooser->SaveExit, Qt::LeftButton); });
    ASSERT_TRUE(ChooseFromGridMenu(archive, "Save as Legal CSV"));
    ASSERT_TRUE(saveAll.Done());
    const testsupport::PythonRead rows = testsupport::ReadCsvWithPython(csv);
    ASSERT_TRUE(rows.error.isEmpty()) << rows.error.toStdString();
    const QList<QStringList> cells = Strings(rows.rows);
    ASSERT_EQ(cells.size(), 31) << Show(cells);  // the heading and thirty runs
    const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    int fractions = 0;
    for (int k = 0; k < 30; ++k) {
        const QStringList &row = cells[k + 1];
        ASSERT_EQ(row.size(), 4) << Show(cells);
        EXPECT_EQ(row[0].toStdString(), Stamp(k, 0).toStdString());
        for (int c = 1; c < row.size(); ++c)
            EXPECT_TRUE(number.match(row[c]).hasMatch()) << row[c].toStdString();
        fractions += row[1].contains(QLatin1Char('.'));
    }
    EXPECT_GT(fractions, 0) << Show(cells);  // the sample results have decimals

    const QString cfg = dir.filePath(QStringLiteral("german.cfg"));
    dialogs->PushFile(cfg);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnSaveAs"))));
    const testsupport::PythonRead elements = testsupport::ReadXmlWithPython(cfg);
    ASSERT_TRUE(elements.error.isEmpty()) << elements.error.toStdString();
    ASSERT_FALSE(elements.rows.isEmpty());
    const QJsonArray root = elements.rows[0].toArray();
    EXPECT_EQ(root[0].toString(), QStringLiteral("ConfigurationDatabase"));
    const QString time = root[1].toObject()[QStringLiteral("Time")].toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch())
        << time.toStdString();
    QString value;
    for (const QJsonValue &element : elements.rows) {
        const QJsonObject attributes = element.toArray()[1].toObject();
        if (element.toArray()[0].toString() == QLatin1String("Point")
            && attributes[QStringLiteral("UniqueId")].toString() == QString::number(setting))
            value = attributes[QStringLiteral("Value")].toString();
    }
    EXPECT_EQ(value.toStdString(), "12.375");
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(u'\n').toStdString();
}

} // namespace
} // namespace programtest
