// The true-peak measure. MeasureChannel runs on the audio thread.
#include "meters/MTruePeakMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTruePeakTargetRate = 192000;
// 20 kHz at 44.1 kHz, scaled with the rate.
constexpr double kTruePeakCutoffRatio = 20000.0 / 44100.0;

float LargestMagnitude(const float* samples, int32_t n) noexcept
{
    float peak = 0;
    for (int32_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

} // namespace

void MOversamplingFilter::Design(int32_t count, double fc, double fs)
{
    DesignWindowedSinc(fKernel, count, fc, fs, -1);
}

void MOversamplingFilter::ResetChannel(ChannelState& state, int32_t maximumBlock)
{
    const int32_t room = std::max(maximumBlock, 1) + kFFTSize;
    state.convolution.input.ReserveStorage(room);
    state.convolution.output.ReserveStorage(room);
    ResetConvolution(state.convolution, fKernel);
}

void MOversamplingFilter::Process(ChannelState& state, const float* input, float* output, int32_t n)
{
    if (n < 1)
        return;
    if (input != output)
        std::memmove(output, input, sizeof(float) * n);
    RunConvolution(state.convolution, fKernel, output, n);
}

int32_t TruePeakOversamplingFactor(double sampleRate) noexcept
{
    // Halves round up; a rate below one hertz (or not a number) has no
    // factor to divide by and is measured as it is.
    if (!(sampleRate >= 0.5) || sampleRate > 1e9)
        return 1;
    const int64_t rounded = static_cast<int64_t>(std::floor(sampleRate + 0.5));
    const int64_t factor = (rounded + static_cast<int64_t>(kTruePeakTargetRate) - 1) / rounded;
    return factor > 0 ? static_cast<int32_t>(factor) : 1;
}

void MTruePeakMeasure::Init(double sampleRate)
{
    fFactor = TruePeakOversamplingFactor(sampleRate);
    const double rate = fFactor * static_cast<double>(static_cast<float>(sampleRate));
    fFilter.Design(MOversamplingFilter::kTaps, static_cast<float>(sampleRate * kTruePeakCutoffRatio),
                   static_cast<float>(rate));
    if (fFactor * kMeterMeasureSlice > fRaisedCapacity) {
        fRaised = std::make_unique<float[]>(static_cast<size_t>(fFactor) * kMeterMeasureSlice);
        fRaisedCapacity = fFactor * kMeterMeasureSlice;
    }
    // Every channel, not only the ones in use: a channel that joins later
    // must not make room on the audio thread.
    for (int32_t i = 0; i < kMaximumChannels; ++i)
        fFilter.ResetChannel(fChannels[i], fFactor * kMeterMeasureSlice);
}

float MTruePeakMeasure::MeasureChannel(int32_t channel, const float* samples, int32_t n) noexcept
{
    if (n < 1 || samples == nullptr || channel < 0 || channel >= kMaximumChannels)
        return 0;
    if (fFactor <= 1)
        return LargestMagnitude(samples, n);
    float peak = 0;
    const int32_t F = fFactor;
    for (int32_t done = 0; done < n;) {
        const int32_t k = std::min(n - done, kMeterMeasureSlice);
        float* raised = fRaised.get();
        // Zero-stuffing with gain F keeps the passband at unity; the fill
        // keeps the filter away from denormal numbers.
        std::fill(raised, raised + F * k, 1e-15f);
        for (int32_t i = 0; i < k; ++i)
            raised[i * F] = samples[done + i] * static_cast<float>(F);
        fFilter.Process(fChannels[channel], raised, raised, F * k);
        peak = std::max(peak, LargestMagnitude(raised, F * k));
        done += k;
    }
    return peak;
}
