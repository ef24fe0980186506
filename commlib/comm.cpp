#include "comm.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "commlib/commsetup.h"
#include "commlib/connection.h"
#include "platform/crc16.h"
#include "platform/exceptiontext.h"
#include "platform/dialogs.h"
#include "platform/mainform.h"
#include "platform/messages.h"

namespace {

constexpr uint8_t kFunctionCode = 0x12;
constexpr uint8_t kErrorMarker = 0xFF;

QString ActionText(int action)
{
    switch (action) {
    case acRead: return QStringLiteral("Action is acRead");
    case acWrite: return QStringLiteral("Action is acWrite");
    case acResetComm: return QStringLiteral("Action is acResetComm");
    case acCommand: return QStringLiteral("Action is acCommand");
    default: return QStringLiteral("Action is unknown.");
    }
}

} // namespace

QString CommErrText(int code)
{
    switch (code) {
    case crSuccess: return QStringLiteral("Success.");
    case crWaiting: return QStringLiteral("Currently waiting for response to communication.");
    case crInvalidResponse: return QStringLiteral("Invalid response was received.");
    case crUnitError: return QStringLiteral("The unit has reported an error with the request that was sent.");
    case crNoResponse: return QStringLiteral("No Response from unit.");
    case crPortNotOpen: return QStringLiteral("Com port not open.");
    case crCancelled: return QStringLiteral("Cancelled by user.");
    default: return {};
    }
}

QString TComm::ErrText(int code) const
{
    const QString noConnection = code == crPortNotOpen ? commlib::NoConnectionText(settings_) : QString();
    if (noConnection.isEmpty())
        return CommErrText(code);
    // A transaction on these links connects first when the port is closed, so the last
    // connect's reason is the reason of this code.
    return lastConnectError_.isEmpty() ? noConnection : lastConnectError_;
}

TComm::TComm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Comm"));
    setWindowTitle(QStringLiteral("Communications Setup"));
    setAccessibleName(windowTitle());
    settings_.Load();
    trace_.SetAllHex(settings_.allHex);
    // The Winsock types start with the icon of a closed socket.
    winsockIcon_ = settings_.connectType == 2 || settings_.connectType == 3 ? 1 : 0;
    connect(&port_, &platform::Port::TriggerAvail, this, &TComm::CommPortTriggerAvail);
    connect(&port_, &platform::Port::TriggerTimer, this, &TComm::CommPortTriggerTimer);
    connect(&port_, &platform::Port::TriggerOutSent, this, &TComm::CommPortTriggerOutSent);
    connect(&port_, &platform::Port::Disconnected, this, &TComm::CommPortWsDisconnect);
    connect(&port_, &platform::Port::Connected, this, [this] {
        if (port_.CurrentKind() == platform::Port::Kind::Tcp)
            CommPortWsConnect();
    });
    connect(&port_, &platform::Port::PortError, this, [this](int code, const QString &text) {
        if (port_.CurrentKind() == platform::Port::Kind::Tcp)
            CommPortWsError(code, text);
    });
}

TComm::~TComm()
{
    // The setup dialog lives inside this window and unhooks itself from the engine when it
    // goes: it goes first, while the engine is still whole, not among the window's children
    // after the engine's own members are gone.
    delete TfrmCommSetup::Of(this);
    WakeWait();
    port_.Close();
}

namespace {

// The host's handlers run inside the port's events: whatever they throw stops here and is
// written to the link's trace, where the link's own events are.
void SendToMainForm(TComm &comm, uint32_t msg, uint32_t wparam, intptr_t lparam)
{
    QObject *form = platform::MainForm();
    if (!form)
        return;
    try {
        platform::Perform(form, msg, wparam, lparam);
    } catch (...) {
        comm.Trace(QStringLiteral("The program failed on message 0x%1: %2")
                       .arg(msg, 0, 16)
                       .arg(QString::fromStdString(platform::CurrentExceptionText())));
    }
}

} // namespace

