#include "connection.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <memory>

#include "commlib/callprogress.h"
#include "commlib/comm.h"
#include "commlib/commsettings.h"
#include "commlib/connect_tcp.h"
#include "commlib/gateway.h"
#include "commlib/modem.h"
#include "platform/dialogs.h"
#include "platform/mainform.h"
#include "platform/port.h"

namespace commlib {

namespace {
constexpr int kConnectTimeoutMs = 10000;
}

platform::Port::SerialSettings SerialSettingsOf(const CommSettings &settings)
{
    platform::Port::SerialSettings serial;
    serial.device = settings.SerialDevice();
    serial.baud = settings.baud;
    serial.dataBits = settings.dataBits;
    serial.parity = settings.parity;
    serial.stopBits = settings.stopBits;
    return serial;
}

ProxySettings ProxyOf(const CommSettings &settings)
{
    // The proxy applies only while "Use Proxy" is on: a version stored from an earlier use
    // of a proxy does not send the link through it.
    ProxySettings proxy;
    if (settings.useProxy && settings.socksVersion >= 1 && settings.socksVersion <= 3) {
        proxy.version = static_cast<SocksVersion>(settings.socksVersion);
        proxy.address = settings.proxyAddress;
        // A stored port out of range is no port (never one wrapped into range).
        proxy.port = settings.proxyPort >= 1 && settings.proxyPort <= 65535 ? quint16(settings.proxyPort) : 0;
        proxy.userName = settings.proxyUsername;
        proxy.password = settings.proxyPassword;
    }
    return proxy;
}

QString NoConnectionText(const CommSettings &settings)
{
    if (settings.connectType != ctEthernet && settings.connectType != ctDialUp)
        return {};
    QString text = QStringLiteral("No connection to the analyzer at %1, port %2")
                       .arg(settings.wsAddress.trimmed(), settings.wsPort.trimmed());
    const ProxySettings proxy = ProxyOf(settings);
    if (proxy.version != SocksVersion::None)
        text += QStringLiteral(" through the SOCKS proxy at %1, port %2").arg(proxy.address.trimmed()).arg(proxy.port);
    return text + QLatin1Char('.');
}

bool OpenConnection(platform::Port &port, const CommSettings &settings, QString &error)
{
    switch (settings.connectType) {
    case ctNone:
    case ctComPortDirect:
        if (port.OpenSerial(SerialSettingsOf(settings)))
            return true;
        error = port.ErrorString();
        return false;
    case ctEthernet: {
        auto socket = std::make_unique<QTcpSocket>();
        error = ConnectTcp(*socket, settings.wsAddress, settings.wsPort, ProxyOf(settings), kConnectTimeoutMs);
        if (!error.isEmpty())
            return false;
        if (port.Adopt(std::move(socket)))
            return true;
        error = port.ErrorString();
        return false;
    }
    default:
        error = QStringLiteral("This connection type cannot open the port itself.");
        return false;
    }
}

} // namespace commlib

using namespace commlib;

int TComm::ConnectFailed(const QString &reason)
{
    lastConnectError_ = reason;
    Trace(reason);
    ShowSocketClosed();
    SetConnectState(connOffline);
    SendStatus(csOffline);
    return cnFailed;
}

void TComm::ShowSocketClosed()
{
    const int type = settings_.connectType;
    const int icon = type == ctDialUp || type == ctEthernet ? 1 : 0;
    const bool connectedShown = winsockMessage_ == kWinsockConnected;
    if (winsockIcon_ == icon && !connectedShown)
        return;
    winsockIcon_ = icon;
    if (connectedShown)
        winsockMessage_.clear();
    emit WinsockStatusChanged();
}

int TComm::DialModemCall()
{
    QString error;
    std::unique_ptr<QSerialPort> line = platform::Port::OpenSerialDevice(SerialSettingsOf(settings_), error);
    if (!line) {
        lastConnectError_ = error;
        return cnFailed;
    }
    ModemSettings modem;
    modem.dialNumber = settings_.dialNum;
    modem.maxAttempts = CheckedNumber(settings_.maxAttempts, 1, 100, 2);
    modem.retryWaitMs = CheckedNumber(settings_.timeBtwnAttempts, 1, 1000, 30) * 1000;
    DialResult result;
    QString historyError;
    {
        // The "Call Progress" window stands over the host's main window, and over its wait
        // window while that shows, as long as the dial runs.
        CallProgress progress(qobject_cast<QWidget *>(platform::MainForm()), SerialSettingsOf(settings_).device,
                              settings_.dialNum.trimmed(), settings_.createTapiLog);
        result = DialModem(*line, modem, QString::number(settings_.baud), &progress);
        historyError = progress.HistoryError();
    }
    if (!historyError.isEmpty()) {
        Trace(historyError);
        platform::Dialogs().MessageDlg(historyError, platform::MsgDlgType::Warning, platform::mbOK);
    }
    if (!result.Connected()) {
        modemInfo_ = QStringLiteral("Not Connected");
        lastConnectError_ = result.text;
        // Closing the line hangs up. Only the user's Cancel is a cancelled call: busy, no
        // carrier, no answer and the rest are failed calls with their reason.
        return result.outcome == DialResult::Outcome::Cancelled ? cnCancelled : cnFailed;
    }
    if (!port_.Adopt(std::move(line))) {
        lastConnectError_ = port_.ErrorString();
        return cnFailed;
    }
    modemConnected_ = true;
    modemInfo_ = result.text;
    return cnConnected;
}

