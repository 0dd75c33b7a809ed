// The harmonics generator, the settings' randomisation, and the analysis of
// samples and periods into harmonics.
#include "dsp/MSignalGenerator.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "dsp/MAudioFFTReader.h"
#include "dsp/MDelay.h"
#include "platform/ipp/Ipp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

constexpr int32_t kHarmonics = MSignalGenerator::kMaxHarmonics;

// The consonance of an interval of n semitones modulo 12.
constexpr double kConsonance[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

// The seeded draws of the harmonics generator: a 64-bit state read as a
// fraction of 2^64.
struct SeededDraws {
    // The state advances on each draw. Update starts it from MRandom::Mix(seed), which ties the
    // generated harmonics to the stored seed.
    uint64_t state;
    double Next()
    {
        state = MRandom::Step(state);
        // Multiplying by 2^-64 maps the 64-bit state onto a fraction between 0 and 1.
        return static_cast<double>(state) * 0x1p-64;
    }
};

double Draw15()
{
    // Takes bits 16 to 30 of a draw, giving an integer from 0 to 32767 as a double.
    return static_cast<double>((MRandom::Next() >> 16) & 0x7fff);
}

double ConsonanceFactor(double harmonicity, double c)
{
    if (harmonicity >= 0.5)
        return std::pow(c, (harmonicity - 0.5) * 8 + 1);
    if (harmonicity >= 0)
        return c * 2 * harmonicity + (1 - 2 * harmonicity);
    if (harmonicity > -0.5)
        return 1 + 2 * harmonicity * c;
    return std::pow(1 - c, (-0.5 - harmonicity) * 8 + 1);
}

// Returns the first j from "from" on with x[j-1] below level and x[j] at or above it, or the last
// index tried when the scan reaches the end. from must be at least 1, and callers recheck the
// condition to tell a real crossing.
int32_t FindCrossing(const float* x, int32_t from, int32_t n, float level)
{
    int32_t j = from;
    while (j + 1 < n && !(x[j - 1] < level && level <= x[j]))
        ++j;
    return j;
}

} // namespace

