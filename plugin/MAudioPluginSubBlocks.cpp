// The sub-block driver: timed events, parameter smoothing, the transport per
// sub-block and the channel modes. Runs on the audio thread under the
// processing lock, except the two scheduling operations, which the adapters
// call on the audio thread before the block.
#include <cmath>
#include <cstring>

#include "core/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MChannelModes.h"
#include "platform/ipp/Ipp.h"

namespace {

// Offsets beyond this (about six hours at 48 kHz) are a host's garbage;
// they are held there so the offset arithmetic cannot overflow.
constexpr int32_t kMaxEventOffset = 0x3fffffff;

// Only the first two pointers of the bus's array are exchanged, not the samples, so the processing
// sees the second channel in slot 0; a second swap restores the order.
void SwapPair(float** channels)
{
    float* first = channels[0];
    channels[0] = channels[1];
    channels[1] = first;
}

// Left and right become mid and side, in place.
void EncodeMidSide(float* left, float* right, int32_t samples)
{
    // Halving here makes DecodeMidSide the exact inverse: left 1.0 and right 0.5 become mid 0.75
    // and side 0.25, which decode back to 0.75 + 0.25 = 1.0 and 0.75 - 0.25 = 0.5.
    for (int32_t i = 0; i < samples; ++i) {
        const float l = left[i];
        const float r = right[i];
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }
}

// Mid and side become left and right, in place.
void DecodeMidSide(float* left, float* right, int32_t samples)
{
    // No halving on the way back, because EncodeMidSide already halved both sums.
    for (int32_t i = 0; i < samples; ++i) {
        const float m = left[i];
        const float s = right[i];
        left[i] = m + s;
        right[i] = m - s;
    }
}

}  // namespace

// --- Timed events -------------------------------------------------------------------

void MAudioPlugin::ApplyTimedEvent(const MTimedEvent& event)
{
    // Parameter events go through SetParameterIfChanged with quiet 0, so a set to the current
    // value is skipped; every other kind is rebuilt as MIDI.
    if (event.kind == MTimedEvent::kParameter) {
        SetParameterIfChanged(event.parameterIndex, 0, event.value);
        return;
    }
    MMIDIEvent midi;
    midi.status = event.midi[0];
    midi.data1 = event.midi[1];
    midi.data2 = event.midi[2];
    midi.data3 = event.midi[3];
    // Offset 0, because the driver applies an event at the start of the sub-block that begins at
    // its time.
    ProcessMIDIEvent(0, midi);
}

void MAudioPlugin::AddTimedEvent(const MTimedEvent& event)
{
    if (fTimedEvents.IsFull()) {
        // No queued event is dropped (a lost note-off hangs a note): the
        // earliest one is applied now, a little before its time.
        MTimedEvent earliest;
        fTimedEvents.TakeEarliest(earliest);
        ++fTimedEventOverflowCount;
        ApplyTimedEvent(earliest);
    }
    // The full branch has just taken the earliest event out, so the add always has a slot free.
    fTimedEvents.Add(event);
}

void MAudioPlugin::ScheduleMIDIEvent(int32_t sampleOffset, const MMIDIEvent& event)
{
    MEntryPoint("ScheduleMIDIEvent", [&] {
        // Zero or negative offsets, and every event while sample-accurate events are off, are
        // handled at once with their offset passed straight on; only positive offsets are queued.
        if (sampleOffset <= 0 || !fSampleAccurateEvents) {
            ProcessMIDIEvent(sampleOffset, event);
            return;
        }
        MTimedEvent timed;
        timed.kind = MTimedEvent::kMIDI;
        // The clamp keeps even an offset of 2^31 - 1 at 0x3fffffff.
        timed.sampleOffset = std::min(sampleOffset, kMaxEventOffset);
        timed.midi[0] = event.status;
        // The first two data bytes are cut to their low seven bits; the status byte and data3 pass
        // unchanged.
        timed.midi[1] = event.data1 & 0x7f;
        timed.midi[2] = event.data2 & 0x7f;
        timed.midi[3] = event.data3;
        AddTimedEvent(timed);
    });
}

