#pragma once
// Event records as the analyzer stores them: 0xDE, token, code, sub-code, detail and the
// CRC, with every later 0xDE stored as 0xDE 0xAD.
#include <cstdint>
#include <vector>

#include "commands/logdecode.h"

namespace audittest {

inline std::vector<uint8_t> Record(uint32_t token, uint8_t code, uint8_t subCode, uint8_t detail,
                                   bool goodCrc = true)
{
    uint8_t data[9] = {static_cast<uint8_t>(token), static_cast<uint8_t>(token >> 8),
                       static_cast<uint8_t>(token >> 16), static_cast<uint8_t>(token >> 24),
                       code, subCode, detail, 0, 0};
    uint16_t crc = Crc16Modbus(data, 7);
    if (!goodCrc)
        crc ^= 0x0101;
    data[7] = static_cast<uint8_t>(crc);
    data[8] = static_cast<uint8_t>(crc >> 8);
    std::vector<uint8_t> out{0xDE};
    for (uint8_t b : data) {
        out.push_back(b);
        if (b == 0xDE)
            out.push_back(0xAD);
    }
    return out;
}

inline void Append(std::vector<uint8_t> &image, const std::vector<uint8_t> &bytes)
{
    image.insert(image.end(), bytes.begin(), bytes.end());
}

} // namespace audittest
