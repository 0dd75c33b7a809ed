/*
 * Gathers samples into overlapping blocks, applies a Hann window to each, takes a real FFT and
 * passes the raw block, the windowed block and the spectrum to three virtual hooks in that order;
 * MPitchDetectorFFT overrides two of them to track a fundamental frequency. Settings are written
 * first, then Prepare derives the block size and overlap, and SetSampleRate derives the bin and
 * hop quantities that ProcessSpectrum reads. The pitch search can start from an autocorrelation
 * lag, climbs to a magnitude peak, refines that bin's frequency from its phase advance per hop,
 * then applies hold and log-domain smoothing.
 */
#include "dsp/MAudioFFTReader.h"

#include "core/MStringFormatter.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


// Returns floor(log2 n) for n of 1 or more, and 0 below 2: 4096 gives 12, and 5000 also gives 12.
int32_t FloorLog2(int32_t n)
{
    int32_t order = 0;
    while ((int64_t(2) << order) <= n)
        ++order;
    return order;
}

// Clamps the rounded value to 0 .. INT32_MAX before the cast.
int32_t RoundHalfUp(double value)
{
    const double rounded = std::floor(value + 0.5);
    return rounded > 0x7fffffff ? 0x7fffffff : rounded < 0 ? 0 : static_cast<int32_t>(rounded);
}

// The unwrapped phase difference in (-pi, pi].
double Wrap(double d)
{
    // m is d / pi rounded to the nearest integer and then halved. For d = 7, 7 / pi = 2.23
    // truncates to 2, (2 + 1) >> 1 = 1, and 7 - 2pi = 0.72.
    if (d > 0) {
        const int64_t m = (static_cast<int64_t>(d / std::numbers::pi) + 1) >> 1;
        return d - 2 * std::numbers::pi * m;
    }
    const int64_t m = (static_cast<int64_t>(-d / std::numbers::pi) + 1) >> 1;
    return d + 2 * std::numbers::pi * m;
}

} // namespace

MAudioFFTReader::MAudioFFTReader()
{
    fWindow.kaiserAttenuation = 170.0;
    CreateSignalWindow(fWindow, blockSize, kSignalWindowHann, false);
}

MAudioFFTReader::~MAudioFFTReader() = default;

int32_t MAudioFFTReader::Prepare()
{
    // The size is clamped to 4 .. the derived limit, then taken down to a power of two, so 5000
    // becomes 4096.
    blockSize = int32_t(1) << FloorLog2(std::clamp(blockSize, 4, GetBlockSizeLimit()));
    fFill = std::min(fFill, blockSize);
    if (fWindow.type != kSignalWindowHann || fWindow.length != blockSize)
        CreateSignalWindow(fWindow, blockSize, kSignalWindowHann, false);
    // The overlap is trunc(fraction * N), and NaN gives 0. The clamp to N - 1 keeps the hop at
    // least 1, so 0.5 at 4096 gives 2048 and 1.0 gives 4095.
    const double wanted = std::isnan(overlapFraction) ? 0 : std::trunc(overlapFraction * blockSize);
    fOverlap = static_cast<int32_t>(std::clamp(wanted, 0.0, static_cast<double>(blockSize - 1)));
    fActualOverlapFraction = static_cast<double>(fOverlap) / blockSize;
    return fOverlap;
}

void MAudioFFTReader::ProcessTimeBlock(int32_t, const float*) {}
void MAudioFFTReader::ProcessWindowedBlock(int32_t, const float*) {}
void MAudioFFTReader::ProcessSpectrum(int32_t, const float*) {}

void MAudioFFTReader::ProcessBlock(const float* samples, int32_t count)
{
    const int32_t n = blockSize;
    const int32_t order = FloorLog2(n);
    // The FFT set-up is rebuilt only when the size or the divide-inverse flag changes, so steady
    // blocks reuse it.
    if (fFFT.GetSize() != (int32_t(1) << order) || fFFT.DividesInverse() != divideInverse) {
        fFFT = MRealFFT(divideInverse);
        fFFT.Prepare(order);
    }
    while (count > 0) {
        const int32_t take = std::min(count, n - fFill);
        ippsCopy_32f(samples, fBlock + fFill, take);
        samples += take;
        count -= take;
        fFill += take;
        // A partial block stays in fBlock and is completed by the next call.
        if (fFill < n)
            break;
        ProcessTimeBlock(n, fBlock);
        // Windowing writes into fWork, which leaves fBlock raw for the overlap carried into the
        // next block.
        ippsMul_32f(fBlock, fWindow.values.GetData(), fWork, n);
        ProcessWindowedBlock(n, fWork);
        fFFT.Forward(fWork);
        // The small offset keeps every magnitude and phase away from an exact zero.
        ippsAddC_32f_I(1e-15f, fWork, n);
        ProcessSpectrum(n, fWork);
        // The last fOverlap raw samples move to the front, so each further block needs only hop
        // new samples.
        if (fOverlap > 0)
            ippsMove_32f(fBlock + n - fOverlap, fBlock, fOverlap);
        fFill = fOverlap;
    }
}

