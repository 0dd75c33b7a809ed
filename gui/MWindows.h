#pragma once
// The window manager, one per process: the open windows, the default style,
// the window system and the process-wide window settings. This is the part
// the GUI core needs; the rest (GPU settings, configuration, the module
// timer's invalidators) grows with the window system.

#include <cstdint>
#include <memory>

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"

class MControl;
class MModule;
class MControlInvalidator;
class MStyle;
class MWindowSystem;
class MXMLItem;

class MWindows : public MObject {
public:
    // The manager becomes the process's one; the window system is
    // initialised with it. Neither style nor window system is owned.
    MWindows(MWindowSystem* windowSystem, MStyle* defaultStyle);
    ~MWindows() override;
    MWindows(const MWindows&) = delete;
    MWindows& operator=(const MWindows&) = delete;

    // The process's manager, or null before one is made.
    static MWindows* Get() noexcept;
    // window manager: another library's manager becomes the process's one
    // (the module service "MWindowsConfiguration").
    static void Install(MWindows* windows) noexcept;

    MWindowSystem* GetWindowSystem() const noexcept { return fWindowSystem; }
    MStyle* GetDefaultStyle() const noexcept { return fDefaultStyle; }
    void SetDefaultStyle(MStyle* style) noexcept { fDefaultStyle = style; }

    void AddWindow(MControl* window);
    // Nothing happens for a window not in the list.
    void RemoveWindow(MControl* window);
    const MPointerList<MControl>& GetWindows() const noexcept { return fWindows; }

    // The invalidators the window tick processes, under the manager's lock.
    void AddInvalidator(MControlInvalidator* invalidator);
    void RemoveInvalidator(MControlInvalidator* invalidator);
    // Makes every invalidator of a control that goes away inactive.
    void ForgetControl(MControl* control);
    // The window tick (every 25 ms on the GUI thread): the invalidators'
    // requests, then every window's dirty region to the window system.
    void OnTimer();

    // 0 "Disabled", 1 "Full GPU acceleration", 2 "Basic GPU acceleration":
    // the process-wide GPU level (GetGPULevel).
    int32_t GetGPUMode() const noexcept { return GetGPULevel(); }
    void SetGPUMode(int32_t mode) noexcept { SetGPULevel(mode); }

    int32_t GetOverrideCursor() const noexcept { return fOverrideCursor; }
    void SetOverrideCursor(int32_t cursor) noexcept { fOverrideCursor = cursor; }
    MControl* GetDragSource() const noexcept { return fDragSource; }
    void SetDragSource(MControl* control) noexcept { fDragSource = control; }
    // The module whose user data folder holds the windows' state files (null:
    // the process's own folder).
    const MModule* GetModule() const noexcept { return fModule; }
    void SetModule(const MModule* module) noexcept { fModule = module; }
    // The window whose queued messages are being delivered, or null.
    MControl* GetFlushingWindow() const noexcept { return fFlushingWindow; }
    void SetFlushingWindow(MControl* window) noexcept { fFlushingWindow = window; }
    void SetPluginKeyboardInputEnabled(bool on) noexcept { fPluginKeyboardInput = on; }
    // What new windows copy into their close-when-deactivated flag.
    bool GetCloseWhenDeactivated() const noexcept { return fCloseWhenDeactivated; }
    void SetCloseWhenDeactivated(bool on) noexcept { fCloseWhenDeactivated = on; }
    bool IsDocumentationMode() const noexcept { return fDocumentationMode; }
    void SetDocumentationMode(bool on) noexcept { fDocumentationMode = on; }
    bool IsPluginKeyboardInputEnabled() const noexcept { return fPluginKeyboardInput; }
    bool IsTabletMode() const noexcept { return fTabletMode; }
    void SetTabletMode(bool on) noexcept { fTabletMode = on; }

