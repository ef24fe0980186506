#include "commands/boundedbuffer.h"

boundedBuffer::boundedBuffer(uint8_t *storage, int capacity) : capacity_(capacity), storage_(storage) {}

// A woken thread owns the monitor directly and the state it waited for holds, so each
// condition is tested once, not in a loop.
void boundedBuffer::Put(const uint8_t *byte)
{
    Enter();
    if (count_ == capacity_)
        notFull_.Wait();
    const bool wasEmpty = count_ == 0;
    storage_[in_] = *byte;
    in_ = (in_ + 1) % capacity_;
    ++count_;
    if (wasEmpty)
        notEmpty_.Signal();
    else
        Leave();
}

uint8_t boundedBuffer::Get()
{
    Enter();
    if (count_ == 0)
        notEmpty_.Wait();
    const bool wasFull = count_ == capacity_;
    const uint8_t byte = storage_[out_];
    out_ = (out_ + 1) % capacity_;
    --count_;
    if (wasFull)
        notFull_.Signal();
    else
        Leave();
    return byte;
}
