// The analyzer's memories as a user meets them against an analyzer whose log and event
// memories have fixed sizes: the Events page shows a few events using a small part of the
// event memory, and once the analyzer has run long enough to overwrite its oldest events the
// memory reads full and lists only the newest; the archive is read from the whole log
// memory, and the log setup counts the records that memory holds.
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "logs/archiveviewer.h"
#include "logs/frmaudit.h"
#include "logs/logfrm.h"
#include "platform/convert.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "support/clicktab.h"

namespace programtest {
namespace {

// The percentage the page shows, without its '%'.
double Percent(const TfrmAudit &page)
{
    QString text = page.labPercent->text();
    EXPECT_TRUE(text.endsWith(u'%')) << text.toStdString();
    text.chop(1);
    return text.toDouble();
}

TEST_F(ProgramTest, EventsPageShowsTheShareOfTheEventMemoryInUse)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Events));
    auto *events = dynamic_cast<TfrmAudit *>(Page(page::Events));
    ASSERT_TRUE(events);

    // The power-up and 30 runs: 31 records of ten bytes and a few escapes, in 16 KB.
    const double used = static_cast<double>(model.eventMemory.size());
    ASSERT_GE(used, 310.0);
    QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);
    EXPECT_EQ(events->gridAudit->RowCount(), 33);  // title, 31 events, the empty last row
    EXPECT_NEAR(Percent(*events), 100.0 * used / 16384.0, 0.01);
    EXPECT_EQ(events->gridAudit->Cells(2, 1).toStdString(), "Power Up");
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(u'\n').toStdString();

    // Three hours of runs fill the memory; the oldest events, the power-up first, give way.
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    life.Tick(3 * 3600);
    ASSERT_GT(life.RunsCompleted(), 1700);
    QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);
    const int listed = events->gridAudit->RowCount() - 2;
    EXPECT_GT(listed, 1500);
    EXPECT_LT(listed, 1639);  // no more than 16 KB of ten-byte records
    EXPECT_GT(Percent(*events), 99.9);
    EXPECT_EQ(events->gridAudit->Cells(2, 1).toStdString(), "Run initiated");
    // The newest event listed is the last run's, which ended within the last run time.
    QStringList lastRun;
    for (int s = 0; s <= sim::LiveRun::kRunSeconds; ++s)
        lastRun << platform::DateTimeToStr(platform::QDateTimeToDateTime(life.Now().addSecs(-s)));
    EXPECT_TRUE(lastRun.contains(events->gridAudit->Cells(1, listed))) << events->gridAudit->Cells(1, listed).toStdString();
}

TEST_F(ProgramTest, ArchiveReadsTheWholeLogMemoryAndLogSetupCountsOnItsSize)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Archive));
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);

    dialogs->PushCancel();  // the offer to save the archive
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);
    int blocks = 0;
    for (const sim::RecordedRequest &r : analyzer.Requests())
        blocks += static_cast<uint8_t>(r.block[1]) == 0x28;
    EXPECT_EQ(blocks, 164);  // 32 KB, erased past the records
    EXPECT_EQ(archive->LogRecordNum->text().toStdString(), "30");  // the half hour of runs, no more

    // The first log's records of the analysis cycle's size fill 32 KB: far more than the
    // 30 recorded so far.
    QString records;
    // Reads the form's counter once the form has read the configuration and counted, then
    // closes it (after five seconds at the latest, so that a form that never counts fails).
    QTimer poll;
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++polls < 500 && (!LogFrm()->isVisible() || LogFrm()->RecordLabels[0]->text() == QLatin1String("000000")))
            return;
        poll.stop();
        records = LogFrm()->RecordLabels[0]->text();
        LogFrm()->close();
    });
    poll.start(10);
    QTest::mouseClick(archive->btnLogSetup, Qt::LeftButton);
    EXPECT_GT(records.toInt(), 1000) << records.toStdString();
    EXPECT_LT(records.toInt(), 32768 / 10) << records.toStdString();

    // Four hours of runs overfill the memory: the archive holds the newest records it has
    // room for, every one whole.
    sim::LiveRun life(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    life.Tick(4 * 3600);
    dialogs->PushCancel();
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);
    const int held = archive->LogRecordNum->text().toInt();
    EXPECT_GT(held, 1000);
    EXPECT_LT(held, life.RunsCompleted());
    EXPECT_GE(held, records.toInt() * 9 / 10);  // what the log setup promised, near enough
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(u'\n').toStdString();
}

} // namespace
} // namespace programtest
