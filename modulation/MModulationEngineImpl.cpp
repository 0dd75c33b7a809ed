/*
 * Holds the modulation features of an effect plug-in: LFO modulators, multiparameters, an optional
 * arpeggiator and the MIDI controller assignments. The constructor clamps the configured counts,
 * Attach builds the objects, and CreateHostParameters then turns their records into host
 * parameters, so Attach must come first. Change handlers run on whatever thread sets a parameter;
 * where that may be the audio thread, they only try the lock, and otherwise leave a pending flag
 * that PrepareForProcessingOnce applies before a later block. StoreState reads and writes all of
 * it as sub-elements of the settings element, and the block and MIDI hooks pass audio-thread work
 * on to the processing code and the controllers.
 */
#include "modulation/MModulationEngineImpl.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringList.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationProcessing.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MSpecialParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Info = MPluginParameterInfo;

// Numbers the index from one, so index 0 with "LFO " gives "LFO 1".
MString Numbered(const char* prefix, int32_t index)
{
    return MString(prefix) + MString::FromInteger(index + 1);
}

// The record's name with a prefix before it (controller groups).
void PrefixName(Info& record, const MString& prefix)
{
    // Changes the record in place, so each record may be prefixed only once; a second call would
    // put the prefix before it again.
    record.name = prefix + record.name;
}

}  // namespace

MModulationEngineImpl::MModulationEngineImpl(const MModulationEngineConfiguration& configuration)
    : fConfiguration(configuration)
{
    // Negative counts become 0 and oversized ones the class maximum, so every later loop over the
    // configuration runs within the limits.
    fConfiguration.modulators = std::clamp(fConfiguration.modulators, 0, MModulationEngineConfiguration::kMaxModulators);
    fConfiguration.multiParameters =
        std::clamp(fConfiguration.multiParameters, 0, MModulationEngineConfiguration::kMaxMultiParameters);
    fConfiguration.controllerAssignments =
        std::clamp(fConfiguration.controllerAssignments, 0, MModulationEngineConfiguration::kMaxControllers);
    fConfiguration.noteControllers =
        std::clamp(fConfiguration.noteControllers, 0, MModulationEngineConfiguration::kMaxControllers);
}

MModulationEngineImpl::~MModulationEngineImpl() = default;

void MModulationEngineImpl::Attach(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    // Stored before anything else, because AddParameter, the handlers and the locks all reach the
    // plug-in through fPlugin.
    fPlugin = &plugin;
    for (int32_t i = 0; i < fConfiguration.modulators; ++i)
        modulators.Add(std::make_unique<MLFO>(plugin));
    for (int32_t i = 0; i < fConfiguration.multiParameters; ++i)
        multiParameters.Add(std::make_unique<MMultiParameter>(plugin, i));
    if (fConfiguration.arpeggiator)
        arp = std::make_unique<MArp>(plugin);
    controllers = std::make_unique<MMIDIControllers>(plugin);
    // The controllers come after the multiparameters because their default assignments are made
    // from the multiparameter names collected below.
    controllers->Create(fConfiguration.controllerAssignments, fConfiguration.noteControllers);
    if (multiParameters.GetCount() > 0) {
        MStringList names;
        for (MMultiParameter* multiParameter : multiParameters)
            names.Add(multiParameter->name);
        controllers->SetDefaultMultiParameterAssignments(names);
    }
}

// --- Host parameter groups ---------------------------------------------------------------

ParameterBaseCustom* MModulationEngineImpl::AddParameter(Info& record, const MString& groupName, int32_t orderKey)
{
    // A null result means the record has no host kind; callers must check the returned pointer
    // before using it.
    std::unique_ptr<ParameterBaseCustom> parameter = MCreateCustomParameter(record, fPlugin);
    if (!parameter)
        return nullptr; // a record never declared has no host kind
    parameter->fGroupName = groupName;
    parameter->fOrderKey = orderKey;
    ParameterBaseCustom* added = parameter.get();
    // The plug-in takes ownership here; the returned pointer still refers to the parameter, which
    // the plug-in now owns.
    fPlugin->AddAutomationAdapter(parameter.release());
    return added;
}

