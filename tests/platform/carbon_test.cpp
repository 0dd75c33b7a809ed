/*
 * Tests the main event loop's timers on a virtual clock. VirtualLoop switches the loop to virtual
 * time and notes the start time before each test. MainEventLoopAdvance and bounded runs move that
 * clock, and each due timer then calls Procedure, which records its name and microseconds since
 * start in ticks and runs the timer's onTick. Timers live in a deque so their addresses, passed as
 * user data, stay valid. TearDown removes the timers still listed, so tests that remove timers
 * themselves clear or pop the list first.
 */
#include "platform/carbon/EventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Tick {
    std::string name;
    long long microseconds; // virtual time of the tick since the test began

    // Defaulted equality lets whole tick vectors be compared with EXPECT_EQ.
    bool operator==(const Tick&) const = default;
};

// Lets googletest print a tick as name@microseconds in failure messages.
void PrintTo(const Tick& tick, std::ostream* out)
{
    *out << tick.name << "@" << tick.microseconds;
}

// Runs every test in virtual time and records which timer ticked when.
class VirtualLoop : public ::testing::Test {
protected:
    // The loop pointer lets the static Procedure reach the recorder; ref is filled in by the
    // install.
    struct Timer {
        VirtualLoop* loop;
        std::string name;
        EventLoopTimerRef ref = nullptr;
        std::function<void(Timer&)> onTick;
    };

    void SetUp() override
    {
        // Switched before start is read, so start is a virtual time.
        MainEventLoopSetVirtualTime(true);
        start = GetCurrentEventTime();
    }

    void TearDown() override
    {
        // Return values are not checked here; every timer still listed is removed, and the count
        // must then be zero.
        for (Timer& timer : timers)
            RemoveEventLoopTimer(timer.ref);
        EXPECT_EQ(MainEventLoopTimerCount(), 0);
        MainEventLoopSetVirtualTime(false);
    }

    static void Procedure(EventLoopTimerRef ref, void* userData)
    {
        auto& timer = *static_cast<Timer*>(userData);
        EXPECT_EQ(ref, timer.ref);
        timer.loop->ticks.push_back({timer.name, Now(*timer.loop)});
        if (timer.onTick)
            timer.onTick(timer);
    }

    static long long Now(const VirtualLoop& loop)
    {
        // Rounding to whole microseconds hides floating-point error, for example 0.025 s becomes
        // exactly 25000.
        return std::llround((GetCurrentEventTime() - loop.start) * 1e6);
    }

    Timer& Install(const std::string& name, double delay, double interval, std::function<void(Timer&)> onTick = {})
    {
        // A deque's emplace_back keeps the earlier timers' addresses valid, and each address is
        // the user data handed to the loop.
        Timer& timer = timers.emplace_back(Timer{this, name, nullptr, std::move(onTick)});
        EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), delay, interval, NewEventLoopTimerUPP(Procedure), &timer,
                                        &timer.ref),
                  noErr);
        return timer;
    }

    // Replaces the timer's ref with a new install that keeps the same Timer as user data, so its
    // recorded name carries on.
    static void Restart(Timer& timer, double delay, double interval)
    {
        EXPECT_EQ(RemoveEventLoopTimer(timer.ref), noErr);
        EXPECT_EQ(
            InstallEventLoopTimer(GetMainEventLoop(), delay, interval, Procedure, &timer, &timer.ref), noErr);
    }

    double start = 0;
    std::vector<Tick> ticks;
    std::deque<Timer> timers; // stable addresses: the timers' user data
};

TEST_F(VirtualLoop, TimersFireInDueOrderAtTheirDueTimes)
{
    // Installed in a jumbled order: ticks come by due time, and the two timers due at 20 ms fire
    // in install order.
    Install("late", 0.030, 0);
    Install("early", 0.010, 0);
    Install("middle", 0.020, 0);
    Install("tie-first", 0.020, 0);
    MainEventLoopAdvance(0.050);
    const std::vector<Tick> expected = {
        {"early", 10000}, {"middle", 20000}, {"tie-first", 20000}, {"late", 30000}};
    EXPECT_EQ(ticks, expected);
    EXPECT_DOUBLE_EQ(GetCurrentEventTime() - start, 0.050);
}

TEST_F(VirtualLoop, FirstTickComesOnePeriodAfterInstall)
{
    Install("timer", 25 * 0.001, 25 * 0.001);
    // At 24 ms nothing has fired; one more millisecond brings the first tick at 25000.
    MainEventLoopAdvance(0.024);
    EXPECT_TRUE(ticks.empty());
    MainEventLoopAdvance(0.001);
    EXPECT_EQ(ticks, (std::vector<Tick>{{"timer", 25000}}));
}

