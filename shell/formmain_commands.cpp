// Running commands from the main window, and the commands' callbacks into it (FrameComm,
// the busy display and the wait window).
#include "shell/formmain.h"

#include <QAction>
#include <QTabWidget>
#include <algorithm>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/linkstate.h"
#include "commands/pointcommands.h"
#include "commands/polling.h"
#include "database/database.h"
#include "platform/dialogs.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"
#include "shell/wait.h"

namespace {

const char *kConfigFileType = "Veltranix DataBase Config v1.00a";

} // namespace

CommandResult TFormMain::Run(const char *command)
{
    if (!MyActiveObjectEngine::Exists())
        return CommandResult::Failure("The program is not ready to talk to the analyzer.");
    return MyActiveObjectEngine::Instance().RunCommand(command);
}

void TFormMain::StopPolling(bool pollingEnabled)
{
    if (!MyActiveObjectEngine::Exists())
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (auto *stop = dynamic_cast<StopPollCommand *>(engine.FindCommand(cmdname::StopPoll))) {
        stop->SetPollingEnabled(pollingEnabled);
        engine.RunCommand(cmdname::StopPoll);
    }
}

bool TFormMain::Connected() const
{
    return LinkState::Instance().OnLine();
}

void TFormMain::LinkChanged(LinkStatus before, LinkStatus now)
{
    // The buttons follow the link state: logon and the off-line tools while off line, logoff
    // while on line, none of them while a logon is under way.
    const bool offLine = now == LinkStatus::OffLine;
    Enable(QStringLiteral("tbtnLogon"), offLine);
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(now == LinkStatus::OnLine);
    Enable(QStringLiteral("tbtnUpgrade"), offLine);
    Enable(QStringLiteral("tbtnComm"), offLine);
    if (now == LinkStatus::OnLine)
        StateMgr::Instance()->SetLogOn();
    // What was written belongs to the session that wrote it: another logon, a logoff or a
    // lost link ends it.
    if (now != LinkStatus::OnLine && coreCreated_)
        DataBase::Instance()->GetWriteLogRecords().Clear();
    if (!offLine)
        return;
    StateMgr::Instance()->SetLogOff();
    HideWait();
    ShowOffLine();
    // Direct control still on as the analyzer goes: the link was lost under it.
    if (before == LinkStatus::OnLine)
        formmainparts::OnPage(page::Maintenance, [](ShellPage &maintenance) { maintenance.DirectControlLost(); });
}

void TFormMain::WriteSinglePoint(int16_t id, const QString &text)
{
    WriteSinglePointCommand::Queue(id, text.toUtf8().constData());
}

std::size_t TFormMain::QueuedCommands()
{
    if (!MyActiveObjectEngine::Exists())
        return 0;
    const MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    return engine.QueueCount() + (engine.IsRunning() ? 1 : 0);
}

CommandResult TFormMain::RunCommand(const std::string &name, const std::string &param)
{
    if (!MyActiveObjectEngine::Exists())
        return CommandResult::Failure("The program is not ready to talk to the analyzer.");
    return MyActiveObjectEngine::Instance().RunForCaller(name, param);
}

// ---- FrameComm ----

void TFormMain::SetFlag(std::string action, bool value)
{
    FrameRegistry *registry = FrameRegistry::Instance();
    if (action == "SetDatabaseConfigFileTypeID") {
        if (coreCreated_)
            DataBase::Instance()->SetConfigFileTypeID(kConfigFileType);
    } else if (action == "tbtnExit") {
        Action(QStringLiteral("tbtnExit"))->setEnabled(value);
        Action(QStringLiteral("Exit1"))->setEnabled(value);
    } else if (action == "AuditFinish") {
        if (ShellPage *events = registry->Page(page::Events))
            events->RefreshFromDatabase();
    } else if (action == "UpdateLogView") {
        if (ShellPage *archive = registry->Page(page::Archive))
            archive->UpdateLogView();
    } else if (action == "ReadALog2") {
        if (ShellPage *archive = registry->Page(page::Archive); archive && archive->LoadArchiveXml())
            archive->UpdateLogView();
    } else if (action == "SaveLogFile") {
        if (ShellPage *archive = registry->Page(page::Archive))
            archive->SaveArchiveFile();
    } else if (action == "EnablePages") {
        pageControl_->setEnabled(true);
    } else if (action == "DisablePages") {
        pageControl_->setEnabled(false);
    }
}

