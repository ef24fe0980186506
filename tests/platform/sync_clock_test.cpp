#include <atomic>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/sync.h"

using namespace platform;

TEST(Sync, CriticalSectionIsRecursive)
{
    CriticalSection cs;
    ScopedLock<CriticalSection> outer(cs);
    ScopedLock<CriticalSection> inner(cs);  // would deadlock if not recursive
    SUCCEED();
}

TEST(Sync, SemaphoreCountsAndRespectsItsMaximum)
{
    Semaphore s(0, 2);
    EXPECT_FALSE(s.TryAcquire(0));
    EXPECT_TRUE(s.Release(2));
    EXPECT_FALSE(s.Release(1));
    EXPECT_TRUE(s.TryAcquire(0));
    EXPECT_TRUE(s.TryAcquire(0));
    EXPECT_EQ(s.Count(), 0);
}

TEST(Sync, ThreadRunsAndHandsOverThroughTheSemaphore)
{
    struct Worker : Thread {
        Semaphore items{0};
        std::atomic<int> taken{0};
        void Execute() override
        {
            while (!Terminated()) {
                if (items.TryAcquire(10))
                    ++taken;
                if (taken == 3)
                    return;
            }
        }
    } worker;
    worker.Start();
    worker.items.Release(3);
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(worker.taken, 3);
}

TEST(Clock, ManualTickAdvancesTheManualClock)
{
    ManualClock clock;
    ManualTick tick(&clock);
    int ticks = 0;
    tick.Start(55, [&] { ++ticks; });
    EXPECT_EQ(tick.Fire(4), 4);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(clock.MonotonicMs(), 220);
    tick.Stop();
    EXPECT_EQ(tick.Fire(), 0);

    auto shared = std::make_shared<ManualClock>();
    SetClock(shared);
    shared->Advance(1000);
    EXPECT_EQ(CurrentClock().MonotonicMs(), 1000);
    SetClock(nullptr);
}
