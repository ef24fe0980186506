// Every connection type end to end: the library loaded as the program loads it, a
// transaction through each kind of link to the simulated analyzer.
#include <QDir>
#include <QTcpSocket>
#include <memory>

#include "commlib/callprogress.h"
#include "commlib/connection.h"
#include "linkfixture.h"
#include "peers.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

using namespace linktest;

namespace {

const QByteArray kPayload = QByteArrayLiteral("abc");

// Adds to LinkTest the settings and the transaction check that these tests share. A test first
// points the settings at the simulated analyzer, then may add a proxy or another connection type,
// and then connects.
class ConnectionTest : public LinkTest {
protected:
    // Starts the analyzer and fills in the Ethernet settings without connecting. It also sets the
    // connection type, so a test that wants another type must choose it after this call.
    void PointAtAnalyzer()
    {
        analyzerPort = analyzer.ListenTcp();
        ASSERT_NE(analyzerPort, 0);
        comm->Settings().connectType = commlib::ctEthernet;
        comm->Settings().wsAddress = QStringLiteral("localhost");
        comm->Settings().wsPort = QString::number(analyzerPort);
    }
    // Version 0 means no proxy. With on set to false the version, address and port are still
    // stored and only useProxy is off, which is the state a user leaves behind by clearing that
    // option.
    void UseProxy(int version, quint16 port, const QString &user = {}, const QString &password = {}, bool on = true)
    {
        comm->Settings().useProxy = on && version != 0;
        comm->Settings().socksVersion = version;
        comm->Settings().proxyAddress = QStringLiteral("127.0.0.1");
        comm->Settings().proxyPort = port;
        comm->Settings().proxyUsername = user;
        comm->Settings().proxyPassword = password;
    }
    // Sends an echo block and expects the same payload back under the next code, kEcho + 1.
    // Transact returns 0 on success. If there is no link it tries to connect by itself, so this
    // check may also open one.
    void ExpectEchoTransaction()
    {
        QByteArray reply;
        ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), &reply), 0);
        EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, kPayload));
    }
    // Kept so that a test can close the analyzer and listen again on the port the settings still
    // name. It is 0 until the analyzer listens.
    quint16 analyzerPort = 0;
};

} // namespace

TEST_F(ConnectionTest, EthernetThroughEverySocksProxy)
{
    PointAtAnalyzer();
    auto microsocks = testpeers::SocksServer::Microsocks();
    auto guarded = testpeers::SocksServer::Microsocks(QStringLiteral("tech"), QStringLiteral("s3cret"));
    auto dante = testpeers::SocksServer::Dante();
    testpeers::Socks4aRelay relay;
    ASSERT_TRUE(microsocks->Started() && guarded->Started() && dante->Started());

    // The stored versions are 1 for SOCKS 4, 2 for SOCKS 4a, 3 for SOCKS 5 and 0 for none.
    const struct {
        const char *name;
        int version;
        quint16 port;
        QString user, password;
        bool on = true;
    } routes[] = {
        {"direct", 0, 0, {}, {}},
        {"microsocks", 3, microsocks->Port(), {}, {}},
        {"microsocks with password", 3, guarded->Port(), QStringLiteral("tech"), QStringLiteral("s3cret")},
        {"dante SOCKS 5", 3, dante->Port(), {}, {}},
        {"dante SOCKS 4", 1, dante->Port(), QStringLiteral("tech"), {}},
        {"SOCKS 4a", 2, relay.Port(), {}, {}},
        // A version kept from an earlier use of a proxy that is gone: "Use Proxy" is off.
        {"stored version, Use Proxy off", 3, testpeers::FreeLoopbackPort(), {}, {}, false},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        UseProxy(route.version, route.port, route.user, route.password, route.on);
        ASSERT_EQ(api.CommConnect(), 0) << comm->LastConnectError().toStdString();
        EXPECT_TRUE(api.IsOnline());
        ExpectEchoTransaction();
        // Each route must end offline. Otherwise the next CommConnect could find a standing link
        // and would not prove that its own route works.
        api.CommDisconnect(false);
    }
    // The 4a proxy was handed the name, not an address resolved here.
    EXPECT_EQ(relay.HostsAsked(), QStringList{QStringLiteral("localhost")});
}

