// The link's settings under the registry key "Desktop640IX".
#include <QSettings>
#include <gtest/gtest.h>

#include "commlib/comm.h"
#include "commlib/commsettings.h"
#include "platform/settings.h"

using commlib::CommSettings;

namespace {

// Checks how CommSettings saves and loads the link's values, reading and changing the stored file
// through a separate QSettings so that an error made the same way in Save() and Load() still
// shows. KeyFile() gives the path of that file. The first test saves the defaults, the second
// saves other values and then spoils some of them. The password takes a way of its own: Save()
// keeps it out of the file, yet Load() brings it back.
QString KeyFile()
{
    return platform::RegistryIni(QString::fromLatin1(CommSettings::kRegistryKey)).FileName();
}

} // namespace

TEST(CommSettings, FirstUseWritesEveryValueUnderItsKey)
{
    CommSettings settings;
    settings.Load();  // nothing stored yet: the defaults stay
    settings.proxyPassword = QStringLiteral("secret");
    ASSERT_TRUE(settings.Save());

    // Read back with a reader of our own, not the store.
    QSettings ini(KeyFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.allKeys().size(), 31);
    const std::pair<const char *, QVariant> expected[] = {
        {"Comm/ComNumber", 1},         {"Comm/Baud", 9600},
        {"Comm/BackoffTimer", "5"},    {"Comm/Retries", "2"},
        {"Comm/AllHex", 1},            {"Comm/LogFileName", ".\\Logs\\TervoComm.LOG"},
        {"Comm/MaxLogSize", "20000"},  {"Comm/ConnectType", -1},
        {"Tapi/MaxAttempts", "2"},     {"Comm/AllStations", 1},
        {"Comm/ModbusNodeAddress", "1"}, {"WinSock/Port", "telnet"},
        {"WinSock2/Port", "telnet"},   {"Proxy/SocksVersion", 0},
    };
    // An INI file gives its values back as text, so both sides are compared as strings; the number
    // -1 matches a stored "-1".
    for (const auto &[key, value] : expected)
        EXPECT_EQ(ini.value(QString::fromLatin1(key)).toString(), value.toString()) << key;
    // The password is a secret: it is never written with the settings, yet it comes back.
    EXPECT_FALSE(ini.contains(QStringLiteral("Proxy/pw")));
    for (const QString &key : ini.allKeys())
        EXPECT_NE(ini.value(key).toString(), QStringLiteral("secret")) << key.toStdString();
    CommSettings read;
    read.Load();
    EXPECT_EQ(read.proxyPassword, QStringLiteral("secret"));
}

TEST(CommSettings, StoredValuesComeBackAndBadNumbersKeepTheirDefaults)
{
    CommSettings written;
    // The values differ from the defaults, for example port 3 instead of 1, so a value that was
    // not stored would show.
    written.comNumber = 3;
    written.comDevice = QStringLiteral("/dev/ttyUSB0");
    written.parity = 2;
    written.connectType = 3;
    written.allStations = false;
    written.wsAddress = QStringLiteral("10.0.0.9");
    written.ws2Address = QStringLiteral("10.0.0.10");
    ASSERT_TRUE(written.SetRetries(QStringLiteral("4")));
    // Blanks around the number are accepted: " 17 " is station 17.
    ASSERT_TRUE(written.SetModbusNodeAddress(QStringLiteral(" 17 ")));
    ASSERT_TRUE(written.Save());

    CommSettings read;
    read.Load();
    EXPECT_EQ(read.comNumber, 3);
    EXPECT_EQ(read.SerialDevice(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(read.parity, 2);
    EXPECT_EQ(read.connectType, 3);
    EXPECT_FALSE(read.allStations);
    EXPECT_EQ(read.wsAddress, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(read.ws2Address, QStringLiteral("10.0.0.10"));
    EXPECT_EQ(read.RetriesValue(), 4);
    // The address counts here because allStations is off.
    EXPECT_EQ(read.StationAddress(), 17);

    // A hand-edited file: numbers out of range or no numbers at all.
    {
        // The inner block ends the QSettings object, whose destructor writes the changes out
        // before the next Load().
        QSettings ini(KeyFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Comm/Retries"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("Comm/BackoffTimer"), QStringLiteral("soon"));
        ini.setValue(QStringLiteral("Comm/ModbusNodeAddress"), QStringLiteral("300"));
        ini.setValue(QStringLiteral("Comm/MaxLogSize"), QStringLiteral("99999999"));
        ini.setValue(QStringLiteral("Comm/ConnectType"), QStringLiteral("Ethernet"));
    }
    CommSettings fresh;
    fresh.Load();
    // A bad value gives way to the default; it is neither clamped nor replaced by the last good
    // one. The station address 300 becomes 1, not the 17 saved before, and 0 retries become 2, not
    // 4.
    EXPECT_EQ(fresh.retries, QStringLiteral("2"));
    EXPECT_EQ(fresh.backoffTimer, QStringLiteral("5"));
    EXPECT_EQ(fresh.modbusNodeAddress, QStringLiteral("1"));
    EXPECT_EQ(fresh.maxLogSize, QStringLiteral("20000"));
    EXPECT_EQ(fresh.connectType, -1);

    // The engine takes what is stored when it is created.
    TComm engine;
    EXPECT_EQ(engine.Settings().wsAddress, QStringLiteral("10.0.0.9"));
}
