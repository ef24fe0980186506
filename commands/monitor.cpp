#include "commands/monitor.h"

#include <QtGlobal>

void win32Semaphore::Signal()
{
    // Each private semaphore is signalled once, so the maximum is never reached; should it
    // be, the failure is written to the program's log (this may run on the log worker,
    // which must not open a window).
    if (!semaphore_.Release(1))
        qCritical("RleaseSemaphore fail.");
}

semaphorePool::semaphorePool()
{
    spares_.push_back(std::make_unique<win32Semaphore>(0));
}

std::unique_ptr<win32Semaphore> semaphorePool::Acquire()
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    if (spares_.empty()) {
        ++made_;
        return std::make_unique<win32Semaphore>(0);
    }
    std::unique_ptr<win32Semaphore> spare = std::move(spares_.front());
    spares_.pop_front();
    return spare;
}

void semaphorePool::Release(std::unique_ptr<win32Semaphore> semaphore)
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    semaphore.reset();
}

int semaphorePool::Made()
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    return made_;
}

void binarySemaphore::ConsumeUnit()
{
    if (!signallers_.empty()) {
        // The blocked signaller's pending V takes the place of the unit just taken.
        win32Semaphore *signaller = signallers_.front();
        signallers_.pop_front();
        signaller->Signal();
    } else {
        value_ = 0;
    }
}

template <class LeaveLocks>
void binarySemaphore::Block(std::deque<win32Semaphore *> &queue, LeaveLocks leave)
{
    std::unique_ptr<win32Semaphore> own = pool_.Acquire();
    queue.push_back(own.get());
    leave();
    own->Wait();
    // The thread that woke us signals under this semaphore's lock and may still be inside
    // that call: passing through the lock makes sure it has left before the semaphore goes.
    { mutexLocker<win32Critical_Section> passed(&lock_); }
    pool_.Release(std::move(own));
}

void binarySemaphore::Wait()
{
    lock_.Enter();
    if (value_ == 1) {
        ConsumeUnit();
        lock_.Leave();
        return;
    }
    Block(waiters_, [this] { lock_.Leave(); });
}

void binarySemaphore::Signal()
{
    lock_.Enter();
    if (value_ == 0) {
        if (!waiters_.empty()) {
            // The first waiter gets the unit; the value stays 0.
            win32Semaphore *waiter = waiters_.front();
            waiters_.pop_front();
            waiter->Signal();
        } else {
            value_ = 1;
        }
        lock_.Leave();
        return;
    }
    Block(signallers_, [this] { lock_.Leave(); });
}

void binarySemaphore::SignalAndWait(semaphore *other)
{
    win32Critical_Section &otherLock = LockOf(*other);
    lock_.Enter();
    otherLock.Enter();
    other->Signal();
    if (value_ == 1) {
        ConsumeUnit();
        otherLock.Leave();
        lock_.Leave();
        return;
    }
    Block(waiters_, [this, &otherLock] {
        otherLock.Leave();
        lock_.Leave();
    });
}

int binarySemaphore::Value()
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    return value_;
}

int binarySemaphore::BlockedWaiters()
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    return static_cast<int>(waiters_.size());
}

int binarySemaphore::BlockedSignallers()
{
    mutexLocker<win32Critical_Section> lock(&lock_);
    return static_cast<int>(signallers_.size());
}

void controlMonitorSU::Leave()
{
    if (urgentCount_ > 0)
        urgent_.Signal();
    else
        entry_.Signal();
}

void controlConditionVariable::Wait()
{
    ++waiting_;
    if (monitor_->urgentCount_ > 0)
        semaphore_.SignalAndWait(&monitor_->urgent_);
    else
        semaphore_.SignalAndWait(&monitor_->entry_);
    --waiting_;
}

void controlConditionVariable::Signal()
{
    if (waiting_ > 0)
        semaphore_.Signal();
    else
        monitor_->Leave();
}
