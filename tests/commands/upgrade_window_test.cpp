// The upgrade status window: its step list, blinking, status file and Hide button.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include "commands/upgradewindow.h"
#include "firmware_support.h"
#include "support/grab.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace {

// Checks TfmUpgrade from outside, through its flags, label colours, files and the messages it asks
// for. The fixture puts in a scripted dialog service and a blink tick fired by hand, so no case
// waits for a clock or a user. Building the window already reads the status file, which means that
// a case needing a given file writes it before Create(). Step states live in the shared
// CommandLine::Instance(), which TearDown releases so that they do not pass from one window to the
// next.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);

struct Menu : UpgradeWindowMenu {
    // Starts checked, so that a false seen later can only come from the window clearing it.
    bool checked = true;
    void SetUpgradeWindowChecked(bool value) override { checked = value; }
    bool IsUpgradeWindowChecked() const override { return checked; }
};

class UpgradeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the move, because afterwards the platform owns the
        // service and the unique_ptr is empty.
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
    }
    void TearDown() override
    {
        // The window goes first, while the step list and the dialog service it works with still
        // exist.
        window.reset();
        CommandLine::Release();
        platform::SetDialogs(nullptr);
    }
    // A window created as at program start, with a manual blink tick.
    void Create()
    {
        // The window takes ownership of the tick; the pointer kept here is for firing it and is of
        // use only while that window lives.
        auto manual = std::make_unique<platform::ManualTick>();
        tick = manual.get();
        window = std::make_unique<TfmUpgrade>(nullptr, &menu, std::move(manual));
    }
    QColor Colour(const char *label) const
    {
        // The label is looked up by object name. A name the window does not have gives a null
        // pointer, which is dereferenced here, so a renamed label crashes the test instead of
        // failing it.
        return window->findChild<QLabel *>(QString::fromLatin1(label))->palette().color(QPalette::WindowText);
    }
    static QString StatusPath() { return platform::DataFile(QString::fromLatin1(UpgradeStatusFileName)); }

    // Declared before the window, which holds its address, so it is also destroyed after it.
    Menu menu;
    std::unique_ptr<TfmUpgrade> window;
    platform::ManualTick *tick = nullptr;
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST_F(UpgradeWindow, TheStatusFileDecidesWhatStartUpShowsAsDone)
{
    struct Case {
        const char *name;
        QByteArray file;
        std::array<int, 3> stages;
        QColor title;  // belStep2 and the three step labels
    };
    // A line counts as 1 when its number is 1, blanks, leading zeros and a plus sign allowed; 2,
    // -1 and letters count as 0. In the last case the 100000 blanks and their 1 use up the first
    // line as a 0, and the next two lines still land in the second and third flag: 0, 1, 0.
    const std::vector<Case> cases = {
        {"upgrade finished", "1\n1\n0\n", {1, 1, 0}, kBlue},
        {"configuration saved", "1\n0\n0\n", {1, 0, 0}, kBlue},
        {"reset request", "1\n1\n1\n", {0, 0, 0}, kBlack},
        {"blanks, other numbers and letters", "  1\n2\nabc\n", {1, 0, 0}, kBlue},
        {"leading zeros and a sign", "01\n-1\n+1", {1, 0, 1}, kBlack},
        {"an overlong line", QByteArray(100000, ' ') + "1\n1\n0\n", {0, 1, 0}, kBlue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so the fixture is rebuilt by hand; otherwise the step
        // list of the case before would still be in place.
        TearDown();
        SetUp();
        fwtest::WriteFile(QString::fromLatin1(UpgradeStatusFileName), c.file);
        Create();
        // A set reset request clears every flag.
        const bool reset = c.stages[2] == 1;
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(window->Stage(n), reset ? 0 : c.stages[static_cast<size_t>(n)]) << n;
        for (const char *label : {"belStep2", "step2", "Step2_1", "Step2_2"})
            EXPECT_EQ(Colour(label), c.title) << label;
        // The group's state follows the second flag alone: with 1, 0, 0 the labels are blue, yet
        // the group is still Pending.
        EXPECT_EQ(CommandLine::Instance()->At(1)->GetState(), c.stages[1] && !reset ? Step::Done : Step::Pending);
        EXPECT_TRUE(window->IsRunning());
        EXPECT_TRUE(window->isHidden());
    }
}

TEST_F(UpgradeWindow, StatusFileRoundTripsAndAMissingOneIsWrittenFresh)
{
    Create();
    EXPECT_EQ(fwtest::ReadFile(StatusPath()), "0\n0\n0\n");  // written at creation

    window->SetStage(0, 1);
    window->SetStage(1, 1);
    EXPECT_EQ(window->WriteStatusFile(StatusPath()), 0);
    EXPECT_EQ(fwtest::ReadFile(StatusPath()), "1\n1\n0\n");

    // The flags are cleared in memory first, so the ones found after reading must come from the
    // file.
    window->SetStage(0, 0);
    window->SetStage(1, 0);
    EXPECT_EQ(window->ReadStatusFile(StatusPath()), 0);
    EXPECT_EQ(window->Stage(0), 1);
    EXPECT_EQ(window->Stage(1), 1);

    const QString missing = platform::DataFile(QStringLiteral("other.dat"));
    // A missing file is reported with 1 and also created from the flags now in memory, here 1, 1,
    // 0.
    EXPECT_EQ(window->ReadStatusFile(missing), 1);
    EXPECT_EQ(fwtest::ReadFile(missing), "1\n1\n0\n");

    fwtest::WriteFile(QStringLiteral("short.dat"), "0\n");
    // One line where three are expected gives 3, which a caller can tell from the 1 of a missing
    // file.
    EXPECT_EQ(window->ReadStatusFile(platform::DataFile(QStringLiteral("short.dat"))), 3);
    EXPECT_EQ(window->WriteStatusFile(platform::DataFile(QStringLiteral("no/such/folder/x.dat"))), 1);
}

TEST_F(UpgradeWindow, AStepInProgressBlinksWithItsGroupWhileTheWindowIsShown)
{
    Create();
    CommandLine *list = CommandLine::Instance();
    // The state is set while the window is hidden; the tick has to stay idle until it is shown.
    list->SetStepState(1, 0, Step::InProgress);
    EXPECT_FALSE(tick->Active());
    window->ShowWithBackground();
    EXPECT_TRUE(tick->Active());
    EXPECT_EQ(tick->Interval(), 1000);
    EXPECT_TRUE(window->Background()->isVisible());

    // The first tick paints black, the second yellow, the third black again. The group's title
    // keeps time with its sub-step, while the sub-step not yet begun stays black.
    const std::vector<QColor> expected = {kBlack, kYellow, kBlack};
    for (const QColor &colour : expected) {
        tick->Fire();
        EXPECT_EQ(Colour("belStep2"), colour);
        EXPECT_EQ(Colour("step2"), colour);
        EXPECT_EQ(Colour("Step2_1"), kBlack);
    }

    // Done paints the one sub-step blue; pending resets the whole group.
    list->SetStepState(1, 0, Step::Done);
    list->SetStepState(1, 1, Step::InProgress);
    // This is the fourth tick and so a yellow one: a change of step does not restart the rhythm.
    tick->Fire();
    EXPECT_EQ(Colour("step2"), kBlue);
    EXPECT_EQ(Colour("Step2_1"), kYellow);
    // A sub-step index of -1 addresses the whole group.
    list->SetStepState(1, -1, Step::Pending);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->At(1)->ChildAt(i)->GetState(), Step::Pending);
    EXPECT_EQ(Colour("Step2_1"), kBlack);
    list->SetStepState(7, 0, Step::Done);  // no such group: nothing happens
    list->SetStepState(1, 9, Step::Done);

    window->HideWithBackground();
    EXPECT_FALSE(tick->Active());
    EXPECT_FALSE(window->Background()->isVisible());
}

