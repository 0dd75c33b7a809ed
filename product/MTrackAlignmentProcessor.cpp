// ProcessBlock runs on the track's audio thread.
#include "product/MTrackAlignmentProcessor.h"

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

void MTrackAlignmentProcessor::ProcessBlock(double position, int64_t samplePosition, const float* const* inputs,
    float* const* outputs, int32_t n, MSampleSource source, int32_t subBlockOffset) noexcept
{
    if (n < 1)
        return;
    const int32_t counter = SyncGroupBlock(this, position);
    // NoteBlock must come before RecordBlock because it compares this block's sample with the
    // previous block's, and RecordBlock then replaces that block with this one.
    NoteBlock(samplePosition, source, n, counter);
    RecordBlock(samplePosition, source, inputs, n, subBlockOffset);
    const int32_t total = GetTotalDelay();
    const bool bypass = MTrackAlignmentGroups::GetGroupBypass(GetGroup());
    const int32_t channels = GetChannels();
    // With no delay the inputs go straight through, the loop below runs no channel, and the
    // polarity still applies.
    if (total <= 0)
        CopyInputsToOutputs(inputs, outputs, n);
    for (int32_t c = 0; total > 0 && c < channels; ++c) {
        bool delayed = false;
        if (total > 0) {
            try {
                // SetDelay can throw when a longer line needs memory, and the channel then falls
                // through to the plain copy below.
                fDelayLines[c].SetDelay(total);
                delayed = true;
            } catch (const MException&) {
                // No memory for a longer line: the track passes unaligned.
            }
        }
        if (delayed && !bypass) {
            fDelayLines[c].Process(inputs[c], outputs[c], n);
            continue;
        }
        // Bypassed lines keep the latest input, so switching back continues without a gap.
        if (delayed)
            fDelayLines[c].Write(inputs[c], n);
        // Inputs and outputs may share buffers, so the copy runs only when they differ.
        if (inputs[c] != outputs[c])
            ippsCopy_32f(inputs[c], outputs[c], n);
    }
    // Inversion is skipped whenever the group is bypassed.
    if (!bypass && fInvertPhase.load(std::memory_order_relaxed))
        for (int32_t c = 0; c < channels; ++c)
            ippsMulC_32f_I(-1.0f, outputs[c], n);
    // The kept copy is the final output, after the delay and the polarity.
    KeepOutputCopy(outputs, n);
}

void MTrackAlignmentProcessor::ReserveDelay(int32_t samples)
{
    const int32_t channels = GetChannels();
    for (int32_t c = 0; c < channels; ++c)
        fDelayLines[c].Reserve(samples);
}
