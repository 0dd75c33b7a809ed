#pragma once

// A shown offscreen window for the basic controls' tests: controls placed
// at fixed spots, scripted input in screen coordinates, posted events run
// after the script, and the virtual clock for timers.

#include <string>
#include <vector>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "tests/support/gui/NotifyCounter.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace basic_test {

struct ControlsWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    std::vector<OffscreenInput> script;

    ControlsWindow() { window.InitAsWindow(nullptr, "", 0, {100, 100}, {300, 200}, false); }

    // Places a control at a fixed spot and size (window coordinates when it
    // is a direct child).
    template <class T>
    T* Place(T* control, MVector2DT<int> at, MVector2DT<int> size)
    {
        gui_test::PlaceFixed(control, at, size);
        return control;
    }
    // Lays the window out and shows it; a tick and a paint clear what the
    // first layout invalidated.
    void Show()
    {
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        Queue(Kind(OffscreenInput::Activate));
        Run();
        Settle();
    }
    void Settle()
    {
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
    static OffscreenInput Kind(OffscreenInput::Kind kind)
    {
        OffscreenInput input;
        input.kind = kind;
        return input;
    }
    // The screen point of a control's pixel.
    MVector2DT<int> At(MControl* control, int32_t dx, int32_t dy)
    {
        const MRectT<int> frame = test.system.GetFrame(&window);
        return {frame.x1 + control->GetOrigin().x + dx, frame.y1 + control->GetOrigin().y + dy};
    }
    void Queue(OffscreenInput input)
    {
        input.window = test.system.GetWindowNumber(&window);
        if (input.kind != OffscreenInput::Move && input.x == 0 && input.y == 0 && !script.empty()) {
            input.x = script.back().x;
            input.y = script.back().y;
        }
        script.push_back(input);
    }
    void Move(MControl* control, int32_t dx = 2, int32_t dy = 2)
    {
        OffscreenInput input = Kind(OffscreenInput::Move);
        const MVector2DT<int> point = At(control, dx, dy);
        input.x = point.x;
        input.y = point.y;
        Queue(input);
    }
    void Press(MControl* control, int32_t dx = 2, int32_t dy = 2)
    {
        Move(control, dx, dy);
        Queue(Kind(OffscreenInput::Press));
    }
    void Release() { Queue(Kind(OffscreenInput::Release)); }
    void Click(MControl* control, int32_t dx = 2, int32_t dy = 2)
    {
        Press(control, dx, dy);
        Release();
    }
    void Key(uint32_t key, bool release = true)
    {
        OffscreenInput input = Kind(OffscreenInput::Key);
        input.key = key;
        Queue(input);
        if (release) {
            input.kind = OffscreenInput::KeyRelease;
            Queue(input);
        }
    }
    void Wheel(MControl* control, double lines)
    {
        Move(control);
        OffscreenInput input = Kind(OffscreenInput::Wheel);
        input.wheel = lines;
        Queue(input);
    }
    // Delivers the script, then the posted events (click events, OnChange).
    void Run()
    {
        test.Deliver(script, &window);
    }
};

using NotifyCounter = gui_test::NotifyCounter;

} // namespace basic_test
