/*
 * Plays a slave device on TCP sockets and pseudo-terminals, answering framed requests and spoiling
 * replies on demand. A link hands its bytes to Receive, which cuts out frames; HandleFrame records
 * and checks each one, Answer picks the fault that applies, BuildReply runs the handler for the
 * request type, and SendTimed or Schedule puts the reply on the link. All of this runs from one Qt
 * event loop, and links may vanish between steps, so delayed work holds them through QPointer.
 * AnalyzerThread gives an analyzer a thread and loop of its own.
 */
#include "simanalyzer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/crc16.h"

namespace sim {

namespace {
// One clock for the wire timing of every analyzer of the process.
QElapsedTimer &WireClock()
{
    // The clock starts inside the initialiser, which C++ runs once even when analyzers on several
    // threads call this at the same time.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}
} // namespace

namespace {

constexpr uint8_t kFunctionCode = 0x12;
constexpr int kStaleInputMs = 500;  // a partial frame older than this is dropped

std::vector<Installer> &Installers()
{
    // Built on first use, so a HandlerFile constructed during static initialisation finds the list
    // ready whatever order the source files initialise in.
    static std::vector<Installer> installers;
    return installers;
}

// Wraps a block as station, function code, block and CRC. The two CRC bytes are added before the
// CRC call so it has room to write: a 3-byte block makes a 7-byte frame whose CRC covers the first
// 5.
QByteArray Frame(uint8_t station, const QByteArray &block)
{
    QByteArray frame;
    frame.reserve(block.size() + 4);
    frame.append(static_cast<char>(station));
    frame.append(static_cast<char>(kFunctionCode));
    frame.append(block);
    frame.resize(frame.size() + 2);
    AppendCRC16(static_cast<uint16_t>(frame.size() - 2), reinterpret_cast<uint8_t *>(frame.data()));
    return frame;
}

} // namespace

// Takes effect for analyzers constructed afterwards, since the constructor of SimAnalyzer walks
// the list once.
HandlerFile::HandlerFile(Installer installer) { Installers().push_back(installer); }

// The length byte counts itself and the type, so a payload of 3 bytes gives 5. A payload may have
// at most 253 bytes, or the length no longer fits its byte.
QByteArray MakeBlock(uint8_t type, const QByteArray &payload)
{
    QByteArray block;
    block.append(static_cast<char>(payload.size() + 2));
    block.append(static_cast<char>(type));
    block.append(payload);
    return block;
}

// One connection to the analyzer: bytes in, bytes out.
class Link : public QObject {
public:
    explicit Link(SimAnalyzer *analyzer) : QObject(analyzer), analyzer_(analyzer) {}
    virtual void Send(const QByteArray &bytes) = 0;

