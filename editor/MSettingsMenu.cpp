/*
 * Builds and serves the editor's settings menu. BuildMenu fills a new non-blocking menu with items
 * identified by the k-constants. When the menu closes, OnSettingsMenu carries out the chosen id
 * inside RunCommand, with message boxes over the current editor window. Commands that change the
 * style or the editor mode save the style settings and have the plug-in rebuild its editor. The
 * style configuration and plug-in settings windows belong to this object and act when they close.
 * CloseWindows, which the destructor also runs, cancels a modal style configuration and destroys
 * both windows.
 */
#include "editor/MSettingsMenu.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "editor/MEditorWindow.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MVantrelEditorCompanion.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MXMLItem.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

namespace {

// Indexed by editor mode, which gives the captions of items kEditorModeBase + m and the mode the
// random style picks.
const char* const kSettingsEditorModes[] = {"Sliders", "Knobs", "Buttons"};

MString SettingsTranslated(const char* text)
{
    return MTranslateMessage(MString(text));
}

MWindows& SettingsWindows()
{
    MWindows* windows = MWindows::Get();
    if (!windows)
        MThrow(MString("The window manager is not available."));
    return *windows;
}

}  // namespace

MSettingsMenu::MSettingsMenu(MVantrelAudioEffectPlugin& plugin, MControl* editorWindow)
    : fPlugin(plugin), fEditorWindow(editorWindow)
{
    // Only the first parent. ShowSettingsMenu and OnSettingsMenu set it again to the current
    // editor window each time.
    SetMessageParent(editorWindow);
}

// The windows go before the menu whose handlers opened them.
MSettingsMenu::~MSettingsMenu()
{
    CloseWindows();
}

void MSettingsMenu::CloseWindows()
{
    // A style configuration still running over the editor that goes ends as
    // its Cancel does.
    if (fStyleWindow && fStyleWindow->IsRunningModally())
        fStyleWindow->Cancel();
    fStyleWindow.reset();
    fSettingsWindow.reset();
}

MControl* MSettingsMenu::GetEditorWindow() const
{
    // The window given at construction wins. Otherwise it is the root of the plug-in's open
    // editor, or null when there is no editor or it is not an MEditorWindow.
    if (fEditorWindow)
        return fEditorWindow;
    auto* window = dynamic_cast<MEditorWindow*>(fPlugin.GetEditor());
    return window ? &window->GetRoot() : nullptr;
}

MMenu* MSettingsMenu::BuildMenu()
{
    // Each call replaces the previous menu, and OnMenuClosed reads its chosen id.
    fMenu = std::make_unique<MMenu>(nullptr, "MixerModeMenu");
    MMenu& menu = *fMenu;
    const auto add = [&](const char* caption, const char* help, const char* icon, int64_t id) {
        menu.AddItem(new MMenuItem(SettingsTranslated(caption), SettingsTranslated(help),
                                   MStdIcon::EnumFromName(icon), id));
    };
    // Gives the icon name for a checked or unchecked state.
    const auto check = [](bool on) { return on ? "checkboxon" : "checkboxoff"; };
    add("Settings", "Displays plugin processing settings defining mostly audio quality and performance.", "settings",
        kSettings);
    menu.AddSeparator();
    add("Set default settings", "Sets current settings as defaults which will be used everytime the plugin is open.",
        "presets", kDefaultSettings);
    MControl* editorWindow = GetEditorWindow();
    // Offered only for a resizable editor, that is, a nonzero resize mode.
    if (editorWindow && editorWindow->GetResizeMode() != 0)
        add("Set default editor size", "Sets current size of the GUI as default for all new instances of this plugin.",
            "maximize", kDefaultEditorSize);
    add("Reset default editor size and style", "Reverts to original style and default size of the GUI.", "reset",
        kResetEditorSizeAndStyle);
    menu.AddSeparator();
    add("Style", "Shows a style configuration, which defines appearance and size of the plugin.", "style", kStyle);
    add("Style wizard", "Shows the style wizard to redefine the default style settings for all plugins.", "style",
        kStyleWizard);
    add("Random style", "Selects a random style with random editor mode.", "style", kRandomStyle);
    menu.AddSeparator();
    const int32_t mode = MWindows::GetEditorMode();
    // The item whose index equals the current mode shows the checked icon. Captions are the
    // untranslated mode names, and ids run from kEditorModeBase to kEditorModeBase + 2.
    for (int32_t m = 0; m < 3; ++m)
        menu.AddItem(new MMenuItem(MString(kSettingsEditorModes[m]),
                                   SettingsTranslated("Changes the editor mode for all instances of the plugin."),
                                   MStdIcon::EnumFromName(check(m == mode)), kEditorModeBase + m));
    menu.AddSeparator();
    MWindows* windows = MWindows::Get();
    // Without a window manager, both toggles show as unchecked.
    add("Enable keyboard input", "Globally enables keyboard input for main plugin windows.",
        check(windows && windows->IsPluginKeyboardInputEnabled()), kKeyboardInput);
    add("GPU acceleration settings",
        "GPU accelerations enables drawing by GPU, so the CPU can focus on audio processing.",
        check(windows && windows->GetGPUMode() != 0), kGPUSettings);
    add("CPU benchmark", "Calculates performance of the plugin with current settings.", "clock", kBenchmark);
    return &menu;
}

