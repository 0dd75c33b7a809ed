#pragma once
// The inter-sample peak of the true-peak meter: each channel raised to at
// least 192 kHz by zero-stuffing and a 513-tap windowed-sinc low-pass (FFT
// overlap-add in frames of 512), then its largest magnitude. MeasureChannel
// runs on the audio thread: it never locks or throws, and allocates nothing
// after Init (blocks run in slices of a fixed length).

#include "dsp/MOversampler.h"
#include "meters/MSlidingSquares.h"

#include <cstdint>
#include <memory>

// The oversampling low-pass: the taps and their spectrum, shared by every
// channel; each channel keeps its own queues and overlap.
class MOversamplingFilter {
public:
    static constexpr int32_t kTaps = 513;
    static constexpr int32_t kFFTSize = 1024;

    struct ChannelState {
        MFIRConvolution convolution;
    };

    // Kaiser-windowed sinc of count taps (made odd, at most 513) with its
    // cutoff at fc for the rate fs, and its spectrum.
    void Design(int32_t count, double fc, double fs);
    // Empties the input, primes the output with 512 zeros, zeroes the
    // overlap, and makes room for blocks of up to maximumBlock samples.
    void ResetChannel(ChannelState& state, int32_t maximumBlock);
    // n samples from input to output (which may be the same buffer), delayed
    // by 512 plus the taps' 256.
    void Process(ChannelState& state, const float* input, float* output, int32_t n);

    const MFIRKernel& GetKernel() const noexcept { return fKernel; }

private:
    MFIRKernel fKernel{kTaps, kFFTSize};
};

// The smallest whole factor that raises the rate, rounded to the nearest
// hertz, to at least 192 kHz (1 at and above it, and for rates below 1 Hz).
int32_t TruePeakOversamplingFactor(double sampleRate) noexcept;

class MTruePeakMeasure {
public:
    static constexpr int32_t kMaximumChannels = 8;

    MTruePeakMeasure() = default;
    MTruePeakMeasure(const MTruePeakMeasure&) = delete;
    MTruePeakMeasure& operator=(const MTruePeakMeasure&) = delete;

    // Main thread, under the processing lock: the factor and the filter for
    // the rate, all eight channels reset.
    void Init(double sampleRate);
    // The largest magnitude of the channel's block after oversampling
    // (the plain sample peak at factor 1); 0 for n < 1 or no samples.
    float MeasureChannel(int32_t channel, const float* samples, int32_t n) noexcept;

    int32_t GetFactor() const noexcept { return fFactor; }

private:
    int32_t fFactor = 1;
    MOversamplingFilter fFilter;
    MOversamplingFilter::ChannelState fChannels[kMaximumChannels];
    // Factor x slice floats, sized by Init (an array's count change would
    // reallocate).
    std::unique_ptr<float[]> fRaised;
    int32_t fRaisedCapacity = 0;
};