void MModulationEngineImpl::AddSpecial(MLFO& modulator, std::unique_ptr<ParameterSpecialBaseCustom> parameter,
                                       MObject** editorSlot, const char* objectName, const MString& groupName,
                                       int32_t orderKey)
{
    parameter->fEditorSlot = editorSlot;
    parameter->fObjectName = objectName;
    parameter->fGroupName = groupName;
    parameter->fOrderKey = orderKey;
    parameter->fPlugin = fPlugin;
    parameter->fLock = &fPlugin->GetProcessingLock();
    // The modulator's list only points to the parameter; the plug-in owns it after the release
    // below.
    modulator.specialParameters.Add(parameter.get());
    fPlugin->AddAutomationAdapter(parameter.release());
}

void MModulationEngineImpl::CreateHostParameters()
{
    // The order of these calls decides the order in which parameters reach the plug-in; the preset
    // trigger records follow the engine's own parameters.
    CreateLFOParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    CreateArpParameters();
    // The bridge reads the two records each block and fires a trigger when
    // one rises into the upper third.
    for (Info& trigger : fPlugin->fPresetTriggers)
        AddParameter(trigger, "", 73);
    // Runs after every parameter exists, since the preset owners are set up over the finished
    // records.
    InitializePresets(fPlugin->fPresetNameBase);
}

void MModulationEngineImpl::CreateLFOParameters()
{
    struct Row {
        MLFORecord record;
        int32_t orderKey;
    };
    // Each row pairs a record with its orderKey for the host's sorting; the special shape and
    // envelope parameters are added in the loop just before the LFOSideChain and
    // RandomLFOModulation rows.
    static const Row kSettings[] = {
        {LFOFrequency, 0},           {SyncLength, 75},           {SyncType, 75},
        {SyncPhase, 75},             {LFOSideChain, 61},         {LFOAutomatedValue, 76},
        {FollowerLFOModulation, 10}, {FollowerAttack, 5},        {FollowerRelease, 5},
        {FollowerHold, 62},          {FollowerRMSLength, 62},    {FollowerPhase, 5},
        {FollowerIntervalSize, 5},   {FollowerThreshold, 5},     {FollowerLevelMin, 9},
        {FollowerLevelMax, 9},       {FollowerBandpassMin, 6},   {FollowerBandpassMax, 6},
        {FollowerBandpassQ, 6},      {EnvelopeLFOModulation, 10}, {EnvelopeThresholdOn, 5},
        {EnvelopeThresholdOff, 5},   {EnvelopeRMSLength, 5},     {EnvelopePhase, 5},
        {EnvelopeIntervalSize, 5},   {RandomLFOModulation, 10},  {RandomSpeed, 10},
        {RandomSmoothness, 10},      {RandomPhase, 10},          {RandomIntervalSize, 10},
        {PitchLFOModulation, 50},    {PitchShiftOctaves, 50},    {PitchShiftSemitones, 50},
        {PitchShiftCents, 50},       {PitchMinFrequency, 50},    {PitchMaxFrequency, 50},
        {PitchMinRecognizedFrequency, 54}, {PitchMaxRecognizedFrequency, 54}, {PitchStabilization, 55},
        {PitchSpeed, 74},            {PitchThreshold, 51},       {PitchDetectionAccuracy, 51},
        {PitchAutoTuneSpeed, 50},    {PitchAutoTuneDepth, 50},
    };
    for (int32_t i = 0; i < modulators.GetCount(); ++i) {
        MLFO& modulator = *modulators[i];
        const MString group = Numbered("LFO ", i);
        // Enabling or disabling a modulator must back up or restore its targets, so this one
        // record gets its own handler.
        if (ParameterBaseCustom* enabled = AddParameter(modulator.records[LFOEnabled], group, 0))
            enabled->fChangedEvent.AddHandler(this, &MModulationEngineImpl::OnModulatorEnabledChanged);
        MLFOParameter& first = modulator.FirstTarget();
        AddParameter(first.valueRecord, group, 0);
        AddParameter(first.maxValueRecord, group, 3);
        AddParameter(first.rangeRecord, group, 0);
        // Every slot record gets the slot handler, which copies the slot records into the target
        // list.
        for (auto& slot : modulator.targets.slotRecords) {
            for (Info& record : slot) {
                if (ParameterBaseCustom* parameter = AddParameter(record, group, 71))
                    parameter->fChangedEvent.AddHandler(this, &MModulationEngineImpl::OnModulatorSlotChanged);
            }
        }
        for (const Row& row : kSettings) {
            if (row.record == LFOSideChain) {
                // The shape's four sections follow the rate's records.
                AddSpecial(modulator, std::make_unique<ParameterSignalGeneratorT>(modulator.shape),
                           &modulator.shapeView, "Shape", group, 5);
                AddSpecial(modulator, std::make_unique<ParameterSignalGeneratorStepSequencerT>(modulator.shape),
                           &modulator.shapeView, "Shape", group, 78);
                AddSpecial(modulator, std::make_unique<ParameterSignalGeneratorStepSequencerTypesT>(modulator.shape),
                           &modulator.shapeView, "Shape", group, 78);
                AddSpecial(modulator, std::make_unique<ParameterSignalGeneratorTransformationsT>(modulator.shape),
                           &modulator.shapeView, "Shape", group, 78);
            } else if (row.record == RandomLFOModulation) {
                // The envelope follows the audio envelope's records.
                AddSpecial(modulator, std::make_unique<ParameterADSRT>(modulator.envelope), &modulator.adsrView,
                           "Envelope", group, 5);
            }
            // Added after any special parameters of the same row, so the shape precedes
            // LFOSideChain and the envelope precedes RandomLFOModulation.
            ParameterBaseCustom* parameter = AddParameter(modulator.records[row.record], group, row.orderKey);
            if (!parameter)
                continue;
            if (row.record == LFOAutomatedValue)
                modulator.automatedValueParameter = parameter;
            // The test relies on the follower records lying next to each other in MLFORecord, from
            // FollowerLFOModulation through FollowerBandpassQ.
            if (row.record >= FollowerLFOModulation && row.record <= FollowerBandpassQ)
                parameter->fUpdateEditorEvent.AddHandler(this, &MModulationEngineImpl::OnFollowerRefresh);
        }
    }
}

