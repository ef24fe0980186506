// Transactions through the library, loaded as the program loads it, against the simulated
// analyzer over loopback TCP and over a pseudo-terminal.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <utility>

#include "linkfixture.h"
#include "platform/crc16.h"
#include "platform/dialogs.h"
#include "support/waits.h"

using namespace linktest;

namespace {

enum class Transport { Tcp, Pty };

// Runs each TEST_P below once over TCP and once over a pseudo-terminal, with the link already
// connected when the test body starts.
class TransportTest : public LinkTest, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override
    {
        // GoogleTest calls just this override, so the base set-up has to be called by hand, and
        // before connecting.
        LinkTest::SetUp();
        if (GetParam() == Transport::Tcp)
            ConnectTcp();
        else
            ConnectPty();
    }
};

// Gives the test names the endings /Tcp and /Pty instead of /0 and /1. GoogleTest requires these
// to be unique and free of punctuation.
std::string TransportName(const ::testing::TestParamInfo<Transport> &info)
{
    return info.param == Transport::Tcp ? "Tcp" : "Pty";
}

// The length is given because the payload holds a zero byte; without it the array would end after
// the first four bytes. The zero and 0xFF also show that the link passes binary data unchanged.
const QByteArray kPayload("\x01\x02\x03\xFF\x00\x12", 6);

} // namespace

// 0x4B37 is the published check value of the Modbus CRC-16 for the digits 1 to 9. Appending
// returns the new length, 6 + 2 = 8, and checking returns the length without the CRC, 6 again, or
// -1 on a mismatch.
TEST(Crc16, CheckValueAndCheckRoutine)
{
    const auto *digits = reinterpret_cast<const uint8_t *>("123456789");
    EXPECT_EQ(CalcCRC16(9, digits), 0x4B37);

    uint8_t frame[16] = {0xFF, 0x12, 0x04, 0x70, 0xAA, 0xBB};
    EXPECT_EQ(AppendCRC16(6, frame), 8);
    EXPECT_EQ(frame[6], CalcCRC16(6, frame) & 0xFF);  // low byte first
    EXPECT_EQ(CheckCRC16(8, frame), 6);
    frame[4] ^= 1;
    EXPECT_EQ(CheckCRC16(8, frame), -1);
    // Below four bytes the length comes back as given, with no verdict on the CRC: the frame is
    // damaged at this point, yet 3 gives 3 and not -1. A result of 0 to 3 is therefore no proof of
    // a good frame.
    for (uint16_t shortLength : {0, 1, 2, 3})
        EXPECT_EQ(CheckCRC16(shortLength, frame), shortLength);
}

// The analyzer answers with the request's type plus one and the same payload. Transact hands back
// the block alone, without the station, function code and CRC that surround it on the line.
TEST_P(TransportTest, GoodTransactionDeliversTheExactBlock)
{
    QByteArray reply;
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), &reply), 0);
    EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, kPayload));

    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(analyzer.RequestCount(), 1);
    const sim::RecordedRequest sent = analyzer.Requests()[0];
    EXPECT_EQ(sent.station, 0xFF);  // "All Stations" is the default
    EXPECT_TRUE(sent.crcOk);
    EXPECT_EQ(sent.block, sim::MakeBlock(kEcho, kPayload));
}

TEST_P(TransportTest, ReplyInOneByteChunksIsReassembled)
{
    // One byte at a time, 2 ms apart. An incomplete frame has to be kept and added to, not taken
    // for garbage; a single request shows that no retry was needed.
    analyzer.QueueFault(sim::Fault::Chunks(1, 2));
    QByteArray reply;
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), &reply), 0);
    EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, kPayload));
    EXPECT_EQ(analyzer.RequestCount(), 1);
}

