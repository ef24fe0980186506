#pragma once
// How the Maintenance page and its calibration frames reach the analyzer: single-point
// writes and reads and named commands, all through the command engine, one at a time in
// the order they are asked for.
#include <QString>
#include <functional>

#include "database/idatabaseglue.h"
#include "platform/guard.h"

namespace maintenance {

// Queues "WriteSinglePoint" with the point and its value text. False when the write was not
// done: it ran at once and failed or was cancelled, or it never ran. Unless quiet, a failure
// is reported here, once (the command itself shows nothing), and not at all when the link
// went down with it, which the page reports, nor when the link's cancel ended it. A write
// that had to wait in the queue runs later, in order.
bool WriteSinglePoint(TDbId id, const QString &text, bool quiet = false);

// Thrown by a handler's write that failed (already reported): the handler stops there.
struct WriteFailed : platform::AlreadyReported {};
// Queues "ReadSinglePoint" for the point (nothing when the command is not registered).
void ReadSinglePoint(TDbId id);
// Queues a command by name with an empty parameter.
void RunCommand(const char *name);
// A refused entry or a failure the user must know of: a warning box with OK.
void Warn(const QString &text);
// Runs a handler of the page or a frame so that nothing it throws leaves the slot: a failed
// write was reported already and only ends the handler; any other error is shown, with
// unexpected as the text of an error that carries none.
void Guarded(const std::function<void()> &handler, const QString &unexpected);

} // namespace maintenance
