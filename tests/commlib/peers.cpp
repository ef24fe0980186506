/*
 * Supplies the far ends that connection tests talk to: SOCKS server processes, a SOCKS 4a relay
 * inside the test process, and a modem behind a pseudo-terminal. The server factories choose a
 * port, build the command line and let Start wait until the port accepts connections; they return
 * an object even on failure, so callers check Started() first. The relay and the modem work from
 * Qt signals, so they answer only while their thread's event loop runs. Bytes written to the
 * modem's device pass from the pty to the Hayes logic, which yields answers for the device and
 * data for the online handler.
 */
#include "peers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "support/waits.h"

namespace testpeers {

// Port 0 lets the system choose. The probe closes on return, which releases the port for the
// server about to use it. A result of 0 means that listening failed, and Start refuses it.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

std::unique_ptr<SocksServer> SocksServer::Microsocks(const QString &user, const QString &password)
{
    std::unique_ptr<SocksServer> server(new SocksServer);
    server->port_ = FreeLoopbackPort();
    QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(server->port_)};
    // The password counts only together with a user name; without one the server runs with no
    // login.
    if (!user.isEmpty())
        arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    server->started_ = server->Start(QStringLiteral("microsocks"), arguments);
    return server;
}

std::unique_ptr<SocksServer> SocksServer::Dante()
{
    std::unique_ptr<SocksServer> server(new SocksServer);
    server->port_ = FreeLoopbackPort();
    // Each early return leaves started_ false. The folder holds the configuration and the pid file
    // and is removed together with this object.
    if (!server->folder_.isValid())
        return server;
    QString config = QStringLiteral("logoutput: stderr\n"
                                    "internal: 127.0.0.1 port = %1\n"
                                    "external: 127.0.0.1\n"
                                    "clientmethod: none\n"
                                    "socksmethod: none\n")
                         .arg(server->port_);
    // A server started as root is told which accounts to work under; an ordinary user cannot
    // switch accounts, so the lines are left out.
    if (geteuid() == 0)
        config += QStringLiteral("user.privileged: root\nuser.unprivileged: nobody\n");
    config += QStringLiteral("client pass { from: 127.0.0.1/32 to: 0.0.0.0/0 }\n"
                             "socks pass { from: 127.0.0.1/32 to: 0.0.0.0/0 }\n");
    const QString configPath = server->folder_.filePath(QStringLiteral("danted.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return server;
    // Closing flushes the buffered text, so the server finds the complete configuration when it
    // starts.
    file.close();
    // The search covers PATH, which for ordinary users often lacks /usr/sbin, hence the fixed
    // fallback.
    QString program = QStandardPaths::findExecutable(QStringLiteral("danted"));
    if (program.isEmpty())
        program = QStringLiteral("/usr/sbin/danted");
    server->started_ = server->Start(program, {QStringLiteral("-f"), configPath, QStringLiteral("-p"),
                                               server->folder_.filePath(QStringLiteral("danted.pid"))});
    return server;
}

bool SocksServer::Start(const QString &program, const QStringList &arguments)
{
    if (port_ == 0)
        return false;
    // Merging puts error output into the stream that Output() reads; the dante configuration logs
    // to stderr.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    if (!process_.waitForStarted(testsupport::kHangLimitMs))
        return false;
    // Ready once it accepts a connection on its port.
    const QDeadlineTimer deadline(testsupport::kHangLimitMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(200))
            return true;
        // A closed loopback port refuses at once, so without this pause the loop would spin until
        // the server is up.
        QThread::msleep(20);
    }
    return false;
}

// Reading consumes the text, so a second call returns only what was written since.
QString SocksServer::Output() { return QString::fromLocal8Bit(process_.readAll()); }

SocksServer::~SocksServer()
{
    const qint64 pid = process_.processId();
    // The pid check matters because kill() with 0 would signal the whole process group of the
    // test. SIGTERM gets 5 seconds to work before SIGKILL follows.
    if (pid > 0 && process_.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        if (!process_.waitForFinished(5000)) {
            ::kill(pid_t(pid), SIGKILL);
            process_.waitForFinished(2000);
        }
    }
}

Socks4aRelay::Socks4aRelay() : server_(new QTcpServer(this))
{
    server_->listen(QHostAddress::LocalHost, 0);
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = server_->nextPendingConnection())
            Serve(client);
    });
}

quint16 Socks4aRelay::Port() const { return server_->serverPort(); }

