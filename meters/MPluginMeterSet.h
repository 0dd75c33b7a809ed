#pragma once
// The plug-in object's meters: the container and one view of every kind,
// held for the plug-in's whole life, fed where the bridge's block road
// says (MPluginMeters), and the editor's meters-panel steps (BuildPanel).

#include <cstdint>

#include "meters/MCrestMeter.h"
#include "meters/MLoudnessMeters.h"
#include "meters/MMeterInputQueues.h"
#include "meters/MMeterViews.h"
#include "meters/MMetersPanelPlan.h"
#include "meters/MStereoMeter.h"
#include "meters/MTruePeakMeter.h"
#include "meters/MWaveformMeter.h"
#include "meters/MRelaxed.h"
#include "plugin/MPluginMeters.h"

class MControl;

namespace MMeters {

class MPluginMeterSet : public MPluginMeters {
public:
    MPluginMeterSet();
    ~MPluginMeterSet() override;

    void InitProcessing(int32_t channelCount, double sampleRate, MSynchronizer* processingLock) override;
    void SetInputDelay(int32_t samples) override;
    int32_t GetInputDelay() const noexcept { return fInputQueues.GetDelay(); }
    void ProcessInputs(const float* const* inputs, const float* const* sideChains, int32_t channelCount,
                       int32_t samples) noexcept override;
    void FinishBlockProcessing(const float* const* outputs, int32_t channelCount, int32_t samples) noexcept override;
    void ProcessOutputMeters(const float* const* outputs, int32_t channelCount, int32_t samples) noexcept override;
    void ReportGain(const float* const* gains, int32_t samples, int32_t channelCount) noexcept override;
    void ReportGainChannel(int32_t channel, const float* samples, int32_t count) noexcept override;
    void ReportLevelDetectorChannel(int32_t channel, const float* samples, int32_t count) noexcept override;
    void ReportLevelDetector(const float* const* channels, int32_t samples, int32_t channelCount) noexcept override;
    void ProcessUpdate() override;
    void Store(XMLStoreContext& context) override;
    void EditorClosed() override;
    void EditorPlaced() override { fMeters.KeepPanelHeight(); }

    // The editor's meters panel (parent null: the parts without controls):
    // the processing lock and channel count, the panel, then for every
    // switch that is on the view's parts with their help key, and the
    // container's GUICreated.
    void BuildPanel(MControl* parent, int32_t side);
    // The editor's meters panel as planned: the panel inside parent on
    // side 0, the level scale, the axes and named views in the plan's
    // order, each with its colour and settings key; the switches follow the
    // plan, so the audio side feeds only what is shown. Finishing the panel
    // (GUICreated) is the caller's last step.
    void CreatePanel(MControl* parent, const MPanelPlan& plan);
    // CreatePanel in two steps, so that the plug-in can add to the panel
    // between them: the channels, the panel and the level scale of the
    // frame (parent null: no panel), then the plan's axes and views.
    void CreatePanelFrame(MControl* parent, const MPanelPlan& frame);
    void CreatePanelViews(const MPanelPlan& plan);
    // The view of a plan's item.
    MView& ViewOf(MPanelView view);

    MMeters fMeters;
    MViewPeak fInput;
    MViewPeak fSideChain;
    MViewPeak fOutput;
    MViewMidSide fMidSide;
    MViewGainReduction fGainReduction;
    MViewGain fGain;
    MViewLevelDetector fLevelDetector;
    MViewSaturation fSaturation;
    // The views of true peak, loudness, crest, stereo width and waveform.
    MViewTruePeak fTruePeak;
    MViewLoudnessEBU fLoudness;
    MViewLoudnessRangeEBU fLoudnessRange;
    MViewCrest fCrest;
    MViewStereo fStereo;
    MViewWaveform fInputWaveform;
    MViewWaveform fSideChainWaveform;
    MViewWaveform fOutputWaveform;

    // The meter switches the panel reads (written on the main thread).
    MRelaxed<bool> fInputOn{true};
    MRelaxed<bool> fSideChainOn{false};
    MRelaxed<bool> fOutputOn{true};
    MRelaxed<bool> fMidSideOn{false};
    MRelaxed<bool> fGainReductionOn{false};
    MRelaxed<bool> fGainOn{false};
    MRelaxed<bool> fLevelDetectorOn{false};
    MRelaxed<bool> fSaturationOn{false};
    MRelaxed<bool> fTruePeakOn{false};
    MRelaxed<bool> fLoudnessOn{false};
    MRelaxed<bool> fLoudnessRangeOn{false};
    MRelaxed<bool> fCrestOn{false};
    MRelaxed<bool> fStereoOn{false};
    MRelaxed<bool> fWaveformOn{false};
    // The gain meter's range in dB and its axis divisions.
    double fGainRangeLow = -48.0;
    double fGainRangeHigh = 48.0;

private:
    // Every view in the order the panel builds them.
    template <class Action>
    void ForEachView(Action action);
    bool Measuring() const noexcept { return fMeters.IsGUICreated(); }
    // The input, side-chain and (output meters off) true-peak views.
    void FeedInputViews(const float* const* inputs, const float* const* sideChains, int32_t channelCount,
                        int32_t samples) noexcept;

    int32_t fChannelCount = 2;
    double fSampleRate = 44100.0;
    MMeterInputQueues fInputQueues;
};

}  // namespace MMeters
