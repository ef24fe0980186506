// The toolbar's temporary and permanent writes in the real main window, logged on to the
// simulated analyzer in update mode on the ports page: "Confirm Changes" lists the points
// written since the last permanent write until the flash has stored them, Accept makes the
// analyzer store them in flash, Cancel stores nothing and keeps the list; a failed or refused
// temporary write or a flash that stays busy never leads further (no flash write, no reboot).
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "commands/activeobjectengine.h"
#include "commands/linkstate.h"
#include "pages/config/configpage.h"
#include "shell/statemgr.h"
#include "commands/polling.h"
#include "controls/Kcombobox.h"
#include "database/database.h"
#include "database/timerx.h"
#include "livelink.h"
#include "pages/common/portframe.h"
#include "pages/config/commports.h"
#include "pages/config/configpages.h"
#include "pages/status/sequencingpages.h"
#include "pages/status/timerspage.h"
#include "controls/Kedit.h"
#include "controls/Kstatusbar.h"
#include "requests_model.h"
#include "shell/configfile.h"
#include "shell/formmain.h"
#include "shell/formmain_changes.h"
#include "simanalyzer.h"
#include "support/quickcommands.h"
#include "support/toolbar.h"
#include "support/mainwindow_fixture.h"
#include "support/whenshown.h"

namespace {

class PermanentWrite : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallConfigPages();
        // Only the ports page's controls take part in the write.
        for (int other : {page::Global, page::InputsDry, page::InputsWet, page::Outputs, page::Streams})
            SetPageFactory(other, nullptr);
        InstallSequencingPages();
        SetPageFactory(page::Sequencer, nullptr);
        Build();
        Logon();
        ports = dynamic_cast<TfraCommPorts *>(FrameRegistry::Instance()->Frame(page::Ports));
        timers = dynamic_cast<TfrmTimer1 *>(FrameRegistry::Instance()->Frame(page::Timers));
        ASSERT_TRUE(ports && timers);
    }
    void TearDown() override
    {
        answerer.reset();
        LiveMainWindow::TearDown();
    }

    // Clicks the toolbar button of an action, as the user does.
    void Click(const char *action)
    {
        QAction *item = window->Action(QString::fromLatin1(action));
        ASSERT_TRUE(item && item->isEnabled()) << action;
        if (!testsupport::ClickToolbarButton(*window, item))
            FAIL() << "no button for " << action;
    }
    // A new hour for the first timer, typed on the timers page.
    void EditTimer(const char *hours)
    {
        window->SetActivePage(page::Timers);
        QWidget *edit = timers->Timer(1)->edHours;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(hours));
    }
    // Answers "Confirm Changes" the next time it shows: notes the rows it shows and presses
    // a button.
    void AnswerChanges(bool accept)
    {
        rows.clear();
        answerer = std::make_unique<testsupport::WhenShown<TfrmChanges>>([this, accept](TfrmChanges *changes) {
            for (int i = 0; i < changes->lvChanges->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = changes->lvChanges->topLevelItem(i);
                rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
            }
            QTest::mouseClick(accept ? changes->Button1 : changes->Button2, Qt::LeftButton);
        });
    }
    QString Status() const { return window->SpecialPanel()->toolTip(); }

    TfraCommPorts *ports = nullptr;
    TfrmTimer1 *timers = nullptr;
    QStringList rows;
    std::unique_ptr<testsupport::WhenShown<TfrmChanges>> answerer;
};

const QString kCancelled =
    QStringLiteral("Operation cancelled. Data was written to the SRAM, but no data has been written to the Flash.");

TEST_F(PermanentWrite, ConfirmChangesListsTheWrittenPointsUntilTheFlashHasStoredThem)
{
    // An ordinary point: the RS-485 port's parity, chosen on the ports page and written.
    window->SetActivePage(page::Timers);
    window->SetActivePage(page::Ports);
    TKComboBox *parity = ports->fraPort3->cbParity;
    const int before = parity->currentIndex();
    parity->setFocus();
    QTest::keyClick(parity, before < parity->count() - 1 ? Qt::Key_Down : Qt::Key_Up);
    Click("tbtnWrite");
    EXPECT_EQ(Status(), QStringLiteral("Write Successful"));  // still there after the page read
    EXPECT_NE(parity->currentIndex(), before);
    const QString row = QStringLiteral("%1|%2|%3")
                            .arg(parity->DbId)
                            .arg(QString::fromStdString(DataBase::Instance()->GetDescription(parity->DbId)))
                            .arg(QString::fromStdString(DataBase::Instance()->GetPointText(parity->DbId)));
    EXPECT_EQ(model.flashWrites, 0);

    // Cancel: nothing goes to flash, the cancel's message, and the row stays for next time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        AnswerChanges(false);
        Click("WriteConfig");
        EXPECT_EQ(rows, QStringList{row});
    }
    EXPECT_EQ(model.flashWrites, 0);
    EXPECT_EQ(dialogs->Texts().count(kCancelled), 2);

    // Accept, but the flash stays busy: the row is still listed at the next try.
    model.flashBusyPolls = 1000;
    AnswerChanges(true);
    Click("WriteConfig");
    EXPECT_EQ(model.flashWrites, 1);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Write Flash fail!"))) << Status().toStdString();
    model.flashBusyPolls = 0;

    // Accept, and the flash stores what was written: then the list is empty.
    AnswerChanges(true);
    Click("WriteConfig");
    EXPECT_EQ(rows, QStringList{row});
    EXPECT_EQ(model.flashWrites, 2);
    EXPECT_EQ(DataBase::Instance()->GetWriteLogRecords().Count(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Write Flash Finished."));

    // On the ports page the program asks before the reboot: Cancel stays connected, OK
    // reboots, logs off and restarts. Nothing written since: no "Confirm Changes".
    window->SetActivePage(page::Ports);
    rows.clear();
    Click("WriteConfig");
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(model.flashWrites, 3);
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("Changing the port setting requires")));
    EXPECT_EQ(model.reboots, 0);
    EXPECT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    dialogs->PushResult(platform::mrOk);
    Click("WriteConfig");
    EXPECT_EQ(model.reboots, 1);
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(RestartRequested);
}