void MModulationEngineImpl::CreateMultiParameterParameters()
{
    for (int32_t i = 0; i < multiParameters.GetCount(); ++i) {
        MMultiParameter& multiParameter = *multiParameters[i];
        const MString group = Numbered("MultiParameter ", i);
        // The value record is named after the group itself, so the first multiparameter's main
        // parameter is called "MultiParameter 1".
        multiParameter.valueRecord.name = group;
        auto add = [&](Info& record, int32_t orderKey, intptr_t owner) {
            // Multiparameter records are marked as not randomizable before they reach the host.
            record.SetFlag(Info::FlagRandomizable, false);
            ParameterBaseCustom* parameter = AddParameter(record, group, orderKey);
            // For the main records the user value is the multiparameter's index, which
            // OnMultiParameterValueChanged and OnMultiParameterValueShown read back; the slot
            // records below store their slot number instead.
            if (parameter)
                parameter->SetUserValue(owner);
            return parameter;
        };
        if (ParameterBaseCustom* value = add(multiParameter.valueRecord, 0, i)) {
            multiParameter.valueParameter = value;
            value->fChangedEvent.AddHandler(this, &MModulationEngineImpl::OnMultiParameterValueChanged);
            value->fUpdateEditorEvent.AddHandler(this, &MModulationEngineImpl::OnMultiParameterValueShown);
        }
        MMultiParameterParameter& first = multiParameter.FirstTarget();
        add(first.valueRecord, 3, i);
        add(first.maxValueRecord, 3, i);
        add(first.rangeRecord, 3, i);
        add(multiParameter.switchTimeRecord, 3, i);
        if (ParameterBaseCustom* speed = add(multiParameter.speedRecord, 3, i))
            speed->fOrderKey = 80501; // always after every other parameter of the engine
        for (int32_t slot = 0; slot < MParameterToEditContainer<MMultiParameterParameter>::kSlots; ++slot) {
            for (Info& record : multiParameter.targets.slotRecords[slot])
                add(record, 71, slot);
        }
    }
}

