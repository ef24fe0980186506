// Handlers of the main window's toolbar buttons and menu items (logon, logoff and the
// access modes are in formmain_access.cpp).
#include "shell/formmain.h"

#include <QAction>
#include <QPointer>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/pointcommands.h"
#include "commands/servicecommands.h"
#include "database/communications.h"
#include "database/database.h"
#include "platform/dialogs.h"
#include "shell/framereg.h"
#include "shell/smallforms.h"

void TFormMain::tbtnCommClick()
{
    if (coreCreated_)
        Communications::Instance()->ShowCommSetup();
}

void TFormMain::tbtnWriteClick()
{
    // The page is read back after the write only when the controls posted their edits;
    // the outcome then stays in the status line.
    if (MyActiveObjectEngine::Exists())
        ShowWriteResult(MyActiveObjectEngine::Instance().RunCommand(cmdname::WriteMain, WriteMainCommand::ReadBack));
}

void TFormMain::tbtnPollClick()
{
    Run(cmdname::ExpressRead);
}

void TFormMain::tbtnSyncClick()
{
    DataBase::Instance()->MarkLoaded(SyncClockCommand::ClockId);
    const TimeSyncPrompt prompt = GetTimeSyncPrompt();
    const std::optional<uint32_t> token = prompt ? prompt(this) : std::nullopt;
    if (!token)
        return;
    if (auto *sync = dynamic_cast<SyncClockCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::SyncClock))) {
        sync->SetTimeToken(static_cast<int32_t>(*token));
        Run(cmdname::SyncClock);
    }
}

void TFormMain::tbtnAcknowledgeClick()
{
    Run(cmdname::ResetLatches);
}

void TFormMain::tbtnBypassClick()
{
    if (!MyActiveObjectEngine::Exists())
        return;
    // A request the analyzer did not take leaves its bypass as it was, and the button with it.
    QPointer<QAction> bypass = Action(QStringLiteral("tbtnBypass"));
    const bool asked = bypass->isChecked();
    MyActiveObjectEngine::Instance().RunCommand(cmdname::SetBypass, {}, [bypass, asked](const CommandResult &result) {
        if (bypass && !result.Succeeded() && bypass->isChecked() == asked)
            bypass->setChecked(!asked);
    });
}

void TFormMain::ShowAnalyzerBypass()
{
    DataBase *db = DataBase::Instance();
    const DatabasePoint *point = db->FindPoint(SetBypassCommand::PointId);
    if (point && point->IsLoaded())
        Action(QStringLiteral("tbtnBypass"))->setChecked(db->GetPointText(SetBypassCommand::PointId) == "True");
}

void TFormMain::tbtnTapeAdvanceClick()
{
    Run(cmdname::TapeAdvance);
}

void TFormMain::mnuRebootClick()
{
    StopPolling(false);
    platform::Dialogs().ShowMessage(QStringLiteral("The analyzer will reboot. The GUI will LOG OFF.\n") +
                                    QStringLiteral("When analyzer is ready, please LOG ON again."));
    Run(cmdname::Reboot);
    tbtnLogoffClick();
}

void TFormMain::About1Click()
{
    AboutForm()->exec();
}

void TFormMain::tbtnOpenClick()
{
    files_->Open();
}

void TFormMain::tbtnSaveClick()
{
    files_->Save();
}

void TFormMain::tbtnSaveAsClick()
{
    files_->SaveAs();
}

void TFormMain::tbtnUpgradeClick()
{
    upgrade_->ToolbarUpgrade();
}

void TFormMain::UpgradeWindowClick()
{
    upgrade_->WindowItemClicked();
}

const CommandResult &TFormMain::LastUpgrade() const
{
    return upgrade_->LastUpgrade();
}

TfmUpgrade *TFormMain::UpgradeWindow() const
{
    return upgrade_->UpgradeWindow();
}
