#pragma once
// The presets of ADSR envelopes: every MADSR has its "MADSR" manager, whose
// presets hold what the ADSR stores (times, shapes, custom stages, tremolo
// and its shape). Random settings keep the tremolo one time in three.

#include "dsp/MADSR.h"
#include "presets/instances/MEmbeddedPresetManager.h"

template <>
struct MPresetOwnerTraits<MADSR> {
    static bool SavePreset(MADSR& adsr, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
    {
        return StoreEmbeddedPreset(adsr, preset, index, parent, silent);
    }
    static bool LoadPreset(MADSR& adsr, MXMLItem& settings, MControl*) { return LoadEmbeddedPreset(adsr, settings); }
    static void PostProcessRandomSettings(MADSR& adsr) { adsr.AfterRandomize(); }
};

inline MPresetManagerT<MADSR>& ADSRPresetManager(MADSR& adsr)
{
    return EmbeddedPresetManager(adsr);
}

// Every ADSR editor made afterwards puts the presets bar of its ADSR's
// manager into its caption and follows the presets applied.
void InstallADSRPresets();