bool TFormMain::GetFlag(std::string action)
{
    if (action == "LoggingOn")
        return !Connected();
    if (action == "tbtnPollDown")
        return Action(QStringLiteral("tbtnPoll"))->isChecked();
    if (action == "tbtnBypass")
        return Action(QStringLiteral("tbtnBypass"))->isChecked();
    return false;
}

int32_t TFormMain::GetNumber(std::string action, void *value)
{
    // A write to the analyzer covers the page shown, as the database takes only that page's
    // points. An entry on a hidden page neither posts nor vetoes: its refusal would stop the
    // shown page's write for an entry that could not be written from here, and bring its
    // page forward, whose showing reads the analyzer's values over the entries.
    if (action == "SendToDatabase")
        return SendToDatabaseResult(pageControl_ ? pageControl_->currentWidget() : nullptr);
    if (action == "DateToTimestampToken" && value && dateToTimestampToken_)
        return static_cast<int32_t>(dateToTimestampToken_(*static_cast<const double *>(value)));
    return -1;
}

platform::TDateTime TFormMain::GetDate(std::string action, int32_t value)
{
    if (action == "TimestampTokenToDate" && timestampTokenToDate_)
        return timestampTokenToDate_(static_cast<uint32_t>(value));
    return 0.0;
}

// ---- Busy display and wait window ----

void TFormMain::SetBusy()
{
    StateMgr::Instance()->SetBusy();
}

void TFormMain::SetIdle()
{
    StateMgr::Instance()->SetIdle();
}

void TFormMain::ShowWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(true);
    wait->Progress->setVisible(false);
    wait->show();
    wait->repaint();
}

void TFormMain::ShowWaitProgress(int steps, std::function<void()> cancel)
{
    TWait *wait = Wait();
    waitOwnBar_ = true;
    wait->AniIcon1->setVisible(true);
    wait->Progress->setRange(0, std::max(1, steps));
    wait->Progress->setValue(0);
    wait->Progress->setVisible(true);
    OfferWaitCancel(std::move(cancel));
    wait->show();
    wait->repaint();
}

void TFormMain::OfferWaitCancel(std::function<void()> cancel)
{
    TWait *wait = Wait();
    connect(wait, &TWait::CancelPressed, this, &TFormMain::WaitCancelPressed, Qt::UniqueConnection);
    waitCancel_ = std::move(cancel);
    wait->ShowCancel(true);
}

void TFormMain::SetWaitProgress(int done)
{
    Wait()->Progress->setValue(std::min(done, Wait()->Progress->maximum()));
}

void TFormMain::WaitCancelPressed()
{
    if (waitCancel_)
        formmainparts::Guarded([this] { waitCancel_(); });
}

void TFormMain::HideWait()
{
    TWait *wait = Wait();
    wait->hide();
    waitOwnBar_ = false;
    if (waitCancel_) {
        waitCancel_ = nullptr;
        wait->ShowCancel(false);
    }
}

QProgressBar *TFormMain::WaitProgress() const
{
    return Wait()->Progress;
}

bool TFormMain::WaitVisible() const
{
    return Wait()->isVisible();
}

void TFormMain::ShowProgressWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(false);
    wait->Progress->setVisible(true);
    wait->Progress->setTextVisible(true);
    wait->Progress->setValue(0);
    wait->show();
    wait->repaint();
}

void TFormMain::EnableSaveButtons()
{
    Enable(QStringLiteral("tbtnSave"), true);
    Enable(QStringLiteral("tbtnSaveAs"), true);
}
