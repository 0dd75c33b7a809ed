#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// An unnamed control's id text is made on its first read; two threads
// reading it first at the same time both get its one text.
TEST(ControlIdConcurrency, FirstReadsOnTwoThreadsAgree)
{
    MControl root(nullptr, "root");
    std::vector<MControl*> controls;
    for (int32_t i = 0; i < 2000; ++i)
        controls.push_back(new MControl(&root, ""));
    std::atomic<int32_t> ready{0};
    // The texts are read, not copied: a string's reference count is not
    // shared between threads.
    std::vector<int64_t> seen[2];
    auto read = [&](int32_t side) {
        ++ready;
        while (ready.load() < 2) {
        }
        for (MControl* control : controls)
            seen[side].push_back(control->GetId().ToInteger(10));
    };
    std::thread other(read, 1);
    read(0);
    other.join();
    const int64_t first = controls[0]->GetId().ToInteger(10);
    for (size_t i = 0; i < controls.size(); ++i) {
        ASSERT_EQ(seen[0][i], first + static_cast<int64_t>(i)) << i;
        ASSERT_EQ(seen[1][i], seen[0][i]) << i;
    }
}

}  // namespace
