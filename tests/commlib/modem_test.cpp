// Dialling over a serial device against a modem simulated on a pseudo-terminal.
#include <QSerialPort>
#include <gtest/gtest.h>

#include "commlib/modem.h"
#include "peers.h"
#include "support/waits.h"

using commlib::DialResult;
using Outcome = DialResult::Outcome;

namespace {

// Settings for a dial that should succeed or fail without delay: no pause between calls, and
// timeouts as long as the hang limit, so a slow machine does not turn an answer into a timeout.
// Tests that need silence or a long pause change their own copy.
commlib::ModemSettings Settings(int attempts = 2)
{
    commlib::ModemSettings settings;
    settings.dialNumber = QStringLiteral("555 0142");
    settings.maxAttempts = attempts;
    settings.retryWaitMs = 0;
    // The simulated modem answers at once; only a silent one meets these.
    settings.commandTimeoutMs = testsupport::kHangLimitMs;
    settings.answerTimeoutMs = testsupport::kHangLimitMs;
    return settings;
}

// The modem has to outlive the port's use of its device. A failed open is only returned, so
// callers assert it before dialling.
bool OpenLine(QSerialPort &port, const testpeers::SimulatedModem &modem)
{
    port.setPortName(modem.DevicePath());
    port.setBaudRate(9600);
    return port.open(QIODevice::ReadWrite);
}

} // namespace

TEST(ModemDial, ConnectsAndThenCarriesTheLink)
{
    testpeers::SimulatedModem modem;
    QSerialPort port;
    ASSERT_TRUE(OpenLine(port, modem)) << port.errorString().toStdString();
    const DialResult result = commlib::DialModem(port, Settings());
    ASSERT_TRUE(result.Connected()) << result.text.toStdString();
    EXPECT_EQ(result.bitRate, QStringLiteral("9600"));
    EXPECT_EQ(result.text, QStringLiteral("Connected at 9600 baud"));
    // The whole list is compared, so this also fixes the order: a plain AT first, then the dial
    // command with the space in the number kept.
    EXPECT_EQ(modem.Commands(), (QList<QByteArray>{"AT", "ATDT555 0142"}));

    QByteArray atModem;
    modem.SetOnlineHandler([&](const QByteArray &bytes) { atModem += bytes; });
    port.write("frame");
    modem.Send("reply");
    QByteArray atPort;
    // Both directions need the event loop, and the bytes may arrive in pieces, so each side is
    // collected until it is complete.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            atPort += port.readAll();
            return atModem == "frame" && atPort == "reply";
        },
        "the frame at the modem and the reply at the port"));
    // When the wait fails, these comparisons still run and show which direction fell short and
    // what it received.
    EXPECT_EQ(atModem, QByteArray("frame"));
    EXPECT_EQ(atPort, QByteArray("reply"));
}

TEST(ModemDial, FailuresAreReportedWithTheModemsWord)
{
    // The dials column shows which failures are tried again. NO CARRIER uses both of its 2
    // attempts, while NO DIALTONE stops after 1 although 2 are allowed. The silent modem gets 0
    // dials, because the dial gives up before a dial command is sent.
    const struct {
        QByteArray answer;  // empty: the modem stays silent
        int attempts;
        Outcome outcome;
        int dials;
        const char *word;
    } cases[] = {
        {"NO CARRIER", 2, Outcome::NoCarrier, 2, "NO CARRIER"},
        {"BUSY", 1, Outcome::Busy, 1, "BUSY"},
        {"NO DIALTONE", 2, Outcome::NoDialtone, 1, "NO DIALTONE"},
        {"", 2, Outcome::NoResponse, 0, "does not answer"},
    };
    for (const auto &c : cases) {
        // A fresh modem for each case starts the dial count at zero, so the expected numbers do
        // not add up across the table.
        testpeers::SimulatedModem modem;
        modem.SetSilent(c.answer.isEmpty());
        modem.SetDialResult(c.answer);
        QSerialPort port;
        ASSERT_TRUE(OpenLine(port, modem));
        commlib::ModemSettings settings = Settings(c.attempts);
        if (c.answer.isEmpty())  // a silent modem is given up on after a short wait
            settings.commandTimeoutMs = settings.answerTimeoutMs = 150;
        const DialResult result = commlib::DialModem(port, settings);
        EXPECT_EQ(result.outcome, c.outcome) << c.word;
        EXPECT_EQ(modem.Dials(), c.dials) << c.word;
        // Only the modem's word is looked for, so the rest of the message may change its wording
        // without breaking the test.
        EXPECT_TRUE(result.text.contains(QLatin1String(c.word))) << result.text.toStdString();
    }
}

