/*
 * Checks when the periodic poll starts, runs, queues and stops, with ticks fired by hand in place
 * of a real timer. "StopPoll" switches polling on or off in the engine, "PeriodicPoll" starts the
 * timer if that switch and PollingHalted allow it, and a tick then runs or queues "ExpressRead2",
 * here a probe that counts. The engine and PollingHalted outlive a single test, so both are reset
 * around each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/polling.h"

namespace {

class Probe : public Command {
public:
    explicit Probe(std::function<void()> action) : action_(std::move(action)) {}
    void Execute() override { action_(); }

private:
    std::function<void()> action_;
};

class PollingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PollingHalted = false;
        auto manual = std::make_unique<platform::ManualTick>();
        // The plain pointer is taken before the move, since the tests need it to fire ticks after
        // the poll command has received the timer.
        tick = manual.get();
        poll = new PeriodicPollCommand(&engine, std::move(manual));
        stop = new StopPollCommand(&engine);
        engine.AddCommand("PeriodicPoll", poll);
        engine.AddCommand("StopPoll", stop);
        engine.AddCommand("ExpressRead2", new Probe([this] {
            ++polls;
            if (duringPoll)
                duringPoll();
        }));
    }
    void TearDown() override
    {
        MyActiveObjectEngine::Shutdown();
        PollingHalted = false;
    }
    void SwitchPolling(bool on)
    {
        // The setter alone changes nothing in the engine; the flag takes effect when the command
        // runs.
        stop->SetPollingEnabled(on);
        engine.RunCommand("StopPoll");
    }

    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    platform::ManualTick *tick = nullptr;
    PeriodicPollCommand *poll = nullptr;
    StopPollCommand *stop = nullptr;
    int polls = 0;
    std::function<void()> duringPoll;
};

TEST_F(PollingTest, TheTimerStartsOnlyWhenPollingIsEnabledAndNotHalted)
{
    EXPECT_FALSE(engine.IsPolling());  // constructing the poll command switched it off
    engine.RunCommand("PeriodicPoll");
    EXPECT_FALSE(poll->TimerEnabled());

    SwitchPolling(true);
    PollingHalted = true;
    engine.RunCommand("PeriodicPoll");
    EXPECT_FALSE(poll->TimerEnabled());

    PollingHalted = false;
    engine.RunCommand("PeriodicPoll");
    EXPECT_TRUE(poll->TimerEnabled());
    EXPECT_EQ(tick->Interval(), 2000);
    engine.RunCommand("PeriodicPoll");  // again while running: keeps running
    EXPECT_TRUE(poll->TimerEnabled());
}

TEST_F(PollingTest, StopPollWithoutASetterUsesItsLastFlag)
{
    engine.RunCommand("StopPoll");  // stop flag false from construction: polling on
    EXPECT_TRUE(engine.IsPolling());
    SwitchPolling(false);
    EXPECT_FALSE(engine.IsPolling());
    engine.RunCommand("StopPoll");
    EXPECT_FALSE(engine.IsPolling());
}

TEST_F(PollingTest, AnIdleTickPollsAtOnceAndABusyTickQueuesOnePollOnly)
{
    SwitchPolling(true);
    engine.RunCommand("PeriodicPoll");
    tick->Fire();
    EXPECT_EQ(polls, 1);  // ran inside the tick

    // Ticks that arrive while a command waits for the analyzer.
    int seen = 0;
    engine.AddCommand("Slow", new Probe([&] {
        // Of three ticks during one command the first queues a poll and the others find it
        // waiting. It runs after "Slow" ends, so the count goes from 1 to 2, not to 4.
        tick->Fire(3);
        seen = polls;
        EXPECT_EQ(engine.QueueCount(), 1u);
    }));
    engine.RunCommand("Slow");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(polls, 2);
}

TEST_F(PollingTest, ATickAfterPollingWasSwitchedOffOrHaltedStopsTheTimer)
{
    for (const bool halt : {false, true}) {
        SCOPED_TRACE(halt ? "halted" : "switched off");
        PollingHalted = false;
        SwitchPolling(true);
        engine.RunCommand("PeriodicPoll");
        ASSERT_TRUE(poll->TimerEnabled());
        // The count carries over from the first pass, so it is compared with its value here.
        const int before = polls;
        if (halt)
            PollingHalted = true;
        else
            SwitchPolling(false);
        EXPECT_TRUE(poll->TimerEnabled());  // "StopPoll" does not stop a running timer
        // The tick itself finds polling off or halted, stops the timer and starts no poll.
        tick->Fire();
        EXPECT_FALSE(poll->TimerEnabled());
        EXPECT_EQ(polls, before);
        // Switching back on needs "PeriodicPoll" again.
        PollingHalted = false;
        SwitchPolling(true);
        // No handler ran, because allowing polling again does not restart the timer.
        EXPECT_EQ(tick->Fire(), 0);
    }
}

} // namespace
