/*
 * Designs the equaliser's biquad sections and runs its cut filters. Update first designs the cut
 * filters. It then makes either one band-pass probe section, or, for each enabled band (only the
 * listened one while listening), the sections AddBandSections appends to bandSections. A cut
 * filter is either one first-order section or a Butterworth cascade whose Q values come from
 * ButterworthSectionQ. ProcessCutFilters chains the high-pass and then the low-pass sections
 * through output, and copies the input when neither runs.
 */
#include "dsp/MEqualizerFilterSections.h"

#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerGraphSettings.h"
#include "dsp/MSettingStore.h"

#include <cmath>

using namespace MAudioFilters;

namespace {

constexpr double kEqualizerPi = 3.141592653589793;
constexpr double kCutSectionQ = 0.7071067811865476;

// A section at or above half the sample rate would be designed past the
// Nyquist angle, where the biquad forms turn unstable: it passes instead.
void DesignBandSection(Filter<double>& section, int32_t kind, double gain, double frequency, double sampleRate,
                       double Q)
{
    // Written as !(f < half) so that a NaN frequency also takes the pass-through branch.
    if (!(frequency < sampleRate * 0.5)) {
        // The record still takes the kind, frequency, rate and Q, so it describes the band even
        // though it passes the signal unchanged.
        section.type = kind;
        section.frequency = frequency;
        section.sampleRate = sampleRate;
        section.Q = Q;
        SetPassThrough(section);
        return;
    }
    ComputeEqualizerBandResponse(section, kind, gain, frequency, sampleRate, Q);
}

void DesignCutSections(Filter<double>* sections, int32_t& count, int32_t type, double frequency, double sampleRate,
                       int32_t firstOrderKind, int32_t butterworthKind)
{
    // Type 0 or any negative type gives one first-order section. Positive types become that many
    // Butterworth sections, clamped to 1..10.
    if (type <= 0) {
        ComputeEqualizerBandResponse(sections[0], firstOrderKind, 0, frequency, sampleRate, kCutSectionQ);
        count = 1;
        return;
    }
    DesignButterworthSections(sections, count, butterworthKind, type, frequency, sampleRate);
}

} // namespace

const MEqualizerFixedSection kSideChainWeightingSections[4] = {
    {0.273167, kFilterHighPass, 1.973123, 0.0},
    {0.457839, kFilterLowShelf, 1.347759, -17.494531},
    {2.248291, kFilterPeak, 3.137128, -3.0},
    {0.41, kFilterHighShelf, 3.805944, 13.152},
};

double ButterworthSectionQ(int32_t k, int32_t j)
{
    // For k = 2: j = 1 gives 1/(2 sin(pi/8)) ≈ 1.307, and j = 2 gives 1/(2 sin(3pi/8)) ≈ 0.541.
    return 1 / (2 * std::sin((2 * j - 1) * kEqualizerPi / (4.0 * k)));
}

void DesignButterworthSections(Filter<double>* sections, int32_t& count, int32_t kind, int32_t k, double frequency,
                               double sampleRate)
{
    // k is clamped to 1..kMaximumCutSections, so the loop never writes past the ten-element
    // section arrays.
    k = k < 1 ? 1 : k > MEqualizerFilterSections::kMaximumCutSections ? MEqualizerFilterSections::kMaximumCutSections
                                                                       : k;
    for (int32_t j = 1; j <= k; ++j)
        ComputeEqualizerBandResponse(sections[j - 1], kind, 0, frequency, sampleRate, ButterworthSectionQ(k, j));
    count = k;
}

void DesignHighPassSections(Filter<double>* sections, int32_t& count, int32_t type, double frequency,
                            double sampleRate)
{
    DesignCutSections(sections, count, type, frequency, sampleRate, kFilterHighPass6, kFilterHighPass);
}

void DesignLowPassSections(Filter<double>* sections, int32_t& count, int32_t type, double frequency,
                           double sampleRate)
{
    DesignCutSections(sections, count, type, frequency, sampleRate, kFilterLowPass6, kFilterLowPass);
}

void DesignFixedSections(Filter<double>* sections, int32_t count, const MEqualizerFixedSection* table,
                         double sampleRate)
{
    for (int32_t i = 0; i < count; ++i) {
        const MEqualizerFixedSection& row = table[i];
        // Table frequencies are stored in log10 Hz.
        const double frequency = std::pow(10.0, row.frequency);
        // Unlike DesignBandSection, this designs a row that lies exactly at half the sample rate.
        if (frequency <= sampleRate / 2)
            ComputeEqualizerBandResponse(sections[i], row.kind, row.gain, frequency, sampleRate, row.Q);
        else
            SetPassThrough(sections[i]);
    }
}

