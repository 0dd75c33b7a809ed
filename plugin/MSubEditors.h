#pragma once
// The sub-editor windows of the modulation objects: one per modulator, one
// per multiparameter, one for the arpeggiator and one for the MIDI
// controller assignments. The bridge opens, toggles, closes and deletes them
// (MSubEditors.cpp) and keeps one window object per owner so that reopening
// is cheap. The window classes live in the GUI: they come from the one
// factory the editor library installs. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MString.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MAudioPluginEditor;
class MSubEditors;

enum class MSubEditorKind : int32_t { kModulator = 0, kArpeggiator, kMultiParameter, kControllers };

// One sub-editor window as the bridge sees it.
class MSubEditorWindow {
public:
    virtual ~MSubEditorWindow() = default;
    // Owned windows close with their owner window (null: none).
    virtual void SetOwnerWindow(MAudioPluginEditor* owner) = 0;
    // Shows the window and brings it to the front.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The owner object refers to the window's views while the window is
    // shown (the special parameters bind to them), and forgets them when the
    // user closes the window or it goes.
    virtual void AttachViews() {}
    virtual void DetachViews() {}

    MSubEditorKind GetKind() const noexcept { return fKind; }
    // The owner's index (modulator, multiparameter); 0 for the others.
    int32_t GetIndex() const noexcept { return fIndex; }

    // The window's close event: a window closed by the user calls it, so
    // the bridge forgets the open window.
    void NotifyClosed();

private:
    friend class MSubEditors;
    MSubEditorKind fKind = MSubEditorKind::kModulator;
    int32_t fIndex = 0;
    MSubEditors* fListener = nullptr;
};

// Makes the window of one kind for its owner. slot and flag only matter to
// the controller window: the slot to show (-1 none) and 1 when MIDI learn has
// just filled it. Throws MException when the window cannot be made.
class MSubEditorFactory {
public:
    virtual ~MSubEditorFactory() = default;
    virtual std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind,
                                                              MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                              int32_t index, int32_t slot, int32_t flag) = 0;
};
// Not owned; null removes it. Without a factory no window opens.
void MSetSubEditorFactory(MSubEditorFactory* factory) noexcept;
MSubEditorFactory* MGetSubEditorFactory() noexcept;

// Where the sub-editors are written into a documentation run.
class MSubEditorDocumentation {
public:
    virtual ~MSubEditorDocumentation() = default;
    // The window manager's documentation switch.
    virtual bool IsEnabled() = 0;
    // Shows the window, writes it as a sub-window with the title and
    // closes it.
    virtual void WriteSubWindow(MSubEditorWindow& window, const MString& title) = 0;
    // The editor window itself once more, under the title, as it shows now.
    virtual void WriteEditor(const MString&) {}
    // The preset window of the plug-in's own presets ("Preset selector").
    virtual void WritePresetSelector() {}
    // The maker's plug-in settings window.
    virtual void WriteSettingsWindow() {}
};

// The kept and open window of every owner.
class MSubEditors {
public:
    struct Slot {
        // Owned: made on the first opening, deleted with its owner, by
        // CloseSubEditors or when the editor window goes.
        std::unique_ptr<MSubEditorWindow> kept;
        // The kept window while it is shown, else null.
        MSubEditorWindow* open = nullptr;
    };

    MSubEditors() = default;
    MSubEditors(const MSubEditors&) = delete;
    MSubEditors& operator=(const MSubEditors&) = delete;
    ~MSubEditors();

    // The slot of an owner; null for an index outside the list.
    Slot* Find(MSubEditorKind kind, int32_t index);
    // Makes room for the owners' counts.
    void Reserve(int32_t modulators, int32_t multiParameters);
    // The slot's window goes (its open window first).
    static void Release(Slot& slot);
    void ReleaseAll();
    // Takes a new window as the slot's kept one (the previous one deleted)
    // and listens to its close event.
    void Adopt(Slot& slot, std::unique_ptr<MSubEditorWindow> window, MSubEditorKind kind, int32_t index);
    void OnWindowClosed(MSubEditorWindow& window);

    // Shared by all multiparameters and not stored: while it is on, no
    // multiparameter editor opens.
    bool multiParameterSettingsLock = false;

private:
    std::vector<Slot> fModulators;
    std::vector<Slot> fMultiParameters;
    Slot fArpeggiator;
    Slot fControllers;
};
