#pragma once
// The six-band equaliser: its band points and display areas (the settings
// of its graph), listening, the cut filters, the section update and the run
// of its sections. Its graph editor is a later piece of the GUI: it attaches
// through CreateEditor's hook. ProcessSections runs on the audio thread;
// UpdateSections and the editor attachment take the equaliser's lock, which
// the audio thread never takes (the owner's processing lock keeps the two
// apart).

#include "core/MSynchronizer.h"
#include "dsp/MEqualizerFilterSections.h"
#include "dsp/MEqualizerGraphSettings.h"

#include <cstdint>

class MObject;
struct XMLStoreContext;

// The filter states one channel keeps for an equaliser.
struct MEqualizerChannelState {
    MAudioFilters::FilterState sections[MEqualizerFilterSections::kMaximumSections];
    MEqualizerCutFilterStates cut;
};

class MEqualizerBase : public MEqualizerFilterSections {
public:
    using BandPoint = MEqualizerBandPoint;
    static constexpr int32_t kBandCount = MEqualizerBandPoints::kBandCount;
    static constexpr double kDefaultHighPassF = 1.3010299956639813; // log10(20)
    static constexpr double kDefaultLowPassF = 4.301029995663981;   // log10(20000)

    // Makes the editor of an equaliser inside a parent control; installed by
    // the GUI. Without it CreateEditor makes nothing.
    using EditorFactory = MObject* (*)(MEqualizerBase& equalizer, MObject* parent);

    MEqualizerBase(bool hasHighPass, bool hasLowPass);
    MEqualizerBase(const MEqualizerBase&) = delete;
    MEqualizerBase& operator=(const MEqualizerBase&) = delete;

    void EnsureBands(bool reset) { bandPoints.EnsureBands(reset); }
    BandPoint& GetBand(int32_t index) { return bandPoints[index]; }
    void SetSampleRate(double sampleRate);
    // Recomputes the equaliser after a band edit.
    virtual void UpdateBands();
    // Rebuilds the cut filters and the band sections under the lock.
    void UpdateSections();
    void Update() override;
    // The band sections from in into out, then the cut filters, which
    // finish the block.
    void ProcessSections(MEqualizerChannelState& states, const float* in, float* out, int n) noexcept;
    void FreeStates(MEqualizerChannelState& states) noexcept;
    // Reading: the bands reset and all off, "Graph", "Areas", six bands;
    // then listening and the cut filters' corners and slopes.
    void StoreSettings(XMLStoreContext& context);
    MObject* CreateEditor(MObject* parent);
    static void SetEditorFactory(EditorFactory factory) noexcept;

    MEqualizerBandPoints bandPoints;
    MEqualizerAreas areas;
    bool processing = true;
    double highPassF = kDefaultHighPassF; // log10 Hz
    double lowPassF = kDefaultLowPassF;   // log10 Hz
    bool changed = false;
    MObject* editor = nullptr;
    MLock lock;
};
