#pragma once
// Window messages between the pieces of the program: a record laid out like a Windows
// message (Msg, WParam, LParam, Result), a handler interface, Perform and a broadcast that
// reaches every object below a form.
#include <cstdint>

#include "platform_export.h"

class QObject;

namespace platform {

// Msg, WParam, LParam, Result in this order. LParam carries a pointer, so on a 64-bit
// build it is 8 bytes wide and the record is 24 bytes; on a 32-bit build it is 16.
struct TMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    intptr_t LParam = 0;
    int32_t Result = 0;
};
static_assert(sizeof(void *) != 4 || sizeof(TMessage) == 16, "TMessage is 16 bytes on 32-bit builds");

constexpr uint32_t WM_APP = 0x8000;

// Message ids of the system: WM_APP plus an offset.
enum : uint32_t {
    KM_GET = WM_APP + 0x192,
    KM_PUT = WM_APP + 0x193,
    KM_EDIT = WM_APP + 0x194,
    KM_RESET = WM_APP + 0x195,
    KM_BEFOREPOST = WM_APP + 0x196,
    KM_REPORTCHANGES = WM_APP + 0x197,
    KM_COMMSTATUS = WM_APP + 0x1A0,
    KM_COMMPROGRESS = WM_APP + 0x1A1,
    KM_PRINTPAGE = WM_APP + 0x1A5,
    KM_SETTABIMAGE = WM_APP + 0x1AA,
    KM_UNREGISTERDATABASE = WM_APP + 0x1AC,
    KM_REGISTERDATABASE = WM_APP + 0x1AF,
};

// An object that takes window messages. Widgets and plain QObjects implement it next to
// their Qt base; Perform and Broadcast find it with dynamic_cast.
class PLATFORM_API MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // Handles the message or ignores it. A handler that refuses sets Result to 1 and never
    // clears it, so one refusal survives the rest of a broadcast.
    virtual void Dispatch(TMessage &message) = 0;
};

// Sends one message synchronously to target; returns the record's Result (0 when the
// target does not take messages).
PLATFORM_API intptr_t Perform(QObject *target, uint32_t msg, uint32_t wparam = 0, intptr_t lparam = 0);
PLATFORM_API void Perform(QObject *target, TMessage &message);

// Sends the message to every object below root (children, their children, ...), depth
// first in child order; root itself is not included. The same record is passed to each,
// so Result accumulates refusals.
PLATFORM_API void Broadcast(QObject *root, TMessage &message);

} // namespace platform
