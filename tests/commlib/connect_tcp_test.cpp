// Opening the Ethernet link: service names, direct connections and the SOCKS proxies,
// against real servers on loopback.
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "commlib/connect_tcp.h"
#include "commlib/socks4.h"
#include "peers.h"
#include "support/waits.h"

using commlib::ConnectTcp;
using commlib::ProxySettings;
using commlib::SocksVersion;

namespace {

// Every peer here answers at once; the connect gives up only on one that hangs.
constexpr int kTimeout = testsupport::kHangLimitMs;

// The analyzer's stand-in: greets every connection with "HELLO" and echoes what it gets.
class GreetingServer {
public:
    // Listens on both loopback addresses with one port, like the simulated analyzer: a
    // proxy given "localhost" may try ::1 first, whatever the machine's hosts file says.
    GreetingServer()
    {
        // Port 0 lets the system pick a free port. This listen must come first, because the IPv6
        // server on the next line asks for the number it was given.
        server_.listen(QHostAddress::LocalHost, 0);
        server6_.listen(QHostAddress::LocalHostIPv6, server_.serverPort());
        for (QTcpServer *server : {&server_, &server6_}) {
            QObject::connect(server, &QTcpServer::newConnection, server, [server] {
                // One signal may stand for several waiting connections, so the loop takes them
                // until nextPendingConnection returns null.
                while (QTcpSocket *peer = server->nextPendingConnection()) {
                    peer->write("HELLO");
                    QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
                }
            });
        }
    }
    QString Port() const { return QString::number(server_.serverPort()); }

private:
    QTcpServer server_;
    QTcpServer server6_;
};

// Waits until at least count bytes are buffered, then takes exactly count and leaves the rest for
// the next call. On a timeout the expectation records the failure and the read returns whatever
// came, so the caller's comparison fails as well.
QByteArray Receive(QTcpSocket &socket, int count)
{
    EXPECT_TRUE(testsupport::WaitUntil([&] { return socket.bytesAvailable() >= count; },
                                       std::to_string(count) + " bytes from the server"));
    return socket.read(count);
}

// The link works end to end: the greeting arrives and an echo comes back.
void ExpectLinkWorks(QTcpSocket &socket)
{
    // The greeting must be read before the echo: with "HELLO" still buffered, the four-byte read
    // below would return "HELL" instead of "ping".
    EXPECT_EQ(Receive(socket, 5), QByteArray("HELLO"));
    socket.write("ping");
    EXPECT_EQ(Receive(socket, 4), QByteArray("ping"));
}

ProxySettings Proxy(SocksVersion version, quint16 port, const QString &user = {}, const QString &password = {})
{
    return ProxySettings{version, QStringLiteral("127.0.0.1"), port, user, password};
}

} // namespace

