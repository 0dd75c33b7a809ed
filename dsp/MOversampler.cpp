// Oversampling filters. Upsample, PrepareOutput and Downsample run on the audio thread.
#include "dsp/MOversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

using namespace MAudioFilters;

namespace {


// Returns the smallest order whose power of two reaches size. For example, 1024 gives 10, 1000
// also gives 10, and any size of 1 or less gives 0.
int32_t OrderOf(int32_t size)
{
    int32_t order = 0;
    while ((int32_t(1) << order) < size)
        ++order;
    return order;
}

} // namespace

// The taps get the maximum count, while spectrum and work get the FFT size, which is 2B. The
// Kaiser attenuation is set here so that the first design builds its window with it.
MFIRKernel::MFIRKernel(int32_t maximum, int32_t size) : maximumTaps(maximum), fftSize(size)
{
    taps.SetCount(maximum);
    std::fill(taps.begin(), taps.end(), 0.0f);
    spectrum.SetCount(size);
    std::fill(spectrum.begin(), spectrum.end(), 0.0f);
    work.SetCount(size);
    window.kaiserAttenuation = 170;
}

void DesignWindowedSinc(MFIRKernel& kernel, int32_t count, double cutoff, double rate, double transitionWidth)
{
    // Both counts are forced odd so the kernel has a centre tap. For example, a count of 1024 with
    // a maximum of 513 gives min(1025, 513) = 513.
    const int32_t T = std::min(count | 1, kernel.maximumTaps | 1);
    int32_t inUse = T;
    // A positive transition width can only shrink inUse, which stays odd and at least 1. The fill
    // below zeroes every slot, so a shortened kernel still sits centred at T / 2 among the T
    // slots.
    if (transitionWidth > 0) {
        const double fitted = std::trunc(180 / (transitionWidth / rate * 14.357078426905355));
        if (fitted < inUse)
            inUse = static_cast<int32_t>(std::max(1.0, fitted)) | 1;
    }
    kernel.tapsInUse = inUse;
    std::fill(kernel.taps.begin(), kernel.taps.end(), 0.0f);
    // The cutoff as a fraction of the Nyquist frequency. Design passes 0.49 fs at a raised rate of
    // 2 fs, which gives omega = 0.49.
    const double omega = 2 * cutoff / rate;
    const int32_t centre = T / 2;
    const int32_t half = inUse / 2;
    // The window is rebuilt only when its length or type differs, so repeated designs of one
    // length reuse it.
    if (kernel.window.length != inUse || kernel.window.type != kSignalWindowKaiser) {
        kernel.window.kaiserAttenuation = 170;
        CreateSignalWindow(kernel.window, inUse, kSignalWindowKaiser, false);
    }
    const float* window = kernel.window.values.GetData();
    // The centre tap is omega, the k = 0 limit of sin(pi omega k) / (pi k). The taps are placed
    // around T's centre while the window is indexed around inUse's centre.
    kernel.taps[centre] = static_cast<float>(omega * window[half]);
    for (int32_t k = 1; k <= half; ++k) {
        const double value = std::sin(std::numbers::pi * omega * k) / (std::numbers::pi * k);
        kernel.taps[centre - k] = static_cast<float>(value * window[half - k]);
        kernel.taps[centre + k] = static_cast<float>(value * window[half + k]);
    }
    // The spectrum of the taps padded to the FFT size.
    float* spectrum = kernel.spectrum.GetData();
    std::fill(spectrum, spectrum + kernel.fftSize, 0.0f);
    // At most fftSize taps are copied and the rest stay zero. Prepare then sizes the FFT to the
    // kernel, for example order 10 for 1024.
    std::memcpy(spectrum, kernel.taps.GetData(), sizeof(float) * std::min(T, kernel.fftSize));
    kernel.fft.Prepare(OrderOf(kernel.fftSize));
    kernel.fft.Forward(spectrum);
    for (int32_t i = 0; i < kernel.fftSize; ++i)
        spectrum[i] += 1e-15f;
}

