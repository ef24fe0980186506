// The log and event downloads as a user meets them: the wait window's bar moves with the
// blocks read, and its Cancel button, pressed while the analyzer keeps a block waiting,
// stops the download at once, keeps what came without passing it off as the whole memory,
// shows no error, and leaves the window and the link ready for the next action. Leaving the
// program during a download ends it the same quiet way.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <ostream>

#include "commands/logdb.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "logs/frmaudit.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "shell/wait.h"
#include "support/toolbar.h"
#include "support/waits.h"

namespace programtest {
namespace {

class DownloadTest : public ProgramTest {
protected:
    // Records what the wait window shows at each request of blockType and presses its Cancel
    // with the mouse when the analyzer, which stays silent to it, has the pressAt-th one.
    void PressCancelAt(int blockType, int pressAt) { PressAt(blockType, pressAt, Wait()->btnCancel); }
    // The same with another button of the window.
    void PressAt(int blockType, int pressAt, QWidget *button)
    {
        ActAt(blockType, pressAt, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    // The same with any action of the user.
    void ActAt(int blockType, int pressAt, std::function<void()> act)
    {
        pressed_ = QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, [this, blockType, pressAt, act] {
            const QByteArray block = analyzer.Requests().back().block;
            if (static_cast<uint8_t>(block[1]) != blockType)
                return;
            TWait *wait = Wait();
            bar.push_back(wait->Progress->value());
            barMaximum = wait->Progress->maximum();
            cancelShown = cancelShown && wait->isVisible() && wait->Progress->isVisible() && wait->btnCancel->isVisible();
            if (static_cast<int>(bar.size()) == pressAt) {
                analyzer.QueueFault(sim::Fault::Silence());
                act();
            }
        });
    }
    // The tool bar button of an action.
    QWidget *ToolButton(const char *action) const
    {
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            if (QWidget *button = bar->widgetForAction(window->Action(QString::fromLatin1(action))))
                return button;
        return nullptr;
    }
    void TearDown() override
    {
        QObject::disconnect(pressed_);
        ProgramTest::TearDown();
    }
    // The window after the download: the status line's text, nothing busy or locked.
    void ExpectWindowReady(const QString &status, QToolButton *readButton) const
    {
        EXPECT_EQ(window->SpecialPanel()->toolTip().toStdString(), status.toStdString());
        EXPECT_FALSE(Wait()->isVisible());
        EXPECT_FALSE(Wait()->btnCancel->isVisible());
        EXPECT_TRUE(window->PageControl()->isEnabled());
        EXPECT_TRUE(readButton->isEnabled());
    }
    // Block requests of blockType the analyzer received.
    int Sent(int blockType) const
    {
        int sent = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests())
            sent += static_cast<uint8_t>(r.block[1]) == blockType;
        return sent;
    }
    std::vector<int> bar;  // the wait window's bar at each block request
    int barMaximum = 0;
    bool cancelShown = true;

private:
    QMetaObject::Connection pressed_;
};

TEST_F(DownloadTest, CancelStopsTheLogDownloadAndShowsOnlyWhatCameAsSuch)
{
    // The log the analyzer has configured, 300 records long.
    model.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1)), 300);
    const int blocks = static_cast<int>((model.LogMemorySize() + 199) / 200);  // the whole memory
    ASSERT_GT(blocks, 15);
    const double recordsPerBlock = 300.0 * 200 / static_cast<double>(model.logMemory.size());
    Logon();
    window->SetActivePage(page::Archive);
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);
    const size_t boxes = dialogs->Records().size();

    PressCancelAt(0x28, 10);
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);

    EXPECT_EQ(bar, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(barMaximum, blocks);
    EXPECT_TRUE(cancelShown);
    int sent = 0;
    for (const sim::RecordedRequest &r : analyzer.Requests())
        sent += static_cast<uint8_t>(r.block[1]) == 0x28;
    EXPECT_EQ(sent, 10);  // the silent block is not tried again, no block after it is asked
    EXPECT_EQ(dialogs->Records().size(), boxes);  // no error box, no offer to save a part
    const auto records = static_cast<int>(LogDBMgr::Instance()->Records().size());
    EXPECT_NEAR(records, 9 * recordsPerBlock, 1.0);  // the records of the nine blocks read, on the page
    EXPECT_EQ(archive->LogRecordNum->text(), QString::number(records));
    ExpectWindowReady(QStringLiteral("Read Log cancelled: 9 of %1 blocks read, only their records are shown").arg(blocks),
                      archive->btnReadFromUnit);

    // The next download goes through whole, offering its file as before.
    dialogs->PushCancel();
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);
    EXPECT_EQ(archive->LogRecordNum->text(), QStringLiteral("300"));
    ASSERT_EQ(dialogs->Records().size(), boxes + 1);
    EXPECT_EQ(dialogs->Records().back().kind, platform::ScriptedDialogService::Kind::Save);
    ExpectWindowReady(QString(), archive->btnReadFromUnit);
}

