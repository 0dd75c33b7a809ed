/*
 * Tests MTimer on the main event loop's virtual clock, where Advance moves time by a given number
 * of milliseconds and fires every tick due on the way. Start(period) registers a timer with the
 * loop, and Start again replaces that registration; Stop and destruction unregister it. Each tick
 * calls OnTimer, whose base version fires OnTick with the timer as sender. TimerTest switches
 * virtual time on, demands an empty loop before and after each test, and routes debug reports into
 * gReports. LoggingTimer writes name@millisecond entries into a shared TickLog, so a test compares
 * the whole order of ticks at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MProcessLocks.h"
#include "core/MString.h"
#include "core/MTimer.h"
#include "platform/carbon/EventLoop.h"

namespace {

std::vector<std::string> gReports;

// Built one character at a time into a std::string so reports compare directly against string
// literals.
void CollectReport(const MString& text)
{
    std::string narrow;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        narrow += static_cast<char>(text.GetChar(i));
    gReports.push_back(narrow);
}

EventTime gStart = 0;

// Milliseconds since the test began, on the loop's clock.
long long NowMs()
{
    // Rounded because the loop's time is floating seconds: a tick at 0.025 s can come back as
    // 24.999... ms, which truncation would turn into 24.
    return std::llround((GetCurrentEventTime() - gStart) * 1000.0);
}

// Every test runs on the virtual clock, from a loop with no timers.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainEventLoopSetVirtualTime(true);
        // ASSERT stops the test if an earlier test left a timer registered, since its ticks would
        // land in this test's log.
        ASSERT_EQ(MainEventLoopTimerCount(), 0);
        gStart = GetCurrentEventTime();
        gReports.clear();
        previousHook = SetDebugReportHook(&CollectReport);
    }
    void TearDown() override
    {
        SetDebugReportHook(previousHook);
        EXPECT_EQ(MainEventLoopTimerCount(), 0) << "a timer outlived its test";
        MainEventLoopSetVirtualTime(false);
    }
    // Milliseconds to the loop's seconds: Advance(25) moves 0.025.
    static void Advance(int milliseconds) { MainEventLoopAdvance(milliseconds * 0.001); }

    MDebugReportHook previousHook = nullptr;
};

// A timer that notes the time of each tick, then runs a given action.
struct TickLog {
    std::vector<std::string> entries;
};

class LoggingTimer : public MTimer {
public:
    LoggingTimer(TickLog* log, std::string name) : log(log), name(std::move(name)) {}
    void OnTimer() override
    {
        log->entries.push_back(name + "@" + std::to_string(NowMs()));
        ++ticks;
        // action runs last, so it may stop or delete this timer after the entry and the count are
        // recorded.
        if (action)
            action(*this);
    }

    TickLog* log;
    std::string name;
    int ticks = 0;
    std::function<void(LoggingTimer&)> action;
};

TEST_F(TimerTest, TimersTickInDueOrderAtTheirPeriods)
{
    struct Case {
        const char* name;
        int period;
    };
    // Up to 100 ms, a ticks at 25, 50, 75 and 100, b at 40 and 80, and c at 100: seven entries.
    const Case cases[] = {{"a", 25}, {"b", 40}, {"c", 100}};
    TickLog log;
    std::vector<std::unique_ptr<LoggingTimer>> timers;
    for (const Case& c : cases) {
        timers.push_back(std::make_unique<LoggingTimer>(&log, c.name));
        timers.back()->Start(c.period);
    }
    Advance(100);
    // Ties come in the order the ticks were scheduled: c's at its start, a's
    // at its tick at 75.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"a@25", "b@40", "a@50", "a@75", "b@80", "c@100", "a@100"}));
}

TEST_F(TimerTest, RestartReplacesThePeriod)
{
    TickLog log;
    LoggingTimer timer(&log, "t");
    timer.Start(25);
    Advance(60);
    timer.Start(100); // first tick one new period after the restart
    Advance(250);
    // From 60, the new 100 ms period gives ticks at 160 and 260; the next, at 360, lies past the
    // 310 reached.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"t@25", "t@50", "t@160", "t@260"}));
    // Restarting reuses the one registration rather than adding a second.
    EXPECT_EQ(MainEventLoopTimerCount(), 1);
}

TEST_F(TimerTest, StopAndDestructionRemoveTheTimer)
{
    TickLog log;
    {
        LoggingTimer timer(&log, "t");
        timer.Stop(); // stopped already: nothing
        EXPECT_FALSE(timer.IsRunning());
        timer.Start(10);
        EXPECT_TRUE(timer.IsRunning());
        Advance(10);
        // Stopped right after its tick at 10, so nothing follows until the restart at 60, and the
        // scope ends before that restart can tick.
        timer.Stop();
        EXPECT_FALSE(timer.IsRunning());
        Advance(50);
        timer.Start(10);
        EXPECT_EQ(MainEventLoopTimerCount(), 1);
    }
    // Destruction unregistered the still-running timer.
    EXPECT_EQ(MainEventLoopTimerCount(), 0);
    Advance(50); // nothing reaches the destroyed timer
    EXPECT_EQ(log.entries, (std::vector<std::string>{"t@10"}));
}

TEST_F(TimerTest, PeriodZeroTicksOnce)
{
    TickLog log;
    LoggingTimer timer(&log, "t");
    // Period 0 ticks once at the start time and is not rescheduled; the later 100 ms bring
    // nothing.
    timer.Start(0);
    Advance(0);
    Advance(100);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"t@0"}));
}

TEST_F(TimerTest, TicksMayStopTimersTheirOwnIncluded)
{
    TickLog log;
    LoggingTimer self(&log, "self");
    LoggingTimer victim(&log, "victim");
    LoggingTimer killer(&log, "killer");
    self.action = [](LoggingTimer& timer) {
        if (timer.ticks == 2)
            timer.Stop();
    };
    killer.action = [&victim](LoggingTimer&) { victim.Stop(); };
    self.Start(10);
    killer.Start(15);
    victim.Start(15); // due together with killer, but started after it
    Advance(50);
    // self stops at its second tick (20); killer's tick at 15 stops victim before victim's own
    // tick at 15, so victim never logs; killer goes on at 30 and 45.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"self@10", "killer@15", "self@20", "killer@30", "killer@45"}));
    killer.Stop();
}

TEST_F(TimerTest, TimerDestroyedInItsOwnTick)
{
    TickLog log;
    auto* doomed = new LoggingTimer(&log, "doomed");
    // The loop must not touch the timer after this tick; the single entry and TearDown's empty
    // count show the destructor unregistered it mid-tick.
    doomed->action = [](LoggingTimer& timer) { delete &timer; };
    doomed->Start(10);
    Advance(50);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"doomed@10"}));
}

TEST_F(TimerTest, ExceptionsInATickAreCaughtThere)
{
    struct Case {
        const char* name;
        void (*thrower)();
        std::vector<std::string> reports;
    };
    // An MException thrown in a tick is caught without a report; any other exception yields one
    // report naming MTimer::OnTimer. Either way the timer keeps ticking.
    const Case cases[] = {
        {"MException", [] { throw MException("", "Failed.", 0); }, {}},
        {"other", [] { throw std::runtime_error("bad"); }, {"SYSTEM EXCEPTION! MTimer::OnTimer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReports.clear();
        TickLog log;
        LoggingTimer timer(&log, "t");
        timer.action = [&c](LoggingTimer&) { c.thrower(); };
        timer.Start(10);
        Advance(20);
        EXPECT_EQ(timer.ticks, 2) << "the timer keeps ticking";
        std::vector<std::string> expected;
        // Ticks at 10 and 20, so each case expects its reports twice.
        for (int i = 0; i < 2; ++i)
            expected.insert(expected.end(), c.reports.begin(), c.reports.end());
        EXPECT_EQ(gReports, expected);
    }
}

struct TickCounter : MEventTarget {
    void OnTick(MOnNotifyParams* params)
    {
        senders.push_back(params->sender);
        processors.push_back(params->processor);
    }
    std::vector<void*> senders;
    std::vector<MEventProcessor*> processors;
};

TEST_F(TimerTest, BaseTimerFiresOnTickWithItselfAsSender)
{
    TickCounter counter;
    MTimer timer;
    timer.Start(25);
    Advance(25); // no handler yet: nothing happens
    timer.OnTick.AddHandler(&counter, &TickCounter::OnTick);
    Advance(50);
    // Only the ticks at 50 and 75 reach the handler, each with the timer as sender and no
    // processor.
    EXPECT_EQ(counter.senders, (std::vector<void*>{&timer, &timer}));
    EXPECT_EQ(counter.processors, (std::vector<MEventProcessor*>{nullptr, nullptr}));
}

// The module's tick: its own OnTick first, then the deferred queue, then
// the window step.
class ModuleTimer : public MTimer {
public:
    // StepWindows gets this timer back through the context pointer, since a plain function pointer
    // cannot capture it.
    void OnTimer() override { MRunModuleTick(*this, &StepWindows, this); }
    static void StepWindows(void* context) { static_cast<ModuleTimer*>(context)->order->push_back("windows"); }
    std::vector<std::string>* order = nullptr;
};

struct OrderTarget : MEventTarget {
    void OnTick(MOnNotifyParams*) { order->push_back("tick"); }
    void OnPosted(MOnNotifyParams*) { order->push_back("posted"); }
    std::vector<std::string>* order = nullptr;
};

TEST_F(TimerTest, ModuleTickFiresThenProcessesThenStepsWindows)
{
    std::vector<std::string> order;
    OrderTarget target;
    target.order = &order;
    ModuleTimer module;
    module.order = &order;
    module.OnTick.AddHandler(&target, &OrderTarget::OnTick);
    MOnNotifyEvent posted;
    posted.AddHandler(&target, &OrderTarget::OnPosted);
    // Posted before the module starts, so the first tick finds it queued and handles it between
    // OnTick and the window step.
    posted.Post(MGetGlobalEventProcessor(), MOnNotifyParams());
    module.Start(25);
    Advance(25);
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "posted", "windows"}));
    // The tick drained the global queue.
    EXPECT_EQ(MGetGlobalEventProcessor()->GetPendingCount(), 0);
}

} // namespace
