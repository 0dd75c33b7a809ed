#pragma once
// Helpers of the tab set, splitter, axis, grid and piano tests: a drawer of
// the test style over a bitmap, UTF-8 texts, and a window with one control
// placed at a fixed size.

#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "core/MEvent.h"
#include "tests/support/gui/TestStyle.h"
#include "tests/support/gui/TestWindows.h"

namespace panes_test {

using gui_test::Utf8;

// The test style's drawer over a bitmap.
struct StyleDrawing {
    explicit StyleDrawing(MVector2DT<int> size = {400, 200}) : bitmap(size) { drawer.SetTarget(&bitmap); }
    gui_test::TestStyle style;
    MBitmap bitmap;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, &style};

    int32_t Width(const MContent& content)
    {
        int32_t width = 0, height = 0;
        GetContentExtent(content, drawer, width, height);
        return width;
    }
    int32_t Height(const MContent& content)
    {
        int32_t width = 0, height = 0;
        GetContentExtent(content, drawer, width, height);
        return height;
    }
};

// Placed at a fixed position and size: neither the style nor the content
// sizes the control.
inline void PlaceAt(MControl* control, MVector2DT<int> at, MVector2DT<int> size)
{
    control->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    control->SetFlag(MControlFlag::StyleSize, false);
    control->SetMinimalSize(size);
    control->SetPosition(at);
    control->StoreSize(size);
}

// A shown window on the offscreen window system with scripted input: each
// call queues a platform event at a point of a control (its coordinates),
// Run delivers them and then the posted events.
struct ScriptedWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    std::vector<OffscreenInput> script;

    explicit ScriptedWindow(MVector2DT<int> size = {400, 300})
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, size, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
    }
    // Lays the window out and shows it (after the controls are made).
    void Show()
    {
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        Queue(OffscreenInput::Activate, {0, 0});
        Run();
    }
    MVector2DT<int> At(MControl* control, MVector2DT<int> point)
    {
        const MRectT<int> frame = test.system.GetFrame(&window);
        return {frame.x1 + control->GetOrigin().x + point.x, frame.y1 + control->GetOrigin().y + point.y};
    }
    OffscreenInput& Queue(OffscreenInput::Kind kind, MVector2DT<int> screen)
    {
        OffscreenInput input;
        input.kind = kind;
        input.window = test.system.GetWindowNumber(&window);
        input.x = screen.x;
        input.y = screen.y;
        script.push_back(input);
        return script.back();
    }
    void Move(MControl* control, MVector2DT<int> point) { Queue(OffscreenInput::Move, At(control, point)); }
    void Press(MControl* control, MVector2DT<int> point, int32_t button = 0, uint8_t modifiers = 0)
    {
        Move(control, point);
        OffscreenInput& input = Queue(OffscreenInput::Press, At(control, point));
        input.button = button;
        input.modifiers = modifiers;
    }
    void Release(MControl* control, MVector2DT<int> point, int32_t button = 0)
    {
        Queue(OffscreenInput::Release, At(control, point)).button = button;
    }
    void Click(MControl* control, MVector2DT<int> point, int32_t button = 0, uint8_t modifiers = 0)
    {
        Press(control, point, button, modifiers);
        Release(control, point, button);
    }
    void Wheel(MControl* control, MVector2DT<int> point, double lines)
    {
        Move(control, point);
        Queue(OffscreenInput::Wheel, At(control, point)).wheel = lines;
    }
    void Key(MControl* control, uint32_t key)
    {
        Queue(OffscreenInput::Key, At(control, {1, 1})).key = key;
        Queue(OffscreenInput::KeyRelease, At(control, {1, 1})).key = key;
    }
    void Run()
    {
        test.Deliver(script, &window);
    }
};

// Counts a control's OnChange events.
struct ChangeCounter : MEventTarget {
    explicit ChangeCounter(MControl* control) { control->OnChange.AddHandler(this, &ChangeCounter::Changed); }
    void Changed(MOnNotifyParams*) { ++changes; }
    int32_t changes = 0;
};

// Finding controls (keyboard, graphs): the first control below root with
// the id, depth first; null when there is none.
inline MControl* FindById(MControl* root, const char* id)
{
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        MControl* child = root->GetChild(i);
        if (child->GetId() == id)
            return child;
        if (MControl* found = FindById(child, id))
            return found;
    }
    return nullptr;
}

} // namespace panes_test
