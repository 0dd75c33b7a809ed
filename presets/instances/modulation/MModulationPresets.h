#pragma once
// The preset libraries of the modulation objects:
// - each multiparameter: "<product>MultiParameter", its settings in "Data";
// - the arpeggiator: "<product>Arpeggiator", every setting but "Enabled";
// - each modulator's target list: "<product>ModulatorParameters", the
//   targets as "Parameter" elements;
// - each modulator itself: "Oscillane", its behaviour without "Enabled",
//   the targets and the target list's preset.
// The managers hang on the objects' preset identities, so they live and
// die with the objects and keep the current preset where the objects store
// it. Settings are read under the plug-in's processing lock and so are the
// modulator's (the audio thread writes its run state beside them); the
// change events fire after the lock is released.

#include "dsp/MPresetIdentity.h"
#include "io/MXMLItem.h"
#include "modulation/MArp.h"
#include "modulation/MLFO.h"
#include "modulation/MMultiParameter.h"
#include "presets/MPresetManagerT.h"


// The target list of one modulator as a preset owner.
struct MLFOTargetListOwner {
    MLFO* modulator = nullptr;
};

template <>
struct MPresetOwnerTraits<MMultiParameter> {
    // A failed read leaves the multiparameter as it was.
    static constexpr bool kLoadsAllOrNothing = true;
    static bool SavePreset(MMultiParameter& multiParameter, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent);
    static bool LoadPreset(MMultiParameter& multiParameter, MXMLItem& settings, MControl* parent);
};

template <>
struct MPresetOwnerTraits<MArp> {
    static bool SavePreset(MArp& arp, MXMLItem& preset, int32_t index, MControl* parent, bool silent);
    static bool LoadPreset(MArp& arp, MXMLItem& settings, MControl* parent);
    // New random matrices, under the processing lock.
    static void PostProcessRandomSettings(MArp& arp);
};

template <>
struct MPresetOwnerTraits<MLFOTargetListOwner> {
    static bool SavePreset(MLFOTargetListOwner& list, MXMLItem& preset, int32_t index, MControl* parent, bool silent);
    static bool LoadPreset(MLFOTargetListOwner& list, MXMLItem& settings, MControl* parent);
};

template <>
struct MPresetOwnerTraits<MLFO> {
    static bool SavePreset(MLFO& modulator, MXMLItem& preset, int32_t index, MControl* parent, bool silent);
    static bool LoadPreset(MLFO& modulator, MXMLItem& settings, MControl* parent);
};

MPresetManagerT<MMultiParameter>& MultiParameterPresetManager(MMultiParameter& multiParameter);
MPresetManagerT<MArp>& ArpPresetManager(MArp& arp);
MPresetManagerT<MLFOTargetListOwner>& ParameterListPresetManager(MLFO& modulator);
MPresetManagerT<MLFO>& ModulatorPresetManager(MLFO& modulator);

// The arpeggiator's randomize entry: the smart randomizer under the
// processing lock.
void GenerateArpRandomSettings(MArp& arp);

// Installs the modulators' and the arpeggiator's smart randomizers into
// every modulation engine's random settings (once per process).
void InstallModulationPresets();
