/*
 * Asks a SOCKS 4 proxy for a connection and turns its answer into a text for the user.
 * Socks4Handshake decides who resolves the host: with socks4a the name goes to the proxy unless it
 * is an IPv4 literal, otherwise ResolveIpv4 finds the address here. Socks4Request then lays out
 * the bytes, and Socks4ReplyError judges the reply. The look-up and the wait for the reply each
 * get the whole timeoutMs, so together they can take twice that time.
 */
#include "commlib/socks4.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include "commlib/connect_wait.h"

namespace commlib {

namespace {

constexpr char kVersion = 4;
constexpr char kConnect = 1;
constexpr int kMaxField = 255;

// A NUL ends each text field in the request, so one inside a field would cut it short and shift
// what follows.
bool Sendable(const QByteArray &field) { return field.size() <= kMaxField && !field.contains('\0'); }

// The first IPv4 address of host (a literal or a name looked up while events run);
// null when it has none.
QHostAddress ResolveIpv4(const QString &host, int timeoutMs, QString &error)
{
    QHostAddress literal;
    // A literal address needs no look-up; an IPv6 literal is refused at once.
    if (literal.setAddress(host)) {
        if (literal.protocol() == QAbstractSocket::IPv4Protocol)
            return literal;
        error = QStringLiteral("SOCKS 4 can reach IPv4 addresses only; \"%1\" is not one.").arg(host);
        return {};
    }
    bool done = false;
    QHostInfo info;
    // The callback writes to locals of this function by reference, so it must not run after the
    // function has returned.
    const int id = QHostInfo::lookupHost(host, [&](const QHostInfo &result) {
        info = result;
        done = true;
    });
    if (!PumpUntil([&] { return done; }, timeoutMs)) {
        // Needed before returning on a timeout: a late result would otherwise write to info and
        // done after they are gone.
        QHostInfo::abortHostLookup(id);
        error = QStringLiteral("The address \"%1\" could not be looked up in time.").arg(host);
        return {};
    }
    // A failed look-up yields no addresses, so it falls through to the same error as a host with
    // IPv6 addresses only.
    for (const QHostAddress &address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    error = QStringLiteral("The address \"%1\" has no IPv4 address for a SOCKS 4 proxy.").arg(host);
    return {};
}

} // namespace

QByteArray Socks4Request(quint16 port, quint32 ipv4, const QByteArray &userId, const QByteArray &hostName)
{
    if (!Sendable(userId) || !Sendable(hostName))
        return {};
    // SOCKS 4a marks a request that carries a host name with the address 0.0.0.x, x not 0.
    const quint32 address = hostName.isEmpty() ? ipv4 : 1u;
    QByteArray request;
    request.reserve(9 + userId.size() + 1 + hostName.size() + 1);
    request.append(kVersion).append(kConnect);
    // High byte first, as the protocol wants it: port 1080 (0x0438) goes out as 04 38.
    request.append(char(port >> 8)).append(char(port & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8)
        request.append(char((address >> shift) & 0xFF));
    // The terminator is sent even for an empty user id, which makes the shortest request 9 bytes
    // long.
    request.append(userId).append('\0');
    if (!hostName.isEmpty())
        request.append(hostName).append('\0');
    return request;
}

QString Socks4ReplyError(const QByteArray &reply)
{
    // The reply's first byte is 0 by the protocol; some servers echo the version 4.
    if (reply.size() != kSocks4ReplySize || (reply[0] != 0 && reply[0] != kVersion))
        return QStringLiteral("The SOCKS proxy sent an invalid reply.");
    // Read as unsigned, so that a code above 127 is not shown as a negative number where char is
    // signed. The six bytes after the code are not looked at.
    switch (quint8(reply[1])) {
    case 90:
        return {};
    case 91:
        return QStringLiteral("The SOCKS proxy rejected the connection or could not reach the analyzer (code 91).");
    case 92:
        return QStringLiteral("The SOCKS proxy refused the connection: it cannot reach the identification "
                              "service of this computer (code 92).");
    case 93:
        return QStringLiteral("The SOCKS proxy refused the connection: the user name does not match the "
                              "identification service (code 93).");
    default:
        return QStringLiteral("The SOCKS proxy sent an unknown reply code (%1).").arg(quint8(reply[1]));
    }
}

QString Socks4Handshake(QTcpSocket &socket, const QString &host, quint16 port, const QString &userId, bool socks4a,
                        int timeoutMs)
{
    QByteArray request;
    const QByteArray user = userId.toLatin1();
    QHostAddress literal;
    // An IPv6 literal also takes this branch and is sent to the proxy as if it were a host name.
    if (socks4a && !(literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol)) {
        request = Socks4Request(port, 0, user, host.toLatin1());
    } else {
        QString error;
        const QHostAddress address = ResolveIpv4(host, timeoutMs, error);
        if (address.isNull())
            return error;
        request = Socks4Request(port, address.toIPv4Address(), user);
    }
    if (request.isEmpty())
        return QStringLiteral("The user name or the address is too long or holds a character SOCKS 4 cannot send.");

    if (socket.write(request) != request.size())
        return QStringLiteral("The request could not be sent to the SOCKS proxy: %1").arg(socket.errorString());
    // The wait also ends when the connection drops, so a proxy that hangs up is noticed before the
    // timeout.
    const bool answered = PumpUntil(
        [&] { return socket.bytesAvailable() >= kSocks4ReplySize || socket.state() != QAbstractSocket::ConnectedState; },
        timeoutMs);
    // The byte count decides, not the socket's state: a full reply followed by a disconnect is
    // still read and judged.
    if (socket.bytesAvailable() < kSocks4ReplySize) {
        return answered ? QStringLiteral("The SOCKS proxy closed the connection without a reply.")
                        : QStringLiteral("The SOCKS proxy did not answer in time.");
    }
    return Socks4ReplyError(socket.read(kSocks4ReplySize));
}

} // namespace commlib
