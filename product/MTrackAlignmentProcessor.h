#pragma once

#include "dsp/MDelay.h"
#include "product/MTrackAlignmentTrack.h"

// A track with its block processing: group synchronisation, recording while
// armed, the delay by the found delay plus the manual offset (or a pass-through
// while the group is bypassed), the polarity, and the output kept for the
// group's cancellation curves.
class MTrackAlignmentProcessor : public MTrackAlignmentTrack {
public:
    // One block on the audio thread; `position` places the block in the
    // group's cycles (Groups::kNoPosition when the host gives none) and
    // `samplePosition` is the host's sample of the block's start
    // (kUnknownSample when it gives none), found as `source` says (kNone: the
    // host plays without one); `subBlockOffset` is how much of the host's
    // block the plug-in played before this part of it. Inputs and outputs
    // may be the same buffers.
    void ProcessBlock(double position, int64_t samplePosition, const float* const* inputs, float* const* outputs,
        int32_t n, MSampleSource source = MSampleSource::kHost, int32_t subBlockOffset = 0) noexcept;
    void ReserveDelay(int32_t samples) override;

    MAudioFilters::Delay<float> fDelayLines[kMaxChannels];
};
