#pragma once
// A bounded byte buffer built as a monitor over storage that the caller owns: Put blocks
// while the buffer is full, Get while it is empty; bytes come out in the order they went
// in. Bytes move in blocks: a Put copies as much of its block as there is room for at
// each pass, a Get takes as many as are held, up to what the caller asks for. Close tells
// the takers that no more bytes will come, so that a taker that has emptied the buffer
// ends instead of waiting for bytes that never arrive. Neither call has a time-out. The
// storage must outlive the buffer, and the buffer may be destroyed only when no thread is
// inside or blocked in it.
#include <cstdint>

#include "commands/monitor.h"

class boundedBuffer : public controlMonitorSU {
public:
    boundedBuffer(uint8_t *storage, int capacity);

    // Puts count bytes, waiting for room as often as needed. Not after Close.
    void Put(const uint8_t *bytes, int count);
    void Put(const uint8_t *byte) { Put(byte, 1); }
    // Takes between 1 and max bytes into out, waiting while the buffer is empty; 0 only
    // once the buffer is closed and empty (or when max is not positive).
    int Get(uint8_t *out, int max);
    // One byte; 0 once the buffer is closed and empty.
    uint8_t Get();
    // No more bytes will be put: the bytes held can still be taken, then Get answers 0.
    void Close();

private:
    // Leaves the monitor, handing it to a taker when there is something for it (bytes, or
    // the end), else to a putter when there is room.
    void PassOn();

    int count_ = 0;
    int capacity_;
    uint8_t *storage_;
    int in_ = 0;
    int out_ = 0;
    bool closed_ = false;
    // Declared so that notEmpty goes before notFull.
    controlConditionVariable notFull_{this};
    controlConditionVariable notEmpty_{this};
};