// The retries setting counts the attempts in total, not the extra ones: with 3, the analyzer sees
// three requests and the trace shows "Retrying..." twice. The final "No Response from unit." comes
// once, however many attempts were made.
TEST_P(TransportTest, SilenceEndsWithNoResponseAfterExactlyRetriesAttempts)
{
    comm->Settings().backoffTimer = QStringLiteral("4");
    // A standing fault applies to request after request, whereas one put in with QueueFault is
    // used up by a single reply.
    analyzer.SetStandingFault(sim::Fault::Silence());
    for (int retries : {1, 2, 3}) {
        analyzer.ClearRequests();
        comm->TraceLog().Clear();
        comm->Settings().retries = QString::number(retries);
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 4);
        EXPECT_EQ(analyzer.RequestCount(), retries);
        EXPECT_EQ(TraceCount(QStringLiteral("Retrying...")), retries - 1);
        EXPECT_EQ(TraceCount(QStringLiteral("No Response from unit.")), 1);
    }
}

// A reply that arrives but is bad, or reports an error, is final: code 2 or 3 after one request.
// Silence and garbage, in the tests around this one, lead to another attempt instead.
TEST_P(TransportTest, BadCrcAndErrorReplyEndAtOnceWithoutRetry)
{
    struct Case {
        sim::Fault fault;
        int code;
    };
    sim::Fault errorInPieces = sim::Fault::Chunks(1, 2);  // three bytes are not yet an error reply
    errorInPieces.errorReply = true;
    int replies = 0;
    for (const Case &c : {Case{sim::Fault::BadCrc(), 2}, Case{sim::Fault::ErrorReply(), 3}, Case{errorInPieces, 3}}) {
        analyzer.ClearRequests();
        analyzer.QueueFault(c.fault);
        // Filled beforehand so that an empty array afterwards shows that the failed transaction
        // cleared it.
        QByteArray reply("untouched");
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), &reply), c.code);
        EXPECT_EQ(analyzer.RequestCount(), 1);
        EXPECT_TRUE(reply.isEmpty());
        ++replies;
        // The error is recognised before the last bytes have been sent. Waiting for the whole
        // reply to go out keeps its tail from running into the next case. The count is cumulative,
        // as ClearRequests does not reset RepliesSent.
        EXPECT_TRUE(PumpUntil([&] { return analyzer.RepliesSent() == replies; }));  // the rest of a reply in pieces
    }
    // The link is still good afterwards.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
}

// Extra bytes spoil the whole reply, even when a good frame is among them: the link does not
// search for it but drops everything and asks again. The fault is queued once, so the second of
// the two requests gets a good answer.
TEST_P(TransportTest, GarbageIsDiscardedAndTheRetrySucceeds)
{
    comm->Settings().backoffTimer = QStringLiteral("40");
    struct Case {
        const char *name;
        sim::Fault fault;
    };
    const Case cases[] = {
        {"bytes after the frame", sim::Fault::GarbageAfter(QByteArray("\x55\xAA\x01", 3))},
        {"bytes before the frame", sim::Fault::GarbageBefore(QByteArray("\x07\x07\x07\x07", 4))},
        {"more than the receive area holds", sim::Fault::GarbageAfter(QByteArray(3000, '\x12'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        analyzer.ClearRequests();
        analyzer.QueueFault(c.fault);
        QByteArray reply;
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), &reply), 0);
        EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, kPayload));
        EXPECT_EQ(analyzer.RequestCount(), 2);
    }
    // The trace is not cleared between the cases, so this counts over the three of them. It is a
    // lower bound because one burst of garbage may be reported more than once.
    EXPECT_GE(TraceCount(QStringLiteral("got garbage.")), 3);
}

TEST_P(TransportTest, APeerThatNeverFallsSilentCannotHoldATransactionOpen)
{
    // The longest reply, sent one byte every 50 ms: each byte comes well within the
    // backoff time, yet the whole would take 13 s. Each attempt gets the backoff time plus
    // what the frame takes at the line's speed (9,600 baud); then "No Response from unit."
    comm->Settings().backoffTimer = QStringLiteral("20");
    comm->Settings().retries = QStringLiteral("2");
    analyzer.SetStandingFault(sim::Fault::Chunks(1, 50));
    // 253 payload bytes plus the length and type bytes make 255, the most the length byte can
    // state. Station, function code and CRC bring the frame to 259 bytes: 13 s at 50 ms a byte,
    // but only about 0.27 s at 9,600 baud with ten bits a byte.
    const QByteArray request = sim::MakeBlock(kEcho, QByteArray(253, '\x5A'));
    ASSERT_EQ(static_cast<uint8_t>(request[0]), 255);
    // The result is 4, as for silence, and not 2, although bytes were arriving until the limit.
    // Both attempts run into the limit, and the closing message is still given once.
    EXPECT_EQ(Transact(request), 4);
    EXPECT_EQ(analyzer.RequestCount(), 2);
    EXPECT_EQ(TraceCount(QStringLiteral("No complete reply in the time an attempt allows.")), 2);
    EXPECT_EQ(TraceCount(QStringLiteral("No Response from unit.")), 1);
    EXPECT_EQ(host.messages.back(), (Message{platform::KM_COMMSTATUS, csNoResponse, 0}));
}