void MSignalGenerator::Update()
{
    // Holds the lock in use for the whole regeneration.
    MSynchronizerGuard guard(fLockInUse);
    double w = 1;
    if (sampleAvailable) {
        std::memcpy(magnitudes, sampleMagnitudes, sizeof(magnitudes));
        std::memcpy(phases, samplePhases, sizeof(phases));
        // w is the share of generated harmonics: with sampleRatio 0.25, w is 0.75 and each
        // magnitude becomes 0.25 of the sample's plus 0.75 of the generated.
        w = 1 - sampleRatio;
    }
    SeededDraws draws{MRandom::Mix(seed)};
    // With w near 0 nothing is generated and no draws are used, so the noise step below starts
    // from the first draws of the seed.
    if (std::fabs(w) >= 1e-20) {
        float generated[kHarmonics];
        // p = (1 - fullness)^10. Fullness 0.5 gives about 0.001, and fullness 1 gives 0, letting
        // level equal the draw v. At fullness 0, p is 1 and level is positive only for v above
        // 1000/1201, about 0.83.
        const double p = std::pow(1 - fullness, 10);
        const double e = 10 * slope * slope;
        generated[0] = static_cast<float>(fundamentalMinimum + (1 - fundamentalMinimum) * draws.Next());
        // The fundamental's phase is only scaled; it gets no random part.
        phases[0] = static_cast<float>(phases[0] * (1 - w));
        for (int32_t i = 0; i < kHarmonics - 1; ++i) {
            phases[i + 1] = static_cast<float>(phases[i + 1] * (1 - w) + draws.Next() * w);
            // Entry i + 1 is partial i + 2, and x is its distance in semitones above the
            // fundamental. For partial 3, x is 19.02, k is 19 and 19 mod 12 = 7 gives 0.8; d is
            // 0.04, so c is about 0.798.
            const double x = 12 * std::log2(i + 2.0);
            const double k = std::floor(x + 0.5);
            const double d = 2 * (x - k);
            const double c = std::max(0.0, kConsonance[static_cast<int32_t>(k) % 12] - d * d);
            const double h = ConsonanceFactor(harmonicity, c);
            const double v = draws.Next();
            const double level = std::clamp(v * (200 * p + 1) - (1 - v) * 1000 * p, 0.0, 1.0);
            // b rises with the harmonic number and is flipped for a negative slope. e = 10 *
            // slope^2, so slope -0.5 makes e 2.5 and the levels fall as (1 - (i+1)/256)^2.5.
            double b = (i + 1) / 256.0;
            if (slope < 0)
                b = 1 - b;
            generated[i + 1] = static_cast<float>(h * level * std::pow(b, e));
        }
        // Only a w away from 1 needs the blend; at 1 the generated set is copied as is.
        if (std::fabs(w - 1) >= 1e-20) {
            for (int32_t j = 0; j < kHarmonics; ++j)
                magnitudes[j] = static_cast<float>(magnitudes[j] * (1 - w) + generated[j] * w);
        } else {
            std::memcpy(magnitudes, generated, sizeof(magnitudes));
        }
    }
    float largest = 0;
    for (float m : magnitudes)
        largest = std::max(largest, m);
    // The peak is scaled to 1 unless every magnitude is near zero.
    if (largest > 1e-10f)
        ippsMulC_32f_I(1.0f / largest, magnitudes, kHarmonics);
    bool processed = false;
    if (std::fabs(sharpen) >= 1e-20) {
        // The exponent is 4^sharpen: sharpen 1 raises magnitudes to the 4th power, and -1 takes
        // their 4th root.
        ippsPowx_32f_A24(magnitudes, static_cast<float>(std::pow(4.0, sharpen)), magnitudes, kHarmonics);
        processed = true;
    }
    if (noise > 1e-5) {
        const float amount = static_cast<float>(noise);
        // Noise starts at entry 1, leaving the fundamental alone.
        for (int32_t i = 1; i < kHarmonics; ++i)
            magnitudes[i] = std::clamp(magnitudes[i] + static_cast<float>(2 * draws.Next() - 1) * amount, 0.0f, 1.0f);
        processed = true;
    }
    if (clean > 1e-5) {
        // Below 0.9 * clean a magnitude is zeroed, and from there up to clean it ramps from 0 to
        // clean: with clean 0.5, 0.475 becomes 0.25.
        const float k = static_cast<float>(clean);
        const float t = 0.9f * k;
        for (float& m : magnitudes) {
            if (m < t)
                m = 0;
            else if (m < k)
                m = (m - t) * k / (k - t);
        }
        processed = true;
    }
    if (compress > 1e-5) {
        const float q = static_cast<float>(compress);
        // Two linear pieces meet at (a, 1 - a). Compress 0 gives a = 0.5 and no change. Compress 1
        // gives a = 0.001, which lifts 0.5 to about 0.9995.
        const float a = 0.5f - 0.499f * q;
        const float b = 1 - a;
        for (float& m : magnitudes)
            m = m < a ? m * b / a : (m - a) * a / b + b;
        processed = true;
    }
    if (harmonize > 1e-5) {
        const float z = static_cast<float>(harmonize);
        // Each of the lower 128 entries feeds its octaves. Entry i adds v*z to entry 2i+1, v*z^2
        // to entry 4i+3 and so on, while within 256 and above 1e-5. With z 0.5 the fundamental
        // adds 0.5, 0.25 and 0.125 to entries 1, 3 and 7. Going downward means every target was
        // already taken as a source, so added amounts are not spread again.
        for (int32_t i = 127; i >= 0; --i) {
            float v = magnitudes[i];
            if (v < 1e-5f)
                continue;
            int32_t j = 2 * i + 2;
            do {
                v *= z;
                magnitudes[j - 1] += v;
                j *= 2;
            } while (j <= kHarmonics && v >= 1e-5f);
        }
        processed = true;
    }
    if (processed) {
        // The clamp runs only when some post-process changed the magnitudes.
        for (float& m : magnitudes)
            m = std::clamp(m, 0.0f, 1.0f);
    }
}

