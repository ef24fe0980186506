#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/sync.h"

using namespace platform;

// The owner enters again (a plain mutex would refuse or deadlock), and another thread gets
// in only once the owner has left as often as it entered.
TEST(Sync, CriticalSectionIsRecursiveAndKeepsOtherThreadsOut)
{
    CriticalSection cs;
    const auto otherThreadEnters = [&cs] {
        bool entered = false;
        std::thread([&] {
            entered = cs.TryEnter();
            if (entered)
                cs.Leave();
        }).join();
        return entered;
    };
    {
        ScopedLock<CriticalSection> outer(cs);
        EXPECT_TRUE(cs.TryEnter());
        EXPECT_FALSE(otherThreadEnters());
        cs.Leave();
        EXPECT_FALSE(otherThreadEnters());
    }
    EXPECT_TRUE(otherThreadEnters());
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

// The worker takes what the semaphore hands over and runs on until it is told to end. Every
// wait is bounded: a lost hand-over or a Terminate that is not heard fails the test instead
// of hanging it.
TEST(Sync, ThreadTakesWhatTheSemaphoreHandsOverAndEndsOnTerminate)
{
    struct Worker : Thread {
        Semaphore items{0};
        Semaphore tookThree{0};
        Semaphore ended{0};
        std::atomic<int> taken{0};
        std::atomic<bool> giveUp{false};  // the test's own way out
        void Execute() override
        {
            while (!Terminated() && !giveUp)
                if (items.TryAcquire(10) && ++taken == 3)
                    tookThree.Release();
            ended.Release();
        }
    } worker;
    worker.Start();
    worker.items.Release(3);
    EXPECT_TRUE(worker.tookThree.TryAcquire(5000));
    EXPECT_FALSE(worker.Finished());
    worker.Terminate();
    EXPECT_TRUE(worker.ended.TryAcquire(5000));
    worker.giveUp = true;
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(worker.taken, 3);
    EXPECT_EQ(worker.items.Count(), 0);
}

// What ends a worker with an exception stays for its owner; a fresh start forgets it.
TEST(Sync, AThreadKeepsWhatEndedItForItsOwner)
{
    struct Worker : Thread {
        std::function<void()> body;
        void Execute() override { body(); }
    } worker;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {[] { throw 7; }, "the worker thread ended on an unexpected error"},
        {[] {}, ""},
    };
    for (const auto &[body, failure] : cases) {
        worker.body = body;
        worker.Start();
        worker.WaitFor();
        EXPECT_TRUE(worker.Finished());
        EXPECT_EQ(worker.Failure(), failure);
    }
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