// Without this line the TEST_P bodies above would have no parameters to run with.
INSTANTIATE_TEST_SUITE_P(Link, TransportTest, ::testing::Values(Transport::Tcp, Transport::Pty), TransportName);

// The program's own failure while it handles a link message does not stop the link; it is
// written to the link's trace, beside the messages it failed on.
TEST_F(LinkTest, AHostThatFailsOnALinkMessageIsTraced)
{
    ConnectTcp();
    // Throws on status messages alone, so the transaction meets the failure several times on its
    // way, at sending and at receiving, and must still return 0.
    host.onMessage = [](platform::TMessage &message) {
        if (message.Msg == platform::KM_COMMSTATUS)
            throw std::runtime_error("the status panel is gone");
    };
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
    // Taken away before the checks, so that a later status message, such as one during the
    // tear-down, does not throw.
    host.onMessage = nullptr;
    EXPECT_GE(TraceCount(QStringLiteral("The program failed on message 0x%1: the status panel is gone")
                             .arg(platform::KM_COMMSTATUS, 0, 16)),
              1);
}

// At ten bits a byte, the reply's 46 bytes (40 of payload, 2 of block header, 4 of frame) take
// about 48 ms at 9,600 baud, so the link has to wait for a reply that is still coming in.
TEST_F(LinkTest, RepliesAtABaudRateOverTheTerminal)
{
    ConnectPty();
    analyzer.SetBaud(9600);
    QByteArray reply;
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, QByteArray(40, 'x')), &reply), 0);
    EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, QByteArray(40, 'x')));
}

TEST_F(LinkTest, StationAddressSelectsTheAnalyzer)
{
    ConnectTcp();
    // With allStations on, requests carry 0xFF and the node address plays no part. With it off,
    // the station byte is the address set below.
    comm->Settings().allStations = false;
    comm->Settings().retries = QStringLiteral("1");
    analyzer.SetAddress(7);
    ASSERT_TRUE(comm->Settings().SetModbusNodeAddress(QStringLiteral("7")));
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
    // Shortened only now: the first transaction expects an answer and keeps the normal time, while
    // the second is meant to run out. With retries at 1, each transaction sends exactly one
    // request.
    comm->Settings().backoffTimer = QStringLiteral("4");
    ASSERT_TRUE(comm->Settings().SetModbusNodeAddress(QStringLiteral("8")));
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 4);  // another station's frame gets no answer
    // The analyzer records the request for station 8 too, though it does not answer it, so both
    // station bytes can be checked.
    ASSERT_EQ(analyzer.RequestCount(), 2);
    EXPECT_EQ(analyzer.Requests()[0].station, 7);
    EXPECT_EQ(analyzer.Requests()[1].station, 8);
}

