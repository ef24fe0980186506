#pragma once
// The simulated analyzer: the analyzer's side of the link. It listens on loopback TCP or
// holds a pseudo-terminal, takes link frames ([station][0x12][request block][CRC-16]),
// checks the CRC and the station address, and answers each request through a table of
// handlers, one per request type byte. Faults can be injected per reply, and every frame
// received is recorded.
//
// Handler files (requests_*.cpp in this folder) register themselves with a static
// HandlerFile object; every analyzer created installs them.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hayesmodem.h"

class QTcpServer;

namespace sim {

// What a handler answers.
struct Reply {
    enum class Kind { Block, Error, Silence };
    Kind kind = Kind::Block;
    QByteArray block;  // [length][type][payload], the length counting itself

    static Reply Block(QByteArray block) { return {Kind::Block, std::move(block)}; }
    static Reply Error() { return {Kind::Error, {}}; }
    static Reply Silence() { return {Kind::Silence, {}}; }
};

// A reply block [2 + payload size][type][payload].
QByteArray MakeBlock(uint8_t type, const QByteArray &payload = {});

// A handler sees the request block ([length][type][payload]) and returns the reply.
using Handler = std::function<Reply(const QByteArray &request)>;

// How one reply is spoiled or timed. Fields combine.
struct Fault {
    bool silence = false;     // no answer at all
    bool errorReply = false;  // the error reply (byte 3 = 0xFF) instead of the answer
    bool badCrc = false;      // the CRC's low byte inverted
    bool wrongType = false;   // the reply type byte plus one
    QByteArray garbageBefore; // bytes sent ahead of the frame
    QByteArray garbageAfter;  // bytes sent after the frame, as part of the same write
    int chunkSize = 0;        // > 0: the reply goes out in pieces of this many bytes ...
    int gapMs = 0;            // ... with this pause between them
    int delayMs = 0;          // pause before the reply starts (a late reply)

    static Fault Silence() { Fault f; f.silence = true; return f; }
    static Fault ErrorReply() { Fault f; f.errorReply = true; return f; }
    static Fault BadCrc() { Fault f; f.badCrc = true; return f; }
    static Fault WrongType() { Fault f; f.wrongType = true; return f; }
    static Fault GarbageBefore(QByteArray bytes) { Fault f; f.garbageBefore = std::move(bytes); return f; }
    static Fault GarbageAfter(QByteArray bytes) { Fault f; f.garbageAfter = std::move(bytes); return f; }
    static Fault Chunks(int size, int gapMs) { Fault f; f.chunkSize = size; f.gapMs = gapMs; return f; }
    static Fault Late(int delayMs) { Fault f; f.delayMs = delayMs; return f; }
};

// One frame as received.
struct RecordedRequest {
    uint8_t station = 0;
    QByteArray block;     // the request block
    bool crcOk = false;
    bool addressed = false;  // our address or "All Stations" (0xFF)
};

class Link;

class SimAnalyzer : public QObject {
    Q_OBJECT
public:
    explicit SimAnalyzer(QObject *parent = nullptr);
    ~SimAnalyzer() override;

    uint8_t Address() const { return address_; }
    void SetAddress(uint8_t address) { address_ = address; }

    void SetHandler(uint8_t type, Handler handler);
    void RemoveHandler(uint8_t type);
    bool HasHandler(uint8_t type) const { return handlers_.count(type) != 0; }
    // Answers every type that has no handler of its own (without one, such a request gets
    // the error reply).
    void SetFallbackHandler(Handler handler) { fallback_ = std::move(handler); }

    // A queued fault applies to the next request that is answered; the standing fault to
    // every request when none is queued.
    void QueueFault(const Fault &fault) { queued_.push_back(fault); }
    void SetStandingFault(const Fault &fault) { standing_ = fault; }
    void ClearFaults();
    // Sends replies at the speed of this baud rate (10 bits a byte); 0 sends at once.
    void SetBaud(int baud) { baud_ = baud; }
    // With a baud rate: also takes a request only once its last byte would have crossed
    // the wire, and sends each reply byte when it is due (not a byte per timer tick), so
    // that a transaction lasts the wire time of both frames.
    void SetWireTimed(bool timed) { wireTimed_ = timed; }

