#pragma once
// What the main window's source files share among themselves (not for other code): texts,
// the status-line panels, and the guard that keeps exceptions inside a Qt slot.
#include <QString>

#include "platform/dialogs.h"
#include "platform/guard.h"
#include "shell/framereg.h"

namespace formmainparts {

inline const QString kLoading = QStringLiteral("Loading Veltranix Desktop...");
inline const QString kOffLine = QStringLiteral("OFF LINE");

// Status-line panels: what they hold.
enum Panel { HintPanel = 0, SpecialLinePanel, ProgressPanel, ClockPanel, RxPanel, TxPanel, LastPanel };

// Calls f with the frame of a page, when the page has one.
template <class F>
void OnPage(int pageIndex, F &&f)
{
    if (ShellPage *frame = FrameRegistry::Instance()->Page(pageIndex))
        f(*frame);
}

// Runs a handler at a Qt slot boundary: nothing thrown leaves it, a failure is shown in an
// error box.
using platform::Guarded;

} // namespace formmainparts
