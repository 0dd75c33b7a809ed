/*
 * Gives the signal generator's harmonics window and advanced settings window their presets.
 * MPresetOwnerTraits tells the preset manager how each window saves and loads a preset.
 * InstallSignalGeneratorWindowPresets registers makers that build a manager for each new window.
 * Both windows save through GeneratorWindowSavePreset, which differs between them only in which
 * part of the generator it writes.
 */
#include "presets/MSignalGeneratorWindowPresets.h"

#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"
#include "io/MXMLItem.h"

#include <type_traits>

namespace {

// Unless silent, the name dialog first: false when it is cancelled.
template <class Window>
bool GeneratorWindowSavePreset(Window& window, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    // The window's presets are taken to be the manager its maker built; when there are none, the
    // preset is written without asking for a name.
    auto* presets = static_cast<MSignalGeneratorWindowPresetManager<Window>*>(window.GetPresets());
    if (presets && !presets->GetManager().AskNewPresetName(preset, index, parent, silent))
        return false;
    // The same Store calls also load settings: the loaders pass 0 and this save passes 1, which
    // writes the generator's settings into the preset.
    XMLStoreContext context{1, &preset};
    // Chosen at compile time, so each window's instantiation calls only the Store method for its
    // own part.
    if constexpr (std::is_same_v<Window, MSignalGeneratorEditorHarmonicsGenerator>)
        window.GetGenerator().StoreHarmonicsGenerator(context);
    else
        window.GetGenerator().StoreOperations(context);
    return true;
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
    // Presets of the first form held the whole generator: its harmonics
    // generator's settings sit in "Harmonics".
    MXMLItem* source = &settings;
    // A preset with a Harmonicity attribute holds the settings directly. One with neither that
    // attribute nor a Harmonics child is read as it is.
    if (!settings.FindAttribute("Harmonicity"))
        if (MXMLItem* whole = settings.FindFirstSubItem("Harmonics"))
            source = whole;
    XMLStoreContext context{0, source};
    window.GetGenerator().StoreHarmonicsGenerator(context);
    // Reloading comes before ApplyHarmonics, so the harmonics are computed from the sample the new
    // settings name.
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
    // Randomizes at full strength. The source sample is freed only after Update has run, and the
    // controls are updated before the harmonics are applied.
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
    XMLStoreContext context{0, &settings};
    MSignalGenerator& generator = window.GetGenerator();
    generator.StoreOperations(context);
    // The wave table is rebuilt from the new operations before the view is updated and
    // PostOnChange notifies listeners.
    generator.UpdateWaveTable();
    window.UpdateCustomSampleView();
    window.Refresh();
    window.PostOnChange();
    return true;
}

void InstallSignalGeneratorWindowPresets()
{
    // Only windows created after this call get presets.
    MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(&MakeHarmonicsGeneratorPresets);
    MSignalGeneratorEditorAdvanced::SetPresetsMaker(&MakeGeneratorAdvancedPresets);
}