    // Listens on 127.0.0.1; returns the port (0 on failure).
    quint16 ListenTcp(quint16 port = 0);
    // Opens a pseudo-terminal; returns the device path a serial port opens (empty on failure).
    QString OpenPty();
    // Sends bytes on every link at once, unasked (a peer that chatters).
    void SendUnasked(const QByteArray &bytes);
    // Pseudo-terminals opened from now on put the analyzer's modem in front of it: the
    // program dials with AT commands, and once the call stands the frames pass. The
    // result of a dial comes answerDelayMs after the dial command, as a call takes its time.
    void SetModem(bool on, int answerDelayMs = 0)
    {
        modemOn_ = on;
        modemDelayMs_ = answerDelayMs;
    }
    HayesModem &Modem() { return modem_; }
    // Hangs up on every TCP client (the server keeps listening).
    void DisconnectClients();
    void Close();

    // The Ethernet gateway's text exchange, answered ahead of the analyzer's frames:
    // "CCICommand,CRC" gets "CCIC" and the entries, each followed by a comma; "CCIS" and an
    // entry gets "CCIA" and addressReply (a number; out-of-range ones test the receiver).
    void SetGateway(const QList<QByteArray> &entries, const QByteArray &addressReply);
    // The gateway commands received, in order.
    QList<QByteArray> GatewayCommands() const { return gatewayCommands_; }

    std::vector<RecordedRequest> Requests() const { return requests_; }
    int RequestCount() const { return static_cast<int>(requests_.size()); }
    void ClearRequests() { requests_.clear(); }
    int RepliesSent() const { return repliesSent_; }
    // Raw bytes received on every link, frames or not.
    qint64 BytesReceived() const { return bytesReceived_; }

    // Called by the links.
    void Receive(Link *link, const QByteArray &data);

signals:
    void RequestReceived();
    void ReplySent();

private:
    void HandleFrame(Link *link, const QByteArray &frame);
    QByteArray BuildReply(const QByteArray &request, const Fault &fault, bool &silent);
    void Schedule(QPointer<Link> link, std::deque<std::pair<int, QByteArray>> pieces);
    void Answer(Link *link, const RecordedRequest &record);
    void SendTimed(QPointer<Link> link, QByteArray reply, qint64 startNs, qsizetype sent);

    uint8_t address_ = 1;
    std::map<uint8_t, Handler> handlers_;
    Handler fallback_;
    std::deque<Fault> queued_;
    Fault standing_;
    int baud_ = 0;
    bool wireTimed_ = false;
    std::vector<RecordedRequest> requests_;
    int repliesSent_ = 0;
    qint64 bytesReceived_ = 0;
    QTcpServer *MakeServer();
    QTcpServer *server_ = nullptr;
    QTcpServer *server6_ = nullptr;
    std::vector<QPointer<Link>> links_;
    HayesModem modem_;
    bool modemOn_ = false;
    int modemDelayMs_ = 0;
    bool gateway_ = false;
    QList<QByteArray> gatewayEntries_;
    QByteArray gatewayAddress_;
    QList<QByteArray> gatewayCommands_;
};

// Registration of a handler file: a static object whose installer runs for every analyzer.
using Installer = void (*)(SimAnalyzer &analyzer);
struct HandlerFile {
    explicit HandlerFile(Installer installer);
};

// An analyzer on a thread of its own with its own event loop, listening on loopback TCP;
// for peers that must not share the caller's event loop (benchmarks).
class AnalyzerThread {
public:
    // configure runs on the analyzer's thread before it listens.
    explicit AnalyzerThread(std::function<void(SimAnalyzer &)> configure = {});
    ~AnalyzerThread();
    quint16 Port() const;
    // Lives on the analyzer's thread: use it there.
    SimAnalyzer *Analyzer() const;

private:
    std::thread thread_;
    int stop_[2] = {-1, -1};  // a byte on this pipe ends the thread's event loop
    mutable std::mutex mutex_;
    std::condition_variable listeningChanged_;
    bool listening_ = false;
    SimAnalyzer *analyzer_ = nullptr;
    quint16 port_ = 0;
};

} // namespace sim
