#pragma once
// What the logon, logoff and device-check commands need of the link and of the point
// database, in one narrow interface. The program's implementation forwards to the
// library binding, the point database and the request codec; a link or codec failure
// arrives as a thrown LinkError.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/exceptiontext.h"

class ConnectionServices {
public:
    virtual ~ConnectionServices() = default;

    // The communications library.
    virtual void SetUserCancel(bool cancel) = 0;
    // The library's connect results: connected, failed (LastConnectError says why), or
    // stopped by the user (the Cancel of a modem's call).
    static constexpr int kConnected = 0;
    static constexpr int kConnectFailed = 1;
    static constexpr int kConnectCancelled = 2;
    virtual int CommConnect() = 0;
    // Why the last connect failed, in words for the user; empty when the link does not say.
    virtual std::string LastConnectError() { return {}; }
    virtual void CommDisconnect(bool keepLink) = 0;
    // Connects and returns CommConnect's result. When opening the port throws, the port may
    // be half open: it is taken down and there is no result (the caller reports the failed
    // logon with why, which also goes on record).
    std::optional<int> ConnectOrTakeDown(std::string &why)
    {
        try {
            return CommConnect();
        } catch (...) {
            why = platform::CurrentExceptionText(std::string());
            platform::WarnCurrentException("Logon: the port could not be opened");
            try {
                CommDisconnect(false);
            } catch (...) {
                // The logon has failed already; a port that does not close is only noted.
                platform::WarnCurrentException("Logon: the half-open port could not be closed");
            }
            return std::nullopt;
        }
    }

    // The message of a logon whose connect the user cancelled: "Logon cancelled." and, when
    // the link says, how.
    std::string LogonCancelledText()
    {
        const std::string reason = LastConnectError();
        return reason.empty() ? std::string("Logon cancelled.") : "Logon cancelled.\n\n" + reason;
    }

    // The point database.
    virtual int CountReadAllRequests() = 0;
    virtual void SetTag(uint16_t tag) = 0;
    // Reads the catalogue version, rebuilds the id map, reads every point with usage flags
    // and the configuration blocks.
    virtual void Synchronise() = 0;
    // Reads the analyzer's memory sizes and stores the log memory size in the database.
    virtual void ReadLogMemorySize() = 0;
    virtual void ClearLoaded() = 0;
    // Reads the catalogue-version point (id 500).
    virtual void ReadCatalogueVersion() = 0;

    // Blocks the GUI thread for ms milliseconds without processing events.
    virtual void Pause(int ms) = 0;
};
