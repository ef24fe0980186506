/*
 * Computes a bitwise CRC over a block of bytes; the append and check functions both build on that
 * one loop, so sender and receiver agree.
 */
#include "crc16.h"

uint16_t CalcCRC16(uint16_t length, const uint8_t *data)
{
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint16_t AppendCRC16(uint16_t length, uint8_t *buffer)
{
    const uint16_t crc = CalcCRC16(length, buffer);
    buffer[length] = static_cast<uint8_t>(crc & 0xFF);
    buffer[length + 1] = static_cast<uint8_t>(crc >> 8);
    return static_cast<uint16_t>(length + 2);
}

int CheckCRC16(uint16_t length, const uint8_t *data)
{
    if (length <= 3)
        return length;
    const uint16_t crc = CalcCRC16(static_cast<uint16_t>(length - 2), data);
    // The low byte comes first: trailing bytes 0x34 0x12 are read as 0x1234, matching the order
    // AppendCRC16 writes.
    const uint16_t sent = static_cast<uint16_t>(data[length - 2] | (data[length - 1] << 8));
    return crc == sent ? length - 2 : -1;
}
