#pragma once
// Opening the Ethernet (TCP) link: to the analyzer's address and port, directly or
// through a SOCKS proxy (version 4, 4a or 5).
#include <QString>
#include <QtGlobal>

class QTcpSocket;

namespace commlib {

// The proxy's "SocksVersion" setting.
enum class SocksVersion { None = 0, Socks4 = 1, Socks4a = 2, Socks5 = 3 };

struct ProxySettings {
    SocksVersion version = SocksVersion::None;
    QString address;
    quint16 port = 0;
    QString userName;
    QString password;  // a secret: never traced, shown or put into a message
};

// The "Port" setting: a decimal number 1..65535 or the name of a TCP service in the
// system's services database ("telnet" is 23). 0 when it is neither.
quint16 ResolveServicePort(const QString &text);

// Connects socket (which must be unconnected) to host and port, directly or through the
// proxy, processing events while it waits at most timeoutMs for each step. Empty on
// success, with the socket connected to the analyzer; else a text that says what failed,
// and the socket is closed.
QString ConnectTcp(QTcpSocket &socket, const QString &host, const QString &portText, const ProxySettings &proxy,
                   int timeoutMs);

} // namespace commlib
