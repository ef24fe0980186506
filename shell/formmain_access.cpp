// Logon and logoff, the menu items of the access modes (shell/accessmodes), and the tabs
// each mode shows.
#include "shell/formmain.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include "commands/commandnames.h"
#include "database/communications.h"
#include "database/database.h"
#include "platform/tabsheets.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"
#include "shell/wait.h"

using namespace formmainparts;

void TFormMain::tbtnLogonClick()
{
    SetActivePage(page::Analysis);
    StopPolling(false);
    busy_->FollowLinkProgress();
    TAdvProgressBar *bar = Wait()->Progress;
    bar->setMaximum(coreCreated_ ? DataBase::Instance()->CountReadAllRequests() + 12 : 12);
    bar->SetSteps(1);
    busy_->ShowProgressWait();
    // A logon against an analyzer that does not answer can be given up: Cancel ends the
    // transaction that waits, and the logon with it. Afterwards the link takes transactions
    // again, unless the program is closing (it cancels the link before it presses Cancel).
    auto pressed = std::make_shared<bool>(false);
    if (coreCreated_)
        busy_->OfferCancel([pressed] {
            if (Communications::Instance()->IsUserCancel())
                return;
            *pressed = true;
            Communications::Instance()->SetUserCancel(true);
        });
    // The logon begins: its button and the off-line tools are disabled until it ends.
    LinkState::Instance().Set(LinkStatus::LoggingOn);

    Run(cmdname::Logon);
    if (*pressed)
        Communications::Instance()->SetUserCancel(false);

    if (!Connected()) {
        busy_->HideWait();
        return;
    }
    busy_->HideWait();
    ShowAnalyzerBypass();
    access_->ChooseAtLogon();
    UpdateTabVisibility();

    const int active = FrameRegistry::Instance()->ActivePageIndex();
    if (active == page::Analysis) {
        OnPage(page::Analysis, [&](ShellPage &analysis) { analysis.ActivatePage(); });
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
        StateMgr::Instance()->SetBusy();
    } else if (active == page::Alarms || active == page::AnalogInput || active == page::Status) {
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
    } else {
        for (const char *name : {"tbtnPoll", "tbtnSave", "tbtnSaveAs", "tbtnOpen"})
            Enable(QString::fromLatin1(name), true);
    }
    bar->SetSteps(10);
    bar->setMaximum(100);
}

void TFormMain::tbtnLogoffClick()
{
    // A download in progress ends as its Cancel button ends it: at once, quietly, keeping
    // what came; the logoff then runs once it has returned.
    busy_->CancelPressed();
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    EndDirectControl();
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(false);
    Run(cmdname::Logoff);
    access_->EndSession();
    ShowOffLine();
}

// The displays and menu of a window with no analyzer behind it.
void TFormMain::ShowOffLine()
{
    modeDisp_->setText(kOffLine);
    streamDisp_->setText(QStringLiteral(" "));
    access_->ShowOffLine();
    Enable(QStringLiteral("tbtnComm"), true);
    Enable(QStringLiteral("tbtnUpgrade"), true);
    busy_->FollowLinkProgress();
}

void TFormMain::mnuUpdateModeClick()
{
    access_->UpdateModeClicked();
    UpdateTabVisibility();
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StateMgr::Instance()->SetBusy();
}

void TFormMain::mnuChangePasswordClick()
{
    access_->ChangePassword();
}

void TFormMain::UpdateTabVisibility()
{
    // A tab the mode hides is taken out of the bar rather than hidden in it (a hidden tab is
    // still reached by keys, and the tab bar scrolls wrongly while its last tab is hidden).
    const int limit = access_->UpdateModeTicked() ? 4 : 2;
    std::vector<platform::TabSheet> sheets;
    for (QWidget *sheet : sheets_)
        sheets.push_back({sheet, sheet->property("caption").toString()});
    platform::ShowSheets(pageControl_, sheets,
                         [limit](const QWidget *sheet) { return sheet->property("Tag").toInt() < limit; });
}
