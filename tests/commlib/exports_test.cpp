// The plain exported helpers and the calls that need no link.
#include <cmath>
#include <limits>

#include "linkfixture.h"
#include "support/commalocale.h"

using namespace linktest;

// Codes 0 to 6 have a fixed text; 7 and -1, one step outside at either end, must give an empty
// one.
TEST_F(LinkTest, ErrorTextsOfTheResultCodes)
{
    const std::pair<int, const char *> cases[] = {
        {0, "Success."},
        {1, "Currently waiting for response to communication."},
        {2, "Invalid response was received."},
        {3, "The unit has reported an error with the request that was sent."},
        {4, "No Response from unit."},
        {5, "Com port not open."},
        {6, "Cancelled by user."},
        {7, ""},
        {-1, ""},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(api.GetCommErrText(code), text) << code;
}

// Most finite values get five significant digits, the sign not counted: 12.5 gives 12.500 and
// -12.5 gives -12.500. Zero is a bare 0, 100 gets a sixth digit, and 2 to the power 127 reads NAN
// although it is finite.
TEST_F(LinkTest, FloatFormatting)
{
    const std::pair<float, const char *> cases[] = {
        {150.0f, "150.00"}, {12.5f, "12.500"}, {-12.5f, "-12.500"}, {5.0f, "5.0000"},
        {0.5f, "0.50000"},  {0.0f, "0"},       {100.0f, "100.000"}, {std::numeric_limits<float>::infinity(), "NAN"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"}, {std::ldexp(1.0f, 127), "NAN"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(api.FormatFlt(value), text) << value;
    // The same texts on a comma-decimal desktop.
    {
        // A formatter that follows the locale would write 150,00 here. The assertion on Ok comes
        // first because the loop proves nothing if the locale is not in force.
        testsupport::CommaDecimalLocale german;
        ASSERT_TRUE(german.Ok());
        for (const auto &[value, text] : cases)
            EXPECT_EQ(api.FormatFlt(value), text) << value << " (comma locale)";
    }

    const unsigned char infinity[4] = {0x00, 0x00, 0x80, 0x7F};
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
    // The bytes are little-endian, so this is 0xFF000000, minus 2 to the power 127: finite, yet
    // refused, just as FormatFlt refuses that magnitude.
    const unsigned char negativeHuge[4] = {0x00, 0x00, 0x00, 0xFF};
    EXPECT_FALSE(api.IsValidFlt(infinity));
    EXPECT_TRUE(api.IsValidFlt(one));
    EXPECT_FALSE(api.IsValidFlt(negativeHuge));
}

TEST_F(LinkTest, CommentsGoToTheRunningTraceOnly)
{
    api.WriteToCommLog("checkpoint A");
    EXPECT_EQ(TraceCount(QStringLiteral("ProgComment:checkpoint A")), 1);
    comm->TraceLog().SetPaused(true);
    api.WriteToCommLog("checkpoint B");
    EXPECT_EQ(TraceCount(QStringLiteral("checkpoint B")), 0);
}

TEST_F(LinkTest, LogonStateAndModesWithoutALink)
{
    EXPECT_FALSE(api.IsOnline());
    // State 4 turns IsOnline true with no port open, so it follows the logon state that was set;
    // Transact below still returns 5.
    api.SetGUILogonState(4);
    EXPECT_TRUE(api.IsOnline());
    api.SetGUILogonState(1);
    EXPECT_FALSE(api.IsOnline());
    EXPECT_FALSE(api.IsUpdateMode());
    EXPECT_FALSE(api.IsFactoryMode());
    // No connection was made: the port is not open.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, "x")), 5);
}

TEST_F(LinkTest, InitializeTwiceKeepsTheEngineAndCleanupClearsIt)
{
    api.Initialize();
    EXPECT_EQ(Comm(), comm);
    api.Cleanup();
    EXPECT_EQ(Comm(), nullptr);
    // Calls after the clean-up do nothing and report failure.
    EXPECT_EQ(Transact(sim::MakeBlock(kEcho, "x")), 5);
    EXPECT_EQ(api.CommConnect(), 1);
    EXPECT_FALSE(api.IsOnline());
    // These three calls return nothing to check; the test passes if they do not crash once Comm()
    // is null.
    api.SetUserCancel(false);
    api.CommDisconnect(false);
    api.WriteToCommLog("nobody listens");
}
