#pragma once
// The settings caption button's menu: default settings and editor size,
// the GUI style, the editor mode, keyboard input, GPU acceleration and the
// CPU benchmark. Built anew at every click; the chosen item's action runs
// from the menu's close notification. Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "editor/MEditorMessages.h"

class MBaseStyleConfiguration;
class MControl;
class MMenu;
class MPluginSettingsWindow;
class MPresetManagerBase;
class MVantrelAudioEffectPlugin;

class MSettingsMenu : public MEventTarget, public MEditorMessages {
public:
    enum : int64_t {
        kStyle = 1,
        kStyleWizard = 3,
        kRandomStyle = 4,
        kSettings = 20,
        kDefaultEditorSize = 21,
        kDefaultSettings = 22,
        kResetEditorSizeAndStyle = 23,
        kEditorModeBase = 30, // + mode: "Sliders", "Knobs", "Buttons"
        kGPUSettings = 50,
        kBenchmark = 51,
        kKeyboardInput = 52,
    };

    // editorWindow: owner of the menu and of every box; null: the plug-in's
    // open editor at the time (a menu that outlives editors).
    MSettingsMenu(MVantrelAudioEffectPlugin& plugin, MControl* editorWindow);
    ~MSettingsMenu() override;

    // The button's click: a new menu replaces the last one and pops up.
    void ShowSettingsMenu();
    MMenu* BuildMenu();
    MMenu* GetMenu() const noexcept { return fMenu.get(); }
    MPluginSettingsWindow* GetSettingsWindow() const noexcept { return fSettingsWindow.get(); }
    // The style configuration window "Style" opened; null before.
    MBaseStyleConfiguration* GetStyleWindow() const noexcept { return fStyleWindow.get(); }
    // Deletes the style and settings windows (the editor they hang from goes).
    void CloseWindows();
    // The maker's web host, for the preset exchange of the settings window.
    void SetExchangeHost(const MString& host) { fExchangeHost = host; }
    // The plug-in's own presets, for the settings window's exchange row.
    void SetPresets(MPresetManagerBase* presets) noexcept { fPresets = presets; }
    MControl* GetEditorWindow() const;
    // The chosen item's action; -1 and ids not in the menu do nothing.
    void OnSettingsMenu(int64_t id);
    void ApplyRandomStyle();

private:
    void OnMenuClosed(MOnNotifyParams* params);
    void OnSettingsWindowClosed(MOnNotifyParams* params);
    void OnStyleWindowClosed(MOnNotifyParams* params);
    void ShowStyleConfiguration();
    void ToggleKeyboardInput();
    void SetEditorMode(int32_t mode);

    MVantrelAudioEffectPlugin& fPlugin;
    MControl* fEditorWindow;
    std::unique_ptr<MMenu> fMenu;
    std::unique_ptr<MPluginSettingsWindow> fSettingsWindow;
    std::unique_ptr<MBaseStyleConfiguration> fStyleWindow;
    MPresetManagerBase* fPresets = nullptr;
    MString fExchangeHost;
};