MPitchDetectorFFT::MPitchDetectorFFT()
{
    overlapFraction = 0.5;
    autocorrelationFFT = MRealFFT(true);
    Prepare();
}

int32_t MPitchDetectorFFT::Prepare()
{
    const int32_t overlap = MAudioFFTReader::Prepare();
    SetSampleRate(sampleRate);
    return overlap;
}

void MPitchDetectorFFT::SetSampleRate(double rate)
{
    sampleRate = rate;
    pitch = 0;
    lastCandidate = 0;
    countdown = 0;
    UpdateHoldCount();
    UpdateSpeed();
    // hopGain is N / hop, 2 at half overlap. phaseStep = 2 pi hop / N is the phase a bin's own
    // centre frequency advances per hop, per bin index.
    hopGain = 1 / (1 - GetActualOverlapFraction());
    startBin = -1;
    phaseStep = 2 * std::numbers::pi / hopGain;
    binWidth = rate / blockSize;
    const double n = blockSize;
    // For N = 4096 at 48000 Hz, 50 Hz maps to bin 4 and 2000 Hz to bin 170. The highest bin is at
    // most N / 2 - 1.
    lowestBin = RoundHalfUp(std::trunc(n * 50 / rate));
    highestBin = std::min(RoundHalfUp(std::trunc(n * 2000 / rate)), blockSize / 2 - 1);
    lowestBin = std::min(lowestBin, highestBin);
    std::fill(std::begin(previousPhases), std::end(previousPhases), 0.0);
}

void MPitchDetectorFFT::UpdateFrequencyRange()
{
    // Bins outside the spectrum (a range beyond the rate) come to its ends.
    const double n = blockSize;
    lowestBin = RoundHalfUp(std::trunc(lowestFrequency * n / sampleRate));
    highestBin = std::min(blockSize / 2 - 1, RoundHalfUp(std::trunc(n * highestFrequency / sampleRate)));
    lowestBin = std::min(lowestBin, highestBin);
}

void MPitchDetectorFFT::UpdateHoldCount()
{
    // Converts holdTime into a number of hops: 48000 / 2048 * 0.1 = 2.34 rounds to 2.
    holdCount = RoundHalfUp(sampleRate / GetHop() * holdTime);
}

void MPitchDetectorFFT::UpdateSpeed()
{
    // With speed at 1 or above, Smooth takes each frequency unchanged.
    if (speed + 1e-20 >= 1) {
        smoothingOn = 0;
        return;
    }
    // The step is in decades of log10 frequency per result. For speed 0.5 and a hop of 2048 at
    // 48000 Hz it is 0.0427 * 1.26 = 0.054, before the holdCount factor.
    smoothingStep = (GetHop() / sampleRate) * (std::pow(speed, 4) * 20 + 0.01);
    if (holdCount > 0)
        smoothingStep *= holdCount;
    smoothingOn = 1;
}

void MPitchDetectorFFT::ProcessTimeBlock(int32_t n, const float* samples)
{
    // The autocorrelation start point is computed only when the highest frequency is below 2200
    // Hz.
    lowRange = 2200 > highestFrequency;
    if (!lowRange)
        return;
    int32_t length = 1;
    int32_t order = 0;
    // The FFT length is the power of two at or above 2n, with zero padding, so lags below n are
    // not wrapped circularly: n = 4096 gives 8192, order 13.
    while (length < 2 * n) {
        length *= 2;
        ++order;
    }
    autocorrelationFFT.Prepare(order);
    autocorrelation.SetCount(length);
    float* r = autocorrelation.GetData();
    ippsCopy_32f(samples, r, n);
    ippsZero_32f(r + n, length - n);
    autocorrelationFFT.Forward(r);
    ippsAddC_32f_I(1e-15f, r, length);
    // In this spectrum layout r[0] and r[1] hold the purely real DC and Nyquist values; every
    // other pair becomes |X|^2 with a zero imaginary part. Its inverse is therefore the
    // autocorrelation.
    r[0] *= r[0];
    r[1] *= r[1];
    for (int32_t i = 2; i < length; i += 2) {
        r[i] = r[i] * r[i] + r[i + 1] * r[i + 1];
        r[i + 1] = 0;
    }
    autocorrelationFFT.Inverse(r);
    // For a near-silent block, startBin -1 is later clamped to lowestBin.
    if (r[0] <= 1e-5f) {
        startBin = -1;
        return;
    }
    // The search skips the lobe around lag 0, then the following negative run, and takes the
    // largest value after that. The lag becomes bin N / lag, because lag L corresponds to rate / L
    // Hz: at n = 4096 a lag of 100 gives bin 40.
    int32_t i = 1;
    while (i < n && !(r[i] < 0))
        ++i;
    while (i < n && !(r[i] > 0))
        ++i;
    int32_t best = 0;
    for (int32_t k = i + 1; k < n; ++k) {
        if (r[k] > r[i + best])
            best = k - i;
    }
    const int32_t lag = i + best;
    startBin = lag > 0 ? n / lag : -1;
}

