#pragma once
// Biquad and first-order filter sections: their design records, their
// running state and the fixed filters built from them (K-weighting, the
// phase splitter, cut-filter cascades). RunFilterSection runs on the audio
// thread: it never allocates, locks or throws.

#include "core/MString.h"

#include <cstdint>

namespace MAudioFilters {

enum FilterType : int32_t {
    kFilterPeak = 0,
    kFilterLowShelf = 1,
    kFilterHighShelf = 2,
    kFilterLowPass = 3,
    kFilterHighPass = 4,
    kFilterLowPass6 = 5,
    kFilterHighPass6 = 6,
    kFilterBandPass = 7,
    kFilterNotch = 8,
    kFilterAllPass = 9,
    kFilterAllPass6 = 10,
};

// The single-precision 1e-15 taken as a double: every stored coefficient
// carries it, which keeps the recursions away from denormal numbers.
inline constexpr double kCoefficientOffset = static_cast<double>(1e-15f);

// The design record of one section. The feedback coefficients are stored
// negated: y = b0 x + b1 x1 + b2 x2 + negA1 y1 + negA2 y2.
template <typename T>
struct Filter {
    T cosW = 0;
    T alpha = 0;
    int32_t version = 0;
    int32_t type = kFilterPeak;
    T gain = 0;
    T frequency = 0;
    T sampleRate = 0;
    T Q = 0;
    T b0 = 0;
    T b2 = 0;
    T negA2 = 0;
    T b1 = 0;
    T negA1 = 0;
};

// The running state of one section: the taps it was last made current with
// (stamp = that record's version, -1 = none) and a double-precision delay
// line. A redesign replaces the taps and keeps the delay line.
struct FilterState {
    int32_t stamp = -1;
    double taps[5] = {}; // b0, b1, b2, a1, a2 (a0 = 1)
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct MKWeightingFilterSections {
    Filter<double> sections[2];
    int32_t count = 2;
};

// The phase splitter: stage s, branch k is record s * 2 + k.
struct PhaseSplitter {
    Filter<double> sections[8];
};

// Computes b0 .. negA2 of the cookbook form of the record's type from its
// cosW and alpha; A is 10^(gain / 40) for peak and shelves, 1 otherwise.
// Increments version first; throws "Invalid filter type." (code 2) for the
// first-order types and anything above 9, leaving the coefficients.
void ComputeFilterCoefficients(Filter<double>& filter, double A);
// Stores type, f, fs and Q and designs every type 0 .. 10.
void ComputeEqualizerBandResponse(Filter<double>& filter, int32_t type, double gainDB, double frequency,
                                  double sampleRate, double Q);
// Makes a record pass the signal unchanged (b0 = 1, every other coefficient
// 0) and increments its version, so a running state takes the new taps.
void SetPassThrough(Filter<double>& filter);

// Makes the state current for the record: a new state takes the taps with a
// cleared delay line; a state built from an older version takes the new taps
// and keeps its delay line; the same version changes nothing.
void InitIIRFilter(FilterState& state, const Filter<double>& filter) noexcept;
// Forgets taps and delay line; the next use starts from silence.
void FreeIIRFilter(FilterState& state) noexcept;
void FreeIIRFilterPair(FilterState* states) noexcept;
// InitIIRFilter, then the recursion from in to out (in may equal out) with
// double state, then 1e-15 added to every output.
void RunFilterSection(FilterState& state, const Filter<double>& filter, const float* in, float* out, int n) noexcept;

// Both BS.1770 K-weighting sections for the sample rate.
void InitKWeightingFilter(MKWeightingFilterSections& filter, double sampleRate);

// The eight all-pass sections of the phase splitter from its table row
// (designed at 44100 Hz whatever the rate).
void InitPhaseSplitter(PhaseSplitter& splitter, int row);
// Branch 1 into outB, branch 0 into outA, four stages each.
void ProcessPhaseSplitter(const PhaseSplitter& splitter, FilterState* states, const float* in, float* outA,
                          float* outB, int n) noexcept;
void FreePhaseSplitterStates(FilterState* states) noexcept;

// "Peak" .. "Notch" ignoring case; an empty or unknown text is Peak.
FilterType FilterTypeFromName(const MString& name);
// The settings text of a type ("AllPass" for both all-pass kinds).
const char* GetFilterTypeName(int32_t type);
// The display name, with "({order x slope} dB/oct)" after the separator for
// types that have a slope.
MString GetFilterTypeDisplayName(int32_t type, int32_t order, const MString& separator);
// "LP 6" .. "LP 120" and "HP 6" .. "HP 120" to 0 .. 10; empty or unknown 0.
int32_t LowPassSlopeFromName(const MString& name);
int32_t HighPassSlopeFromName(const MString& name);
const char* GetLowPassSlopeName(int32_t index);
const char* GetHighPassSlopeName(int32_t index);

} // namespace MAudioFilters

// The K-weighting prefilter as its owners hold it.
using MKWeightingFilter = MAudioFilters::MKWeightingFilterSections;
