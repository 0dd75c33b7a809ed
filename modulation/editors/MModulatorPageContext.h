#pragma once
// What the modulator editor's mode pages share while they are built: the
// editor window, the plug-in object, the edited modulator, the editor mode
// sampled once for the window, and the window's list of value controls that
// its Actualise re-reads. Main thread.

#include <cstdint>
#include <vector>

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MLFO;

struct MModulatorPageContext {
    MControl* window = nullptr;
    MAudioEffectPluginToAudioPluginAdapter* plugin = nullptr;
    MLFO* modulator = nullptr;
    int32_t editorMode = 2;
    std::vector<MControl*>* valueControls = nullptr;

    // Appends a value control to the window's list (when there is one).
    void AddValueControl(MControl* control) const
    {
        if (valueControls && control)
            valueControls->push_back(control);
    }
};

// A panel whose inner controls a model flag switches on and off (its
// caption's "Enable" button in panel mode 1), and the flag.
struct MSwitchedPanel {
    MControl* panel = nullptr;
    const bool* flag = nullptr;
};
// Gives every panel of the list its flag's switched-on state, so that a
// preset, a paste or an undo shows in the panels as in their Enable buttons.
void ApplySwitchedPanels(const std::vector<MSwitchedPanel>& panels);