TEST_F(UpgradeWindow, HideOffersToDeleteTheHistoryOnlyWhenNoUpgradeRuns)
{
    fwtest::WriteFile(QString::fromLatin1(UpgradeStatusFileName), "1\n1\n0\n");
    fwtest::WriteFile(QString::fromLatin1(OldConfigFileName), "<ConfigurationDatabase/>");
    Create();

    // While a procedure runs: only hides.
    window->SetRunning(false);
    window->ShowWithBackground();
    window->HideBClick();
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(menu.checked);

    // Afterwards, No keeps the history and Yes deletes it.
    window->SetRunning(true);
    // No has to come before Yes, since Yes deletes the files that the No round expects to find.
    for (const int answer : {platform::mrNo, platform::mrYes}) {
        menu.checked = true;
        window->ShowWithBackground();
        // The answer is queued before the click, because the message box is asked for and answered
        // inside HideBClick().
        dialogs->PushResult(answer);
        window->HideBClick();
        EXPECT_EQ(dialogs->Records().back().text,
                  "Delete historical record and do not display this message automaticlly again?");
        EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Warning);
        const bool kept = answer == platform::mrNo;
        EXPECT_EQ(QFile::exists(StatusPath()), kept);
        EXPECT_EQ(QFile::exists(platform::DataFile(QString::fromLatin1(OldConfigFileName))), kept);
        EXPECT_EQ(window->AnyStage(), kept);
        EXPECT_EQ(Colour("step2"), kept ? kBlue : kBlack);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->Background()->isVisible());
        EXPECT_FALSE(menu.checked);
    }
}

TEST_F(UpgradeWindow, GrabShowsAnUpgradeHalfWay)
{
    Create();
    CommandLine *list = CommandLine::Instance();
    list->SetStepState(1, 0, Step::Done);
    list->SetStepState(1, 1, Step::InProgress);
    window->SetProgressRange(10);
    for (int i = 0; i < 7; ++i)
        window->AdvanceProgress();
    window->ShowWithBackground();
    // Two ticks, black then yellow, leave the step in progress yellow for the picture.
    tick->Fire(2);
    EXPECT_EQ(window->findChild<QProgressBar *>(QStringLiteral("Progress"))->value(), 7);
    ASSERT_TRUE(testsupport::GrabToPng(window->Background(), testsupport::ShotsFolder() + QStringLiteral("/upgrade_background.png")));
    // The step done is written in blue, the one under way in yellow (at this tick of its
    // blinking), the one to come in black.
    const testsupport::Picture shot(window.get(), QStringLiteral("upgrade_window.png"));
    ASSERT_TRUE(shot.Saved());
    const QColor yellow(0xFF, 0xFF, 0x00);
    const struct {
        const char *label;
        QColor ink;
    } steps[] = {{"step2", kBlue}, {"Step2_1", yellow}, {"Step2_2", kBlack}};
    for (const auto &step : steps) {
        auto *label = window->findChild<QLabel *>(QString::fromLatin1(step.label));
        EXPECT_TRUE(shot.ShowsWhole(label));
        // Every label is searched for all three inks: its own must cover more than 20 pixels and
        // the other two none, so a label painted in the wrong colour fails twice.
        for (const QColor &ink : {kBlue, yellow, kBlack})
            if (ink == step.ink)
                EXPECT_GT(shot.Pixels(label, ink), 20) << step.label << " in " << ink.name().toStdString();
            else
                EXPECT_EQ(shot.Pixels(label, ink), 0) << step.label << " in " << ink.name().toStdString();
    }
}

} // namespace
