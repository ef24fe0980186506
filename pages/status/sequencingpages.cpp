/*
 * Registers one factory each for the sequencer and timers pages, so a page is constructed when its
 * factory is called.
 */
#include "pages/status/sequencingpages.h"

#include "pages/status/sequencereditor.h"
#include "pages/status/timerspage.h"
#include "shell/framereg.h"

void InstallSequencingPages()
{
    SetPageFactory(page::Sequencer, [](QWidget *owner) -> QWidget * { return new TfrSequencer(owner); });
    SetPageFactory(page::Timers, [](QWidget *owner) -> QWidget * { return new TfrmTimer1(owner); });
}
