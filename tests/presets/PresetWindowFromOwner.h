#pragma once
// A preset manager's window as its owner's user reaches it: the owner's own
// presets button (or menu entry) opens the window of the manager's standard
// view on the window system in use, and a preset loaded in that window
// reaches the owner and repaints the owner's window. No test view is
// installed anywhere on the way.

#include "core/MEvent.h"
#include "gui/MCaptionButton.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlContent.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAdapter.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetStandardView.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/gui/ModalScript.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace presettest {

// One owner as the product or the framework builds it: the control whose
// caption bar holds its presets button, and a change of its settings.
struct PresetOwner {
    MControl* bar = nullptr;
    std::function<void()> change;
    // What the user clicks for the window; the presets button when empty.
    std::function<void()> open;
};

// The plug-in's editor shown in a host's view as a host opens it, so that
// it is painted and refreshed as on a screen.
inline void ShowEditorAsAHostDoes(MAudioPlugin& plugin)
{
    plugin.PrepareEditorWindow();
    MAudioPluginEditor* editor = plugin.GetEditor();
    ASSERT_NE(editor, nullptr);
    editor->AttachToHostView(reinterpret_cast<void*>(uintptr_t(0x3a00007)));
    plugin.SetEditorShown(true);
    editor->Show();
    MGetGlobalEventProcessor()->ProcessEvents();
}

inline MCaptionButton* CaptionButtonNamed(MControl& bar, const char* name)
{
    for (int32_t i = 0; i < bar.GetCaptionButtonCount(); ++i)
        if (bar.GetCaptionButton(i)->GetName() == MString(name))
            return bar.GetCaptionButton(i);
    return nullptr;
}

inline MCaptionButton* PresetsButtonOf(MControl& bar)
{
    return CaptionButtonNamed(bar, "PresetsButton");
}

// The text of the newest window when it is a message box, else empty.
inline std::string ShownMessageBoxText()
{
    const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
    auto* box = windows.GetCount() > 0 ? dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]) : nullptr;
    auto* info = box ? dynamic_cast<MControlContent*>(box->GetInfo()) : nullptr;
    return info ? ToUTF8(info->GetContent().GetText()) : std::string();
}

// Without a current preset the bar's save button says so in an error box
// over the owner (the bar has the button while the word list exists).
inline void ExpectSaveWithoutAPresetShowsTheError(const char* kind, MControl& bar)
{
    MCaptionButton* save = CaptionButtonNamed(bar, "PresetSave");
    ASSERT_NE(save, nullptr) << kind << ": no save button";
    std::string shown;
    gui_test::DuringModalRun script([&] { shown = ShownMessageBoxText(); });
    save->Click(bar.GetWindow(), false);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(script.HasRun()) << kind << ": no error box";
    EXPECT_EQ(shown, "No preset is selected.") << kind;
}

template <class Control>
Control* FindControlById(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (auto* found = dynamic_cast<Control*>(child); found && ToUTF8(child->GetId()) == id)
            return found;
        if (Control* deeper = FindControlById<Control>(*child, id))
            return deeper;
    }
    return nullptr;
}

inline std::vector<MPresetWindow*> OpenPresetWindows()
{
    std::vector<MPresetWindow*> windows;
    const MPointerList<MControl>& all = MWindows::Get()->GetWindows();
    for (int32_t i = 0; i < all.GetCount(); ++i)
        if (auto* window = dynamic_cast<MPresetWindow*>(all[i]))
            windows.push_back(window);
    return windows;
}

inline void ClosePresetWindows()
{
    for (MPresetWindow* window : OpenPresetWindows())
        window->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
}

// The owner's settings as a preset holds them, without the record of the
// current preset that some owners store with them.
inline std::string OwnerSettings(MPresetManagerBase& manager)
{
    MXMLItem settings;
    settings.name = "preset";
    EXPECT_TRUE(manager.SaveOwnerPreset(settings, 0, nullptr, true));
    settings.RemoveAttribute("CurrentPresetID");
    settings.RemoveAttribute("CurrentPresetName");
    return WriteText(settings, true);
}

