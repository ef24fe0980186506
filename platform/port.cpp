/*
 * Owns one QIODevice at a time and turns its signals into the port's own triggers. OpenSerial and
 * Adopt close the previous device, store the new one and hand it to Attach, which hooks up
 * reading, writing and serial errors. Incoming data runs from OnReadyRead to DispatchAvail, and
 * finished output is reported by OnBytesWritten while the out-sent trigger is armed. The countdown
 * timers share one tick source, which UpdateTick starts and stops as needed. Timers and handles
 * belong to the port, not the device, so they outlive Close.
 */
#include "port.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <algorithm>
#include <climits>
#include <sys/socket.h>

#include "clock.h"

namespace platform {

namespace {

// A value outside 1 to 4 means no parity, so a bad setting does not stop the port from opening.
QSerialPort::Parity ToQtParity(int parity)
{
    switch (parity) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// Why a serial device did not open, in words that say what to do about it.
QString SerialOpenError(const QString &device, QSerialPort::SerialPortError code, const QString &text)
{
    switch (code) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("The serial port %1 does not exist. Choose the port the analyzer is connected to "
                              "in \"Communication Settings\".")
            .arg(device);
    case QSerialPort::PermissionError: {
        const QFileInfo info(device);
        // Qt reports a port held by another program as a permission error too, so the advice about
        // groups is given only when the device file really is not writable for this user.
        if (info.exists() && !info.isWritable() && !info.group().isEmpty())
            return QStringLiteral("Permission denied on the serial port %1. Add your user to the group \"%2\" "
                                  "(sudo usermod -aG %2 $USER), then log in again.")
                .arg(device, info.group());
        return QStringLiteral("The serial port %1 could not be opened: %2 (is another program using it?)")
            .arg(device, text);
    }
    default:
        return QStringLiteral("Unable to open %1: %2").arg(device, text);
    }
}

} // namespace

Port::Port(QObject *parent) : QObject(parent) {}

Port::~Port()
{
    // Disconnecting first keeps signals raised by close() from reaching a port that is being
    // destroyed.
    if (device_) {
        device_->disconnect(this);
        device_->close();
        device_.reset();
    }
}

std::unique_ptr<QSerialPort> Port::OpenSerialDevice(const SerialSettings &settings, QString &error)
{
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(settings.device);
    if (!serial->open(QIODevice::ReadWrite)) {
        error = SerialOpenError(settings.device, serial->error(), serial->errorString());
        return nullptr;
    }
    // The chain stops at the first setting refused, so errorString() below describes that one.
    // Data bits are forced into 5 to 8 (9 becomes 8), and any stop bit count other than 2 means
    // one.
    const bool configured = serial->setBaudRate(settings.baud)
        && serial->setDataBits(static_cast<QSerialPort::DataBits>(std::clamp(settings.dataBits, 5, 8)))
        && serial->setParity(ToQtParity(settings.parity))
        && serial->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        error = QStringLiteral("Unable to configure %1: %2").arg(settings.device, serial->errorString());
        serial->close();
        return nullptr;
    }
    return serial;
}

bool Port::OpenSerial(const SerialSettings &settings)
{
    // The old device goes before the new one is tried, so a failed open leaves the port closed.
    // Unlike Adopt, success here emits no Connected.
    Close();
    std::unique_ptr<QSerialPort> serial = OpenSerialDevice(settings, error_);
    if (!serial)
        return false;
    device_ = std::move(serial);
    kind_ = Kind::Serial;
    Attach(device_.get());
    error_.clear();
    return true;
}

bool Port::Adopt(std::unique_ptr<QIODevice> device)
{
    if (device.get() != device_.get())
        Close();
    // A device refused here is destroyed with the parameter when the function returns, and the
    // port's previous connection has already been closed.
    if (!device || !device->isOpen()) {
        error_ = QStringLiteral("The connection is not open.");
        return false;
    }
    device_ = std::move(device);
    kind_ = qobject_cast<QAbstractSocket *>(device_.get())  ? Kind::Tcp
            : qobject_cast<QSerialPort *>(device_.get()) ? Kind::Serial
                                                          : Kind::Device;
    if (auto *socket = qobject_cast<QAbstractSocket *>(device_.get())) {
        // Turns off the system's gathering of small packets, so a short request is not held back
        // to be joined with later data.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QAbstractSocket::disconnected, this, &Port::Disconnected);
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError code) {
            emit PortError(static_cast<int>(code), socket->errorString());
        });
    }
    Attach(device_.get());
    error_.clear();
    emit Connected();
    // Bytes that arrived before we were listening are reported like any others.
    if (device_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Port::OnReadyRead, Qt::QueuedConnection);
    return true;
}