void MSignalGenerator::Randomize(const double& amount)
{
    // The ten settings that Randomize moves; the seed changes only on a full redraw.
    double* settings[] = {&harmonicity, &slope, &fullness, &fundamentalMinimum, &sharpen,
                          &noise,       &clean, &compress, &harmonize,          &sampleRatio};
    if (amount < 1) {
        for (double* setting : settings) {
            // Harmonicity, slope and sharpen range over -1..1, the rest over 0..1. Each step is
            // amount times a draw spread over about -1 to 1.
            const double low = setting == &harmonicity || setting == &slope || setting == &sharpen ? -1 : 0;
            *setting = std::clamp(*setting + amount * (Draw15() - 16383) / 16384, low, 1.0);
        }
        return;
    }
    // Full redraws shape the spread: the square root pulls harmonicity and fundamentalMinimum
    // towards 1, and squaring pulls slope towards -1.
    harmonicity = 2 * std::sqrt(Draw15() / 32767) - 1;
    slope = 2 * std::pow(Draw15() / 32767, 2) - 1;
    fullness = Draw15() / 32767;
    fundamentalMinimum = std::sqrt(Draw15() / 32767);
    seed = MRandom::Next64();
    // About half the time sharpen is drawn over -1..1; otherwise it is set to -1.
    sharpen = Draw15() / 32767 <= 0.5 ? 2 * (Draw15() / 32767) - 1 : -1;
    // Each of these gets a uniform draw about half the time and is 0 otherwise.
    for (double* setting : {&noise, &clean, &compress, &harmonize, &sampleRatio})
        *setting = Draw15() / 32767 <= 0.5 ? Draw15() / 32767 : 0;
}

void MSignalGenerator::AfterRandomize()
{
    // Does nothing in "Normal" mode.
    if (mode != SignalGeneratorModeHarmonics)
        return;
    Randomize(1);
    Update();
    UpdateWaveTable();
}

void ResampleCyclic(const float* src, int32_t n, float* dst, int32_t count, bool cubic, double step)
{
    // An empty source leaves dst unchanged.
    if (n <= 0)
        return;
    // Wraps any index, negative ones included, into 0..n-1.
    const auto at = [&](int64_t index) {
        index %= n;
        return static_cast<double>(src[index < 0 ? index + n : index]);
    };
    for (int32_t j = 0; j < count; ++j) {
        // Step 0.5 and j 3 give q 1.5, which in linear mode mixes src[1] and src[2] equally.
        const double q = j * step;
        const double whole = std::floor(q);
        const int64_t k = static_cast<int64_t>(std::fmod(whole, n));
        const double t = q - whole;
        if (!cubic) {
            dst[j] = static_cast<float>((1 - t) * at(k) + t * at(k + 1));
            continue;
        }
        // Cubic mode uses the four neighbours k-1 to k+2 in a Catmull-Rom polynomial, which passes
        // through p1 at t 0 and p2 at t 1.
        const double p0 = at(k - 1);
        const double p1 = at(k);
        const double p2 = at(k + 1);
        const double p3 = at(k + 2);
        const double a = ((p1 - p2) * 3 - p0 + p3) / 2;
        const double b = 2 * p2 + p0 - (5 * p1 + p3) / 2;
        const double c = (p2 - p0) / 2;
        dst[j] = static_cast<float>(((a * t + b) * t + c) * t + p1);
    }
}

void MSignalGenerator::SetCustomSample(const MAudioSample& sample)
{
    const int64_t length = sample.GetLength();
    // An empty sample throws before the table is touched.
    if (length <= 0)
        MThrow("Specified sample is empty");
    const float* x = sample.GetChannel(0);
    // Picks samples without interpolation: a 4096-sample source repeats each sample twice, and a
    // longer one skips samples. The 64-bit product keeps long samples from overflowing.
    for (int64_t i = 0; i < MSignalGenerator::kTableSize; ++i)
        customTable[i] = x[(i * length) / MSignalGenerator::kTableSize];
    float peak = 0;
    for (float value : customTable)
        peak = std::max(peak, std::fabs(value));
    // A silent sample is left unscaled; customSampleDepth is not changed here.
    if (peak > 1e-8f)
        ippsMulC_32f_I(1.0f / peak, customTable, MSignalGenerator::kTableSize);
    customSampleEnabled = true;
}