void MSettingsMenu::ShowSettingsMenu()
{
    SetMessageParent(GetEditorWindow());
    try {
        MMenu* menu = BuildMenu();
        menu->OnClose.AddHandler(this, &MSettingsMenu::OnMenuClosed);
        // Returns before any choice is made, and OnMenuClosed picks the choice up. A failure while
        // building shows an error box instead.
        menu->ShowModalNonBlocking(GetEditorWindow());
    } catch (const MException& exception) {
        ShowError(exception.GetMessage());
    }
}

void MSettingsMenu::OnMenuClosed(MOnNotifyParams*)
{
    // An id that matches no case falls to default and does nothing.
    if (fMenu)
        OnSettingsMenu(fMenu->GetChosenId());
}

void MSettingsMenu::OnSettingsMenu(int64_t id)
{
    MControl* editorWindow = GetEditorWindow();
    SetMessageParent(editorWindow);
    // A choice that read a damaged configuration file kept it aside.
    RunCommand([&] {
        switch (id) {
        case kStyle:
            ShowStyleConfiguration();
            break;
        case kStyleWizard:
            // Settings are saved and the editor is rebuilt only when the wizard returns true.
            if (SettingsWindows().RunStyleWizard(editorWindow, 0)) {
                SettingsWindows().SaveStyleSettings(-1);
                fPlugin.CreateEditor(true);
            }
            break;
        case kRandomStyle:
            ApplyRandomStyle();
            break;
        case kSettings:
            // Any previous settings window is replaced. The window gets this menu's presets and
            // exchange host unchanged.
            fSettingsWindow = std::make_unique<MPluginSettingsWindow>(fPlugin, fPresets, fExchangeHost);
            fSettingsWindow->OnClose.AddHandler(this, &MSettingsMenu::OnSettingsWindowClosed);
            fSettingsWindow->ShowModalNonBlocking(editorWindow);
            break;
        case kDefaultEditorSize: {
            fPlugin.SetDefaultEditorSizeToCurrent();
            ShowInformation(SettingsTranslated("Default editor size has successfuly been set."));
            break;
        }
        case kDefaultSettings:
            fPlugin.SetDefaultSettingsToCurrent();
            ShowInformation(SettingsTranslated("Default settings have successfuly been set."));
            break;
        case kResetEditorSizeAndStyle:
            // Nothing is reset unless the user agrees.
            if (Ask(SettingsTranslated("Are you sure you want to reset the default editor size and style?"), false)) {
                fPlugin.ResetDefaultEditorSize();
                SettingsWindows().ResetStyleSettings(nullptr);
                fPlugin.CreateEditor(true);
            }
            break;
        case kEditorModeBase:
        case kEditorModeBase + 1:
        case kEditorModeBase + 2:
            // Subtracting the base gives mode 0, 1 or 2.
            SetEditorMode(int32_t(id - kEditorModeBase));
            break;
        case kGPUSettings:
            SettingsWindows().ShowGPUSettings(editorWindow);
            break;
        case kBenchmark:
            fPlugin.PerformBenchmark();
            break;
        case kKeyboardInput:
            ToggleKeyboardInput();
            break;
        default:
            break;
        }
    });
}

void MSettingsMenu::OnSettingsWindowClosed(MOnNotifyParams*)
{
    // The window's settings may change what the channel-mode button shows.
    MEntryPoint("MVantrelAudioEffectPlugin::UpdateChannelModeButton",
                [&] { MVantrelEditorCompanion::UpdateChannelModeButton(fPlugin); });
}

