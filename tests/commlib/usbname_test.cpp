// Finding the USB interface's port by the friendly names of the serial devices.
#include <gtest/gtest.h>

#include "commlib/usbname.h"

using commlib::MatchUsbInterfacePort;

TEST(UsbInterfacePort, FriendlyNameRule)
{
    const struct {
        std::vector<std::string> names;
        std::string port;
    } cases[] = {
        {{"530 H2S ANALYZER (COM12)"}, "COM12"},
        {{"LINX SDM-USB-QS-S rev 2 (ttyUSB0)"}, "ttyUSB0"},
        {{"BRENHOLT USB INTERFACE (ttyUSB1)"}, "ttyUSB1"},
        {{"brenholt usb interface (ttyUSB1)"}, ""},          // case matters
        {{"BRENHOLT USB IN (ttyUSB1)"}, ""},                 // shorter than the prefix
        {{"Some Modem (ttyS0)", "530 H2S ANALYZER (ttyUSB0)", "530 H2S ANALYZER (ttyUSB3)"}, "ttyUSB3"},  // last wins
        {{"530 H2S ANALYZER"}, ""},                          // no port suffix: no port, not a piece of the name
        {{"530 H2S ANALYZER (ttyUSB0) spare"}, ""},          // text after the parentheses
        {{"530 H2S ANALYZER ()"}, ""},
        {{"530 H2S ANALYZER (ttyUSB2)", "530 H2S ANALYZER"}, "ttyUSB2"},  // a later name without port keeps the found one
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchUsbInterfacePort(c.names), c.port) << (c.names.empty() ? std::string("(none)") : c.names.back());
}
