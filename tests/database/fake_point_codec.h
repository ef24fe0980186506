/*
 * Typed calls are reduced to 32-bit patterns that pass through Read and Write, where the failure
 * check comes first, then the log entry, then the cell. A failed transfer therefore leaves neither
 * a log entry nor a changed value. Text has a map of its own but follows the same order.
 */
#pragma once
// A request codec for tests: holds one 32-bit cell per point index, logs every typed call,
// and can be told to fail every transfer with an error code. Constructing one installs it
// as the process's codec (which then owns it).
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/linkerror.h"

class FakePointCodec : public CommDBPointFacade {
public:
    // An index not yet written reads as 0, because operator[] adds a zero cell on first use.
    std::map<uint16_t, uint32_t> cells;
    std::map<uint16_t, std::string> texts;
    std::vector<std::string> log;  // "R<index>" or "W<index>=<value bits>"
    // Zero means no failure; another value makes transfers throw until it is set back.
    int failWith = 0;

    // The reference is good only while the codec stays installed, as the facade owns the object.
    static FakePointCodec &Install()
    {
        auto *codec = new FakePointCodec;
        CommDBPointFacade::Install(std::unique_ptr<CommDBPointFacade>(codec));
        return *codec;
    }

    float ReadFloat(uint16_t i) override
    {
        const uint32_t bits = Read(i);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool ReadBool(uint16_t i) override { return Read(i) != 0; }
    uint8_t ReadU8(uint16_t i) override { return static_cast<uint8_t>(Read(i)); }
    uint16_t ReadU16(uint16_t i) override { return static_cast<uint16_t>(Read(i)); }
    uint32_t ReadU32(uint16_t i) override { return Read(i); }
    int8_t ReadS8(uint16_t i) override { return static_cast<int8_t>(Read(i)); }
    int16_t ReadS16(uint16_t i) override { return static_cast<int16_t>(Read(i)); }
    int32_t ReadS32(uint16_t i) override { return static_cast<int32_t>(Read(i)); }
    void WriteFloat(uint16_t i, float v) override
    {
        uint32_t bits;
        // Copies the bit pattern without converting the number: writing 1.0f to index 5 logs
        // "W5=1065353216".
        std::memcpy(&bits, &v, 4);
        Write(i, bits);
    }
    void WriteBool(uint16_t i, bool v) override { Write(i, v ? 1 : 0); }
    void WriteU8(uint16_t i, uint8_t v) override { Write(i, v); }
    void WriteU16(uint16_t i, uint16_t v) override { Write(i, v); }
    void WriteU32(uint16_t i, uint32_t v) override { Write(i, v); }
    // The unsigned cast prevents sign extension: -1 is stored as 255, not 4294967295, and ReadS8
    // narrows it back to -1.
    void WriteS8(uint16_t i, int8_t v) override { Write(i, static_cast<uint8_t>(v)); }
    void WriteS16(uint16_t i, int16_t v) override { Write(i, static_cast<uint16_t>(v)); }
    void WriteS32(uint16_t i, int32_t v) override { Write(i, static_cast<uint32_t>(v)); }
    int ReadText(uint16_t i, std::string &text) override
    {
        // Called for its failure check and log entry; the value returned is not used.
        Read(i);
        text = texts[i];
        return static_cast<int>(text.size());
    }
    void WriteText(uint16_t i, std::string text) override
    {
        Fail();
        log.push_back(Entry('W', i, text));
        texts[i] = text;
    }

protected:
    FakePointCodec() : CommDBPointFacade(nullptr) {}
    static std::string Entry(char kind, uint16_t index, const std::string &value)
    {
        std::string entry(1, kind);
        entry.append(std::to_string(index));
        // Reads are logged without a value, so the value argument matters only for 'W'.
        if (kind == 'W')
            entry.append(1, '=').append(value);
        return entry;
    }
    void Fail()
    {
        if (failWith)
            throw LinkError(failWith, "link error " + std::to_string(failWith));
    }
    uint32_t Read(uint16_t i)
    {
        Fail();
        log.push_back(Entry('R', i, ""));
        return cells[i];
    }
    void Write(uint16_t i, uint32_t bits)
    {
        Fail();
        log.push_back(Entry('W', i, std::to_string(bits)));
        cells[i] = bits;
    }
};