    // Bytes received but not yet consumed; a frame split over several reads collects here.
    QByteArray input;
    QElapsedTimer lastInput;

protected:
    SimAnalyzer *analyzer_;
};

namespace {

class TcpLink : public Link {
public:
    TcpLink(SimAnalyzer *analyzer, QTcpSocket *socket) : Link(analyzer), socket_(socket)
    {
        socket_->setParent(this);
        // Turns off the merging of small writes, so that pieces Answer sends apart are not held
        // back to be joined.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { analyzer_->Receive(this, socket_->readAll()); });
        // Deletion waits for the event loop because the signal comes from the socket this link
        // owns, which must outlive its own signal.
        QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }
    void Send(const QByteArray &bytes) override
    {
        if (socket_->state() == QAbstractSocket::ConnectedState) {
            socket_->write(bytes);
            socket_->flush();
        }
    }
    void Hangup() { socket_->disconnectFromHost(); }

private:
    QTcpSocket *socket_;
};

class PtyLink : public Link {
public:
    // With a modem, the line carries AT commands until a call stands.
    PtyLink(SimAnalyzer *analyzer, int master, int slave, HayesModem *modem, int answerDelayMs)
        : Link(analyzer), master_(master), slave_(slave), modem_(modem), answerDelayMs_(answerDelayMs)
    {
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    }
    ~PtyLink() override
    {
        // The notifier goes first, so it never watches a descriptor that is closed or whose number
        // has been reused.
        delete notifier_;
        ::close(slave_);
        ::close(master_);
    }
    void Send(const QByteArray &bytes) override
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        // The master is non-blocking, so a full terminal buffer gives EAGAIN or a short write. The
        // loop retries until all bytes are out, holding up the event loop meanwhile; any other
        // error drops the rest.
        while (left > 0) {
            const ssize_t n = ::write(master_, data, static_cast<size_t>(left));
            if (n > 0) {
                data += n;
                left -= n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }

private:
    // End of input or a real error switches the notifier off, because a descriptor that stays
    // readable would otherwise fire it without end.
    void OnReadable()
    {
        char buffer[1024];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0)
            Take(QByteArray(buffer, static_cast<qsizetype>(n)));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            notifier_->setEnabled(false);
    }
    void Take(const QByteArray &bytes)
    {
        if (!modem_) {
            analyzer_->Receive(this, bytes);
            return;
        }
        // The modem splits the bytes into its own answer and data for the analyzer. An undelayed
        // answer is sent before the data is handled, so it precedes any reply to that data.
        const HayesModem::Output out = modem_->Take(bytes);
        if (out.dialled && answerDelayMs_ > 0)
            QTimer::singleShot(answerDelayMs_, this, [this, answer = out.answer] { Send(answer); });
        else if (!out.answer.isEmpty())
            Send(out.answer);
        if (!out.data.isEmpty())
            analyzer_->Receive(this, out.data);
    }

    int master_;
    int slave_;  // held open so the terminal never hangs up between clients
    HayesModem *modem_;
    int answerDelayMs_;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace

SimAnalyzer::SimAnalyzer(QObject *parent) : QObject(parent)
{
    for (Installer install : Installers())
        install(*this);
}

SimAnalyzer::~SimAnalyzer() { Close(); }

void SimAnalyzer::SetHandler(uint8_t type, Handler handler) { handlers_[type] = std::move(handler); }

void SimAnalyzer::RemoveHandler(uint8_t type) { handlers_.erase(type); }

// Drops the one-shot faults and the standing one; handlers stay installed.
void SimAnalyzer::ClearFaults()
{
    queued_.clear();
    standing_ = Fault{};
}

QTcpServer *SimAnalyzer::MakeServer()
{
    auto *server = new QTcpServer(this);
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            links_.emplace_back(new TcpLink(this, socket));
    });
    return server;
}

quint16 SimAnalyzer::ListenTcp(quint16 port)
{
    // One port on both loopback addresses: a standard hosts file maps "localhost" to ::1
    // as well, and a client or proxy given that name may try IPv6 first. A system without
    // IPv6 loopback keeps the IPv4 one alone.
    if (!server_) {
        server_ = MakeServer();
        server6_ = MakeServer();
    }
    // A repeated call returns the port already in use and ignores its argument.
    if (server_->isListening())
        return server_->serverPort();
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!server_->listen(QHostAddress::LocalHost, port))
            return 0;
        const quint16 bound = server_->serverPort();
        // Only "address in use" counts as a clash. With port 0, if IPv4 gets 40000 and IPv6 finds
        // 40000 taken, both are tried again on a new port, up to 20 times; a fixed port gives 0 at
        // once.
        if (server6_->listen(QHostAddress::LocalHostIPv6, bound)
            || server6_->serverError() != QAbstractSocket::AddressInUseError)
            return bound;
        // The IPv6 side of an ephemeral port is taken by someone else: take another port.
        server_->close();
        if (port != 0)
            return 0;
    }
    return 0;
}

