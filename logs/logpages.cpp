/*
 * Makes the Events page a TfrmAudit, built anew per factory call.
 */
#include "logs/logpages.h"

#include "logs/frmaudit.h"
#include "shell/framereg.h"

void InstallLogPages()
{
    SetPageFactory(page::Events, [](QWidget *owner) -> QWidget * { return new TfrmAudit(owner); });
}
