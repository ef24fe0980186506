/*
 * Prepares the surroundings of a link test. SetUp loads the library, starts its engine with a
 * short tick, registers the host form and teaches the simulated analyzer to echo. A test then
 * connects by TCP or by pseudo-terminal and exchanges blocks through Transact. Transactions and
 * connects go through the bound entry points, while settings and trace are reached directly on the
 * engine object, so SetUp has to succeed before the other helpers run.
 */
#include "linkfixture.h"

#include "platform/clock.h"
#include "platform/mainform.h"

namespace linktest {

bool Api::Load(platform::SharedLibrary &library)
{
    using platform::Bind;
    // Each pair ties an export name to the member that receives it; the text has to match the
    // export exactly, including its leading character.
    return library.Load(QString::fromLatin1(lintrel::kLibraryFile),
                        {Bind("_Initialize", Initialize), Bind("_Cleanup", Cleanup),
                         Bind("@ShowCommSetup", ShowCommSetup), Bind("@SendReceive", SendReceive),
                         Bind("@GetCommErrText", GetCommErrText), Bind("@SetUserCancel", SetUserCancel),
                         Bind("@IsOnline", IsOnline), Bind("@IsUpdateMode", IsUpdateMode),
                         Bind("@IsFactoryMode", IsFactoryMode), Bind("@WriteToCommLog", WriteToCommLog),
                         Bind("@SetGUILogonState", SetGUILogonState), Bind("@IsValidFlt", IsValidFlt),
                         Bind("@FormatFlt", FormatFlt), Bind("@CommConnect", CommConnect),
                         Bind("@CommDisconnect", CommDisconnect)});
}

void LinkTest::SetUp()
{
    // A fatal failure here skips the test body but still runs TearDown, which is why that tests
    // Cleanup before calling it.
    ASSERT_TRUE(api.Load(library)) << library.Error().toStdString();
    api.Initialize();
    comm = Comm();
    ASSERT_NE(comm, nullptr);
    // The back-off of 200 set below counts these ticks: 200 x 5 ms = 1000 ms.
    comm->CommPort().SetTickSource(std::make_unique<platform::TimerTick>(), kTickMs);
    // One second: an answer that comes at once never meets it, even on a busy machine.
    // Tests of silence shorten it.
    comm->Settings().backoffTimer = QStringLiteral("200");
    comm->TraceLog().Start(QStringLiteral("trace.log"), 1000000);
    platform::SetMainForm(&host);
    // The reply type is 0x70 + 1 = 0x71, and mid(2) drops the first two bytes: a 5-byte request
    // returns 3 payload bytes.
    analyzer.SetHandler(kEcho, [](const QByteArray &request) {
        return sim::Reply::Block(sim::MakeBlock(kEcho + 1, request.mid(2)));
    });
}

void LinkTest::TearDown()
{
    // The host form is a member of the fixture, so its pointer is withdrawn before it is
    // destroyed.
    platform::SetMainForm(nullptr);
    if (api.Cleanup)
        api.Cleanup();
}

void LinkTest::ConnectTcp()
{
    const quint16 port = analyzer.ListenTcp();
    ASSERT_NE(port, 0);
    // Type 3 selects TCP and type 0 the serial device; the settings have to be in place before
    // CommConnect. A failed ASSERT ends only this helper, not the calling test.
    comm->Settings().connectType = 3;
    comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm->Settings().wsPort = QString::number(port);
    ASSERT_EQ(api.CommConnect(), 0) << comm->LastConnectError().toStdString();
}

void LinkTest::ConnectPty()
{
    const QString device = analyzer.OpenPty();
    ASSERT_FALSE(device.isEmpty());
    comm->Settings().connectType = 0;
    comm->Settings().comDevice = device;
    ASSERT_EQ(api.CommConnect(), 0) << comm->LastConnectError().toStdString();
}

int LinkTest::Transact(const QByteArray &request, QByteArray *reply, bool progressTick)
{
    unsigned char buffer[255] = {};
    int length = -1;
    const int code = api.SendReceive(request.constData(), static_cast<int>(request.size()), buffer, &length, progressTick);
    // A failed transaction empties the caller's reply, so no earlier answer can pass for a new
    // one.
    if (reply)
        *reply = code == 0 ? QByteArray(reinterpret_cast<const char *>(buffer), length) : QByteArray();
    return code;
}

void LinkTest::ExpectOnlyThisReachesTheAnalyzer(const QByteArray &request)
{
    ASSERT_EQ(Transact(request), 0);
    ASSERT_EQ(analyzer.RequestCount(), 1);
    EXPECT_EQ(analyzer.Requests()[0].block, request);
    // A 3-byte request has to add up to 3 + 4 = 7 bytes; a larger total means something else was
    // sent as well.
    EXPECT_EQ(analyzer.BytesReceived(), request.size() + 4);  // station, function code, CRC
}

int LinkTest::TraceCount(const QString &text) const
{
    int count = 0;
    // Counts matching lines, not occurrences: a line holding the text twice adds one.
    for (const QString &line : comm->TraceLog().Lines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace linktest
