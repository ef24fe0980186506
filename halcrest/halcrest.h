#pragma once
// Halcrest, the library of GUI routines that the program opens by name at start-up and
// never unloads. This header gives the signatures the program binds the entry points with
// and the names it looks them up by; the program does not link against the library.
//
// Strings cross as std::string by value and as UTF-8 char pointers; forms and controls as
// QWidget pointers; message records as platform::TMessage on the caller's stack.
#include <cstdint>
#include <string>

#include "platform/messages.h"

class QWidget;

namespace halcrest {

using InitializeFn = void (*)();
using CleanupFn = void (*)();
// Enables or disables every control below group (the group itself included).
using EnableGroupFn = void (*)(QWidget *group);
using DisableGroupFn = void (*)(QWidget *group);
// Shows text (UTF-8) as the message of the form's status line, standing until the next
// message. Colour and value are accepted for the callers' sake and not used.
using LocalStatusBarMsgFn = void (*)(QWidget *form, const char *text, uint32_t colour, int32_t value);
// The text of the first length characters of chars, or fewer when a zero comes first.
using CharArr2AnsiStringFn = std::string (*)(const char *chars, int length);
// Delivers the one record to every control below form, nested ones included, through
// each control's message handler, and goes on after a refusal: a control that refuses
// sets Result to non-zero and the caller reads it afterwards. The two trailing arguments
// are accepted for the callers' sake and not used.
using DoMyBroadcastFn = void (*)(QWidget *form, platform::TMessage *message, bool, int32_t);
// The shortest text that reads back to the same single-precision value.
using FormatFltFn = std::string (*)(float value);
// The help context of a control: its "helpContext" property, 0 when it has none.
using GetHelpContextTERVOFn = int32_t (*)(QWidget *control);
// The date-time (days since 1899-12-30) of an analyzer time token, and back. Pure: safe
// on any thread while the GUI thread uses the library.
using TimestampTokenToDateFn = double (*)(uint32_t token);
using DateToTimestampTokenFn = uint32_t (*)(double dateTime);

// Export names in binding order ("@" names are looked up without the "@").
inline constexpr const char *kExportNames[] = {
    "_Initialize",         "_Cleanup",     "@EnableGroup",         "@DisableGroup",
    "@LocalStatusBarMsg",  "@CharArr2AnsiString", "@DoMyBroadcast", "@FormatFlt",
    "@GetHelpContextTERVO", "@TimestampTokenToDate", "@DateToTimestampToken",
};

// The file the program loads from its own folder.
inline constexpr const char *kLibraryFile = "libHalcrest.so";

} // namespace halcrest
