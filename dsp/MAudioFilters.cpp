/*
 * Designs second-order and first-order IIR coefficients for equalizer band types, runs them over
 * float blocks with per-channel state, and maps filter types and slopes to and from names. Each
 * design function writes a Filter<double> and bumps its version. InitIIRFilter copies the
 * coefficients into a FilterState only when the state's stamp differs from that version, so a
 * redesigned filter reaches running states on their next block and their history is kept. The
 * K-weighting filter and the phase splitter are fixed cascades of the same sections.
 */
#include "dsp/MAudioFilters.h"

#include "core/MException.h"
#include "core/MNameHashTable.h"
#include "core/MStringFormatter.h"

#include <cmath>

namespace MAudioFilters {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The design functions add e to every stored coefficient, including the negated denominator terms;
// SetPassThrough adds none.
constexpr double e = kCoefficientOffset;

struct TypeInfo {
    const char* name;
    const char* displayName;
    int32_t slope;
};

// Indexed by filter type. slope is in dB per octave for each order step, and 0 marks a name shown
// without a slope. The last two entries share the name "AllPass" and differ only in slope.
constexpr TypeInfo kTypes[] = {
    {"Peak", "Peak", 0},          {"LowShelf", "Low-shelf", 0}, {"HighShelf", "High-shelf", 0},
    {"LowPass", "Low-pass", 12},  {"HighPass", "High-pass", 12}, {"LowPass6", "Low-pass", 6},
    {"HighPass6", "High-pass", 6}, {"BandPass", "Band-pass", 0}, {"Notch", "Notch", 0},
    {"AllPass", "All-pass", 12},  {"AllPass", "All-pass", 6},
};
constexpr int32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

// Index 0 is 6 dB, and each later index adds 12 dB; the high-pass table below follows the same
// steps.
const char* const kLowPassSlopes[] = {"LP 6",  "LP 12", "LP 24", "LP 36",  "LP 48", "LP 60",
                                      "LP 72", "LP 84", "LP 96", "LP 108", "LP 120"};
const char* const kHighPassSlopes[] = {"HP 6",  "HP 12", "HP 24", "HP 36",  "HP 48", "HP 60",
                                       "HP 72", "HP 84", "HP 96", "HP 108", "HP 120"};

// One first-order section with pole p = exp(-w).
void DesignFirstOrder(Filter<double>& filter, int32_t type, double w)
{
    ++filter.version;
    // Only b0, b1 and negA1 are nonzero, so y = b0 x + b1 x1 + p y1. For 1000 Hz at 48000 Hz, w ≈
    // 0.1309 and p ≈ 0.877; the low-pass then gives y = 0.123 x + 0.877 y1, which has unity gain
    // at DC.
    const double p = std::exp(-w);
    filter.b2 = 0;
    filter.negA2 = 0;
    filter.negA1 = p + e;
    switch (type) {
    // b0 = p and b1 = -1 over the pole p pass every frequency at unity gain and shift only the
    // phase.
    case kFilterAllPass6:
        filter.b0 = p + e;
        filter.b1 = e - 1;
        break;
    // b0 = g and b1 = -g give zero gain at DC; at Nyquist the gain is 2g / (1 + p) = 1.
    case kFilterHighPass6: {
        const double g = (1 + p) * 0.5;
        filter.b0 = g + e;
        filter.b1 = e - g;
        break;
    }
    default: // low-pass
        filter.b0 = (1 - p) + e;
        filter.b1 = 0;
        break;
    }
}

void DesignBiquad(Filter<double>& filter, int32_t type, double frequency, double sampleRate, double Q, double gain)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.sampleRate = sampleRate;
    filter.Q = Q;
    filter.gain = gain;
    // w is the frequency in radians per sample.
    const double w = kTwoPi * frequency / sampleRate;
    filter.cosW = std::cos(w);
    filter.alpha = std::sin(w) / (2 * Q);
    // The gain in dB becomes the amplitude A = 10^(gain / 40): 6 dB gives A ≈ 1.413.
    ComputeFilterCoefficients(filter, std::pow(10.0, gain * 0.5 * 0.05));
}

} // namespace

