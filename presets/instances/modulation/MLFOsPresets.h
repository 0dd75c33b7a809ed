#pragma once
// The presets of a plug-in's whole modulator set ("Oscillanes"): one
// preset holds every modulator complete ("LFO0", "LFO1", ...: on/off,
// targets and the target list's preset). Applying a preset reads the
// modulators it names, resets the others and ignores elements beyond the
// modulators there are; the modulators' master switch is never part of it.
// Reached through the modulation panels' modulator menu.

#include "presets/MPresetManagerT.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MModulationEngineImpl;
class MXMLItem;

// The modulator set as a preset owner: a handle on the engine that owns
// the modulators.
struct MLFOsPresetBase {
    MModulationEngineImpl* engine = nullptr;
};

template <>
struct MPresetOwnerTraits<MLFOsPresetBase> {
    // Reads the modulators under the processing lock: the audio thread
    // changes what a modulator's store writes.
    static bool SavePreset(MLFOsPresetBase& set, MXMLItem& preset, int32_t index, MControl* parent, bool silent);
    static bool LoadPreset(MLFOsPresetBase& set, MXMLItem& settings, MControl* parent);
};

MPresetManagerT<MLFOsPresetBase>& ModulatorSetPresetManager(MModulationEngineImpl& engine);

// The modulator menu's commands by item id: 0 the set's preset window over
// parent, 2 random settings for the set, 3 random settings for the enabled
// modulators only, 5 the modulators' master switch. Other ids and a
// plug-in without modulation engine do nothing.
void OnModulatorMenu(MAudioEffectPluginToAudioPluginAdapter& plugin, int64_t id, MControl* parent);
