/*
 * Connects the program to the communications library: the constructor loads it and binds its
 * functions, Transact passes one request and its reply through it, and the remaining methods
 * forward link control. All of them depend on loaded_, which is tested before a library function
 * is called, so an instance without a library stays usable and reports failure. Error codes become
 * text through a chain from the library's own wording to the codec's and then a general fallback.
 */
#include "communications.h"

#include <algorithm>
#include <cstring>

#include "platform/dialogs.h"
#include "platform/singleton.h"

namespace {
constinit platform::Singleton<Communications> g_instance;
}

Communications *Communications::Instance()
{
    return g_instance.Get([] { return new Communications(); });
}

void Communications::Release()
{
    g_instance.Destroy();
}

QString Communications::DefaultLibraryFile()
{
    return QStringLiteral("libLintrel.so");
}

Communications::Communications(const QString &libraryFile)
{
    using platform::Bind;
    loaded_ = library_.Load(libraryFile, {
        Bind("_Initialize", initialize_),
        Bind("_Cleanup", cleanup_),
        Bind("@GetCommErrText", getCommErrText_),
        Bind("@CommConnect", commConnect_),
        Bind("@CommDisconnect", commDisconnect_),
        Bind("@SendReceive", sendReceive_),
        Bind("@ShowCommSetup", showCommSetup_),
        Bind("@SetUserCancel", setUserCancel_),
        Bind("@IsOnline", isOnline_),
    });
    if (!loaded_) {
        platform::Dialogs().ShowMessage(library_.Error());
        platform::Dialogs().ShowMessage(QStringLiteral("Unable to load Lintrel.dll."));
        // Leaves loaded_ false, which keeps the other methods and the destructor from calling
        // through the function pointers.
        return;
    }
    // Resolved outside the list above so that a library lacking it still loads; LastConnectError
    // tests the pointer.
    lastConnectError_ = reinterpret_cast<LastConnectErrorFn *>(library_.Resolve("@GetLastConnectError"));
    initialize_();
}

// The body runs before the members are destroyed, so library_ still exists during the clean-up
// call.
Communications::~Communications()
{
    if (loaded_)
        cleanup_();
}

int Communications::Transact(const uint8_t *request, uint8_t *reply, int replyCapacity, bool progress)
{
    if (!loaded_)
        throw LinkError(commerr::kPortNotOpen, ErrorText(commerr::kPortNotOpen));
    // The length comes from the block's first byte, so it is at most 255 and always fits send_.
    const int length = request[0];
    send_.fill(0);
    receive_.fill(0);
    std::memcpy(send_.data(), request, static_cast<size_t>(length));
    int replyLength = 0;
    const int result = sendReceive_(send_.data(), length, receive_.data(), &replyLength, progress);
    if (result != 0)
        throw LinkError(result, ErrorText(result));
    // The library hands back the reply block as the analyzer sent it: its length must fit
    // the caller's area and agree with the block's own length byte before a byte is used.
    if (replyLength < 2 || replyLength > std::min(replyCapacity, kBufferSize) || receive_[0] != replyLength)
        throw LinkError(commerr::kInvalidResponse, ErrorText(commerr::kInvalidResponse));
    // Copies only the bytes received. After a 6-byte reply the caller's bytes from 6 on are
    // unchanged, which is why the codec clears its area first.
    std::memcpy(reply, receive_.data(), static_cast<size_t>(replyLength));
    return replyLength;
}

std::string commerr::CodecText(int code)
{
    switch (code) {
    case kUnexpectedType: return "Unexpected response type received.";
    case kTextTooLong: return "Text is longer than 20 characters.";
    case kTextNotHeld: return "Text holds a character the analyzer cannot store.";
    // Empty text means the code is not one of the codec's; RequestTransport::ErrorText then
    // substitutes its fallback.
    default: return {};
    }
}

std::string RequestTransport::ErrorText(int code) const
{
    std::string text = commerr::CodecText(code);
    return text.empty() ? "unknown error" : text;
}

std::string Communications::ErrorText(int code) const
{
    // Codes from 20 up skip the library: 21 gets the codec's text for an unexpected type.
    if (code < 20 && loaded_)
        return getCommErrText_(code);
    return RequestTransport::ErrorText(code);
}

void Communications::ShowCommSetup()
{
    if (loaded_)
        showCommSetup_();
}

int Communications::CommConnect()
{
    return loaded_ ? commConnect_() : 1;
}

std::string Communications::LastConnectError() const
{
    if (!loaded_)
        return "The communications library is not loaded.";
    return lastConnectError_ ? lastConnectError_() : std::string();
}

void Communications::CommDisconnect(bool keepLink)
{
    if (loaded_)
        commDisconnect_(keepLink);
}

void Communications::SetUserCancel(bool cancel)
{
    // Stored even without a library, so IsUserCancel still reports the last setting.
    userCancel_ = cancel;
    if (loaded_)
        setUserCancel_(cancel);
}