TEST_F(LinkTest, LongestReplyFitsTheCallersBufferAndNothingBeyondIsWritten)
{
    ConnectTcp();
    // The shortest and the longest reply: 0 + 2 = 2 bytes and 253 + 2 = 255 bytes, the length byte
    // counting itself and the type byte.
    for (int payload : {0, 253}) {
        analyzer.SetHandler(kEcho, [payload](const QByteArray &) {
            return sim::Reply::Block(sim::MakeBlock(kEcho + 1, QByteArray(payload, 'r')));
        });
        // 255 bytes are what a caller has to provide; the 16 behind them catch an overrun. The
        // check below starts at the reply's own length, so padding a short reply up to 255 would
        // fail as well.
        unsigned char buffer[255 + 16];
        std::memset(buffer, 0xCC, sizeof buffer);
        int length = -1;
        const QByteArray request = sim::MakeBlock(kEcho, {});
        ASSERT_EQ(api.SendReceive(request.constData(), static_cast<int>(request.size()), buffer, &length, false), 0);
        EXPECT_EQ(length, payload + 2);
        EXPECT_EQ(buffer[0], payload + 2);
        for (size_t i = static_cast<size_t>(length); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
    }
}

// The length byte counts itself, so a block of length 1 ends before its type byte. The CRC of the
// frame is good and the result is still 2: the block's form is checked separately.
TEST_F(LinkTest, ReplyWithoutATypeByteIsInvalid)
{
    ConnectTcp();
    analyzer.SetHandler(kEcho, [](const QByteArray &) { return sim::Reply::Block(QByteArray(1, '\x01')); });
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 2);
}

// Three requests are refused with code 2 before anything is sent: one byte over kMaxRequest, a
// null pointer with a length of 4, and a negative length. The good request at the end must be the
// only one the analyzer gets.
TEST_F(LinkTest, RequestTooLongForAFrameIsRefusedUnsent)
{
    ConnectTcp();
    const QByteArray tooLong(TComm::kMaxRequest + 1, 'q');
    EXPECT_EQ(Transact(tooLong), 2);
    EXPECT_EQ(api.SendReceive(nullptr, 4, nullptr, nullptr, false), 2);
    EXPECT_EQ(api.SendReceive(tooLong.constData(), -1, nullptr, nullptr, false), 2);
    ExpectOnlyThisReachesTheAnalyzer(sim::MakeBlock(kEcho, kPayload));
}

// The cancel flag stays set until the host clears it: the second transaction also returns 6. As
// nothing was sent, there is no reset in the trace and no progress message.
TEST_F(LinkTest, UserCancelBeforeTheTransactionSendsNothing)
{
    ConnectTcp();
    api.SetUserCancel(true);
    host.messages.clear();
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 6);
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 6);
    EXPECT_EQ(TraceCount(QStringLiteral("Communications reset successfully.")), 0);
    for (const Message &m : host.messages)
        EXPECT_NE(m.msg, platform::KM_COMMPROGRESS);

    api.SetUserCancel(false);
    ExpectOnlyThisReachesTheAnalyzer(sim::MakeBlock(kEcho, kPayload));
}

TEST_F(LinkTest, UserCancelDuringTheWaitEndsAtOnceWithAReset)
{
    // With so long a wait, a link that looked at the cancel flag only between attempts would hang
    // here instead of failing quickly.
    ConnectTcp();
    comm->Settings().backoffTimer = QStringLiteral("10000");  // the wait would last minutes
    analyzer.SetStandingFault(sim::Fault::Silence());
    // The host cancels once the analyzer has the request, as a click would.
    QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, &analyzer, [this] { api.SetUserCancel(true); });
    host.messages.clear();
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 6);
    EXPECT_EQ(analyzer.RequestCount(), 1);
    EXPECT_EQ(TraceCount(QStringLiteral("Communications reset successfully.")), 1);
    ASSERT_FALSE(host.messages.empty());
    // A cancelled wait ends with progress 0 of 1, where a successful step reports 1 of 1, as the
    // next test shows.
    EXPECT_EQ(host.messages.back(), (Message{platform::KM_COMMPROGRESS, 0, 1}));
}

