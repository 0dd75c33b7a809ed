// The host's block entry and the block body. Runs on the audio thread: no
// waiting on the set-up lock, no allocation once the buffers have reached
// the block size, no exception out except those that are not MException
// (the adapter's entry catches them).
#include <algorithm>
#include <cmath>

#include "core/MAudioThread.h"
#include "core/MException.h"
#include "dsp/MAGCLevelMatcher.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MChannelModes.h"
#include "platform/ipp/Ipp.h"
#include "platform/system/System.h"

namespace {

// Keeps denormal numbers out of the effect's filters for one block: they
// are flushed and read as zero, and the host's thread gets its own mode
// back afterwards. (The signal itself is left exactly as it came.)
class MDenormalsOff {
public:
    MDenormalsOff() noexcept : fHostMode(GetFloatingPointMode())
    {
        ippSetFlushToZero(1, nullptr);
        ippSetDenormAreZeros(1);
    }
    ~MDenormalsOff() { SetFloatingPointMode(fHostMode); }
    MDenormalsOff(const MDenormalsOff&) = delete;
    MDenormalsOff& operator=(const MDenormalsOff&) = delete;

private:
    uint32_t fHostMode;
};

bool HasEverySlot(float* const* channels, int32_t channelCount, int32_t buses) noexcept
{
    for (int32_t b = 0; b < buses; ++b) {
        for (int32_t c = 0; c < channelCount; ++c) {
            if (channels[MAudioPlugin::kSlotsPerBus * b + c] == nullptr)
                return false;
        }
    }
    return true;
}

void ZeroChannel(float* channel, int32_t samples)
{
    if (channel != nullptr)
        ippsZero_32f(channel, samples);
}

}  // namespace

void MAudioPlugin::Process(float** inputs, float** outputs, int32_t samples, bool replacing)
{
    if (samples <= 0)
        return;
    // What the block posts to the main thread takes the lock-free road.
    const MAudioThreadScope audioThread;
    const MDenormalsOff denormalsOff;
    bool done = false;
    {
        // Both locks are only tried: a reconfiguration on the main thread
        // makes this block pass through instead of waiting. The locks'
        // return codes are read rather than the guard's exception, so the
        // busy path allocates nothing.
        MHeldLock setup(fSetupLock, MSynchronizer::kTryOnce);
        if (setup.IsHeld()) {
            MHeldLock processing(fProcessingLock, MSynchronizer::kTryOnce);
            if (processing.IsHeld()) {
                try {
                    ProcessBlock(inputs, outputs, samples, replacing);
                    done = true;
                } catch (const MException&) {
                }
            }
        }
    }
    if (!done)
        ProcessFallback(inputs, outputs, samples);
}

void MAudioPlugin::ProcessOfflineBlock(float** inputs, float** outputs, int32_t samples)
{
    const MDenormalsOff denormalsOff;
    ProcessBlock(inputs, outputs, samples, true);
}

void MAudioPlugin::ProcessFallback(float** inputs, float** outputs, int32_t samples)
{
    if (outputs == nullptr || outputs[0] == nullptr)
        return;
    // The block's time passes for the waiting events too (they live on this
    // thread alone): what fell due in it comes first in the next processed
    // block, ahead of newer events, instead of landing after them at its old
    // offset.
    fTimedEvents.Advance(samples);
    fTimedEvents.EndBlock();
    // The pass-through reads the channel counts and the delay lines that a
    // reconfiguration rewrites under the processing lock. When the lock is
    // busy the block makes do with the layout published by the last set-up.
    MHeldLock processing(fProcessingLock, MSynchronizer::kTryOnce);
    if (!processing.IsHeld()) {
        PassThroughUnlocked(inputs, outputs, samples);
        return;
    }
    const int32_t hostOutputs = fHostOutputChannelsPerBus;
    if (fInputChannelNames.GetCount() == 0) {
        for (int32_t c = 0; c < hostOutputs; ++c)
            ZeroChannel(outputs[c], samples);
        return;
    }
    const int32_t width = std::max(fHostInputChannelsPerBus, hostOutputs);
    const int32_t inputBuses = GetInputBusCount();
    if (inputBuses > 0 && inputs != nullptr)
        FixAudioBuffers(inputs, fHostInputChannelCount, width, inputBuses, true, samples);
    FixAudioBuffers(outputs, fHostOutputChannelCount, width, GetOutputBusCount(), false, samples);
    PassThrough(inputs, outputs, samples);
}

void MAudioPlugin::PublishUnlockedLayout()
{
    const int32_t channels = std::clamp(fHostOutputChannelsPerBus, int32_t(0), int32_t(kSlotsPerBus));
    const int32_t inputBuses = fInputChannelNames.GetCount() == 0 ? 0 : GetInputBusCount();
    fUnlockedLayout.store(MUnlockedLayout{int8_t(std::clamp(inputBuses, int32_t(0), int32_t(kMaxBuses))),
                                          int8_t(std::clamp(GetOutputBusCount(), int32_t(0), int32_t(kMaxBuses))),
                                          int8_t(channels), fPassThroughDelayLength > 0},
                          std::memory_order_release);
}