// The style's configuration window, over the editor and without blocking
// the host: its close applies what it changed.
void MSettingsMenu::ShowStyleConfiguration()
{
    auto* style = dynamic_cast<MBaseStyle*>(SettingsWindows().GetDefaultStyle());
    if (!style)
        MThrow(MString("The style cannot be configured."));
    MControl* editorWindow = GetEditorWindow();
    // The old window goes before the new one is made. A textured style gets the textured
    // configuration window.
    fStyleWindow.reset();
    if (dynamic_cast<MTexturedStyle*>(style))
        fStyleWindow = std::make_unique<MTexturedStyleConfiguration>(editorWindow, style);
    else
        fStyleWindow = std::make_unique<MBaseStyleConfiguration>(editorWindow, style);
    fStyleWindow->OnClose.AddHandler(this, &MSettingsMenu::OnStyleWindowClosed);
    fStyleWindow->ShowModalNonBlocking(editorWindow);
}

void MSettingsMenu::OnStyleWindowClosed(MOnNotifyParams*)
{
    try {
        // Nothing happens when the window is gone or nothing was changed.
        if (!fStyleWindow || !fStyleWindow->IsChanged())
            return;
        SettingsWindows().SaveStyleSettings(MWindows::kSettingsBySwitch);
        MControl* editorWindow = GetEditorWindow();
        MAudioPluginAdapter* adapter = fPlugin.GetAdapter();
        // Without an editor or an adapter the settings stay saved but no resize is asked for.
        if (!editorWindow || !adapter)
            return;
        // A collapsed editor keeps its collapsed extent where it has one.
        MVector2DT<int> size = editorWindow->GetSize();
        // A zero component of the collapsed size keeps the normal one: 800x600 collapsed to (0,
        // 40) gives 800x40.
        if (editorWindow->IsCollapsed()) {
            const MVector2DT<int> collapsed = editorWindow->GetCollapsedSize();
            if (collapsed.x != 0)
                size.x = collapsed.x;
            if (collapsed.y != 0)
                size.y = collapsed.y;
        }
        // Resized through the adapter to the computed extent.
        adapter->ChangeEditorSize({size.x, size.y});
    } catch (const MException& exception) {
        ShowError(exception.GetMessage());
    }
}

void MSettingsMenu::SetEditorMode(int32_t mode)
{
    // Sets the process-wide mode, saves it and rebuilds the editor so that it shows.
    MWindows::SetEditorMode(mode);
    SettingsWindows().SaveStyleSettings(-1);
    fPlugin.CreateEditor(true);
}

void MSettingsMenu::ToggleKeyboardInput()
{
    MWindows& windows = SettingsWindows();
    // Toggles from the current state.
    const bool enabled = !windows.IsPluginKeyboardInputEnabled();
    windows.SetPluginKeyboardInputEnabled(enabled);
    try {
        windows.WriteGPUSettings(windows.GetGPUSettingsPath());
    } catch (const MException&) {
        // Not written: the next start would not have it, so this one keeps
        // the old flag too; the write's own error is what the user sees.
        windows.SetPluginKeyboardInputEnabled(!enabled);
        // Rethrown so that the caller's RunCommand handles the write's error.
        throw;
    }
    ShowInformation(MString(enabled ? "Keyboard input for plugin windows has been enabled, please restart the host."
                                    : "Keyboard input for plugin windows has been disabled, please restart the host."));
}

void MSettingsMenu::ApplyRandomStyle()
{
    MWindows& windows = SettingsWindows();
    const MString path = windows.GetStyleSettingsPath(1);
    MXMLItem item;
    item.name = MString("RandomStyle");
    MStringList names;
    if (MStyle* style = windows.GetDefaultStyle())
        style->ListStyles(names);
    // The style is drawn from the upper 16 bits modulo the count: with 5 styles, 0x00070000 gives
    // 7 % 5 = 2. With no styles, no Style attribute is written.
    if (names.GetCount() > 0)
        item.SetAttribute(MString("Style"), names[int32_t((MRandom::Next() >> 16) % uint32_t(names.GetCount()))]);
    // Color scheme 0..7, taken from bits 16 to 18.
    item.SetAttribute(MString("ColorScheme"), int((MRandom::Next() >> 16) & 7u));
    item.SetAttribute(MString("SetDefaultColors"), 1);
    // Not random: the mode cycles to the next one, so buttons (2) becomes sliders (0). The check
    // below guards a negative mode, since -2 would give -1 here.
    const int32_t next = (MWindows::GetEditorMode() + 1) % 3;
    item.SetAttribute(MString("EditorMode"), kSettingsEditorModes[next < 0 ? 0 : next]);
    // Written to the style settings file, which is then loaded. The windows are laid out again for
    // the style and the editor is rebuilt.
    item.SaveToFile(path, false, MString("utf-8"));
    windows.LoadStyle(nullptr);
    windows.RecomputeWindowsOfStyle(nullptr);
    fPlugin.CreateEditor(true);
}
