#pragma once
// The link engine of the communications library. One TComm exists per process: it wraps
// each request in the link frame (station address, function code 0x12, the request,
// CRC-16), writes it to the port, assembles the reply from the incoming chunks, checks it,
// retries on silence and hands the reply block back. It reports the link state and a
// progress tick to the application's main form and keeps a trace log.
//
// Everything runs on the GUI thread. While a transaction waits, the thread's event queue
// keeps running (the host stays responsive), and the port's events move the transaction on.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "commlib/commsettings.h"
#include "commlib/tracelog.h"
#include "platform/port.h"

class QEventLoop;

// Link state reported with KM_COMMSTATUS.
enum TCommStatus { csOffline = 0, csIdle = 1, csSending = 2, csReceiving = 3, csNoResponse = 4, csPaused = 5 };

// What a transaction does; only the trace text and the retry rule look at it.
enum TCommAction { acRead = 0, acWrite = 1, acResetComm = 2, acCommand = 3 };

// Results of a transaction (GetCommErrText has their texts).
enum TCommResult {
    crSuccess = 0,
    crWaiting = 1,
    crInvalidResponse = 2,
    crUnitError = 3,
    crNoResponse = 4,
    crPortNotOpen = 5,
    crCancelled = 6,
};

// Results of Connect: the link is up, the connect failed (LastConnectError says why), or
// the user stopped it (the Cancel of the modem's call).
enum TConnectResult { cnConnected = 0, cnFailed = 1, cnCancelled = 2 };

// Connection states.
enum : char { connOffline = 0, connConnecting = 1, connOnline = 4 };

class TComm : public QDialog {
    Q_OBJECT
signals:
    // The gateway entries or the gateway message changed.
    void GatewayChanged();
    // The Winsock icon or the status message changed.
    void WinsockStatusChanged();
    // The connection state was set (the setup dialog is locked while it is online).
    void ConnectStateChanged(char state);

public:
    static constexpr int kRequestBufferSize = 512;
    static constexpr int kReplyBufferSize = 523;
    static constexpr int kFrameAreaSize = 268;
    static constexpr int kMaxRequest = kFrameAreaSize - 4;
    static constexpr int kAccumulatorSize = 1024;
    static constexpr int kMaxReplyBlock = 255;  // what the caller's reply buffer holds
    static constexpr int kMaxReplyFrame = kMaxReplyBlock + 4;
    // The most gateway entries one detection lists; a gateway that sends more is cut here.
    static constexpr int kMaxGatewayEntries = 256;

    explicit TComm(QWidget *parent = nullptr);
    ~TComm() override;

    // One transaction. On 0 copies the reply block to reply (when not null) and stores its
    // length in replyLen (when not null); on any other code writes neither.
    int SendReceive(const void *request, int requestLen, void *reply, int *replyLen, bool progressTick);
    int RunTransaction(int requestLen, int action, bool progressTick);
    // The longest one attempt may wait, in ticks: the backoff time, plus the time the
    // longest reply frame takes at the serial line's speed. A peer that keeps sending yet
    // never completes a reply ends the attempt with no response after it, so a whole
    // transaction lasts at most Retries times this.
    int AttemptTicks() const;
    int SendFrame(const uint8_t *frame, int length, bool startBackoff);
    void ResetComm();
    void StartBackoffTimer();
    void DeliverReply(const uint8_t *frame, int total);
    // "Write && Reset after success": the trace goes to its file after every reply; a
    // failure is reported once until a write succeeds again.
    void WriteTraceAfterReply();

    bool IsUserCancel() const { return userCancel_; }
    void SetUserCancel(bool cancel);
    char GetConnectState() const { return connectState_; }
    void SetConnectState(char state)
    {
        connectState_ = state;
        emit ConnectStateChanged(state);
    }

    // Opening and closing the connection of the configured type: a TConnectResult.
    int Connect();
    void Disconnect(bool keepLink);
    // The user chose a connection type in the setup dialog: choosing the type in use
    // changes nothing; another type ends the link of the old one first (the port closes,
    // a modem call hangs up) and sets the Winsock icon for the new one.
    void SelectConnectionType(int type);
    QString LastConnectError() const { return lastConnectError_; }
    // The text of a result code for the link in use: a port that is not open is a com
    // port only on a serial link; the Ethernet and dial-up links name the connection that
    // is missing, and why when the last connect said.
    QString ErrText(int code) const;

