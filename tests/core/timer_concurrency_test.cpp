#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/MException.h"
#include "core/MProcessLocks.h"
#include "core/MString.h"
#include "core/MTimer.h"
#include "platform/carbon/EventLoop.h"

namespace {

int gTimerReports = 0;

void TimerCountReport(const MString&)
{
    ++gTimerReports;
}

struct ModuleTimer : MTimer {
    void OnTimer() override { MRunModuleTick(*this); }
};

struct TickCounter : MEventTarget {
    void OnTick(MOnNotifyParams*) { ++ticks; }
    int ticks = 0;
};

// While another thread holds the module-timer lock, the module's tick gives
// up after its 10 ms wait ("Could not acquire lock.", dropped at the tick)
// and the next tick runs as usual.
TEST(ModuleTickConcurrency, BusyLockSkipsTheTickQuietly)
{
    MainEventLoopSetVirtualTime(true);
    const MDebugReportHook previous = SetDebugReportHook(&TimerCountReport);
    TickCounter counter;
    ModuleTimer module;
    module.OnTick.AddHandler(&counter, &TickCounter::OnTick);
    module.Start(25);

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        MLockGuard guard(MGetModuleTimerLock());
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
    });
    while (!held.load())
        std::this_thread::yield();
    MainEventLoopAdvance(0.025);
    EXPECT_EQ(counter.ticks, 0);
    release.store(true);
    holder.join();
    MainEventLoopAdvance(0.025);
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(gTimerReports, 0);

    module.Stop();
    SetDebugReportHook(previous);
    MainEventLoopSetVirtualTime(false);
}

} // namespace
