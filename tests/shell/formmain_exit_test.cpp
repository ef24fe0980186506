// Leaving the program while it is logged on and a poll's read still waits for the analyzer:
// with the Exit button or the window's close box, the user confirms, the window closes, no
// error box is left behind and the program's message loop ends.
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <ostream>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "pages/status/statuspages.h"
#include "support/mainwindow_fixture.h"
#include "support/toolbar.h"
#include "support/waits.h"

namespace {

struct ExitCase {
    const char *name;
    std::function<void(TFormMain &)> leave;
};

void PrintTo(const ExitCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExitWhileLoggedOn : public testsupport::LiveMainWindow, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitWhileLoggedOn, DuringAPollEndsTheProgramWithoutAnErrorBox)
{
    InstallStatusPages();
    Build();
    Logon();
    auto *poll = dynamic_cast<PeriodicPollCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::PeriodicPoll));
    ASSERT_TRUE(poll);
    const std::size_t shownBefore = dialogs->Records().size();

    // The analyzer goes quiet; once the poll's request has reached it, the user leaves.
    analyzer.SetStandingFault(sim::Fault::Silence());
    analyzer.ClearRequests();
    dialogs->PushResult(platform::mrYes);  // "Continue logging off and exit?"
    bool leftDuringRead = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (analyzer.Requests().empty())
            return;
        watch.stop();
        leftDuringRead = MyActiveObjectEngine::Instance().IsRunning();
        GetParam().leave(*window);
    });
    QTimer::singleShot(0, [&] {
        watch.start();
        poll->OnPollTimer();  // the poll's tick
    });
    EXPECT_EQ(testsupport::ExecUntilQuit("the program to end once the user left"), 0);
    EXPECT_TRUE(leftDuringRead);
    EXPECT_FALSE(window->isVisible());
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className() << " " << widget->windowTitle().toStdString();
    ASSERT_EQ(dialogs->Records().size(), shownBefore + 1);
    EXPECT_EQ(dialogs->Records().back().text, QStringLiteral("Logging on status.\n\nContinue logging off and exit?"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitWhileLoggedOn,
    ::testing::Values(ExitCase{"ExitButton",
                               [](TFormMain &window) {
                                   EXPECT_TRUE(testsupport::ClickToolbarButton(window, window.Action(QStringLiteral("tbtnExit"))));
                               }},
                      // What the window system's close box asks for.
                      ExitCase{"CloseBox", [](TFormMain &window) { window.windowHandle()->close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