void Port::Attach(QIODevice *device)
{
    connect(device, &QIODevice::readyRead, this, &Port::OnReadyRead);
    connect(device, &QIODevice::bytesWritten, this, &Port::OnBytesWritten);
    if (auto *serial = qobject_cast<QSerialPort *>(device)) {
        connect(serial, &QSerialPort::errorOccurred, this, [this, serial](QSerialPort::SerialPortError code) {
            // Qt also emits this signal with NoError when the error state is reset, and a device
            // the port no longer holds must not report on its behalf.
            if (code == QSerialPort::NoError || device_.get() != serial)
                return;
            emit PortError(static_cast<int>(code), serial->errorString());
            // The device has gone (unplugged, or the other end of a terminal hung up,
            // which reads as an end of file): a port that cannot be read any more is
            // closed, not left to report the same error for ever.
            if (code == QSerialPort::ResourceError || code == QSerialPort::ReadError) {
                // Closing comes before the signal, so a listener already finds the port closed and
                // may open it again from its handler.
                Close();
                emit Disconnected();
            }
        });
    }
}

void Port::Close()
{
    if (!device_)
        return;
    // Releasing first makes IsOpen() false for the rest of the shutdown and leaves the deletion to
    // deleteLater(). With the signals cut next, abort() and close() cannot set off Disconnected: a
    // deliberate Close is silent.
    QIODevice *device = device_.release();
    device->disconnect(this);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device))
        socket->abort();
    device->close();
    // The device may be the sender of the signal we are running in.
    device->deleteLater();
    kind_ = Kind::None;
    // Only the arming is dropped; the out-sent handle stays valid for the next connection.
    outSentArmed_ = false;
}

bool Port::IsOpen() const { return device_ && device_->isOpen(); }

QIODevice *Port::Device() const { return device_.get(); }

qint64 Port::Write(const char *data, qint64 length)
{
    if (!IsOpen())
        return -1;
    const qint64 written = device_->write(data, length);
    // A socket sends what it holds at once, not when the event loop next finds it writable:
    // that is one pass of the loop less for every request (and the request leaves sooner).
    if (auto *socket = qobject_cast<QAbstractSocket *>(device_.get()); socket && written > 0)
        socket->flush();
    return written;
}

qint64 Port::Read(char *buffer, qint64 max)
{
    if (!IsOpen() || max <= 0)
        return 0;
    // A read error (-1) is turned into 0, so the caller cannot tell it from "nothing has arrived".
    return std::max<qint64>(0, device_->read(buffer, max));
}

qint64 Port::InputCount() const { return IsOpen() ? device_->bytesAvailable() : 0; }

