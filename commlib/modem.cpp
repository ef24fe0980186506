/*
 * Dials through a modem on a device the caller has opened: DialModem checks the number and the
 * port, then Call probes the modem with a bare AT, sends the dial command and sorts the answer
 * line into an outcome. Busy, no carrier and no answer lead to another call after a pause, while
 * other outcomes end the dial. The waits for answers and the pause between calls run in PumpUntil,
 * where the observer's cancel request is polled. One LineReader serves all attempts of a dial.
 */
#include "commlib/modem.h"

#include <QIODevice>
#include <QList>
#include <QRegularExpression>

#include "commlib/connect_wait.h"

namespace commlib {

namespace {

using Outcome = DialResult::Outcome;

// Reads the modem's answer lines, skipping blank lines and the echo of our commands.
class LineReader {
public:
    LineReader(QIODevice &line, const DialObserver *observer) : line_(line), observer_(observer) {}

    bool Cancelled() const { return observer_ && observer_->Cancelled(); }

    // Waits up to timeoutMs for a line that accept() takes; returns it, or an empty array
    // (also when the dial is cancelled meanwhile).
    template <typename Accept>
    QByteArray WaitFor(int timeoutMs, Accept accept)
    {
        QByteArray found;
        PumpUntil([&] {
            if (Cancelled())
                return true;
            buffer_ += line_.readAll();
            // The limit is tested before the buffer is split into lines, so it bounds the memory
            // that a line without terminators could fill.
            if (buffer_.size() > 4096)  // a modem's answers are short; noise is dropped
                buffer_.clear();
            qsizetype end;
            // Takes every complete line that has arrived so far; an unfinished one stays in
            // buffer_ until a later poll brings its end.
            while ((end = IndexOfEnd()) >= 0) {
                const QByteArray text = buffer_.left(end).trimmed();
                // Removes the line with one terminator character. For "OK\r\n" the first round
                // yields "OK"; the line feed left behind later yields an empty line, which the
                // next test skips.
                buffer_.remove(0, end + 1);
                // A line that accept() refuses is already out of the buffer and is lost. Lines
                // after the accepted one stay for the next WaitFor.
                if (!text.isEmpty() && !text.toUpper().startsWith("AT") && accept(text)) {
                    found = text;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    void Discard()
    {
        line_.readAll();
        buffer_.clear();
    }

private:
    // Position of the earlier of CR and LF, so either one ends a line; -1 when the buffer holds
    // neither, which ends the loop in WaitFor.
    qsizetype IndexOfEnd() const
    {
        const qsizetype cr = buffer_.indexOf('\r');
        const qsizetype lf = buffer_.indexOf('\n');
        if (cr < 0)
            return lf;
        return lf < 0 ? cr : std::min(cr, lf);
    }

    QIODevice &line_;
    const DialObserver *observer_;
    QByteArray buffer_;
};

DialResult Fail(Outcome outcome, const QString &text) { return DialResult{outcome, {}, text}; }

const QString kCancelled = QStringLiteral("The call was cancelled.");

// A partly accepted command counts as a failure, since the modem would otherwise wait for the rest
// of it.
bool Send(QIODevice &line, const QByteArray &command) { return line.write(command) == command.size(); }

// The result of one call.
DialResult Call(QIODevice &line, LineReader &reader, const ModemSettings &settings, const QString &fallbackRate)
{
    // Drops what an earlier call left behind, so that a late "NO CARRIER" or "OK" is not taken as
    // an answer to this one.
    reader.Discard();
    if (!Send(line, QByteArrayLiteral("AT\r")))
        return Fail(Outcome::PortError, QStringLiteral("The modem's port cannot be written: %1").arg(line.errorString()));
    const QByteArray ready =
        reader.WaitFor(settings.commandTimeoutMs, [](const QByteArray &text) { return text == "OK" || text == "ERROR"; });
    // Tested before the empty answer, because a cancelled wait also returns an empty array and
    // would be reported as NoResponse.
    if (reader.Cancelled())
        return Fail(Outcome::Cancelled, kCancelled);
    if (ready.isEmpty())
        return Fail(Outcome::NoResponse, QStringLiteral("The modem does not answer."));
    if (ready != "OK")
        return Fail(Outcome::Error, QStringLiteral("The modem refused the command."));

    // The conversion to Latin-1 loses nothing: DialModem has let through only ASCII characters.
    // The carriage return ends the command.
    if (!Send(line, QByteArrayLiteral("ATDT") + settings.dialNumber.trimmed().toLatin1() + '\r'))
        return Fail(Outcome::PortError, QStringLiteral("The modem's port cannot be written: %1").arg(line.errorString()));
    static const QList<QByteArray> results{"CONNECT", "NO CARRIER", "BUSY", "NO DIALTONE", "NO DIAL TONE",
                                           "NO ANSWER", "ERROR"};
    // Known results are matched as prefixes, so "CONNECT 9600" is taken by "CONNECT"; other lines,
    // such as "RING", are passed over while the wait goes on.
    const QByteArray result = reader.WaitFor(settings.answerTimeoutMs, [](const QByteArray &text) {
        for (const QByteArray &known : results)
            if (text.toUpper().startsWith(known))
                return true;
        return false;
    });
    const QByteArray upper = result.toUpper();
    // Cancelling wins over a result: even if "CONNECT" arrived in the meantime, the dial ends as
    // Cancelled.
    if (reader.Cancelled()) {
        // Any character ends a dial in progress; closing the line then hangs up.
        line.write("\r");
        return Fail(Outcome::Cancelled, kCancelled);
    }
    if (result.isEmpty())
        return Fail(Outcome::NoResponse, QStringLiteral("The modem gave no result for the call."));
    if (upper.startsWith("CONNECT")) {
        // "CONNECT 9600" or "CONNECT 9600/ARQ": the rate is the number after the word.
        static const QRegularExpression rate(QStringLiteral("^CONNECT\\s+(\\d{1,7})"));
        const QRegularExpressionMatch match = rate.match(QString::fromLatin1(upper));
        const QString bitRate = match.hasMatch() ? match.captured(1) : fallbackRate;
        return DialResult{Outcome::Connected, bitRate, QStringLiteral("Connected at %1 baud").arg(bitRate)};
    }
    if (upper.startsWith("NO CARRIER"))
        return Fail(Outcome::NoCarrier, QStringLiteral("NO CARRIER: the call did not connect."));
    if (upper.startsWith("BUSY"))
        return Fail(Outcome::Busy, QStringLiteral("BUSY: the analyzer's line is busy."));
    // The shortened prefix covers both spellings in the list, "NO DIALTONE" and "NO DIAL TONE".
    if (upper.startsWith("NO DIAL"))
        return Fail(Outcome::NoDialtone, QStringLiteral("NO DIALTONE: the modem has no dial tone."));
    if (upper.startsWith("NO ANSWER"))
        return Fail(Outcome::NoAnswer, QStringLiteral("NO ANSWER: nobody answered the call."));
    // Only "ERROR" is left here, as each other entry of results has been handled above.
    return Fail(Outcome::Error, QStringLiteral("The modem refused the dial command."));
}

} // namespace

bool IsValidDialNumber(const QString &number)
{
    static const QRegularExpression dialString(QStringLiteral("^[0-9*#+,WwPpTt@! ()-]+$"));
    // Trimming comes before the match because "$" also matches just before a final line feed. Call
    // trims the number in the same way before it sends it.
    const QString trimmed = number.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 60 &&
           dialString.match(trimmed).hasMatch();
}

DialResult DialModem(QIODevice &line, const ModemSettings &settings, const QString &fallbackRate, DialObserver *observer)
{
    if (!IsValidDialNumber(settings.dialNumber))
        return Fail(Outcome::BadNumber, settings.dialNumber.trimmed().isEmpty()
                                            ? QStringLiteral("No dial number is set.")
                                            : QStringLiteral("The dial number holds characters a modem cannot dial."));
    if (!line.isOpen() || !line.isWritable())
        return Fail(Outcome::PortError, QStringLiteral("The modem's port is not open."));
    LineReader reader(line, observer);
    DialResult result;
    // A setting of 0 or less still makes one call.
    const int attempts = std::max(1, settings.maxAttempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (observer)
            observer->Calling(attempt, attempts);
        result = Call(line, reader, settings, fallbackRate);
        if (observer)
            observer->CallEnded(attempt, result);
        const bool callAgain = result.outcome == Outcome::Busy || result.outcome == Outcome::NoCarrier ||
                               result.outcome == Outcome::NoAnswer;
        // The last attempt leaves without the pause: with maxAttempts 2 there is at most one wait.
        if (!callAgain || attempt == attempts)
            break;
        if (observer)
            observer->Waiting(settings.retryWaitMs);
        // True means the user cancelled during the pause; running the full time returns false and
        // leads to the next call. The observer has by then been told the ended call's own result,
        // such as Busy, while the dial as a whole returns Cancelled.
        if (PumpUntil([&reader] { return reader.Cancelled(); }, settings.retryWaitMs))
            return Fail(Outcome::Cancelled, kCancelled);
    }
    return result;
}

} // namespace commlib