void MPitchDetectorFFT::ProcessSpectrum(int32_t n, const float* spectrum)
{
    const int32_t bins = n / 2;
    // In this layout the first pair holds DC and Nyquist, and each later pair is one bin's real
    // and imaginary part.
    const Ipp32fc* pairs = reinterpret_cast<const Ipp32fc*>(spectrum);
    ippsPhase_32fc(pairs, phases, bins);
    const int32_t upper = std::min(bins, highestBin);
    // The measured phase advance, less the expected k * phaseStep and wrapped, gives the bin's
    // offset in bins: k = 10, d = 0.2 and hopGain 2 give 10.064 bins. Phases are remembered only
    // for bins in range.
    for (int32_t k = std::max(lowestBin, 0); k < upper; ++k) {
        double d = phases[k] - previousPhases[k];
        previousPhases[k] = phases[k];
        d = Wrap(d - phaseStep * k);
        binFrequencies[k] = (k + d * hopGain / (2 * std::numbers::pi)) * binWidth;
    }
    ippsMagnitude_32fc(pairs, magnitudes, bins);
    int32_t largestIndex = 0;
    float largest = 0;
    ippsMaxIndx_32f(magnitudes, bins, &largest, &largestIndex);
    // A positive threshold skips blocks whose loudest bin is below bins * threshold, and the pitch
    // is left unchanged; the default -1 disables this test.
    if (threshold > 1e-20 && bins * threshold > largest)
        return;
    if (!lowRange)
        startBin = largestIndex;
    const int32_t end = std::min(bins, highestBin);
    int32_t candidate = startBin;
    // The candidate climbs toward the larger neighbour until it reaches a local maximum; a tie
    // between the neighbours moves it up.
    while (candidate > lowestBin && candidate < end) {
        const float here = magnitudes[candidate];
        const float below = magnitudes[candidate - 1];
        const float above = magnitudes[candidate + 1];
        if (above >= below && above > here)
            ++candidate;
        else if (below > above && below > here)
            --candidate;
        else
            break;
    }
    candidate = std::clamp(candidate, lowestBin, end);
    // Bin 0 and bins at or above N / 2 yield no candidate.
    if (candidate <= 0 || candidate >= bins)
        return;
    const double frequency = binFrequencies[candidate];
    if (frequency >= lowestFrequency && frequency <= highestFrequency)
        TakeCandidate(frequency);
}

void MPitchDetectorFFT::TakeCandidate(double frequency)
{
    if (holdCount < 1) {
        Smooth(frequency);
        return;
    }
    // With holdCount 2, a candidate within 0.8 .. 1.25 of the previous one only counts down. The
    // next one in range reaches Smooth and restarts the count, while a jump restarts the count
    // without updating the pitch.
    if (0.8 * lastCandidate <= frequency && frequency <= 1.25 * lastCandidate) {
        const int32_t before = countdown--;
        if (before > 1) {
            lastCandidate = frequency;
            return;
        }
        Smooth(frequency);
    }
    lastCandidate = frequency;
    countdown = holdCount;
}

void MPitchDetectorFFT::Smooth(double frequency)
{
    // The step clamp works in log10 frequency; a pitch below 1 Hz, including the initial 0, is
    // replaced outright.
    if (smoothingOn && pitch >= 1.0) {
        const double current = std::log10(pitch);
        pitch = std::pow(10.0, std::clamp(std::log10(frequency), current - smoothingStep, current + smoothingStep));
    } else {
        pitch = frequency;
    }
}

MString FormatFrequencyAsNote(double frequency)
{
    static const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The MIDI note number is offset by 1200 so that % and / act on positive values: 440 Hz gives
    // 1269, whose remainder 9 names A and 1269 / 12 - 100 = 5. A frequency of zero gives minus
    // infinity and the empty text.
    const double position = 12 * std::log2(frequency / 440) + 69 + 1200;
    if (!(position >= -0.5) || position > 1e9)
        return MString();
    const int64_t note = static_cast<int64_t>(std::floor(position + 0.5));
    const int64_t cents = static_cast<int64_t>(std::floor((position - note) * 100 + 0.5));
    return MStringFormatter::Format("{0}{1} ({2+} cents)", kNoteNames[note % 12], note / 12 - 100, cents);
}