void MAudioPlugin::ScheduleParameterChange(int32_t sampleOffset, int32_t index, double value)
{
    MEntryPoint("MAudioPlugin::ScheduleParameterChange", [&] {
        // NaN has to be dropped here because the clamp below cannot catch it: both of its
        // comparisons are false, so NaN would pass through as the value.
        if (std::isnan(value))
            return;
        // Clamped to 0..1, so 1.3 becomes 1.0 and -0.2 becomes 0.0 before being applied or queued.
        value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
        if (sampleOffset <= 0 || !fSampleAccurateEvents) {
            SetParameterIfChanged(index, 0, value);
            return;
        }
        MTimedEvent timed;
        timed.kind = MTimedEvent::kParameter;
        timed.sampleOffset = std::min(sampleOffset, kMaxEventOffset);
        timed.parameterIndex = index;
        timed.value = value;
        AddTimedEvent(timed);
    });
}

void MAudioPlugin::GetTransportInfo(MTransportInfo& info) const
{
    // The caller's playingStateChanged is saved before info is overwritten with the plug-in's own
    // transport fields, because a stopped transport hands the caller's flag back unchanged.
    const uint8_t callersStateChanged = info.playingStateChanged;
    info = *this;
    // While stopped, every position and the time signature read -1, the update flags are cleared
    // and transportIdle is set, whatever the host last reported.
    if (!playing) {
        info.musicalPosition = -1.0;
        info.barStartPosition = -1.0;
        info.hostSamplePosition = -1.0;
        info.musicalPositionCounted = 0;
        info.timeSignatureNumerator = -1;
        info.timeSignatureDenominator = -1;
        info.positionJumped = 0;
        info.transportUpdated = 0;
        info.transportIdle = 1;
        info.playingStateChanged = callersStateChanged;
    }
}

// --- The driver ----------------------------------------------------------------------