TEST_F(VirtualLoop, RepeatingTimersKeepTheirRhythmExactly)
{
    Install("fast", 0.025, 0.025);
    Install("slow", 0.1, 0.1);
    MainEventLoopAdvance(1.0);
    int fast = 0, slow = 0;
    for (const Tick& tick : ticks) {
        if (tick.name == "fast") {
            // Each tick lands on an exact multiple of its period: 40 fast ticks at 25 ms and 10
            // slow ones at 100 ms within one second.
            EXPECT_EQ(tick.microseconds, ++fast * 25000);
        } else {
            EXPECT_EQ(tick.microseconds, ++slow * 100000);
        }
    }
    EXPECT_EQ(fast, 40);
    EXPECT_EQ(slow, 10);
}

struct StepCase {
    const char* name;
    double step;
    int steps;
};

// One 1 s step, ten 0.1 s steps, or 143 steps of 7 ms (1.001 s in all); ticks past one second are
// dropped so every case can match.
const StepCase stepCases[] = {
    {"one step", 1.0, 1},
    {"ten steps", 0.1, 10},
    {"steps smaller than the periods", 0.007, 143},
};

TEST_F(VirtualLoop, HowTimeIsAdvancedDoesNotChangeTheTicks)
{
    std::vector<Tick> reference;
    for (const StepCase& c : stepCases) {
        SCOPED_TRACE(c.name);
        ticks.clear();
        const double caseStart = GetCurrentEventTime();
        Install("a", 0.03, 0.03);
        Install("b", 0.05, 0.02);
        Install("once", 0.5, 0);
        for (int i = 0; i < c.steps; ++i)
            MainEventLoopAdvance(c.step);
        for (Timer& timer : timers)
            EXPECT_EQ(RemoveEventLoopTimer(timer.ref), noErr);
        // Cleared so TearDown does not remove these timers a second time.
        timers.clear();
        for (Tick& tick : ticks)
            tick.microseconds -= std::llround((caseStart - start) * 1e6);
        std::erase_if(ticks, [](const Tick& tick) { return tick.microseconds > 1000000; });
        if (reference.empty())
            reference = ticks;
        else
            EXPECT_EQ(ticks, reference);
    }
    // a ticks at 30 ms steps up to 990 ms (33), b at 50 ms then every 20 ms up to 990 ms (48),
    // plus the one-shot.
    EXPECT_EQ(reference.size(), 33u + 48u + 1u);
}

TEST_F(VirtualLoop, OneShotTimerFiresOnceAndStaysInstalledUntilRemoved)
{
    Timer& timer = Install("once", 0.01, 0);
    MainEventLoopAdvance(1.0);
    EXPECT_EQ(ticks, (std::vector<Tick>{{"once", 10000}}));
    // A one-shot that has fired still counts as installed until it is removed.
    EXPECT_EQ(MainEventLoopTimerCount(), 1);
    EXPECT_EQ(RemoveEventLoopTimer(timer.ref), noErr);
    EXPECT_EQ(MainEventLoopTimerCount(), 0);
    // Cleared because the only timer was removed above.
    timers.clear();
}

TEST_F(VirtualLoop, TimerMayRemoveItselfInItsTick)
{
    int count = 0;
    Install("self", 0.01, 0.01, [&](Timer& timer) {
        if (++count == 3) {
            EXPECT_EQ(RemoveEventLoopTimer(timer.ref), noErr);
        }
    });
    MainEventLoopAdvance(1.0);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(MainEventLoopTimerCount(), 0);
    EXPECT_EQ(RemoveEventLoopTimer(timers.front().ref), paramErr); // already gone
    timers.clear();
}

TEST_F(VirtualLoop, RemovingAnotherDueTimerInATickKeepsItFromFiring)
{
    Timer& victim = Install("victim", 0.01, 0.01);
    // Both are due at 10 ms; the victim was installed first and still ticks, but its 20 ms tick
    // never comes.
    Install("remover", 0.01, 0, [&](Timer&) { EXPECT_EQ(RemoveEventLoopTimer(victim.ref), noErr); });
    Install("later", 0.02, 0);
    MainEventLoopAdvance(0.05);
    // victim was scheduled first, so it ticks at 10 ms before the remover runs.
    const std::vector<Tick> expected = {{"victim", 10000}, {"remover", 10000}, {"later", 20000}};
    EXPECT_EQ(ticks, expected);
    // Drops the victim, which is already removed; TearDown removes the other two.
    timers.pop_front();
}