// While a set-up holds the processing lock the delay lines may be resized,
// so they are not read: an undelayed track copies its input, a delayed one
// is silent for this block rather than early.
void MAudioPlugin::PassThroughUnlocked(float** inputs, float** outputs, int32_t samples) noexcept
{
    const MUnlockedLayout layout = fUnlockedLayout.load(std::memory_order_acquire);
    const bool copies = inputs != nullptr && !layout.delayed;
    for (int32_t b = 0; b < layout.outputBuses; ++b) {
        for (int32_t c = 0; c < layout.channels; ++c) {
            float* output = outputs[kSlotsPerBus * b + c];
            if (output == nullptr)
                continue;
            const float* input = copies && b < layout.inputBuses ? inputs[kSlotsPerBus * b + c] : nullptr;
            if (input == nullptr)
                ippsZero_32f(output, samples);
            else if (input != output)
                ippsCopy_32f(input, output, samples);
        }
    }
}

void MAudioPlugin::PassThrough(float** inputs, float** outputs, int32_t samples)
{
    const int32_t outputBuses = GetOutputBusCount();
    // Without an input array every output bus is one without input.
    const int32_t passedBuses = inputs != nullptr ? std::min(GetInputBusCount(), outputBuses) : 0;
    const int32_t channels = fHostOutputChannelsPerBus;
    for (int32_t b = 0; b < passedBuses; ++b) {
        for (int32_t c = 0; c < channels; ++c) {
            const float* input = inputs[kSlotsPerBus * b + c];
            float* output = outputs[kSlotsPerBus * b + c];
            if (output == nullptr)
                continue;
            if (input == nullptr)
                ippsZero_32f(output, samples);
            else if (fPassThroughDelayLength > 0)
                MDelayLineTable::DelayedCopy(fPassThroughDelay.GetLine(b, c), input, output, samples);
            else if (input != output)
                ippsCopy_32f(input, output, samples);
        }
    }
    for (int32_t b = passedBuses; b < outputBuses; ++b) {
        for (int32_t c = 0; c < channels; ++c)
            ZeroChannel(outputs[kSlotsPerBus * b + c], samples);
    }
}

void MAudioPlugin::FixAudioBuffers(float** channels, int32_t hostChannels, int32_t channelCount, int32_t buses,
                                   bool input, int32_t samples)
{
    MEntryPoint("MAudioPlugin::FixAudioBuffers", [&] {
        if (hostChannels == 0 || channels == nullptr || channelCount <= 0 || samples <= 0)
            return;
        channelCount = std::min(channelCount, int32_t(kSlotsPerBus));
        buses = std::min(buses, int32_t(kMaxBuses));
        // A host that keeps its table from block to block still holds the
        // fill buffers an earlier repair put there. They may move as they grow
        // below: such slots are repaired again, never read as the host's.
        for (int32_t b = 0; b < buses; ++b) {
            for (int32_t c = 0; c < channelCount; ++c) {
                float*& slot = channels[kSlotsPerBus * b + c];
                if (slot != nullptr && (slot == fSilentInput.GetData() || slot == fDiscardOutput.GetData() ||
                                        slot == fMonoCopies[b].GetData()))
                    slot = nullptr;
            }
        }
        float* fill = input ? fSilentInput.Ensure(samples, true) : fDiscardOutput.Ensure(samples, false);
        const int32_t given = hostChannels < 0 || hostChannels >= channelCount ? channelCount : hostChannels;
        // The usual block: the host gave every slot that is read; nothing to fill.
        if (given == channelCount && HasEverySlot(channels, channelCount, buses))
            return;
        for (int32_t b = 0; b < buses; ++b) {
            float** bus = channels + kSlotsPerBus * b;
            if (bus[0] == nullptr) {
                for (int32_t c = 0; c < channelCount; ++c)
                    bus[c] = fill;
                continue;
            }
            for (int32_t c = 1; c < given; ++c) {
                if (bus[c] == nullptr)
                    bus[c] = bus[c - 1];
            }
            for (int32_t c = given; c < channelCount; ++c)
                bus[c] = fill;
            if (input && channelCount == 2 && hostChannels == 1) {
                // A mono input feeds both processing channels.
                float* copy = fMonoCopies[b].Ensure(samples, false);
                ippsCopy_32f(bus[0], copy, samples);
                bus[1] = copy;
            }
        }
    });
}

float** MAudioPlugin::PrepareInternalBuffers(int32_t buses, int32_t channels, int32_t samples)
{
    buses = std::min(buses, int32_t(kMaxBuses));
    channels = std::min(channels, int32_t(kSlotsPerBus));
    for (int32_t b = 0; b < buses; ++b) {
        for (int32_t c = 0; c < channels; ++c)
            fInternalPointers[kSlotsPerBus * b + c] = fInternalBuffers[b][c].Ensure(samples, false);
    }
    return fInternalPointers;
}

