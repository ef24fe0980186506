/*
 * Converts a log record to and from its block field by field, so the layout depends on neither the
 * host's byte order nor struct padding.
 */
#include "logconfigentry.h"

LogConfigEntry::Bytes LogConfigEntry::ToBytes() const
{
    Bytes b{};
    b[0] = LogNumber;
    b[1] = Enable;
    b[2] = static_cast<uint8_t>(Frequency);
    b[3] = static_cast<uint8_t>(Frequency >> 8);
    b[4] = LogIDCode;
    b[5] = ParametersInLog;
    for (int w = 0; w < kWords; ++w) {
        // Word w fills bytes 6 + 2w and 7 + 2w, so word 7 ends the block at byte 21.
        b[6 + 2 * w] = static_cast<uint8_t>(Rosetta[w]);
        b[7 + 2 * w] = static_cast<uint8_t>(Rosetta[w] >> 8);
    }
    return b;
}

LogConfigEntry LogConfigEntry::FromBytes(const uint8_t *b)
{
    LogConfigEntry e;
    e.LogNumber = b[0];
    e.Enable = b[1];
    e.Frequency = static_cast<uint16_t>(b[2] | b[3] << 8);
    e.LogIDCode = b[4];
    e.ParametersInLog = b[5];
    for (int w = 0; w < kWords; ++w)
        e.Rosetta[w] = static_cast<uint16_t>(b[6 + 2 * w] | b[7 + 2 * w] << 8);
    return e;
}
