#pragma once
// Monitors in the signal-and-urgent-wait style, built from binary semaphores that release
// their blocked callers strictly in the order in which they blocked. Every blocked thread
// waits on a private counting semaphore of its own, so a wake-up reaches exactly the
// thread chosen by that order. No thread blocks while it holds a critical section.
//
// Lock order: a condition's semaphore lock before the monitor semaphore's lock; a binary
// semaphore's lock before its pool's lock.
#include <deque>
#include <memory>

#include "platform/sync.h"

// A recursive critical section: the owning thread may enter it again.
using win32Critical_Section = platform::CriticalSection;

// Enters the critical section for its scope.
template <class Lockable>
class mutexLocker : public platform::ScopedLock<Lockable> {
public:
    explicit mutexLocker(Lockable *lock) : platform::ScopedLock<Lockable>(*lock) {}
};

// A counting semaphore with the maximum count 0x7FFFFFFF and infinite waits.
class win32Semaphore {
public:
    explicit win32Semaphore(int initial = 0) : semaphore_(initial, kMaximum) {}
    win32Semaphore(const win32Semaphore &) = delete;
    win32Semaphore &operator=(const win32Semaphore &) = delete;

    void Wait() { semaphore_.Acquire(); }
    void Signal();

    static constexpr long kMaximum = 0x7FFFFFFF;

private:
    platform::Semaphore semaphore_;
};

// Hands out the private semaphores that blocked callers wait on.
class semaphorePool {
public:
    semaphorePool();
    semaphorePool(const semaphorePool &) = delete;
    semaphorePool &operator=(const semaphorePool &) = delete;

    // A spare semaphore, or a new one with count 0 when none is left.
    std::unique_ptr<win32Semaphore> Acquire();
    // Destroys a semaphore that Acquire handed out.
    void Release(std::unique_ptr<win32Semaphore> semaphore);
    int Made();

private:
    win32Critical_Section lock_;
    std::deque<std::unique_ptr<win32Semaphore>> spares_;
    int made_ = 1;
};

class semaphore {
public:
    explicit semaphore(int value) : value_(value) {}
    virtual ~semaphore() = default;
    semaphore(const semaphore &) = delete;
    semaphore &operator=(const semaphore &) = delete;

    virtual void Wait() = 0;    // P
    virtual void Signal() = 0;  // V

protected:
    static win32Critical_Section &LockOf(semaphore &other) { return other.lock_; }

    win32Critical_Section lock_;
    int value_;
};

// Value 0 or 1. Wait on 0 blocks until a Signal; Signal on 1 blocks until a Wait has taken
// the unit. Blocked waiters and blocked signallers are each released first come, first
// served.
class binarySemaphore : public semaphore {
public:
    explicit binarySemaphore(int value) : semaphore(value != 0 ? 1 : 0) {}

    void Wait() override;
    void Signal() override;
    virtual bool IsBinary() const { return true; }
    // Signals other and blocks on this semaphore as one step: no Signal on this semaphore
    // can come in between.
    void SignalAndWait(semaphore *other);

    int Value();
    int BlockedWaiters();
    int BlockedSignallers();

private:
    // Takes the unit: hands it over to the first blocked signaller, or sets the value to 0.
    // Called with the lock held and the value 1.
    void ConsumeUnit();
    // Queues a private semaphore, leaves the locks held (through leave), then waits on it.
    template <class LeaveLocks>
    void Block(std::deque<win32Semaphore *> &queue, LeaveLocks leave);

    std::deque<win32Semaphore *> waiters_;
    std::deque<win32Semaphore *> signallers_;
    semaphorePool pool_;
};

// The monitor: one thread inside at a time.
class controlMonitorSU {
public:
    controlMonitorSU() : entry_(1), urgent_(0) {}
    controlMonitorSU(const controlMonitorSU &) = delete;
    controlMonitorSU &operator=(const controlMonitorSU &) = delete;

    void Enter() { entry_.Wait(); }
    void Leave();

private:
    friend class controlConditionVariable;
    // Declared so that the urgent semaphore goes before the entry semaphore.
    binarySemaphore entry_;
    binarySemaphore urgent_;
    int urgentCount_ = 0;
};

// A condition of a monitor; Wait and Signal are called from inside the monitor.
class controlConditionVariable {
public:
    explicit controlConditionVariable(controlMonitorSU *monitor) : semaphore_(0), monitor_(monitor) {}
    controlConditionVariable(const controlConditionVariable &) = delete;
    controlConditionVariable &operator=(const controlConditionVariable &) = delete;

    // Leaves the monitor and blocks; returns inside the monitor, handed over by a Signal.
    void Wait();
    // Instead of leaving the monitor: wakes the first waiter and hands the monitor to it,
    // or, when nobody waits, simply leaves.
    void Signal();
    // Whether a thread waits on this condition (called from inside the monitor).
    bool HasWaiters() const { return waiting_ > 0; }

private:
    binarySemaphore semaphore_;
    int waiting_ = 0;
    controlMonitorSU *monitor_;
};