TEST_F(ConnectionTest, WrongProxyPasswordFailsClearlyAndStaysOffline)
{
    PointAtAnalyzer();
    auto guarded = testpeers::SocksServer::Microsocks(QStringLiteral("tech"), QStringLiteral("s3cret"));
    ASSERT_TRUE(guarded->Started());
    UseProxy(3, guarded->Port(), QStringLiteral("tech"), QStringLiteral("wrong-one"));
    // Clearing the messages first makes sure that the last one checked below comes from this
    // connect and not from the fixture's start.
    host.messages.clear();
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_EQ(comm->LastConnectError(), QStringLiteral("The SOCKS proxy refused the user name or password."));
    EXPECT_EQ(host.messages.back(), (Message{platform::KM_COMMSTATUS, csOffline, 0}));
    // A transaction's own connect fails the same way: the port is not open.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
    // The analyzer is listening and its address is right, so a count of zero shows that the failed
    // logon was not followed by a direct connection around the proxy.
    EXPECT_EQ(analyzer.RequestCount(), 0);
    // The trace can be saved and passed on, so the password must not appear in any line of it.
    for (const QString &line : comm->TraceLog().Lines())
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-one")));
}

TEST_F(ConnectionTest, APortThatIsNotOpenIsNamedForTheLinkInUse)
{
    // Before any connect was tried, the link names the connection it would make.
    comm->Settings().connectType = commlib::ctEthernet;
    // Nothing has to exist at these addresses: the text is built from the settings alone, and no
    // connect is made before it is asked for.
    comm->Settings().wsAddress = QStringLiteral("10.1.2.3");
    comm->Settings().wsPort = QStringLiteral("4001");
    UseProxy(3, 1080);
    EXPECT_EQ(api.GetCommErrText(5),
              "No connection to the analyzer at 10.1.2.3, port 4001 through the SOCKS proxy at 127.0.0.1, port 1080.");

    // One closed port serves as both the analyzer's and the proxy's. With a proxy in use the proxy
    // is the first thing to fail, so the text must name it and not the analyzer.
    const quint16 closed = testpeers::FreeLoopbackPort();
    const QString closedText = QString::number(closed);
    const struct {
        const char *name;
        int type;
        int proxyVersion;
        QString text;  // what the text of code 5 begins with
    } cases[] = {
        {"serial", commlib::ctComPortDirect, 0, QStringLiteral("Com port not open.")},
        {"no type chosen", commlib::ctNone, 0, QStringLiteral("Com port not open.")},
        {"Ethernet", commlib::ctEthernet, 0, QStringLiteral("No connection to the analyzer at 127.0.0.1, port ") + closedText},
        {"Ethernet through a proxy", commlib::ctEthernet, 3, QStringLiteral("The SOCKS proxy")},
        {"dial-up", commlib::ctDialUp, 0, commlib::kDialUpUnavailable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All link settings are written again in each pass, so the order of the cases does not
        // matter and no error text can come from an earlier case's values.
        comm->Settings().connectType = c.type;
        comm->Settings().comDevice = QStringLiteral("/nonexistent/tty");
        comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
        comm->Settings().wsPort = closedText;
        UseProxy(c.proxyVersion, closed);
        // Transact makes the connect attempt itself and gives 5, port not open, for every type.
        // Only the text fetched afterwards tells the types apart.
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
        const QString text = QString::fromStdString(api.GetCommErrText(5));
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    }
}

TEST_F(ConnectionTest, DroppedEthernetLinkReconnectsOnTheNextTransaction)
{
    PointAtAnalyzer();
    ASSERT_EQ(api.CommConnect(), 0);
    ExpectEchoTransaction();
    // The analyzer side goes away and comes back on the same port.
    analyzer.Close();
    // The library learns of the closed connection through socket events, so the event loop has to
    // run before the port shows as closed.
    ASSERT_TRUE(PumpUntil([&] { return !comm->CommPort().IsOpen(); }));
    EXPECT_EQ(comm->WinsockIcon(), 1);
    EXPECT_EQ(TraceCount(QStringLiteral("Message: (")), 1);  // the socket's error, traced
    // The same port is needed because the settings are not changed between the drop and the next
    // transaction.
    ASSERT_EQ(analyzer.ListenTcp(analyzerPort), analyzerPort);
    // No CommConnect comes in between, so this transaction has to open the link again before it
    // can send.
    ExpectEchoTransaction();
    EXPECT_TRUE(api.IsOnline());
    // One line is from the CommConnect at the start and one from the reconnect. A third would mean
    // an extra attempt.
    EXPECT_EQ(TraceCount(QStringLiteral("winsock connect")), 2);
    EXPECT_EQ(comm->WinsockMessage(), QStringLiteral("Winsock connected"));
}

TEST_F(ConnectionTest, PortsFromTheSettingsAreChecked)
{
    // "telnet" is a service name of the system's services database (port 23, where no
    // analyzer listens here): it must resolve and be tried, not be refused as a name.
    comm->Settings().connectType = commlib::ctEthernet;
    comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm->Settings().wsPort = QStringLiteral("telnet");
    // The result is not checked, because it depends on what this machine runs on port 23. Only the
    // wording of the error matters: it must not complain about a service name.
    api.CommConnect();
    EXPECT_FALSE(comm->LastConnectError().contains(QStringLiteral("service")));
    comm->Settings().wsPort = QStringLiteral("no-such-service");
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_TRUE(comm->LastConnectError().contains(QStringLiteral("no-such-service")));

    // A stored proxy port out of range is refused, not wrapped onto another port.
    PointAtAnalyzer();
    auto microsocks = testpeers::SocksServer::Microsocks();
    ASSERT_TRUE(microsocks->Started());
    UseProxy(3, microsocks->Port());
    // The excess is exactly 65536, so a value cut to 16 bits would give the running proxy's own
    // port: 40000 + 65536 is 105536, which wraps to 40000. The connect would then succeed and the
    // test would fail. It is set directly because UseProxy takes a 16-bit port.
    comm->Settings().proxyPort = microsocks->Port() + 65536;
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
}

TEST_F(ConnectionTest, DialUpIsNotAvailableAndNeverReportsSuccess)
{
    // The dialog service is handed over to the platform in the next line. The plain pointer is
    // kept only to read the records, and must not be used once SetDialogs(nullptr) has replaced
    // the service.
    auto *dialogs = new platform::ScriptedDialogService;
    platform::SetDialogs(std::unique_ptr<platform::DialogService>(dialogs));
    PointAtAnalyzer();
    // This must follow PointAtAnalyzer, which chooses Ethernet. The address stays that of a
    // listening analyzer, so a wrong fallback to Ethernet would show up as a request.
    comm->Settings().connectType = commlib::ctDialUp;
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
    // The reason is the logon's to show, once: the library shows no box of its own.
    EXPECT_EQ(comm->LastConnectError(), commlib::kDialUpUnavailable);
    // The transaction's own connect for this type fails too, silently; nothing reaches
    // the analyzer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_EQ(analyzer.RequestCount(), 0);
    EXPECT_TRUE(dialogs->Records().empty());
    platform::SetDialogs(nullptr);
}

TEST_F(ConnectionTest, GatewayDetectionListsEntriesAndSetsTheStationAddress)
{
    PointAtAnalyzer();
    analyzer.SetGateway({"Analyzer A", "Analyzer B"}, "17");
    // The analyzer answers at the same station that its gateway reports, so the transaction at the
    // end works only if the detected address was taken over.
    analyzer.SetAddress(17);
    comm->Settings().allStations = false;
    ASSERT_TRUE(comm->CCIDetect());
    // CCIDetect only starts the exchange. The names arrive later through the event loop, so the
    // test waits for both.
    ASSERT_TRUE(PumpUntil([&] { return comm->GatewayEntries().size() == 2; }));
    EXPECT_EQ(comm->GatewayEntries(), (QStringList{QStringLiteral("Analyzer A"), QStringLiteral("Analyzer B")}));
    // A detection uses the link without putting the program online.
    EXPECT_FALSE(api.IsOnline());

    ASSERT_TRUE(comm->CCISelect(QStringLiteral("Analyzer B")));
    ASSERT_TRUE(PumpUntil([&] { return comm->Settings().ModbusAddressValue() == 17; }));
    // The list request comes first, and then "CCIS" with the chosen name directly after it.
    EXPECT_EQ(analyzer.GatewayCommands(), (QList<QByteArray>{"CCICommand,CRC", "CCISAnalyzer B"}));
    ExpectEchoTransaction();
    EXPECT_EQ(analyzer.Requests().back().station, 17);
}

// A peer that keeps sending gateway replies: outside a detection they are dropped, and one
// detection lists a bounded number of entries however many come.
TEST_F(ConnectionTest, GatewayRepliesAreTakenOnlyDuringADetectionAndTheListIsBounded)
{
    PointAtAnalyzer();
    ASSERT_EQ(api.CommConnect(), 0);
    comm->TraceLog().Start(QStringLiteral("unused.log"), 1000000);
    // Each reply is sent once the one before it has been read.
    const auto send = [&](const QByteArray &reply) {
        // The count is taken before sending, so the wait ends only on a read that follows this
        // reply. Without that wait several replies could be joined into one read and would no
        // longer be tested one by one.
        const int before = TraceCount(QStringLiteral("TriggerAvail"));
        analyzer.SendUnasked(reply);
        ASSERT_TRUE(PumpUntil([&] { return TraceCount(QStringLiteral("TriggerAvail")) > before; }));
    };
    // A list reply is "CCIC" followed by names that each end in a comma, here "entry 0," to "entry
    // 59,".
    QByteArray sixty = "CCIC";
    for (int i = 0; i < 60; ++i)
        sixty += "entry " + QByteArray::number(i) + ',';

    for (int i = 0; i < 20; ++i)
        send(sixty);
    // An address reply that nobody asked for: station 42 must not replace the 1 in the settings.
    send("CCIA42");
    EXPECT_TRUE(comm->GatewayEntries().isEmpty());
    EXPECT_EQ(comm->Settings().ModbusAddressValue(), 1);

    analyzer.SetGateway({"Analyzer A"}, "17");
    ASSERT_TRUE(comm->CCIDetect());
    ASSERT_TRUE(PumpUntil([&] { return comm->GatewayEntries().size() == 1; }));
    // The detection is still open after its first entry, so these replies are taken until the list
    // is full. The oldest entry stays in first place, which shows that later ones are dropped and
    // do not push out earlier ones.
    for (int i = 0; i < 5; ++i)
        send(sixty);
    EXPECT_EQ(comm->GatewayEntries().size(), TComm::kMaxGatewayEntries);  // 1 + 5 x 60 came
    EXPECT_EQ(comm->GatewayEntries().first(), QStringLiteral("Analyzer A"));
}

TEST_F(ConnectionTest, GatewayStationAddressOutOfRangeFailsTheDetection)
{
    PointAtAnalyzer();
    analyzer.SetGateway({"Analyzer A"}, "300");
    // Starting from 5 and not from 1 makes it visible that the old address was kept and not reset.
    // Modbus station addresses end at 247, and 300 cut to 8 bits would be 44.
    ASSERT_TRUE(comm->Settings().SetModbusNodeAddress(QStringLiteral("5")));
    ASSERT_TRUE(comm->CCIDetect());
    ASSERT_TRUE(comm->CCISelect(QStringLiteral("Analyzer A")));
    ASSERT_TRUE(PumpUntil([&] { return !comm->GatewayMessage().isEmpty(); }));
    EXPECT_TRUE(comm->GatewayMessage().contains(QStringLiteral("300")));
    EXPECT_EQ(comm->Settings().ModbusAddressValue(), 5);
}

// A modem on a pseudo-terminal whose far end, once a call connects, is the analyzer.
class ModemTest : public ConnectionTest {
protected:
    // The far end is connected to the analyzer before any dialing, so a call that comes up can
    // carry data at once. Bytes the program sends while online go from the modem to the socket,
    // and the analyzer's answers return through modem.Send.
    void SetUp() override
    {
        ConnectionTest::SetUp();
        ASSERT_TRUE(modem.IsOpen());
        analyzerPort = analyzer.ListenTcp();
        farEnd.connectToHost(QHostAddress::LocalHost, analyzerPort);
        ASSERT_TRUE(PumpUntil([&] { return farEnd.state() == QAbstractSocket::ConnectedState; }));
        modem.SetOnlineHandler([this](const QByteArray &bytes) { farEnd.write(bytes); });
        QObject::connect(&farEnd, &QTcpSocket::readyRead, &farEnd, [this] { modem.Send(farEnd.readAll()); });
        comm->Settings().connectType = commlib::ctModem;
        comm->Settings().comDevice = modem.DevicePath();
        comm->Settings().dialNum = QStringLiteral("555 0142");
        // One attempt is enough, and it keeps a refused call from being dialed again within the
        // same connect.
        comm->Settings().maxAttempts = QStringLiteral("1");
    }
    testpeers::SimulatedModem modem;
    QTcpSocket farEnd;
};

TEST_F(ModemTest, DialConnectsAndCarriesTransactions)
{
    ASSERT_EQ(api.CommConnect(), 0) << comm->LastConnectError().toStdString();
    EXPECT_TRUE(api.IsOnline());
    EXPECT_EQ(comm->ModemInfo(), QStringLiteral("Connected at 9600 baud"));
    ExpectEchoTransaction();
    // Connecting again keeps the standing call.
    ASSERT_EQ(api.CommConnect(), 0);
    // Still one dial after two connects, so the second used the call that was up.
    EXPECT_EQ(modem.Dials(), 1);
    ExpectEchoTransaction();

    api.CommDisconnect(false);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_FALSE(comm->CommPort().IsOpen());
    EXPECT_EQ(comm->ModemInfo(), QStringLiteral("Not Connected"));
}

TEST_F(ModemTest, ACallHistoryThatCannotBeWrittenIsReportedAndTheCallStands)
{
    auto *dialogs = new platform::ScriptedDialogService;
    platform::SetDialogs(std::unique_ptr<platform::DialogService>(dialogs));
    comm->Settings().createTapiLog = true;
    const QString history = platform::DataFile(commlib::kCallHistoryFile);
    ASSERT_TRUE(QDir().mkpath(history));  // a folder where the file should be
    // Failing to write the history is no reason to drop a working call, so the connect still
    // reports success and the echo still goes through.
    EXPECT_EQ(api.CommConnect(), 0);
    ExpectEchoTransaction();
    // Exactly one warning, even though a transaction followed the connect.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Warning);
    EXPECT_TRUE(dialogs->Records()[0].text.startsWith(
        QStringLiteral("The modem's call history could not be written to ") + history))
        << dialogs->Records()[0].text.toStdString();
    platform::SetDialogs(nullptr);
}

TEST_F(ModemTest, ChoosingAnotherTypeHangsUp)
{
    ASSERT_EQ(api.CommConnect(), 0);
    comm->SelectConnectionType(commlib::ctModem);  // the type in use: nothing happens
    EXPECT_TRUE(comm->CommPort().IsOpen());
    // Changing the type closes the port at once, without waiting for the next connect, and stores
    // the new type. The icon value 1 below is the same one that a dropped Ethernet link shows.
    comm->SelectConnectionType(commlib::ctEthernet);
    EXPECT_FALSE(comm->CommPort().IsOpen());
    EXPECT_FALSE(comm->ModemConnected());
    EXPECT_FALSE(api.IsOnline());
    EXPECT_EQ(comm->ModemInfo(), QStringLiteral("Not Connected"));
    EXPECT_EQ(comm->WinsockIcon(), 1);
    EXPECT_EQ(comm->Settings().connectType, commlib::ctEthernet);
}

TEST_F(ModemTest, NoCarrierFailsTheConnect)
{
    // The modem's answer has to be set before the connect, which dials and waits for it.
    modem.SetDialResult("NO CARRIER");
    host.messages.clear();
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
    // The serial port was opened in order to dial, so a failed call has to close it again.
    EXPECT_FALSE(comm->CommPort().IsOpen());
    EXPECT_TRUE(comm->LastConnectError().contains(QStringLiteral("NO CARRIER")));
    EXPECT_EQ(comm->ModemInfo(), QStringLiteral("Not Connected"));
    EXPECT_EQ(host.messages.back(), (Message{platform::KM_COMMSTATUS, csOffline, 0}));
    // With the port closed the transaction has to connect by itself. The modem still answers NO
    // CARRIER, so it ends with 5 like the other link types.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
}
