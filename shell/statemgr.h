#pragma once
// The GUI state manager: the connection, access and busy flags, the catalogue-known fact it
// reads from the point database, and the toolbar buttons and pages of the main window that
// each state enables or disables.
#include <initializer_list>

// Toolbar buttons that the state manager switches.
enum class StateButton {
    Save, SaveAs, Open, Write, WriteConfig, Poll, Sync, Acknowledge, Bypass, TapeAdvance,
};

// Pages that the state manager switches as a whole. The analysis, alarms, timers and
// events pages are never switched.
enum class StatePage {
    Archive, Global, Streams, InputsDry, InputsWet, Outputs, Ports, Modbus, Sequencer,
    Factory, Maintenance, AnalogInput, Status,
};

// The main window's control name of a button ("tbtnSave", "WriteConfig", ...).
const char *StateButtonName(StateButton button);

// What the state manager needs of the main window; the main window implements it.
class StateMgrWindow {
public:
    virtual ~StateMgrWindow() = default;
    virtual void EnableButton(StateButton button, bool enabled) = 0;
    virtual void EnablePage(StatePage page, bool enabled) = 0;
    virtual void SetArchiveLocked(bool locked) = 0;              // TfraArchiveViewer::SetLocked
    virtual void SetStreamEditorsEnabled(bool enabled) = 0;      // TfraAnalyzerStreams::SetEditorsEnabled
    virtual void SetModbusLocked(bool locked) = 0;               // TfraModbus::SetLocked
    virtual void SetSequencerReadOnly(bool readOnly) = 0;        // TfrSequencer::SetReadOnly
};

class StateMgr {
public:
    static StateMgr *Instance();
    // Deletes the manager; the next Instance() starts with the creation flags again.
    static void Release();

    // The window whose buttons and pages are switched; nullptr (the default, and before the
    // main window exists) means only the flags change. The window is not owned.
    void SetWindow(StateMgrWindow *window) { window_ = window; }

    void SetLogOff();
    void SetLogOn();
    // The two access modes; both do nothing while off line.
    void SetReadOnlyMode();
    void SetUpdateMode();
    // Around commands and polling; both do nothing while off line.
    void SetBusy();
    void SetIdle();
    void DisableFileButtons();

    // Whether the analyzer's catalogue version is a known one, as the point database
    // found it at logon.
    bool IsTableKnown() const;
    bool IsReadOnly() const { return readOnly_; }
    bool IsBusy() const { return busy_; }
    bool IsConnected() const { return connected_; }

private:
    StateMgr() = default;
    void Buttons(std::initializer_list<StateButton> buttons, bool enabled);
    void ApplyAccessMode(bool readOnly);
    void AccessPages(bool readOnly);

    bool readOnly_ = true;
    bool busy_ = true;
    bool connected_ = false;
    StateMgrWindow *window_ = nullptr;
};
