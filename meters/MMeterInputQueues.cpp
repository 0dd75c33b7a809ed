// Pass runs on the host's audio thread under the processing lock: the room
// it uses was made by SetDelay on the main thread.

#include "meters/MMeterInputQueues.h"

#include <algorithm>

#include "plugin/MPassThroughDelay.h"

namespace MMeters {

namespace {

// What a missing channel feeds its line.
const float kInputQueuesSilence[MMeterInputQueues::kSlice] = {};

}  // namespace

MMeterInputQueues::MMeterInputQueues() = default;
MMeterInputQueues::~MMeterInputQueues() = default;

void MMeterInputQueues::SetDelay(int32_t samples)
{
    samples = std::max(samples, int32_t(0));
    if (samples > 0 && !fScratch) {
        fScratch = std::make_unique<float[]>(static_cast<size_t>(kGroups) * kMaxMeterChannels * kSlice);
        for (int32_t group = 0; group < kGroups; ++group)
            for (int32_t channel = 0; channel < kMaxMeterChannels; ++channel)
                fDelayed[group][channel] = fScratch.get() + (group * kMaxMeterChannels + channel) * kSlice;
    }
    // A line holds its delay plus one slice while a slice passes through it.
    for (auto& group : fLines)
        for (MArrayQueue<float>& line : group)
            line.ReserveStorage(samples > 0 ? samples + kSlice : 0);
    for (auto& group : fLines)
        for (MArrayQueue<float>& line : group)
            MDelayLineTable::BringToLength(line, samples);
    fDelay = samples;
}

void MMeterInputQueues::Clear() noexcept
{
    // The room is there: holding the delay in zeros allocates nothing.
    for (auto& group : fLines)
        for (MArrayQueue<float>& line : group)
            MDelayLineTable::HoldZeros(line, fDelay);
}

const float* const* MMeterInputQueues::Pass(int32_t group, const float* const* channels, int32_t channelCount,
                                            int32_t offset, int32_t count) noexcept
{
    if (!fScratch)
        return nullptr;
    group = std::clamp(group, int32_t(0), kGroups - 1);
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    count = std::clamp(count, int32_t(0), kSlice);
    for (int32_t channel = 0; channel < channelCount; ++channel) {
        const float* input = channels && channels[channel] ? channels[channel] + offset : kInputQueuesSilence;
        try {
            MDelayLineTable::DelayedCopy(fLines[group][channel], input, fDelayed[group][channel], count);
        } catch (...) {
            // Only a line without its room could fail: it shows silence.
            std::fill_n(fDelayed[group][channel], count, 0.0f);
        }
    }
    return fDelayed[group];
}

}  // namespace MMeters