// Uses the cosW and alpha already stored in filter; A matters only to the peak and shelf types.
// The coefficients are divided by a0 and the denominator terms are stored negated. Any other type,
// first-order ones included, throws.
void ComputeFilterCoefficients(Filter<double>& filter, double A)
{
    ++filter.version;
    const double c = filter.cosW;
    const double al = filter.alpha;
    double b0, b1, b2, a0, a1, a2;
    switch (filter.type) {
    case kFilterPeak:
        b0 = 1 + al * A;
        b1 = -2 * c;
        b2 = 1 - al * A;
        a0 = 1 + al / A;
        a1 = -2 * c;
        a2 = 1 - al / A;
        break;
    case kFilterLowShelf: {
        const double s = 2 * std::sqrt(A) * al;
        b0 = A * ((A + 1) - (A - 1) * c + s);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - s);
        a0 = (A + 1) + (A - 1) * c + s;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - s;
        break;
    }
    case kFilterHighShelf: {
        const double s = 2 * std::sqrt(A) * al;
        b0 = A * ((A + 1) + (A - 1) * c + s);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - s);
        a0 = (A + 1) - (A - 1) * c + s;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - s;
        break;
    }
    case kFilterLowPass:
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        a0 = 1 + al;
        a1 = -2 * c;
        a2 = 1 - al;
        break;
    case kFilterHighPass:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        a0 = 1 + al;
        a1 = -2 * c;
        a2 = 1 - al;
        break;
    case kFilterBandPass:
        b0 = al;
        b1 = 0;
        b2 = -al;
        a0 = 1 + al;
        a1 = -2 * c;
        a2 = 1 - al;
        break;
    case kFilterNotch:
        b0 = 1;
        b1 = -2 * c;
        b2 = 1;
        a0 = 1 + al;
        a1 = -2 * c;
        a2 = 1 - al;
        break;
    case kFilterAllPass:
        b0 = 1 - al;
        b1 = -2 * c;
        b2 = 1 + al;
        a0 = 1 + al;
        a1 = -2 * c;
        a2 = 1 - al;
        break;
    default:
        throw MException(MString(), MString("Invalid filter type."), 2);
    }
    filter.b0 = b0 / a0 + e;
    filter.b1 = b1 / a0 + e;
    filter.b2 = b2 / a0 + e;
    filter.negA1 = e - a1 / a0;
    filter.negA2 = e - a2 / a0;
}

// First-order types go to DesignFirstOrder and leave gain, cosW and alpha as they were.
void ComputeEqualizerBandResponse(Filter<double>& filter, int32_t type, double gainDB, double frequency,
                                  double sampleRate, double Q)
{
    filter.type = type;
    filter.frequency = frequency;
    filter.sampleRate = sampleRate;
    filter.Q = Q;
    const double w = kTwoPi * frequency / sampleRate;
    if (type == kFilterAllPass6 || type == kFilterHighPass6 || type == kFilterLowPass6) {
        DesignFirstOrder(filter, type, w);
        return;
    }
    filter.cosW = std::cos(w);
    filter.alpha = std::sin(w) / (2 * Q);
    filter.gain = gainDB;
    ComputeFilterCoefficients(filter, std::pow(10.0, gainDB * 0.5 * 0.05));
}

// b0 = 1 with every other term 0 makes the output equal the input. The version bump lets running
// states pick this up.
void SetPassThrough(Filter<double>& filter)
{
    ++filter.version;
    filter.b0 = 1;
    filter.b1 = 0;
    filter.b2 = 0;
    filter.negA1 = 0;
    filter.negA2 = 0;
}

void InitIIRFilter(FilterState& state, const Filter<double>& filter) noexcept
{
    // Coefficients unchanged since the last block: nothing to copy.
    if (state.stamp == filter.version)
        return;
    // A stamp of -1 marks a fresh state, whose history is cleared. Any other stamp keeps its
    // history, so a filter redesigned mid-stream carries on without a reset.
    if (state.stamp == -1)
        state.x1 = state.x2 = state.y1 = state.y2 = 0;
    state.taps[0] = filter.b0;
    state.taps[1] = filter.b1;
    state.taps[2] = filter.b2;
    // Stored back as a1 and a2, so the loop subtracts them.
    state.taps[3] = -filter.negA1;
    state.taps[4] = -filter.negA2;
    state.stamp = filter.version;
}

void FreeIIRFilter(FilterState& state) noexcept
{
    state = FilterState();
}

void FreeIIRFilterPair(FilterState* states) noexcept
{
    FreeIIRFilter(states[0]);
    FreeIIRFilter(states[1]);
}

void RunFilterSection(FilterState& state, const Filter<double>& filter, const float* in, float* out, int n) noexcept
{
    InitIIRFilter(state, filter);
    const double b0 = state.taps[0], b1 = state.taps[1], b2 = state.taps[2];
    const double a1 = state.taps[3], a2 = state.taps[4];
    // The history is kept in locals and written back after the block, so the next call continues
    // the same signal.
    double x1 = state.x1, x2 = state.x2, y1 = state.y1, y2 = state.y2;
    for (int i = 0; i < n; ++i) {
        // in and out may be the same buffer, because each input is read before its output is
        // written.
        const double x = in[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y) + 1e-15f;
    }
    state.x1 = x1;
    state.x2 = x2;
    state.y1 = y1;
    state.y2 = y2;
}