void MModulationEngineImpl::CreateControllerParameters()
{
    for (int32_t i = 0; i < controllers->assignments.GetCount(); ++i) {
        MControllerAssignment& assignment = *controllers->assignments[i];
        // With i = 0 the prefix is "Controller 1 ", so each record's host name becomes that prefix
        // followed by its own name.
        const MString prefix = Numbered("Controller ", i) + " ";
        for (Info* record : {&assignment.enabledRecord, &assignment.valueRecord, &assignment.maxValueRecord,
                             &assignment.rangeRecord, &assignment.invertRecord}) {
            // Prefixed before AddParameter, so the host gets the full name.
            PrefixName(*record, prefix);
            AddParameter(*record, "MIDI controllers", 73);
        }
    }
    for (int32_t i = 0; i < controllers->noteControllers.GetCount(); ++i) {
        MNoteController& controller = *controllers->noteControllers[i];
        const MString prefix = Numbered("Note controller ", i) + " ";
        for (Info* record : {&controller.enabledRecord, &controller.valueRecord, &controller.maxValueRecord}) {
            PrefixName(*record, prefix);
            AddParameter(*record, "MIDI note controllers", 73);
        }
    }
}

void MModulationEngineImpl::CreateArpParameters()
{
    // Nothing to add when the configuration asked for no arpeggiator.
    if (!arp)
        return;
    for (int32_t r = 0; r < ArpRecordCount; ++r) {
        ParameterBaseCustom* parameter = AddParameter(arp->records[r], "Arpeggiator", 0);
        if (parameter && r == ArpEnabled) {
            parameter->fChangedEvent.AddHandler(this, &MModulationEngineImpl::OnArpEnabledChanged);
            // Kept so other code can reach the arpeggiator's enabled parameter without searching.
            arpEnabledParameter = parameter;
        }
    }
}

void MModulationEngineImpl::InitializePresets(const MString& productName)
{
    for (MLFO* modulator : modulators)
        modulator->InitializeParameterPresets(productName);
    for (MMultiParameter* multiParameter : multiParameters)
        multiParameter->InitializePresets(productName);
    if (arp)
        arp->presets.SetOwner(arp.get(), productName + "Arpeggiator", 0);
    // The modulator-set presets use a fixed product name of their own rather than productName.
    modulatorSetPresets.SetOwner(this, "Oscillanes", 0);
}

// --- Handlers ------------------------------------------------------------------------------

void MModulationEngineImpl::OnModulatorEnabledChanged(MOnNotifyParams*)
{
    // The setting thread may be the audio thread (automation inside the
    // block): the change is applied by the next block, or at once here when
    // the processing lock is free.
    fEnabledChangePending = true;
    // Timeout 0 only tries the lock. A lock count of 1 means this try is the only hold, so the
    // setter is not inside a block or set-up that already holds it, and the change can be applied
    // at once.
    MHeldLock processing(fPlugin->GetProcessingLock(), 0);
    if (processing.IsHeld() && fPlugin->GetProcessingLock().GetLockCount() == 1)
        ApplyEnabledChanges();
}

void MModulationEngineImpl::OnModulatorSlotChanged(MOnNotifyParams*)
{
    // Only tried: the setting thread may be the audio thread; a busy lock
    // leaves the copy to the next block.
    fSlotChangePending = true;
    // On success the copy happens now; otherwise the pending flag lets PrepareForProcessingOnce
    // apply it before a later block.
    MHeldLock targets(MGetModulatorTargetLock(), 0);
    if (targets.IsHeld())
        ApplySlotChanges();
}

void MModulationEngineImpl::ApplySlotChanges()
{
    // Cleared first, so a change that arrives during the copy sets the flag again and is not lost.
    fSlotChangePending = false;
    for (MLFO* modulator : modulators)
        modulator->targets.ApplySlotRecords();
}

void MModulationEngineImpl::OnFollowerRefresh(MOnNotifyParams*)
{
    // Follower settings change values that Prepare derives, so the modulators are prepared again
    // under the processing lock.
    PrepareModulators();
}

