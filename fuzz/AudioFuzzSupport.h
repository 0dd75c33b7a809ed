#pragma once
// Shared by the audio-file fuzzers: a reader given any bytes either refuses
// them with an MException or leaves a sample whose every frame, guard
// samples included, lies in memory it owns.

#include "core/MException.h"
#include "dsp/MAudioSample.h"
#include "io/MMemoryStream.h"

#include <cstddef>
#include <cstdint>

inline void CheckAudioReader(void (*reader)(MAudioSample&, MStream&), const uint8_t* data, size_t size)
{
    MMemoryStream stream;
    if (size > 0)
        stream.Attach(static_cast<const void*>(data), static_cast<int32_t>(size));
    MAudioSample sample;
    try {
        reader(sample, stream);
    } catch (const MException&) {
        return;
    }
    if (sample.GetChannelCount() < 1 || sample.GetChannelCount() > MAudioSample::kMaxChannels || sample.GetLength() < 0)
        __builtin_trap();
    float sum = 0;
    for (int32_t c = 0; c < sample.GetChannelCount() && sample.GetLength() > 0; ++c) {
        const float* channel = sample.GetChannel(c);
        if (channel[-1] != 0.0f || channel[sample.GetLength()] != 0.0f)
            __builtin_trap();
        for (int32_t f = 0; f < sample.GetLength(); ++f)
            sum += channel[f];
    }
    // Keeps the reads.
    volatile float kept = sum;
    (void)kept;
}
