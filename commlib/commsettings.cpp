/*
 * Moves the communication settings between a CommSettings object and the registry store, and
 * checks the numbers that are kept as text. One table drives both directions: Load and Save walk
 * it and pick the registry call from the type of the member a row points to. The proxy password is
 * not in the table and goes through its own load and save calls. One range test stands behind
 * loading, the checked setters and the values at use, so they agree on what a valid text is.
 */
#include "commsettings.h"

#include <QStringList>
#include <variant>

#include "commlib/socks_password.h"
#include "platform/settings.h"

namespace commlib {

namespace {

// Blanks around the number are ignored and both ends of the range count as inside. toInt clears ok
// for an empty text, for stray characters and for a value too big for int: with 1 to 100, " 7 "
// passes while "7.5" and "101" fail.
bool InRange(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high;
}

// One stored value: where it lives, which member holds it and, for a number kept as text,
// the range it must lie in.
struct Entry {
    const char *section;
    const char *name;
    // The alternative held here decides the registry call in both Load and Save, so changing a
    // member's type also changes how its stored value is read and written.
    std::variant<int CommSettings::*, bool CommSettings::*, QString CommSettings::*> member;
    int low = 0;
    int high = -1;  // low <= high: the text must be a whole number in [low, high]
};

// In the order the values are read and written.
const Entry kEntries[] = {
    {"Comm", "ComNumber", &CommSettings::comNumber},
    {"Comm", "Baud", &CommSettings::baud},
    {"Comm", "DataBits", &CommSettings::dataBits},
    {"Comm", "Parity", &CommSettings::parity},
    {"Comm", "StopBits", &CommSettings::stopBits},
    {"Comm", "BackoffTimer", &CommSettings::backoffTimer, CommSettings::kBackoffMin, CommSettings::kBackoffMax},
    {"Comm", "Retries", &CommSettings::retries, CommSettings::kRetriesMin, CommSettings::kRetriesMax},
    {"Comm", "CreateLog", &CommSettings::createLog},
    {"Comm", "Append", &CommSettings::append},
    {"Comm", "WriteReset", &CommSettings::writeReset},
    {"Comm", "AllHex", &CommSettings::allHex},
    {"Comm", "LogFileName", &CommSettings::logFileName},
    {"Comm", "MaxLogSize", &CommSettings::maxLogSize, 0, CommSettings::kLogSizeMax},
    {"Comm", "Comment", &CommSettings::comment},
    {"Comm", "ConnectType", &CommSettings::connectType},
    {"Tapi", "DialNum", &CommSettings::dialNum},
    {"Tapi", "MaxAttempts", &CommSettings::maxAttempts},
    {"Tapi", "TimeBtwnAttempts", &CommSettings::timeBtwnAttempts},
    {"Tapi", "CreateTapiLog", &CommSettings::createTapiLog},
    {"Comm", "AllStations", &CommSettings::allStations},
    {"Comm", "ModbusNodeAddress", &CommSettings::modbusNodeAddress, CommSettings::kAddressMin, CommSettings::kAddressMax},
    {"Proxy", "UseProxy", &CommSettings::useProxy},
    {"Proxy", "ProxyPort", &CommSettings::proxyPort},
    {"Proxy", "SocksVersion", &CommSettings::socksVersion},
    {"WinSock", "Address", &CommSettings::wsAddress},
    {"WinSock", "Port", &CommSettings::wsPort},
    {"WinSock2", "Address", &CommSettings::ws2Address},
    {"WinSock2", "Port", &CommSettings::ws2Port},
    {"Proxy", "Address", &CommSettings::proxyAddress},
    {"Proxy", "Username", &CommSettings::proxyUsername},
    // Linux names serial devices the system does not number (USB adapters, ptys) by path;
    // kept so that such a port is still chosen after a restart.
    {"Comm", "ComDevice", &CommSettings::comDevice},
};

// Joins one lambda per member type into a single callable for std::visit; a type in the variant
// without a matching lambda does not compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

} // namespace

int CheckedNumber(const QString &text, int low, int high, int def)
{
    // The text is parsed a second time because InRange answers just yes or no. def is returned
    // unchecked, so a caller may pass a value outside the range as a failure mark.
    return InRange(text, low, high) ? text.trimmed().toInt() : def;
}

void CommSettings::Load(const platform::RegistryIni &registry)
{
    for (const Entry &e : kEntries) {
        const QString section = QString::fromLatin1(e.section);
        const QString name = QString::fromLatin1(e.name);
        std::visit(Overload{
                       [&](int CommSettings::*m) { this->*m = registry.ReadInteger(section, name, this->*m); },
                       [&](bool CommSettings::*m) { this->*m = registry.ReadBool(section, name, this->*m); },
                       [&](QString CommSettings::*m) {
                           // With Retries limited to 1 to 100, a stored "250" leaves a fresh
                           // object at "2", and " 3 " is taken as "3". Rows without a range take
                           // the text as it is, blanks included.
                           const QString text = registry.ReadString(section, name, this->*m);
                           // A number that fails its check keeps the value it had.
                           if (e.low > e.high)
                               this->*m = text;
                           else if (InRange(text, e.low, e.high))
                               this->*m = text.trimmed();
                       },
                   },
                   e.member);
    }
    proxyPassword = LoadSocksPassword(registry);
}

void CommSettings::Load()
{
    const platform::RegistryIni registry(QString::fromLatin1(kRegistryKey));
    Load(registry);
}

bool CommSettings::Save(platform::RegistryIni &registry, QString *error) const
{
    for (const Entry &e : kEntries) {
        const QString section = QString::fromLatin1(e.section);
        const QString name = QString::fromLatin1(e.name);
        std::visit(Overload{
                       [&](int CommSettings::*m) { registry.WriteInteger(section, name, this->*m); },
                       [&](bool CommSettings::*m) { registry.WriteBool(section, name, this->*m); },
                       [&](QString CommSettings::*m) { registry.WriteString(section, name, this->*m); },
                   },
                   e.member);
    }
    // The password goes to the user's secret store, never into the settings file.
    QString passwordError;
    // Runs before Flush because it is given the registry too, so a change it makes there goes out
    // with the same flush. A failure here does not hold back the other settings.
    const bool passwordKept = SaveSocksPassword(registry, proxyPassword, &passwordError);
    const bool flushed = registry.Flush();
    // On success *error is assigned as well, as an empty text. When both steps fail it holds the
    // file's reason first, then the password's.
    if (error) {
        QStringList reasons;
        if (!flushed)
            reasons << registry.ErrorString();
        if (!passwordKept)
            reasons << passwordError;
        *error = reasons.join(QLatin1Char('\n'));
    }
    return flushed && passwordKept;
}

bool CommSettings::Save(QString *error) const
{
    platform::RegistryIni registry(QString::fromLatin1(kRegistryKey));
    return Save(registry, error);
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
    // The largest valid address is 255, so the cast to one byte loses nothing. Address 255 gives
    // the same byte as allStations.
    return allStations ? 0xFF : static_cast<uint8_t>(ModbusAddressValue());
}

QString CommSettings::SerialDevice() const
{
    if (!comDevice.isEmpty())
        return comDevice;
    // Port numbers count from 1 and device names from 0: comNumber 3 gives /dev/ttyS2. Zero or a
    // negative number falls back to /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(comNumber > 0 ? comNumber - 1 : 0);
}

} // namespace commlib