void TComm::SendStatus(int status) { SendToMainForm(*this, platform::KM_COMMSTATUS, static_cast<uint32_t>(status), 0); }

void TComm::SendProgress(int step) { SendToMainForm(*this, platform::KM_COMMPROGRESS, static_cast<uint32_t>(step), 1); }

void TComm::SetNakState(int state)
{
    nakState_ = state;
    WakeWait();
}

void TComm::WakeWait()
{
    if (waitLoop_)
        waitLoop_->quit();
}

void TComm::SetUserCancel(bool cancel)
{
    userCancel_ = cancel;
    WakeWait();
}

int TComm::SendReceive(const void *request, int requestLen, void *reply, int *replyLen, bool progressTick)
{
    // A request must fit the frame area; anything else is refused before it is copied.
    if (requestLen < 0 || requestLen > kMaxRequest || (requestLen > 0 && !request)) {
        Trace(QStringLiteral("Request of %1 bytes refused: a frame holds at most %2.").arg(requestLen).arg(kMaxRequest));
        return crInvalidResponse;
    }
    if (requestLen > 0)
        std::memcpy(requestBuffer_, request, static_cast<size_t>(requestLen));
    if (userCancel_)
        return crCancelled;
    const int code = RunTransaction(requestLen, acRead, progressTick);
    if (code == crSuccess) {
        if (reply)
            std::memcpy(reply, replyBuffer_, static_cast<size_t>(replyLength_));
        if (replyLen)
            *replyLen = replyLength_;
    }
    return code;
}

int TComm::RunTransaction(int requestLen, int action, bool progressTick)
{
    // A link transaction ends any gateway detection on this port.
    gatewayDetection_ = false;
    const int type = settings_.connectType;
    if ((type == 2 || type == 3) && !port_.IsOpen())
        Connect();  // sets the connection state from its own result
    if (!port_.IsOpen())
        return crPortNotOpen;
    if (outSentTrigger_ == 0)
        outSentTrigger_ = port_.AddOutSentTrigger();

    SetNakState(0);
    action_ = action;
    Trace(ActionText(action));

    uint8_t frame[kFrameAreaSize];
    frame[0] = settings_.StationAddress();
    frame[1] = kFunctionCode;
    if (requestLen > 0)
        std::memcpy(frame + 2, requestBuffer_, static_cast<size_t>(requestLen));
    const int total = AppendCRC16(static_cast<uint16_t>(requestLen + 2), frame);

    for (int attempt = 0; attempt < settings_.RetriesValue();) {
        SetNakState(crWaiting);
        SendFrame(frame, total, true);
        attemptTimer_ = port_.AddTimerTrigger();
        port_.SetTimerTrigger(attemptTimer_, AttemptTicks());
        WaitForReply();
        port_.RemoveTrigger(attemptTimer_);
        attemptTimer_ = 0;
        if (userCancel_) {
            SetNakState(crCancelled);
            break;
        }
        if (port_.IsOpen())
            Trace(QStringLiteral("NAKState is %1").arg(nakState_));
        if (nakState_ != crNoResponse || action_ == acCommand)
            break;
        if (++attempt < settings_.RetriesValue())
            Trace(QStringLiteral("Retrying..."));
    }

    if (nakState_ == crSuccess) {
        if (progressTick)
            SendProgress(1);
    } else if (nakState_ == crNoResponse) {
        SendStatus(csNoResponse);
        if (port_.IsOpen())
            Trace(QStringLiteral("No Response from unit."));
    } else if (nakState_ == crCancelled) {
        ResetComm();
        SetNakState(crCancelled);
    }
    return nakState_;
}

int TComm::AttemptTicks() const
{
    const int tickMs = std::max(1, port_.TickIntervalMs());
    const int baud = std::max(1, settings_.baud);
    const int frameMs = (kMaxReplyFrame * 10 * 1000 + baud - 1) / baud;  // 10 bits a byte
    return settings_.BackoffTicks() + (frameMs + tickMs - 1) / tickMs;
}

