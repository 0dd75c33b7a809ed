/*
 * Checks OnMeterResetClick against a recording target that counts single-view resets and all-view
 * refreshes. Each case varies three things: whether the button's window is shown as a native
 * window, which modifiers the test display reports, and whether the view belongs to a meters
 * collection. Ctrl in a shown window, or a view outside any collection, resets only that view.
 * Every other case refreshes all meter views instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MMeterReset.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// inCollection answers HasMetersCollection, and the two counters record which reset the click
// chose.
struct RecordingMeterView : MMeterResetTarget {
    bool inCollection = true;
    int viewResets = 0;
    int allResets = 0;
    void ResetView() override { ++viewResets; }
    bool HasMetersCollection() override { return inCollection; }
    void RefreshMeterViews() override { ++allResets; }
};

}  // namespace

TEST(MeterResetClick, CtrlInATopLevelWindowOrNoCollectionResetsOnlyTheView)
{
    struct Case {
        const char* what;
        bool shown;  // the window has its native window
        uint8_t modifiers;
        bool inCollection;
        int viewResets, allResets;
    };
    // kModCommand is the modifier the cases call Ctrl; Shift alone counts as a plain click.
    const Case cases[] = {
        {"plain click", true, 0, true, 0, 1},
        {"Ctrl in a top-level window", true, kModCommand, true, 1, 0},
        {"Ctrl outside any window", false, kModCommand, true, 0, 1},
        {"Shift is not Ctrl", true, kModShift, true, 0, 1},
        {"a view outside any collection", true, 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows windows;
        auto window = std::make_unique<MControl>(nullptr, "meters");
        MButton* reset = new MButton(window.get(), "Reset");
        // Unshown cases leave the window without its native window, so Ctrl there falls back to
        // refreshing all views.
        if (c.shown) {
            window->InitAsWindow(nullptr, "", 0, {10, 10}, {200, 60}, false);
            window->Show();
        }
        windows.system.GetDisplay().SetButtonsAndModifiers(c.modifiers);
        RecordingMeterView view;
        view.inCollection = c.inCollection;
        OnMeterResetClick(reset, view);
        EXPECT_EQ(view.viewResets, c.viewResets) << c.what;
        EXPECT_EQ(view.allResets, c.allResets) << c.what;
        // Modifiers are cleared after each case so the next one starts with none held.
        windows.system.GetDisplay().SetButtonsAndModifiers(0);
    }
}
