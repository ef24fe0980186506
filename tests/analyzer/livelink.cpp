/*
 * Prepares the library's link engine for a simulated analyzer and adjusts how long it waits for
 * replies. ConnectBinding creates the binding, has AimLink fill in the settings and only then
 * connects; the wait functions change the same settings and do nothing without an engine.
 */
#include "livelink.h"

#include "commlib/comm.h"
#include "platform/clock.h"

namespace sim {

std::unique_ptr<Communications> ConnectBinding(quint16 port, uint8_t station, QString *why)
{
    auto fail = [why](const char *text) {
        if (why)
            *why = QString::fromLatin1(text);
        return std::unique_ptr<Communications>();
    };
    if (port == 0)
        return fail("the analyzer does not listen");
    auto comm = std::make_unique<Communications>();
    // Loaded() is tested first, so AimLink is not tried on a library that failed to load. On
    // failure the binding is destroyed on return.
    if (!comm->Loaded() || !AimLink(port, station))
        return fail("Lintrel did not load");
    if (comm->CommConnect() != 0)
        return fail("the connect failed");
    return comm;
}

bool AimLink(quint16 port, uint8_t station)
{
    TComm *engine = Comm();
    if (!engine)
        return false;
    engine->CommPort().SetTickSource(std::make_unique<platform::TimerTick>(), 5);
    engine->Settings().connectType = 3;
    engine->Settings().wsAddress = QStringLiteral("127.0.0.1");
    engine->Settings().wsPort = QString::number(port);
    engine->Settings().backoffTimer = QStringLiteral("200");
    engine->Settings().allStations = false;
    engine->Settings().modbusNodeAddress = QString::number(station);
    return true;
}

void ShortNoResponseWait()
{
    if (TComm *engine = Comm()) {
        // The wait for a reply is the backoff plus the wire time of the longest reply.
        engine->Settings().backoffTimer = QStringLiteral("1");
        // A backoff of 1 is not enough at a low baud rate, where the wire time would still make up
        // most of the wait.
        engine->Settings().baud = 115200;
    }
}

void LongestNoResponseWait()
{
    if (TComm *engine = Comm()) {
        engine->Settings().backoffTimer = QString::number(commlib::CommSettings::kBackoffMax);
        engine->Settings().retries = QString::number(commlib::CommSettings::kRetriesMax);
    }
}

} // namespace sim
