#pragma once
// A headless editor with the plug-in's meter set built into its window,
// and scripted input to any window the meters open (the settings window,
// the pop-up), delivered with the events the controls post.

#include <vector>

#include "gui/MControl.h"
#include "meters/MPluginMeterSet.h"
#include "tests/gui/controls/BasicControlsWindow.h"

namespace meters_test {

struct MetersEditor {
    // switches runs before the panel is built (which views are on).
    template <class Switches>
    explicit MetersEditor(Switches switches)
    {
        w.window.SetMinimalSize({400, 300});
        switches(set);
        set.InitProcessing(2, 44100, nullptr);
        set.BuildPanel(&w.window, 2);
        w.Show();
    }
    MetersEditor() : MetersEditor([](::MMeters::MPluginMeterSet&) {}) {}
    ~MetersEditor() { set.EditorClosed(); }
    MetersEditor(const MetersEditor&) = delete;
    MetersEditor& operator=(const MetersEditor&) = delete;

    // Queues input at a control's pixel (3, 3) in the window that holds it.
    void Queue(MControl* control, OffscreenInput::Kind kind, uint32_t key = 0)
    {
        MControl* window = control->GetWindow();
        const MRectT<int> frame = w.test.system.GetFrame(window);
        OffscreenInput input;
        input.kind = kind;
        input.window = w.test.system.GetWindowNumber(window);
        input.x = frame.x1 + control->GetOrigin().x + 3;
        input.y = frame.y1 + control->GetOrigin().y + 3;
        input.key = key;
        script.push_back(input);
        target = window;
    }
    void Deliver() { w.test.Deliver(script, target); }
    void ClickIn(MControl* control)
    {
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release})
            Queue(control, kind);
        Deliver();
    }
    void KeyIn(MControl* control, uint32_t key)
    {
        Queue(control, OffscreenInput::Key, key);
        Queue(control, OffscreenInput::KeyRelease, key);
        Deliver();
    }

    basic_test::ControlsWindow w;
    ::MMeters::MPluginMeterSet set;
    std::vector<OffscreenInput> script;
    MControl* target = nullptr;
};

}  // namespace meters_test