void MModulationEngineImpl::OnMultiParameterValueChanged(MOnNotifyParams* params)
{
    auto* parameter = static_cast<ParameterBaseCustom*>(params ? params->sender : nullptr);
    if (!parameter)
        return;
    const intptr_t index = parameter->GetUserValue();
    // Indices outside the list, including the -1 of a parameter with no user value, are ignored.
    if (index < 0 || index >= multiParameters.GetCount())
        return;
    MMultiParameter& multiParameter = *multiParameters[static_cast<int32_t>(index)];
    // Only Normal and Banks modes follow the value here; the other modes are handled in the block.
    if (multiParameter.mode != MultiParameterNormal && multiParameter.mode != MultiParameterBanks)
        return; // switches and triggers move in the block
    MLockGuard processing(fPlugin->GetProcessingLock());
    // A speed of practically zero means no smoothing, so the smoothed value and the targets jump
    // to the new value at once; with any other speed the block moves towards it.
    if (std::fabs(multiParameter.speedRecord.value) < 1e-20) {
        multiParameter.smoothedValue = multiParameter.GetValue();
        multiParameter.SyncToControls(multiParameter.GetValue());
    }
}

void MModulationEngineImpl::OnMultiParameterValueShown(MOnNotifyParams* params)
{
    auto* parameter = static_cast<ParameterBaseCustom*>(params ? params->sender : nullptr);
    const intptr_t index = parameter ? parameter->GetUserValue() : -1;
    if (fPlugin && index >= 0 && index < multiParameters.GetCount())
        fPlugin->ShowMultiParameterValue(static_cast<int32_t>(index));
}

void MModulationEngineImpl::OnArpEnabledChanged(MOnNotifyParams*)
{
    if (arp)
        arp->running = arp->records[ArpEnabled].onOff.value;
}

// --- Set-up and hooks -------------------------------------------------------------------------

void MModulationEngineImpl::InitProcessing(double sampleRate, int32_t)
{
    // Must be stored before PrepareModulators, which prepares every modulator with fSampleRate.
    fSampleRate = sampleRate;
    PrepareModulators();
    ResetModulationProcessing(*this);
}

void MModulationEngineImpl::PrepareModulators()
{
    // Before Attach there is no plug-in and no lock, so nothing is done.
    if (!fPlugin)
        return;
    MLockGuard processing(fPlugin->GetProcessingLock());
    for (MLFO* modulator : modulators)
        modulator->Prepare(fSampleRate);
}

void MModulationEngineImpl::ApplyAdvancedFollowerSettings(MLFO& modulator)
{
    // The editor lock is taken before the processing lock; code that takes both needs this same
    // order.
    MLockGuard editor(fPlugin->GetEditorLock());
    MLockGuard processing(fPlugin->GetProcessingLock());
    modulator.UpdateFollower();
}

void MModulationEngineImpl::OnHostCode(int32_t code)
{
    // Only host code 5 leads to revalidation; every other code is ignored.
    if (code == 5)
        RevalidateTargets();
}

void MModulationEngineImpl::ParameterChanged(int32_t index)
{
    if (!fPlugin || index < 0)
        return;
    // Learning is on when any modulator or multiparameter is recording its targets; otherwise a
    // parameter change costs only this scan.
    bool learning = false;
    for (MLFO* modulator : modulators)
        learning = learning || modulator->targets.recording;
    for (MMultiParameter* multiParameter : multiParameters)
        learning = learning || multiParameter->targets.recording;
    if (!learning)
        return;
    // Learning makes targets (memory, the target lock), which a block never
    // does: a change made while the processing lock is held by this thread
    // (inside a block, or a set-up) is not learned.
    MLock& processing = fPlugin->GetProcessingLock();
    if (processing.Lock(-1) == MSynchronizer::kAcquired) {
        processing.Unlock();
        return;
    }
    // The value is read once and offered to every recorder, each deciding in LearnParameter
    // whether to take it.
    const double value = fPlugin->GetParameter(index);
    for (MLFO* modulator : modulators)
        modulator->LearnParameter(index, value);
    for (MMultiParameter* multiParameter : multiParameters)
        multiParameter->LearnParameter(index, value);
}

void MModulationEngineImpl::RevalidateTargets()
{
    for (MLFO* modulator : modulators)
        modulator->RemoveInvalidTargets();
    for (MMultiParameter* multiParameter : multiParameters)
        multiParameter->RemoveInvalidTargets();
    // Controller assignments keep names as well as indices, so their indices are looked up again
    // from the names, as the modulators drop targets that no longer resolve.
    controllers->UpdateParameterIndices();
}

