#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Every change to a control takes its window's lock: another thread's
// change waits while the window is held, and nested holds by the holder go
// through.
TEST(ControlLockConcurrency, AChangeWaitsForTheThreadThatHoldsTheWindow)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {0, 40}, {100, 100}, false);
    MControl* child = new MControl(&window, "child");
    std::atomic<bool> changed{false};
    std::thread other;
    {
        MSynchronizationGuard hold(window.GetLock(), MERWLock::kWrite);
        child->SetEnabled(false); // nested in the held lock
        other = std::thread([&] {
            child->SetEnabled(true);
            changed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(changed.load());
        EXPECT_FALSE(child->IsEnabled());
    }
    other.join();
    EXPECT_TRUE(changed.load());
    EXPECT_TRUE(child->IsEnabled());
}

}  // namespace
