// The platform port's triggers.
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "linkfixture.h"
#include "platform/clock.h"
#include "platform/port.h"

using linktest::PumpUntil;

// Drives a platform::Port from outside and checks what its signals report. Timer triggers run on a
// hand-fired tick source, so counts are exact and no real time passes. The other tests adopt a
// loopback TCP socket and a pseudo terminal and run the event loop until a condition holds.
// Handlers connected to the port collect handles, bytes or counts, which the checks then compare.
TEST(Port, TimerTriggersCountTicks)
{
    platform::Port port;
    auto owned = std::make_unique<platform::ManualTick>();
    // The raw pointer is taken before ownership moves into the port; afterwards it is the test's
    // only way to fire ticks.
    platform::ManualTick *tick = owned.get();
    port.SetTickSource(std::move(owned), 55);
    std::vector<quint16> fired;
    QObject::connect(&port, &platform::Port::TriggerTimer, [&](quint16 h) { fired.push_back(h); });

    const auto a = port.AddTimerTrigger();
    const auto b = port.AddTimerTrigger();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(a, b);
    EXPECT_FALSE(tick->Active());  // nothing armed, nothing ticks

    port.SetTimerTrigger(a, 3);
    port.SetTimerTrigger(b, 1);
    tick->Fire();
    EXPECT_EQ(fired, (std::vector<quint16>{b}));
    tick->Fire();
    // Two ticks have passed, so a was one short of firing. Set to 3 again, it stays quiet for the
    // next two ticks and fires on the third.
    port.SetTimerTrigger(a, 3);  // re-arming starts the count again
    tick->Fire(2);
    EXPECT_EQ(fired, (std::vector<quint16>{b}));
    tick->Fire();
    EXPECT_EQ(fired, (std::vector<quint16>{b, a}));
    EXPECT_FALSE(tick->Active());

    port.SetTimerTrigger(b, 2);
    port.RemoveTrigger(b);
    EXPECT_FALSE(port.TriggerExists(b));
    EXPECT_FALSE(tick->Active());
    EXPECT_EQ(port.AddTimerTrigger(), b);  // a removed handle is free again
}

TEST(Port, OutputSentFiresOnceAndFlushDropsWaitingInput)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Both ends are awaited, because nextPendingConnection gives null until the server has seen
    // the connection.
    ASSERT_TRUE(PumpUntil([&] { return socket->state() == QAbstractSocket::ConnectedState && server.hasPendingConnections(); }));
    QTcpSocket *peer = server.nextPendingConnection();

    platform::Port port;
    ASSERT_TRUE(port.Adopt(std::move(socket)));
    int sent = 0;
    QByteArray received;
    QObject::connect(&port, &platform::Port::TriggerOutSent, [&] { ++sent; });
    QObject::connect(&port, &platform::Port::TriggerAvail, [&](int count) {
        QByteArray chunk(count, '\0');
        chunk.resize(port.Read(chunk.data(), count));
        received += chunk;
    });

    port.ArmOutSentTrigger(port.AddOutSentTrigger());
    ASSERT_EQ(port.Write("abc", 3), 3);
    ASSERT_TRUE(PumpUntil([&] { return peer->bytesAvailable() == 3; }));
    EXPECT_TRUE(PumpUntil([&] { return sent == 1; }));
    port.Write("d", 1);  // not armed again: no second report
    // The peer has not read the first three bytes, so "d" makes four.
    ASSERT_TRUE(PumpUntil([&] { return peer->bytesAvailable() == 4; }));
    EXPECT_EQ(sent, 1);

    // Bytes that reached the system but were not yet read are dropped by a flush.
    peer->write("stale");
    peer->flush();
    // The test runs no event loop between the peer's flush and this call, so TriggerAvail has had
    // no turn to deliver "stale".
    port.FlushInput();
    peer->write("fresh");
    EXPECT_TRUE(PumpUntil([&] { return received.size() >= 5; }));
    EXPECT_EQ(received, QByteArray("fresh"));
}

TEST(Port, SerialDeviceThatHangsUpIsClosedHoweverItWasOpened)
{
    sim::SimAnalyzer analyzer;
    platform::Port::SerialSettings settings;
    settings.device = analyzer.OpenPty();
    ASSERT_FALSE(settings.device.isEmpty());
    // Opened here, or opened elsewhere (a modem line) and handed over.
    QString error;
    std::unique_ptr<QSerialPort> line = platform::Port::OpenSerialDevice(settings, error);
    ASSERT_TRUE(line) << error.toStdString();
    platform::Port port;
    ASSERT_TRUE(port.Adopt(std::move(line)));
    int disconnected = 0;
    QObject::connect(&port, &platform::Port::Disconnected, [&] { ++disconnected; });

    analyzer.Close();
    EXPECT_TRUE(PumpUntil([&] { return !port.IsOpen(); }));
    // The hang-up is reported once.
    EXPECT_EQ(disconnected, 1);
}
