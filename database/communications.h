#pragma once
// The binding of the communications library: loads Lintrel from the executable's folder,
// binds its entry points by name, runs one request/reply transaction at a time through
// its SendReceive and forwards the link-control calls (connect, disconnect, user cancel,
// setup dialog). A failed transaction is thrown as a LinkError.
#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "database/linkerror.h"
#include "platform/library.h"


// What the request codec needs of the link: one transaction. Communications is the real
// one; tests put their own behind the codec.
class RequestTransport {
public:
    virtual ~RequestTransport() = default;
    // Sends the request block (its length in byte 0) and copies the reply block into reply,
    // which holds replyCapacity bytes. Returns the reply length (2..replyCapacity). Throws a
    // LinkError with the library's result code, or kInvalidResponse for a reply that does
    // not fit; reply is left as it was on every throw.
    virtual int Transact(const uint8_t *request, uint8_t *reply, int replyCapacity, bool progress) = 0;
    // The text of a code as this link words it: the codec's texts, "unknown error" for any
    // other code.
    virtual std::string ErrorText(int code) const;
};

class Communications : public RequestTransport {
public:
    static constexpr int kBufferSize = 1024;

    // The one binding of the process, loading the library on the first call.
    static Communications *Instance();
    // Deletes the instance (the library's clean-up runs when it was loaded).
    static void Release();
    // The library's file in the executable's folder.
    static QString DefaultLibraryFile();

    // Loads the library and calls its _Initialize; on failure shows the loader's error text
    // and "Unable to load Lintrel.dll." and stays without a library.
    explicit Communications(const QString &libraryFile = DefaultLibraryFile());
    ~Communications() override;
    Communications(const Communications &) = delete;
    Communications &operator=(const Communications &) = delete;

    bool Loaded() const { return loaded_; }

    int Transact(const uint8_t *request, uint8_t *reply, int replyCapacity, bool progress) override;

    // Message text of an error code: the library's text below 20, the codec's own texts,
    // "unknown error" otherwise (and for library codes while no library is loaded).
    std::string ErrorText(int code) const override;

    void ShowCommSetup();
    // 0 connected, 1 failed (always 1 without a library), 2 the user cancelled the connect.
    int CommConnect();
    // Why the last connect failed, as the library words it; empty when it does not say.
    std::string LastConnectError() const;
    void CommDisconnect(bool keepLink);
    void SetUserCancel(bool cancel);
    // The user-cancel flag as last set through this binding, the only way it changes.
    bool IsUserCancel() const { return userCancel_; }

private:
    using InitializeFn = void();
    using CleanupFn = void();
    using GetCommErrTextFn = std::string(int);
    using CommConnectFn = int();
    using CommDisconnectFn = void(bool);
    using SendReceiveFn = int(const void *, int, void *, int *, bool);
    using ShowCommSetupFn = void();
    using SetUserCancelFn = void(bool);
    using IsOnlineFn = bool();

    platform::SharedLibrary library_;
    bool loaded_ = false;
    InitializeFn *initialize_ = nullptr;
    CleanupFn *cleanup_ = nullptr;
    GetCommErrTextFn *getCommErrText_ = nullptr;
    CommConnectFn *commConnect_ = nullptr;
    CommDisconnectFn *commDisconnect_ = nullptr;
    SendReceiveFn *sendReceive_ = nullptr;
    ShowCommSetupFn *showCommSetup_ = nullptr;
    SetUserCancelFn *setUserCancel_ = nullptr;
    IsOnlineFn *isOnline_ = nullptr;  // bound so that a library without it is refused
    using LastConnectErrorFn = std::string();
    LastConnectErrorFn *lastConnectError_ = nullptr;  // optional: resolved, never required
    bool userCancel_ = false;
    std::array<uint8_t, kBufferSize> send_{};
    std::array<uint8_t, kBufferSize> receive_{};
};
