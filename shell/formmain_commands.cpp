// Running commands from the main window, and the commands' callbacks into it (FrameComm).
#include "shell/formmain.h"

#include <QAction>
#include <QTabWidget>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/linkstate.h"
#include "commands/pointcommands.h"
#include "commands/polling.h"
#include "database/database.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"

using formmainparts::OnPage;

namespace {

const char *kConfigFileType = "Veltranix DataBase Config v1.00a";

} // namespace

CommandResult TFormMain::Run(const char *command)
{
    if (!MyActiveObjectEngine::Exists())
        return CommandResult::NoEngine();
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
    busy_->HideWait();
    ShowOffLine();
    // Direct control still on as the analyzer goes: the link was lost under it.
    if (before == LinkStatus::OnLine)
        formmainparts::OnPage(page::Maintenance, [](ShellPage &maintenance) { maintenance.DirectControlLost(); });
}

void TFormMain::WriteSinglePoint(int16_t id, const QString &text)
{
    WriteSinglePointCommand::Queue(id, text.toUtf8().constData());
}

// ---- FrameComm ----

void TFormMain::SetPagesEnabled(bool enabled)
{
    pageControl_->setEnabled(enabled);
}

void TFormMain::StampConfigFileType()
{
    if (coreCreated_)
        DataBase::Instance()->SetConfigFileTypeID(kConfigFileType);
}

void TFormMain::EventLogRead()
{
    OnPage(page::Events, [](ShellPage &events) { events.RefreshFromDatabase(); });
}

void TFormMain::UpdateLogView()
{
    OnPage(page::Archive, [](ShellPage &archive) { archive.UpdateLogView(); });
}

void TFormMain::ReadArchiveFile()
{
    OnPage(page::Archive, [](ShellPage &archive) {
        if (archive.LoadArchiveXml())
            archive.UpdateLogView();
    });
}

void TFormMain::SaveLogFile()
{
    OnPage(page::Archive, [](ShellPage &archive) { archive.SaveArchiveFile(); });
}

bool TFormMain::BypassButtonDown()
{
    return Action(QStringLiteral("tbtnBypass"))->isChecked();
}

int32_t TFormMain::PostShownPage()
{
    // A write to the analyzer covers the page shown, as the database takes only that page's
    // points. An entry on a hidden page neither posts nor vetoes: its refusal would stop the
    // shown page's write for an entry that could not be written from here, and bring its
    // page forward, whose showing reads the analyzer's values over the entries.
    return SendToDatabaseResult(pageControl_ ? pageControl_->currentWidget() : nullptr);
}

void TFormMain::EnableSaveButtons()
{
    Enable(QStringLiteral("tbtnSave"), true);
    Enable(QStringLiteral("tbtnSaveAs"), true);
}