    // --- window manager: the process-wide GPU level and "GPU.xml" ---------------
    // The GPU level of the windows created from now on; 0 at process start
    // here (software painting until "GPU.xml" asks for the GPU).
    static int32_t GetGPULevel() noexcept;
    static void SetGPULevel(int32_t level) noexcept;
    // A failed GPU set-up: level 0 for the rest of the process, and "GPU.xml"
    // is no longer read.
    static void FallBackToSoftware() noexcept;
    static bool HasFallenBackToSoftware() noexcept;
    // Forgets the fallback, as a new process would (tests).
    static void ClearSoftwareFallback() noexcept;
    // "GPU.xml" in the user data folder.
    MString GetGPUSettingsPath() const;
    // Reads "Enable", "EnablePluginKeyboardInput", "Doc" and, with "Doc" set,
    // "GenerateScreenshots" and "GenerateDocumentation", each stored as it is
    // read; a missing or unreadable file or a value that is not a number ends
    // the reading and keeps what was stored. A level outside 0..2 keeps the
    // level. Nothing after a fallback to software. The file is read as every
    // configuration file is (io/MConfigurationFile.h): a damaged one is kept
    // aside and one that does not open is left, each told by the next editor.
    void ReadGPUSettings(const MString& path);
    // The same from a loaded "GPU" element (also after a fallback).
    void ApplyGPUSettings(const MXMLItem& item);
    // Writes "Enable" and "EnablePluginKeyboardInput" into the file, keeping
    // its other attributes; a failure to write passes on. A file the reader
    // refuses is kept aside first (io/MConfigurationFile.h); one that does
    // not open throws and is never written over. Read and written under the
    // file's lock.
    void WriteGPUSettings(const MString& path) const;
    // The outcome of the GPU settings window closed with the box of a level
    // checked (-1: none): false, and nothing changes, for none or the level
    // already set; else the level changes, "GPU.xml" is written and message
    // gets the text to show. A write refused throws its refusal, with the
    // level as it was.
    bool ApplyGPUSettingsChoice(int32_t checkedLevel, const MString& path, MString* message);
    // The GPU settings window, modal over the owner: a box per level, the
    // current one checked; its choice goes through ApplyGPUSettingsChoice and
    // a change is reported in an information box. Whether the level changed.
    bool ShowGPUSettings(MControl* owner);
    bool IsGenerateScreenshots() const noexcept { return fGenerateScreenshots; }
    bool IsGenerateDocumentation() const noexcept { return fGenerateDocumentation; }
    void SetGenerateScreenshots(bool on) noexcept { fGenerateScreenshots = on; }
    void SetGenerateDocumentation(bool on) noexcept { fGenerateDocumentation = on; }

    // --- window manager: the style and its settings (bodies in gui/styles) ---------
    // Where the style settings are saved: by the product switch, the shared
    // file, the product's own file.
    enum : int32_t { kSettingsBySwitch = -1, kSettingsShared = 0, kSettingsProduct = 1 };
    // The process's manager, made and initialised when there is none (it then
    // owns the window system and the style); on an MException the half-made
    // manager is deleted and the exception passes on. Answers the manager.
    static MWindows* CreateInstance(MModule* owner, MXMLItem* defaults, MStyle* style, MWindowSystem* system);
    // Takes the window system (a headless one when none is given) and the
    // style (a textured one loaded from the settings when none is given);
    // "Could not load required resources. ..." when no style can be made.
    // When the first-run wizard is due (the module's start-up makes it so)
    // and no settings were found, queues RunFirstRunWizard until a window of
    // ours shows (gui/MTellWhenShown.h).
    void Initialize(MModule* owner, MXMLItem* defaults, MStyle* style, MWindowSystem* system);
    // When Initialize queued it and it is still due with no settings loaded:
    // the wizard over the owner, then the settings saved by the product
    // switch whether it was finished or not (a finished one wrote the shared
    // file first), then, when finished, the installed follow-up. Once a
    // process.
    void RunFirstRunWizard(MControl& owner);
    // Chooses and loads the current style: a built-in "mstyle" resource, else
    // the settings file (with the product's defaults when its own file is
    // missing), else the defaults; then the style's metrics.
    void LoadStyle(MXMLItem* defaults);
    // True when the product's own file was missing and the shared one read.
    bool LoadStyleSettingsFile(MXMLItem& item);
    void SaveStyleSettings(int32_t location);
    void BuildStyleSettings(MXMLItem& item);
    // Shows the style wizard (the installed hook); whether it was finished.
    bool RunStyleWizard(MControl* owner, int32_t location);
    void ResetStyleSettings(MXMLItem* defaults);
    MString GetStyleSettingsPath(int32_t location) const;
    // -1 none loaded, 0 the shared file, 1 the product's own.
    int32_t GetSettingsSource() const noexcept { return fSettingsSource; }
    void SetSettingsSource(int32_t source) noexcept { fSettingsSource = source; }
    // The windows whose style is the given one (the current one for null).
    void PrepareChangeStyle(MStyle* style);
    void RecomputeWindowsOfStyle(MStyle* style);