// Returns the name a client opens, or an empty string on failure with the descriptors closed
// again.
QString SimAnalyzer::OpenPty()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return {};
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return {};
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        ::close(master);
        return {};
    }
    // Raw mode stops the terminal from echoing bytes or translating line ends and control
    // characters, which would corrupt binary frames.
    termios raw{};
    if (::tcgetattr(slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    // The modem choice and delay are read here, so later changes to them do not reach a terminal
    // already open.
    links_.emplace_back(new PtyLink(this, master, slave, modemOn_ ? &modem_ : nullptr, modemDelayMs_));
    return QString::fromLocal8Bit(name);
}

void SimAnalyzer::SendUnasked(const QByteArray &bytes)
{
    for (auto &link : links_) {
        if (link)
            link->Send(bytes);
    }
}

void SimAnalyzer::DisconnectClients()
{
    for (auto &link : links_) {
        if (auto *tcp = dynamic_cast<TcpLink *>(link.data()))
            tcp->Hangup();
    }
}

void SimAnalyzer::Close()
{
    if (server_)
        server_->close();
    if (server6_)
        server6_->close();
    for (auto &link : links_)
        delete link.data();
    links_.clear();
}

void SimAnalyzer::SetGateway(const QList<QByteArray> &entries, const QByteArray &addressReply)
{
    gateway_ = true;
    gatewayEntries_ = entries;
    gatewayAddress_ = addressReply;
}

void SimAnalyzer::Receive(Link *link, const QByteArray &data)
{
    bytesReceived_ += data.size();
    // The age is measured from the last bytes received: a half frame followed by more bytes 600 ms
    // later is discarded, and the new bytes start afresh.
    if (link->lastInput.isValid() && link->lastInput.elapsed() > kStaleInputMs)
        link->input.clear();
    link->lastInput.start();
    link->input.append(data);
    QByteArray &in = link->input;
    // Gateway commands are tested before frames. An incomplete one stays in the buffer and is
    // looked at again when more bytes come.
    if (gateway_ && in.startsWith("CCI")) {
        static const QByteArray detect = QByteArrayLiteral("CCICommand,CRC");
        if (in.startsWith("CCIS")) {
            // The entry has no terminator: it is whatever came with the command.
            gatewayCommands_ << in;
            in.clear();
            link->Send("CCIA" + gatewayAddress_);
        } else if (in.size() >= detect.size() && in.startsWith(detect)) {
            gatewayCommands_ << detect;
            in.remove(0, detect.size());
            QByteArray reply = QByteArrayLiteral("CCIC");
            // A comma follows the last entry too: entries a and b give "CCICa,b,".
            for (const QByteArray &entry : gatewayEntries_)
                reply += entry + ',';
            link->Send(reply);
        }
        return;
    }
    while (in.size() >= 3) {
        const auto length = static_cast<uint8_t>(in[2]);
        if (static_cast<uint8_t>(in[1]) != kFunctionCode || length < 2) {
            in.remove(0, 1);  // not the start of a frame: look one byte further
            continue;
        }
        // The length covers the block alone; station, function code and CRC add 4. A length of 5
        // means 9 bytes, and the loop waits until they are all there.
        const int total = length + 4;
        if (in.size() < total)
            break;
        const QByteArray frame = in.left(total);
        in.remove(0, total);
        HandleFrame(link, frame);
    }
}

// Recording comes before the checks, so tests also see requests that get no answer. Station 0xFF
// is accepted as well as the analyzer's own address, and the reply still carries the latter.
void SimAnalyzer::HandleFrame(Link *link, const QByteArray &frame)
{
    RecordedRequest record;
    record.station = static_cast<uint8_t>(frame[0]);
    record.block = frame.mid(2, frame.size() - 4);
    record.crcOk = CheckCRC16(static_cast<uint16_t>(frame.size()), reinterpret_cast<const uint8_t *>(frame.constData())) >= 0;
    record.addressed = record.station == address_ || record.station == 0xFF;
    requests_.push_back(record);
    emit RequestReceived();
    // Like a real slave, a frame with a bad CRC or for another station gets no answer.
    if (!record.crcOk || !record.addressed)
        return;
    // A byte takes 10 bits on the wire: 9 bytes at 9600 baud need 9.375 ms, rounded up to a 10 ms
    // timer.
    if (wireTimed_ && baud_ > 0) {
        // The request is complete when its last byte has crossed the wire.
        const qint64 ns = static_cast<qint64>(frame.size()) * 10'000'000'000LL / baud_;
        QTimer::singleShot(static_cast<int>((ns + 999'999) / 1'000'000), Qt::PreciseTimer, this,
                           [this, link = QPointer<Link>(link), record] {
                               if (link)
                                   Answer(link, record);
                           });
        return;
    }
    Answer(link, record);
}

void SimAnalyzer::Answer(Link *link, const RecordedRequest &record)
{
    // A queued fault replaces the standing one for a single request and is used up even when the
    // handler then stays silent.
    Fault fault = standing_;
    if (!queued_.empty()) {
        fault = queued_.front();
        queued_.pop_front();
    }
    bool silent = false;
    const QByteArray reply = BuildReply(record.block, fault, silent);
    if (silent)
        return;
    if (wireTimed_ && baud_ > 0 && fault.delayMs == 0 && fault.chunkSize == 0) {
        SendTimed(QPointer<Link>(link), reply, WireClock().nsecsElapsed(), 0);
        return;
    }

    std::deque<std::pair<int, QByteArray>> pieces;
    // With a baud rate set, the reply goes byte by byte, overriding the fault's chunk and gap:
    // 1200 baud gives 8 ms between bytes, 9600 the minimum of 1 ms.
    const int chunk = baud_ > 0 ? 1 : fault.chunkSize;
    const int gap = baud_ > 0 ? std::max(1, 10000 / baud_) : fault.gapMs;
    if (chunk <= 0) {
        pieces.emplace_back(fault.delayMs, reply);
    } else {
        // The fault's delay comes before the first piece, the gap before each later one. Seven
        // bytes in chunks of 3 go as 3, 3 and 1.
        for (qsizetype at = 0; at < reply.size(); at += chunk)
            pieces.emplace_back(at == 0 ? fault.delayMs : gap, reply.mid(at, chunk));
    }
    Schedule(QPointer<Link>(link), std::move(pieces));
}

// Sends what is due, then rearms itself. Counting from the start keeps late timers from adding up:
// at 9600 baud a byte takes 1,041,666 ns, so after 5 ms four bytes are due and the fifth is
// 208,330 ns away, a 1 ms timer.
void SimAnalyzer::SendTimed(QPointer<Link> link, QByteArray reply, qint64 startNs, qsizetype sent)
{
    if (!link)
        return;
    // Byte k has arrived (k + 1) byte times after the start: send every byte that is due.
    const qint64 byteNs = 10'000'000'000LL / baud_;
    const qint64 elapsed = WireClock().nsecsElapsed() - startNs;
    const qsizetype due = std::min<qsizetype>(reply.size(), static_cast<qsizetype>(elapsed / byteNs));
    if (due > sent) {
        link->Send(reply.mid(sent, due - sent));
        sent = due;
    }
    if (sent >= reply.size()) {
        ++repliesSent_;
        emit ReplySent();
        return;
    }
    const qint64 next = (sent + 1) * byteNs - elapsed;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(1, (next + 999'999) / 1'000'000)), Qt::PreciseTimer, this,
                       [this, link, reply, startNs, sent] { SendTimed(link, reply, startNs, sent); });
}

// Silence and error faults skip the handler, so the request changes nothing in the state behind
// it. A type with neither handler nor fallback gets the error reply.
QByteArray SimAnalyzer::BuildReply(const QByteArray &request, const Fault &fault, bool &silent)
{
    Reply reply = Reply::Error();
    const auto type = static_cast<uint8_t>(request.size() > 1 ? request[1] : 0);
    if (fault.silence) {
        silent = true;
        return {};
    }
    if (!fault.errorReply) {
        auto it = handlers_.find(type);
        if (it != handlers_.end())
            reply = it->second(request);
        else if (fallback_)
            reply = fallback_(request);
    }
    if (reply.kind == Reply::Kind::Silence) {
        silent = true;
        return {};
    }
    QByteArray block = reply.kind == Reply::Kind::Error ? MakeBlock(0xFF, QByteArray(1, static_cast<char>(type)))
                                                        : reply.block;
    if (reply.kind == Reply::Kind::Error)
        block[0] = 3;  // [3][0xFF][the refused type]
    else if (fault.wrongType && block.size() > 1)
        block[1] = static_cast<char>(static_cast<uint8_t>(block[1]) + 1);
    // Framing follows the type change, so a wrong type still carries a valid CRC and tests the
    // type check alone.
    QByteArray frame = Frame(address_, block);
    // Inverting one CRC byte makes the check fail while the length and contents stay intact.
    if (fault.badCrc)
        frame[frame.size() - 2] = static_cast<char>(~static_cast<uint8_t>(frame[frame.size() - 2]));
    return fault.garbageBefore + frame + fault.garbageAfter;
}

// Sends the first piece after its delay and passes the rest on, so each delay counts from the
// piece before. The reply counts as sent once no piece is left; if the link goes away, the chain
// ends without that.
void SimAnalyzer::Schedule(QPointer<Link> link, std::deque<std::pair<int, QByteArray>> pieces)
{
    if (pieces.empty()) {
        ++repliesSent_;
        emit ReplySent();
        return;
    }
    auto piece = std::move(pieces.front());
    pieces.pop_front();
    auto send = [this, link, piece, rest = std::move(pieces)]() mutable {
        if (!link)
            return;
        link->Send(piece.second);
        Schedule(link, std::move(rest));
    };
    if (piece.first <= 0)
        send();
    else
        QTimer::singleShot(piece.first, Qt::PreciseTimer, this, std::move(send));
}

AnalyzerThread::AnalyzerThread(std::function<void(SimAnalyzer &)> configure)
{
    // Everything the two threads share passes through the thread's start, the lock below, a
    // byte on a pipe and the thread's end (a std::thread, joined), which ThreadSanitizer
    // sees; Qt's calls between threads (a queued call, QThread::quit and wait) go through
    // locks of Qt's own, which it cannot see in a Qt not built for it.
    if (pipe2(stop_, O_CLOEXEC) != 0)
        qFatal("AnalyzerThread: no pipe: %s", std::strerror(errno));
    thread_ = std::thread([this, configure = std::move(configure)] {
        // First: it gives the thread the event dispatcher that the analyzer's sockets need.
        QEventLoop loop;
        // Created on this thread so that its sockets and timers belong to this thread's event
        // loop; configure runs here too, before listening starts.
        auto *analyzer = new SimAnalyzer;
        if (configure)
            configure(*analyzer);
        const quint16 port = analyzer->ListenTcp();
        QSocketNotifier stop(stop_[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &loop, [&] {
            char byte;
            (void)::read(stop_[0], &byte, 1);
            loop.quit();
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            analyzer_ = analyzer;
            port_ = port;
            listening_ = true;
        }
        listeningChanged_.notify_all();
        loop.exec();
        // Deleted on the thread it lives on, once the loop has ended and no more events can reach
        // it.
        delete analyzer;
    });
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag covers the case where the thread was ready before this wait began. After it, Port
    // and Analyzer have their final values; a port of 0 means listening failed.
    listeningChanged_.wait(lock, [this] { return listening_; });
}

AnalyzerThread::~AnalyzerThread()
{
    const char stop = 0;
    (void)::write(stop_[1], &stop, 1);
    // The join comes before the pipe is closed, because the thread's notifier still watches the
    // read end until then.
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
}

quint16 AnalyzerThread::Port() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

// The lock guards the pointer, not the analyzer, which keeps working on its own thread and is gone
// once the destructor has joined it.
SimAnalyzer *AnalyzerThread::Analyzer() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return analyzer_;
}

} // namespace sim
