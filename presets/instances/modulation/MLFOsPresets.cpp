/*
 * Saves and applies presets of a plug-in's whole modulator set, and carries out the modulator
 * menu's commands. The set's manager hangs on the engine's modulatorSetPresets identity. Its owner
 * is a handle whose engine pointer ModulatorSetPresetManager sets on every lookup, and each trait
 * reaches the engine through that pointer. Each modulator maps to a child named "LFO" plus its
 * index. That child is written and read by the modulator's own Store, whose context's first field
 * picks the direction: 1 when saving, 0 when loading.
 */
#include "presets/instances/modulation/MLFOsPresets.h"

#include "core/MSynchronizer.h"
#include "gui/MControl.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MModulationObjects.h"
#include "presets/instances/modulation/MModulationPresetAttachment.h"
#include "presets/instances/modulation/MModulationPresets.h"

namespace {

MString LFOsPresetsElementName(int32_t index)
{
    return MString("LFO") + MString::FromInteger(index);
}

// Only direct children are searched, ignoring case, so "lfo1" matches "LFO1"; the result is null
// when none matches.
MXMLItem* LFOsPresetsFindNoCase(MXMLItem& settings, const MString& name)
{
    for (MXMLItem* child : settings.GetSubItems())
        if (MString::CompareNoCase(child->name, name) == 0)
            return child;
    return nullptr;
}

}  // namespace

bool MPresetOwnerTraits<MLFOsPresetBase>::SavePreset(MLFOsPresetBase& set, MXMLItem& preset, int32_t index,
                                                     MControl* parent, bool silent)
{
    MModulationEngineImpl& engine = *set.engine;
    // A declined name returns false before the lock is taken, so the name dialog never runs under
    // the processing lock.
    if (!ModulatorSetPresetManager(engine).AskNewPresetName(preset, index, parent, silent))
        return false;
    MLockGuard processing(engine.GetPlugin().GetProcessingLock());
    for (int32_t i = 0; i < engine.modulators.GetCount(); ++i) {
        XMLStoreContext context{1, preset.GetOrCreateSubItem(LFOsPresetsElementName(i))};
        engine.modulators[i]->Store(context, true);
    }
    return true;
}

bool MPresetOwnerTraits<MLFOsPresetBase>::LoadPreset(MLFOsPresetBase& set, MXMLItem& settings, MControl*)
{
    MModulationEngineImpl& engine = *set.engine;
    MLockGuard processing(engine.GetPlugin().GetProcessingLock());
    // Only indices below the modulator count are looked up, so any further "LFO" elements in the
    // preset are ignored.
    for (int32_t i = 0; i < engine.modulators.GetCount(); ++i) {
        MLFO& modulator = *engine.modulators[i];
        if (MXMLItem* element = LFOsPresetsFindNoCase(settings, LFOsPresetsElementName(i))) {
            XMLStoreContext context{0, element};
            modulator.Store(context, true);
        } else {
            // Example: a preset of two modulators applied to an engine of four resets the
            // modulators at indices 2 and 3.
            modulator.SetDefaults();
        }
        modulator.enabledState = modulator.IsEnabled();
    }
    return true;
}

MPresetManagerT<MLFOsPresetBase>& ModulatorSetPresetManager(MModulationEngineImpl& engine)
{
    // An empty domain name marks an identity not yet bound. The first call names it "Oscillanes"
    // with the engine as owner, and later calls skip this step.
    if (engine.modulatorSetPresets.GetDomainName().IsEmpty())
        engine.modulatorSetPresets.SetOwner(&engine, "Oscillanes", 0);
    MPresetManagerT<MLFOsPresetBase>& manager = AttachedHandlePresetManager<MLFOsPresetBase>(engine.modulatorSetPresets);
    // The handle lives in the attachment, not in the engine, so it is pointed at the engine again
    // on every call.
    manager.GetOwner()->engine = &engine;
    return manager;
}

void OnModulatorMenu(MAudioEffectPluginToAudioPluginAdapter& plugin, int64_t id, MControl* parent)
{
    MModulationEngine* engine = plugin.GetModulationEngine();
    if (!engine)
        return;
    // Ids 0 and 3 need the implementation type and do nothing when the cast yields null; ids 2 and
    // 5 need only the base engine or the plug-in.
    auto* modulation = dynamic_cast<MModulationEngineImpl*>(engine);
    // The random settings draw on the modulators' presets under the
    // processing lock: read the presets file before, so that no block
    // waits for the disk.
    if (modulation && (id == 2 || id == 3))
        for (MLFO* modulator : modulation->modulators)
            ModulatorPresetManager(*modulator).LoadPresets(false, nullptr);
    switch (id) {
    case 0:
        if (modulation)
            ModulatorSetPresetManager(*modulation).ShowPresetWindow(parent, false);
        break;
    case 2:
        engine->RandomizeModulators();
        break;
    case 3:
        if (modulation)
            modulation->RandomizeEnabledModulators();
        if (parent)
            parent->Refresh();
        break;
    case 5:
        plugin.fModulatorsEnabled = plugin.fModulatorsEnabled ? 0 : 1;
        // Switched off: the modulated parameters get their own values back.
        if (!plugin.fModulatorsEnabled)
            if (MModulationObjects* objects = plugin.GetModulationObjects())
                objects->RestoreActiveModulatorTargets();
        break;
    default:
        break;
    }
}