void MEqualizerFilterSections::UpdateCutFilters()
{
    // Both filters start off on every call, so a design that is skipped below leaves that filter
    // bypassed rather than running old coefficients.
    highPassOn = false;
    lowPassOn = false;
    // While a band is being listened to, or probe listen is on, both cut filters stay off.
    if (IsListeningToBand() || probeListen)
        return;
    // A corner at or above half the sample rate cannot be designed: that
    // filter stays off. The switching points allow for the rounding of the
    // stored logarithm (10^log10(19999) may come back a little above 19999).
    const double nyquist = sampleRate * 0.5;
    const double rounding = 1e-12;
    if (highPassFrequency) {
        const double f = std::pow(10.0, *highPassFrequency);
        // The high-pass only switches on from 21 Hz. The default corner log10(20) gives 20 Hz,
        // which leaves it off.
        if (f >= 21.0 * (1 - rounding) && f < nyquist) {
            highPassOn = true;
            DesignHighPassSections(highPass, highPassCount, highPassType, f, sampleRate);
        }
    }
    if (lowPassFrequency) {
        const double f = std::pow(10.0, *lowPassFrequency);
        // The low-pass likewise only runs up to 19999 Hz, so the default log10(20000) keeps it
        // off. Both filters also need their corner below Nyquist, for example under 22050 Hz at
        // 44.1 kHz.
        if (f <= 19999.0 * (1 + rounding) && f < nyquist) {
            lowPassOn = true;
            DesignLowPassSections(lowPass, lowPassCount, lowPassType, f, sampleRate);
        }
    }
}

void MEqualizerFilterSections::ProcessCutFilters(MEqualizerCutFilterStates& states, const float* input,
                                                 float* output, int n) noexcept
{
    const float* source = input;
    if (highPassOn) {
        for (int32_t i = 0; i < highPassCount; ++i) {
            RunFilterSection(states.highPass[i], highPass[i], source, output, n);
            source = output;
        }
    }
    if (!lowPassOn) {
        // If a high-pass section ran, output already holds the result. Only when nothing ran does
        // the input still have to be copied.
        if (source == input) {
            for (int i = 0; i < n; ++i)
                output[i] = input[i];
        }
        return;
    }
    for (int32_t i = 0; i < lowPassCount; ++i) {
        RunFilterSection(states.lowPass[i], lowPass[i], source, output, n);
        source = output;
    }
}

