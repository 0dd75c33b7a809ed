#pragma once
// The product's editor opened through the VST 2 adapter (linked in) on the
// headless window system, as the editor's window tests drive it: a screen
// of a size, the style a user chose in the style settings, and a user's
// pointer and keys through the window system's input.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "editor/MEditorWindow.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MControl.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/styles/MTexturedStyle.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"

namespace headless_editor {

// The first control of the id under a control, itself included.
inline MControl* Find(MControl& under, const char* id)
{
    if (under.GetId() == MString(id))
        return &under;
    for (int32_t i = 0; i < under.GetChildCount(); ++i)
        if (MControl* found = Find(*under.GetChild(i), id))
            return found;
    return nullptr;
}

// A button of the style's own caption bar of a window ("Help", "Close").
inline MControl* StyleCaptionControl(MControl& window, const char* id)
{
    auto* style = dynamic_cast<MTexturedStyle*>(window.GetStyle());
    MControl* bar = style ? style->GetCaptionPanel(&window) : nullptr;
    return bar ? Find(*bar, id) : nullptr;
}

// Input for a window, as the window system delivers it, then the deferred
// events it posted.
inline void Deliver(MControl& window, std::vector<OffscreenInput> inputs)
{
    auto* system = dynamic_cast<MWindowSystemOffscreen*>(window.GetWindowSystem());
    ASSERT_NE(system, nullptr);
    for (OffscreenInput input : inputs) {
        input.window = system->GetWindowNumber(&window);
        system->GetDisplay().PostInput(input);
    }
    system->ProcessEvents(&window);
    MGetGlobalEventProcessor()->ProcessEvents();
}

// A user's pointer at a point of a control (its own coordinates), on its
// window: moved there, then the buttons.
inline void Pointer(MControl* control, MVector2DT<int> at, std::initializer_list<OffscreenInput::Kind> kinds)
{
    ASSERT_NE(control, nullptr);
    MControl* window = control->GetWindow();
    auto* system = dynamic_cast<MWindowSystemOffscreen*>(window->GetWindowSystem());
    ASSERT_NE(system, nullptr);
    const MRectT<int> frame = system->GetFrame(window);
    std::vector<OffscreenInput> inputs;
    for (OffscreenInput::Kind kind : kinds) {
        OffscreenInput input;
        input.kind = kind;
        input.x = frame.x1 + control->GetOrigin().x + at.x;
        input.y = frame.y1 + control->GetOrigin().y + at.y;
        inputs.push_back(input);
    }
    Deliver(*window, inputs);
}

// A user's click in the middle of a control.
inline void ClickOn(MControl* control)
{
    ASSERT_NE(control, nullptr);
    const MVector2DT<int> size = control->GetCurrentSize();
    Pointer(control, {size.x / 2, size.y / 2}, {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release});
}

// The product made through the adapter, its window manager on a headless
// screen of the size, and the style a user chose in the style settings
// (none: settings that name no style, so the screen's size chooses; either
// way not a first start); OpenEditor opens the editor as a host does.
class EditorHost {
public:
    void Start(int32_t screenWidth, int32_t screenHeight, const char* style)
    {
        adapter = host_test::NewLinkedKestrune();
        effect = adapter->getAeffect();
        host_test::Call(effect, Vst2::effOpen);
        plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->InitializeMWindows());
        auto* system = dynamic_cast<MWindowSystemOffscreen*>(MWindows::Get()->GetWindowSystem());
        ASSERT_NE(system, nullptr);
        const OffscreenRect whole{0, 0, screenWidth - 1, screenHeight - 1};
        system->GetDisplay().SetScreens({OffscreenScreen{whole, whole}});
        const std::filesystem::path settings(
            ToUTF8(MWindows::Get()->GetStyleSettingsPath(MWindows::kSettingsBySwitch)));
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << gui_test::StyleSettingsChoosing(style);
        MWindows::Get()->LoadStyle(nullptr);
    }
    // The rectangle the host asks for first, then the editor opened in its
    // window and idled once.
    void OpenEditor(Vst2::ERect** asked = nullptr)
    {
        Vst2::ERect* rect = nullptr;
        ASSERT_NE(host_test::Call(effect, Vst2::effEditGetRect, &rect), 0);
        if (asked)
            *asked = rect;
        ASSERT_EQ(host_test::Call(effect, Vst2::effEditOpen, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
        host_test::Call(effect, Vst2::effEditIdle);
    }
    void Close()
    {
        if (!effect)
            return;
        host_test::Call(effect, Vst2::effEditClose);
        host_test::Call(effect, Vst2::effClose);
        effect = nullptr;
    }

    MControl& Root() const { return dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetRoot(); }
    MVantrelEditorCompanion& Companion() const { return MVantrelEditorCompanion::Of(*plugin); }

    Vst2::MAudioPluginVSTAdapter* adapter = nullptr;
    Vst2::AEffect* effect = nullptr;
    MVantrelAudioEffectPlugin* plugin = nullptr;
};

}  // namespace headless_editor
