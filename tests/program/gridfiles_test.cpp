// The program's tables: their column titles shown whole.
#include <QHeaderView>
#include <QStyle>

#include "logs/frmaudit.h"
#include "platform/convert.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "support/clicktab.h"

namespace programtest {
namespace {

class GridFilesTest : public ProgramTest {};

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

} // namespace
} // namespace programtest
