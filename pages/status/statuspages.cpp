/*
 * Registers the factories that build the analysis, status and alarm pages, and the prompt that
 * asks for the time-sync token.
 */
#include "pages/status/statuspages.h"

#include "pages/status/fmalarm.h"
#include "pages/status/iostatus.h"
#include "pages/status/utimesyncdlg.h"
#include "pages/status/uww.h"
#include "shell/framereg.h"

void InstallStatusPages()
{
    SetPageFactory(page::Analysis, [](QWidget *owner) -> QWidget * { return new TfraWW(owner); });
    SetPageFactory(page::Status, [](QWidget *owner) -> QWidget * { return new TfrmIOStatus(owner); });
    SetPageFactory(page::Alarms, [](QWidget *owner) -> QWidget * { return new TfrmAlarm(owner); });
    // A rejected dialog yields no value, which keeps a cancel distinct from a token of 0.
    SetTimeSyncPrompt([](QWidget *owner) -> std::optional<uint32_t> {
        TTimeSyncDlg dialog(owner);
        if (dialog.exec() == QDialog::Rejected)
            return std::nullopt;
        return dialog.Token;
    });
}
