/*
 * Checks that CreateValueControlInEditorMode chooses the control class from the global editor
 * mode. For an integer value of 5 in the range 0 to 10, modes 0, 1 and 2 give a tracker, a knob
 * and a value button, while mode 3 gives no control. Because the editor mode is global MWindows
 * state, each case sets it only around the creation call and then restores the value saved before
 * the loop, so later tests see it unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MTracker.h"
#include "gui/styles/MEditorModeControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueNumber.h"

TEST(EditorModeControls, TheEditorModeChoosesTheValueControl)
{
    struct Case {
        int32_t mode;
        const char* kind;  // null: no control
    };
    const Case cases[] = {{0, "tracker"}, {1, "knob"}, {2, "button"}, {3, nullptr}};
    const int32_t saved = MWindows::GetEditorMode();
    for (const Case& c : cases) {
        // A fresh window setup, value and parent panel per case, so controls created in one case
        // do not affect the next.
        gui_test::TestWindows test;
        MValueInt value(MValueBinding<int>::Own(5), 0, 10);
        MControl panel(nullptr, "panel");
        MWindows::SetEditorMode(c.mode);
        MControl* control = CreateValueControlInEditorMode(&panel, "Gain", "Gain", &value, 0);
        // Restored right after creation, before any assertion can end the iteration early.
        MWindows::SetEditorMode(saved);
        if (!c.kind) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        const std::string kind = c.kind;
        // The class is checked with dynamic_cast rather than by name; any other class leaves
        // rightClass false.
        const bool rightClass = kind == "tracker" ? dynamic_cast<MTracker*>(control) != nullptr
                                : kind == "knob"  ? dynamic_cast<MKnob*>(control) != nullptr
                                                  : dynamic_cast<MValueButton*>(control) != nullptr;
        EXPECT_TRUE(rightClass) << c.mode;
    }
}
