#pragma once
// A bounded byte buffer built as a monitor over storage that the caller owns: Put blocks
// while the buffer is full, Get while it is empty; bytes come out in the order they went
// in. Neither call has a time-out. The storage must outlive the buffer, and the buffer may
// be destroyed only when no thread is inside or blocked in it.
#include <cstdint>

#include "commands/monitor.h"

class boundedBuffer : public controlMonitorSU {
public:
    boundedBuffer(uint8_t *storage, int capacity);

    void Put(const uint8_t *byte);
    uint8_t Get();

private:
    int count_ = 0;
    int capacity_;
    uint8_t *storage_;
    int in_ = 0;
    int out_ = 0;
    // Declared so that notEmpty goes before notFull.
    controlConditionVariable notFull_{this};
    controlConditionVariable notEmpty_{this};
};
