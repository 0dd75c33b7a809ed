#pragma once
// The equaliser's chain of biquad sections: the band sections (with
// harmonics and listening), the high-pass and low-pass cut filters around
// them, the processing information, and fixed section tables such as the
// side-chain weighting. The sections are the DSP library's records
// (MAudioFilters::Filter<double>) and run through its IIR state.
//
// ProcessCutFilters runs on the audio thread: it never allocates, locks or
// throws. Everything else runs under the equaliser's lock on the thread
// that changes the settings.

#include "dsp/MAudioFilters.h"

#include <cstdint>

struct MEqualizerBandPoint;
class MEqualizerBandPoints;

// Q_j = 1 / (2 sin((2j - 1) pi / 4k)), j = 1..k: the sections of a
// Butterworth filter of order 2k, largest Q first.
double ButterworthSectionQ(int32_t k, int32_t j);

// k sections (1..10) of the kind with gain 0 at the frequency and the
// Butterworth Q values of row k; count becomes k.
void DesignButterworthSections(MAudioFilters::Filter<double>* sections, int32_t& count, int32_t kind, int32_t k,
                               double frequency, double sampleRate);
// Cut-filter type 0 is one 6 dB/oct section, type k 12k dB/oct Butterworth.
void DesignHighPassSections(MAudioFilters::Filter<double>* sections, int32_t& count, int32_t type,
                            double frequency, double sampleRate);
void DesignLowPassSections(MAudioFilters::Filter<double>* sections, int32_t& count, int32_t type, double frequency,
                           double sampleRate);

// One row of a fixed section table: Q, kind, frequency (log10 Hz), gain (dB).
struct MEqualizerFixedSection {
    double Q;
    int32_t kind;
    double frequency;
    double gain;
};
// The side-chain weighting's four rows.
extern const MEqualizerFixedSection kSideChainWeightingSections[4];
// One section per row; a row above half the sample rate passes unchanged.
void DesignFixedSections(MAudioFilters::Filter<double>* sections, int32_t count, const MEqualizerFixedSection* table,
                         double sampleRate);

struct MEqualizerProcessInfo {
    double sampleRate = 44100;
    int32_t blockSize = 0;
    double level = 1;
    int32_t mode = 0;
    int32_t channelLayout = 0;
};

// A cut filter's most sections (120 dB/oct).
constexpr int32_t kEqualizerMaximumCutSections = 10;

// The running states of the cut filters of one channel.
struct MEqualizerCutFilterStates {
    MAudioFilters::FilterState highPass[kEqualizerMaximumCutSections];
    MAudioFilters::FilterState lowPass[kEqualizerMaximumCutSections];
};

class MEqualizerFilterSections {
public:
    static constexpr int32_t kMaximumCutSections = kEqualizerMaximumCutSections;
    // A band gives at most 17 sections (the band and 16 harmonics).
    static constexpr int32_t kMaximumBandSections = 17;
    static constexpr int32_t kMaximumSections = 6 * kMaximumBandSections;

    virtual ~MEqualizerFilterSections() = default;

    // Switches both cut filters off, then designs those whose frequency
    // value exists and lies inside the audible range (not while listening).
    void UpdateCutFilters();
    void ProcessCutFilters(MEqualizerCutFilterStates& states, const float* input, float* output, int n) noexcept;
    // Appends the band's sections to sections[count..]; never past
    // kMaximumSections.
    void AddBandSections(const MEqualizerBandPoint& band, MAudioFilters::Filter<double>* sections, int32_t& count,
                         double level) const;
    // Takes the record over (the layout's change is remembered until the
    // filters are rebuilt), then Update.
    void SetProcessInfo(const MEqualizerProcessInfo& info);
    // The cut filters, then the band sections of the enabled bands: only the
    // listened band while auto listen is on, one band-pass probe section
    // while probe listen is on.
    virtual void Update();

    MEqualizerBandPoints* bands = nullptr;
    double sampleRate = 44100;
    int32_t blockSize = 0;
    float level = 1;
    int32_t mode = 0;
    int32_t channelLayout = 0;
    bool channelLayoutChanged = false;
    bool autoListen = false;
    int32_t listenedBand = -1;
    bool probeListen = false;
    double probeFrequency = 3.0; // log10 Hz
    double probeShape = 0.8746168546108518;
    const double* highPassFrequency = nullptr; // log10 Hz; null: no high-pass
    const double* lowPassFrequency = nullptr;
    int32_t highPassType = 2;
    int32_t lowPassType = 2;
    bool highPassOn = false;
    bool lowPassOn = false;
    MAudioFilters::Filter<double> highPass[kMaximumCutSections];
    int32_t highPassCount = 0;
    MAudioFilters::Filter<double> lowPass[kMaximumCutSections];
    int32_t lowPassCount = 0;
    MAudioFilters::Filter<double> bandSections[kMaximumSections];
    int32_t bandSectionCount = 0;

private:
    bool IsListeningToBand() const { return autoListen && listenedBand >= 0; }
};
