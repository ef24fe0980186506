#pragma once
// Synchronisation: a recursive critical section with a scoped lock, a counting semaphore
// and a worker thread: Execute runs on it, Terminate asks it to stop, WaitFor joins it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform_export.h"

namespace platform {

// Recursive, like the Windows critical section: the owning thread may enter again.
class PLATFORM_API CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    // For std::lock_guard and friends.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a lock for its scope.
template <class Lockable>
class ScopedLock {
public:
    explicit ScopedLock(Lockable &lock) : lock_(lock) { lock_.Enter(); }
    ~ScopedLock() { lock_.Leave(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    Lockable &lock_;
};

// Counting semaphore with a maximum count.
class PLATFORM_API Semaphore {
public:
    explicit Semaphore(long initial = 0, long maximum = 0x7FFFFFFF) : count_(initial), max_(maximum) {}
    // Adds n; false (and no change) when that would pass the maximum.
    bool Release(long n = 1);
    void Acquire();
    // Waits at most timeoutMs; false on time-out.
    bool TryAcquire(int timeoutMs);
    long Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    long count_;
    long max_;
};

// A worker thread: derive, implement Execute, call Start. Terminate only sets a flag that
// Execute polls through Terminated(). An exception never leaves the worker: what Execute
// threw is kept for the owner, who reads it through Failure() once WaitFor has returned.
class PLATFORM_API Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    void Start();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Waits until Execute has returned; safe to call more than once.
    void WaitFor();
    bool Finished() const { return finished_; }
    // Why Execute ended with an exception (its text), empty when it returned; read it after
    // WaitFor.
    const std::string &Failure() const { return failure_; }

protected:
    virtual void Execute() = 0;

private:
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::string failure_;
};

} // namespace platform
