/*
 * Connects the step sequencer editor to an "MStepSequence" preset manager.
 * InstallStepSequencePresets registers a maker that the editor class calls to build a
 * MStepSequencePresetManager. Its constructor initializes the typed manager with the editor as
 * owner and puts the preset bar on the editor. Saving and loading go through the traits, which
 * hand the preset element to the editor's own settings methods.
 */
#include "presets/MStepSequencePresets.h"

bool MPresetOwnerTraits<MStepSequencerEditor>::SavePreset(MStepSequencerEditor& editor, MXMLItem& preset,
                                                          int32_t index, MControl* parent, bool silent)
{
    auto* presets = static_cast<MStepSequencePresetManager*>(editor.GetPresets());
    // When the editor has no presets object, the name dialog is skipped and the settings are still
    // written, so the save succeeds silently.
    if (presets && !presets->GetManager().AskNewPresetName(preset, index, parent, silent))
        return false;
    editor.SavePresetSettings(preset);
    return true;
}

bool MPresetOwnerTraits<MStepSequencerEditor>::LoadPreset(MStepSequencerEditor& editor, MXMLItem& settings, MControl*)
{
    editor.LoadPresetSettings(settings);
    return true;
}

MStepSequencePresetManager::MStepSequencePresetManager(MStepSequencerEditor& editor)
{
    fManager.Initialize(&editor, "MStepSequence", nullptr);
    fManager.CreatePresetBar(&editor, 1);
}

namespace {

std::unique_ptr<MStepSequencerPresets> MakeStepSequencePresets(MStepSequencerEditor& editor)
{
    return std::make_unique<MStepSequencePresetManager>(editor);
}

}  // namespace

void InstallStepSequencePresets()
{
    MStepSequencerEditor::SetPresetsMaker(&MakeStepSequencePresets);
}