void MAudioPlugin::ProcessSubBlocks(float** inputs, float** outputs, int32_t samples)
{
    // Without an input array there are no input buses, so no input pointers are copied or moved
    // below and Process gets null inputs.
    const int32_t inputBuses = inputs != nullptr ? GetInputBusCount() : 0;
    const int32_t outputBuses = GetOutputBusCount();
    const int32_t hostInputs = fHostInputChannelsPerBus;
    const int32_t hostOutputs = fHostOutputChannelsPerBus;

    PrepareForProcessingOnce(inputs, outputs, samples);

    bool postStage = false;
    if (fChannelMode != kChannelModeLeftRight) {
        // The pre and post stages run only on a two-channel host layout whose first two input
        // pointers and first two output pointers differ: the in-place mid/side encoding reads both
        // channels per sample and would read its own writes if they were one buffer.
        if (hostInputs == 2 && inputs != nullptr && inputs[0] != inputs[1] && outputs[0] != outputs[1]) {
            ChannelModePreStage(inputs, outputs, samples);
            postStage = true;
        } else if (fChannelMode == kChannelModeSurround && fSurroundEnabledCount != std::max(hostInputs, hostOutputs)) {
            SurroundRemap(inputs, outputs, samples);
            // From here on the processing, and EndBlockProcessing, see the packed arrays.
            inputs = inputs != nullptr ? fRemapInputs : nullptr;
            outputs = fRemapOutputs;
        }
    }

    int32_t limit = fLargestSubBlock;
    bool smoothing = false;
    // Smoothing needs the block to span more than one interpolation sub-block.
    // InterpolationPrepare also reports whether any parameter moves at all, so a block with no
    // moving parameter keeps the full sub-block size.
    if (fInterpolationSubBlock < samples && InterpolationPrepare(samples)) {
        smoothing = true;
        limit = std::min(fLargestSubBlock, fInterpolationSubBlock);
    }
    // Example: fLargestSubBlock 512, fInterpolationSubBlock 64, a 256-sample block with a moving
    // parameter gives limit 64 and four sub-blocks. A size of zero or below falls back to 256.
    if (limit <= 0)
        limit = 256;

    // An offline render runs on another thread than the host's: the timed
    // events stay queued for the host's own blocks.
    const bool sampleAccurate = fSampleAccurateEvents && !fRenderingOffline;
    const bool timedEvents = sampleAccurate && !fTimedEvents.IsEmpty();
    // One Process call for the whole block when it fits in a sub-block and nothing is queued.
    if (limit >= samples && !timedEvents) {
        Process(inputBuses > 0 ? inputs : nullptr, outputs, samples);
    } else {
        double position = musicalPosition;
        // The host's sample of each sub-block's start, where it gives one
        // (-1 is none; any other negative sample is a pre-roll's).
        const double firstSample = hostSamplePosition;
        int32_t done = 0;
        // Quarter notes per sample: 120 BPM at 48000 Hz gives 120 / 2,880,000 ≈ 4.17e-5, so each
        // 64-sample sub-block moves the position about 0.00267 quarters. A rate of zero or below
        // keeps the position still.
        const double quartersPerSample =
            processingSampleRate > 0.0 ? tempo / (processingSampleRate * 60.0) : 0.0;

        float* workInputs[kChannelSlots];
        float* workOutputs[kChannelSlots];
        // The host's pointer arrays are copied so that advancing pointers per sub-block leaves
        // them untouched for the post stage and EndBlockProcessing. Only the first hostInputs or
        // hostOutputs slots of each bus are copied and moved.
        for (int32_t b = 0; b < inputBuses; ++b)
            std::memcpy(workInputs + kSlotsPerBus * b, inputs + kSlotsPerBus * b, sizeof(float*) * hostInputs);
        for (int32_t b = 0; b < outputBuses; ++b)
            std::memcpy(workOutputs + kSlotsPerBus * b, outputs + kSlotsPerBus * b, sizeof(float*) * hostOutputs);

        int32_t remaining = samples;
        while (remaining > 0) {
            int32_t n = std::min(remaining, limit);
            // Each sub-block sees the transport at its own start: with firstSample 1000 and 64
            // samples done, hostSamplePosition reads 1064; a -1 from the host stays -1.
            if (fAdvanceMusicalPosition) {
                musicalPosition = position;
                if (firstSample != -1.0)
                    hostSamplePosition = firstSample + done;
            }
            if (sampleAccurate) {
                // Events due now (offset 0 or below) are applied before the audio. The first
                // future event shortens the sub-block so it ends at that event: with limit 64 and
                // an offset of 20, only 20 samples run now and the event is applied at the start
                // of the next sub-block.
                while (!fTimedEvents.IsEmpty()) {
                    const int32_t offset = fTimedEvents.GetEarliestOffset();
                    if (offset > 0) {
                        n = std::min(n, offset);
                        break;
                    }
                    MTimedEvent event;
                    fTimedEvents.TakeEarliest(event);
                    ApplyTimedEvent(event);
                }
            }
            Process(inputBuses > 0 ? workInputs : nullptr, workOutputs, n);
            // The queue moves on only by the samples actually processed, after the Process call,
            // so events stay aligned with the audio.
            if (sampleAccurate)
                fTimedEvents.Advance(n);
            remaining -= n;
            done += n;
            // Pointers, smoothing and position move on only when another sub-block follows; after
            // the last one InterpolationFinish sets the exact targets.
            if (remaining > 0) {
                if (smoothing)
                    InterpolationProcess(n);
                // A channel the host left unconnected stays null.
                for (int32_t b = 0; b < inputBuses; ++b) {
                    for (int32_t c = 0; c < hostInputs; ++c) {
                        if (workInputs[kSlotsPerBus * b + c] != nullptr)
                            workInputs[kSlotsPerBus * b + c] += n;
                    }
                }
                for (int32_t b = 0; b < outputBuses; ++b) {
                    for (int32_t c = 0; c < hostOutputs; ++c) {
                        if (workOutputs[kSlotsPerBus * b + c] != nullptr)
                            workOutputs[kSlotsPerBus * b + c] += n;
                    }
                }
                position += n * quartersPerSample;
            }
        }
        // EndBlock runs once per block, after every sub-block.
        if (sampleAccurate)
            fTimedEvents.EndBlock();
    }

    if (smoothing)
        InterpolationFinish();
    // The post stage gets the host's own arrays, because the stage branch never replaces inputs or
    // outputs.
    if (postStage)
        ChannelModePostStage(inputs, outputs, samples);
    EndBlockProcessing(inputs, outputs, samples);
}

