#pragma once
// What the status pages need of the main window besides the command engine: its stream
// count display and the two time-token conversions of the GUI-routines library it has
// bound. The main window installs itself at start-up; tests install their own host.
#include <QString>
#include <cstdint>
#include <optional>

#include "database/idatabaseglue.h"
#include "platform/convert.h"

class PageHost {
public:
    virtual ~PageHost() = default;
    // Sets the text of the main window's stream count display.
    virtual void SetStreamDisplay(const QString &text) = 0;
    // The library's conversions between an analyzer time token and a date-time.
    virtual platform::TDateTime TimestampTokenToDate(uint32_t token) = 0;
    virtual uint32_t DateToTimestampToken(platform::TDateTime value) = 0;
};

namespace pagehost {

// The installed host, or a stand-in that shows no stream count and converts tokens with
// the platform's own routines (which the library wraps) when none is installed.
PageHost &Host();
// Installs a host (not owned; nullptr restores the stand-in).
void SetHost(PageHost *host);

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

// A data-aware control bound to a point, named as the design names it.
template <class T>
T *Bind(T *control, const QString &name, TDbId id)
{
    control->setObjectName(name);
    control->DbId = id;
    control->UseDatabase = true;
    return control;
}

// The live sequencer state (point 1431) as the pages show it: "Sequencer Off", "Automatic
// Sequencer On", "Manual Sequencer On", "Manual Sequencer 1 On" .. "Manual Sequencer 8 On"
// for 0 to 10; nothing for any other value.
std::optional<QString> SequencerStateText(const char *value);

// Queues "WriteSinglePoint" for the point: with a value text it is set first, without one
// the point's pending value is written as it is. Nothing happens when the command is not
// registered.
void WriteSinglePoint(int16_t id, const char *text);
// Queues a command by name with an empty parameter.
void RunCommand(const char *name);
// The current scan page of the point database (-1 when there is none).
int CurrentScanPage();

// A value text read as a whole decimal number; nothing when it is not one.
std::optional<int> IntValue(const char *value);
// A value text read as a floating-point number ('.' decimal point); 0 when it is not one.
double FloatValue(const char *value);

} // namespace pagehost
