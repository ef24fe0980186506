/*
 * Ties the Maintenance page id to a factory that creates a TfraBoardTester.
 */
#include "pages/status/maintenancepages.h"

#include "pages/status/boardtester.h"
#include "shell/framereg.h"

void InstallMaintenancePage()
{
    SetPageFactory(page::Maintenance, [](QWidget *owner) -> QWidget * { return new TfraBoardTester(owner); });
}
