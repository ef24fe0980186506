// The state manager against a recording main window: which buttons and pages each
// operation switches, in which order, and when an operation must leave everything alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/statemgr.h"

namespace {

// Spells the pages for the expected lists, which are compared as text. The switch has no default,
// so a compiler that warns about unhandled enumerators can point out a new page; a value outside
// the enumeration reads "?".
const char *PageName(StatePage page)
{
    switch (page) {
    case StatePage::Archive: return "Archive";
    case StatePage::Global: return "Global";
    case StatePage::Streams: return "Streams";
    case StatePage::InputsDry: return "InputsDry";
    case StatePage::InputsWet: return "InputsWet";
    case StatePage::Outputs: return "Outputs";
    case StatePage::Ports: return "Ports";
    case StatePage::Modbus: return "Modbus";
    case StatePage::Sequencer: return "Sequencer";
    case StatePage::Factory: return "Factory";
    case StatePage::Maintenance: return "Maintenance";
    case StatePage::AnalogInput: return "AnalogInput";
    case StatePage::Status: return "Status";
    }
    return "?";
}

// Records every call as "<name>+" (enabled / true) or "<name>-".
class RecordingWindow : public StateMgrWindow {
public:
    // Button names come from StateButtonName(), so the strings in the case table must match its
    // spelling exactly; page names get a "page:" prefix that keeps the two kinds apart.
    void EnableButton(StateButton b, bool on) override { Add(StateButtonName(b), on); }
    void EnablePage(StatePage p, bool on) override { Add(std::string("page:") + PageName(p), on); }
    void SetArchiveLocked(bool v) override { Add("ArchiveLocked", v); }
    void SetStreamEditorsEnabled(bool v) override { Add("StreamEditors", v); }
    void SetModbusLocked(bool v) override { Add("ModbusLocked", v); }
    void SetSequencerReadOnly(bool v) override { Add("SequencerReadOnly", v); }
    std::vector<std::string> calls;

private:
    void Add(const std::string &name, bool on) { calls.push_back(name + (on ? "+" : "-")); }
};

using Op = std::function<void(StateMgr &)>;
// The operations are wrapped as values so that a table row can hold a whole sequence of them as
// its preparation.
const Op LogOn = [](StateMgr &s) { s.SetLogOn(); };
const Op LogOff = [](StateMgr &s) { s.SetLogOff(); };
const Op ReadOnly = [](StateMgr &s) { s.SetReadOnlyMode(); };
const Op Update = [](StateMgr &s) { s.SetUpdateMode(); };
const Op Busy = [](StateMgr &s) { s.SetBusy(); };
const Op Idle = [](StateMgr &s) { s.SetIdle(); };
const Op FileOff = [](StateMgr &s) { s.DisableFileButtons(); };

using Calls = std::vector<std::string>;
// The order counts, since whole lists are compared. Archive, Streams and Modbus stay open for
// reading but have their contents locked; the other pages are switched off.
const Calls kReadOnlyPages{
    "page:Archive+", "ArchiveLocked+", "page:Global-", "page:Streams+", "StreamEditors-",
    "page:InputsDry-", "page:InputsWet-", "page:Outputs-", "page:Ports-", "page:Modbus+",
    "ModbusLocked+", "page:Sequencer-", "page:Factory-", "page:Maintenance-",
    "page:AnalogInput-", "page:Status-", "SequencerReadOnly+"};
// The same calls in the same order as above, with every page on and the locks released.
const Calls kUpdatePages{
    "page:Archive+", "ArchiveLocked-", "page:Global+", "page:Streams+", "StreamEditors+",
    "page:InputsDry+", "page:InputsWet+", "page:Outputs+", "page:Ports+", "page:Modbus+",
    "ModbusLocked-", "page:Sequencer+", "page:Factory+", "page:Maintenance+",
    "page:AnalogInput+", "page:Status+", "SequencerReadOnly-"};

// The first list is taken by value, so appending to it leaves the caller's list unchanged.
Calls Join(Calls a, const Calls &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table: the preparation, the operation under test and what must follow. An empty
// expected list is a check too: the operation must not touch the window at all.
struct Case {
    const char *name;
    std::vector<Op> before;   // run before recording starts
    Op op;
    Calls expected;
    // The manager's flags after op has run, not before it.
    bool readOnly, busy, connected;
};

class StateMgrTest : public ::testing::Test {
protected:
    // The manager is a single shared instance, so it is released after each test; otherwise its
    // flags would carry over into the next one.
    void TearDown() override { StateMgr::Release(); }
};

TEST_F(StateMgrTest, ButtonsAndPagesPerOperation)
{
    // Off line, a change of mode, busy and idle make no calls and leave the flags as they were:
    // after log on, update and log off, asking for read-only mode still leaves readOnly false.
    // Disabling the file buttons works off line as well. Logging on does not clear the busy flag;
    // that takes SetIdle() while connected.
    const Case cases[] = {
        {"log off", {}, LogOff,
         {"tbtnSave-", "tbtnSaveAs-", "tbtnWrite-", "WriteConfig-", "tbtnPoll-", "tbtnSync-",
          "tbtnAcknowledge-", "tbtnBypass-", "tbtnTapeAdvance-", "tbtnOpen+"},
         true, true, false},
        {"log on", {}, LogOn, {"tbtnPoll+", "tbtnSave+", "tbtnSaveAs+", "tbtnOpen+"}, true, true, true},
        {"read-only mode", {LogOn, Update}, ReadOnly,
         Join({"tbtnWrite-", "WriteConfig-", "tbtnAcknowledge-", "tbtnBypass-", "tbtnTapeAdvance-",
               "tbtnSync-"},
              kReadOnlyPages),
         true, true, true},
        {"update mode", {LogOn}, Update,
         Join({"tbtnWrite+", "WriteConfig+", "tbtnAcknowledge+", "tbtnBypass+", "tbtnTapeAdvance+",
               "tbtnSync+"},
              kUpdatePages),
         false, true, true},
        {"read-only mode off line", {LogOn, Update, LogOff}, ReadOnly, {}, false, true, false},
        {"update mode off line", {}, Update, {}, true, true, false},
        {"busy", {LogOn, Idle}, Busy,
         {"tbtnSave-", "tbtnSaveAs-", "tbtnOpen-", "tbtnWrite-", "WriteConfig-", "tbtnSync-"},
         true, true, true},
        {"busy off line", {}, Busy, {}, true, true, false},
        {"idle in read-only mode", {LogOn, ReadOnly}, Idle,
         {"tbtnWrite-", "WriteConfig-", "tbtnSync-", "tbtnAcknowledge-", "tbtnBypass-",
          "tbtnTapeAdvance-", "tbtnSave-", "tbtnSaveAs-", "tbtnOpen-", "tbtnPoll+"},
         true, false, true},
        {"idle in update mode", {LogOn, Update, Busy}, Idle,
         {"tbtnWrite+", "WriteConfig+", "tbtnSync+", "tbtnAcknowledge+", "tbtnBypass+",
          "tbtnTapeAdvance+", "tbtnSave+", "tbtnSaveAs+", "tbtnOpen+", "tbtnPoll+"},
         false, false, true},
        {"idle after logging off while busy", {LogOn, Update, Busy, LogOff}, Idle, {}, false, true, false},
        {"file buttons off line", {}, FileOff, {"tbtnSave-", "tbtnSaveAs-", "tbtnOpen-"}, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the creation flags: read-only, busy and not connected. The release
        // must come before Instance() is called, since mgr refers to the instance that call
        // returns.
        StateMgr::Release();
        RecordingWindow window;
        StateMgr &mgr = *StateMgr::Instance();
        mgr.SetWindow(&window);
        for (const Op &op : c.before)
            op(mgr);
        // The preparation has switched buttons and pages too; those calls are dropped so that the
        // list holds what op did and nothing else.
        window.calls.clear();
        c.op(mgr);
        // Comparing the whole list makes a missing, an extra or a misplaced call fail alike.
        EXPECT_EQ(window.calls, c.expected);
        EXPECT_EQ(mgr.IsReadOnly(), c.readOnly);
        EXPECT_EQ(mgr.IsBusy(), c.busy);
        EXPECT_EQ(mgr.IsConnected(), c.connected);
    }
}

TEST_F(StateMgrTest, CreationFlagsAndNoWindow)
{
    // No SetWindow() follows here, so the operations below run without a window to call. The
    // reference holds until Release(), after which the test asks for the instance again.
    StateMgr &mgr = *StateMgr::Instance();
    EXPECT_TRUE(mgr.IsReadOnly());
    EXPECT_TRUE(mgr.IsBusy());
    EXPECT_FALSE(mgr.IsConnected());
    EXPECT_TRUE(mgr.IsTableKnown());
    // Before the main window exists only the flags change.
    mgr.SetLogOn();
    // Update and idle are ignored off line, so the log on before them is what lets these two flags
    // change.
    mgr.SetUpdateMode();
    mgr.SetIdle();
    EXPECT_FALSE(mgr.IsReadOnly());
    EXPECT_FALSE(mgr.IsBusy());
    StateMgr::Release();
    EXPECT_TRUE(StateMgr::Instance()->IsTableKnown());
    // The released instance was connected; the new one must not inherit that.
    EXPECT_FALSE(StateMgr::Instance()->IsConnected());
}

} // namespace
