/*
 * Gives the bridge's preset and sub-editor code an index-based view of one engine's modulators,
 * multiparameters, arpeggiator and MIDI controllers. Each method finds its object through the
 * bounds-checked helpers below, so an index outside a list gives an empty face, false, -1 or no
 * change. Changes that the audio block reads are made under the plug-in's processing lock. The
 * host is told through SendAllAutomation, or the plug-in refreshes its buttons and captions, after
 * that lock is released.
 */
#include "modulation/MModulationObjectsImpl.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "modulation/MArp.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MAutomationAdapter.h"

namespace {

// Null for a negative index or one at or past the count, so each caller needs only one null check.
MMultiParameter* ObjectsMultiParameterAt(MModulationEngineImpl& engine, int32_t index)
{
    return index >= 0 && index < engine.multiParameters.GetCount() ? engine.multiParameters[index] : nullptr;
}

MLFO* ObjectsModulatorAt(MModulationEngineImpl& engine, int32_t index)
{
    return index >= 0 && index < engine.modulators.GetCount() ? engine.modulators[index] : nullptr;
}

}  // namespace

int32_t MModulationObjectsImpl::GetModulatorCount()
{
    return fEngine.modulators.GetCount();
}

int32_t MModulationObjectsImpl::GetMultiParameterCount()
{
    return fEngine.multiParameters.GetCount();
}

bool MModulationObjectsImpl::HasArpeggiator()
{
    return fEngine.arp != nullptr;
}

// Counts plain controller assignments and note controllers together; zero when the engine has no
// controllers object.
int32_t MModulationObjectsImpl::GetControllerSlotCount()
{
    if (!fEngine.controllers)
        return 0;
    return fEngine.controllers->assignments.GetCount() + fEngine.controllers->noteControllers.GetCount();
}

// Unlike the engine's check of the same name, note controllers alone give false here.
bool MModulationObjectsImpl::HasControllerAssignments()
{
    return fEngine.controllers && fEngine.controllers->assignments.GetCount() > 0;
}

// An index outside the list returns a default-constructed face.
MMultiParameterFace MModulationObjectsImpl::GetMultiParameterFace(int32_t index)
{
    MMultiParameterFace face;
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    if (!multiParameter)
        return face;
    face.name = multiParameter->name;
    face.group = multiParameter->group;
    face.help = multiParameter->valueRecord.description;
    face.bigControl = multiParameter->guiSize;
    face.sameRow = multiParameter->guiSameRow;
    face.mode = static_cast<int32_t>(multiParameter->mode);
    // While a transition runs, the direction decides, otherwise the resting position does:
    // switching with direction -1 reads as off even if the position is still 0.8.
    face.switchedOn = multiParameter->switching ? multiParameter->switchDirection > 0
                                                : multiParameter->switchPosition >= 0.5;
    face.value = multiParameter->valueRecord.value;
    face.defaultValue = multiParameter->valueRecord.defaultValue;
    return face;
}

// Hands the names of all multiparameters, in list order, to the controllers to make their default
// assignments. Nothing happens without controllers or with an empty list.
void MModulationObjectsImpl::AssignMultiParameterControllers()
{
    if (!fEngine.controllers || fEngine.multiParameters.GetCount() == 0)
        return;
    MStringList names;
    for (MMultiParameter* multiParameter : fEngine.multiParameters)
        names.Add(multiParameter->name);
    fEngine.controllers->SetDefaultMultiParameterAssignments(names);
}

bool MModulationObjectsImpl::IsModulatorLearning(int32_t index)
{
    MLFO* modulator = ObjectsModulatorAt(fEngine, index);
    return modulator && modulator->targets.recording;
}

void MModulationObjectsImpl::EndModulatorLearning(int32_t index)
{
    MLFO* modulator = ObjectsModulatorAt(fEngine, index);
    if (!modulator)
        return;
    // Captions read "REC" while a modulator learns, so they are refreshed once the learn ends.
    modulator->FinishLearn();
    fEngine.GetPlugin().UpdateModulatorCaptions();
}

