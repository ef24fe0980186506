#pragma once
// Finding the analyzer's USB serial interface among the system's serial devices by the
// start of its friendly name ("<description> (<port>)").
#include <string>
#include <vector>

namespace commlib {

// The port named by the last friendly name that starts with one of the interface's
// prefixes (exactly, case-sensitive) and ends with the port in parentheses; empty when
// none does. A matching name without such a suffix names no port.
std::string MatchUsbInterfacePort(const std::vector<std::string> &friendlyNames);

// The friendly names of this system's serial devices: each device's description and
// port name, as "<description> (<port>)", at most 63 characters.
std::vector<std::string> SerialFriendlyNames();

// The port of the analyzer's USB interface on this system, or empty.
std::string FindUSBInterfacePort();

} // namespace commlib