void MAudioPlugin::ProcessBlock(float** inputs, float** outputs, int32_t samples, bool replacing)
{
    const int32_t hostInputs = fHostInputChannelsPerBus;
    const int32_t hostOutputs = fHostOutputChannelsPerBus;
    const int32_t width = std::max(hostInputs, hostOutputs);
    const int32_t inputBuses = inputs != nullptr ? GetInputBusCount() : 0;
    const int32_t outputBuses = GetOutputBusCount();
    if (outputs == nullptr || outputs[0] == nullptr)
        return;

    if (inputBuses > 0) {
        FixAudioBuffers(inputs, fHostInputChannelCount, width, inputBuses, true, samples);
        FixAudioBuffers(outputs, fHostOutputChannelCount, width, outputBuses, false, samples);
        for (int32_t b = 0; b < inputBuses; ++b) {
            for (int32_t c = 0; c < hostInputs; ++c) {
                float* channel = inputs[kSlotsPerBus * b + c];
                // Garbage (or NaN) at the start of a channel silences the
                // whole channel for this block.
                if (channel != nullptr && !(std::fabs(channel[0]) <= kAbsurdInputLevel))
                    ippsZero_32f(channel, samples);
            }
        }
    } else {
        FixAudioBuffers(outputs, fHostOutputChannelCount, width, outputBuses, false, samples);
    }

    // Host channels past the ones the plug-in handles are cleared rather
    // than left with whatever the host had there.
    const int32_t hostOutputSlots = std::min(fHostOutputChannelCount, int32_t(kSlotsPerBus));
    if (hostOutputSlots > hostOutputs && (replacing || fBypass)) {
        for (int32_t b = 0; b < outputBuses; ++b) {
            for (int32_t c = hostOutputs; c < hostOutputSlots; ++c)
                ZeroChannel(outputs[kSlotsPerBus * b + c], samples);
        }
    }

    // The pass-through lines take their full storage now, so that a later
    // bypassed or busy block does not allocate.
    if (fPassThroughDelayLength > 0) {
        const int32_t passedBuses = std::min(inputBuses, outputBuses);
        for (int32_t b = 0; b < passedBuses; ++b) {
            for (int32_t c = 0; c < hostOutputs; ++c) {
                MArrayQueue<float>& line = fPassThroughDelay.GetLine(b, c);
                if (line.GetStorageCount() < line.GetLength() + samples)
                    line.ReserveStorage(line.GetLength() + samples);
            }
        }
    }

    if (fBypass) {
        PassThrough(inputs, outputs, samples);
        return;
    }

    BeginBlockProcessing(inputs, outputs, samples, replacing ? 1 : 0);
    const int32_t buses = std::max(inputBuses, outputBuses);
    if (fOutputGainMeasurement && fOutputGainAnalyser && inputBuses > 0)
        fOutputGainAnalyser->MeasureInput(inputs, samples, std::min(hostInputs, fOutputGainAnalyser->channels));

    if (!replacing) {
        float** internal = PrepareInternalBuffers(buses, width, samples);
        // The effect's output is added to the host's: start from silence so
        // a channel the effect leaves alone adds nothing.
        for (int32_t b = 0; b < outputBuses; ++b) {
            for (int32_t c = 0; c < hostOutputs; ++c)
                ippsZero_32f(internal[kSlotsPerBus * b + c], samples);
        }
        ProcessSubBlocks(inputs, internal, samples);
        for (int32_t b = 0; b < outputBuses; ++b) {
            for (int32_t c = 0; c < hostOutputs; ++c) {
                if (float* output = outputs[kSlotsPerBus * b + c])
                    ippsAdd_32f_I(internal[kSlotsPerBus * b + c], output, samples);
            }
        }
        FinalizeOutput(inputs, outputs, samples);
        return;
    }

    float** chosen = inputs;
    if (inputs != nullptr && (inputs[0] == outputs[0] || fChannelMode != kChannelModeLeftRight)) {
        chosen = PrepareInternalBuffers(buses, width, samples);
        for (int32_t b = 0; b < inputBuses; ++b) {
            for (int32_t c = 0; c < width; ++c) {
                if (const float* input = inputs[kSlotsPerBus * b + c])
                    ippsCopy_32f(input, chosen[kSlotsPerBus * b + c], samples);
                else
                    ippsZero_32f(chosen[kSlotsPerBus * b + c], samples);
            }
        }
    }
    ProcessSubBlocks(chosen, outputs, samples);
    FinalizeOutput(chosen, outputs, samples);
}

void MAudioPlugin::FinalizeOutput(float**, float** outputs, int32_t samples)
{
    if (fOutputGainMeasurement && fOutputGainAnalyser && outputs)
        fOutputGainAnalyser->MatchOutput(outputs, samples,
                                         std::min(fHostOutputChannelsPerBus, fOutputGainAnalyser->channels));
}