TEST_F(LinkTest, StatusAndProgressReachTheHostInOrder)
{
    ConnectTcp();
    // Idle messages come from a timer and can fall at varying places, so the exact sequences are
    // compared without them and idle is checked separately.
    auto withoutIdle = [this] {
        std::vector<Message> seen;
        for (const Message &m : host.messages) {
            if (!(m.msg == platform::KM_COMMSTATUS && m.wparam == csIdle))
                seen.push_back(m);
        }
        return seen;
    };
    const Message sending{platform::KM_COMMSTATUS, csSending, 0};
    const Message receiving{platform::KM_COMMSTATUS, csReceiving, 0};
    const Message idle{platform::KM_COMMSTATUS, csIdle, 0};
    const Message step{platform::KM_COMMPROGRESS, 1, 1};

    host.messages.clear();
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), nullptr, true), 0);
    // The progress step follows the reply and is sent because the last argument of Transact is
    // true; the same transaction with false, below, ends at receiving.
    EXPECT_EQ(withoutIdle(), (std::vector<Message>{sending, receiving, step}));
    // One tick after the traffic the link shows idle again. Under load that tick may fall
    // between the reply and the progress step, so look for idle anywhere after the reply.
    EXPECT_TRUE(PumpUntil([&] {
        const auto reply = std::find(host.messages.begin(), host.messages.end(), receiving);
        return std::find(reply, host.messages.end(), idle) != host.messages.end();
    }));

    host.messages.clear();
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), nullptr, false), 0);
    EXPECT_EQ(withoutIdle(), (std::vector<Message>{sending, receiving}));

    host.messages.clear();
    comm->Settings().backoffTimer = QStringLiteral("4");
    analyzer.SetStandingFault(sim::Fault::Silence());
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload), nullptr, true), 4);
    // Two attempts give two sending messages. No receiving appears, and no progress step either,
    // although progress was asked for: a step stands for a transaction that succeeded.
    EXPECT_EQ(withoutIdle(), (std::vector<Message>{sending, sending, {platform::KM_COMMSTATUS, csNoResponse, 0}}));
    // The backoff timer's expiry shows idle before the retry goes out.
    const auto second = std::find(host.messages.begin() + 1, host.messages.end(), sending);
    // The search stops at the second sending message, and std::find returns that end when it finds
    // nothing. Equality would therefore mean that the retry went out with no idle before it.
    EXPECT_NE(std::find(host.messages.begin(), second, idle), second);
}

TEST_F(LinkTest, LateReplyIsNeverTakenAsTheNextAnswer)
{
    // The analyzer runs on a thread of its own and holds its first answer until the link
    // has given up on it; the answer then reaches our socket while this thread is not
    // looking.
    std::promise<void> release;
    // The future is shared because the handler has to be copyable, which a plain std::future is
    // not. The promise is declared before the peer and so outlives it.
    sim::AnalyzerThread peer([held = release.get_future().share()](sim::SimAnalyzer &a) {
        a.SetHandler(kEcho, [held, first = true](const QByteArray &request) mutable {
            // The exchange yields true for the first request alone, so later ones are answered
            // without waiting. request.mid(2) drops the length and type bytes and leaves the
            // payload to echo.
            if (std::exchange(first, false))
                held.wait();  // released as soon as the link's transaction has returned
            return sim::Reply::Block(sim::MakeBlock(kEcho + 1, request.mid(2)));
        });
    });
    comm->Settings().connectType = 3;
    comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm->Settings().wsPort = QString::number(peer.Port());
    comm->Settings().retries = QStringLiteral("1");
    comm->Settings().backoffTimer = QStringLiteral("4");
    ASSERT_EQ(api.CommConnect(), 0);

    const int code = Transact(sim::MakeBlock(kEcho, "first"));
    // Released before the check on the code: a failing ASSERT leaves the test at once, and the
    // analyzer's thread would still be blocked in its wait.
    release.set_value();
    ASSERT_EQ(code, 4);
    // The late answer now waits in our socket, unread.
    const auto *socket = qobject_cast<QAbstractSocket *>(comm->CommPort().Device());
    ASSERT_TRUE(socket);
    const QByteArray late = sim::MakeBlock(kEcho + 1, "first");
    // The late block is 5 + 2 = 7 bytes, so 11 bytes are expected on the socket.
    const int frame = static_cast<int>(late.size()) + 4;  // station, function code, CRC
    pollfd readable{static_cast<int>(socket->socketDescriptor()), POLLIN, 0};
    int waiting = 0;
    // Asks the system directly how many bytes are waiting. Running Qt's event loop instead could
    // let the link read them, and the test needs them unread when the next transaction starts.
    // poll returns at the first byte, hence the loop until all 11 are there.
    for (QDeadlineTimer deadline(testsupport::kHangLimitMs); waiting < frame && !deadline.hasExpired();)
        if (::poll(&readable, 1, static_cast<int>(deadline.remainingTime())) < 0 ||
            ::ioctl(readable.fd, FIONREAD, &waiting) < 0)
            break;
    ASSERT_EQ(waiting, frame) << "the late answer did not reach the socket";

    // Raised so that the second answer has time to arrive. Retries is still 1, so the stale bytes
    // must be dropped without costing the transaction its one attempt.
    comm->Settings().backoffTimer = QStringLiteral("200");
    QByteArray reply;
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "second"), &reply), 0);
    EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, "second"));
}

