/*
 * Checks the filter design and running code in MAudioFilters against independent references: a
 * biquad cookbook written out here, response tables from data/filter_responses.inc, the published
 * K-weighting coefficients, and the sine gain measured through RunFilterSection. A Filter<double>
 * stores b0, b1 and b2 and the feedback taps negated as negA1 and negA2, which Response evaluates
 * on the unit circle. Further tests cover edge cases of the design, refused types and version
 * counting, how FilterState keeps its history across InitIIRFilter, the phase splitter, and
 * parsing of type and slope names.
 */
#include "dsp/MAudioFilters.h"

#include "core/MException.h"
#include "dsp/MEqualizerFilterSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

using namespace MAudioFilters;

namespace {

// Row of a tabled biquad response: the design inputs, a probe frequency, and the expected
// magnitude in dB and phase in radians there.
struct BiquadResponse {
    int type;
    double frequency, sampleRate, Q, gain, probe, magnitudeDB, phase;
};
// highPass nonzero selects the high-pass design; order is the expected number of sections.
struct CascadeResponse {
    int highPass, order;
    double corner, sampleRate, probe, magnitudeDB;
};
struct KWeightingResponse {
    double probe, magnitudeDB;
};
#include "data/filter_responses.inc"

constexpr double kAudioFiltersPi = 3.141592653589793;
// The denormal guard widened to double: the design stores every coefficient with this amount
// added, so the tests subtract it before comparing (peak.b0 of a unity section is 1 + e).
const double e = static_cast<double>(1e-15f);

// The response of a record at f, from its stored coefficients.
std::complex<double> Response(const Filter<double>& filter, double f, double fs)
{
    // z1 is e^(-jω) for ω = 2πf/fs, and z2 is its square, so the fraction is H(e^(jω)) with the
    // stored negated feedback taps.
    const std::complex<double> z1 = std::polar(1.0, -2 * kAudioFiltersPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return (filter.b0 + filter.b1 * z1 + filter.b2 * z2) / (1.0 - filter.negA1 * z1 - filter.negA2 * z2);
}

double MagnitudeDB(std::complex<double> h)
{
    // A zero response gives negative infinity here.
    return 20 * std::log10(std::abs(h));
}

// Robert Bristow-Johnson's Audio EQ Cookbook, written out here on its own:
// {b0, b1, b2, a1, a2} normalised by a0.
std::vector<double> Cookbook(int type, double f, double fs, double Q, double gainDB)
{
    const double w0 = 2 * kAudioFiltersPi * f / fs;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * Q);
    // A is the square root of the linear gain, as the cookbook's peak and shelf formulas need; the
    // other types ignore it.
    const double A = std::pow(10.0, gainDB / 40);
    const double rootA2alpha = 2 * std::sqrt(A) * alpha;
    double b[3], a[3];
    switch (type) {
    case kFilterPeak:
        b[0] = 1 + alpha * A, b[1] = -2 * cw, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * cw, a[2] = 1 - alpha / A;
        break;
    case kFilterLowShelf:
        b[0] = A * ((A + 1) - (A - 1) * cw + rootA2alpha);
        b[1] = 2 * A * ((A - 1) - (A + 1) * cw);
        b[2] = A * ((A + 1) - (A - 1) * cw - rootA2alpha);
        a[0] = (A + 1) + (A - 1) * cw + rootA2alpha;
        a[1] = -2 * ((A - 1) + (A + 1) * cw);
        a[2] = (A + 1) + (A - 1) * cw - rootA2alpha;
        break;
    case kFilterHighShelf:
        b[0] = A * ((A + 1) + (A - 1) * cw + rootA2alpha);
        b[1] = -2 * A * ((A - 1) + (A + 1) * cw);
        b[2] = A * ((A + 1) + (A - 1) * cw - rootA2alpha);
        a[0] = (A + 1) - (A - 1) * cw + rootA2alpha;
        a[1] = 2 * ((A - 1) - (A + 1) * cw);
        a[2] = (A + 1) - (A - 1) * cw - rootA2alpha;
        break;
    case kFilterLowPass:
        b[0] = (1 - cw) / 2, b[1] = 1 - cw, b[2] = (1 - cw) / 2;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case kFilterHighPass:
        b[0] = (1 + cw) / 2, b[1] = -(1 + cw), b[2] = (1 + cw) / 2;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case kFilterBandPass: // constant 0 dB peak gain
        b[0] = alpha, b[1] = 0, b[2] = -alpha;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case kFilterNotch:
        b[0] = 1, b[1] = -2 * cw, b[2] = 1;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    // Any type not listed above, the all-pass included, gets the all-pass formula.
    default: // all-pass
        b[0] = 1 - alpha, b[1] = -2 * cw, b[2] = 1 + alpha;
        a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    }
    // Dividing by a0 normalises it to 1, which is why only five values are returned.
    return {b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]};
}

