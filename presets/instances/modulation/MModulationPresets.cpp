/*
 * Gives each multiparameter, the arpeggiator, each modulator's target list and each modulator a
 * save, a load and a preset manager hung on the object's preset identity. Every save asks for a
 * name first and returns false without writing when none is given. The multiparameter writes into
 * a "Data" child; the others write into the preset element itself. The arpeggiator and the
 * modulator load through their own StoreLocked, while the target list takes the processing lock
 * around its read. InstallModulationPresets puts the modulator's and the arpeggiator's random
 * settings into the engine class's randomizer record.
 */
#include "presets/instances/modulation/MModulationPresets.h"

#include "presets/instances/modulation/MModulationPresetAttachment.h"

#include "core/MSynchronizer.h"
#include "dsp/MSettingStore.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

namespace {

void ModulationPresetsRandomizeModulator(MLFO& modulator)
{
    // Random settings for one modulator, drawn by that modulator's own preset manager.
    ModulatorPresetManager(modulator).GenerateRandomSettings();
}

}  // namespace

// --- Multiparameters ---------------------------------------------------------------

bool MPresetOwnerTraits<MMultiParameter>::SavePreset(MMultiParameter& multiParameter, MXMLItem& preset,
                                                     int32_t index, MControl* parent, bool silent)
{
    if (!MultiParameterPresetManager(multiParameter).AskNewPresetName(preset, index, parent, silent))
        return false;
    // LoadPreset looks for this same "Data" child.
    XMLStoreContext context{1, preset.GetOrCreateSubItem("Data")};
    multiParameter.Store(context);
    return true;
}

bool MPresetOwnerTraits<MMultiParameter>::LoadPreset(MMultiParameter& multiParameter, MXMLItem& settings, MControl*)
{
    // A preset without its wrapper reads as empty settings; the library's
    // element is not ours to add to.
    if (MXMLItem* data = settings.FindFirstSubItem("Data")) {
        // Both branches return true whatever the read does; LoadAllOrNothing alone decides what
        // changes.
        multiParameter.LoadAllOrNothing(*data);
        return true;
    }
    MXMLItem empty;
    multiParameter.LoadAllOrNothing(empty);
    return true;
}

MPresetManagerT<MMultiParameter>& MultiParameterPresetManager(MMultiParameter& multiParameter)
{
    return AttachedPresetManager(multiParameter.presets, multiParameter);
}

// --- Arpeggiator ---------------------------------------------------------------------

bool MPresetOwnerTraits<MArp>::SavePreset(MArp& arp, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    if (!ArpPresetManager(arp).AskNewPresetName(preset, index, parent, silent))
        return false;
    // Written straight into the preset element, with no wrapper child.
    XMLStoreContext context{1, &preset};
    arp.Store(context, false);
    return true;
}

bool MPresetOwnerTraits<MArp>::LoadPreset(MArp& arp, MXMLItem& settings, MControl*)
{
    // StoreLocked reads the settings element itself, and its result is the result of the load.
    return arp.StoreLocked(settings);
}

void MPresetOwnerTraits<MArp>::PostProcessRandomSettings(MArp& arp)
{
    // The audio thread plays the matrices: never change them beneath it.
    MLockGuard processing(arp.GetPlugin().GetProcessingLock());
    arp.Randomize();
}

MPresetManagerT<MArp>& ArpPresetManager(MArp& arp)
{
    return AttachedPresetManager(arp.presets, arp);
}

void GenerateArpRandomSettings(MArp& arp)
{
    // Unlike the arpeggiator hook that InstallModulationPresets installs, this entry holds the
    // processing lock for the whole generation.
    MLockGuard processing(arp.GetPlugin().GetProcessingLock());
    ArpPresetManager(arp).GenerateRandomSettings();
}

// --- A modulator's target list -------------------------------------------------------

bool MPresetOwnerTraits<MLFOTargetListOwner>::SavePreset(MLFOTargetListOwner& list, MXMLItem& preset, int32_t index,
                                                       MControl* parent, bool silent)
{
    // The name is asked through the target list manager of the modulator the handle points at.
    if (!ParameterListPresetManager(*list.modulator).AskNewPresetName(preset, index, parent, silent))
        return false;
    XMLStoreContext context{1, &preset};
    StoreModulatorTargets(*list.modulator, context);
    return true;
}

bool MPresetOwnerTraits<MLFOTargetListOwner>::LoadPreset(MLFOTargetListOwner& list, MXMLItem& settings, MControl*)
{
    MLFO& modulator = *list.modulator;
    // Settings without "Parameter" elements are one target of their own.
    MXMLItem wrapped;
    MXMLItem* source = &settings;
    // Example: settings that hold a single target's attributes and no "Parameter" child are copied
    // into the wrapper as its one child, named "Parameter" after the copy, so
    // StoreModulatorTargets reads one target.
    if (!settings.FindFirstSubItem("Parameter")) {
        MXMLItem& only = *wrapped.AddSubItem("Parameter");
        XMLNodeCopy(only, settings);
        only.name = "Parameter";
        source = &wrapped;
    }
    {
        // The lock covers only the read and is released before the function returns.
        MLockGuard processing(modulator.GetPlugin().GetProcessingLock());
        XMLStoreContext context{0, source};
        StoreModulatorTargets(modulator, context);
    }
    return true;
}

MPresetManagerT<MLFOTargetListOwner>& ParameterListPresetManager(MLFO& modulator)
{
    MPresetManagerT<MLFOTargetListOwner>& manager = AttachedHandlePresetManager<MLFOTargetListOwner>(modulator.parameterListPresets);
    // The handle lives in the attachment, which the modulator owns.
    manager.GetOwner()->modulator = &modulator;
    return manager;
}

// --- A single modulator --------------------------------------------------------------

bool MPresetOwnerTraits<MLFO>::SavePreset(MLFO& modulator, MXMLItem& preset, int32_t index, MControl* parent,
                                          bool silent)
{
    if (!ModulatorPresetManager(modulator).AskNewPresetName(preset, index, parent, silent))
        return false;
    // The store also writes fields the audio thread keeps up to date.
    MLockGuard processing(modulator.GetPlugin().GetProcessingLock());
    XMLStoreContext context{1, &preset};
    modulator.Store(context, false);
    return true;
}

bool MPresetOwnerTraits<MLFO>::LoadPreset(MLFO& modulator, MXMLItem& settings, MControl*)
{
    // No lock is taken here, unlike SavePreset; StoreLocked receives the settings directly.
    return modulator.StoreLocked(settings);
}

MPresetManagerT<MLFO>& ModulatorPresetManager(MLFO& modulator)
{
    return AttachedPresetManager(modulator.presets, modulator);
}

void InstallModulationPresets()
{
    // The record is reached through the engine class rather than an instance; calling again only
    // assigns the same two hooks once more.
    MModulationEngineImpl::PresetRandomizers& installed = MModulationEngineImpl::InstalledPresetRandomizers();
    installed.modulator = &ModulationPresetsRandomizeModulator;
    // This hook generates without taking the processing lock; GenerateArpRandomSettings is the
    // entry that holds it.
    installed.arpeggiator = [](MArp& arp) { ArpPresetManager(arp).GenerateRandomSettings(); };
}
