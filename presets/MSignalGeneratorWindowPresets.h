#pragma once
// The presets of a signal generator's harmonics generator window
// ("MSignalGenerator_HarmonicGenerator") and advanced settings window
// ("MSignalGenerator_AdvancedSettings"): each preset holds the generator's
// settings as the generator stores them, with the Random, Presets, Copy and
// Paste buttons in the window's caption.

#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"
#include "presets/MPresetManagerT.h"

template <>
struct MPresetOwnerTraits<MSignalGeneratorEditorHarmonicsGenerator> {
    static bool SavePreset(MSignalGeneratorEditorHarmonicsGenerator& window, MXMLItem& preset, int32_t index,
                           MControl* parent, bool silent);
    // The generator takes the settings; the sample is read again from its
    // path and the harmonics recomputed.
    static bool LoadPreset(MSignalGeneratorEditorHarmonicsGenerator& window, MXMLItem& settings, MControl*);
    // New random generator settings; the loaded sample is dropped.
    static void PostProcessRandomSettings(MSignalGeneratorEditorHarmonicsGenerator& window);
};

template <>
struct MPresetOwnerTraits<MSignalGeneratorEditorAdvanced> {
    static bool SavePreset(MSignalGeneratorEditorAdvanced& window, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent);
    static bool LoadPreset(MSignalGeneratorEditorAdvanced& window, MXMLItem& settings, MControl*);
};

template <class Window>
class MSignalGeneratorWindowPresetManager : public MGeneratorWindowPresets {
public:
    MSignalGeneratorWindowPresetManager(Window& window, const char* name)
    {
        fManager.Initialize(&window, name, nullptr);
        fManager.CreatePresetBar(&window, 1);
    }

    MPresetManagerT<Window>& GetManager() { return fManager; }

private:
    MPresetManagerT<Window> fManager;
};

using MHarmonicsGeneratorPresetManager = MSignalGeneratorWindowPresetManager<MSignalGeneratorEditorHarmonicsGenerator>;
using MGeneratorAdvancedPresetManager = MSignalGeneratorWindowPresetManager<MSignalGeneratorEditorAdvanced>;

// Every harmonics generator and advanced settings window made afterwards
// gets its presets.
void InstallSignalGeneratorWindowPresets();