void MSignalGenerator::AnalyseSample()
{
    // The whole analysis, including AnalyseTable's rebuild, runs under the lock in use.
    MSynchronizerGuard guard(fLockInUse);
    const int32_t length = fSourceSample.GetLength();
    // At least one table length of source is needed.
    if (length < MSignalGenerator::kTableSize) {
        fAnalysisMessage = MTranslateMessage("Sample not loaded or too short.");
        sampleAvailable = false;
        return;
    }
    // A source shorter than two tables starts at its beginning.
    const int32_t start = std::max(0, std::min(static_cast<int32_t>(length * std::clamp(samplePosition, 0.0, 1.0)),
                                               length - 2 * MSignalGenerator::kTableSize));
    // With length 100000 and position 0.2, start is 20000, capped at 100000 - 16384 so that at
    // least two tables remain.
    const float* x = fSourceSample.GetChannel(0) + start;
    const int32_t n = length - start;
    const double rate = fSourceSample.GetSampleRate();
    double f0;
    {
        auto detector = std::make_unique<MPitchDetectorFFT>();
        detector->SetSampleRate(rate);
        detector->lowestFrequency = 20;
        // With the threshold off, silence would climb to the lowest bin and
        // be reported as its frequency: only blocks with some signal count.
        detector->threshold = 1e-9;
        const double wanted = std::floor(rate + 0.5);
        // The detector gets about one second of audio, at least 8192 samples and never past n.
        const int32_t count = static_cast<int32_t>(std::max(8192.0, std::min(std::isfinite(wanted) ? wanted : 0.0,
                                                                            static_cast<double>(n))));
        detector->ProcessBlock(x, std::min(count, n));
        f0 = detector->pitch;
    }
    // The negated test also rejects a NaN pitch.
    if (!(f0 > 10)) {
        fAnalysisMessage = MTranslateMessage("Unable to detect sample pitch.");
        sampleAvailable = false;
        return;
    }
    // z is the first rise through zero, and x[z] then becomes the level every period boundary must
    // cross. With no rise, z stays n and the loop below stops at once.
    int32_t z = n;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            z = i + 1;
            break;
        }
    }
    const float level = z < n ? x[z] : 0.0f;
    float sum[MSignalGenerator::kTableSize] = {};
    const double period = rate / f0;
    const int32_t whole = static_cast<int32_t>(std::min(period, 1e9));
    // e is two samples short of the detected period, capped by the table; starting the search e
    // after z skips crossings inside the period.
    const int32_t e = std::min(whole, MSignalGenerator::kTableSize) - 2;
    // sampleAveraging counts periods, with a fractional last one: 2.5 sums weights 1, 1 and 0.5,
    // while a remainder at or below 0.1 is dropped, so 2.05 sums two.
    double remaining = sampleAveraging;
    int32_t periods = 0;
    int32_t reportedLength = 0;
    float one[MSignalGenerator::kTableSize];
    while (remaining > 0.1) {
        // Stops when a further period no longer fits, reporting e as the length.
        if (static_cast<int64_t>(z) + e + 1 >= n) {
            reportedLength = e;
            break;
        }
        const int32_t searchStart = std::max(z + e, z + 1);
        const int32_t j = FindCrossing(x, searchStart, n, level);
        // Stops as well when no crossing is found before the end, reporting the span scanned.
        if (j + 1 >= n && !(x[j - 1] < level && level <= x[j])) {
            reportedLength = j - z + 1;
            break;
        }
        const int32_t measured = j - z;
        if (detectionMode == DetectionAccurateByPitch) {
            // By pitch, the step comes from the detected period, so the 8192 output samples span
            // exactly that period.
            ResampleCyclic(x + z, measured, one, MSignalGenerator::kTableSize, true, period / 8191);
        } else if (detectionMode == DetectionAccurateByDetection) {
            // By detection, the step comes from the measured crossing distance instead.
            ResampleCyclic(x + z, measured, one, MSignalGenerator::kTableSize, true, static_cast<float>(measured + level - 1) / 8191);
        } else {
            // A measured period longer than the table is cut to it.
            const int32_t kept = std::min(measured, MSignalGenerator::kTableSize);
            std::memcpy(one, x + z, static_cast<size_t>(kept) * sizeof(float));
            MAudioFilters::StretchLinear(one, kept, MSignalGenerator::kTableSize);
        }
        const float weight = remaining >= 1 ? 1.0f : static_cast<float>(remaining);
        for (int32_t k = 0; k < MSignalGenerator::kTableSize; ++k)
            sum[k] += weight * one[k];
        ++periods;
        remaining -= 1;
        // The next period starts at this crossing.
        z = j;
        reportedLength = measured;
    }
    float peak = 0;
    for (float value : sum)
        peak = std::max(peak, std::fabs(value));
    // The summed period is scaled to a peak of 1 unless it is near silent.
    if (peak > 0.0001f)
        ippsMulC_32f_I(1.0f / peak, sum, MSignalGenerator::kTableSize);
    // The averaged period is kept as a one-channel sample of 8192 frames at the source rate.
    fExtractedPeriod.SetFormat(1, MSignalGenerator::kTableSize, false, rate);
    std::memcpy(fExtractedPeriod.GetChannel(0), sum, sizeof(sum));
    // Fills the sample spectra and, through AnalyseTable, switches to "Harmonics" and rebuilds.
    AnalyseTable(sum, sampleMagnitudes, samplePhases);
    MStringFormatter message(MTranslateMessage("Sample analyzed successfully.\nDetected pitch {0} Hz ({4}), length of a "
                                               "period {1} samples ({2}), analyzed {3}"));
    // The arguments follow the placeholders {0} to {4}: pitch, period length, its duration, the
    // total analysed duration (period times count), and the note.
    message << f0 << reportedLength << FormatMilliseconds(reportedLength / rate)
            << FormatMilliseconds(static_cast<double>(reportedLength) * periods / rate) << FormatFrequencyAsNote(f0);
    fAnalysisMessage = message.GetText();
    sampleAvailable = true;
}