void InitKWeightingFilter(MKWeightingFilterSections& filter, double sampleRate)
{
    Filter<double>& shelf = filter.sections[0];
    shelf.type = kFilterHighShelf;
    shelf.frequency = 1501.5;
    shelf.sampleRate = sampleRate;
    shelf.Q = 0.7072;
    shelf.gain = 4;
    // w is kTwoPi * 1501.5 / sampleRate and 1.4144 is 2 * Q. 1.2589254117941673 is 10^(4 / 40),
    // the A for the 4 dB gain.
    double w = 9434.20273873015 / sampleRate;
    shelf.cosW = std::cos(w);
    shelf.alpha = std::sin(w) / 1.4144;
    ComputeFilterCoefficients(shelf, 1.2589254117941673);

    Filter<double>& highPass = filter.sections[1];
    highPass.type = kFilterHighPass;
    highPass.frequency = 38.05;
    highPass.sampleRate = sampleRate;
    highPass.Q = 0.5;
    highPass.gain = 0;
    // Likewise w is kTwoPi * 38.05 / sampleRate, and with Q = 0.5, alpha is sin(w) / 1.
    w = 239.07520093818323 / sampleRate;
    highPass.cosW = std::cos(w);
    highPass.alpha = std::sin(w);
    ComputeFilterCoefficients(highPass, 1.0);
    // Lifts the high-pass pass band by 0.0432 dB, as BS.1770's filter has it.
    highPass.b0 *= 1.0049859725991726;
    highPass.b2 *= 1.0049859725991726;
    highPass.b1 *= 1.0049859725991726;
}

void InitPhaseSplitter(PhaseSplitter& splitter, int row)
{
    // Per row: the four (frequency, Q) pairs of branch 0, then of branch 1.
    static const double kTable[][16] = {
        {11629.519168, 0.089854, 13678.52373, 0.282245, 10391.091572, 0.365443, 72.411621, 0.289566,
         14284.124297, 0.186869, 16529.744963, 0.106929, 15265.468762, 0.432385, 222.787805, 0.342432},
    };
    // The table has one row, and any row out of range falls back to row 0.
    const double* values = kTable[row < 0 || row >= static_cast<int>(sizeof(kTable) / sizeof(kTable[0])) ? 0 : row];
    for (int stage = 0; stage < 4; ++stage) {
        for (int branch = 0; branch < 2; ++branch) {
            // Section index stage * 2 + branch: even indexes form branch 0 and odd ones branch 1.
            // The states use the same indexes.
            const double* pair = values + branch * 8 + stage * 2;
            // Every section is designed for 44100 Hz, whatever the rate of the signal.
            DesignBiquad(splitter.sections[stage * 2 + branch], kFilterAllPass, pair[0], 44100.0, pair[1], 0);
        }
    }
}

void ProcessPhaseSplitter(const PhaseSplitter& splitter, FilterState* states, const float* in, float* outA,
                          float* outB, int n) noexcept
{
    float* outputs[2] = {outA, outB};
    // Branch 1 runs first, so outA may be the same buffer as in: branch 0 overwrites the input
    // only after branch 1 has read it.
    for (int branch = 1; branch >= 0; --branch) {
        RunFilterSection(states[branch], splitter.sections[branch], in, outputs[branch], n);
        for (int stage = 1; stage < 4; ++stage) {
            const int index = stage * 2 + branch;
            // Stages after the first filter their branch's output in place.
            RunFilterSection(states[index], splitter.sections[index], outputs[branch], outputs[branch], n);
        }
    }
}

void FreePhaseSplitterStates(FilterState* states) noexcept
{
    // One state for each of the eight sections.
    for (int i = 0; i < 8; ++i)
        FreeIIRFilter(states[i]);
}

FilterType FilterTypeFromName(const MString& name)
{
    // Only the first nine names are looked up: "AllPass" reads as Peak.
    static const char* const kNames[] = {"Peak",      "LowShelf",  "HighShelf", "LowPass", "HighPass",
                                         "LowPass6", "HighPass6", "BandPass",  "Notch"};
    static MNameHashTableT<9> table(kNames);
    return static_cast<FilterType>(EnumFromName(table, name, kFilterPeak));
}

const char* GetFilterTypeName(int32_t type)
{
    // A type out of range gives the Peak name.
    return kTypes[type < 0 || type >= kTypeCount ? 0 : type].name;
}

MString GetFilterTypeDisplayName(int32_t type, int32_t order, const MString& separator)
{
    // For LowPass at order 2 with separator " ", the result is "Low-pass (24 dB/oct)"; Peak gives
    // plain "Peak".
    const TypeInfo& info = kTypes[type < 0 || type >= kTypeCount ? 0 : type];
    if (info.slope == 0)
        return MString(info.displayName);
    return (MStringFormatter(MString("{0}{2}({1} dB/oct)")) << info.displayName << order * info.slope << separator)
        .GetText();
}

int32_t LowPassSlopeFromName(const MString& name)
{
    static MNameHashTableT<11> table(kLowPassSlopes);
    // An unknown name gives 0, "LP 6".
    return EnumFromName(table, name, 0);
}

int32_t HighPassSlopeFromName(const MString& name)
{
    static MNameHashTableT<11> table(kHighPassSlopes);
    // An unknown name gives 0, "HP 6".
    return EnumFromName(table, name, 0);
}

const char* GetLowPassSlopeName(int32_t index)
{
    // Indexes outside 0 to 10 give the name at index 0.
    return kLowPassSlopes[index < 0 || index > 10 ? 0 : index];
}

const char* GetHighPassSlopeName(int32_t index)
{
    return kHighPassSlopes[index < 0 || index > 10 ? 0 : index];
}

} // namespace MAudioFilters