void Socks4aRelay::Serve(QTcpSocket *client)
{
    // The request buffer lives as long as the connection that reads into it, whichever of
    // relay and client goes first.
    auto request = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, this, [this, client, request] {
        // This handler stays connected after the request is complete and must then leave the bytes
        // alone. What arrives while the target is still connecting waits in the socket until the
        // connected handler forwards it.
        if (client->property("relaying").toBool())
            return;
        *request += client->readAll();
        // [4][1][port][address][user id]\0, and with address 0.0.0.x the host name\0.
        if (request->size() < 9)
            return;
        const bool named = (*request)[4] == 0 && (*request)[5] == 0 && (*request)[6] == 0 && (*request)[7] != 0;
        // The user id starts after the 8 fixed bytes. A missing zero byte gives -1, and the
        // handler waits for more input. Without a host name, both ends are the same position.
        const qsizetype userEnd = request->indexOf('\0', 8);
        const qsizetype hostEnd = named && userEnd >= 0 ? request->indexOf('\0', userEnd + 1) : userEnd;
        if (userEnd < 0 || hostEnd < 0)
            return;
        // The port comes high byte first: 0x1F 0x90 gives 8080. The casts keep bytes above 0x7F
        // from turning negative.
        const quint16 port = quint16((quint8((*request)[2]) << 8) | quint8((*request)[3]));
        QString host;
        if (named) {
            // With user "me" at 8 and 9, the zero is at 10; host "test" fills 11 to 14 and its
            // zero is at 15, so the length is 15 - 10 - 1 = 4.
            host = QString::fromLatin1(request->mid(userEnd + 1, hostEnd - userEnd - 1));
            hosts_ << host;
        } else {
            host = QStringLiteral("%1.%2.%3.%4")
                       .arg(quint8((*request)[4])).arg(quint8((*request)[5])).arg(quint8((*request)[6])).arg(quint8((*request)[7]));
        }
        client->setProperty("relaying", true);
        // As a child of the client, the target socket is deleted along with it.
        auto *target = new QTcpSocket(client);
        connect(target, &QTcpSocket::connected, client, [client, target] {
            client->setProperty("granted", true);
            // The explicit length is needed because the reply begins with a zero byte. The two
            // bytes and six zeros make the 8-byte answer that grants the request.
            client->write(QByteArray("\0\x5A", 2) + QByteArray(6, '\0'));
            connect(client, &QTcpSocket::readyRead, target, [client, target] { target->write(client->readAll()); });
            connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
            connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            // Bytes already buffered raise no new signal, so they are passed on here.
            if (client->bytesAvailable())
                target->write(client->readAll());
        });
        // An error can also come after the grant, such as the remote end closing. A refusal sent
        // then would land in the middle of the relayed data, so the flag limits it to failed
        // connects.
        connect(target, &QTcpSocket::errorOccurred, client, [client, target] {
            if (!client->property("granted").toBool()) {
                client->write(QByteArray("\0\x5B", 2) + QByteArray(6, '\0'));
                client->disconnectFromHost();
            }
        });
        target->connectToHost(host, port);
    });
}

PtyPair::PtyPair()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    // The device has to be granted and unlocked before it can be opened by its path. On failure,
    // -1 makes IsOpen() false and keeps the destructor from closing the descriptor twice.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(ptsname(master_));
    // Reads and writes on the master now return at once instead of blocking the thread that also
    // runs the program's side.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Raw line: no echo and no line editing before the program sets the device up.
    slaveKeeper_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    // On Linux, reading the master fails while nobody has the device open; this descriptor
    // prevents that.
    if (slaveKeeper_ >= 0) {
        termios settings{};
        if (tcgetattr(slaveKeeper_, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(slaveKeeper_, TCSANOW, &settings);
        }
    }
}

PtyPair::~PtyPair()
{
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

SimulatedModem::SimulatedModem()
{
    // Without a pty there is no notifier, and IsOpen() tells the test so.
    if (!pty_.IsOpen())
        return;
    notifier_ = new QSocketNotifier(pty_.MasterFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadLine(); });
}

SimulatedModem::~SimulatedModem() = default;

void SimulatedModem::Send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty_.MasterFd(), bytes.constData() + done, size_t(bytes.size() - done));
        // A full line (EAGAIN) or an interrupted call is tried again, and a partial write
        // continues where it stopped. Other errors drop the rest.
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        if (n > 0)
            done += n;
    }
}

void SimulatedModem::ReadLine()
{
    char buffer[512];
    // One read takes up to 512 bytes as they come, not a whole line; the Hayes logic receives the
    // pieces.
    const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    const sim::HayesModem::Output out = modem_.Take(QByteArray(buffer, n));
    if (!out.answer.isEmpty())
        Send(out.answer);
    // Data that arrives before a handler is set is dropped, not kept for later.
    if (!out.data.isEmpty() && online_)
        online_(out.data);
}

} // namespace testpeers
