#pragma once
// Time as the program sees it: a clock for the wall time and a monotonic millisecond
// count, and a periodic tick. Both are injectable so that tests never wait for real time.
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

#include "platform_export.h"

class QTimer;

namespace platform {

class PLATFORM_API Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;      // local wall time
    virtual qint64 MonotonicMs() const = 0; // never goes backwards
};

class PLATFORM_API SystemClock : public Clock {
public:
    QDateTime Now() const override;
    qint64 MonotonicMs() const override;
};

// A clock that moves only when told to.
class PLATFORM_API ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(0, 0))) : now_(std::move(start)) {}
    QDateTime Now() const override { return now_.addMSecs(elapsed_); }
    qint64 MonotonicMs() const override { return elapsed_; }
    void Advance(qint64 ms) { elapsed_ += ms; }

private:
    QDateTime now_;
    qint64 elapsed_ = 0;
};

// The process's clock (the system clock unless a test installed another).
PLATFORM_API Clock &CurrentClock();
PLATFORM_API void SetClock(std::shared_ptr<Clock> clock);  // nullptr restores the system clock

// A periodic tick: calls the handler every interval while started.
class PLATFORM_API TickSource {
public:
    virtual ~TickSource() = default;
    virtual void Start(int intervalMs, std::function<void()> handler) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

// Ticks from a QTimer on the owning thread's event loop.
class PLATFORM_API TimerTick : public TickSource {
public:
    TimerTick();
    ~TimerTick() override;
    void Start(int intervalMs, std::function<void()> handler) override;
    void Stop() override;
    bool Active() const override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> handler_;
};

// Ticks only when a test calls Fire(); optionally advances a manual clock by the interval.
class PLATFORM_API ManualTick : public TickSource {
public:
    explicit ManualTick(ManualClock *clock = nullptr) : clock_(clock) {}
    void Start(int intervalMs, std::function<void()> handler) override
    {
        interval_ = intervalMs;
        handler_ = std::move(handler);
        active_ = true;
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }
    int Interval() const { return interval_; }
    // Fires n ticks (while active); returns how many fired.
    int Fire(int n = 1)
    {
        int fired = 0;
        for (; fired < n && active_; ++fired) {
            if (clock_)
                clock_->Advance(interval_);
            if (handler_)
                handler_();
        }
        return fired;
    }

private:
    ManualClock *clock_;
    std::function<void()> handler_;
    int interval_ = 0;
    bool active_ = false;
};

} // namespace platform
