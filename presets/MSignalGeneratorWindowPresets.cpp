#include "presets/MSignalGeneratorWindowPresets.h"

#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"

namespace {

// Unless silent, the name dialog first: false when it is cancelled.
template <class Window>
bool GeneratorWindowSavePreset(Window& window, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    auto* presets = static_cast<MSignalGeneratorWindowPresetManager<Window>*>(window.GetPresets());
    if (presets && !presets->GetManager().AskNewPresetName(preset, index, parent, silent))
        return false;
    return window.GetGenerator().Save(preset);
}

std::unique_ptr<MGeneratorWindowPresets> MakeHarmonicsGeneratorPresets(MSignalGeneratorEditorHarmonicsGenerator& window)
{
    return std::make_unique<MHarmonicsGeneratorPresetManager>(window, "MSignalGenerator_HarmonicGenerator");
}

std::unique_ptr<MGeneratorWindowPresets> MakeGeneratorAdvancedPresets(MSignalGeneratorEditorAdvanced& window)
{
    return std::make_unique<MGeneratorAdvancedPresetManager>(window, "MSignalGenerator_AdvancedSettings");
}

} // namespace

bool MPresetOwnerTraits<MSignalGeneratorEditorHarmonicsGenerator>::SavePreset(
    MSignalGeneratorEditorHarmonicsGenerator& window, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    return GeneratorWindowSavePreset(window, preset, index, parent, silent);
}

bool MPresetOwnerTraits<MSignalGeneratorEditorHarmonicsGenerator>::LoadPreset(
    MSignalGeneratorEditorHarmonicsGenerator& window, MXMLItem& settings, MControl*)
{
    window.GetGenerator().Load(settings);
    window.ReloadSample();
    window.ApplyHarmonics();
    window.UpdateSampleControls();
    window.Refresh();
    return true;
}

void MPresetOwnerTraits<MSignalGeneratorEditorHarmonicsGenerator>::PostProcessRandomSettings(
    MSignalGeneratorEditorHarmonicsGenerator& window)
{
    MSignalGenerator& generator = window.GetGenerator();
    generator.Randomize(1.0);
    generator.Update();
    generator.GetSourceSample().Free();
    window.UpdateSampleControls();
    window.ApplyHarmonics();
    window.Refresh();
}

bool MPresetOwnerTraits<MSignalGeneratorEditorAdvanced>::SavePreset(MSignalGeneratorEditorAdvanced& window,
                                                                    MXMLItem& preset, int32_t index, MControl* parent,
                                                                    bool silent)
{
    return GeneratorWindowSavePreset(window, preset, index, parent, silent);
}

bool MPresetOwnerTraits<MSignalGeneratorEditorAdvanced>::LoadPreset(MSignalGeneratorEditorAdvanced& window,
                                                                    MXMLItem& settings, MControl*)
{
    window.GetGenerator().Load(settings);
    window.Refresh();
    window.PostOnChange();
    return true;
}

void InstallSignalGeneratorWindowPresets()
{
    MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(&MakeHarmonicsGeneratorPresets);
    MSignalGeneratorEditorAdvanced::SetPresetsMaker(&MakeGeneratorAdvancedPresets);
}
