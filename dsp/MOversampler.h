#pragma once
// Runs an effect at a whole multiple of the host's rate: each input channel
// is raised before the effect and each output brought back after it, both
// through the same anti-aliasing low-pass (a 20th-order IIR cascade or a
// windowed-sinc FIR by FFT overlap-add). Upsample, PrepareOutput and
// Downsample run on the audio thread; they allocate only for a block larger
// than any ReserveChannel or an earlier block made room for.

#include "core/MArray.h"
#include "core/MArrayQueue.h"
#include "dsp/MAudioFilters.h"
#include "dsp/MRealFFT.h"
#include "dsp/MSignalWindow.h"

#include <cstdint>

// A windowed-sinc low-pass and its spectrum for convolution in blocks of
// half the FFT size.
struct MFIRKernel {
    MFIRKernel(int32_t maximumTaps, int32_t fftSize);

    MArray<float> taps;
    int32_t maximumTaps;
    int32_t tapsInUse = 0;
    MSignalWindow window;
    MArray<float> spectrum;
    int32_t fftSize;
    MRealFFT fft{true};
    MArray<float> work; // 2B values, one convolution step at a time

    int32_t GetBlockLength() const noexcept { return fftSize / 2; }
};

// Taps T (made odd, at most the kernel's maximum), cutoff fc at rate fs;
// a transition width w > 0 shortens the taps in use. Then the spectrum.
void DesignWindowedSinc(MFIRKernel& kernel, int32_t taps, double cutoff, double rate, double transitionWidth);

// One filter pass of one channel.
struct MFIRConvolution {
    MArrayQueue<float> input;
    MArrayQueue<float> output;
    MArray<float> tail;
};

// Empties the input, zeroes the tail and primes the output with B zeros.
void ResetConvolution(MFIRConvolution& convolution, const MFIRKernel& kernel);
// m samples in place, delayed by B plus the kernel's own delay.
void RunConvolution(MFIRConvolution& convolution, MFIRKernel& kernel, float* buffer, int32_t m);

struct MOversamplerChannel {
    MFIRConvolution shortUp, shortDown;
    MFIRConvolution longUp, longDown;
    MAudioFilters::FilterState iirUp[10];
    MAudioFilters::FilterState iirDown[10];
    MArray<float> up;
    MArray<float> out;
};

class MOversampler {
public:
    MOversampler();
    MOversampler(const MOversampler&) = delete;
    MOversampler& operator=(const MOversampler&) = delete;

    // Returns false and changes nothing when rate (within 1e-20), factor
    // and mode are unchanged; otherwise designs anew (the owner then resets
    // every channel).
    bool Set(int32_t factor, bool firMode, double rate);
    void Design();
    void ResetChannel(MOversamplerChannel& channel);
    // Makes room for blocks of up to maximumBlock host samples, so that the
    // audio thread does not allocate.
    void ReserveChannel(MOversamplerChannel& channel, int32_t maximumBlock);
    void Upsample(MOversamplerChannel& channel, const float* input, int n);
    void PrepareOutput(MOversamplerChannel& channel, int n);
    void Downsample(MOversamplerChannel& channel, float* output, int n, bool add);

    double sampleRate = 30000;
    int32_t factor = 1;
    MFIRKernel shortKernel{513, 1024};
    MFIRKernel longKernel{2049, 4096};
    bool longFIRInUse = false;
    MAudioFilters::Filter<double> iirSections[10];
    int32_t iirSectionCount = 10;
    bool firMode = true;

private:
    void Filter(MFIRConvolution& shortPass, MFIRConvolution& longPass, MAudioFilters::FilterState* iirStates,
                float* buffer, int32_t m);
};
