/*
 * Builds a friendly name for each serial device and picks the port whose name begins like one of
 * the known interfaces.
 */
#include "commlib/usbname.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <array>
#include <string_view>

namespace commlib {

namespace {

// Each entry of kPrefixes is exactly this long; one of another length could never equal the
// compared head.
constexpr std::size_t kPrefixLength = 16;
constexpr std::size_t kMaxFriendlyName = 63;
constexpr std::array<std::string_view, 3> kPrefixes{"530 H2S ANALYZER", "BRENHOLT USB INT", "LINX SDM-USB-QS-"};

} // namespace

std::string MatchUsbInterfacePort(const std::vector<std::string> &friendlyNames)
{
    std::string port;
    for (const std::string &name : friendlyNames) {
        // A shorter name gives a shorter head, which matches no prefix.
        const std::string_view head = std::string_view(name).substr(0, kPrefixLength);
        bool matches = false;
        for (std::string_view prefix : kPrefixes)
            matches = matches || head == prefix;
        if (!matches)
            continue;
        // The port is what stands between the first "(" and the closing ")" at the end.
        const std::size_t open = name.find('(');
        // The last condition rejects empty parentheses. name.back() is valid because a matching
        // name has at least 16 characters.
        if (open == std::string::npos || name.back() != ')' || open + 1 >= name.size() - 1)
            continue;
        // "BRENHOLT USB INT (ttyUSB0)" has 26 characters with "(" at 17, so 7 are taken from 18:
        // "ttyUSB0". A later match replaces this one.
        port = name.substr(open + 1, name.size() - open - 2);
    }
    return port;
}

std::vector<std::string> SerialFriendlyNames()
{
    std::vector<std::string> names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // A long description is shortened, never the port at the end that the search reads.
        const std::string suffix = (QStringLiteral(" (") + info.portName() + QLatin1Char(')')).toStdString();
        // Also keeps the unsigned subtraction below from wrapping around. The suffix " (ttyUSB0)"
        // leaves 53 characters for the description.
        if (suffix.size() > kMaxFriendlyName)
            continue;
        std::string description = info.description().toStdString();
        description.resize(std::min(description.size(), kMaxFriendlyName - suffix.size()));
        names.push_back(description + suffix);
    }
    return names;
}

std::string FindUSBInterfacePort() { return MatchUsbInterfacePort(SerialFriendlyNames()); }

} // namespace commlib
