// The crest measure. MeasureChannel runs on the audio thread.
#include "meters/MCrestMeasure.h"

#include <algorithm>
#include <cmath>

// Every channel starts with a window length of one and a peak release coefficient of exp(-1/256);
// Init replaces both once the sample rate is known.
MCrestMeasure::MCrestMeasure()
{
    for (int32_t i = 0; i < kMaximumChannels; ++i) {
        InitSlidingWindow(fWindows[i], 1);
        fPeaks[i].c = std::exp(-1.0 / 256);
        fPeaks[i].oneMinusC = 1 - fPeaks[i].c;
    }
}

double ClampRMSLength(double seconds) noexcept
{
    if (!std::isfinite(seconds))
        return MCrestMeasure::kDefaultRMSLength;
    // Finite values are limited to 1 ms .. 1 s, so 5.0 gives 1.0 and 0.0 gives 0.001.
    return std::clamp(seconds, 0.001, 1.0);
}

void MCrestMeasure::SetRMSLength(double seconds) noexcept
{
    fRMSLength = ClampRMSLength(seconds);
}

void MCrestMeasure::Init(double sampleRate)
{
    MAudioFilters::InitKWeightingFilter(fWeighting, sampleRate);
    const double releaseSamples = 0.1 * sampleRate;
    // The release is 0.1 s in samples; at 48 kHz that is 4800 samples and c = exp(-1/4800), about
    // 0.99979 per sample. A rate near zero gives c = 0, so the held peak then falls at once.
    const double c = std::fabs(releaseSamples) < 1e-20 ? 0.0 : std::exp(-1 / releaseSamples);
    // Every channel: one that joins later must not size its window on the
    // audio thread.
    for (int32_t i = 0; i < kMaximumChannels; ++i) {
        // The length is cut to whole samples: 0.1 s at 44.1 kHz gives 4410.
        SetSlidingWindowLength(fWindows[i], static_cast<double>(static_cast<int64_t>(fRMSLength * sampleRate)));
        fPeaks[i].c = c;
        fPeaks[i].oneMinusC = 1 - c;
        // Fresh filter states, so a switch of rate or prefilter does not carry the old filter
        // history into the new windows.
        MAudioFilters::FreeIIRFilterPair(fStates[i]);
    }
}

float MCrestMeasure::MeasureChannel(int32_t channel, const float* samples, int32_t n) noexcept
{
    if (samples == nullptr || channel < 0 || channel >= kMaximumChannels)
        return 1.0f;
    MSlidingWindow& window = fWindows[channel];
    const MSquaresFeed feed{GetPrefiltering() ? &fWeighting : nullptr, fStates[channel], fWork, kMeterMeasureSlice};
    AddToSlidingWindow(window, samples, n, feed);
    const double rms = std::sqrt(GetMeanSquare(window));

    // The raw peak of the block is taken from the unfiltered samples, even when the RMS is
    // K-weighted.
    float p = 0;
    for (int32_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(samples[i]));
    const double p2 = static_cast<double>(p) * p;
    PeakRecord& record = fPeaks[channel];
    double held2;
    // A new higher peak is held at once and restarts the hold; otherwise the hold counter advances
    // by the block length.
    if (p2 > record.heldSquare) {
        record.heldSquare = p2;
        record.holdCounter = 0;
        held2 = p2;
    } else {
        record.holdCounter += std::max(n, 0);
        if (record.holdCounter >= record.holdLength) {
            // Once the hold has run out, the held square decays by c to the power of the block
            // length (about 0.905 for 480 samples at 48 kHz) but never below the block's own peak.
            record.heldSquare = std::max(p2, record.heldSquare * std::pow(record.c, n)) + 1e-15f;
            // The counter stays at the hold length, so it cannot overflow.
            record.holdCounter = record.holdLength;
            held2 = record.heldSquare;
        } else {
            held2 = record.heldSquare;
        }
    }
    const double P = std::sqrt(held2);
    // The ratio is only reported when the held peak exceeds both the RMS and 1e-5; silence and
    // blocks whose RMS reaches the peak give 1.0.
    if (P > rms && P > 1e-5)
        return static_cast<float>(rms / P);
    return 1.0f;
}
