#pragma once
// Real peers on this machine for the connection tests: the SOCKS servers microsocks and
// dante (each started on a free loopback port and stopped by its process id), and a
// modem simulated on a pseudo-terminal.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "hayesmodem.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace testpeers {

// A loopback TCP port nobody listens on right now.
quint16 FreeLoopbackPort();

// A SOCKS server process on 127.0.0.1. Started() is false when the program is missing or
// did not start listening; the destructor stops it by its process id.
class SocksServer {
public:
    // microsocks (SOCKS 5); with a user name, clients must log in with user and password.
    static std::unique_ptr<SocksServer> Microsocks(const QString &user = {}, const QString &password = {});
    // dante's danted (SOCKS 4 and 5, no authentication).
    static std::unique_ptr<SocksServer> Dante();

    ~SocksServer();
    bool Started() const { return started_; }
    quint16 Port() const { return port_; }
    QString Output();  // what the server wrote so far (for a failing test's message)

private:
    SocksServer() = default;
    bool Start(const QString &program, const QStringList &arguments);
    QProcess process_;
    QTemporaryDir folder_;
    quint16 port_ = 0;
    bool started_ = false;
};

// A SOCKS 4a proxy of our own on 127.0.0.1 (the Debian servers speak SOCKS 4 without
// the 4a extension): connects to the requested host, which it resolves itself, and
// relays both ways. It records the host names asked for.
class Socks4aRelay : public QObject {
public:
    Socks4aRelay();
    quint16 Port() const;
    QStringList HostsAsked() const { return hosts_; }

private:
    void Serve(QTcpSocket *client);
    QTcpServer *server_;
    QStringList hosts_;
};

// A pseudo-terminal pair: the program opens DevicePath() like a serial device; the test
// owns the other side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;
    bool IsOpen() const { return master_ >= 0; }
    QString DevicePath() const { return path_; }
    int MasterFd() const { return master_; }

private:
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the line up while the program has the device closed
    QString path_;
};

// A Hayes modem on a pseudo-terminal: answers "OK" to every command, the configured
// result to a dial command ("CONNECT 9600", "NO CARRIER", "BUSY"), or nothing at all when
// silent. After "CONNECT" the bytes of the line go to the online handler, and Send() puts
// bytes on the line.
class SimulatedModem : public QObject {
public:
    SimulatedModem();
    ~SimulatedModem() override;
    bool IsOpen() const { return pty_.IsOpen(); }
    QString DevicePath() const { return pty_.DevicePath(); }

    void SetDialResult(const QByteArray &result) { modem_.SetDialResult(result); }
    void SetSilent(bool silent) { modem_.SetSilent(silent); }
    void SetOnlineHandler(std::function<void(const QByteArray &)> handler) { online_ = std::move(handler); }
    void Send(const QByteArray &bytes);

    const QList<QByteArray> &Commands() const { return modem_.Commands(); }
    int Dials() const { return modem_.Dials(); }
    bool Online() const { return modem_.Online(); }

private:
    void ReadLine();
    PtyPair pty_;
    QSocketNotifier *notifier_ = nullptr;
    sim::HayesModem modem_;
    std::function<void(const QByteArray &)> online_;
};

} // namespace testpeers