TEST(ServicePort, NumbersAndServiceNames)
{
    // Zero is the answer for text that gives no usable port. " 502 " shows that surrounding spaces
    // are accepted, and 65535 is the highest port. "-1" would become 65535 if it were merely cut
    // to 16 bits, so its expected 0 proves a range check.
    const struct {
        const char *text;
        quint16 port;
    } cases[] = {{"telnet", 23}, {"23", 23}, {" 502 ", 502}, {"65535", 65535}, {"0", 0},
                 {"65536", 0},   {"-1", 0},  {"", 0},        {"no-such-service-here", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(commlib::ResolveServicePort(QString::fromLatin1(c.text)), c.port) << c.text;
}

TEST(TcpConnect, DirectReachesTheServerAndRefusalIsAFailure)
{
    GreetingServer analyzer;
    QTcpSocket socket;
    // ConnectTcp returns an empty string on success and the error text otherwise. Comparing it as
    // a std::string lets a failed assertion print that text readably.
    ASSERT_EQ(ConnectTcp(socket, QStringLiteral("127.0.0.1"), analyzer.Port(), {}, kTimeout).toStdString(), "");
    ExpectLinkWorks(socket);

    QTcpSocket refused;
    const QString error = ConnectTcp(refused, QStringLiteral("127.0.0.1"),
                                     QString::number(testpeers::FreeLoopbackPort()), {}, kTimeout);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(refused.state(), QAbstractSocket::ConnectedState);

    QTcpSocket badPort;
    // The message has to quote the port text it could not resolve, so that the user can tell which
    // setting to correct.
    EXPECT_TRUE(ConnectTcp(badPort, QStringLiteral("127.0.0.1"), QStringLiteral("nonsense"), {}, kTimeout)
                    .contains(QStringLiteral("nonsense")));
}

TEST(TcpConnect, Socks5ThroughMicrosocksWithAndWithoutPassword)
{
    GreetingServer analyzer;
    auto open = testpeers::SocksServer::Microsocks();
    ASSERT_TRUE(open->Started()) << open->Output().toStdString();
    QTcpSocket direct;
    ASSERT_EQ(ConnectTcp(direct, QStringLiteral("127.0.0.1"), analyzer.Port(), Proxy(SocksVersion::Socks5, open->Port()),
                         kTimeout)
                  .toStdString(),
              "");
    ExpectLinkWorks(direct);

    auto guarded = testpeers::SocksServer::Microsocks(QStringLiteral("tech"), QStringLiteral("s3cret"));
    ASSERT_TRUE(guarded->Started()) << guarded->Output().toStdString();
    QTcpSocket withPassword;
    // The target is given as a name here and as an address in the first half, so both forms of a
    // SOCKS 5 target pass through the proxy.
    ASSERT_EQ(ConnectTcp(withPassword, QStringLiteral("localhost"), analyzer.Port(),
                         Proxy(SocksVersion::Socks5, guarded->Port(), QStringLiteral("tech"), QStringLiteral("s3cret")),
                         kTimeout)
                  .toStdString(),
              "");
    ExpectLinkWorks(withPassword);

    QTcpSocket wrong;
    const QString error =
        ConnectTcp(wrong, QStringLiteral("127.0.0.1"), analyzer.Port(),
                   Proxy(SocksVersion::Socks5, guarded->Port(), QStringLiteral("tech"), QStringLiteral("guess")), kTimeout);
    EXPECT_EQ(error, QStringLiteral("The SOCKS proxy refused the user name or password."));
    // The error text may be shown or logged, so it must not repeat the password that was tried.
    EXPECT_FALSE(error.contains(QStringLiteral("guess")));
    EXPECT_NE(wrong.state(), QAbstractSocket::ConnectedState);
}

TEST(TcpConnect, DanteCarriesSocks4AndSocks5AndRefusesSocks4a)
{
    GreetingServer analyzer;
    auto dante = testpeers::SocksServer::Dante();
    ASSERT_TRUE(dante->Started()) << dante->Output().toStdString();
    // A plain SOCKS 4 request has room only for an IPv4 address, so "localhost" must be turned
    // into one before it is sent. SOCKS 5 can carry the name itself. Each pass uses a new socket,
    // so no state carries over from one version to the next.
    for (SocksVersion version : {SocksVersion::Socks4, SocksVersion::Socks5}) {
        QTcpSocket socket;
        ASSERT_EQ(ConnectTcp(socket, QStringLiteral("localhost"), analyzer.Port(), Proxy(version, dante->Port()), kTimeout)
                      .toStdString(),
                  "")
            << int(version);
        ExpectLinkWorks(socket);
    }
    // This dante takes a 4a request's marker address literally and refuses it: the refusal
    // must come back as a clear failure, with the socket closed.
    QTcpSocket socket;
    const QString error =
        ConnectTcp(socket, QStringLiteral("localhost"), analyzer.Port(), Proxy(SocksVersion::Socks4a, dante->Port()), kTimeout);
    // In a SOCKS 4 reply 90 means granted, and 91 means rejected or failed.
    EXPECT_TRUE(error.contains(QStringLiteral("code 91"))) << error.toStdString();
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}

// A SOCKS 4a server of our own: records the request and answers with the given code,
// followed at once by the target's first bytes.
class Socks4aPeer {
public:
    explicit Socks4aPeer(quint8 code) : code_(code)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket *peer = server_.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
                // TCP may deliver the request in pieces, so they are collected until it is
                // complete.
                request_ += peer->readAll();
                if (request_.size() > 8 && request_.mid(8).count('\0') == 2)
                    peer->write(QByteArray("\0", 1) + char(code_) + QByteArray(6, '\0') + "HELLO");
            });
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    QByteArray request_;

private:
    QTcpServer server_;
    quint8 code_;
};

TEST(TcpConnect, Socks4aSendsTheHostNameAndKeepsTheFirstBytes)
{
    Socks4aPeer granting(90);
    QTcpSocket socket;
    // The host name does not have to resolve on this machine, since a 4a request leaves that to
    // the proxy. "telnet" must still become port 23 here, because the request carries a number.
    ASSERT_EQ(ConnectTcp(socket, QStringLiteral("analyzer.plant"), QStringLiteral("telnet"),
                         Proxy(SocksVersion::Socks4a, granting.Port(), QStringLiteral("tech")), kTimeout)
                  .toStdString(),
              "");
    EXPECT_EQ(granting.request_, QByteArray("\x04\x01\x00\x17\x00\x00\x00\x01tech\0analyzer.plant\0", 28));
    // This passes only if the connect took exactly the 8 reply bytes and left the target's
    // greeting in the socket.
    EXPECT_EQ(Receive(socket, 5), QByteArray("HELLO"));

    Socks4aPeer refusing(93);
    QTcpSocket refused;
    const QString error = ConnectTcp(refused, QStringLiteral("analyzer.plant"), QStringLiteral("23"),
                                     Proxy(SocksVersion::Socks4a, refusing.Port()), kTimeout);
    EXPECT_TRUE(error.contains(QStringLiteral("code 93"))) << error.toStdString();
    EXPECT_EQ(refused.state(), QAbstractSocket::UnconnectedState);
}

TEST(Socks4Request, RefusesFieldsItCannotSend)
{
    // A zero byte inside the user name would end that field early and shift what follows, so no
    // request is built. The empty result is how the caller learns of it.
    EXPECT_TRUE(commlib::Socks4Request(23, 0x7F000001, QByteArray("a\0b", 3)).isEmpty());
    // A host name of 256 bytes is likewise refused whole and not cut short.
    EXPECT_TRUE(commlib::Socks4Request(23, 0, {}, QByteArray(256, 'h')).isEmpty());
    // Seven bytes are one short of a full reply, so they are reported as invalid before any code
    // in them counts.
    EXPECT_EQ(commlib::Socks4ReplyError(QByteArray(7, '\0')), QStringLiteral("The SOCKS proxy sent an invalid reply."));
}