int TComm::Connect()
{
    gatewayDetection_ = false;
    const int type = settings_.connectType;
    // A modem call that stands is kept: closing its line would hang it up.
    const bool callStands = type == ctModem && modemConnected_ && port_.IsOpen();
    if (!callStands) {
        port_.Close();
        modemConnected_ = false;
    }
    SetConnectState(connOffline);
    lastConnectError_.clear();
    if (type < ctNone || type > ctEthernet)
        return ConnectFailed(QStringLiteral("The stored connection type %1 is not one this program knows.").arg(type));

    if (type == ctModem && !callStands) {
        const int called = DialModemCall();
        if (called != cnConnected) {
            ConnectFailed(lastConnectError_);
            return called;
        }
    }
    // The Winsock icon turns to "connected" when the socket is (CommPortWsConnect).
    SetConnectState(connConnecting);
    // No box here: the reason reaches the user once, with the logon's own message, and a
    // transaction that connects by itself shows nothing.
    if (type == ctDialUp)
        return ConnectFailed(kDialUpUnavailable);
    if (type != ctModem && !OpenConnection(port_, settings_, lastConnectError_))
        return ConnectFailed(lastConnectError_);
    // Online only with the port really open.
    if (!port_.IsOpen())
        return ConnectFailed(QStringLiteral("The port did not open."));
    SendStatus(csIdle);
    SetConnectState(connOnline);
    return cnConnected;
}

void TComm::Disconnect(bool keepLink)
{
    gatewayDetection_ = false;
    if (!keepLink) {
        // For the modem, closing its line drops DTR, which hangs the call up.
        port_.Close();
        if (modemConnected_) {
            modemConnected_ = false;
            modemInfo_ = QStringLiteral("Not Connected");
        }
        ShowSocketClosed();
    }
    SendStatus(csOffline);
    SetConnectState(connOffline);
}

void TComm::SelectConnectionType(int type)
{
    if (type == settings_.connectType)
        return;
    modemInfo_ = QStringLiteral("Not Connected");
    port_.Close();
    modemConnected_ = false;
    gatewayDetection_ = false;
    if (connectState_ != connOffline) {
        SetConnectState(connOffline);
        SendStatus(csOffline);
    }
    settings_.connectType = type;
    winsockIcon_ = type == ctDialUp || type == ctEthernet ? 1 : 0;
    emit WinsockStatusChanged();
}

void TComm::CommPortWsConnect()
{
    winsockIcon_ = 2;
    Trace(QStringLiteral("winsock connect"));
    winsockMessage_ = kWinsockConnected;
    emit WinsockStatusChanged();
}

void TComm::CommPortWsDisconnect()
{
    // The peer closed the connection: the next transaction connects again.
    gatewayDetection_ = false;
    port_.Close();
    ShowSocketClosed();
}

void TComm::CommPortWsError(int code, const QString &text)
{
    winsockMessage_ = QStringLiteral("Message: (%1) %2").arg(code).arg(text);
    Trace(winsockMessage_);
    emit WinsockStatusChanged();
}

bool TComm::OpenGatewayPort()
{
    CommSettings ethernet = settings_;
    ethernet.connectType = ctEthernet;
    QString error;
    SetConnectState(connOffline);
    if (!OpenConnection(port_, ethernet, error)) {
        gatewayMessage_ = error;
        Trace(error);
        emit GatewayChanged();
        return false;
    }
    return true;
}

bool TComm::CCIDetect()
{
    gatewayEntries_.clear();
    gatewayMessage_.clear();
    gatewayDetection_ = false;
    emit GatewayChanged();
    if (!OpenGatewayPort())
        return false;
    gatewayDetection_ = true;
    SendStatus(csIdle);
    receivedCount_ = 0;
    port_.Write(kGatewayDetectCommand.constData(), kGatewayDetectCommand.size());
    return true;
}

bool TComm::CCISelect(const QString &entry)
{
    gatewayMessage_.clear();
    if (!OpenGatewayPort()) {
        gatewayDetection_ = false;
        return false;
    }
    receivedCount_ = 0;
    const QByteArray command = GatewaySelectCommand(entry);
    port_.Write(command.constData(), command.size());
    SetConnectState(connOffline);
    return true;
}

void TComm::ParseCCIReply(const uint8_t *data, int count)
{
    // Only a detection asks a gateway anything: a reply at any other time is a peer's
    // chatter, dropped.
    if (!gatewayDetection_)
        return;
    const GatewayReply reply = commlib::ParseCCIReply(reinterpret_cast<const char *>(data), count);
    switch (reply.kind) {
    case GatewayReply::Kind::Entries: {
        const qsizetype room = kMaxGatewayEntries - gatewayEntries_.size();
        if (room <= 0)
            return;
        gatewayEntries_ += reply.entries.mid(0, room);
        break;
    }
    case GatewayReply::Kind::Address:
        settings_.SetModbusNodeAddress(QString::number(reply.address));
        break;
    case GatewayReply::Kind::BadAddress:
        gatewayMessage_ = reply.error;
        Trace(reply.error);
        break;
    case GatewayReply::Kind::KeepAddress:
    case GatewayReply::Kind::Ignored:
        return;
    }
    emit GatewayChanged();
}
