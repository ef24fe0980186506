#pragma once
// The link frame around a reply block, as the analyzer sends it: station address, function
// code 0x12, the block, CRC-16 low byte first.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/crc16.h"

namespace fuzzlink {

constexpr uint8_t kStation = 1;
constexpr uint8_t kFunction = 0x12;

inline std::vector<uint8_t> Frame(const std::vector<uint8_t> &block)
{
    std::vector<uint8_t> frame(block.size() + 4);
    frame[0] = kStation;
    frame[1] = kFunction;
    std::memcpy(frame.data() + 2, block.data(), block.size());
    AppendCRC16(static_cast<uint16_t>(block.size() + 2), frame.data());
    return frame;
}

} // namespace fuzzlink
