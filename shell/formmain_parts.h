#pragma once
// What the main window's source files share among themselves (not for other code): texts,
// the status-line panels, the guard that keeps exceptions inside a Qt slot, and a command
// run for a caller.
#include <QString>

#include "commands/activeobjectengine.h"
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

namespace formmainparts {

// Runs a command to its end for a caller that reports its failure itself (no box of the
// command's own); a failure while the engine does not exist.
inline CommandResult RunForCaller(const std::string &name, const std::string &param)
{
    if (!MyActiveObjectEngine::Exists())
        return CommandResult::NoEngine();
    return MyActiveObjectEngine::Instance().RunForCaller(name, param);
}

} // namespace formmainparts