TEST_F(VirtualLoop, TimerInstalledInATickFiresInTheSameAdvance)
{
    Install("installer", 0.01, 0, [&](Timer&) {
        Install("child", 0.005, 0.005);
        // The zero-delay timer fires at 10 ms, right after the installer's tick; the child fires
        // at 15 and 20 ms.
        Install("immediate", 0, 0);
    });
    MainEventLoopAdvance(0.02);
    const std::vector<Tick> expected = {
        {"installer", 10000}, {"immediate", 10000}, {"child", 15000}, {"child", 20000}};
    EXPECT_EQ(ticks, expected);
}

TEST_F(VirtualLoop, RestartInsideItsOwnTickChangesThePeriod)
{
    // Each tick restarts with a 100 ms period, so after the 25 ms tick the next ones come at 125
    // and 225 ms.
    Install("timer", 0.025, 0.025, [](Timer& timer) { Restart(timer, 0.1, 0.1); });
    MainEventLoopAdvance(0.3);
    const std::vector<Tick> expected = {{"timer", 25000}, {"timer", 125000}, {"timer", 225000}};
    EXPECT_EQ(ticks, expected);
}

TEST_F(VirtualLoop, ProcedureReceivesItsUserDataAndRef)
{
    Install("checked", 0.001, 0); // Procedure checks the ref against the user data
    MainEventLoopAdvance(0.001);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(VirtualLoop, BadArgumentsAreRefused)
{
    EventLoopTimerRef ref = nullptr;
    const double nan = std::nan("");
    // A null procedure, a null ref pointer, a NaN delay or interval, and a loop other than the
    // main one are all refused without writing ref.
    EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0.1, nullptr, nullptr, &ref), paramErr);
    EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.1, 0.1, Procedure, nullptr, nullptr), paramErr);
    EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), nan, 0.1, Procedure, nullptr, &ref), paramErr);
    EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.1, nan, Procedure, nullptr, &ref), paramErr);
    int otherLoop = 0;
    EXPECT_EQ(InstallEventLoopTimer(reinterpret_cast<EventLoopRef>(&otherLoop), 0.1, 0.1, Procedure, nullptr, &ref),
              paramErr);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(RemoveEventLoopTimer(nullptr), paramErr);
    EXPECT_EQ(MainEventLoopTimerCount(), 0);
}

TEST_F(VirtualLoop, NegativeDelayFiresAtOnceAndNegativeIntervalOnce)
{
    // The negative delay makes it due at once, so Advance(0) fires it; the negative interval
    // leaves it a one-shot, so the next second adds nothing.
    Install("timer", -1.0, -1.0);
    MainEventLoopAdvance(0);
    MainEventLoopAdvance(1.0);
    EXPECT_EQ(ticks, (std::vector<Tick>{{"timer", 0}}));
}

TEST_F(VirtualLoop, RunAdvancesVirtualTimeWithoutWaiting)
{
    Install("second", 1.0, 1.0);
    const auto wallStart = std::chrono::steady_clock::now();
    // Ten virtual seconds pass in well under five seconds of wall time, with one tick per second.
    EXPECT_EQ(RunCurrentEventLoop(10.0), eventLoopTimedOutErr);
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(5));
    EXPECT_EQ(ticks.size(), 10u);
    EXPECT_DOUBLE_EQ(GetCurrentEventTime() - start, 10.0);
}

TEST_F(VirtualLoop, QuitInATickEndsTheRun)
{
    Install("quitter", 1.0, 1.0, [&](Timer&) {
        if (ticks.size() == 2)
            QuitEventLoop(GetMainEventLoop());
    });
    // The quit request made in the second tick ends the 10 s run early.
    EXPECT_EQ(RunCurrentEventLoop(10.0), eventLoopQuitErr);
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr); // the request was used up
}

TEST_F(VirtualLoop, SwitchingClocksKeepsTheRemainingDelay)
{
    MainEventLoopSetVirtualTime(false);
    // Installed on the real clock with a 1000 s delay; after switching, 999 virtual seconds bring
    // no tick and the next second does.
    Install("timer", 1000.0, 0);
    MainEventLoopSetVirtualTime(true);
    // Reset after the switch so Now measures from the virtual clock.
    start = GetCurrentEventTime();
    MainEventLoopAdvance(999.0);
    EXPECT_TRUE(ticks.empty());
    MainEventLoopAdvance(1.0);
    EXPECT_EQ(ticks.size(), 1u);
}

} // namespace