// The B zeros primed into the output are the block delay. They also keep the output queue ahead of
// every Pop in RunConvolution.
void ResetConvolution(MFIRConvolution& convolution, const MFIRKernel& kernel)
{
    const int32_t B = kernel.GetBlockLength();
    convolution.input.SetLength(0.0f, 0);
    convolution.tail.SetCount(B);
    std::fill(convolution.tail.begin(), convolution.tail.end(), 0.0f);
    convolution.output.SetLength(0.0f, 0);
    convolution.output.PushRepeated(0.0f, B);
}

// Overlap-add. The maximum tap counts (513, 2049) are at most B + 1 (B = 512, 2048), so a B-block
// convolved with the taps fits in 2B without wrapping. After each call the output holds B minus
// the input's leftover, which is always more than zero, so Pop(m) never runs dry. For example,
// with m = 100 and B = 512, the first five calls pop only primed zeros.
void RunConvolution(MFIRConvolution& convolution, MFIRKernel& kernel, float* buffer, int32_t m)
{
    const int32_t B = kernel.GetBlockLength();
    // A tail of another length means the other kernel was last used here, so the pass starts again
    // empty.
    if (convolution.tail.GetCount() != B)
        ResetConvolution(convolution, kernel);
    convolution.input.Push(buffer, m);
    float* work = kernel.work.GetData();
    const float* spectrum = kernel.spectrum.GetData();
    float* tail = convolution.tail.GetData();
    while (convolution.input.GetLength() >= B) {
        convolution.input.Pop(work, B);
        std::fill(work + B, work + 2 * B, 0.0f);
        kernel.fft.Forward(work);
        for (int32_t i = 0; i < 2 * B; ++i)
            work[i] += 1e-15f;
        // Perm format: DC and Nyquist first, then B - 1 complex pairs.
        work[0] *= spectrum[0];
        work[1] *= spectrum[1];
        for (int32_t k = 1; k < B; ++k) {
            const float re = work[2 * k], im = work[2 * k + 1];
            const float kr = spectrum[2 * k], ki = spectrum[2 * k + 1];
            work[2 * k] = re * kr - im * ki;
            work[2 * k + 1] = re * ki + im * kr;
        }
        kernel.fft.Inverse(work);
        for (int32_t i = 0; i < B; ++i)
            work[i] += tail[i];
        convolution.output.Push(work, B);
        // The second half of the 2B result spills into the next block and is added there.
        std::memcpy(tail, work + B, sizeof(float) * B);
    }
    convolution.output.Pop(buffer, m);
}

MOversampler::MOversampler()
{
    Design();
}

bool MOversampler::Set(int32_t newFactor, bool newFirMode, double rate)
{
    if (std::fabs(rate - sampleRate) < 1e-20 && newFactor == factor && newFirMode == firMode)
        return false;
    factor = newFactor;
    firMode = newFirMode;
    sampleRate = rate;
    Design();
    return true;
}

void MOversampler::Design()
{
    // With a factor below 2 nothing is designed, and Upsample and Downsample skip filtering.
    if (factor < 2)
        return;
    const double raised = factor * sampleRate;
    if (!firMode) {
        // The cutoff scales 20 kHz with the host rate, for example about 21769 Hz at 48000. The Q
        // values are those of a 20th-order Butterworth, from about 0.50 (k = 1) to about 6.37 (k =
        // 10).
        const double cutoff = sampleRate * 20000.0 / 44100.0;
        for (int32_t k = 1; k <= 10; ++k) {
            const double Q = 1 / (2 * std::cos((2 * k - 1) * std::numbers::pi / 40));
            ComputeEqualizerBandResponse(iirSections[k - 1], kFilterLowPass, 0, cutoff, raised, Q);
        }
        iirSectionCount = 10;
        return;
    }
    // For example, 48 kHz × 4 = 192 kHz uses the 513-tap kernel, while 48 kHz × 8 = 384 kHz uses
    // the 2049-tap one.
    longFIRInUse = raised > 200000;
    MFIRKernel& kernel = longFIRInUse ? longKernel : shortKernel;
    DesignWindowedSinc(kernel, kernel.maximumTaps, sampleRate * 0.49, raised, 0);
}

