#pragma once
// Bringing the port up for the configured connection type. TComm::Connect and
// TComm::Disconnect (connection.cpp) run the connect and disconnect sequence; the
// functions here open the port itself.
#include <QString>

namespace platform {
class Port;
}

namespace commlib {

struct CommSettings;

// The connection types of the setup dialog's list (the index of the item).
enum ConnectionType { ctNone = -1, ctComPortDirect = 0, ctModem = 1, ctDialUp = 2, ctEthernet = 3 };

// Opens the port for the settings' connection type. False, with the reason in error, when
// the port could not be opened or the type cannot be opened here.
bool OpenConnection(platform::Port &port, const CommSettings &settings, QString &error);

} // namespace commlib
