#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "tests/support/gui/TestWindows.h"

namespace {

class CountingControl : public MControl {
public:
    using MControl::MControl;
    void Paint(MDrawer*) override { ++paints; }
    int32_t paints = 0;
};

// Another thread asks for repaints while the GUI thread pumps, resizes the
// control and finally destroys it: the asking thread reads no geometry, and
// after the control is gone its invalidator is inactive.
TEST(ControlInvalidatorConcurrency, AnotherThreadInvalidatesWhileTheGUIThreadPumps)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {0, 40}, {100, 100}, false);
    auto* control = new CountingControl(&window, "c");
    control->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    control->SetFlag(MControlFlag::StyleSize, false);
    control->SetMinimalSize({40, 40});
    control->StoreSize({40, 40});
    window.PrepareWindowForDisplay();
    MControlInvalidator invalidator(control);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> asked{0};
    std::thread other([&] {
        while (!stop.load()) {
            invalidator.InvalidateAll();
            asked.fetch_add(1);
            std::this_thread::yield();
        }
    });
    while (asked.load() == 0)
        std::this_thread::yield();
    // Bounded by time, not by ticks: on a loaded machine the other thread may
    // not run at all during many cheap ticks. A request that never becomes a
    // repaint fails below after 10 s instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int32_t tick = 0; tick < 200 || (control->paints < 5 && std::chrono::steady_clock::now() < deadline);
         ++tick) {
        control->StoreSize({30 + tick % 10, 40});
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
    const int32_t paintsBefore = control->paints;
    delete control;
    for (int32_t tick = 0; tick < 20; ++tick) {
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
    stop = true;
    other.join();
    EXPECT_GE(paintsBefore, 5) << "the requests were turned into repaints";
    EXPECT_EQ(invalidator.GetControl(), nullptr);
}

}  // namespace
