// The configuration pages inside the main window: their tabs, the show protocol reaching
// each page, and the main window as the pages' host.
#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include "commands/linkstate.h"
#include "database/database.h"
#include "pages/config/analyzerglobal.h"
#include "pages/config/commports.h"
#include "pages/config/configpage.h"
#include "pages/config/configpages.h"
#include "pages/config/output.h"
#include "shell/framereg.h"
#include "support/mainwindow_fixture.h"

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

} // namespace
