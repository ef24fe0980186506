#pragma once
// The settings the link and its connections run on, kept apart from the dialog that edits
// them. They live under the current user's registry key "Desktop640IX", one section per
// group, with the value names and kinds the dialog has always used.
//
// Numbers that the dialog holds as texts (Retries, BackoffTimer, the Modbus address, the
// log size) are checked when stored: a text that is not a whole number in range is
// refused, and one that slipped in anyway (an edited file) gives the default at use.
#include <QString>
#include <cstdint>

namespace platform {
class RegistryIni;
}

namespace commlib {

struct CommSettings {
    static constexpr const char *kRegistryKey = "Desktop640IX";

    // Ranges of the numbers kept as texts.
    static constexpr int kRetriesMin = 1, kRetriesMax = 100, kRetriesDefault = 2;
    static constexpr int kBackoffMin = 1, kBackoffMax = 10000, kBackoffDefault = 5;
    static constexpr int kAddressMin = 1, kAddressMax = 255, kAddressDefault = 1;
    static constexpr int kLogSizeMax = 16000000, kLogSizeDefault = 20000;

    // Section "Comm": the serial port.
    int comNumber = 1;
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;  // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
    int stopBits = 1;
    // The link's timing.
    QString backoffTimer = QStringLiteral("5");  // ticks of about 55 ms
    QString retries = QStringLiteral("2");       // attempts per transaction
    // The trace log.
    bool createLog = false;
    bool append = false;
    bool writeReset = false;
    bool allHex = true;
    QString logFileName = QStringLiteral(".\\Logs\\TervoComm.LOG");
    QString maxLogSize = QStringLiteral("20000");
    QString comment = QStringLiteral("Enter comment here");
    int connectType = -1;  // -1 none chosen (works as Com Port Direct), 0-3 the connection types
    // Section "Tapi": the modem.
    QString dialNum;
    QString maxAttempts = QStringLiteral("2");
    QString timeBtwnAttempts = QStringLiteral("30");
    bool createTapiLog = false;
    // Section "Comm": the station address.
    bool allStations = true;
    QString modbusNodeAddress = QStringLiteral("1");
    // Section "Proxy".
    bool useProxy = false;
    int proxyPort = 0;
    int socksVersion = 0;  // 0 none, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5
    // Sections "WinSock" and "WinSock2".
    QString wsAddress;
    QString wsPort = QStringLiteral("telnet");
    QString ws2Address;
    QString ws2Port = QStringLiteral("telnet");
    // Section "Proxy", continued. The password is a secret: it is kept in the user's
    // secret store, never in the settings file (a clear-text "pw" left by an earlier
    // version is read once and moved to the store at the next save).
    QString proxyAddress;
    QString proxyUsername;
    QString proxyPassword;
    // The serial device by path (pseudo-terminals and other devices the system does not
    // list); when empty the port follows comNumber.
    QString comDevice;

    // Reads every value, each with the current value as its default; texts that fail
    // their check keep the current value.
    void Load(const platform::RegistryIni &registry);
    void Load();  // from the user's key
    // Writes every value in a fixed order; false when the file or the password could not be
    // written, with which and why in *error.
    bool Save(platform::RegistryIni &registry, QString *error = nullptr) const;
    bool Save(QString *error = nullptr) const;

    // Checked stores: false (and no change) for a text that is not a whole number in range.
    bool SetRetries(const QString &text);
    bool SetBackoffTimer(const QString &text);
    bool SetModbusNodeAddress(const QString &text);
    bool SetMaxLogSize(const QString &text);

    // Values at use: the stored text when valid, else the default.
    int RetriesValue() const;
    int BackoffTicks() const;
    int ModbusAddressValue() const;
    int MaxLogSizeValue() const;
    // The frame's first byte: 0xFF for "All Stations", else the Modbus address.
    uint8_t StationAddress() const;
    // The serial device to open: comDevice, or the system name of port comNumber.
    QString SerialDevice() const;
};

// The whole number a text holds when it lies in [low, high]; def otherwise.
int CheckedNumber(const QString &text, int low, int high, int def);

} // namespace commlib
