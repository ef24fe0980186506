// The sequencer and timers pages in the real main window, logged on to the simulated
// analyzer in update mode: showing the tab reads the blocks into the editors, and the
// toolbar's write posts the edits and sends them to the analyzer.
#include <QAction>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

#include "database/database.h"
#include "database/sequencer.h"
#include "database/timerx.h"
#include "livelink.h"
#include "pages/status/sequencereditor.h"
#include "pages/status/sequencingpages.h"
#include "pages/status/timerspage.h"
#include "controls/Kedit.h"
#include "controls/Ktreelist.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "simanalyzer.h"
#include "support/mainwindow_fixture.h"

namespace {

class SequencingInMainWindow : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallSequencingPages();
        Build();
    }
};

} // namespace

TEST_F(SequencingInMainWindow, ShownTabsLoadTheBlocksAndTheWriteSendsTheEdits)
{
    using namespace seqimage;
    model.sequencer[Enable] = 1;
    model.sequencer[Depth] = 2;
    model.sequencer[Automatic + 2] = 0;  // (0, 0), (0, 4): the analyzer has one stream
    model.sequencer[Automatic + 3] = 4;
    model.timers[timerimage::ScheduleHour] = 6;
    Logon();

    auto *sequencer = dynamic_cast<TfrSequencer *>(FrameRegistry::Instance()->Frame(page::Sequencer));
    auto *timers = dynamic_cast<TfrmTimer1 *>(FrameRegistry::Instance()->Frame(page::Timers));
    ASSERT_TRUE(sequencer && timers);
    window->SetActivePage(page::Timers);
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfrmTimer1::kPage);
    EXPECT_EQ(timers->Timer(1)->edHours->text(), QStringLiteral("6"));
    timers->Timer(1)->edHours->setText(QStringLiteral("7"));
    window->tbtnWriteClick();
    EXPECT_EQ(model.timers[timerimage::ScheduleHour], 7);

    window->SetActivePage(page::Sequencer);
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfrSequencer::kPage);
    ASSERT_TRUE(sequencer->Heading(0));
    ASSERT_EQ(sequencer->Heading(0)->childCount(), 2);
    EXPECT_EQ(sequencer->Heading(0)->child(1)->text(0), QStringLiteral("Stream 1:Zero"));
    EXPECT_FALSE(sequencer->ReadOnly());

    // Update mode: the delete is allowed and goes out with the toolbar's write.
    sequencer->EntryList()->setCurrentItem(sequencer->Heading(0)->child(0));
    ASSERT_TRUE(sequencer->tlSequencerKeyDown(Qt::Key_Delete, {}));
    window->tbtnWriteClick();
    EXPECT_EQ(model.sequencer[Depth], 1);
    EXPECT_EQ(model.sequencer[Automatic], 0);
    EXPECT_EQ(model.sequencer[Automatic + 1], 4);
}
