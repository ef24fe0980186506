/*
 * Hands out the codec through which point values are read and written: the one installed by the
 * setter, or a built-in one whose transfers all fail.
 */
#include "database/ipointcodec.h"

namespace {

// Until the request codec is part of the program every transfer fails as "port not open"
// (code 5): nothing is read, nothing is reported as written.
class NoLinkCodec final : public IPointCodec {
public:
    // The noreturn attribute lets the overrides omit a return value. The thrown value is a plain
    // int, so a handler for std::exception does not catch it.
    [[noreturn]] static void Fail() { throw 5; }
    float ReadFloat(uint16_t) override { Fail(); }
    bool ReadBool(uint16_t) override { Fail(); }
    uint8_t ReadU8(uint16_t) override { Fail(); }
    uint16_t ReadU16(uint16_t) override { Fail(); }
    uint32_t ReadU32(uint16_t) override { Fail(); }
    int8_t ReadS8(uint16_t) override { Fail(); }
    int16_t ReadS16(uint16_t) override { Fail(); }
    int32_t ReadS32(uint16_t) override { Fail(); }
    void WriteFloat(uint16_t, float) override { Fail(); }
    void WriteBool(uint16_t, bool) override { Fail(); }
    void WriteU8(uint16_t, uint8_t) override { Fail(); }
    void WriteU16(uint16_t, uint16_t) override { Fail(); }
    void WriteU32(uint16_t, uint32_t) override { Fail(); }
    void WriteS8(uint16_t, int8_t) override { Fail(); }
    void WriteS16(uint16_t, int16_t) override { Fail(); }
    void WriteS32(uint16_t, int32_t) override { Fail(); }
    int ReadText(uint16_t, std::string &) override { Fail(); }
    void WriteText(uint16_t, std::string) override { Fail(); }
};

IPointCodec *g_override = nullptr;

} // namespace

IPointCodec &PointCodec()
{
    static NoLinkCodec noLink;
    return g_override ? *g_override : noLink;
}

void SetPointCodec(IPointCodec *codec)
{
    // Only the pointer is kept and nothing here deletes it, so the codec must outlive its use.
    // Null brings back the failing codec.
    g_override = codec;
}
