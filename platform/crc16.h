#pragma once
// CRC-16/MODBUS, the link frame's checksum: preset 0xFFFF, reflected polynomial 0xA001,
// no final XOR, sent low byte first.
#include <cstdint>

#include "platform_export.h"

// The CRC of length bytes of data.
PLATFORM_API uint16_t CalcCRC16(uint16_t length, const uint8_t *data);
// Appends the CRC of the first length bytes of buffer (low byte first); the buffer must
// hold length + 2 bytes. Returns length + 2.
PLATFORM_API uint16_t AppendCRC16(uint16_t length, uint8_t *buffer);
// Checks a block whose last two bytes are the CRC of the bytes before them: length - 2
// when they match, -1 when they do not; a length of 3 or less is returned unchanged (too
// short to check).
PLATFORM_API int CheckCRC16(uint16_t length, const uint8_t *data);