// The setters refuse bad text, but the fields can be written directly, so the values are checked
// again when used. Bad retries then count as 2, and a bad node address as 1.
TEST_F(LinkTest, InvalidTimingSettingsFallBackToTheirDefaultsAtUse)
{
    ConnectTcp();
    comm->Settings().backoffTimer = QStringLiteral("4");
    analyzer.SetStandingFault(sim::Fault::Silence());
    for (const char *text : {"0", "-3", "101", "two", "", "2.5"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(comm->Settings().SetRetries(QString::fromLatin1(text)));
        comm->Settings().retries = QString::fromLatin1(text);  // as a hand-edited file could hold
        analyzer.ClearRequests();
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 4);
        EXPECT_EQ(analyzer.RequestCount(), 2);
    }
    comm->Settings().retries = QStringLiteral("1");
    // Otherwise the requests would carry 0xFF and the fallback address would not show.
    comm->Settings().allStations = false;
    for (const char *text : {"0", "-1", "256", "x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(comm->Settings().SetModbusNodeAddress(QString::fromLatin1(text)));
        comm->Settings().modbusNodeAddress = QString::fromLatin1(text);
        // 256 is too large for a station address but a usable backoff time, so it is left out
        // here. The other texts are invalid for both settings, and the transaction must still come
        // to its end with 4.
        if (std::string(text) != "256")
            comm->Settings().backoffTimer = QString::fromLatin1(text);
        analyzer.ClearRequests();
        EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 4);
        ASSERT_EQ(analyzer.RequestCount(), 1);
        EXPECT_EQ(analyzer.Requests()[0].station, 1);
    }
}

TEST_F(LinkTest, FailedConnectNeverLeavesTheLinkOnline)
{
    // A port nobody listens on: take a free one and close it again.
    const quint16 port = analyzer.ListenTcp();
    analyzer.Close();
    comm->Settings().connectType = 3;
    comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm->Settings().wsPort = QString::number(port);

    host.messages.clear();
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
    // The last message the host gets is offline, so its display agrees with IsOnline.
    EXPECT_EQ(host.messages.back(), (Message{platform::KM_COMMSTATUS, csOffline, 0}));

    // The transaction's own connect: the state follows its result.
    api.SetGUILogonState(4);
    // The state now says online although no port is open. The transaction tries to connect, fails
    // with 5 and has to correct the state.
    ASSERT_TRUE(api.IsOnline());
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
    EXPECT_FALSE(api.IsOnline());

    comm->Settings().connectType = 7;  // out of range
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
}

// For connection type 3 a transaction opens a closed port by itself, and success turns the logon
// state to online. This holds for the first use and again after CommDisconnect.
TEST_F(LinkTest, EthernetConnectsWhenATransactionFindsThePortClosed)
{
    const quint16 port = analyzer.ListenTcp();
    comm->Settings().connectType = 3;
    comm->Settings().wsAddress = QStringLiteral("127.0.0.1");
    comm->Settings().wsPort = QString::number(port);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
    EXPECT_TRUE(api.IsOnline());

    api.CommDisconnect(false);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_FALSE(comm->CommPort().IsOpen());
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);  // connects again

    // A serial link is never opened behind the user's back.
    comm->Settings().connectType = 0;
    comm->Settings().comDevice = QStringLiteral("/nonexistent/tty");
    api.CommDisconnect(false);
    // The transaction gives up with 5 without trying the device. The explicit CommConnect does
    // try, fails with 1 and leaves a text that says why.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(comm->LastConnectError().isEmpty());
}

