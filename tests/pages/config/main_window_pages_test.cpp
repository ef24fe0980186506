// The configuration pages inside the main window: their tabs, the show protocol reaching
// each page, and the main window as the pages' host.
#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include "commands/linkstate.h"
#include "controls/Kcheckbox.h"
#include "controls/Kstatusbar.h"
#include "database/database.h"
#include "pages/config/analyzerglobal.h"
#include "pages/config/commports.h"
#include "pages/config/configpage.h"
#include "pages/config/configpages.h"
#include "pages/config/output.h"
#include "shell/framereg.h"
#include "support/mainwindow_fixture.h"
#include "support/toolbar.h"

namespace {

using ConfigPagesInMainWindow = testsupport::LiveMainWindow;

TEST_F(ConfigPagesInMainWindow, TabsShowProtocolAndHost)
{
    InstallConfigPages();
    Build();
    FrameRegistry *frames = FrameRegistry::Instance();
    EXPECT_NE(dynamic_cast<TfraAnalyzerGlobal *>(frames->Frame(page::Global)), nullptr);
    EXPECT_NE(frames->Frame(page::InputsDry), nullptr);
    EXPECT_NE(frames->Frame(page::InputsWet), nullptr);
    ASSERT_NE(dynamic_cast<TfraOutput *>(frames->Frame(page::Outputs)), nullptr);

    window->ShowPage(page::Outputs);
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfraOutput::kScanPage);
    EXPECT_TRUE(dialogs->Texts().value(0).startsWith(QStringLiteral("Changing parameters in Outputs Page")));
    ASSERT_NE(dynamic_cast<TfraCommPorts *>(frames->Frame(page::Ports)), nullptr);
    window->ShowPage(page::Ports);
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfraCommPorts::kScanPage);
    window->ShowPage(page::Global);
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), TfraAnalyzerGlobal::kScanPage);

    // The pages see an analyzer only while the link state is on line.
    EXPECT_FALSE(configpage::Host().Connected());
    LinkState::Instance().Set(LinkStatus::LoggingOn);
    EXPECT_FALSE(configpage::Host().Connected());
    LinkState::Instance().Set(LinkStatus::OnLine);
    EXPECT_TRUE(configpage::Host().Connected());

    // The host went with the window.
    window.reset();
    EXPECT_FALSE(configpage::Host().Connected());
}

// The user leaves the program while an alarm's enable box waits for its write: the exit
// cancels the write, which is then no error to tell, and nothing takes it as written: the
// point holds the analyzer's value again, the status line does not say it was written and
// the changes the flash write would confirm do not list it.
TEST_F(ConfigPagesInMainWindow, AWriteTheExitCancelsIsNeitherToldAsAnErrorNorTakenAsWritten)
{
    InstallConfigPages();
    SetValue(11, 0);  // the RTC battery alarm is off
    Build();
    Logon();
    // The Global tab is the first, current from the start: the user comes to it from another.
    ClickTab(page::Streams);
    ClickTab(page::Global);
    auto *enable = window->findChild<TKCheckBox *>(QStringLiteral("ckAlarmBatt"));
    ASSERT_NE(enable, nullptr);
    ASSERT_FALSE(enable->isChecked());
    analyzer.ClearRequests();
    ExitWhileTheNextRequestWaits();
    const qsizetype boxes = dialogs->Texts().size();
    Click(enable);
    ASSERT_TRUE(exitedWhileWaiting);
    EXPECT_EQ(Writes(), Indexes({11}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs->Texts().mid(boxes).join(QLatin1Char('|')).toStdString(),
              "Logging on status.\n\nContinue logging off and exit?");
    EXPECT_EQ(DataBase::Instance()->GetPointText(11), "False");
    EXPECT_NE(window->StatusLine()->PanelText(0), QStringLiteral("One Point Write"));
    EXPECT_EQ(DataBase::Instance()->GetWriteLogRecords().Count(), 0);
}

} // namespace