void TComm::done(int result)
{
    try {
        if (OnCloseQuery && !OnCloseQuery())
            return;
    } catch (const std::exception &e) {
        Trace(QStringLiteral("Closing the setup failed: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    QDialog::done(result);
}

void TComm::WaitForReply()
{
    // Sleeps in the event loop until a port event or a cancel changes the state.
    while (nakState_ == crWaiting && !userCancel_) {
        QEventLoop loop;
        QEventLoop *outer = waitLoop_;
        waitLoop_ = &loop;
        loop.exec();
        waitLoop_ = outer;
    }
}

int TComm::SendFrame(const uint8_t *frame, int length, bool startBackoff)
{
    if (userCancel_) {
        ResetComm();
        SetNakState(crCancelled);
        return 0;
    }
    // A new request starts a new reply: whatever arrived before it (a late answer to an
    // earlier request) is dropped, never taken as the answer to this one.
    receivedCount_ = 0;
    port_.FlushInput();
    port_.ArmOutSentTrigger(outSentTrigger_);
    SendStatus(csSending);
    trace_.AddData(true, frame, length);
    const qint64 written = port_.Write(reinterpret_cast<const char *>(frame), length);
    if (startBackoff)
        StartBackoffTimer();
    return static_cast<int>(std::max<qint64>(0, written));
}

void TComm::StartBackoffTimer()
{
    if (backoffTimer_ != 0)
        port_.RemoveTrigger(backoffTimer_);
    backoffTimer_ = port_.AddTimerTrigger();
    port_.SetTimerTrigger(backoffTimer_, settings_.BackoffTicks());
    Trace(QStringLiteral("Adding hBackoffTimer trigger"));
}

void TComm::ResetComm()
{
    if (backoffTimer_ != 0) {
        port_.RemoveTrigger(backoffTimer_);
        backoffTimer_ = 0;
    }
    if (port_.IsOpen()) {
        port_.FlushInput();
        port_.FlushOutput();
    }
    receivedCount_ = 0;
    {
        // Two ticks for the line to settle, with the event queue running.
        QEventLoop loop;
        QTimer::singleShot(2 * port_.TickIntervalMs(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    SetNakState(0);
    if (port_.IsOpen())
        Trace(QStringLiteral("Communications reset successfully."));
    SendProgress(0);
}

void TComm::CommPortTriggerOutSent()
{
    if (idleTimer_ == 0)
        idleTimer_ = port_.AddTimerTrigger();
    port_.SetTimerTrigger(idleTimer_, 1);
}

void TComm::CommPortTriggerTimer(quint16 handle)
{
    SendStatus(csIdle);
    if (handle != 0 && handle == backoffTimer_) {
        Trace(QStringLiteral("BackoffTimer trigger fired"));
        if (nakState_ == crWaiting)
            SetNakState(crNoResponse);
    } else if (handle != 0 && handle == attemptTimer_ && nakState_ == crWaiting) {
        Trace(QStringLiteral("No complete reply in the time an attempt allows."));
        receivedCount_ = 0;
        SetNakState(crNoResponse);
    }
}

void TComm::DiscardInput(int reference)
{
    Trace(QStringLiteral("got garbage. %1 chars. refpoint%2.").arg(receivedCount_).arg(reference));
    receivedCount_ = 0;
}

void TComm::CommPortTriggerAvail(int count)
{
    SendStatus(csReceiving);
    if (idleTimer_ == 0)
        idleTimer_ = port_.AddTimerTrigger();
    port_.SetTimerTrigger(idleTimer_, 1);
    Trace(QStringLiteral("TriggerAvail: %1 characters received").arg(count));
    StartBackoffTimer();

    // Read the chunk into the accumulator. Input that would not fit is no reply of ours
    // (the longest is 259 bytes): it is read and dropped.
    int room = kAccumulatorSize - receivedCount_;
    if (count > room) {
        char sink[256];
        int left = count;
        while (left > 0) {
            const qint64 n = port_.Read(sink, std::min<int>(left, sizeof sink));
            if (n <= 0)
                break;
            left -= static_cast<int>(n);
        }
        receivedCount_ += count;
        DiscardInput(3);
        return;
    }
    const qint64 read = port_.Read(reinterpret_cast<char *>(accumulator_ + receivedCount_), count);
    if (read < count)
        Trace(QStringLiteral("Error on GetBlock"));
    trace_.AddData(false, accumulator_ + receivedCount_, static_cast<int>(read));
    receivedCount_ += static_cast<int>(read);
    Trace(QStringLiteral("numReturnChars in this packet: %1").arg(receivedCount_));
    ProcessAccumulator();
}

void TComm::ProcessAccumulator()
{
    if (receivedCount_ < 3)
        return;
    const bool linkReply = accumulator_[1] == kFunctionCode;
    if (receivedCount_ >= 4 && accumulator_[3] == kErrorMarker) {
        Trace(QStringLiteral("unit says: bad request. "));
        receivedCount_ = 0;
        if (nakState_ == crWaiting)
            SetNakState(crUnitError);
        return;
    }
    if (std::memcmp(accumulator_, "CCI", 3) == 0) {
        const int count = receivedCount_ - 3;
        receivedCount_ = 0;
        ParseCCIReply(accumulator_ + 3, count);
        return;
    }
    if (!linkReply) {
        // Not a reply of this link: kept until a fourth byte shows whether it is an error
        // reply, then dropped.
        if (receivedCount_ >= 4)
            DiscardInput(1);
        return;
    }
    const int expected = accumulator_[2] + 4;
    if (receivedCount_ < expected)
        return;
    if (receivedCount_ > expected) {
        DiscardInput(3);
        return;
    }
    if (backoffTimer_ != 0) {
        port_.RemoveTrigger(backoffTimer_);
        backoffTimer_ = 0;
    }
    // The block must carry at least its length and type bytes.
    if (CheckCRC16(static_cast<uint16_t>(receivedCount_), accumulator_) < 0 || accumulator_[2] < 2) {
        DiscardInput(2);
        if (nakState_ == crWaiting)
            SetNakState(crInvalidResponse);
        return;
    }
    DeliverReply(accumulator_, expected);
}

void TComm::DeliverReply(const uint8_t *frame, int total)
{
    receivedCount_ = 0;
    const int length = total - 4;
    if (length < 0 || length > kMaxReplyBlock) {
        Trace(QStringLiteral("got garbage. %1 chars. refpoint4.").arg(total));
        if (nakState_ == crWaiting)
            SetNakState(crInvalidResponse);
        return;
    }
    replyLength_ = length;
    ++packetsReceived_;
    Trace(QStringLiteral("tot. packets recd = %1").arg(packetsReceived_));
    std::memset(replyBuffer_, 0, sizeof replyBuffer_);
    std::memcpy(replyBuffer_, frame + 2, static_cast<size_t>(length));
    if (settings_.writeReset && trace_.Running())
        WriteTraceAfterReply();
    SetNakState(crSuccess);
}

void TComm::WriteTraceAfterReply()
{
    QString why;
    if (trace_.WriteToFile(settings_.append, &why)) {
        traceWriteFailed_ = false;
        return;
    }
    // Told once until a write succeeds again; the lines stay in the log for the next try.
    if (traceWriteFailed_)
        return;
    traceWriteFailed_ = true;
    const QString text =
        QStringLiteral("The link trace could not be written to \"%1\": %2\n\nIts lines are kept and written after the "
                       "next reply; once the log is full its oldest lines go first.")
            .arg(QDir::toNativeSeparators(QFileInfo(trace_.FilePath()).absoluteFilePath()), why);
    // Shown once the reply has been handed on: a box here would hold the transaction.
    QTimer::singleShot(0, this, [text] {
        platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
    });
}