bool MModulationObjectsImpl::IsModulatorEnabled(int32_t index)
{
    MLFO* modulator = ObjectsModulatorAt(fEngine, index);
    return modulator && modulator->IsEnabled();
}

void MModulationObjectsImpl::SetModulatorEnabled(int32_t index, bool on)
{
    MLFO* modulator = ObjectsModulatorAt(fEngine, index);
    if (!modulator)
        return;
    {
        // The block reads the switch under the processing lock.
        MLockGuard guard(fEngine.GetPlugin().GetProcessingLock());
        // Only the Enabled value is set here. ApplyEnabledChanges then applies it and backs up or
        // restores the targets, taking the processing lock itself through UpdateLFOValueBackup, so
        // it is called outside this scope.
        modulator->SetEnabledValue(on);
    }
    // The targets' values are kept when it starts and come back when it stops.
    fEngine.ApplyEnabledChanges();
}

bool MModulationObjectsImpl::IsArpeggiatorEnabled()
{
    // Reads the stored Enabled record, not the running copy.
    return fEngine.arp && fEngine.arp->records[ArpEnabled].onOff.value != 0;
}

void MModulationObjectsImpl::SetArpeggiatorEnabled(bool on)
{
    if (!fEngine.arp)
        return;
    {
        // The block obeys the running copy: both change between blocks.
        MLockGuard guard(fEngine.GetPlugin().GetProcessingLock());
        // Both the record and the running copy are set, so the next block sees a matching pair.
        fEngine.arp->records[ArpEnabled].onOff.value = on ? 1 : 0;
        fEngine.arp->running = on ? 1 : 0;
    }
    // Without a host parameter the change stays internal; with one, the host hears of it only
    // after the lock is released.
    if (fEngine.arpEnabledParameter)
        fEngine.arpEnabledParameter->SendAllAutomation();
}

void MModulationObjectsImpl::RestoreActiveModulatorTargets()
{
    // Under the processing lock: no block modulates the targets meanwhile.
    MLockGuard guard(fEngine.GetPlugin().GetProcessingLock());
    // Only modulators whose applied state is on hold backed-up values; the others are skipped.
    for (MLFO* modulator : fEngine.modulators) {
        if (modulator->enabledState)
            modulator->RestoreTargets();
    }
}

int32_t MModulationObjectsImpl::AttachMultiParameterController(int32_t index)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    // Returns -1 when there is no such multiparameter or no controllers; otherwise it returns the
    // controllers' own result.
    if (!multiParameter || !fEngine.controllers)
        return -1;
    // By the value parameter's identifier, so that a slot that already
    // drives it (a default assignment) is the one shown.
    const MString id = multiParameter->valueParameter
                           ? fEngine.GetPlugin().GetParameterID(multiParameter->valueParameter->fFirstIndex)
                           : MString("MultiParameter ") + MString::FromInteger(index + 1);
    // Without a value parameter the identifier falls back to a one-based name: index 2 gives
    // "MultiParameter 3".
    return fEngine.controllers->AttachMIDIController(id);
}

void MModulationObjectsImpl::StartModulatorLearning(int32_t index, bool clear)
{
    // An index outside the list starts nothing, yet the buttons and captions are still refreshed.
    if (MLFO* modulator = ObjectsModulatorAt(fEngine, index))
        modulator->targets.StartLearn(clear);
    fEngine.GetPlugin().UpdateMultiParameterButtons();
    fEngine.GetPlugin().UpdateModulatorCaptions();
}

void MModulationObjectsImpl::StartMultiParameterLearning(int32_t index, bool clear)
{
    if (MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index))
        multiParameter->targets.StartLearn(clear);
    fEngine.GetPlugin().UpdateMultiParameterButtons();
    fEngine.GetPlugin().UpdateModulatorCaptions();
}

bool MModulationObjectsImpl::IsMultiParameterLearning(int32_t index)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    return multiParameter && multiParameter->targets.recording;
}

