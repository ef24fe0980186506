#pragma once
// The seventeen pages of the main window: their fixed table (page index, tab sheet, caption,
// access tag, creation order, splash text, show behaviour), the protocol through which the
// main window talks to a page frame, the factories through which page frames plug in by
// page index, and the registry that finds a frame by its page index.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class QTabWidget;
class QWidget;

// What the main window calls in a page frame. A frame implements the operations its page
// has; the others do nothing.
class ShellPage {
public:
    virtual ~ShellPage() = default;
    // Sets the database's scan list and page number for this page.
    virtual void ActivatePage() = 0;
    // Factory page: show or hide the page's content, and lock or unlock its controls.
    virtual void ShowContent(bool) {}
    virtual void LockControls(bool) {}
    // Maintenance page: end direct control as the page is left (release what the page
    // forced, write point 332 "False", untick the box); whether direct control (or a
    // forced analog output) is on; the link was lost while it was on.
    virtual void ClearDirectControl() {}
    virtual bool DirectControlActive() const { return false; }
    virtual void DirectControlLost() {}
    // Access modes: archive and Modbus pages lock, the sequencer turns read-only, the
    // streams page enables or disables its editors.
    virtual void SetLocked(bool) {}
    virtual void SetReadOnly(bool) {}
    virtual void SetEditorsEnabled(bool) {}
    // Archive page: rebuild the view, load an archive file (true when one was loaded),
    // save the downloaded archive.
    virtual void UpdateLogView() {}
    virtual bool LoadArchiveXml() { return false; }
    virtual void SaveArchiveFile() {}
    // Events page: refill the list from the database's event buffer.
    virtual void RefreshFromDatabase() {}
    // Sequencer page: store the editor's entries into the database's sequencer image.
    virtual void StoreSequencer() {}
    // Outputs page: refill the six analog-output function lists.
    virtual void RefillAnalogOutputFunctions() {}
};

// How a page's tab show handler brings the page up to date.
enum class PageShow {
    Analysis,     // activation; when connected, polling on and periodic poll, then busy
    Live,         // access mode, activation; when connected, one read and periodic poll; busy
    AnalogInput,  // as Live, then the file buttons off (also off line)
    Archive,      // access mode, polling off, activation, log configuration read, idle
    Events,       // access mode, polling off, idle; the page itself is not touched
    Config,       // access mode, polling off, activation, one read when connected
    Maintenance,  // as Config, then a warning; leaving the tab switches direct control off
    Factory,      // content hidden, activation, access mode, polling off, access code
};

namespace page {
enum : int {
    Analysis = 0, Status, Alarms, Archive, Events, Global, Streams, InputsDry, InputsWet,
    Outputs, Sequencer, Ports, Modbus, AnalogInput, Timers, Maintenance, Factory,
    Count,
};
} // namespace page

struct PageInfo {
    int index;                 // page index: position of the tab sheet
    const char *sheetName;     // objectName of the tab sheet
    const char *caption;       // tab caption
    int tag;                   // access tag: shown when below 4 in update mode, below 2 otherwise
    const char *frameClass;    // class of the page frame
    int creationOrder;         // 1 = created first
    const char *splashSuffix;  // splash text after "Loading Veltranix Desktop..."; null = no step
    PageShow show;
};

// The table, indexed by page index.
const std::array<PageInfo, page::Count> &Pages();
// Page indexes in the order their frames are created.
std::array<int, page::Count> PageCreationOrder();

// A page frame's factory: creates the frame with the main window as owner. Page code
// installs its factory before the main window is built; a page without one has no tab.
using PageFactory = QWidget *(*)(QWidget *owner);
void SetPageFactory(int pageIndex, PageFactory factory);
PageFactory GetPageFactory(int pageIndex);
void ResetPageFactories();

// The clock dialog behind the toolbar's time button: shows it over the owner and returns
// the analyzer time token chosen, or nothing when the user cancelled. The status pages
// install it with their frames; ResetPageFactories removes it too.
using TimeSyncPrompt = std::optional<uint32_t> (*)(QWidget *owner);
void SetTimeSyncPrompt(TimeSyncPrompt prompt);
TimeSyncPrompt GetTimeSyncPrompt();

// The process-wide table of page frames by page index and the tab control.
class FrameRegistry {
public:
    static constexpr int kSlots = 20;

    static FrameRegistry *Instance();
    // Frees the table and clears the singleton; the frames themselves are not deleted.
    static void Release();

    void SetPageControl(QTabWidget *pages) { pageControl_ = pages; }
    QTabWidget *PageControl() const { return pageControl_; }
    // Indexes outside 0..kSlots-1 are ignored.
    void SetFrame(int pageIndex, QWidget *frame);
    QWidget *Frame(int pageIndex) const;
    // The page frame as the main window talks to it; null when the page has no frame.
    ShellPage *Page(int pageIndex) const;
    // Makes the frame at pageIndex a child of the tab sheet of that page, filling it.
    void AttachFrame(int pageIndex);
    // The tab sheet of a page; null when the page has no tab.
    QWidget *Sheet(int pageIndex) const;
    // Page index of the active tab; -1 when there is none.
    int ActivePageIndex() const;
    // Page index of the tab at a tab position; -1 when there is none.
    int PageAt(int tabPosition) const;

private:
    FrameRegistry() = default;
    std::array<QWidget *, kSlots> frames_{};
    QTabWidget *pageControl_ = nullptr;
};
