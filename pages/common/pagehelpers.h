#pragma once
// Helpers the pages share for the main window's stream display and their point values;
// the host itself (PageHost, pagehost::Host) is the shell's.
#include <QString>
#include <cstdint>
#include <optional>

#include "commands/command.h"
#include "database/idatabaseglue.h"
#include "platform/convert.h"
#include "shell/pagehost.h"

namespace pagehost {

// A 0-based stream value (point 20, streams less one; point 392, the current stream): a
// non-empty text clears doDefault, so the control shows no raw number; the value when it
// is 0 to 3, nothing otherwise.
std::optional<int> StreamValue(const char *value, bool &doDefault);
// Point 20's handler on the pages that follow the stream count: the main window's display
// shows "1-STREAM" to "4-STREAMS" for 0 to 3; any other value leaves it.
void ShowStreamCount(const char *value, bool &doDefault);
// The same on the pages that name one or two streams only: "SINGLE STREAM" for 0,
// "DUAL STREAM" for 1; any other value leaves the display.
void ShowOneOrTwoStreams(const char *value, bool &doDefault);

// A data-aware control bound to a point: it shows the point's value and posts to it.
template <class T>
T *Bind(T *control, TDbId id)
{
    control->DbId = id;
    control->UseDatabase = true;
    return control;
}
// The same under the given object name.
template <class T>
T *Bind(T *control, const QString &name, TDbId id)
{
    control->setObjectName(name);
    return Bind(control, id);
}

// The live sequencer state (point 1431) as the pages show it: "Sequencer Off", "Automatic
// Sequencer On", "Manual Sequencer On", "Manual Sequencer 1 On" .. "Manual Sequencer 8 On"
// for 0 to 10; nothing for any other value.
std::optional<QString> SequencerStateText(const char *value);

// Queues "WriteSinglePoint" for the point: with a value text it is set first, without one
// the point's pending value is written as it is. Nothing happens when the command is not
// registered. False when the write was not done: it ran at once (the engine was idle) and
// failed or was cancelled, or it never ran; a write that waits in the queue runs later, in
// order.
bool WriteSinglePoint(int16_t id, const char *text);
// The same with report saying who tells the user of a failure; the run's result (Pending
// when it waits in the queue).
CommandResult WriteSinglePoint(int16_t id, const char *text, FailureReport report);
// Queues a command by name with an empty parameter.
void RunCommand(const char *name);
// The current scan page of the point database (-1 when there is none).
int CurrentScanPage();

// A value text read as a whole decimal number; nothing when it is not one.
std::optional<int> IntValue(const char *value);
// A value text read as a floating-point number ('.' decimal point); 0 when it is not one.
double FloatValue(const char *value);

} // namespace pagehost
