#include "connection.h"

#include <QTcpSocket>
#include <memory>

#include "commlib/comm.h"
#include "commlib/commsettings.h"
#include "commlib/connect_tcp.h"
#include "platform/port.h"

namespace commlib {

namespace {
constexpr int kConnectTimeoutMs = 10000;
}

bool OpenConnection(platform::Port &port, const CommSettings &settings, QString &error)
{
    switch (settings.connectType) {
    case ctNone:
    case ctComPortDirect: {
        platform::Port::SerialSettings serial;
        serial.device = settings.SerialDevice();
        serial.baud = settings.baud;
        serial.dataBits = settings.dataBits;
        serial.parity = settings.parity;
        serial.stopBits = settings.stopBits;
        if (port.OpenSerial(serial))
            return true;
        error = port.ErrorString();
        return false;
    }
    case ctEthernet: {
        ProxySettings proxy;
        if (settings.useProxy && settings.socksVersion >= 1 && settings.socksVersion <= 3) {
            proxy.version = static_cast<SocksVersion>(settings.socksVersion);
            proxy.address = settings.proxyAddress;
            proxy.port = static_cast<quint16>(settings.proxyPort);
            proxy.userName = settings.proxyUsername;
            proxy.password = settings.proxyPassword;
        }
        auto socket = std::make_unique<QTcpSocket>();
        error = ConnectTcp(*socket, settings.wsAddress, settings.wsPort, proxy, kConnectTimeoutMs);
        if (!error.isEmpty())
            return false;
        if (port.Adopt(std::move(socket)))
            return true;
        error = port.ErrorString();
        return false;
    }
    default:
        error = QStringLiteral("This connection type is not available on this system.");
        return false;
    }
}

} // namespace commlib

int TComm::Connect()
{
    port_.Close();
    connectState_ = connOffline;
    connectState_ = connConnecting;
    lastConnectError_.clear();
    if (!commlib::OpenConnection(port_, settings_, lastConnectError_)) {
        Trace(lastConnectError_);
        connectState_ = connOffline;
        SendStatus(csOffline);
        return 1;
    }
    SendStatus(csIdle);
    connectState_ = connOnline;
    return 0;
}

void TComm::Disconnect(bool keepLink)
{
    if (!keepLink)
        port_.Close();
    SendStatus(csOffline);
    connectState_ = connOffline;
}

void TComm::CommPortWsDisconnect()
{
    // The peer closed the connection: the next transaction connects again.
    port_.Close();
}

void TComm::ParseCCIReply(const uint8_t *, int) {}
