// The engine's sub-block step. Runs on the audio thread.
#include "modulation/MModulationProcessing.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "modulation/MArpStepEngine.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/MModulatorBlock.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

namespace {

// For records flagged as interpolating, the secondary value is read; all other records give their
// plain value.
double RecordValue(const MPluginParameterInfo& record)
{
    return record.HasFlag(MPluginParameterInfo::FlagInterpolating) ? record.secondaryValue : record.value;
}

bool IsSwitchMode(const MMultiParameter& multiParameter)
{
    return multiParameter.mode == MultiParameterSwitch || multiParameter.mode == MultiParameterTrigger;
}

// Starts a switch: towards on from below 0.5, towards off from above; a
// second start of a running "Switch" turns it round.
void StartSwitch(MMultiParameter& multiParameter)
{
    if (multiParameter.switching) {
        if (multiParameter.mode == MultiParameterSwitch)
            multiParameter.switchDirection = -multiParameter.switchDirection;
        return;
    }
    multiParameter.switching = true;
    multiParameter.switchDirection = multiParameter.switchPosition < 0.5 ? 1.0 : -1.0;
}

// The exposed ranges into targets 2 to 4, then the targets for x. The audio
// thread only tries the target lock: while an editor holds it, the targets
// follow at the next sub-block.
void ApplyToTargets(MMultiParameter& multiParameter, double x)
{
    const MHeldLock lock(multiParameter.targets.GetLock(), 0);
    if (!lock.IsHeld())
        return;
    // Banks mode skips copying the slot records into targets 2 to 4.
    if (!multiParameter.IsBanks())
        multiParameter.targets.ApplySlotRecords();
    multiParameter.SyncToControls(x, 0);
}

}  // namespace

// Starts smoothing at each multiparameter's current value, so nothing glides at the start. It
// clears the arpeggiator's timing, held counts and counters, sets its velocities to 1.0, and
// zeroes the controllers' held notes.
void ResetModulationProcessing(MModulationEngineImpl& engine)
{
    for (MMultiParameter* multiParameter : engine.multiParameters)
        multiParameter->smoothedValue = RecordValue(multiParameter->valueRecord);
    if (MArp* arp = engine.arp.get()) {
        arp->position = -10.0;
        arp->nextStepTime = -10.0;
        std::fill(arp->heldCount, arp->heldCount + 128, 0);
        std::fill(arp->velocities, arp->velocities + 128, 1.0);
        arp->currentStep = 0;
        std::fill(arp->counters, arp->counters + 6, 0);
        arp->resynchronise = false;
        arp->Reset();
    }
    if (engine.controllers)
        engine.controllers->heldNotes = 0;
}

bool UpdateMultiParameterSwitch(MMultiParameter& multiParameter)
{
    if (!IsSwitchMode(multiParameter))
        return false;
    const bool high = multiParameter.mode == MultiParameterSwitch &&
                      (multiParameter.switching ? multiParameter.switchDirection > 0
                                                : multiParameter.switchPosition >= 0.5);
    if (high != (RecordValue(multiParameter.valueRecord) >= 0.5))
        StartSwitch(multiParameter);
    return multiParameter.switching;
}

void StepMultiParameter(MMultiParameter& multiParameter, int32_t samples, double sampleRate)
{
    // Nothing moves while learning, for an empty block, or for a zero, negative or NaN sample
    // rate.
    if (multiParameter.targets.recording || samples <= 0 || !(sampleRate > 0))
        return;
    if (IsSwitchMode(multiParameter)) {
        if (!multiParameter.switching)
            return;
        // The switch time is kept at or above 1e-6 so the division below stays finite.
        const double time = std::max(RecordValue(multiParameter.switchTimeRecord), 1e-6);
        // 480 samples at 48000 Hz with a time of 0.5 move the position by 0.02.
        double position = multiParameter.switchPosition + samples * multiParameter.switchDirection / (sampleRate * time);
        if (position < 0) {
            position = 0;
            multiParameter.switching = false;
        } else if (position > 1) {
            position = 1;
            if (multiParameter.mode == MultiParameterTrigger)
                multiParameter.switchDirection = -1.0;
            else
                multiParameter.switching = false;
        }
        multiParameter.switchPosition = position;
        ApplyToTargets(multiParameter, position);
        return;
    }
    const double target = RecordValue(multiParameter.valueRecord);
    const double speed = RecordValue(multiParameter.speedRecord);
    const double difference = target - multiParameter.smoothedValue;
    // A settled value, or a speed near zero, leaves the smoothed value where it is.
    if (std::fabs(difference) < 1e-10 || std::fabs(speed) < 1e-20)
        return;
    // The speed acts as time per unit of value, and its sign is ignored: speed 0.5 at 48000 Hz
    // lets 480 samples move the value by at most 0.02.
    const double step = samples / (std::fabs(speed) * sampleRate);
    multiParameter.smoothedValue += std::clamp(difference, -step, step);
    ApplyToTargets(multiParameter, multiParameter.smoothedValue);
}

void ProcessModulationSubBlock(MModulationEngineImpl& engine, const MPluginProcessInfo& info, float** inputs,
                               int32_t inputChannels, int32_t samples) noexcept
{
    MAudioEffectPluginToAudioPluginAdapter& plugin = engine.GetPlugin();
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
        // The context carries the plug-in, timing, audio inputs and the sync table the modulators
        // share; that table's BeginBlock runs before any modulator is evaluated.
        MModulatorBlockContext context;
        context.plugin = &plugin;
        context.info = &info;
        context.inputs = inputs;
        context.inputChannels = inputChannels;
        context.channelsPerBus = plugin.fChannelsPerBus;
        context.sideChainAvailable = plugin.GetInputBusCount() > 1;
        context.groups = &plugin.fModulatorSyncTable;
        plugin.fModulatorSyncTable.BeginBlock();
        // Only modulators that are switched on and not learning are evaluated, in list order.
        for (MLFO* modulator : engine.modulators) {
            if (modulator->enabledState && !modulator->targets.recording)
                EvaluateModulator(*modulator, context, samples);
        }
    });
    // Multiparameters step after the modulators, and the arpeggiator, if any, runs last.
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
        for (MMultiParameter* multiParameter : engine.multiParameters)
            StepMultiParameter(*multiParameter, samples, plugin.processingSampleRate);
    });
    if (engine.arp)
        ProcessArp(*engine.arp, plugin, samples);
}
