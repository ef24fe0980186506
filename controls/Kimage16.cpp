/*
 * Reads one watched bit from the low 16 bits of a decimal text.
 */
#include "controls/Kimage16.h"

std::optional<bool> KTImage16::WatchedBit(const char *valueText) const
{
    if (WatchBitNumber > bnBit15)
        return std::nullopt;
    // Higher bits drop off: 65537 becomes 1.
    const auto value = static_cast<uint16_t>(static_cast<unsigned long long>(LeadingInteger(valueText)));
    return ((value >> (WatchBitNumber - 1)) & 1u) != 0;
}