// --- Channel modes -----------------------------------------------------------------------

void MAudioPlugin::ChannelModePreStage(float** inputs, float** outputs, int32_t samples)
{
    // Buses are paired by index up to the larger count; a side without that bus gets null and is
    // skipped. These stages write the host's input buffers in place.
    const int32_t inputBuses = GetInputBusCount();
    const int32_t outputBuses = GetOutputBusCount();
    const int32_t buses = std::max(inputBuses, outputBuses);
    for (int32_t b = 0; b < buses; ++b) {
        float** in = b < inputBuses ? inputs + kSlotsPerBus * b : nullptr;
        float** out = b < outputBuses ? outputs + kSlotsPerBus * b : nullptr;
        const auto swap = [&] {
            if (in != nullptr)
                SwapPair(in);
            if (out != nullptr)
                SwapPair(out);
        };
        switch (fChannelMode) {
        case kChannelModeRight:
            // Swapping puts the right channel in slot 0, where a one-channel mode is processed.
            swap();
            break;
        case kChannelModeMid:
        case kChannelModeMidSide:
            // Only the inputs are encoded; the processing writes fresh output, which the post
            // stage decodes.
            if (in != nullptr)
                EncodeMidSide(in[0], in[1], samples);
            break;
        case kChannelModeSide:
            // After the swap, side sits in slot 0 and mid in slot 1, where the post stage passes
            // it on delayed.
            if (in != nullptr)
                EncodeMidSide(in[0], in[1], samples);
            swap();
            break;
        case kChannelModeLeftRightNegated:
            if (in != nullptr)
                ippsMulC_32f_I(-1.0f, in[1], samples);
            break;
        case kChannelModeLeftZeroRight:
            if (in != nullptr)
                ippsZero_32f(in[1], samples);
            break;
        case kChannelModeRightZeroLeft:
            swap();
            if (in != nullptr)
                ippsZero_32f(in[1], samples);
            break;
        case kChannelModeMidZeroSide:
            if (in != nullptr) {
                EncodeMidSide(in[0], in[1], samples);
                ippsZero_32f(in[1], samples);
            }
            break;
        case kChannelModeSideZeroMid:
            // Encode, swap, then zero slot 1, which after the swap holds mid, so only side reaches
            // the processing.
            if (in != nullptr)
                EncodeMidSide(in[0], in[1], samples);
            swap();
            if (in != nullptr)
                ippsZero_32f(in[1], samples);
            break;
        default:  // left only, surround: nothing
            break;
        }
    }
}

void MAudioPlugin::ChannelModePostStage(float** inputs, float** outputs, int32_t samples)
{
    const int32_t inputBuses = GetInputBusCount();
    const int32_t outputBuses = GetOutputBusCount();
    // Only output buses are visited, since there is nothing to restore on a bus with no output.
    for (int32_t b = 0; b < outputBuses; ++b) {
        float** in = b < inputBuses ? inputs + kSlotsPerBus * b : nullptr;
        float** out = outputs + kSlotsPerBus * b;
        // The channel the effect did not process reaches the output delayed
        // by the effect's latency, so it stays aligned with the processed
        // one. Each bus has its own line: a side chain must not share the
        // main bus's delayed samples.
        const auto passSecond = [&] {
            // After any pre-stage swap, in[1] holds the unprocessed channel, so out[1] receives it
            // delayed, or silence without an input. In the zero modes in[1] was cleared, so the
            // delayed copy is silence as well.
            if (in != nullptr)
                MDelayLineTable::DelayedCopy(fChannelModeDelay.GetLine(b, 0), in[1], out[1], samples);
            else
                ippsZero_32f(out[1], samples);
            ProcessPassedChannel(out[1], samples, 1);
        };
        const auto swapBack = [&] {
            if (in != nullptr)
                SwapPair(in);
            SwapPair(out);
        };
        switch (fChannelMode) {
        case kChannelModeLeft:
        case kChannelModeLeftZeroRight:
            // In Left mode the pre stage did nothing, so the right channel passes through here
            // delayed.
            passSecond();
            break;
        case kChannelModeRight:
        case kChannelModeRightZeroLeft:
            passSecond();
            // The copy goes into slot 1 while it is still swapped; swapBack then puts both
            // channels back in host order.
            swapBack();
            break;
        case kChannelModeMid:
        case kChannelModeMidZeroSide:
            passSecond();
            // Mid processed in out[0] and side delayed in out[1] decode to left and right: 0.75
            // and 0.25 become 1.0 and 0.5.
            DecodeMidSide(out[0], out[1], samples);
            break;
        case kChannelModeSide:
        case kChannelModeSideZeroMid:
            passSecond();
            // After swapBack, out[0] holds the delayed mid and out[1] the processed side, the
            // order DecodeMidSide expects.
            swapBack();
            DecodeMidSide(out[0], out[1], samples);
            break;
        case kChannelModeMidSide:
            DecodeMidSide(out[0], out[1], samples);
            break;
        default:  // the right channel stays inverted in mode 6
            break;
        }
    }
}

