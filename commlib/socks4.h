#pragma once
// The SOCKS 4 and 4a client handshake (Qt offers SOCKS 5 only). The request asks the
// proxy to connect to a target; the proxy's 8-byte reply grants or refuses it, and from
// then on the socket carries the target's bytes.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QTcpSocket;

namespace commlib {

constexpr int kSocks4ReplySize = 8;

// The CONNECT request. For SOCKS 4 hostName is empty and ipv4 the target address; for
// SOCKS 4a with a host name, ipv4 is ignored and the proxy resolves hostName. Empty when a
// field cannot be sent (a NUL inside the user id or host name, or either longer than 255).
QByteArray Socks4Request(quint16 port, quint32 ipv4, const QByteArray &userId, const QByteArray &hostName = {});

// The meaning of the proxy's reply; empty when it grants the request, else a text for
// the user.
QString Socks4ReplyError(const QByteArray &reply);

// Runs the handshake on a socket that is already connected to the proxy: sends the
// request, waits (processing events) for the reply and reads exactly its 8 bytes, so that
// whatever the target sends at once stays in the socket. Empty on success, else why not.
// socks4a: send the host name for the proxy to resolve instead of resolving it here.
QString Socks4Handshake(QTcpSocket &socket, const QString &host, quint16 port, const QString &userId,
                        bool socks4a, int timeoutMs);

} // namespace commlib