void MOversampler::ResetChannel(MOversamplerChannel& channel)
{
    if (factor < 2)
        return;
    // Only the pair of passes belonging to the active kernel is reset.
    if (firMode) {
        if (longFIRInUse) {
            ResetConvolution(channel.longUp, longKernel);
            ResetConvolution(channel.longDown, longKernel);
        } else {
            ResetConvolution(channel.shortUp, shortKernel);
            ResetConvolution(channel.shortDown, shortKernel);
        }
        return;
    }
    for (int32_t i = 0; i < 10; ++i) {
        FreeIIRFilter(channel.iirUp[i]);
        FreeIIRFilter(channel.iirDown[i]);
    }
}

void MOversampler::ReserveChannel(MOversamplerChannel& channel, int32_t maximumBlock)
{
    const int32_t raised = std::max(factor, 1) * std::max(maximumBlock, 1);
    channel.up.ReservePow2(raised);
    channel.out.ReservePow2(raised);
    // The extra room is one long-kernel FFT size, so the queues of either kernel fit blocks of up
    // to the raised length.
    const int32_t room = raised + longKernel.fftSize;
    for (MFIRConvolution* pass : {&channel.shortUp, &channel.shortDown, &channel.longUp, &channel.longDown}) {
        pass->input.ReserveStorage(room);
        pass->output.ReserveStorage(room);
    }
}

void MOversampler::Filter(MFIRConvolution& shortPass, MFIRConvolution& longPass, FilterState* iirStates,
                          float* buffer, int32_t m)
{
    if (firMode) {
        if (longFIRInUse)
            RunConvolution(longPass, longKernel, buffer, m);
        else
            RunConvolution(shortPass, shortKernel, buffer, m);
        return;
    }
    for (int32_t i = 0; i < iirSectionCount; ++i)
        RunFilterSection(iirStates[i], iirSections[i], buffer, buffer, m);
}

void MOversampler::Upsample(MOversamplerChannel& channel, const float* input, int n)
{
    const int32_t f = std::max(factor, 1);
    const int32_t m = f * n;
    channel.up.SetCount(m);
    channel.out.SetCount(m);
    float* up = channel.up.GetData();
    // Zero-stuffing. Each input sample lands on every f-th slot, multiplied by f, and the slots
    // between hold 1e-15. For example, f = 2 and n = 3 give [2x0, e, 2x1, e, 2x2, e], which is
    // then low-passed in place.
    std::fill(up, up + m, 1e-15f);
    for (int i = 0; i < n; ++i)
        up[i * f] = input[i] * static_cast<float>(f);
    if (f >= 2)
        Filter(channel.shortUp, channel.longUp, channel.iirUp, up, m);
    // The output is cleared so the effect can write or add into it.
    std::fill(channel.out.begin(), channel.out.end(), 0.0f);
}

void MOversampler::PrepareOutput(MOversamplerChannel& channel, int n)
{
    channel.out.SetCount(std::max(factor, 1) * n);
    std::fill(channel.out.begin(), channel.out.end(), 0.0f);
}

void MOversampler::Downsample(MOversamplerChannel& channel, float* output, int n, bool add)
{
    const int32_t f = std::max(factor, 1);
    const int32_t m = f * n;
    // Writes nothing when out is shorter than f × n, meaning Upsample or PrepareOutput was not
    // called for this n.
    if (channel.out.GetCount() < m)
        return;
    float* out = channel.out.GetData();
    if (f >= 2)
        Filter(channel.shortDown, channel.longDown, channel.iirDown, out, m);
    // After the low-pass, keeps every f-th sample. With add set, the result is mixed into output
    // instead of replacing it.
    for (int i = 0; i < n; ++i) {
        if (add)
            output[i] += out[i * f];
        else
            output[i] = out[i * f];
    }
}
