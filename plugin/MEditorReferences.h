#pragma once
// Controls of the open editor that the plug-in object reaches. The editor
// sets them while it builds itself; the plug-in object clears them all when
// the editor's contents go, so nothing points into a deleted window.

#include <cstdint>

class MControl;
class MUserControlsView;

// The main editor's modulation buttons as the plug-in object refreshes them.
class MModulationButtonsView {
public:
    virtual ~MModulationButtonsView() = default;
    virtual void UpdateMultiParameterButtons() = 0;
    // Multiparameter index's value control shows its value again.
    virtual void ShowMultiParameterValue(int32_t index) = 0;
    virtual void UpdateModulatorCaptions() = 0;
};

struct MEditorReferences {
    // The easy mode's builder.
    MUserControlsView* userControls = nullptr;
    // The A-H settings selector of the maker's plug-in class.
    MControl* slotSelector = nullptr;
    MControl* channelModeButton = nullptr;
    MModulationButtonsView* modulationButtons = nullptr;

    void Clear() noexcept { *this = MEditorReferences(); }
};
