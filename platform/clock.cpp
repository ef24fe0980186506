/*
 * Supplies wall time and elapsed milliseconds through one replaceable process-wide clock, and
 * periodic ticks through a QTimer. CurrentClock returns a reference to the object SetClock may
 * release, so fetch it again after a swap.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::MonotonicMs() const
{
    // Starts on the first call, so the count begins near zero there, shared by every SystemClock.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

namespace {
std::shared_ptr<Clock> &InstalledClock()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

Clock &CurrentClock() { return *InstalledClock(); }

void SetClock(std::shared_ptr<Clock> clock)
{
    InstalledClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

TimerTick::TimerTick() : timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (handler_)
            handler_();
    });
}

TimerTick::~TimerTick() = default;

void TimerTick::Start(int intervalMs, std::function<void()> handler)
{
    // The constructor connected the timer once, so a repeated Start only swaps the handler and
    // restarts the interval.
    handler_ = std::move(handler);
    timer_->start(intervalMs);
}

void TimerTick::Stop() { timer_->stop(); }

bool TimerTick::Active() const { return timer_->isActive(); }

} // namespace platform
