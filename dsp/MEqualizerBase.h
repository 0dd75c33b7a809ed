#pragma once
// The six-band equaliser's data and processing: bands, listening, the cut
// filters, the section update and the run of its sections. Its graph
// editor is a later piece of the GUI: it attaches through CreateEditor's
// hook. ProcessSections runs on the audio thread; UpdateSections and the
// editor attachment take the equaliser's lock, which the audio thread never
// takes (the owner's processing lock keeps the two apart).

#include "core/MSynchronizer.h"
#include "dsp/MAudioFilters.h"

#include <cstdint>

class MObject;
struct XMLStoreContext;

struct MEqualizerBand {
    bool on = false;
    int32_t type = MAudioFilters::kFilterPeak;
    double frequency = 1000; // Hz
    double gain = 0;         // dB
    double Q = 0.7071067811865476;
    double width = 0.5; // 0 .. 1, the listening band's width
};

// The filter states one channel keeps for an equaliser.
struct MEqualizerChannelState {
    MAudioFilters::FilterState sections[6];
    MAudioFilters::FilterState highPass[MAudioFilters::FilterCascade::kMaximumSections];
    MAudioFilters::FilterState lowPass[MAudioFilters::FilterCascade::kMaximumSections];
};

class MEqualizerBase {
public:
    static constexpr int32_t kBandCount = 6;
    static constexpr double kDefaultHighPassF = 1.3010299956639813; // log10(20)
    static constexpr double kDefaultLowPassF = 4.301029995663981;   // log10(20000)

    // Makes the editor of an equaliser inside a parent control; installed by
    // the GUI. Without it CreateEditor makes nothing.
    using EditorFactory = MObject* (*)(MEqualizerBase& equalizer, MObject* parent);

    MEqualizerBase(bool hasHighPass, bool hasLowPass);
    virtual ~MEqualizerBase() = default;
    MEqualizerBase(const MEqualizerBase&) = delete;
    MEqualizerBase& operator=(const MEqualizerBase&) = delete;

    // Six bands exist, all switched off.
    void ResetBands();
    void SetSampleRate(double sampleRate);
    // Brings the cut filters up to date with their corners and slopes.
    void UpdateBands();
    // Rebuilds the sections from the bands (under the lock).
    void UpdateSections();
    // Sections from in into out, then the cut filters in place on out.
    void ProcessSections(MEqualizerChannelState& states, const float* in, float* out, int n) noexcept;
    void RunCutFilters(MEqualizerChannelState& states, float* out, int n) noexcept;
    void FreeStates(MEqualizerChannelState& states) noexcept;
    // Every band off before reading, then graph, areas, listening and the
    // cut filters.
    void StoreSettings(XMLStoreContext& context);
    MObject* CreateEditor(MObject* parent);
    static void SetEditorFactory(EditorFactory factory) noexcept;

    MEqualizerBand bands[kBandCount];
    double amount = 1;           // scales every band's gain; 0 switches the bands off
    int32_t selectedBand = -1;   // the band the editor holds selected
    int32_t autoListenEnabled = 0;
    bool listening = false;      // the user holds a band: only it is heard
    bool processing = true;
    bool hasHighPass;
    bool hasLowPass;
    double highPassF = kDefaultHighPassF; // log10 Hz
    int32_t highPassSlope = 2;
    double lowPassF = kDefaultLowPassF;   // log10 Hz
    int32_t lowPassSlope = 2;
    double sampleRate = 44100;
    bool changed = false;

    MAudioFilters::Filter<double> sections[kBandCount];
    int32_t sectionCount = 0;
    MAudioFilters::FilterCascade highPassCascade;
    MAudioFilters::FilterCascade lowPassCascade;
    bool highPassActive = false;
    bool lowPassActive = false;
    MObject* editor = nullptr;
    MLock lock;

protected:
    // The band list in its "Graph" element; the graph editor may store more.
    virtual void StoreGraph(XMLStoreContext& context);
    // The editor's areas; nothing here.
    virtual void StoreAreas(XMLStoreContext& context);
    // Adds the band's sections; returns how many.
    int32_t AppendBandSections(int32_t band, MAudioFilters::Filter<double>* target);
};
