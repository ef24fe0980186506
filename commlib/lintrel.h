#pragma once
// The exported surface of the communications library Lintrel, as the program binds it by
// name at run time. Names in the table are those of Lintrel's interface; the loader drops
// the '@' (ELF reserves it for symbol versions), so "@SendReceive" is found as
// "SendReceive" while "_Initialize" and "_Cleanup" keep their underscore.
#include <string>

namespace lintrel {

using InitializeFn = void (*)();
using CleanupFn = void (*)();
using ShowCommSetupFn = void (*)();
// (request, requestLen, reply, replyLen, progressTick) -> result code 0..6. The reply
// buffer must hold 255 bytes.
using SendReceiveFn = int (*)(const void *, int, void *, int *, bool);
using GetCommErrTextFn = std::string (*)(int);
using SetUserCancelFn = void (*)(bool);
using IsOnlineFn = bool (*)();
using IsUpdateModeFn = bool (*)();
using IsFactoryModeFn = bool (*)();
using WriteToCommLogFn = void (*)(std::string);
using SetGUILogonStateFn = void (*)(char);
using IsValidFltFn = bool (*)(const unsigned char *);
using FormatFltFn = std::string (*)(float);
using CommConnectFn = int (*)();
using CommDisconnectFn = void (*)(bool);

// Why the last connect failed, in words for the user (empty after a successful one). Not
// one of the fifteen entry points every Lintrel has: a caller resolves it by name and does
// without it when a library lacks it.
using GetLastConnectErrorFn = std::string (*)();
inline constexpr const char *kLastConnectErrorName = "@GetLastConnectError";

// Export names, in the order the library lists them.
inline constexpr const char *kExportNames[] = {
    "_Initialize",    "_Cleanup",         "@ShowCommSetup", "@SendReceive",  "@GetCommErrText",
    "@SetUserCancel", "@IsOnline",        "@IsUpdateMode",  "@IsFactoryMode", "@WriteToCommLog",
    "@SetGUILogonState", "@IsValidFlt",   "@FormatFlt",     "@CommConnect",  "@CommDisconnect",
};

// The file the program loads from its own folder.
inline constexpr const char *kLibraryFile = "libLintrel.so";

} // namespace lintrel