    // Process-wide switches: 0 "Sliders", 1 "Knobs", 2 "Buttons".
    static int32_t GetEditorMode() noexcept;
    static void SetEditorMode(int32_t mode) noexcept;
    // The module's switches (io/MWindowsModule.h), on from its start-up.
    static bool IsFirstRunWizardDue() noexcept;
    static void SetFirstRunWizardDue(bool due) noexcept;
    static bool IsProductStyleSettings() noexcept;
    static void SetProductStyleSettings(bool on) noexcept;
    // The style wizard: (owner window) -> finished. Until the wizard exists
    // the hook answers "not finished".
    using StyleWizardHook = bool (*)(MControl* owner);
    static void SetStyleWizardHook(StyleWizardHook hook) noexcept;
    // What follows a first-run wizard that was finished, over the window it
    // ran over (an editor built before the choice builds again in the
    // chosen editor mode); nothing until one is installed.
    using FirstRunWizardFinishedHook = void (*)(MControl& owner);
    static void SetFirstRunWizardFinishedHook(FirstRunWizardFinishedHook hook) noexcept;

    // Screen fitting (gui/styles/MWindowsScreenFit.cpp): the owner's rebuild
    // of a window's contents for a new editor mode.
    using RebuildWindow = void (*)(void* owner, MControl* window);
    // Retreats step by step until the window's minimal size plus the margin
    // fits the screen: the "Buttons" editor mode (with a rebuild), zoom 1.8
    // then 1.4 then the default, then "Minimalistic" with its default
    // colours. Saves the settings that made it fit when asked; true when it fits.
    bool EnsureWindowFitsTheScreen(MControl* window, bool save, int32_t marginX, int32_t marginY,
                                   RebuildWindow rebuild = nullptr, void* rebuildOwner = nullptr);

private:
    MWindowSystem* fWindowSystem;
    MStyle* fDefaultStyle;
    MPointerList<MControl> fWindows;
    MLock fInvalidatorLock;
    MPointerList<MControlInvalidator> fInvalidators; // guarded by fInvalidatorLock
    void* fTimer = nullptr; // the main loop's timer of the window tick
    MControl* fDragSource = nullptr;
    MControl* fFlushingWindow = nullptr;
    const MModule* fModule = nullptr;
    int32_t fOverrideCursor = -1;
    bool fCloseWhenDeactivated = false;
    bool fDocumentationMode = false;
    bool fPluginKeyboardInput = true;
    bool fTabletMode = false;
    bool fGenerateScreenshots = false;
    bool fGenerateDocumentation = false;
    // window manager: what Initialize made, deleted with the manager
    std::unique_ptr<MStyle> fOwnedStyle;
    std::unique_ptr<MWindowSystem> fOwnedWindowSystem;
    int32_t fSettingsSource = -1;
    bool fFirstRunWizardPending = false; // Initialize found it due without settings
};
