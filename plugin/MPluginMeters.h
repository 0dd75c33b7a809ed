#pragma once
// The one door between the effect bridge and its meters. The bridge owns at
// most one meter set; without one it measures nothing and stores no
// "Meters" element. The set lives in meters/, above this library (which
// never links the GUI): it fills this interface with the meters container
// and one view of every kind.
//
// Operations marked "audio thread" run inside the block under the
// processing lock: they must not allocate, wait on a lock or do I/O.

#include <cstdint>

class MSynchronizer;
struct XMLStoreContext;

// Which meters the editor's meters panel shows: plain members of the
// plug-in object, never stored. The bridge's defaults; the maker's class
// and effects change them in their constructors.
struct MMeterSettings {
    bool showInputMeters = true;
    bool showOutputMeters = true;
    bool showTruePeakMeter = false;
    bool showLoudnessMeter = false;
    bool showLoudnessRangeMeter = false;
    bool showCrestMeter = false;
    bool showStereoWidthMeter = false;
    bool stereoWidthMeterMode = false;
    bool showMidSideMeters = false;
    bool showGainReductionMeter = false;
    bool showGainMeter = false;
    bool showLevelDetectorMeter = false;
    bool showSaturationMeter = false;
    // The gain view's range and label step in dB; a step below 1 means a
    // quarter of the range.
    int32_t gainMeterMin = -48;
    int32_t gainMeterMax = 48;
    int32_t gainMeterStep = 12;
    // History graphs on the -40 dB scale instead of -80 dB.
    bool metersZoomedScale = false;
    // At most this many channels per meter (and never more than 8).
    int32_t maxMeterChannels = 2;
};

class MPluginMeters {
public:
    virtual ~MPluginMeters() = default;

    // Main thread, under the set-up, editor and processing locks: the
    // metered channel count (at most 8), the rate and the processing lock
    // the meters take on the main thread. Allocate here, never in a block.
    virtual void InitProcessing(int32_t channelCount, double sampleRate, MSynchronizer* processingLock) = 0;
    // Under the same locks: the effect's latency in samples, by which the
    // input meters trail their inputs, so that they line up with the output
    // (a set that shows no inputs needs nothing).
    virtual void SetInputDelay(int32_t) {}

    // --- Audio thread -------------------------------------------------------
    // Before the effect runs: the input channels and the side-chain channels
    // (null when the plug-in has none).
    virtual void ProcessInputs(const float* const* inputs, const float* const* sideChains, int32_t channelCount,
                               int32_t samples) noexcept = 0;
    // After each sub-block: output peak, true peak, output waveform, loudness,
    // loudness range and crest.
    virtual void FinishBlockProcessing(const float* const* outputs, int32_t channelCount,
                                       int32_t samples) noexcept = 0;
    // The output-meter step of the whole host block: stereo, mid and side.
    virtual void ProcessOutputMeters(const float* const* outputs, int32_t channelCount, int32_t samples) noexcept = 0;
    // The effect's gain report (per-channel gains) and level-detector report.
    virtual void ReportGain(const float* const* gains, int32_t samples, int32_t channelCount) noexcept = 0;
    // One channel of the effect's gain (reduction) readings.
    virtual void ReportGainChannel(int32_t channel, const float* samples, int32_t count) noexcept = 0;
    virtual void ReportLevelDetectorChannel(int32_t channel, const float* samples, int32_t count) noexcept = 0;
    virtual void ReportLevelDetector(const float* const* channels, int32_t samples, int32_t channelCount) noexcept = 0;

    // --- Main thread ---------------------------------------------------------
    // The editor's 100 ms update.
    virtual void ProcessUpdate() = 0;
    // The "Meters" element of the plug-in's state.
    virtual void Store(XMLStoreContext& context) = 0;
    // The editor is going: views detach and parts go, under the processing lock.
    virtual void EditorClosed() = 0;
    // The editor was laid out: the meters panel's displayed height is kept
    // (0 while it or one of its parents is hidden).
    virtual void EditorPlaced() {}
};