void MModulationObjectsImpl::EndMultiParameterLearning(int32_t index)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    if (!multiParameter)
        return;
    multiParameter->targets.FinishLearn();
    fEngine.GetPlugin().UpdateMultiParameterButtons();
}

void MModulationObjectsImpl::MoveMultiParameter(int32_t from, int32_t to)
{
    const int32_t count = fEngine.multiParameters.GetCount();
    // Out-of-range indices, or from equal to to, return before any sub-editor is closed.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    MAudioEffectPluginToAudioPluginAdapter& plugin = fEngine.GetPlugin();
    // Windows show the settings of an index: they would show another's.
    plugin.CloseSubEditors();
    {
        MLockGuard processing(plugin.GetProcessingLock());
        // Taken after the processing lock, in the engine's lock order; while it is held, the audio
        // thread's try-lock leaves the targets alone.
        MLockGuard targets(MGetMultiParameterTargetLock());
        // Each multiparameter writes its settings to its own item (context 1), the item at from
        // moves to to, and each then reads the item at its own index (context 0). With three, from
        // 0 and to 2, items A, B, C become B, C, A.
        std::vector<std::unique_ptr<MXMLItem>> items;
        for (int32_t i = 0; i < count; ++i) {
            items.push_back(std::make_unique<MXMLItem>());
            XMLStoreContext writing{1, items.back().get()};
            fEngine.multiParameters[i]->Store(writing);
        }
        std::unique_ptr<MXMLItem> moved = std::move(items[size_t(from)]);
        items.erase(items.begin() + from);
        items.insert(items.begin() + to, std::move(moved));
        for (int32_t i = 0; i < count; ++i) {
            MMultiParameter& multiParameter = *fEngine.multiParameters[i];
            // Defaults come first, so anything an item lacks does not keep the previous occupant's
            // setting.
            multiParameter.SetDefaults();
            XMLStoreContext reading{0, items[size_t(i)].get()};
            multiParameter.Store(reading);
        }
    }
    plugin.UpdateMultiParameterButtons();
}

void MModulationObjectsImpl::PressMultiParameter(int32_t index)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    if (!multiParameter)
        return;
    MAudioEffectPluginToAudioPluginAdapter& plugin = fEngine.GetPlugin();
    {
        MLockGuard processing(plugin.GetProcessingLock());
        // Switch mode writes the opposite of the current on/off reading; the block then sees the
        // disagreement and starts the transition.
        if (multiParameter->mode == MultiParameterSwitch) {
            // The block starts the transition when the value disagrees.
            const bool on = multiParameter->switching ? multiParameter->switchDirection > 0
                                                      : multiParameter->switchPosition >= 0.5;
            multiParameter->valueRecord.StoreValue(on ? 0.0 : 1.0);
        } else if (multiParameter->mode == MultiParameterTrigger && !multiParameter->switching) {
            multiParameter->switching = true;
            multiParameter->switchDirection = 1.0;
        }
    }
    if (multiParameter->valueParameter)
        multiParameter->valueParameter->SendAllAutomation();
}

void MModulationObjectsImpl::SetMultiParameterValue(int32_t index, double value)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    if (!multiParameter || !multiParameter->valueParameter)
        return;
    // The value is clamped to 0 to 1 and set through the value parameter's first global index: 1.3
    // becomes 1.0.
    const int32_t global = multiParameter->valueParameter->fFirstIndex;
    fEngine.GetPlugin().SetParameter(global, 0, std::clamp(value, 0.0, 1.0));
    multiParameter->valueParameter->SendAllAutomation();
}

MString MModulationObjectsImpl::GetMultiParameterValueText(int32_t index, double value)
{
    MMultiParameter* multiParameter = ObjectsMultiParameterAt(fEngine, index);
    if (!multiParameter || !multiParameter->valueParameter)
        return MString();
    // Empty for a bad index or a missing value parameter; otherwise the plug-in formats the 0-to-1
    // value as that parameter's text.
    return fEngine.GetPlugin().GetParameterValueNameFrom01(multiParameter->valueParameter->fFirstIndex, value);
}