// --- State ----------------------------------------------------------------------------------------

void MModulationEngineImpl::Store(XMLStoreContext& context)
{
    // A load counts as from a preset while fLoadingPreset is above zero, which lets the
    // controllers skip preset loads when DoNotLoadFromPresets is set.
    MEntryPoint("MModulationEngineImpl::Store",
                [&] { StoreState(context, fPlugin && fPlugin->fLoadingPreset > 0); });
}

void MModulationEngineImpl::StoreState(XMLStoreContext& context, bool fromPreset)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    // Writing creates each missing sub-element; reading only finds it and yields null when it is
    // absent.
    auto sub = [&](const char* name) -> MXMLItem* {
        return writing ? item.GetOrCreateSubItem(name) : item.FindFirstSubItem(name);
    };
    if (modulators.GetCount() > 0) {
        if (MXMLItem* element = sub("LFOs")) {
            XMLStoreContext list{context.mode, element};
            StoreModulatorList(list, modulators, "LFO", 0);
        } else {
            for (MLFO* modulator : modulators)
                modulator->SetDefaults();
        }
    }
    if (multiParameters.GetCount() > 0) {
        if (MXMLItem* element = sub("MultiParameters")) {
            XMLStoreContext list{context.mode, element};
            StoreMultiParameterList(list, multiParameters, "MultiParameter", 0);
        } else {
            for (MMultiParameter* multiParameter : multiParameters)
                multiParameter->SetDefaults();
        }
    }
    // Unlike the lists, a missing "Arp" element leaves the arpeggiator unchanged.
    if (arp) {
        if (MXMLItem* element = sub("Arp")) {
            XMLStoreContext arpContext{context.mode, element};
            arp->Store(arpContext, true);
        }
    }
    // The controllers store on the settings element itself, not on a sub-element.
    controllers->Store(context, fromPreset);
    if (!writing) {
        // After a read the state is set to the loaded switches, so ApplyEnabledChanges finds no
        // difference and does not back up or restore targets for the load.
        for (MLFO* modulator : modulators)
            modulator->enabledState = modulator->IsEnabled();
    }
}

// --- Randomisation and upkeep ----------------------------------------------------------------------

void MModulationEngineImpl::ApplyEnabledChanges()
{
    fEnabledChangePending = false;
    for (int32_t i = 0; i < modulators.GetCount(); ++i) {
        MLFO& modulator = *modulators[i];
        // Only modulators whose record differs from their last applied state are updated.
        if (modulator.IsEnabled() == modulator.enabledState)
            continue;
        modulator.enabledState = modulator.IsEnabled();
        UpdateLFOValueBackup(i);
    }
}

void MModulationEngineImpl::UpdateLFOValueBackup(int32_t modulatorIndex)
{
    if (modulatorIndex < 0 || modulatorIndex >= modulators.GetCount())
        return;
    MLFO& modulator = *modulators[modulatorIndex];
    {
        MLockGuard processing(fPlugin->GetProcessingLock());
        MLockGuard targets(modulator.targets.GetLock());
        // Enabling backs up the targets' current values only when there are targets. Disabling
        // writes each backup back, skipping targets whose backup or parameter index is negative.
        if (modulator.enabledState) {
            if (modulator.targets.GetCount() > 0) {
                modulator.BackupTargetValues();
                modulator.SetEnabledValue(true);
            }
        } else {
            modulator.SetEnabledValue(false);
            for (MLFOParameter* target : modulator.targets.list) {
                if (target->valueBackup >= 0 && target->parameterIndex >= 0)
                    fPlugin->SetModulationTarget(target->parameterIndex, target->valueBackup);
            }
        }
    }
    // Sent after both lock guards are released, so the host is notified outside the processing and
    // target locks.
    if (auto* parameter = dynamic_cast<MAutomationAdapter*>(modulator.records[LFOEnabled].parameter))
        parameter->SendAllAutomation();
}

void MModulationEngineImpl::DisableAllModulators()
{
    MLockGuard processing(fPlugin->GetProcessingLock());
    for (MLFO* modulator : modulators)
        modulator->Disable();
}