TEST_F(DownloadTest, LogoffDuringTheLogDownloadEndsItQuietlyAndGoesOffLine)
{
    model.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1)), 300);
    const int blocks = static_cast<int>((model.logMemory.size() + 199) / 200);
    Logon();
    window->SetActivePage(page::Archive);
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);
    QWidget *logoff = ToolButton("tbtnLogoff");
    ASSERT_TRUE(logoff);
    const size_t boxes = dialogs->Records().size();

    PressAt(0x28, 5, logoff);
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);

    int sent = 0;
    for (const sim::RecordedRequest &r : analyzer.Requests())
        sent += static_cast<uint8_t>(r.block[1]) == 0x28;
    EXPECT_EQ(sent, 5);  // the download ended at the block in flight, nothing tried again
    EXPECT_LT(5, blocks);
    EXPECT_EQ(dialogs->Records().size(), boxes);  // no "read device memory fail.", no save offer
    // The records of the four blocks read are on the page, and the window is off line.
    const auto records = static_cast<int>(LogDBMgr::Instance()->Records().size());
    EXPECT_GT(records, 0);
    EXPECT_EQ(archive->LogRecordNum->text(), QString::number(records));
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("tbtnLogoff"))->isEnabled());
    EXPECT_FALSE(Wait()->isVisible());
    EXPECT_TRUE(window->PageControl()->isEnabled());
}

TEST_F(DownloadTest, CancelStopsTheEventDownloadAndListsNoPartOfIt)
{
    model.GenerateEventMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1)), 150);
    Logon();
    window->SetActivePage(page::Events);
    auto *events = dynamic_cast<TfrmAudit *>(Page(page::Events));
    ASSERT_TRUE(events);
    const size_t boxes = dialogs->Records().size();

    PressCancelAt(0x2C, 3);
    QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);

    // The whole event memory is read, 16 KB in 82 blocks, not only the part its records fill.
    EXPECT_EQ(bar, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(barMaximum, 82);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(dialogs->Records().size(), boxes);
    EXPECT_EQ(events->gridAudit->RowCount(), 1);  // the title only
    ExpectWindowReady(QStringLiteral("Read Event Log cancelled: 2 of 82 blocks read, no events are shown"),
                      events->btnReadAudit);

    QTest::mouseClick(events->btnReadAudit, Qt::LeftButton);
    EXPECT_EQ(events->gridAudit->RowCount(), 152);  // title, 150 events, the empty last row
    ExpectWindowReady(QString(), events->btnReadAudit);
}

// Leaving the program while a download waits for a block: with the Exit button or the
// window's close box, during the log or the event download.
struct LeaveCase {
    const char *name;
    int page;
    int blockType;
    std::function<QWidget *(QWidget *page)> readButton;
    std::function<void(TFormMain &)> leave;
};

void PrintTo(const LeaveCase &c, std::ostream *out)
{
    *out << c.name;
}

class LeaveDuringADownload : public DownloadTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveDuringADownload, EndsItQuietlyClosesTheWindowAndEndsTheProgram)
{
    const LeaveCase &c = GetParam();
    const auto made = platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1));
    model.GenerateLogMemory(made, 300);
    model.GenerateEventMemory(made, 150);
    Logon();
    window->SetActivePage(c.page);
    QWidget *read = c.readButton(Page(c.page));
    ASSERT_TRUE(read);
    const size_t boxes = dialogs->Records().size();

    // The user starts the download and leaves at the 4th block, which the analyzer keeps waiting.
    dialogs->PushResult(platform::mrYes);  // "Continue logging off and exit?"
    ActAt(c.blockType, 4, [&] { c.leave(*window); });
    QTimer::singleShot(0, [&] { QTest::mouseClick(read, Qt::LeftButton); });
    EXPECT_EQ(testsupport::ExecUntilQuit("the program to end once the user left"), 0);
    EXPECT_EQ(Sent(c.blockType), 4);  // the download ended at the block in flight, nothing tried again
    // The exit question was the only box: no "read device memory fail.", no save offer.
    QStringList shown;
    for (size_t i = boxes; i < dialogs->Records().size(); ++i)
        shown << dialogs->Records()[i].text;
    EXPECT_EQ(shown, QStringList{QStringLiteral("Logging on status.\n\nContinue logging off and exit?")});
    EXPECT_FALSE(window->isVisible());
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className() << " " << widget->windowTitle().toStdString();
    // The link stays cancelled after the download: nothing more goes to the analyzer.
    const size_t requests = analyzer.Requests().size();
    try {
        CommDBPointFacade::Instance()->ReadMemorySizes();
        ADD_FAILURE() << "a request went out after the program was left";
    } catch (const LinkError &error) {
        EXPECT_STREQ(error.what(), "Cancelled by user.");
    }
    EXPECT_EQ(analyzer.Requests().size(), requests);
}

QWidget *ArchiveRead(QWidget *page)
{
    auto *archive = dynamic_cast<TfraArchiveViewer *>(page);
    return archive ? archive->btnReadFromUnit : nullptr;
}

QWidget *EventsRead(QWidget *page)
{
    auto *events = dynamic_cast<TfrmAudit *>(page);
    return events ? events->btnReadAudit : nullptr;
}

void ClickExit(TFormMain &window)
{
    EXPECT_TRUE(testsupport::ClickToolbarButton(window, window.Action(QStringLiteral("tbtnExit"))));
}

// What the window system sends when the user clicks the close box.
void CloseBox(TFormMain &window)
{
    window.windowHandle()->close();
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveDuringADownload,
                         ::testing::Values(LeaveCase{"ExitDuringTheLog", page::Archive, 0x28, ArchiveRead, ClickExit},
                                           LeaveCase{"CloseBoxDuringTheLog", page::Archive, 0x28, ArchiveRead, CloseBox},
                                           LeaveCase{"ExitDuringTheEvents", page::Events, 0x2C, EventsRead, ClickExit},
                                           LeaveCase{"CloseBoxDuringTheEvents", page::Events, 0x2C, EventsRead, CloseBox}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace programtest
