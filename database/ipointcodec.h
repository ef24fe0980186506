#pragma once
// What a point needs of the request codec: the typed read and write of one value at the
// analyzer's point index. Every operation throws the link's or the codec's integer error
// code when the transaction fails.
#include <cstdint>
#include <string>

class IPointCodec {
public:
    virtual ~IPointCodec() = default;

    virtual float ReadFloat(uint16_t index) = 0;
    virtual bool ReadBool(uint16_t index) = 0;
    virtual uint8_t ReadU8(uint16_t index) = 0;
    virtual uint16_t ReadU16(uint16_t index) = 0;
    virtual uint32_t ReadU32(uint16_t index) = 0;
    virtual int8_t ReadS8(uint16_t index) = 0;
    virtual int16_t ReadS16(uint16_t index) = 0;
    virtual int32_t ReadS32(uint16_t index) = 0;

    virtual void WriteFloat(uint16_t index, float value) = 0;
    virtual void WriteBool(uint16_t index, bool value) = 0;
    virtual void WriteU8(uint16_t index, uint8_t value) = 0;
    virtual void WriteU16(uint16_t index, uint16_t value) = 0;
    virtual void WriteU32(uint16_t index, uint32_t value) = 0;
    virtual void WriteS8(uint16_t index, int8_t value) = 0;
    virtual void WriteS16(uint16_t index, int16_t value) = 0;
    virtual void WriteS32(uint16_t index, int32_t value) = 0;

    // The text at the index: stores it in text and returns its length.
    virtual int ReadText(uint16_t index, std::string &text) = 0;
    virtual void WriteText(uint16_t index, std::string text) = 0;
};

// The codec the points of the process use: the request codec over the communications
// library, unless a test has put another one in place.
IPointCodec &PointCodec();
// Puts codec in place for every point (nullptr: back to the request codec). Tests only.
void SetPointCodec(IPointCodec *codec);
