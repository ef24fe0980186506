// The main window as the pages' host: activating a page when its tab is shown, the state
// manager's page and button switches, the stream display and time-token conversions.
#include "shell/formmain.h"

#include <QLabel>
#include <QTabWidget>

#include "commands/commandnames.h"
#include "platform/dialogs.h"
#include "platform/timetoken.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"

using namespace formmainparts;

namespace {

const QString kMaintenanceWarning = QStringLiteral(
    "Changing parameters in Maintenance Page may affect operation of the unit.\n"
    "It is recommended that any change in this page be done by authorised personal only.");

// There is no default case, so a compiler can warn when a new StatePage value lacks its line here.
// A value outside the list gives -1.
int PageOf(StatePage statePage)
{
    switch (statePage) {
    case StatePage::Archive: return page::Archive;
    case StatePage::Global: return page::Global;
    case StatePage::Streams: return page::Streams;
    case StatePage::InputsDry: return page::InputsDry;
    case StatePage::InputsWet: return page::InputsWet;
    case StatePage::Outputs: return page::Outputs;
    case StatePage::Ports: return page::Ports;
    case StatePage::Modbus: return page::Modbus;
    case StatePage::Sequencer: return page::Sequencer;
    case StatePage::Factory: return page::Factory;
    case StatePage::Maintenance: return page::Maintenance;
    case StatePage::AnalogInput: return page::AnalogInput;
    case StatePage::Status: return page::Status;
    }
    return -1;
}

} // namespace

// A page without a sheet leaves the current tab in front.
void TFormMain::SetActivePage(int pageIndex)
{
    if (QWidget *sheet = FrameRegistry::Instance()->Sheet(pageIndex))
        pageControl_->setCurrentWidget(sheet);
}

// The tab position is turned into a page index through the registry, since pages without a frame
// have no tab. Leaving the maintenance page ends direct control before the new page starts its own
// reads and polling; shownPage_ already names the new page by then.
void TFormMain::OnCurrentTabChanged(int tab)
{
    const int previous = shownPage_;
    shownPage_ = FrameRegistry::Instance()->PageAt(tab);
    if (previous == page::Maintenance && shownPage_ != page::Maintenance)
        TabSheetFCHide();
    if (shownPage_ >= 0)
        ShowPage(shownPage_);
}

// Applies the steps of the page's PageShow kind. A page without a frame still goes through the
// access, polling and state steps, and only its activation is left out.
void TFormMain::ShowPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= page::Count)
        return;
    const PageInfo &info = Pages()[static_cast<size_t>(pageIndex)];
    ShellPage *frame = FrameRegistry::Instance()->Page(pageIndex);
    StateMgr *state = StateMgr::Instance();
    auto activate = [frame] {
        if (frame)
            frame->ActivatePage();
    };
    switch (info.show) {
    case PageShow::Analysis:
        activate();
        if (Connected()) {
            // The stop command runs with polling left enabled because PeriodicPoll follows at
            // once. Pages that are not polled pass false.
            StopPolling(true);
            Run(cmdname::PeriodicPoll);
            state->SetBusy();
        }
        break;
    case PageShow::Live:
    case PageShow::AnalogInput:
        // Unlike the analysis page, these kinds read the page once before polling starts, and they
        // set the button state even while off line.
        AccessModes::Apply();
        activate();
        if (Connected()) {
            Run(cmdname::ExpressRead);
            StopPolling(true);
            Run(cmdname::PeriodicPoll);
        }
        if (info.show == PageShow::Live)
            state->SetBusy();
        else
            state->DisableFileButtons();
        break;
    case PageShow::Archive:
        AccessModes::Apply();
        StopPolling(false);
        activate();
        if (Connected())
            Run(cmdname::ReadLogConfig);
        state->SetIdle();
        break;
    // Neither activates the page nor reads anything: the events page is refreshed by EventLogRead.
    case PageShow::Events:
        AccessModes::Apply();
        StopPolling(false);
        state->SetIdle();
        break;
    case PageShow::Config:
    case PageShow::Maintenance:
        AccessModes::Apply();
        StopPolling(false);
        activate();
        if (Connected())
            Run(cmdname::ExpressRead);
        // The warning comes after the page is activated and read, each time it is shown. It offers
        // only OK and its answer is not used, so it does not hold the page back.
        if (info.show == PageShow::Maintenance)
            platform::Dialogs().MessageDlg(kMaintenanceWarning, platform::MsgDlgType::Warning, platform::mbOK);
        break;
    case PageShow::Factory: {
        // The content is hidden before activation and before the code is asked for, so that the
        // page's points are not on view behind the question. Only the right code shows it again.
        if (frame)
            frame->ShowContent(false);
        activate();
        AccessModes::Apply();
        StopPolling(false);
        const AccessModes::FactoryCode code = access_->AskFactoryCode();
        if (code == AccessModes::FactoryCode::Cancelled) {
            // Cancelling unlocks the controls but does not bring the content back or read any
            // points.
            if (frame)
                frame->LockControls(false);
            break;
        }
        // Only the right code reads the page's points: a wrong one leaves the notice alone.
        if (code == AccessModes::FactoryCode::Right) {
            if (frame)
                frame->LockControls(false);
            state->SetIdle();
            if (frame)
                frame->ShowContent(true);
            if (Connected())
                Run(cmdname::ExpressRead);
        }
        break;
    }
    }
}

