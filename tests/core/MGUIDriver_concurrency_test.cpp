// The GUI driver's timer thread against host calls into the editor: GUI
// state touched by both is only ever touched under the one GUI lock, and a
// host call that holds the lock may end the thread without a deadlock.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"

namespace {

// GUI state with no lock of its own: the GUI lock must guard it.
struct GUIDriverTestState {
    long value = 0;
    std::atomic<int> pumps{0};
};

void GUIDriverTestPump(void* context)
{
    auto* state = static_cast<GUIDriverTestState*>(context);
    ++state->value;
    ++state->pumps;
}

TEST(GUIDriverConcurrency, PumpsAndHostCallsNeverOverlapAndReleaseUnderTheLockEndsTheThread)
{
    GUIDriverTestState state;
    MGUIDriver::Install(GUIDriverTestPump, &state, -1);
    MGUIDriver::AcquireThread();
    for (int i = 0; i < 400 && state.pumps.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(state.pumps.load(), 2);
    // Host calls meanwhile, each touching the same state under the lock.
    for (int call = 0; call < 200; ++call) {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        state.value += 2;
    }
    // The editor closes from a host call that holds the GUI lock.
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        MGUIDriver::ReleaseThread();
    }
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    const int pumps = state.pumps.load();
    EXPECT_EQ(state.value, pumps + 400);
    MGUIDriver::Uninstall(&state);
    // Without a pump nothing runs.
    MGUIDriver::RunPump();
    EXPECT_EQ(state.pumps.load(), pumps);
}

TEST(GUIDriverConcurrency, TwoEditorsShareOneThreadThatEndsWithTheLast)
{
    GUIDriverTestState state;
    MGUIDriver::Install(GUIDriverTestPump, &state, -1);
    std::thread first([] { MGUIDriver::AcquireThread(); });
    std::thread second([] { MGUIDriver::AcquireThread(); });
    first.join();
    second.join();
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    MGUIDriver::ReleaseThread();
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    MGUIDriver::ReleaseThread();
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    MGUIDriver::Uninstall(&state);
}

}  // namespace
