/*
 * Checks the main event loop across threads. A timer's procedure runs on whichever thread is
 * running the loop. Installing a timer, removing it or quitting from another thread reaches a run
 * that is already waiting. A bounded run returns timed-out once its time has passed. Pumped,
 * passed as the timers' user data, carries the results back to the test thread.
 */
#include "platform/carbon/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Written by the timer procedure on the pumping thread and read by the test thread, so both fields
// are atomic; thread stays 0 until a tick records it.
struct Pumped {
    std::atomic<int> ticks{0};
    std::atomic<uint32_t> thread{0};
};

void RecordAndQuit(EventLoopTimerRef, void* userData)
{
    auto* pumped = static_cast<Pumped*>(userData);
    pumped->thread = CurrentThreadId();
    ++pumped->ticks;
    QuitEventLoop(GetMainEventLoop());
}

TEST(RealTimeLoopConcurrency, TimerFiresOnThePumpingThread)
{
    Pumped pumped;
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.001, 0, RecordAndQuit, &pumped, &timer), noErr);
    // The loop runs on a second thread, and RecordAndQuit's quit request is what makes it return
    // eventLoopQuitErr.
    std::thread pump([&] { EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr); });
    const uint32_t pumpId = [&] {
        // Joining before the load means the procedure's store is complete when thread is read.
        pump.join();
        return pumped.thread.load();
    }();
    EXPECT_EQ(pumped.ticks, 1);
    // A nonzero id that differs from the installing thread's id shows the tick ran on the pump.
    EXPECT_NE(pumpId, CurrentThreadId());
    EXPECT_NE(pumpId, 0u);
    EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
}

TEST(RealTimeLoopConcurrency, TimerInstalledByAnotherThreadWakesAWaitingPump)
{
    Pumped pumped;
    EventLoopTimerRef timer = nullptr;
    std::thread installer([&] {
        SleepMilliseconds(2); // lets the pump go to sleep with nothing to do
        EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0, 0, RecordAndQuit, &pumped, &timer), noErr);
    });
    EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr);
    installer.join();
    EXPECT_EQ(pumped.ticks, 1);
    // The test thread pumps here, so the tick ran here even though another thread installed the
    // timer.
    EXPECT_EQ(pumped.thread, CurrentThreadId());
    EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
}

TEST(RealTimeLoopConcurrency, QuitFromAnotherThreadEndsAnIdlePump)
{
    std::thread quitter([] {
        SleepMilliseconds(2);
        QuitEventLoop(GetMainEventLoop());
    });
    EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr);
    quitter.join();
}

TEST(RealTimeLoopConcurrency, RepeatingTimerTicksUntilRemovedFromAnotherThread)
{
    Pumped pumped;
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(
                  GetMainEventLoop(), 0, 0.0005,
                  [](EventLoopTimerRef, void* userData) { ++static_cast<Pumped*>(userData)->ticks; }, &pumped, &timer),
              noErr);
    std::thread remover([&] {
        // Polls until the repeating timer has ticked at least three times, then removes it while
        // the pump keeps running.
        while (pumped.ticks < 3)
            SleepMilliseconds(1);
        EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
        QuitEventLoop(GetMainEventLoop());
    });
    EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr);
    remover.join();
    const int ticks = pumped.ticks;
    EXPECT_GE(ticks, 3);
    // With the timer removed, a 2 ms bounded run only times out and adds no tick, and no timer
    // stays installed.
    EXPECT_EQ(RunCurrentEventLoop(0.002), eventLoopTimedOutErr);
    EXPECT_EQ(pumped.ticks, ticks);
    EXPECT_EQ(MainEventLoopTimerCount(), 0);
}

TEST(RealTimeLoopConcurrency, BoundedRunTimesOut)
{
    const EventTime before = GetCurrentEventTime();
    EXPECT_EQ(RunCurrentEventLoop(0.002), eventLoopTimedOutErr);
    // The run lasts at least its 2 ms bound.
    EXPECT_GE(GetCurrentEventTime() - before, 0.002);
}

} // namespace
