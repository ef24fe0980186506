#pragma once
// Bringing the port up for the configured connection type. TComm::Connect and
// TComm::Disconnect (connection.cpp) run the connect and disconnect sequence; the
// functions here open the port itself.
#include <QString>

#include "commlib/connect_tcp.h"
#include "platform/port.h"

namespace commlib {

struct CommSettings;

// The connection types of the setup dialog's list (the index of the item).
enum ConnectionType { ctNone = -1, ctComPortDirect = 0, ctModem = 1, ctDialUp = 2, ctEthernet = 3 };

// Linux has no dial-up networking that a program may drive: the dial-up type fails with
// this text, and no phonebook entries exist.
inline const QString kDialUpUnavailable = QStringLiteral("Dial-up networking is not available on this system.");

// The setup dialog's status message while the socket stands.
inline const QString kWinsockConnected = QStringLiteral("Winsock connected");

// The serial device settings of the "Port Setup" group (used by Com Port Direct and by
// the modem).
platform::Port::SerialSettings SerialSettingsOf(const CommSettings &settings);

// The SOCKS proxy the Ethernet link goes through: none unless "Use Proxy" is on with a
// known version.
ProxySettings ProxyOf(const CommSettings &settings);

// The words of result code 5 ("port not open") for a link with no com port: the
// Ethernet and dial-up types say which connection is missing (the analyzer's address and
// port, through the proxy when one is used); the others have no such text (empty).
QString NoConnectionText(const CommSettings &settings);

// Opens the port for Com Port Direct (and no type chosen) or Ethernet. False, with the
// reason in error, when the port could not be opened or the type is neither.
bool OpenConnection(platform::Port &port, const CommSettings &settings, QString &error);

} // namespace commlib
