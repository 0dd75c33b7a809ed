#pragma once
// The presets of signal generators: every MSignalGenerator has its
// "MSignalGenerator" manager, whose presets hold what the generator saves.
// Random settings that end in the harmonics mode get new harmonics-generator
// settings.

#include "dsp/MSignalGenerator.h"
#include "io/MXMLItem.h"
#include "presets/instances/MEmbeddedPresetManager.h"

template <>
struct MPresetOwnerTraits<MSignalGenerator> {
    static bool SavePreset(MSignalGenerator& generator, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent)
    {
        return StoreEmbeddedPreset(generator, preset, index, parent, silent);
    }
    static bool LoadPreset(MSignalGenerator& generator, MXMLItem& settings, MControl*)
    {
        return LoadEmbeddedPreset(generator, settings);
    }
    static void PostProcessRandomSettings(MSignalGenerator& generator) { generator.AfterRandomize(); }
};

inline MPresetManagerT<MSignalGenerator>& SignalGeneratorPresetManager(MSignalGenerator& generator)
{
    return EmbeddedPresetManager(generator);
}

// Every signal-generator editor made afterwards puts the presets bar of its
// generator's manager into its caption, answers its menu's "Presets" and
// "Randomize" and follows the presets applied.
void InstallSignalGeneratorPresets();