TEST(ModemDial, RefusesANumberThatWouldCarryAnotherCommand)
{
    testpeers::SimulatedModem modem;
    QSerialPort port;
    ASSERT_TRUE(OpenLine(port, modem));
    // An empty string has nothing to dial. A carriage return ends a command line, so "555\rATH"
    // would dial and then send a hang-up. A semicolon returns the modem to command state after
    // dialling, and ATZ is itself a command.
    for (const char *number : {"", "555\rATH", "555;", "ATZ"}) {
        commlib::ModemSettings settings = Settings();
        settings.dialNumber = QString::fromLatin1(number);
        EXPECT_EQ(commlib::DialModem(port, settings).outcome, Outcome::BadNumber) << number;
    }
    // A good dial afterwards: the modem received its commands and nothing before them.
    EXPECT_TRUE(commlib::DialModem(port, Settings()).Connected());
    EXPECT_EQ(modem.Commands(), (QList<QByteArray>{"AT", "ATDT555 0142"}));
}

TEST(ModemDial, EveryCallIsReportedAndACancelEndsTheWaitBetweenCalls)
{
    // Records what the dial reports; cancels once it waits to call again when asked to.
    struct Recorder : commlib::DialObserver {
        QStringList events;
        bool cancelWhenWaiting = false;
        bool cancelled = false;
        void Calling(int attempt, int attempts) override { events << QStringLiteral("call %1/%2").arg(attempt).arg(attempts); }
        void CallEnded(int attempt, const DialResult &result) override
        {
            events << QStringLiteral("end %1: %2").arg(attempt).arg(result.text);
        }
        void Waiting(int) override
        {
            events << QStringLiteral("wait");
            // The flag is raised only here, so the first call runs to its end and the cancel falls
            // in the pause that follows it.
            cancelled = cancelWhenWaiting;
        }
        bool Cancelled() const override { return cancelled; }
    };
    const QString noCarrier = QStringLiteral("NO CARRIER: the call did not connect.");

    testpeers::SimulatedModem modem;
    modem.SetDialResult("NO CARRIER");
    QSerialPort port;
    ASSERT_TRUE(OpenLine(port, modem));
    Recorder all;
    EXPECT_EQ(commlib::DialModem(port, Settings(3), {}, &all).outcome, Outcome::NoCarrier);
    // Three attempts give two waits: the last failure is followed by no pause, as there is no
    // further call to wait for.
    EXPECT_EQ(all.events, (QStringList{"call 1/3", "end 1: " + noCarrier, "wait", "call 2/3", "end 2: " + noCarrier,
                                       "wait", "call 3/3", "end 3: " + noCarrier}));

    Recorder stopped;
    stopped.cancelWhenWaiting = true;
    commlib::ModemSettings patient = Settings(3);
    // That is 10 minutes, far longer than a test should run, so the wait cannot simply run out and
    // pass for a cancel.
    patient.retryWaitMs = 600000;  // only the cancel ends this wait
    const DialResult result = commlib::DialModem(port, patient, {}, &stopped);
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_EQ(stopped.events, (QStringList{"call 1/3", "end 1: " + noCarrier, "wait"}));
    // Both dials used the same modem: 3 calls from the first and 1 from the cancelled one.
    EXPECT_EQ(modem.Dials(), 4);
}