void MEqualizerFilterSections::AddBandSections(const MEqualizerBandPoint& band, Filter<double>* sections,
                                               int32_t& count, double bandLevel) const
{
    // Bands from the clipboard and band files come unclamped: each number
    // is taken inside the editor's range (one that is no number at the
    // range's low end), so no stored text makes a section unstable or NaN.
    double Q = EqualizerQFromShape(ClampToRange(band.q, 0, 1));
    // X is in log10 Hz, and it is clamped to the editor's range before being raised to a
    // frequency.
    const double f0 = std::pow(10.0, ClampToRange(band.X, MEqualizerBandPoint::kMinimumX, MEqualizerBandPoint::kMaximumX));
    double f = f0;
    // The gain is in dB, scaled by the process level.
    double g = bandLevel * ClampToRange(band.Y, -24, 24);
    const double depth = ClampToRange(band.harmonicsDepth, -1, 1);
    const double semitones = ClampToRange(band.harmonicsSemitones, 1, 48);
    // Orders 0..9 give 1..10 identical sections for the kinds without harmonics.
    const int32_t order = band.order < 0 ? 0 : band.order > 9 ? 9 : band.order;
    const int32_t kind = band.type;
    const bool harmonic = kind >= kFilterPeak && kind <= kFilterHighShelf;
    // The kinds from kFilterPeak to kFilterHighShelf get the band plus up to 16 harmonics; other
    // kinds repeat their section order + 1 times. Either way, m is cut to the room left, so count
    // never passes kMaximumSections.
    int32_t m = harmonic ? (band.harmonicsMaxCount + 1 < 17 ? band.harmonicsMaxCount + 1 : 17) : order + 1;
    if (m > kMaximumSections - count)
        m = kMaximumSections - count;

    if (IsListeningToBand()) {
        switch (kind) {
        case kFilterPeak:
        case kFilterLowShelf:
        case kFilterHighShelf:
        case kFilterNotch:
        case kFilterAllPass: {
            // This branch adds a single section, so it checks the room itself instead of relying
            // on m.
            if (count >= kMaximumSections)
                return;
            // The band's difference to the dry signal: its response minus 1.
            Filter<double>& section = sections[count++];
            // The gain is 20 log10(10^(g/20) + 1). A flat band (g = 0) is therefore designed at
            // about +6.02 dB, a response of 2, which becomes 1 once the dry signal is subtracted.
            DesignBandSection(section, kind, std::fabs(20 * std::log10(std::pow(10.0, g / 20) + 1)), f, sampleRate,
                              Q);
            section.b0 -= 1;
            section.b1 += section.negA1;
            section.b2 += section.negA2;
            return;
        }
        case kFilterLowPass:
        case kFilterHighPass:
        case kFilterLowPass6:
        case kFilterHighPass6:
        case kFilterBandPass:
            // Cut and band-pass kinds are heard through their own m identical sections, using the
            // gain's magnitude.
            for (int32_t i = 0; i < m; ++i)
                DesignBandSection(sections[count++], kind, std::fabs(g), f, sampleRate, Q);
            return;
        default:
            return;
        }
    }

    // 12 semitones is an octave, an exact ratio of 2. For example, 7 semitones gives 2^(7/12) ≈
    // 1.498.
    const double semitoneRatio = std::fabs(semitones - 12) < 1e-20 ? 2.0 : std::pow(2.0, semitones / 12);
    for (int32_t i = 0; i < m; ++i) {
        // Section 0 is the band itself. Harmonic i is only added where its switch is set, but
        // frequency and gain still advance past skipped harmonics.
        if (i == 0 || (i < MEqualizerBandPoint::kHarmonicCount && band.harmonics[i]))
            DesignBandSection(sections[count++], kind, g, f, sampleRate, Q);
        if (!harmonic)
            continue;
        // Each step scales the gain by depth: 6 dB with depth 0.5 gives 3, 1.5, 0.75 dB and so on,
        // and the loop stops once the magnitude drops under 0.001 dB. A negative depth alternates
        // the sign.
        g *= depth;
        if (std::fabs(g) < 0.001)
            break;
        if (band.harmonicsLinear) {
            // Linear spacing: with ratio 2 the harmonics sit at 2f0, 3f0, 4f0; other ratios give
            // f0·(i+2)^(ratio−1). Each step also moves Q a tenth of the way towards 20.
            f = semitoneRatio == 2.0 ? (i + 2) * f0 : f0 * std::pow(i + 2.0, semitoneRatio - 1);
            Q += (20 - Q) * 0.1;
        } else {
            f *= semitoneRatio;
        }
        // Harmonics stop at half the sample rate, because any later ones would only be higher.
        if (f >= sampleRate / 2)
            break;
    }
}

void MEqualizerFilterSections::SetProcessInfo(const MEqualizerProcessInfo& info)
{
    sampleRate = info.sampleRate;
    blockSize = info.blockSize;
    level = static_cast<float>(info.level);
    mode = info.mode;
    // The comparison happens before the assignment, so only a real change of layout raises the
    // flag; nothing here clears it.
    if (info.channelLayout != channelLayout)
        channelLayoutChanged = true;
    channelLayout = info.channelLayout;
    // This call is virtual: for MEqualizerBase it reaches UpdateSections and so takes the
    // equaliser's lock.
    Update();
}

void MEqualizerFilterSections::Update()
{
    UpdateCutFilters();
    bandSectionCount = 0;
    // Probe listen replaces every band with one band-pass section at the probe frequency and
    // shape, with gain 0.
    if (probeListen) {
        ComputeEqualizerBandResponse(bandSections[0], kFilterBandPass, 0, std::pow(10.0, probeFrequency), sampleRate,
                                     EqualizerQFromShape(probeShape));
        bandSectionCount = 1;
        return;
    }
    // With no band list, or a level not above 1e-20 (including NaN), only the cut filters remain.
    if (bands == nullptr || !(level > 1e-20))
        return;
    // A listened band past the last one listens to the last.
    const int32_t listened = listenedBand < bands->GetCount() ? listenedBand : bands->GetCount() - 1;
    for (int32_t i = 0; i < bands->GetCount(); ++i) {
        const MEqualizerBandPoint& band = (*bands)[i];
        if (!band.enabled || (IsListeningToBand() && i != listened))
            continue;
        AddBandSections(band, bandSections, bandSectionCount, level);
    }
}