void TFormMain::TabSheetFCHide()
{
    // The page releases what it forced and writes point 332 "False".
    OnPage(page::Maintenance, [&](ShellPage &maintenance) { maintenance.ClearDirectControl(); });
}

// Differs from TabSheetFCHide in asking first: when direct control is off, nothing is released and
// no point is written.
void TFormMain::EndDirectControl()
{
    OnPage(page::Maintenance, [&](ShellPage &maintenance) {
        if (maintenance.DirectControlActive())
            maintenance.ClearDirectControl();
    });
}

// Goes through Enable, so a button marked unavailable stays disabled even when the state manager
// switches it on.
void TFormMain::EnableButton(StateButton button, bool enabled)
{
    Enable(QString::fromLatin1(StateButtonName(button)), enabled);
}

// Disabling the sheet disables all widgets inside it, whereas the setters below hand the lock to
// the page, which applies it itself.
void TFormMain::EnablePage(StatePage statePage, bool enabled)
{
    if (QWidget *sheet = FrameRegistry::Instance()->Sheet(PageOf(statePage)))
        sheet->setEnabled(enabled);
}

void TFormMain::SetArchiveLocked(bool locked)
{
    OnPage(page::Archive, [&](ShellPage &archive) { archive.SetLocked(locked); });
}

void TFormMain::SetStreamEditorsEnabled(bool enabled)
{
    OnPage(page::Streams, [&](ShellPage &streams) { streams.SetEditorsEnabled(enabled); });
}

void TFormMain::SetModbusLocked(bool locked)
{
    OnPage(page::Modbus, [&](ShellPage &modbus) { modbus.SetLocked(locked); });
}

void TFormMain::SetSequencerReadOnly(bool readOnly)
{
    OnPage(page::Sequencer, [&](ShellPage &sequencer) { sequencer.SetReadOnly(readOnly); });
}

// The label's size was fixed in BuildToolBars from the stream count texts measured there. A longer
// text does not widen it, so new wordings belong in those lists.
void TFormMain::SetStreamDisplay(const QString &text)
{
    streamDisp_->setText(text);
}

// A converter set on the window takes precedence over the platform's conversion. Each direction is
// checked separately, so set both together if a value must survive the round trip.
platform::TDateTime TFormMain::TimestampTokenToDate(uint32_t token)
{
    return timestampTokenToDate_ ? timestampTokenToDate_(token) : platform::TimeTokenToDateTime(token);
}

uint32_t TFormMain::DateToTimestampToken(platform::TDateTime value)
{
    return dateToTimestampToken_ ? dateToTimestampToken_(value) : platform::DateTimeToTimeToken(value);
}
