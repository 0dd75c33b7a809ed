// The AGC level matcher. MeasureInput and MatchOutput run on the audio thread.
#include "dsp/MAGCLevelMatcher.h"

#include <algorithm>
#include <cmath>

using namespace MAudioFilters;

MAGCLevelMatcher::MAGCLevelMatcher()
{
    // Scratch buffers for one piece: filtered holds the delayed and then K-weighted samples, and
    // power holds the per-sample mean square.
    std::fill(power, power + kChunk, 0.0f);
    std::fill(filtered, filtered + kChunk, 0.0f);
}

void MAGCLevelMatcher::Prepare(int32_t channelCount, double rate)
{
    // Channel loops use the caller's channelCount, capped at kMaximumChannels, rather than this
    // clamped value.
    channels = std::clamp(channelCount, 0, kMaximumChannels);
    sampleRate = rate;
    // A changed length clears a window; an unchanged one is cleared here.
    for (MSlidingWindow* window : {&inputWindow, &outputWindow}) {
        // The window spans windowSeconds of samples, 0.4 * 48000 = 19200 at 48 kHz.
        SetSlidingWindowLength(*window, windowSeconds * rate);
        std::fill(window->values.begin(), window->values.end(), 0.0f);
        window->sum = 0;
        window->position = 0;
    }
    InitKWeightingFilter(kWeighting, rate);
    for (int32_t c = 0; c < kMaximumChannels; ++c) {
        // States of all kMaximumChannels channels are freed, so no filter memory from an earlier
        // rate survives.
        FreeIIRFilterPair(inputStates[c]);
        FreeIIRFilterPair(outputStates[c]);
    }
    if (latency >= 1) {
        for (int32_t c = 0; c < channels; ++c) {
            delays[c].Reset();
            delays[c].SetDelay(latency);
        }
    }
    // Starting from gain 0, the first MatchOutput ramps the outputs up from silence.
    gain = 0;
    // Two seconds of samples, capped so they fit in int32_t: 96000 at 48 kHz.
    attenuateOnly = static_cast<int32_t>(std::min(2 * rate, 2e9));
}

void MAGCLevelMatcher::MeasurePiece(float* const* signals, int offset, int count, int channelCount,
                                    FilterState (*states)[2], bool delayed) noexcept
{
    const int32_t used = std::min(channelCount, kMaximumChannels);
    for (int32_t c = 0; c < used; ++c) {
        const float* source = signals[c] + offset;
        // Only the input path passes through the latency delay, which aligns its measurement with
        // the output it produced.
        if (delayed && latency > 0) {
            delays[c].Process(source, filtered, count);
            source = filtered;
        }
        RunFilterSection(states[c][0], kWeighting.sections[0], source, filtered, count);
        RunFilterSection(states[c][1], kWeighting.sections[1], filtered, filtered, count);
        // The first channel writes power and later channels add to it, so power needs no clearing.
        if (c == 0) {
            for (int i = 0; i < count; ++i)
                power[i] = filtered[i] * filtered[i];
        } else {
            for (int i = 0; i < count; ++i)
                power[i] += filtered[i] * filtered[i];
        }
    }
    if (used < 1)
        std::fill(power, power + count, 0.0f);
    const float inverse = used > 0 ? 1.0f / static_cast<float>(used) : 0.0f;
    for (int i = 0; i < count; ++i)
        power[i] *= inverse;
}

void MAGCLevelMatcher::MeasureInput(float* const* inputs, int n, int channelCount) noexcept
{
    // Pieces are at most kChunk samples because power and filtered hold that many: n = 1200 runs
    // as 512, 512 and 176.
    for (int done = 0; done < n; done += kChunk) {
        const int count = std::min(kChunk, n - done);
        MeasurePiece(inputs, done, count, channelCount, inputStates, true);
        PushSlidingWindow(inputWindow, power, count);
    }
}

void MAGCLevelMatcher::MatchOutput(float* const* outputs, int n, int channelCount) noexcept
{
    // Returning here keeps the division by n below from seeing zero.
    if (n <= 0)
        return;
    for (int done = 0; done < n; done += kChunk) {
        const int count = std::min(kChunk, n - done);
        MeasurePiece(outputs, done, count, channelCount, outputStates, false);
        PushSlidingWindow(outputWindow, power, count);
    }
    const double out = std::max(0.0, outputWindow.GetMean());
    double g = 1;
    // The gain is the square root of the power ratio: means of 0.04 and 0.01 give 2. Output below
    // 1e-10 keeps the gain at 1.
    if (out >= 1e-10)
        g = std::sqrt(std::max(0.0, inputWindow.GetMean()) / out);
    // Clamping to 0.01 .. 100 limits the gain to 40 dB either way.
    g = std::max(0.01, std::min(100.0, g));
    if (attenuateOnly > 0) {
        g = std::min(g, 1.0);
        // The counter falls by n per block and may end below zero, which ends the attenuation-only
        // period.
        attenuateOnly -= n;
    }
    const float start = static_cast<float>(gain);
    // A linear ramp from the previous gain to g over the block, so the gain has no step between
    // blocks.
    const float step = static_cast<float>((g - gain) / n);
    for (int32_t c = 0; c < channelCount; ++c) {
        float* y = outputs[c];
        if (std::fabs(step) < 1e-20f) {
            // A constant gain of 1 skips the multiplication.
            if (std::fabs(start - 1.0f) >= 1e-20f) {
                for (int i = 0; i < n; ++i)
                    y[i] *= start;
            }
            continue;
        }
        float factor = start;
        // The factor runs from start up to start + (n - 1) * step; the next block begins exactly
        // at g.
        for (int i = 0; i < n; ++i) {
            y[i] *= factor;
            factor += step;
        }
    }
    gain = g;
}