void MModulationEngineImpl::RestoreAllModulatorTargets()
{
    MLockGuard processing(fPlugin->GetProcessingLock());
    for (MLFO* modulator : modulators) {
        // Disabled modulators hold no modulated values, so only enabled ones restore their
        // targets.
        if (modulator->IsEnabled())
            modulator->RestoreTargets();
    }
}

void MModulationEngineImpl::GenerateRandomLFOSettings()
{
    // Bit 16 of the random number picks the outcome, so about half the calls randomize a set and
    // the rest disable every modulator.
    if ((MRandom::Next() & 0x10000u) != 0)
        RandomizeModulatorSet();
    else
        DisableAllModulators();
}

void MModulationEngineImpl::RandomizeModulators()
{
    GenerateRandomLFOSettings();
}

void MModulationEngineImpl::RandomizeModulatorSet()
{
    const int32_t count = modulators.GetCount();
    if (count == 0)
        return;
    {
        MLockGuard processing(fPlugin->GetProcessingLock());
        // Enables between 0 and min(count, 4) - 1 modulators: with 6 modulators the remainder of
        // the random value modulo 4 gives 0 to 3, and with 1 modulator it is always 0.
        const int32_t enabled = static_cast<int32_t>((MRandom::Next() >> 16) % static_cast<uint32_t>(std::min(count, 4)));
        // The targets go back to their backed-up values before any modulator is changed, so new
        // backups start from unmodulated values.
        RestoreAllModulatorTargets();
        for (int32_t i = 0; i < enabled; ++i) {
            MLFO& modulator = *modulators[i];
            modulator.enabledState = true;
            modulator.SetEnabledValue(true);
            // The first `enabled` modulators are the ones randomized; all after them are disabled
            // below.
            RandomizeModulator(modulator);
        }
        for (int32_t i = enabled; i < count; ++i)
            modulators[i]->Disable();
    }
}

void MModulationEngineImpl::RandomizeModulator(MLFO& modulator)
{
    MLockGuard processing(fPlugin->GetProcessingLock());
    // Restores the targets first so the later BackupTargetValues records unmodulated values.
    if (modulator.IsEnabled())
        modulator.RestoreTargets();
    RandomizeTargets(modulator);
    // A settings randomizer set on the engine is used before the installed one; with neither, only
    // the targets are randomized.
    if (fSettingsRandomizer)
        fSettingsRandomizer(modulator);
    else if (MSettingsRandomizer installed = InstalledPresetRandomizers().modulator)
        installed(modulator);
    // The randomizer may pick targets that do not resolve, so invalid ones are removed before the
    // backup.
    modulator.RemoveInvalidTargets();
    modulator.BackupTargetValues();
}

void MModulationEngineImpl::RandomizeTargets(MLFO& modulator)
{
    MLockGuard targets(modulator.targets.GetLock());
    auto& list = modulator.targets.list;
    // Every target but the first is dropped, so the list always keeps at least one target to
    // reuse.
    TruncateTargets(list, 1, false);
    modulator.FirstTarget().PickRandomTarget(*fPlugin);
    const int32_t n = RandomTargetCount(MRandom::Next());
    for (int32_t j = 1; j < n; ++j) {
        auto target = std::make_unique<MLFOParameter>();
        target->PickRandomTarget(*fPlugin);
        bool duplicate = false;
        for (MLFOParameter* earlier : list)
            duplicate = duplicate || earlier->parameterIndex == target->parameterIndex;
        // The first repeated parameter index ends the loop, so a modulator can end up with fewer
        // than n targets.
        if (duplicate)
            break;
        list.Add(std::move(target));
    }
    // The slot records are rebuilt from the new list so the host parameters show the randomized
    // targets.
    modulator.targets.UpdateSlotRecords();
}

void MModulationEngineImpl::ReorderMultiParameter(int32_t from, int32_t to)
{
    const int32_t count = multiParameters.GetCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Each multiparameter is written into its own XML item in list order.
    std::vector<std::unique_ptr<MXMLItem>> items;
    for (MMultiParameter* multiParameter : multiParameters) {
        items.push_back(std::make_unique<MXMLItem>());
        XMLStoreContext context{1, items.back().get()};
        multiParameter->Store(context);
    }
    std::unique_ptr<MXMLItem> moved = std::move(items[static_cast<size_t>(from)]);
    items.erase(items.begin() + from);
    // Moving from 0 to 2 with three items turns the order 0, 1, 2 into 1, 2, 0.
    items.insert(items.begin() + to, std::move(moved));
    MLockGuard processing(fPlugin->GetProcessingLock());
    for (int32_t i = 0; i < count; ++i) {
        // Item i is read back into the multiparameter at position i, so the settings move while
        // the objects and their host parameters keep their places.
        XMLStoreContext context{0, items[static_cast<size_t>(i)].get()};
        multiParameters[i]->Store(context);
    }
}

