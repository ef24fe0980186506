#include "commands/boundedbuffer.h"

#include <algorithm>
#include <cstring>

boundedBuffer::boundedBuffer(uint8_t *storage, int capacity) : capacity_(capacity), storage_(storage) {}

// A woken thread owns the monitor directly and the state it waited for holds, so each
// condition is tested once, not in a loop: a thread hands the monitor on only to a waiter
// whose condition holds.
void boundedBuffer::PassOn()
{
    if ((count_ > 0 || closed_) && notEmpty_.HasWaiters())
        notEmpty_.Signal();
    else if (count_ < capacity_ && notFull_.HasWaiters())
        notFull_.Signal();
    else
        Leave();
}

void boundedBuffer::Put(const uint8_t *bytes, int count)
{
    while (count > 0) {
        Enter();
        if (count_ == capacity_)
            notFull_.Wait();
        // The free room runs from in to the end of the storage, then from its start.
        const int room = std::min(count, capacity_ - count_);
        const int first = std::min(room, capacity_ - in_);
        std::memcpy(storage_ + in_, bytes, static_cast<size_t>(first));
        std::memcpy(storage_, bytes + first, static_cast<size_t>(room - first));
        in_ = (in_ + room) % capacity_;
        count_ += room;
        bytes += room;
        count -= room;
        PassOn();
    }
}

int boundedBuffer::Get(uint8_t *out, int max)
{
    if (max <= 0)
        return 0;
    Enter();
    if (count_ == 0 && !closed_)
        notEmpty_.Wait();
    const int taken = std::min(max, count_);
    if (taken > 0) {
        const int first = std::min(taken, capacity_ - out_);
        std::memcpy(out, storage_ + out_, static_cast<size_t>(first));
        std::memcpy(out + first, storage_, static_cast<size_t>(taken - first));
        out_ = (out_ + taken) % capacity_;
        count_ -= taken;
    }
    PassOn();
    return taken;
}

uint8_t boundedBuffer::Get()
{
    uint8_t byte = 0;
    Get(&byte, 1);
    return byte;
}

void boundedBuffer::Close()
{
    Enter();
    closed_ = true;
    PassOn();
}
