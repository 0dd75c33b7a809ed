/*
 * Runs the GUI list and the audio path at once on one controller assignment. A second thread keeps
 * sending controller 7 values through ProcessControllerAssignments while the main thread toggles
 * the first row's check 2000 times. The test then expects that even count to leave the assignment
 * off.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/lists/MControllerListBox.h"
#include "modulation/MMIDIControllers.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

class ControllerListToggling : public engine_test::EngineTest {};

// The audio thread applies an assignment while the GUI switches it on and
// off through the list: the "Enabled" byte is the only thing they share.
TEST_F(ControllerListToggling, AudioThreadReadsEnabledWhileTheListToggles)
{
    auto plugin = MakeWithControllers(2, 0);
    MMIDIControllers& controllers = *EngineOf(*plugin).controllers;
    gui_test::TestWindows windows;
    MControl window(nullptr, "midi");
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
    auto* list = new MControllerListBox(&window, "Controllers");
    list->SetSource(&controllers);
    MControllerAssignment& assignment = *controllers.assignments[0];
    assignment.channel = 0;
    assignment.controller = 7;

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread audio([&] {
        double value = 0;
        while (!done.load()) {
            controllers.ProcessControllerAssignments(1, 7, value);
            value = value > 0.5 ? 0.1 : value + 0.2;
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
        list->ToggleItemCheck(0, false);
    // The audio thread must have made at least 100 calls before it is stopped, so its reads
    // overlap or follow the toggling; the wait has no time limit.
    while (reads.load() < 100)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_FALSE(assignment.IsEnabled()) << "an even count of toggles";
}

} // namespace
