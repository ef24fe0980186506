// The gateway's replies: entry lists and the station address it hands out.
#include <gtest/gtest.h>

#include "commlib/gateway.h"

using commlib::GatewayReply;
using commlib::ParseCCIReply;

namespace {
// A literal passed here becomes a QByteArray that stops at its first NUL; the parser gets the
// length beside the pointer.
GatewayReply Parse(const QByteArray &afterPrefix) { return ParseCCIReply(afterPrefix.constData(), int(afterPrefix.size())); }
} // namespace

// The comma ends an entry rather than separating two, so a list cut off in mid-name loses the
// partial name. C with no complete entry is still an Entries reply, with an empty list.
TEST(GatewayReply, EntriesEndWithACommaEach)
{
    const struct {
        const char *bytes;
        QStringList entries;
    } cases[] = {
        {"CPort A,Port B,", {"Port A", "Port B"}},
        {"CPort A,Port B", {"Port A"}},  // the unterminated last entry is dropped
        {"CPort A", {}},
        {"C", {}},
    };
    for (const auto &c : cases) {
        const GatewayReply reply = Parse(c.bytes);
        EXPECT_EQ(reply.kind, GatewayReply::Kind::Entries) << c.bytes;
        EXPECT_EQ(reply.entries, c.entries) << c.bytes;
    }
}

// A number from 1 to 255 is accepted, even with CR LF behind it. -1 is a case of its own,
// KeepAddress, while -5, 0, 256 and a number beyond 32 bits are BadAddress.
TEST(GatewayReply, StationAddressOnlyInRange)
{
    const struct {
        const char *bytes;
        GatewayReply::Kind kind;
        int address;
    } cases[] = {
        {"A17", GatewayReply::Kind::Address, 17},     {"A1", GatewayReply::Kind::Address, 1},
        {"A255\r\n", GatewayReply::Kind::Address, 255}, {"A-1", GatewayReply::Kind::KeepAddress, 0},
        {"A0", GatewayReply::Kind::BadAddress, 0},    {"A256", GatewayReply::Kind::BadAddress, 0},
        {"A-5", GatewayReply::Kind::BadAddress, 0},   {"A", GatewayReply::Kind::BadAddress, 0},
        {"A1x", GatewayReply::Kind::BadAddress, 0},   {"A99999999999", GatewayReply::Kind::BadAddress, 0},
        {"X17", GatewayReply::Kind::Ignored, 0},      {"", GatewayReply::Kind::Ignored, 0},
    };
    for (const auto &c : cases) {
        const GatewayReply reply = Parse(c.bytes);
        EXPECT_EQ(reply.kind, c.kind) << c.bytes;
        EXPECT_EQ(reply.address, c.address) << c.bytes;
        // The error text is filled for BadAddress alone. Ignored and KeepAddress also carry
        // address 0, so kind has to be looked at before address.
        EXPECT_EQ(reply.error.isEmpty(), c.kind != GatewayReply::Kind::BadAddress) << c.bytes;
    }
}
