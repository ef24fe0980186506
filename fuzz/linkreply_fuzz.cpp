// The link engine's reply reassembly, through the library's SendReceive as the program
// calls it, with the port's line replaced by one that answers a request with the input's
// chunks and lets the port's ticks pass only when the input says so. A transaction either
// hands back a block that stood complete, framed and with a good CRC among the bytes
// received, writing nothing beyond it, or fails with the caller's buffer untouched; and
// whatever came before, the next transaction takes its own reply and only that.
#include <QByteArray>
#include <QIODevice>
#include <QMetaObject>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "commlib/comm.h"
#include "commlib/lintrel.h"
#include "fuzzenv.h"
#include "linkframe.h"
#include "platform/clock.h"
#include "platform/crc16.h"
#include "platform/library.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One piece of a reply: the ticks that pass before it arrives, and its bytes.
struct Chunk {
    int ticksBefore = 0;
    Bytes bytes;
};

// The line the port reads and writes. The first frame written after Answer() is answered
// with the chunks; later frames (retries) with silence. Once the chunks are delivered, the
// ticks of a whole attempt pass, so every wait ends.
class ScriptedLine : public QIODevice {
public:
    ScriptedLine() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return input_.size() + QIODevice::bytesAvailable(); }

    void Answer(std::deque<Chunk> chunks, platform::ManualTick *tick, int finalTicks)
    {
        ++transaction_;  // what is still queued for an earlier transaction is dropped
        script_ = std::move(chunks);
        tick_ = tick;
        finalTicks_ = finalTicks;
        answered_ = false;
        written.clear();
        received.clear();
    }

    std::vector<QByteArray> written;  // every frame written
    QByteArray received;              // every byte delivered

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, input_.size());
        std::memcpy(data, input_.constData(), static_cast<size_t>(n));
        input_.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 length) override
    {
        written.emplace_back(data, length);
        QMetaObject::invokeMethod(this, [this, length] { emit bytesWritten(length); }, Qt::QueuedConnection);
        const int transaction = transaction_;
        if (!answered_) {
            answered_ = true;
            QMetaObject::invokeMethod(this, [this, transaction] { Next(transaction); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(this, [this, transaction] {
                if (transaction == transaction_)
                    tick_->Fire(finalTicks_);
            }, Qt::QueuedConnection);
        }
        return length;
    }

private:
    // Delivers the next chunk (each in an event of its own, so that the port reports each),
    // then lets an attempt's ticks pass.
    void Next(int transaction)
    {
        if (transaction != transaction_)
            return;
        if (script_.empty()) {
            tick_->Fire(finalTicks_);
            return;
        }
        const Chunk chunk = std::move(script_.front());
        script_.pop_front();
        tick_->Fire(chunk.ticksBefore);
        input_.append(reinterpret_cast<const char *>(chunk.bytes.data()), static_cast<qsizetype>(chunk.bytes.size()));
        received.append(reinterpret_cast<const char *>(chunk.bytes.data()), static_cast<qsizetype>(chunk.bytes.size()));
        if (!chunk.bytes.empty())
            emit readyRead();
        QMetaObject::invokeMethod(this, [this, transaction] { Next(transaction); }, Qt::QueuedConnection);
    }

    QByteArray input_;
    std::deque<Chunk> script_;
    platform::ManualTick *tick_ = nullptr;
    int finalTicks_ = 0;
    bool answered_ = false;
    int transaction_ = 0;
};

using fuzzlink::Frame;
using fuzzlink::kFunction;

const Bytes kRequest{5, 0x70, 0xA1, 0xDE, 0x00};

lintrel::SendReceiveFn sendReceive = nullptr;
TComm *comm = nullptr;
ScriptedLine *line = nullptr;
platform::ManualTick *tick = nullptr;

// True when the block stands somewhere in the bytes as a complete frame with a good CRC.
bool Framed(const QByteArray &bytes, const uint8_t *block, int length)
{
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (qsizetype i = 0; i + length + 4 <= bytes.size(); ++i) {
        if (b[i + 1] == kFunction && b[i + 2] == length && std::memcmp(b + i + 2, block, static_cast<size_t>(length)) == 0
            && CheckCRC16(static_cast<uint16_t>(length + 4), b + i) >= 0)
            return true;
    }
    return false;
}

struct Result {
    int code;
    int length;
    uint8_t reply[300];
};

Result Transact(std::deque<Chunk> chunks)
{
    line->Answer(std::move(chunks), tick, comm->AttemptTicks() + 1);
    Result r;
    r.length = -7;
    std::memset(r.reply, 0xA5, sizeof r.reply);
    r.code = sendReceive(kRequest.data(), static_cast<int>(kRequest.size()), r.reply, &r.length, false);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    static platform::SharedLibrary library;
    lintrel::InitializeFn initialize = nullptr;
    if (!library.Load(QString::fromLatin1(lintrel::kLibraryFile),
                      {platform::Bind("_Initialize", initialize), platform::Bind("@SendReceive", sendReceive)}))
        fuzzenv::Fail(__FILE__, __LINE__, "cannot load the communications library");
    initialize();
    comm = Comm();
    comm->Settings().connectType = 0;
    comm->Settings().allStations = false;
    comm->Settings().modbusNodeAddress = QString::number(fuzzlink::kStation);
    comm->Settings().retries = QStringLiteral("2");
    comm->Settings().backoffTimer = QStringLiteral("3");
    auto manual = std::make_unique<platform::ManualTick>();
    tick = manual.get();
    comm->CommPort().SetTickSource(std::move(manual), platform::Port::kDefaultTickMs);
    auto owned = std::make_unique<ScriptedLine>();
    line = owned.get();
    if (!comm->CommPort().Adopt(std::move(owned)))
        fuzzenv::Fail(__FILE__, __LINE__, "the port does not take the line");
    return 0;
}

// The input: chunks, each a header byte (bit 7: a tick passes first; bits 0-6: the chunk's
// length) and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::deque<Chunk> chunks;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] & 0x7F, size - at - 1);
        chunks.push_back(Chunk{data[at] & 0x80 ? 1 : 0, Bytes(data + at + 1, data + at + 1 + length)});
        at += 1 + length;
    }
    // A gateway's reply ("CCI") may set the station address; every input starts from ours.
    comm->Settings().modbusNodeAddress = QString::number(fuzzlink::kStation);
    const Result r = Transact(std::move(chunks));
    const Bytes request = Frame(kRequest);
    FUZZ_CHECK(!line->written.empty());
    FUZZ_CHECK(line->written[0] == QByteArray(reinterpret_cast<const char *>(request.data()), static_cast<qsizetype>(request.size())));
    if (r.code == crSuccess) {
        FUZZ_CHECK(r.length >= 2 && r.length <= TComm::kMaxReplyBlock);
        FUZZ_CHECK(Framed(line->received, r.reply, r.length));
        for (int i = r.length; i < static_cast<int>(sizeof r.reply); ++i)
            FUZZ_CHECK(r.reply[i] == 0xA5);
    } else {
        FUZZ_CHECK(r.code == crInvalidResponse || r.code == crUnitError || r.code == crNoResponse);
        FUZZ_CHECK(r.length == -7);
        for (uint8_t b : r.reply)
            FUZZ_CHECK(b == 0xA5);
    }

    // The next transaction, answered at once with a good reply.
    const Bytes block{6, 0x71, 0xA1, 0xDE, 0x00, 0x42};
    const Result next = Transact({Chunk{0, Frame(block)}});
    FUZZ_CHECK(next.code == crSuccess);
    FUZZ_CHECK(next.length == static_cast<int>(block.size()));
    FUZZ_CHECK(std::memcmp(next.reply, block.data(), block.size()) == 0);
    return 0;
}
