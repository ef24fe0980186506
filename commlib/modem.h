#pragma once
// Dialling the analyzer's modem with Hayes AT commands over an open serial device. Once
// the call stands, the same device carries the link.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace commlib {

struct ModemSettings {
    QString dialNumber;
    int maxAttempts = 2;          // calls per dial (busy, no carrier and no answer call again)
    int retryWaitMs = 30000;      // pause between calls
    int commandTimeoutMs = 3000;  // the modem's answer to a command
    int answerTimeoutMs = 60000;  // the result of a call
};

struct DialResult {
    enum class Outcome { Connected, NoCarrier, Busy, NoDialtone, NoAnswer, Error, NoResponse, BadNumber, PortError };
    Outcome outcome = Outcome::NoResponse;
    QString bitRate;  // from "CONNECT <rate>"; empty when the modem gave none
    QString text;     // for the user: the failure, or "Connected at <rate> baud"
    bool Connected() const { return outcome == Outcome::Connected; }
};

// A dial number may hold only the characters of a dial string, so that it can never end
// the dial command and start another.
bool IsValidDialNumber(const QString &number);

// Places the call on line (open for reading and writing), processing events while it
// waits. fallbackRate is shown when the modem connects without naming its rate.
DialResult DialModem(QIODevice &line, const ModemSettings &settings, const QString &fallbackRate = {});

} // namespace commlib
