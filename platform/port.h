#pragma once
// One communications port that works either as a serial device or as a TCP socket, with
// the triggers a link protocol needs: incoming data ("avail"), written output that has
// left the port ("out sent") and countdown timers measured in ticks of about 55 ms.
// Every trigger is delivered on the thread that owns the port, through its event loop.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform_export.h"

class QIODevice;
class QSerialPort;

namespace platform {

class TickSource;

class PLATFORM_API Port : public QObject {
    Q_OBJECT
public:
    using TriggerHandle = uint16_t;  // 0 = none
    static constexpr int kDefaultTickMs = 55;

    enum class Kind { None, Serial, Tcp, Device };

    struct SerialSettings {
        QString device;        // a device path (/dev/ttyUSB0, a pseudo-terminal) or a port name
        int baud = 9600;
        int dataBits = 8;
        int parity = 0;        // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
        int stopBits = 1;      // 1 or 2
    };

    explicit Port(QObject *parent = nullptr);
    ~Port() override;
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    // Opening closes whatever was open first. Each returns false and sets ErrorString()
    // when the port could not be opened.
    bool OpenSerial(const SerialSettings &settings);
    // Opens and sets up a serial device without attaching it to a port (a modem is dialled
    // on it before the port adopts it); null, with the reason in error, when it cannot be.
    static std::unique_ptr<QSerialPort> OpenSerialDevice(const SerialSettings &settings, QString &error);
    // Takes over an open device whose connection was made elsewhere (a TCP socket that
    // is connected, directly or through a proxy). The port owns it from now on.
    bool Adopt(std::unique_ptr<QIODevice> device);
    void Close();

    bool IsOpen() const;
    Kind CurrentKind() const { return kind_; }
    QString ErrorString() const { return error_; }
    QIODevice *Device() const;

    // Writes the whole block (buffered; it leaves the port as the event loop runs).
    // Returns the number of bytes accepted, or -1 when the port is not open.
    qint64 Write(const char *data, qint64 length);
    // Reads at most max bytes that have arrived; returns the number read.
    qint64 Read(char *buffer, qint64 max);
    qint64 InputCount() const;
    // Drops what has arrived and not been read, including bytes already waiting in the
    // system. FlushOutput drops output not yet written to the system.
    void FlushInput();
    void FlushOutput();

    // Timer triggers: AddTimerTrigger returns a fresh handle (never 0), SetTimerTrigger
    // arms it to fire once after the given number of ticks (re-arming restarts the count),
    // RemoveTrigger forgets it. Handles are reused only after they have been removed.
    TriggerHandle AddTimerTrigger();
    void SetTimerTrigger(TriggerHandle handle, int ticks);
    void RemoveTrigger(TriggerHandle handle);
    bool TriggerExists(TriggerHandle handle) const;

    // The output-sent trigger: once armed it fires one time as soon as everything written
    // has been handed to the system.
    TriggerHandle AddOutSentTrigger();
    void ArmOutSentTrigger(TriggerHandle handle);

    // The tick that drives the timer triggers: a QTimer of kDefaultTickMs unless replaced
    // (tests use a shorter interval or a manual tick).
    void SetTickSource(std::unique_ptr<TickSource> source, int intervalMs);
    int TickIntervalMs() const { return tickMs_; }

signals:
    void TriggerAvail(int count);
    void TriggerTimer(quint16 handle);
    void TriggerOutSent();
    void Connected();
    void Disconnected();
    void PortError(int code, const QString &text);

private:
    struct Timer {
        TriggerHandle handle;
        int ticksLeft;  // 0 = not armed
    };

    void Attach(QIODevice *device);
    void OnReadyRead();
    void DispatchAvail();
    void OnBytesWritten();
    void OnTick();
    void UpdateTick();
    TriggerHandle NewHandle() const;

    std::unique_ptr<QIODevice> device_;
    Kind kind_ = Kind::None;
    QString error_;
    std::vector<Timer> timers_;
    TriggerHandle outSent_ = 0;
    bool outSentArmed_ = false;
    bool inAvail_ = false;
    bool availPending_ = false;
    std::unique_ptr<TickSource> tick_;
    int tickMs_ = kDefaultTickMs;
};

} // namespace platform