TEST_F(PermanentWrite, AFailedWriteIsToldOnceAndNeverFollowedByAFlashWrite)
{
    // The temporary write on its own, then as the first step of the permanent write.
    for (const char *button : {"tbtnWrite", "WriteConfig"}) {
        SCOPED_TRACE(button);
        EditTimer("8");
        analyzer.SetStandingFault(sim::Fault::ErrorReply());
        const qsizetype before = dialogs->Texts().size();
        Click(button);
        analyzer.ClearFaults();
        ASSERT_EQ(dialogs->Texts().size(), before + 1) << dialogs->Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(model.flashWrites, 0);
        // The reason stays readable in the status line, and is what a screen reader reads there.
        EXPECT_EQ(Status(), dialogs->Texts().last());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window->SpecialPanel())->text(QAccessible::Name), Status());
        EXPECT_EQ(model.reboots, 0);
        // Nothing read back over the entry: it stays for another try.
        EXPECT_EQ(timers->Timer(1)->edHours->text(), QStringLiteral("8"));
    }
}

TEST_F(PermanentWrite, AnEntryAControlRefusesIsNeitherWrittenNorStoredInFlash)
{
    model.timers[timerimage::ScheduleHour] = 6;
    EditTimer("");  // emptied: no hour at all, never hour 0
    Click("tbtnWrite");
    AnswerChanges(true);
    Click("WriteConfig");
    EXPECT_EQ(model.timers[timerimage::ScheduleHour], 6);
    EXPECT_EQ(model.flashWrites, 0);
    EXPECT_EQ(window->StatusLine()->PanelText(0), QStringLiteral("This field is required."));
    EXPECT_EQ(timers->Timer(1)->edHours->text(), QString());
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(PermanentWrite, AFlashThatStaysBusyIsAFailureAndTheFileWriteThenDoesNotReboot)
{
    model.flashBusyPolls = 1000;
    EditTimer("8");
    AnswerChanges(true);
    // From the ports page a permanent write that succeeded would go on to the reboot warning.
    window->SetActivePage(page::Ports);
    Click("WriteConfig");
    EXPECT_EQ(model.flashWrites, 1);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Write Flash fail!"))) << Status().toStdString();
    for (const QString &text : dialogs->Texts())
        EXPECT_FALSE(text.startsWith(QStringLiteral("Changing the port setting requires")));
    EXPECT_EQ(model.reboots, 0);
    EXPECT_FALSE(RestartRequested);
    EXPECT_TRUE(window->ConfigFiles().RunCommand("WriteConfig", {}).Failed());

    // A configuration file opened and written into the unit: the flash write fails, so the
    // unit is not rebooted and the user is told why.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    ConfigFile file(*DataBase::Instance(), nullptr);
    ASSERT_TRUE(file.WriteConfigFile(path));
    dialogs->PushFile(path);
    dialogs->PushResult(platform::mrYes);  // write it into the unit
    Click("tbtnOpen");
    EXPECT_EQ(model.reboots, 0);
    EXPECT_TRUE(dialogs->Texts().last().endsWith(QStringLiteral("Write Flash fail!\nThe analyzer was still writing its flash after 70 polls."))) << dialogs->Texts().last().toStdString();
}

// The analyzer goes away under a logged-on session (the simulator stops): the next read
// finds the link down, and every layer then reads off line, the same state the window's
// buttons show; what was written in that session is not offered for the next one's flash.
TEST_F(PermanentWrite, ALostLinkEndsTheSessionInEveryLayerAndTheNextOneStartsWithNothingWritten)
{
    auto expectConnected = [this](bool connected) {
        EXPECT_EQ(LinkState::Instance().OnLine(), connected);                   // what commands ask
        EXPECT_EQ(configpage::Host().Connected(), connected);                   // what pages ask
        EXPECT_EQ(StateMgr::Instance()->IsConnected(), connected);              // the state manager
        EXPECT_EQ(window->Action(QStringLiteral("tbtnLogon"))->isEnabled(), !connected);  // the buttons
        EXPECT_EQ(window->Action(QStringLiteral("tbtnLogoff"))->isEnabled(), connected);
        EXPECT_EQ(window->Action(QStringLiteral("tbtnUpgrade"))->isEnabled(), !connected);
    };
    expectConnected(true);
    EditTimer("7");
    Click("tbtnWrite");
    ASSERT_EQ(DataBase::Instance()->GetWriteLogRecords().Count(), 1);

    analyzer.Close();
    Click("tbtnPoll");
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("Read error:")));
    expectConnected(false);
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_EQ(DataBase::Instance()->GetWriteLogRecords().Count(), 0);
    // A command refuses without sending anything.
    analyzer.ClearRequests();
    const CommandResult read = MyActiveObjectEngine::Instance().RunCommand("ExpressRead");
    EXPECT_TRUE(read.Failed());
    EXPECT_EQ(analyzer.RequestCount(), 0);

    // The analyzer is back: log on again with the button.
    ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    Click("tbtnLogon");
    expectConnected(true);
    EXPECT_EQ(DataBase::Instance()->GetWriteLogRecords().Count(), 0);
}

} // namespace