void MAudioPlugin::SurroundRemap(float** inputs, float** outputs, int32_t samples)
{
    const int32_t inputBuses = inputs != nullptr ? GetInputBusCount() : 0;
    const int32_t outputBuses = GetOutputBusCount();
    // One width covers both sides, so channel c has the same enabled flag on input and output.
    const int32_t width = std::max(fHostInputChannelsPerBus, fHostOutputChannelsPerBus);
    for (int32_t b = 0; b < inputBuses; ++b) {
        float** in = inputs + kSlotsPerBus * b;
        int32_t slot = kSlotsPerBus * b;
        // Enabled channels are packed from the bus's first slot: with channels 0, 1, 2 and 4
        // enabled, slots 0 to 3 hold them in that order.
        for (int32_t c = 0; c < width; ++c) {
            if (fSurroundEnabled[c])
                fRemapInputs[slot++] = in[c];
        }
        if (b < outputBuses) {
            float** out = outputs + kSlotsPerBus * b;
            for (int32_t c = 0; c < width; ++c) {
                // A disabled channel bypasses the processing through its own delay line. Where
                // input and output are one buffer, the sample stays in place, undelayed.
                if (!fSurroundEnabled[c] && out[c] != in[c])
                    MDelayLineTable::DelayedCopy(fChannelModeDelay.GetLine(b, c), in[c], out[c], samples);
            }
        }
    }
    for (int32_t b = 0; b < outputBuses; ++b) {
        float** out = outputs + kSlotsPerBus * b;
        int32_t slot = kSlotsPerBus * b;
        for (int32_t c = 0; c < width; ++c) {
            if (fSurroundEnabled[c])
                fRemapOutputs[slot++] = out[c];
        }
        // An output bus with no input bus has nothing to pass through, so its disabled channels
        // are cleared; null channels are skipped.
        if (b >= inputBuses) {
            for (int32_t c = 0; c < width; ++c) {
                if (!fSurroundEnabled[c] && out[c] != nullptr)
                    ippsZero_32f(out[c], samples);
            }
        }
    }
}

// --- Parameter smoothing ------------------------------------------------------------------

MInterpolationRecord* MAudioPlugin::InterpolationRecordAt(int32_t index, int32_t adapters) noexcept
{
    // Null when the index is outside the records or the record's adapterIndex is outside
    // 0..adapters - 1, so callers skip the parameter.
    if (index < 0 || index >= fInterpolationRecords.GetCount())
        return nullptr;
    MInterpolationRecord& found = fInterpolationRecords[index];
    return found.adapterIndex >= 0 && found.adapterIndex < adapters ? &found : nullptr;
}

