#pragma once

// A 1,000 x 700 window of 300 labelled knobs (20 columns, 15 rows) on the
// offscreen window system, for the repaint of one knob's change: the test
// counts native invalidations per tick, the benchmark times the repaint.
// PaintTreeBare paints a control tree into one surface without a renderer,
// the reference of the headless repaint.

#include <vector>

#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/controls/MKnob.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueNumber.h"

namespace gui_test {

// Each shown control, parents first, through an offset view over the one
// drawer of the surface, as the window would show it.
inline void PaintTreeBare(MControl* control, MDrawer& target)
{
    if (!control->IsShown())
        return;
    MDrawerUsingStyle<MDrawer> view(control, control->GetStyle());
    view.SetInner(&target);
    view.SetOrigin(control->GetOrigin());
    view.SetSizeOverride(control->GetCurrentSize());
    view.SetClipRect(control->GetVisibleRect());
    control->PaintWithBackground(&view);
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        PaintTreeBare(control->GetChild(i), target);
}

struct KnobGridWindow {
    static constexpr int32_t kColumns = 20;
    static constexpr int32_t kRows = 15;

    TestWindows test;
    MControl window{nullptr, "knobs"};
    std::vector<MKnob*> knobs;

    KnobGridWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {0, 30}, {1000, 700}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        for (int32_t row = 0; row < kRows; ++row)
            for (int32_t column = 0; column < kColumns; ++column) {
                auto* value = new MValueInt(MValueBinding<int>::Own(50), 0, 100);
                auto* knob = new MKnob(&window, MString(), value, MControlValue::kOwnsValue);
                knob->SetLabel(MContent::FromText("Gain"));
                PlaceFixed(knob, {column * 50, row * 46}, {48, 44});
                knobs.push_back(knob);
            }
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        Tick();
        test.system.Paint(&window);
    }
    // The window manager's 25 ms tick: the dirty region goes to the window system.
    void Tick() { test.windows.OnTimer(); }
    void Paint() { test.system.Paint(&window); }
    int32_t Invalidations() { return test.system.GetInvalidationCount(&window); }
};

}  // namespace gui_test