TEST_F(LinkTest, EthernetLinkDroppedByThePeerConnectsAgainOnTheNextTransaction)
{
    ConnectTcp();
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
    analyzer.DisconnectClients();
    // The hang-up is noticed while events are processed. Without this wait the next transaction
    // could still find the port marked open and write to a dead connection.
    ASSERT_TRUE(PumpUntil([this] { return !comm->CommPort().IsOpen(); }));
    QByteArray reply;
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, "again"), &reply), 0);
    EXPECT_EQ(reply, sim::MakeBlock(kEcho + 1, "again"));
}

TEST_F(LinkTest, TraceIsWrittenAfterEverySuccessWhenAsked)
{
    ConnectTcp();
    // The process id keeps test runs that share the temporary directory from writing to the same
    // file.
    const QString file = QDir::temp().filePath(QStringLiteral("korrin-trace-%1.log").arg(QCoreApplication::applicationPid()));
    QFile::remove(file);
    comm->TraceLog().Start(file, 100000);
    comm->Settings().writeReset = true;
    comm->Settings().append = true;
    {
        // The inner block closes the file, which flushes its line to disk before the first
        // transaction appends to it.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier session\n");
    }
    // A file that is deleted and written anew, or replaced by renaming, would normally show
    // another inode. Truncation in place would keep the inode, but the check for the earlier
    // session's line catches that.
    const auto inode = [&file] {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    };
    const auto before = inode();
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "one")), 0);
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "two")), 0);
    // Appended to, never rewritten: the same file, with what it held.
    EXPECT_EQ(inode(), before);

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    written.remove();
    EXPECT_TRUE(text.startsWith(QStringLiteral("an earlier session\n")));
    // Both transactions, appended one after the other, with the bytes in hexadecimal.
    EXPECT_EQ(text.count(QStringLiteral("Action is acRead")), 2);
    EXPECT_EQ(text.count(QStringLiteral("tot. packets recd =")), 2);
    // In order: station FF, function code 12, block length 05 (three payload bytes plus two), type
    // 70, then the letters of "one".
    EXPECT_TRUE(text.contains(QStringLiteral("Write: FF 12 05 70 6F 6E 65")));
    EXPECT_FALSE(comm->TraceLog().Contains(QStringLiteral("Action is acRead")));  // the log starts afresh
}

// With "Write && Reset after success" a trace that cannot be written is reported once,
// after the reply, naming the file and the reason; its lines are kept and reach the file
// once it can be written.
TEST_F(LinkTest, ATraceThatCannotBeWrittenAfterAReplyIsReportedOnceAndKept)
{
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    // The service is handed over to SetDialogs, so a plain pointer is kept to read its records. It
    // must not be used after the service is replaced at the end.
    platform::ScriptedDialogService *dialogs = scripted.get();
    platform::SetDialogs(std::move(scripted));
    ConnectTcp();
    QTemporaryDir dir;
    // The folder "missing" does not exist in the new directory, so opening the file fails until
    // the folder is made further down.
    const QString file = dir.filePath(QStringLiteral("missing/trace.log"));
    comm->TraceLog().Start(file, 100000);
    comm->Settings().writeReset = true;
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "one")), 0);
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "two")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->Records().empty(); }));
    // The report arrives through the event loop, after Transact has returned. One more round gives
    // a second report the chance to show up before the count of one is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_TRUE(dialogs->Texts().first().contains(QStringLiteral("\"%1\": No such file or directory").arg(file)))
        << qPrintable(dialogs->Texts().first());
    EXPECT_EQ(dialogs->Records().front().type, platform::MsgDlgType::Error);

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("missing")));
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, "three")), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // One line for each of the three replies: a failed write must leave the lines in memory, and
    // the third reply then writes them together.
    EXPECT_EQ(text.count("tot. packets recd ="), 3);  // the first two replies were kept
    platform::SetDialogs(nullptr);
}

// Unlike the Ethernet link, a serial port that was lost is not opened again by the next
// transaction, which returns 5.
TEST_F(LinkTest, SerialDeviceThatGoesAwayClosesThePort)
{
    ConnectPty();
    ASSERT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 0);
    analyzer.Close();  // the terminal's other end hangs up
    EXPECT_TRUE(PumpUntil([this] { return !comm->CommPort().IsOpen(); }));
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, kPayload)), 5);
}