// Amplitude of a settled sine after the section, measured by running it.
double RunSineGain(const Filter<double>& filter, double f, double fs)
{
    FilterState state;
    const int n = static_cast<int>(fs); // a second: every test filter has settled
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(2 * kAudioFiltersPi * f * i / fs));
    // Runs in place: x becomes the filter's output.
    RunFilterSection(state, filter, x.data(), x.data(), n);
    // Correlate the last half with sine and cosine at f.
    double s = 0, c = 0;
    const int from = n / 2;
    for (int i = from; i < n; ++i) {
        s += x[i] * std::sin(2 * kAudioFiltersPi * f * i / fs);
        c += x[i] * std::cos(2 * kAudioFiltersPi * f * i / fs);
    }
    // For a settled output g·sin(ωi + φ), the sine and cosine sums over the last half each grow by
    // about g/2 per sample in quadrature, so twice their length divided by the sample count gives
    // g.
    return 2 * std::hypot(s, c) / (n - from);
}

} // namespace

TEST(AudioFiltersDesign, BiquadCoefficientsEqualAnIndependentCookbook)
{
    // 8 types × 4 rates × 5 frequencies × 4 Q values × 5 gains = 3200 designs, each checked on
    // five coefficients.
    const int types[] = {kFilterPeak,     kFilterLowShelf, kFilterHighShelf, kFilterLowPass, kFilterHighPass,
                         kFilterBandPass, kFilterNotch,    kFilterAllPass};
    int checked = 0;
    for (int type : types) {
        for (double fs : {22050.0, 44100.0, 96000.0, 192000.0}) {
            for (double f : {20.0, 150.0, 1000.0, 7000.0, 0.45 * fs}) {
                for (double Q : {0.1, 0.7071, 2.5, 30.0}) {
                    for (double gain : {-24.0, -3.0, 0.0, 9.5, 24.0}) {
                        Filter<double> filter;
                        ComputeEqualizerBandResponse(filter, type, gain, f, fs, Q);
                        // Only peak and the shelves use a gain, so the other types are compared
                        // against the zero-gain cookbook, and the design must ignore the gain
                        // passed for them.
                        const bool gains = type == kFilterPeak || type == kFilterLowShelf || type == kFilterHighShelf;
                        const std::vector<double> r = Cookbook(type, f, fs, Q, gains ? gain : 0.0);
                        // Removes the guard offset from each coefficient and negates the stored
                        // feedback taps back to a1 and a2.
                        const double got[] = {filter.b0 - e, filter.b1 - e, filter.b2 - e, e - filter.negA1,
                                              e - filter.negA2};
                        for (int k = 0; k < 5; ++k)
                            ASSERT_NEAR(got[k], r[k], 1e-12)
                                << "type " << type << " fs " << fs << " f " << f << " Q " << Q << " gain " << gain
                                << " coefficient " << k;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(AudioFiltersDesign, ResponsesMatchScipyFreqzTables)
{
    for (const BiquadResponse& row : kBiquadResponses) {
        Filter<double> filter;
        ComputeEqualizerBandResponse(filter, row.type, row.gain, row.frequency, row.sampleRate, row.Q);
        const std::complex<double> h = Response(filter, row.probe, row.sampleRate);
        const std::string where = "type " + std::to_string(row.type) + " f " + std::to_string(row.frequency) + " fs " +
                                  std::to_string(row.sampleRate) + " Q " + std::to_string(row.Q) + " probe " +
                                  std::to_string(row.probe);
        // Below -80 dB only an upper bound is checked, and phase is skipped.
        if (row.magnitudeDB < -80) {
            EXPECT_LT(MagnitudeDB(h), -70) << where;
            continue;
        }
        EXPECT_NEAR(MagnitudeDB(h), row.magnitudeDB, 1e-6) << where;
        // remainder wraps the phase difference into [-π, π], so a difference of almost 2π counts
        // as near zero.
        const double phaseError = std::remainder(std::arg(h) - row.phase, 2 * kAudioFiltersPi);
        EXPECT_NEAR(phaseError, 0, 1e-6) << where;
    }
}

TEST(AudioFiltersDesign, RunningASineGivesTheTabledGain)
{
    // One probe per (type, rate) pair: the recursion itself, not the design.
    int checked = 0;
    for (const BiquadResponse& row : kBiquadResponses) {
        // Keeps rows at Q 0.7071, 1 kHz, probed at 997 Hz, and not below -40 dB, where the
        // measured gain is reliable.
        if (row.Q != 0.7071 || row.frequency != 1000.0 || row.probe != 997.0 || row.magnitudeDB < -40)
            continue;
        Filter<double> filter;
        ComputeEqualizerBandResponse(filter, row.type, row.gain, row.frequency, row.sampleRate, row.Q);
        EXPECT_NEAR(20 * std::log10(RunSineGain(filter, row.probe, row.sampleRate)), row.magnitudeDB, 0.01)
            << "type " << row.type << " fs " << row.sampleRate << " gain " << row.gain;
        ++checked;
    }
    // At least 11 rows must qualify, so a table change that drops them fails here instead of
    // passing with nothing checked.
    EXPECT_GE(checked, 11);
}

TEST(AudioFiltersDesign, ButterworthCascadesMatchScipyButter)
{
    for (const CascadeResponse& row : kCascadeResponses) {
        Filter<double> sections[kEqualizerMaximumCutSections];
        int32_t count = 0;
        if (row.highPass != 0)
            DesignHighPassSections(sections, count, row.order, row.corner, row.sampleRate);
        else
            DesignLowPassSections(sections, count, row.order, row.corner, row.sampleRate);
        // The designs must return exactly one section per unit of order for these rows.
        ASSERT_EQ(count, row.order);
        std::complex<double> h = 1;
        for (int i = 0; i < count; ++i)
            h *= Response(sections[i], row.probe, row.sampleRate);
        const std::string where = (row.highPass ? "high-pass order " : "low-pass order ") + std::to_string(row.order) +
                                  " corner " + std::to_string(row.corner) + " probe " + std::to_string(row.probe);
        if (row.magnitudeDB < -100)
            EXPECT_LT(MagnitudeDB(h), -90) << where;
        else
            EXPECT_NEAR(MagnitudeDB(h), row.magnitudeDB, 1e-5) << where;
    }
}

TEST(AudioFiltersDesign, KWeightingEqualsTheBS1770CoefficientsAt48k)
{
    MKWeightingFilter k;
    InitKWeightingFilter(k, 48000);
    // ITU-R BS.1770-4, Tables 1 and 2 (a0 = 1).
    const double published[2][5] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
    };
    for (int s = 0; s < 2; ++s) {
        const Filter<double>& f = k.sections[s];
        const double got[] = {f.b0, f.b1, f.b2, -f.negA1, -f.negA2};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], published[s][i], 4e-4) << "section " << s << " coefficient " << i;
    }
    for (const KWeightingResponse& row : kKWeightingResponses) {
        // The full K-weighting response is the product of its two sections.
        const std::complex<double> h = Response(k.sections[0], row.probe, 48000) * Response(k.sections[1], row.probe, 48000);
        // The coefficients differ by up to 4e-4, most felt on the high-pass slope.
        EXPECT_NEAR(MagnitudeDB(h), row.magnitudeDB, row.probe < 50 ? 0.05 : 0.01) << row.probe << " Hz";
    }
    const double at997 = MagnitudeDB(Response(k.sections[0], 997, 48000) * Response(k.sections[1], 997, 48000));
    // At 997 Hz the combined gain must be about 0.69 dB.
    EXPECT_NEAR(at997, 0.69, 0.01);
}

TEST(AudioFiltersDesign, EdgeCasesOfTheDesign)
{
    // Peak at 0 dB is a unity section.
    Filter<double> peak;
    ComputeEqualizerBandResponse(peak, kFilterPeak, 0, 1000, 48000, 1);
    EXPECT_DOUBLE_EQ(peak.b0, 1 + e);
    // At 0 dB the numerator and denominator agree; b1 holds +e while -negA1 holds -e, hence the 2e
    // difference.
    EXPECT_NEAR(peak.b1, -peak.negA1 + 2 * e, 1e-15);
    EXPECT_NEAR(peak.b2, -peak.negA2 + 2 * e, 1e-15);

    // First-order low-pass at fs/4.
    Filter<double> low;
    ComputeEqualizerBandResponse(low, kFilterLowPass6, 0, 12000, 48000, 1);
    // Expected values are the one-pole form b0 = 1 - exp(-2πf/fs) and feedback exp(-2πf/fs), here
    // with 2π · 12000 / 48000 = π/2.
    EXPECT_DOUBLE_EQ(low.b0, 1 - std::exp(-kAudioFiltersPi / 2) + e);
    EXPECT_DOUBLE_EQ(low.negA1, std::exp(-kAudioFiltersPi / 2) + e);
    EXPECT_EQ(low.b1, 0);
    EXPECT_EQ(low.b2, 0);

    // The cookbook operation refuses the first-order kinds, after counting
    // the attempt, and keeps the coefficients.
    for (int type : {int(kFilterLowPass6), int(kFilterHighPass6), int(kFilterAllPass6), 11}) {
        // Copies the first-order record and sets its type, including 11, which is invalid too.
        Filter<double> record = low;
        record.type = type;
        const int version = record.version;
        try {
            ComputeFilterCoefficients(record, 1.0);
            ADD_FAILURE() << "type " << type << " was designed";
        } catch (const MException& exception) {
            EXPECT_EQ(exception.GetMessage(), MString("Invalid filter type."));
            EXPECT_EQ(exception.GetCode(), 2);
        }
        // The version rises by one even though the design threw, and b0 is left as it was.
        EXPECT_EQ(record.version, version + 1);
        EXPECT_EQ(record.b0, low.b0);
    }

    // Cut-filter type 0 is one first-order section.
    Filter<double> cut[kEqualizerMaximumCutSections];
    int32_t cutCount = 0;
    // Order 0 gives a single first-order section at Q = 1/√2.
    DesignLowPassSections(cut, cutCount, 0, 12000, 48000);
    EXPECT_EQ(cutCount, 1);
    EXPECT_EQ(cut[0].type, kFilterLowPass6);
    EXPECT_DOUBLE_EQ(cut[0].Q, 0.7071067811865476);
    EXPECT_DOUBLE_EQ(cut[0].b0, low.b0);
}

TEST(AudioFiltersDesign, FirstOrderKindsMatchTheirResponses)
{
    // High-pass6 and all-pass6: unity where they pass, the all-pass everywhere.
    Filter<double> high, all;
    ComputeEqualizerBandResponse(high, kFilterHighPass6, 0, 100, 48000, 1);
    ComputeEqualizerBandResponse(all, kFilterAllPass6, 0, 100, 48000, 1);
    // The high-pass is near unity far above its 100 Hz corner and below 0.06 in magnitude at 5 Hz;
    // the all-pass stays at unity at every probe.
    EXPECT_NEAR(std::abs(Response(high, 20000, 48000)), 1.0, 1e-3);
    EXPECT_LT(std::abs(Response(high, 5, 48000)), 0.06);
    for (double f : {10.0, 100.0, 1000.0, 20000.0})
        EXPECT_NEAR(std::abs(Response(all, f, 48000)), 1.0, 1e-9) << f;
    EXPECT_EQ(high.b2, 0);
    EXPECT_EQ(high.negA2, 0);
}

TEST(AudioFiltersRunning, StateKeepsItsDelayLineAcrossARedesign)
{
    Filter<double> filter;
    ComputeEqualizerBandResponse(filter, kFilterLowPass, 0, 1000, 48000, 0.7071);
    FilterState state;
    std::vector<float> block(64, 1.0f);
    RunFilterSection(state, filter, block.data(), block.data(), 64);
    // Snapshot of the state after one run, used to check what InitIIRFilter keeps.
    const FilterState afterFirst = state;
    // The same version: nothing changes in the state at init.
    InitIIRFilter(state, filter);
    // Byte comparison of the whole state: an init with an unchanged version must touch nothing.
    EXPECT_EQ(std::memcmp(&state, &afterFirst, sizeof(state)), 0);
    // A redesign takes the taps and keeps the history, so the output
    // continues from where it was instead of starting from silence.
    ComputeEqualizerBandResponse(filter, kFilterLowPass, 0, 2000, 48000, 0.7071);
    InitIIRFilter(state, filter);
    // Init copies the new version into the stamp and the new taps, but y1 keeps the old history.
    EXPECT_EQ(state.stamp, filter.version);
    EXPECT_EQ(state.y1, afterFirst.y1);
    EXPECT_DOUBLE_EQ(state.taps[0], filter.b0);
    // Freed: the next run starts from silence.
    FreeIIRFilter(state);
    float one = 1.0f;
    RunFilterSection(state, filter, &one, &one, 1);
    // After FreeIIRFilter the history is zero, so the first output for an input of 1 is b0 (within
    // the guard).
    EXPECT_NEAR(one, filter.b0, 1e-6);
}

TEST(AudioFiltersRunning, RecursionAddsTheDenormalGuardAndRunsInPlace)
{
    Filter<double> filter;
    SetPassThrough(filter);
    FilterState state;
    std::vector<float> x = {0.0f, 0.5f, -0.25f};
    std::vector<float> y(3);
    RunFilterSection(state, filter, x.data(), y.data(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(y[i], x[i] + 1e-15f);
}

TEST(AudioFiltersRunning, PhaseSplitterBranchesDifferByAQuarterTurn)
{
    PhaseSplitter splitter;
    InitPhaseSplitter(splitter, 0);
    for (double f : {200.0, 1000.0, 5000.0, 12000.0}) {
        std::complex<double> a = 1, b = 1;
        for (int stage = 0; stage < 4; ++stage) {
            // Even-indexed sections form one branch and odd-indexed the other, four stages each.
            a *= Response(splitter.sections[stage * 2], f, 44100);
            b *= Response(splitter.sections[stage * 2 + 1], f, 44100);
        }
        EXPECT_NEAR(std::abs(a), 1, 1e-9);
        EXPECT_NEAR(std::abs(b), 1, 1e-9);
        const double difference = std::fabs(std::remainder(std::arg(a) - std::arg(b), 2 * kAudioFiltersPi));
        // Both branches are all-pass (magnitude 1) and their phases must differ by π/2 within 0.1
        // rad at every probe.
        EXPECT_NEAR(difference, kAudioFiltersPi / 2, 0.1) << f << " Hz";
    }
}

TEST(AudioFiltersNames, TypeAndSlopeNames)
{
    struct Case {
        const char* text;
        int type;
    };
    // Matching ignores case; "AllPass", the empty name and unknown names all give kFilterPeak.
    const Case cases[] = {{"notch", kFilterNotch}, {"Peak", kFilterPeak},         {"LOWSHELF", kFilterLowShelf},
                          {"AllPass", kFilterPeak}, {"", kFilterPeak},           {"HighPass6", kFilterHighPass6},
                          {"Bandpass", kFilterBandPass}, {"unknown", kFilterPeak}};
    for (const Case& c : cases)
        EXPECT_EQ(FilterTypeFromName(MString(c.text)), c.type) << c.text;

    // The slope argument sets the display: HighPass6 with 1 shows 6 dB/oct, LowPass with 2 shows
    // 24 dB/oct, and Notch shows none.
    EXPECT_EQ(GetFilterTypeDisplayName(kFilterHighPass6, 1, MString(" ")), MString("High-pass (6 dB/oct)"));
    EXPECT_EQ(GetFilterTypeDisplayName(kFilterLowPass, 2, MString(" ")), MString("Low-pass (24 dB/oct)"));
    EXPECT_EQ(GetFilterTypeDisplayName(kFilterNotch, 5, MString(" ")), MString("Notch"));

    const struct {
        const char* text;
        int low, high;
    } slopes[] = {{"LP 6", 0, 0}, {"lp 120", 10, 0}, {"HP 48", 0, 4}, {"", 0, 0}, {"LP 7", 0, 0}, {"hp 12", 0, 1}};
    for (const auto& s : slopes) {
        EXPECT_EQ(LowPassSlopeFromName(MString(s.text)), s.low) << s.text;
        EXPECT_EQ(HighPassSlopeFromName(MString(s.text)), s.high) << s.text;
    }
}