void MSignalGenerator::AnalyseTable(const float* period, float* magnitudesOut, float* phasesOut)
{
    std::memcpy(fA, period, sizeof(fA));
    // Order 13 is a 2^13 = 8192-point transform, one table.
    fFFT.Prepare(13);
    fFFT.Forward(fA);
    // The tiny offset keeps every value off exactly zero before magnitudes and phases are taken.
    ippsAddC_32f_I(1e-15f, fA, MSignalGenerator::kTableSize);
    // Skipping the first two floats makes entry 0 the first harmonic.
    const Ipp32fc* bins = reinterpret_cast<const Ipp32fc*>(fA + 2);
    ippsMagnitude_32fc(bins, fB, kHarmonics);
    ippsPhase_32fc(bins, fC, kHarmonics);
    // Square roots compress the magnitude range; min-max scaling then maps them onto 0..1, and a
    // flat spectrum is left unscaled.
    for (int32_t i = 0; i < kHarmonics; ++i)
        fB[i] = std::sqrt(fB[i]);
    float lowest = fB[0];
    float highest = fB[0];
    for (int32_t i = 1; i < kHarmonics; ++i) {
        lowest = std::min(lowest, fB[i]);
        highest = std::max(highest, fB[i]);
    }
    if (highest - lowest >= 1e-20f) {
        for (int32_t i = 0; i < kHarmonics; ++i)
            fB[i] = (fB[i] - lowest) / (highest - lowest);
    }
    for (int32_t i = 0; i < kHarmonics; ++i) {
        magnitudesOut[i] = fB[i];
        // Magnitudes at or below 0.001 get phase 0.
        if (fB[i] <= 0.001f) {
            phasesOut[i] = 0;
            continue;
        }
        // The phase is shifted by a quarter turn and expressed as a fraction of a turn; values
        // within 0.00001 of a full turn become 0.
        const double q = std::fmod(fC[i] + std::numbers::pi / 2 + 2 * std::numbers::pi, 2 * std::numbers::pi) / (2 * std::numbers::pi);
        phasesOut[i] = q >= 0.99999 ? 0.0f : static_cast<float>(q);
    }
    // Any analysis switches the generator to "Harmonics" mode before the rebuild.
    mode = SignalGeneratorModeHarmonics;
    UpdateWaveTable();
}