inline MXMLItem* PresetNamed(MPresetManagerBase& manager, const char* name)
{
    MXMLItem* found = nullptr;
    MXMLTreeIterator walk(&manager.GetPresets());
    while (MXMLItem* item = walk.Next())
        if (item->name == "preset" && item->GetAttribute("name", MString()) == MString(name))
            found = item;
    return found;
}

inline void ExpectTheOwnersButtonOpensItsWindow(MWindowSystemOffscreen& system, const char* kind,
                                                const PresetOwner& owner)
{
    ASSERT_NE(owner.bar, nullptr) << kind;
    MCaptionButton* button = PresetsButtonOf(*owner.bar);
    ASSERT_NE(button, nullptr) << kind << ": the owner has no presets button";
    MControl* ownerWindow = owner.bar->GetWindow();
    ASSERT_NE(ownerWindow, nullptr) << kind;

    ASSERT_TRUE(OpenPresetWindows().empty()) << kind;
    if (owner.open)
        owner.open();
    else
        button->Click(ownerWindow, false);
    MGetGlobalEventProcessor()->ProcessEvents();
    const std::vector<MPresetWindow*> opened = OpenPresetWindows();
    ASSERT_EQ(opened.size(), 1u) << kind << ": the click opened no preset window";
    MPresetWindow* window = opened[0];
    EXPECT_TRUE(system.IsVisible(window)) << kind;
    MPresetManagerBase& manager = window->GetManager();
    // The window is the one of the manager's own standard view.
    auto* standard = dynamic_cast<MPresetStandardView*>(&manager.GetViewPort());
    ASSERT_NE(standard, nullptr) << kind;
    auto* view = dynamic_cast<MPresetWindowView*>(standard->GetMadeView());
    ASSERT_NE(view, nullptr) << kind;
    EXPECT_EQ(view->GetWindow(), window) << kind;

    // A preset of the owner's settings, then other settings.
    ASSERT_TRUE(manager.AddPreset("Stored")) << kind;
    const std::string stored = OwnerSettings(manager);
    owner.change();
    ASSERT_NE(OwnerSettings(manager), stored) << kind << ": the change did not change the settings";
    window->Actualise();
    MXMLItem* preset = PresetNamed(manager, "Stored");
    ASSERT_NE(preset, nullptr) << kind;
    window->SelectPresetElement(preset);

    // The window's "load" applies it; the owner (not only its presets
    // button) is painted anew at the window's next flush.
    system.Paint(ownerWindow);
    auto* load = FindControlById<MButton>(*window, "load");
    ASSERT_NE(load, nullptr) << kind;
    MOnClickParams click(nullptr, load, {0, 0});
    load->OnButtonClick.Fire(click);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(OwnerSettings(manager), stored) << kind;
    EXPECT_EQ(ToUTF8(manager.GetCurrentPreset().name), "Stored") << kind;
    ownerWindow->FlushDirtyRegion();
    const MRectT<int> invalid = system.GetInvalidRect(ownerWindow);
    const MVector2DT<int> size = owner.bar->GetCurrentSize();
    const MVector2DT<int> origin = owner.bar == ownerWindow ? MVector2DT<int>{0, 0} : owner.bar->GetOrigin();
    const MVector2DT<int> centre{origin.x + size.x / 2, origin.y + size.y / 2};
    EXPECT_TRUE(invalid.x1 <= centre.x && centre.x <= invalid.x2 && invalid.y1 <= centre.y && centre.y <= invalid.y2)
        << kind << ": the owner was not refreshed; asked to redraw " << invalid.x1 << "," << invalid.y1 << " to "
        << invalid.x2 << "," << invalid.y2 << ", the owner's centre " << centre.x << "," << centre.y;
    ClosePresetWindows();
}

}  // namespace presettest
