#pragma once
// The plug-in's per-channel input queues for the meters: every input and
// side-chain channel passes through a delay line as long as the effect's
// latency, so that the input meters show the input that the output meters
// hear. Without a latency the meters read the inputs themselves.
//
// SetDelay runs on the main thread under the processing lock and makes all
// the room; Pass runs on the audio thread, in slices of at most kSlice
// samples, and never allocates, locks or throws.

#include <cstdint>
#include <memory>

#include "core/MArrayQueue.h"
#include "meters/MMeterSources.h"
#include "meters/MSlidingSquares.h"

namespace MMeters {

class MMeterInputQueues {
public:
    static constexpr int32_t kSlice = kMeterMeasureSlice;
    // The plug-in's inputs (0) and its side-chain inputs (1).
    static constexpr int32_t kGroups = 2;

    MMeterInputQueues();
    ~MMeterInputQueues();
    MMeterInputQueues(const MMeterInputQueues&) = delete;
    MMeterInputQueues& operator=(const MMeterInputQueues&) = delete;

    // Main thread, under the processing lock. A line made longer is filled
    // up with zeros, one made shorter loses its oldest samples; a negative
    // delay counts as 0. Throws "Out of memory." and leaves the delay as it
    // was when the room cannot be had.
    void SetDelay(int32_t samples);
    int32_t GetDelay() const noexcept { return fDelay; }
    // Main thread, under the processing lock: every line holds the delay in
    // zeros again (nothing of an earlier editor shows in the next one).
    void Clear() noexcept;

    // Audio thread: count (1..kSlice) samples of each of channelCount
    // channels, starting at offset, go into the group's lines and as many
    // come out; the result is the delayed channels, valid until the next
    // Pass of the same group. A null array or channel goes in as silence.
    // Before the first delay above 0 there are no lines: null (silence).
    const float* const* Pass(int32_t group, const float* const* channels, int32_t channelCount, int32_t offset,
                             int32_t count) noexcept;

private:
    MArrayQueue<float> fLines[kGroups][kMaxMeterChannels];
    std::unique_ptr<float[]> fScratch;
    float* fDelayed[kGroups][kMaxMeterChannels] = {};
    int32_t fDelay = 0;
};

}  // namespace MMeters