bool MAudioPlugin::InterpolationPrepare(int32_t samples)
{
    return MEntryPoint(
        "MAudioPlugin::InterpolationPrepare",
        [&] {
            if (fParameterRegistry == nullptr)
                return false;
            // Clearing the restart flag here means a later restart does not linger once no
            // parameter is smoothed.
            if (fInterpolatedIndices.IsEmpty()) {
                // Nothing is smoothed: the bulk change needs no preparing.
                fInterpolationRestart = 0;
                return false;
            }
            MAudioPluginParameterRegistry& registry = *fParameterRegistry;
            const int32_t adapters = registry.GetAdapterCount();
            const auto record = [&](int32_t index) { return InterpolationRecordAt(index, adapters); };
            // A restart moves no parameter: each current value jumps to the registry's value and
            // this block runs unsmoothed, so the next block ramps from there.
            if (fInterpolationRestart) {
                fInterpolationRestart = 0;
                for (int32_t index : fInterpolatedIndices) {
                    if (MInterpolationRecord* r = record(index))
                        r->current = registry.GetAdapterParameter(r->adapterIndex, r->localIndex);
                }
                return false;
            }
            bool moving = false;
            for (int32_t index : fInterpolatedIndices) {
                if (MInterpolationRecord* r = record(index)) {
                    r->target = registry.GetAdapterParameter(r->adapterIndex, r->localIndex);
                    // A parameter counts as moving only if its target is more than 1e-5 from where
                    // the last block left it.
                    r->moving = std::fabs(r->target - r->current) > 1e-5 ? 1 : 0;
                    moving = moving || r->moving;
                }
            }
            // With fewer than two samples there is nothing to ramp across.
            if (!moving || samples < 2)
                return false;
            for (int32_t index : fInterpolatedIndices) {
                MInterpolationRecord* r = record(index);
                if (r == nullptr)
                    continue;
                if (r->moving) {
                    // Example: current 0.2, target 0.6 over 256 samples gives step 0.0015625. The
                    // adapter is put into interpolation and set back, quietly, to its start value,
                    // since the registry already held the target.
                    r->step = (r->target - r->current) / samples;
                    r->running = r->current;
                    registry.SetAdapterParameterInterpolation(r->adapterIndex, r->localIndex, true);
                    registry.SetAdapterParameter(r->adapterIndex, r->localIndex, 1, r->current);
                } else {
                    // A still parameter takes its target as current so the next block compares
                    // against it.
                    r->current = r->target;
                }
            }
            OnInterpolationStep();
            return true;
        },
        false);
}

void MAudioPlugin::InterpolationProcess(int32_t samples)
{
    MEntryPoint("MAudioPlugin::InterpolationProcess", [&] {
        if (fParameterRegistry == nullptr)
            return;
        const int32_t adapters = fParameterRegistry->GetAdapterCount();
        for (int32_t index : fInterpolatedIndices) {
            MInterpolationRecord* r = InterpolationRecordAt(index, adapters);
            if (r == nullptr || !r->moving)
                continue;
            // The ramp advances by the samples just processed: after a 64-sample sub-block, 0.2
            // plus 0.1 gives 0.3 for the next.
            r->running += r->step * samples;
            fParameterRegistry->SetAdapterParameter(r->adapterIndex, r->localIndex, 1, r->running);
        }
        OnInterpolationStep();
    });
}

void MAudioPlugin::InterpolationFinish()
{
    MEntryPoint("MAudioPlugin::InterpolationFinish", [&] {
        if (fParameterRegistry == nullptr)
            return;
        const int32_t adapters = fParameterRegistry->GetAdapterCount();
        for (int32_t index : fInterpolatedIndices) {
            // Every in-range record takes its target as current, even one whose adapter is not
            // valid, so the next block starts where this one ended.
            if (index >= 0 && index < fInterpolationRecords.GetCount())
                fInterpolationRecords[index].current = fInterpolationRecords[index].target;
            MInterpolationRecord* r = InterpolationRecordAt(index, adapters);
            if (r == nullptr || !r->moving)
                continue;
            fParameterRegistry->SetAdapterParameterInterpolation(r->adapterIndex, r->localIndex, false);
            // The exact target is set last, so accumulated step rounding never remains, and
            // interpolation is switched off only for parameters that were moving.
            fParameterRegistry->SetAdapterParameter(r->adapterIndex, r->localIndex, 1, r->target);
        }
        OnInterpolationStep();
    });
}
