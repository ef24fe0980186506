#pragma once
// A Hayes modem's command mode, for the far end of a telephone line: it answers "OK" to
// every command and a dial command with the dial result ("CONNECT 9600", "NO CARRIER",
// "BUSY" ...), or nothing at all when silent; after "CONNECT" the bytes of the line are the
// call's. A pseudo-terminal has no DTR line, so a program that hangs up by closing the
// device cannot show it: a command on a standing call ("AT" and a carriage return, which
// never begins a link frame) is taken as the first command of a new call, as a modem takes
// it once the line was hung up.
#include <QByteArray>
#include <QList>

namespace sim {

class HayesModem {
public:
    struct Output {
        QByteArray answer;    // what the modem says back
        QByteArray data;      // bytes of the call, for the far end
        bool dialled = false; // the answer holds the result of a dial
    };
    // Takes bytes that came down the line.
    Output Take(const QByteArray &bytes);

    void SetDialResult(const QByteArray &result) { dialResult_ = result; }
    void SetSilent(bool silent) { silent_ = silent; }
    bool Online() const { return online_; }
    int Dials() const { return dials_; }
    // Every command received, in order, without its carriage return.
    const QList<QByteArray> &Commands() const { return commands_; }

private:
    QByteArray pending_;
    QByteArray dialResult_ = "CONNECT 9600";
    bool silent_ = false;
    bool online_ = false;
    int dials_ = 0;
    QList<QByteArray> commands_;
};

} // namespace sim