MString MModulationEngineImpl::ModulatorCaption(int32_t modulatorIndex) const
{
    // A recording modulator shows "REC"; otherwise index 0 shows "Mod 1".
    if (modulatorIndex >= 0 && modulatorIndex < modulators.GetCount() && modulators[modulatorIndex]->targets.recording)
        return MString("REC");
    return Numbered("Mod ", modulatorIndex);
}

// --- Block (audio thread) ----------------------------------------------------------------------------

bool MModulationEngineImpl::BeginBlock()
{
    for (MLFO* modulator : modulators) {
        // Any enabled modulator that is not recording makes the block needed.
        if (modulator->enabledState && !modulator->targets.recording)
            return true;
    }
    for (MMultiParameter* multiParameter : multiParameters) {
        // The switch is only updated for a multiparameter that is not recording; a smoothed value
        // still short of its target also makes the block needed.
        if ((!multiParameter->targets.recording && UpdateMultiParameterSwitch(*multiParameter)) ||
            std::fabs(multiParameter->smoothedValue - multiParameter->GetValue()) >= 1e-20)
            return true;
    }
    return false;
}

void MModulationEngineImpl::PrepareForProcessingOnce()
{
    if (!fEnabledChangePending && !fSlotChangePending)
        return;
    // Only tries the target lock: an editor holding it delays the change by
    // a block instead of stalling the audio thread.
    MHeldLock targets(MGetModulatorTargetLock(), 0);
    if (!targets.IsHeld())
        return;
    // Slot changes go first, so enabling in ApplyEnabledChanges backs up the targets that the new
    // slot records define.
    if (fSlotChangePending)
        ApplySlotChanges();
    if (fEnabledChangePending)
        ApplyEnabledChanges();
}

void MModulationEngineImpl::ProcessSubBlock(const MPluginProcessInfo& info, float** inputs, int32_t inputChannels,
                                            int32_t samples)
{
    ProcessModulationSubBlock(*this, info, inputs, inputChannels, samples);
}

// --- MIDI (audio thread) -----------------------------------------------------------------------------

void MModulationEngineImpl::ProcessControllerValue(int32_t channel, int32_t controller, double value)
{
    controllers->ProcessControllerAssignments(channel, controller, value);
}

void MModulationEngineImpl::ProcessNote(int32_t channel, const MMIDINoteEvent& event, double bendSemitones)
{
    // Pressure events are ignored here; any kind other than note-on counts as a note-off below.
    if (event.kind == MMIDINoteEvent::kPressure)
        return;
    const bool on = event.kind == MMIDINoteEvent::kNoteOn;
    controllers->ProcessNote(channel, event.note, event.velocity, on, bendSemitones);
    // The block is cut at the note, so it falls on the next sub-block's start.
    for (MLFO* modulator : modulators)
        modulator->ProcessNote(channel, event.note, event.velocity, on, event.channelCount, 0);
}

void MModulationEngineImpl::ProcessPitchBend(int32_t channel, double bendSemitones)
{
    controllers->ProcessPitchBend(channel, bendSemitones);
}

bool MModulationEngineImpl::IsArpeggiatorActive()
{
    return arp && arp->running;
}

void MModulationEngineImpl::ArpeggiatorNote(const MMIDINoteEvent& event)
{
    if (!arp)
        return;
    // Copied because ProcessNotePerform takes a non-const event while the caller's is const.
    MMIDINoteEvent copy = event;
    arp->ProcessNotePerform(copy);
}

void MModulationEngineImpl::ArpeggiatorSustain(int32_t sampleOffset, int32_t channel, bool down, double position)
{
    if (arp)
        arp->ProcessSustain(sampleOffset, channel, down, position);
}
