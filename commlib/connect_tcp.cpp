/*
 * Turns the port setting into a number and brings a TCP socket up to the analyzer, directly or
 * through a SOCKS proxy. ConnectTcp checks its input before it touches the socket, starts the
 * connection and lets AwaitConnected pump events until the socket is connected, has failed or has
 * run out of time. Qt speaks SOCKS 5 itself; for versions 4 and 4a the socket goes to the proxy
 * first and Socks4Handshake then asks for the analyzer.
 */
#include "commlib/connect_tcp.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <array>
#include <netdb.h>

#include "commlib/connect_wait.h"
#include "commlib/socks4.h"

namespace commlib {

quint16 ResolveServicePort(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool number = false;
    const uint value = trimmed.toUInt(&number, 10);
    // Text that parses as a number is never looked up as a name: "0" and "70000" give 0 right
    // here.
    if (number)
        return value >= 1 && value <= 65535 ? quint16(value) : 0;
    const QByteArray name = trimmed.toLatin1();
    // An embedded NUL would end the C string early, so that a different, shorter name would be
    // looked up.
    if (name.size() > 64 || name.contains('\0'))
        return 0;
    servent entry{};
    servent *found = nullptr;
    std::array<char, 1024> buffer{};
    // The strings of entry live in buffer, so both must outlast found. An unknown name can return
    // 0 with found null, hence the second test.
    if (getservbyname_r(name.constData(), "tcp", &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return 0;
    // s_port is in network byte order: without ntohs, telnet's 23 would read as 5888 on a
    // little-endian machine.
    return ntohs(quint16(found->s_port));
}

namespace {

// Waits for the socket to connect; empty on success, else the reason.
QString AwaitConnected(QTcpSocket &socket, int timeoutMs, bool throughProxy)
{
    // UnconnectedState ends the wait as well, so a refused connection is reported at once and not
    // after the full timeout.
    PumpUntil([&] {
        return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState;
    }, timeoutMs);
    if (socket.state() == QAbstractSocket::ConnectedState)
        return {};
    // Taken before abort() closes the socket. After a timeout the attempt is still pending, and
    // abort() drops it.
    const QAbstractSocket::SocketError error = socket.error();
    socket.abort();
    switch (error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("The SOCKS proxy refused the user name or password.");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return QStringLiteral("The SOCKS proxy could not be reached.");
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("The SOCKS proxy refused the connection to the analyzer.");
    // A wait that merely ran out has recorded no error on a fresh socket, so it arrives here as
    // the unknown error.
    case QAbstractSocket::UnknownSocketError:
        return throughProxy ? QStringLiteral("The SOCKS proxy did not answer in time.")
                            : QStringLiteral("The analyzer did not answer in time.");
    default:
        return socket.errorString();
    }
}

} // namespace

QString ConnectTcp(QTcpSocket &socket, const QString &host, const QString &portText, const ProxySettings &proxy,
                   int timeoutMs)
{
    if (host.trimmed().isEmpty())
        return QStringLiteral("No analyzer address is set.");
    const quint16 port = ResolveServicePort(portText);
    if (port == 0)
        return QStringLiteral("\"%1\" is neither a port number nor a known service name.").arg(portText);

    if (proxy.version != SocksVersion::None && (proxy.address.trimmed().isEmpty() || proxy.port == 0))
        return QStringLiteral("The SOCKS proxy's address or port is not set.");

    switch (proxy.version) {
    case SocksVersion::None: {
        // Never a proxy from the environment: the settings say how to connect.
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(host.trimmed(), port);
        const QString error = AwaitConnected(socket, timeoutMs, false);
        return error.isEmpty() ? error
                               : QStringLiteral("No connection to the analyzer at %1, port %2: %3")
                                     .arg(host.trimmed(), portText.trimmed(), error);
    }
    case SocksVersion::Socks5:
        socket.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, proxy.address.trimmed(), proxy.port, proxy.userName,
                                      proxy.password));
        // The host name goes to the proxy setup unresolved by this code, and ConnectedState here
        // means that the proxy has reached the analyzer.
        socket.connectToHost(host.trimmed(), port);
        return AwaitConnected(socket, timeoutMs, true);
    case SocksVersion::Socks4:
    case SocksVersion::Socks4a: {
        // This hop must reach the proxy directly, as Qt has no SOCKS 4 proxy type. The handshake
        // gets the full timeoutMs again, so the limit holds per step, not for the whole call.
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(proxy.address.trimmed(), proxy.port);
        QString error = AwaitConnected(socket, timeoutMs, true);
        if (!error.isEmpty())
            return QStringLiteral("The SOCKS proxy could not be reached: %1").arg(error);
        error = Socks4Handshake(socket, host.trimmed(), port, proxy.userName, proxy.version == SocksVersion::Socks4a,
                                timeoutMs);
        // The TCP link to the proxy can still be open after a failed handshake; closing it keeps
        // the rule that an error leaves the socket closed.
        if (!error.isEmpty())
            socket.abort();
        return error;
    }
    }
    return QStringLiteral("The SOCKS version setting is not known.");
}

} // namespace commlib
