/*
 * Turns connection, access and busy changes into enabled or disabled buttons and pages of the
 * attached window. SetLogOn has to come first, because the access and busy calls return at once
 * while off line. The access mode is remembered, and SetIdle uses it to decide which buttons come
 * on after a busy period. Without a window the flags still change, but nothing is replayed when
 * one is attached later.
 */
#include "shell/statemgr.h"

#include "database/rosetta.h"
#include "platform/singleton.h"

namespace {

// constinit makes the holder ready at compile time, so its use does not depend on the order of
// static initialization.
constinit platform::Singleton<StateMgr> g_stateMgr;

using B = StateButton;

} // namespace

// The switch has no default, so compilers can warn when a new button lacks a name. A value outside
// the enumeration gives an empty string.
const char *StateButtonName(StateButton button)
{
    switch (button) {
    case B::Save: return "tbtnSave";
    case B::SaveAs: return "tbtnSaveAs";
    case B::Open: return "tbtnOpen";
    case B::Write: return "tbtnWrite";
    case B::WriteConfig: return "WriteConfig";
    case B::Poll: return "tbtnPoll";
    case B::Sync: return "tbtnSync";
    case B::Acknowledge: return "tbtnAcknowledge";
    case B::Bypass: return "tbtnBypass";
    case B::TapeAdvance: return "tbtnTapeAdvance";
    }
    return "";
}

StateMgr *StateMgr::Instance()
{
    return g_stateMgr.Get([] { return new StateMgr(); });
}

void StateMgr::Release()
{
    g_stateMgr.Destroy();
}

bool StateMgr::IsTableKnown() const { return RosettaManager::IsTableKnown(); }

void StateMgr::Buttons(std::initializer_list<StateButton> buttons, bool enabled)
{
    if (!window_)
        return;
    for (StateButton b : buttons)
        window_->EnableButton(b, enabled);
}

// Leaves Open as the one enabled button. The read-only and busy flags keep their last values.
void StateMgr::SetLogOff()
{
    connected_ = false;
    Buttons({B::Save, B::SaveAs, B::Write, B::WriteConfig, B::Poll, B::Sync, B::Acknowledge,
             B::Bypass, B::TapeAdvance},
            false);
    Buttons({B::Open}, true);
}

// Leaves the writing buttons as they are; an access mode has to be set afterwards to switch them.
void StateMgr::SetLogOn()
{
    connected_ = true;
    Buttons({B::Poll, B::Save, B::SaveAs, B::Open}, true);
}

// The archive, streams and Modbus pages stay open in both modes and are locked inside when
// read-only; the other pages listed here are disabled as a whole.
void StateMgr::AccessPages(bool readOnly)
{
    if (!window_)
        return;
    const bool enabled = !readOnly;
    window_->EnablePage(StatePage::Archive, true);
    window_->SetArchiveLocked(readOnly);
    window_->EnablePage(StatePage::Global, enabled);
    window_->EnablePage(StatePage::Streams, true);
    window_->SetStreamEditorsEnabled(enabled);
    for (StatePage p : {StatePage::InputsDry, StatePage::InputsWet, StatePage::Outputs, StatePage::Ports})
        window_->EnablePage(p, enabled);
    window_->EnablePage(StatePage::Modbus, true);
    window_->SetModbusLocked(readOnly);
    for (StatePage p : {StatePage::Sequencer, StatePage::Factory, StatePage::Maintenance,
                        StatePage::AnalogInput, StatePage::Status})
        window_->EnablePage(p, enabled);
    window_->SetSequencerReadOnly(readOnly);
}

void StateMgr::ApplyAccessMode(bool readOnly)
{
    if (!connected_)
        return;
    readOnly_ = readOnly;
    Buttons({B::Write, B::WriteConfig, B::Acknowledge, B::Bypass, B::TapeAdvance, B::Sync}, !readOnly);
    AccessPages(readOnly);
}

void StateMgr::SetReadOnlyMode() { ApplyAccessMode(true); }
void StateMgr::SetUpdateMode() { ApplyAccessMode(false); }

// Poll, Acknowledge, Bypass and TapeAdvance are not touched here.
void StateMgr::SetBusy()
{
    if (!connected_)
        return;
    busy_ = true;
    Buttons({B::Save, B::SaveAs, B::Open, B::Write, B::WriteConfig, B::Sync}, false);
}

void StateMgr::SetIdle()
{
    if (!connected_)
        return;
    busy_ = false;
    Buttons({B::Write, B::WriteConfig, B::Sync, B::Acknowledge, B::Bypass, B::TapeAdvance, B::Save,
             B::SaveAs, B::Open},
            !readOnly_);
    // Poll is switched on by itself because it does not depend on the access mode.
    Buttons({B::Poll}, true);
}

// Works off line too, and lasts until another state change switches these buttons again.
void StateMgr::DisableFileButtons()
{
    Buttons({B::Save, B::SaveAs, B::Open}, false);
}
