#include "commsettings.h"

#include "platform/settings.h"

namespace commlib {

namespace {

const QString kComm = QStringLiteral("Comm");
const QString kTapi = QStringLiteral("Tapi");
const QString kProxy = QStringLiteral("Proxy");
const QString kWinSock = QStringLiteral("WinSock");
const QString kWinSock2 = QStringLiteral("WinSock2");

bool InRange(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high;
}

// Reads a number kept as text; a stored text that fails the check leaves the value as is.
void ReadChecked(const platform::RegistryIni &registry, const QString &section, const QString &name, int low,
                 int high, QString &value)
{
    const QString text = registry.ReadString(section, name, value);
    if (InRange(text, low, high))
        value = text.trimmed();
}

} // namespace

int CheckedNumber(const QString &text, int low, int high, int def)
{
    return InRange(text, low, high) ? text.trimmed().toInt() : def;
}

void CommSettings::Load(const platform::RegistryIni &r)
{
    comNumber = r.ReadInteger(kComm, QStringLiteral("ComNumber"), comNumber);
    baud = r.ReadInteger(kComm, QStringLiteral("Baud"), baud);
    dataBits = r.ReadInteger(kComm, QStringLiteral("DataBits"), dataBits);
    parity = r.ReadInteger(kComm, QStringLiteral("Parity"), parity);
    stopBits = r.ReadInteger(kComm, QStringLiteral("StopBits"), stopBits);
    ReadChecked(r, kComm, QStringLiteral("BackoffTimer"), kBackoffMin, kBackoffMax, backoffTimer);
    ReadChecked(r, kComm, QStringLiteral("Retries"), kRetriesMin, kRetriesMax, retries);
    createLog = r.ReadBool(kComm, QStringLiteral("CreateLog"), createLog);
    append = r.ReadBool(kComm, QStringLiteral("Append"), append);
    writeReset = r.ReadBool(kComm, QStringLiteral("WriteReset"), writeReset);
    allHex = r.ReadBool(kComm, QStringLiteral("AllHex"), allHex);
    logFileName = r.ReadString(kComm, QStringLiteral("LogFileName"), logFileName);
    ReadChecked(r, kComm, QStringLiteral("MaxLogSize"), 0, kLogSizeMax, maxLogSize);
    comment = r.ReadString(kComm, QStringLiteral("Comment"), comment);
    connectType = r.ReadInteger(kComm, QStringLiteral("ConnectType"), connectType);
    dialNum = r.ReadString(kTapi, QStringLiteral("DialNum"), dialNum);
    maxAttempts = r.ReadString(kTapi, QStringLiteral("MaxAttempts"), maxAttempts);
    timeBtwnAttempts = r.ReadString(kTapi, QStringLiteral("TimeBtwnAttempts"), timeBtwnAttempts);
    createTapiLog = r.ReadBool(kTapi, QStringLiteral("CreateTapiLog"), createTapiLog);
    allStations = r.ReadBool(kComm, QStringLiteral("AllStations"), allStations);
    ReadChecked(r, kComm, QStringLiteral("ModbusNodeAddress"), kAddressMin, kAddressMax, modbusNodeAddress);
    useProxy = r.ReadBool(kProxy, QStringLiteral("UseProxy"), useProxy);
    proxyPort = r.ReadInteger(kProxy, QStringLiteral("ProxyPort"), proxyPort);
    socksVersion = r.ReadInteger(kProxy, QStringLiteral("SocksVersion"), socksVersion);
    wsAddress = r.ReadString(kWinSock, QStringLiteral("Address"), wsAddress);
    wsPort = r.ReadString(kWinSock, QStringLiteral("Port"), wsPort);
    ws2Address = r.ReadString(kWinSock2, QStringLiteral("Address"), ws2Address);
    ws2Port = r.ReadString(kWinSock2, QStringLiteral("Port"), ws2Port);
    proxyAddress = r.ReadString(kProxy, QStringLiteral("Address"), proxyAddress);
    proxyUsername = r.ReadString(kProxy, QStringLiteral("Username"), proxyUsername);
}

void CommSettings::Load()
{
    const platform::RegistryIni registry(QString::fromLatin1(kRegistryKey));
    Load(registry);
}

bool CommSettings::Save(platform::RegistryIni &r) const
{
    r.WriteInteger(kComm, QStringLiteral("ComNumber"), comNumber);
    r.WriteInteger(kComm, QStringLiteral("Baud"), baud);
    r.WriteInteger(kComm, QStringLiteral("DataBits"), dataBits);
    r.WriteInteger(kComm, QStringLiteral("Parity"), parity);
    r.WriteInteger(kComm, QStringLiteral("StopBits"), stopBits);
    r.WriteString(kComm, QStringLiteral("BackoffTimer"), backoffTimer);
    r.WriteString(kComm, QStringLiteral("Retries"), retries);
    r.WriteBool(kComm, QStringLiteral("CreateLog"), createLog);
    r.WriteBool(kComm, QStringLiteral("Append"), append);
    r.WriteBool(kComm, QStringLiteral("WriteReset"), writeReset);
    r.WriteBool(kComm, QStringLiteral("AllHex"), allHex);
    r.WriteString(kComm, QStringLiteral("LogFileName"), logFileName);
    r.WriteString(kComm, QStringLiteral("MaxLogSize"), maxLogSize);
    r.WriteString(kComm, QStringLiteral("Comment"), comment);
    r.WriteInteger(kComm, QStringLiteral("ConnectType"), connectType);
    r.WriteString(kTapi, QStringLiteral("DialNum"), dialNum);
    r.WriteString(kTapi, QStringLiteral("MaxAttempts"), maxAttempts);
    r.WriteString(kTapi, QStringLiteral("TimeBtwnAttempts"), timeBtwnAttempts);
    r.WriteBool(kTapi, QStringLiteral("CreateTapiLog"), createTapiLog);
    r.WriteBool(kComm, QStringLiteral("AllStations"), allStations);
    r.WriteString(kComm, QStringLiteral("ModbusNodeAddress"), modbusNodeAddress);
    r.WriteBool(kProxy, QStringLiteral("UseProxy"), useProxy);
    r.WriteInteger(kProxy, QStringLiteral("ProxyPort"), proxyPort);
    r.WriteInteger(kProxy, QStringLiteral("SocksVersion"), socksVersion);
    r.WriteString(kWinSock, QStringLiteral("Address"), wsAddress);
    r.WriteString(kWinSock, QStringLiteral("Port"), wsPort);
    r.WriteString(kWinSock2, QStringLiteral("Address"), ws2Address);
    r.WriteString(kWinSock2, QStringLiteral("Port"), ws2Port);
    r.WriteString(kProxy, QStringLiteral("Address"), proxyAddress);
    r.WriteString(kProxy, QStringLiteral("Username"), proxyUsername);
    return r.Flush();
}

bool CommSettings::Save() const
{
    platform::RegistryIni registry(QString::fromLatin1(kRegistryKey));
    return Save(registry);
}

bool CommSettings::SetRetries(const QString &text)
{
    if (!InRange(text, kRetriesMin, kRetriesMax))
        return false;
    retries = text.trimmed();
    return true;
}

bool CommSettings::SetBackoffTimer(const QString &text)
{
    if (!InRange(text, kBackoffMin, kBackoffMax))
        return false;
    backoffTimer = text.trimmed();
    return true;
}

bool CommSettings::SetModbusNodeAddress(const QString &text)
{
    if (!InRange(text, kAddressMin, kAddressMax))
        return false;
    modbusNodeAddress = text.trimmed();
    return true;
}

bool CommSettings::SetMaxLogSize(const QString &text)
{
    if (!InRange(text, 0, kLogSizeMax))
        return false;
    maxLogSize = text.trimmed();
    return true;
}

int CommSettings::RetriesValue() const { return CheckedNumber(retries, kRetriesMin, kRetriesMax, kRetriesDefault); }

int CommSettings::BackoffTicks() const
{
    return CheckedNumber(backoffTimer, kBackoffMin, kBackoffMax, kBackoffDefault);
}

int CommSettings::ModbusAddressValue() const
{
    return CheckedNumber(modbusNodeAddress, kAddressMin, kAddressMax, kAddressDefault);
}

int CommSettings::MaxLogSizeValue() const { return CheckedNumber(maxLogSize, 0, kLogSizeMax, kLogSizeDefault); }

uint8_t CommSettings::StationAddress() const
{
    return allStations ? 0xFF : static_cast<uint8_t>(ModbusAddressValue());
}

QString CommSettings::SerialDevice() const
{
    if (!comDevice.isEmpty())
        return comDevice;
    return QStringLiteral("/dev/ttyS%1").arg(comNumber > 0 ? comNumber - 1 : 0);
}

} // namespace commlib
