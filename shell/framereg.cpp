/*
 * Ties a page index to its factory, its frame and its tab. The page table is constant, while
 * factories and the time prompt live in process-wide variables and the frames and tab control in
 * one lazily created registry. AttachFrame needs the tab control, a sheet marked with its page
 * index and the frame to be set beforehand, and does nothing when one is absent. Tabs are matched
 * to pages by the sheet's "pageIndex" property, so a tab's position may differ from its page
 * index.
 */
#include "shell/framereg.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/singleton.h"

namespace {

// Rows must stay in the order of the page enum, because callers index the table by page index. The
// creation orders must use each number from 1 to 17 once: PageCreationOrder takes them as array
// positions.
const std::array<PageInfo, page::Count> kPages{{
    {page::Analysis, "TabSheetWW", "Analysis", 0, "TfraWW", 1, "Analysis", PageShow::Analysis},
    {page::Status, "TabSheetIOStatus", "Status ", 0, "TfrmIOStatus", 2, "Status", PageShow::Live},
    {page::Alarms, "TabAlarm", "Alarms ", 0, "TfrmAlarm", 3, "Alarms", PageShow::Live},
    {page::Archive, "TabSheetAV", "Archive ", 1, "TfraArchiveViewer", 4, "Archive", PageShow::Archive},
    {page::Events, "TabAudit", "Events ", 1, "TfrmAudit", 17, "Audit", PageShow::Events},
    {page::Global, "TabGlobal", "Global ", 1, "TfraAnalyzerGlobal", 5, "Global", PageShow::Config},
    {page::Streams, "TabStream", "Streams ", 1, "TfraAnalyzerStreams", 6, "Streams", PageShow::Config},
    {page::InputsDry, "TabSheetIO", "Inputs-DRY ", 1, "TfraIO", 7, "Inputs-DRY", PageShow::Config},
    {page::InputsWet, "TabSheetIO2", "Inputs-WET ", 0, "TfrmInput2", 8, "Inputs-WET", PageShow::Config},
    {page::Outputs, "TabSheetOutput", "Outputs ", 1, "TfraOutput", 9, "Outputs", PageShow::Config},
    {page::Sequencer, "TabSequencer", "Sequencer ", 0, "TfrSequencer", 16, "Sequencer", PageShow::Config},
    {page::Ports, "TabPorts", "Ports", 1, "TfraCommPorts", 10, "Communication Ports", PageShow::Config},
    {page::Modbus, "TabSheetMB", "Modbus ", 1, "TfraModbus", 11, "Modbus", PageShow::Config},
    {page::AnalogInput, "TabSheetAI", "Analog Input ", 0, "TfrAnalogInputs", 13, "Analog Inputs", PageShow::AnalogInput},
    {page::Timers, "TabTimer1", "Timers ", 0, "TfrmTimer1", 14, nullptr, PageShow::Config},
    {page::Maintenance, "TabSheetFC", "Maintenance ", 2, "TfraBoardTester", 15, "Service", PageShow::Maintenance},
    {page::Factory, "TabSheetBT", "Factory ", 3, "TfraFactory", 12, "Factory", PageShow::Factory},
}};

// A null entry means that no factory is installed. The array is reached through a function, so it
// is usable even while other files' static objects are being initialised.
std::array<PageFactory, page::Count> &Factories()
{
    static std::array<PageFactory, page::Count> factories{};
    return factories;
}

// constinit makes the compiler reject this object if it would need start-up code, so its use does
// not depend on initialisation order.
constinit platform::Singleton<FrameRegistry> g_registry;
TimeSyncPrompt g_timeSyncPrompt = nullptr;

} // namespace

const std::array<PageInfo, page::Count> &Pages()
{
    return kPages;
}

std::array<int, page::Count> PageCreationOrder()
{
    std::array<int, page::Count> order{};
    // Turns page-to-order into order-to-page: Events, page 4 with creation order 17, lands in
    // order[16]. A duplicate order would overwrite one page and leave a 0, the Analysis page, in
    // the unused slot.
    for (const PageInfo &info : kPages)
        order[static_cast<size_t>(info.creationOrder - 1)] = info.index;
    return order;
}

void SetPageFactory(int pageIndex, PageFactory factory)
{
    if (pageIndex >= 0 && pageIndex < page::Count)
        Factories()[static_cast<size_t>(pageIndex)] = factory;
}

PageFactory GetPageFactory(int pageIndex)
{
    return pageIndex >= 0 && pageIndex < page::Count ? Factories()[static_cast<size_t>(pageIndex)] : nullptr;
}

void ResetPageFactories()
{
    Factories().fill(nullptr);
    g_timeSyncPrompt = nullptr;
}

void SetTimeSyncPrompt(TimeSyncPrompt prompt)
{
    g_timeSyncPrompt = prompt;
}

TimeSyncPrompt GetTimeSyncPrompt()
{
    return g_timeSyncPrompt;
}

FrameRegistry *FrameRegistry::Instance()
{
    // The constructor is private, so the creating lambda has to be written inside a member.
    return g_registry.Get([] { return new FrameRegistry; });
}

void FrameRegistry::Release()
{
    g_registry.Destroy();
}

void FrameRegistry::SetFrame(int pageIndex, QWidget *frame)
{
    // The pointer is only borrowed, and null empties the slot. Indexes 17 to 19 are accepted
    // although the page table has no such pages.
    if (pageIndex >= 0 && pageIndex < kSlots)
        frames_[static_cast<size_t>(pageIndex)] = frame;
}

QWidget *FrameRegistry::Frame(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < kSlots ? frames_[static_cast<size_t>(pageIndex)] : nullptr;
}

ShellPage *FrameRegistry::Page(int pageIndex) const
{
    // A cross-cast between two unrelated bases, so it needs run-time type information. It gives
    // null both for an empty slot and for a widget that does not implement ShellPage.
    return dynamic_cast<ShellPage *>(Frame(pageIndex));
}

QWidget *FrameRegistry::Sheet(int pageIndex) const
{
    if (!pageControl_)
        return nullptr;
    for (int tab = 0; tab < pageControl_->count(); ++tab)
        if (PageAt(tab) == pageIndex)
            return pageControl_->widget(tab);
    return nullptr;
}

void FrameRegistry::AttachFrame(int pageIndex)
{
    QWidget *frame = Frame(pageIndex);
    QWidget *sheet = Sheet(pageIndex);
    if (!frame || !sheet)
        return;
    if (!sheet->layout()) {
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The page scrolls inside its sheet, so a page larger than the screen never pushes the
    // main window (and its tabs and status line) off a small screen.
    auto *scroller = new QScrollArea(sheet);
    scroller->setObjectName(sheet->objectName() + QStringLiteral("Scroll"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The frame grows with the sheet; scroll bars appear once the sheet is smaller than the
    // frame's minimum size.
    scroller->setWidgetResizable(true);
    // The scroll area takes ownership of the frame here, so deleting the sheet deletes the frame
    // too.
    scroller->setWidget(frame);
    sheet->layout()->addWidget(scroller);
}

int FrameRegistry::ActivePageIndex() const
{
    return pageControl_ ? PageAt(pageControl_->currentIndex()) : -1;
}

int FrameRegistry::PageAt(int tabPosition) const
{
    if (!pageControl_ || tabPosition < 0 || tabPosition >= pageControl_->count())
        return -1;
    const QVariant index = pageControl_->widget(tabPosition)->property("pageIndex");
    // A sheet without the property must give -1: toInt on an invalid variant gives 0, which is the
    // Analysis page.
    return index.isValid() ? index.toInt() : -1;
}
