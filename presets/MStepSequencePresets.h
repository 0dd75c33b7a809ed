#pragma once
// The step sequencer window's presets: the "MStepSequence" manager, whose
// presets hold the steps as the window stores them, with the Random,
// Presets (width 160), Copy and Paste buttons in the window's caption.

#include "gui/graphs/MStepSequencerEditor.h"
#include "presets/MPresetManagerT.h"

template <>
struct MPresetOwnerTraits<MStepSequencerEditor> {
    // Unless silent, the name dialog first: false when it is cancelled.
    static bool SavePreset(MStepSequencerEditor& editor, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent);
    static bool LoadPreset(MStepSequencerEditor& editor, MXMLItem& settings, MControl*);
};

class MStepSequencePresetManager : public MStepSequencerPresets {
public:
    explicit MStepSequencePresetManager(MStepSequencerEditor& editor);

    MPresetManagerT<MStepSequencerEditor>& GetManager() { return fManager; }

private:
    MPresetManagerT<MStepSequencerEditor> fManager;
};

// Every step sequencer window made afterwards gets its "MStepSequence" presets.
void InstallStepSequencePresets();
