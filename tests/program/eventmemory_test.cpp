// The Events page's memory usage as a user reads it against an analyzer whose event memory
// has a fixed size: a few events use a small part of it, and once the analyzer has run long
// enough to overwrite its oldest events the memory reads full and lists only the newest.
#include <QDateTime>
#include <QLabel>
#include <QToolButton>

#include "logs/frmaudit.h"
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

} // namespace
} // namespace programtest
