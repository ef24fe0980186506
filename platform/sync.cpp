#include "sync.h"

#include <chrono>

#include "exceptiontext.h"

namespace platform {

bool Semaphore::Release(long n)
{
    // Wake the waiters while the lock is held: a woken thread may free the semaphore as
    // soon as it has acquired it, and must not find this call still using it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (n < 0 || count_ > max_ - n)
        return false;
    count_ += n;
    cv_.notify_all();
    return true;
}

void Semaphore::Acquire()
{
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

bool Semaphore::TryAcquire(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

long Semaphore::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

Thread::~Thread()
{
    // A derived class must WaitFor before its own members go; this is the last guard.
    Terminate();
    if (thread_.joinable())
        thread_.join();
}

void Thread::Start()
{
    terminated_ = false;
    finished_ = false;
    failure_.clear();
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            // A thread boundary: the exception stops here, and its text waits for the owner.
            failure_ = CurrentExceptionText("the worker thread ended on an unexpected error");
        }
        finished_ = true;
    });
}

void Thread::WaitFor()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace platform