void Port::FlushInput()
{
    if (!IsOpen())
        return;
    if (auto *serial = qobject_cast<QSerialPort *>(device_.get())) {
        serial->clear(QSerialPort::Input);
        serial->readAll();
        return;
    }
    device_->readAll();
    // Bytes still queued in the system have not reached the socket's buffer yet.
    if (auto *socket = qobject_cast<QAbstractSocket *>(device_.get())) {
        const qintptr fd = socket->socketDescriptor();
        if (fd >= 0) {
            char sink[512];
            // MSG_DONTWAIT keeps this from blocking: the loop ends when the queue is empty, the
            // other end has closed or an error occurs.
            while (::recv(static_cast<int>(fd), sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
        }
    }
}

void Port::FlushOutput()
{
    if (auto *serial = qobject_cast<QSerialPort *>(device_.get()))
        serial->clear(QSerialPort::Output);
}

void Port::OnReadyRead()
{
    // A TriggerAvail handler that runs an event loop can bring us back here. The new arrival is
    // only noted, and the loop in DispatchAvail reports it once that handler returns, so handlers
    // never nest.
    if (inAvail_) {
        availPending_ = true;
        return;
    }
    DispatchAvail();
}

void Port::DispatchAvail()
{
    inAvail_ = true;
    do {
        availPending_ = false;
        const qint64 count = InputCount();
        // Nothing is emitted when a handler has already read everything. Bytes a handler leaves
        // behind are not announced again by themselves: if it reads 4 of 10, the other 6 are
        // counted in at the next arrival.
        if (count > 0)
            emit TriggerAvail(static_cast<int>(std::min<qint64>(count, INT_MAX)));
    } while (availPending_ && IsOpen());
    inAvail_ = false;
}

void Port::OnBytesWritten()
{
    // The signal comes for each portion written: with 100 bytes queued and 60 gone, 40 remain and
    // the trigger stays armed.
    if (!outSentArmed_ || !device_ || device_->bytesToWrite() > 0)
        return;
    // Disarmed before the signal, so that a handler can arm it again for its next block.
    outSentArmed_ = false;
    emit TriggerOutSent();
}

Port::TriggerHandle Port::NewHandle() const
{
    // Takes the lowest free number: with 1, 2 and 3 in use, removing 2 makes 2 the next handle.
    // The counter is wider than the handle because a 16-bit one would wrap at 0xFFFF and never end
    // the loop. When all are taken the result is 0.
    for (unsigned h = 1; h <= 0xFFFF; ++h) {
        const auto handle = static_cast<TriggerHandle>(h);
        if (handle != outSent_ && !TriggerExists(handle))
            return handle;
    }
    return 0;
}

Port::TriggerHandle Port::AddTimerTrigger()
{
    const TriggerHandle handle = NewHandle();
    // A new timer starts with 0 ticks, meaning unarmed, so it does not need the tick source yet.
    if (handle != 0)
        timers_.push_back({handle, 0});
    return handle;
}

void Port::SetTimerTrigger(TriggerHandle handle, int ticks)
{
    for (auto &timer : timers_) {
        if (timer.handle == handle) {
            // At least 1, because 0 means unarmed. The ticks are shared and may already be
            // running, so the first one can come early: 2 ticks of 55 ms last between about 55 and
            // 110 ms.
            timer.ticksLeft = std::max(1, ticks);
            break;
        }
    }
    UpdateTick();
}

void Port::RemoveTrigger(TriggerHandle handle)
{
    if (handle == 0)
        return;
    if (handle == outSent_) {
        outSent_ = 0;
        outSentArmed_ = false;
        return;
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [handle](const Timer &t) { return t.handle == handle; }),
                  timers_.end());
    UpdateTick();
}

bool Port::TriggerExists(TriggerHandle handle) const
{
    return handle != 0
        && (handle == outSent_
            || std::any_of(timers_.begin(), timers_.end(), [handle](const Timer &t) { return t.handle == handle; }));
}

Port::TriggerHandle Port::AddOutSentTrigger()
{
    if (outSent_ == 0)
        outSent_ = NewHandle();
    return outSent_;
}

void Port::ArmOutSentTrigger(TriggerHandle handle)
{
    // Arming emits nothing itself, even with no output waiting; the trigger fires at the next
    // bytesWritten that finds the buffer empty.
    if (handle != 0 && handle == outSent_)
        outSentArmed_ = true;
}

void Port::SetTickSource(std::unique_ptr<TickSource> source, int intervalMs)
{
    if (tick_)
        tick_->Stop();
    tick_ = std::move(source);
    tickMs_ = std::max(1, intervalMs);
    // Armed timers keep their remaining tick counts and go on at the new interval. With a null
    // source, a TimerTick is made here as soon as one is armed.
    UpdateTick();
}

void Port::UpdateTick()
{
    // Safe to call after any change to the timers: a running source is left alone, so arming a
    // second timer does not restart the current interval.
    const bool armed = std::any_of(timers_.begin(), timers_.end(), [](const Timer &t) { return t.ticksLeft > 0; });
    if (!armed) {
        if (tick_)
            tick_->Stop();
        return;
    }
    if (!tick_)
        tick_ = std::make_unique<TimerTick>();
    if (!tick_->Active())
        tick_->Start(tickMs_, [this] { OnTick(); });
}

void Port::OnTick()
{
    // Handles are collected first because a handler may change timers_, which would invalidate the
    // loop over it. A timer set to 2 goes to 1 on the first tick and is collected at 0 on the
    // second; unarmed ones are skipped.
    std::vector<TriggerHandle> fired;
    for (auto &timer : timers_) {
        if (timer.ticksLeft > 0 && --timer.ticksLeft == 0)
            fired.push_back(timer.handle);
    }
    // Runs before the handlers, so the source stops if nothing is left armed, and a handler that
    // arms a timer starts it again.
    UpdateTick();
    // A handler may add, re-arm or remove triggers; each fired one is reported while it
    // still exists and has not been re-armed by an earlier handler.
    for (TriggerHandle handle : fired) {
        const auto it = std::find_if(timers_.begin(), timers_.end(), [handle](const Timer &t) { return t.handle == handle; });
        if (it != timers_.end() && it->ticksLeft == 0)
            emit TriggerTimer(handle);
    }
}

} // namespace platform
