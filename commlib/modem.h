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
    enum class Outcome { Connected, NoCarrier, Busy, NoDialtone, NoAnswer, Error, NoResponse, BadNumber, PortError,
                         Cancelled };
    Outcome outcome = Outcome::NoResponse;
    QString bitRate;  // from "CONNECT <rate>"; empty when the modem gave none
    QString text;     // for the user: the failure, or "Connected at <rate> baud"
    bool Connected() const { return outcome == Outcome::Connected; }
};

// A dial number may hold only the characters of a dial string, so that it can never end
// the dial command and start another.
bool IsValidDialNumber(const QString &number);

// What a dial tells while it runs, and how it is stopped.
class DialObserver {
public:
    virtual ~DialObserver() = default;
    // A call begins: attempt 1 to attempts.
    virtual void Calling(int attempt, int attempts) = 0;
    // One call ended with this result (every attempt ends with one, a cancelled one too).
    virtual void CallEnded(int attempt, const DialResult &result) = 0;
    // The dial waits this long before it calls again.
    virtual void Waiting(int ms) = 0;
    // True once the user asked to stop: the dial ends with Cancelled at the next chance.
    virtual bool Cancelled() const = 0;
};

// Places the call on line (open for reading and writing), processing events while it
// waits. fallbackRate is shown when the modem connects without naming its rate.
DialResult DialModem(QIODevice &line, const ModemSettings &settings, const QString &fallbackRate = {},
                     DialObserver *observer = nullptr);

} // namespace commlib