    // Asked before the window closes, whichever way it is closed (OK, the close box,
    // Escape): false keeps it open.
    std::function<bool()> OnCloseQuery;
    void done(int result) override;

    // Port events.
    void CommPortTriggerAvail(int count);
    void CommPortTriggerTimer(quint16 handle);
    void CommPortTriggerOutSent();
    void CommPortWsConnect();
    void CommPortWsDisconnect();
    void CommPortWsError(int code, const QString &text);
    // A gateway reply: the bytes after "CCI". Taken only during a gateway detection (from
    // "CCI Detect" until the port is next connected, closed or used for a transaction);
    // others are dropped.
    void ParseCCIReply(const uint8_t *data, int count);

    // Gateway detection ("CCI Detect"): opens the Ethernet connection to the address and
    // port of the settings and asks the gateway for its entries. False, with the reason in
    // GatewayMessage(), when the connection could not be opened.
    bool CCIDetect();
    // Choosing a gateway entry: reconnects and tells the gateway the entry.
    bool CCISelect(const QString &entry);
    // The entries of every reply since the last detection, in arrival order; at most
    // kMaxGatewayEntries.
    const QStringList &GatewayEntries() const { return gatewayEntries_; }
    // Why the last detection failed (a port that would not open, a station address out
    // of range); empty when it did not.
    QString GatewayMessage() const { return gatewayMessage_; }
    // The modem information line: "Not Connected" or "Connected at <rate> baud".
    QString ModemInfo() const { return modemInfo_; }
    // The Winsock icon (0 none, 1 socket closed, 2 socket connected) and the status bar's
    // message ("Winsock connected", or the last socket error).
    int WinsockIcon() const { return winsockIcon_; }
    QString WinsockMessage() const { return winsockMessage_; }
    bool ModemConnected() const { return modemConnected_; }

    // Reports to the application's main form.
    void SendStatus(int status);
    void SendProgress(int step);

    // The trace log's lines (recorded while the log runs).
    void Trace(const QString &line) { trace_.AddLine(line); }

    commlib::CommSettings &Settings() { return settings_; }
    const commlib::CommSettings &Settings() const { return settings_; }
    platform::Port &CommPort() { return port_; }
    commlib::TraceLog &TraceLog() { return trace_; }
    int NakState() const { return nakState_; }
    int ReceivedCount() const { return receivedCount_; }
    int PacketsReceived() const { return packetsReceived_; }
    const uint8_t *ReplyBuffer() const { return replyBuffer_; }
    int ReplyLength() const { return replyLength_; }

private:
    void SetNakState(int state);
    void WaitForReply();
    void WakeWait();
    void DiscardInput(int reference);
    void ProcessAccumulator();

    commlib::CommSettings settings_;
    commlib::TraceLog trace_;
    platform::Port port_;

    int action_ = acRead;
    char connectState_ = connOffline;
    bool userCancel_ = false;
    uint8_t requestBuffer_[kRequestBufferSize] = {};
    uint8_t replyBuffer_[kReplyBufferSize] = {};
    int replyLength_ = 0;

    int nakState_ = 0;
    uint8_t accumulator_[kAccumulatorSize] = {};
    int receivedCount_ = 0;
    platform::Port::TriggerHandle backoffTimer_ = 0;
    platform::Port::TriggerHandle idleTimer_ = 0;
    platform::Port::TriggerHandle outSentTrigger_ = 0;
    platform::Port::TriggerHandle attemptTimer_ = 0;
    int packetsReceived_ = 0;

    QEventLoop *waitLoop_ = nullptr;
    QString lastConnectError_;

    // Connections.
    int ConnectFailed(const QString &reason);
    // The Winsock icon and message follow the socket: closed (icon 1 for the Winsock
    // types, none for the others) whenever the link is not up.
    void ShowSocketClosed();
    // Places the modem's call: cnConnected, cnFailed or cnCancelled (the user's Cancel).
    int DialModemCall();
    bool OpenGatewayPort();
    bool modemConnected_ = false;
    QString modemInfo_ = QStringLiteral("Not Connected");
    int winsockIcon_ = 0;
    QString winsockMessage_;
    QStringList gatewayEntries_;
    QString gatewayMessage_;
    bool gatewayDetection_ = false;
    bool traceWriteFailed_ = false;
};

// The engine of this process: null before _Initialize and after _Cleanup.
TComm *Comm();

// The texts of the result codes; empty for any other code.
QString CommErrText(int code);
