// ProcessInputs, FinishBlockProcessing, ProcessOutputMeters and the reports
// run on the host's audio thread under the processing lock: they only read
// switches and hand pointers to the views.

#include "meters/MPluginMeterSet.h"

#include <algorithm>

#include "core/MSynchronizer.h"

namespace MMeters {

MPluginMeterSet::MPluginMeterSet() = default;

MPluginMeterSet::~MPluginMeterSet()
{
    // Destruction detaches every view under the lock and closes the container's editor side, the
    // same steps as an editor close.
    EditorClosed();
}

template <class Action>
void MPluginMeterSet::ForEachView(Action action)
{
    // Each call passes the view, its switch, its short name, its title (an empty title means
    // BuildPanel uses the name) and a comma-separated help key.
    action(fInput, fInputOn.Get(), "In", "Input", "Global,Peak meter");
    action(fSideChain, fSideChainOn.Get(), "Side", "Side-chain", "Global,Peak meter");
    action(fOutput, fOutputOn.Get(), "Out", "Output", "Global,Peak meter");
    action(fGainReduction, fGainReductionOn.Get(), "R", "Gain reduction", "Global,Gain reduction");
    action(fGain, fGainOn.Get(), "G", "Gain", "Global,Gain");
    action(fLevelDetector, fLevelDetectorOn.Get(), "Level detector ", "", "Global,Level detector");
    action(fSaturation, fSaturationOn.Get(), "S", "Saturation", "Global");
    // All three waveform views share the one switch fWaveformOn.
    action(fInputWaveform, fWaveformOn.Get(), "Input waveform", "", "Global,Waveform");
    action(fSideChainWaveform, fWaveformOn.Get(), "Side-chain waveform", "", "Global,Waveform");
    action(fOutputWaveform, fWaveformOn.Get(), "Output waveform", "", "Global,Waveform");
    action(fTruePeak, fTruePeakOn.Get(), "True", "True peak", "");
    action(fLoudness, fLoudnessOn.Get(), "LU", "Output loudness", "Global,Loudness");
    action(fLoudnessRange, fLoudnessRangeOn.Get(), "LU-R", "Output loudness range", "Global,Loudness");
    action(fCrest, fCrestOn.Get(), "Crest", "Output crest", "Global,Loudness");
    action(fStereo, fStereoOn.Get(), "Width", "Output width", "Global,Stereo");
}

void MPluginMeterSet::InitProcessing(int32_t channelCount, double sampleRate, MSynchronizer* processingLock)
{
    // Counts outside the range are clamped; a negative count becomes 0.
    fChannelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    fSampleRate = sampleRate;
    // The lock is handed over before any view guard in this object takes it.
    fMeters.SetProcessingLock(processingLock);
    // The caller holds the processing lock: the container's own guard takes
    // it again (the lock counts).
    if (fMeters.IsGUICreated())
        fMeters.SetMeterChannelCount(fChannelCount, fSampleRate);
}

void MPluginMeterSet::SetInputDelay(int32_t samples)
{
    // The caller holds the processing lock.
    fInputQueues.SetDelay(samples);
}

void MPluginMeterSet::BuildPanel(MControl* parent, int32_t side)
{
    // With a null parent the panel is skipped, but the views are still created and registered
    // below.
    fMeters.SetMeterChannelCount(fChannelCount, fSampleRate);
    if (parent)
        fMeters.CreateMetersPanel(parent, side);
    {
        // The views attach under the processing lock, so that a block sees
        // either no parts or complete ones.
        MSynchronizerGuard guard(fMeters.GetProcessingLock());
        ForEachView([&](MView& view, bool on, const char* name, const char* title, const char* help) {
            if (!on)
                return;
            // An empty title falls back to the name. For example, "Input waveform" with title ""
            // gets that text as both.
            view.Create(name, *title ? MString(title) : MString(name));
            view.Register(fMeters);
            view.SetHelp(help);
            // The peak scale stands beside the input bars.
            if (&view == &fInput)
                fMeters.AddDecibelAxis(-80.0, 0.0, 10);
        });
        if (fMidSideOn)
            CreateCompoundView(fMidSide, fMeters, "M", "S", "Output Mid", "Output Side");
        // Worked example: the initial value is where 0 dB sits in the range. With the defaults -48
        // and 48 it is (0 + 48) / 96 = 0.5, so the bars start mid-scale.
        if (fGainOn && fGain.fSource) {
            fGain.fSource->low = fGainRangeLow;
            fGain.fSource->high = fGainRangeHigh;
            fGain.fSource->fInitialValue =
                static_cast<float>((0.0 - fGainRangeLow) / (fGainRangeHigh - fGainRangeLow));
        }
        // The help key is set even when the mid-side view was not created.
        fMidSide.SetHelp("Global,Stereo");
        // What the queues held when the last editor closed is not shown.
        fInputQueues.Clear();
    }
    // This runs after the guard's scope has closed, so the lock is no longer held here.
    fMeters.GUICreated();
}

MView& MPluginMeterSet::ViewOf(MPanelView view)
{
    // This maps a plan's view kind to the member that serves it.
    switch (view) {
    case MPanelView::kInput: return fInput;
    case MPanelView::kInputWaveform: return fInputWaveform;
    case MPanelView::kSideChain: return fSideChain;
    case MPanelView::kSideChainWaveform: return fSideChainWaveform;
    case MPanelView::kOutput: return fOutput;
    case MPanelView::kOutputWaveform: return fOutputWaveform;
    case MPanelView::kTruePeak: return fTruePeak;
    case MPanelView::kMidSide: return fMidSide;
    case MPanelView::kStereoWidth: return fStereo;
    case MPanelView::kLoudness: return fLoudness;
    case MPanelView::kLoudnessRange: return fLoudnessRange;
    case MPanelView::kCrest: return fCrest;
    case MPanelView::kGainReduction: return fGainReduction;
    case MPanelView::kGain: return fGain;
    case MPanelView::kLevelDetector: return fLevelDetector;
    case MPanelView::kSaturation: return fSaturation;
    }
    // Any value the switch does not list gets the output view.
    return fOutput;
}

void MPluginMeterSet::CreatePanel(MControl* parent, const MPanelPlan& plan)
{
    // The frame must come first: it sets the channel count and the panel that the views register
    // into.
    CreatePanelFrame(parent, plan);
    CreatePanelViews(plan);
}

void MPluginMeterSet::CreatePanelFrame(MControl* parent, const MPanelPlan& frame)
{
    // The channel count comes from the plan here, replacing the value InitProcessing clamped.
    fChannelCount = std::clamp(frame.channels, int32_t(0), kMaxMeterChannels);
    fMeters.SetMeterChannelCount(fChannelCount, fSampleRate);
    if (parent) {
        fMeters.CreateMetersPanel(parent, 0);
        // The level axis type is set only when a panel was built.
        fMeters.SetLevelAxisType(frame.levelAxisType);
    }
}

void MPluginMeterSet::CreatePanelViews(const MPanelPlan& plan)
{
    // Each switch is on exactly when the plan lists its view, so the audio side feeds only what is
    // shown.
    auto shown = [&](MPanelView view) { return plan.FindView(view) != nullptr; };
    fInputOn = shown(MPanelView::kInput);
    fSideChainOn = shown(MPanelView::kSideChain);
    fOutputOn = shown(MPanelView::kOutput);
    // One switch serves all three waveform views, so the side-chain waveform is fed whenever
    // either the input or the output waveform is planned.
    fWaveformOn = shown(MPanelView::kInputWaveform) || shown(MPanelView::kOutputWaveform);
    fTruePeakOn = shown(MPanelView::kTruePeak);
    fMidSideOn = shown(MPanelView::kMidSide);
    fStereoOn = shown(MPanelView::kStereoWidth);
    fLoudnessOn = shown(MPanelView::kLoudness);
    fLoudnessRangeOn = shown(MPanelView::kLoudnessRange);
    fCrestOn = shown(MPanelView::kCrest);
    fGainReductionOn = shown(MPanelView::kGainReduction);
    fGainOn = shown(MPanelView::kGain);
    fLevelDetectorOn = shown(MPanelView::kLevelDetector);
    fSaturationOn = shown(MPanelView::kSaturation);

    // The views attach under the processing lock, so that a block sees
    // either no parts or complete ones.
    MSynchronizerGuard guard(fMeters.GetProcessingLock());
    // This remembers the most recent axis item before a view; the gain view takes its range from
    // it.
    const MPanelItem* lastAxis = nullptr;
    for (const MPanelItem& item : plan.items) {
        // Every item that is not a view is treated as an axis, either stereo or decibel.
        if (item.kind != MPanelItem::kView) {
            if (item.kind == MPanelItem::kStereoAxis)
                fMeters.AddStereoAxis();
            else
                fMeters.AddDecibelAxis(item.low, item.high, item.step);
            lastAxis = &item;
            continue;
        }
        // For kMidSide, ViewOf returns fMidSide, so the bar mode and help key below apply to the
        // compound view.
        MView& view = ViewOf(item.view);
        if (item.view == MPanelView::kMidSide) {
            CreateCompoundView(fMidSide, fMeters, item.shortName, item.secondShortName, item.longName,
                               item.secondLongName);
            // The second colour goes to the compound view's second part and the plain colour to
            // its first part.
            if (item.secondColour)
                fMidSide.fSecond.SetGraphColor(*item.secondColour);
            if (item.colour)
                fMidSide.fFirst.SetGraphColor(*item.colour);
        } else {
            view.Create(item.shortName, item.longName);
            view.Register(fMeters);
            if (item.colour)
                view.SetGraphColor(*item.colour);
            if (item.historyOpacity)
                view.SetHistoryOpacity(static_cast<float>(*item.historyOpacity));
        }
        view.SetBarMode(item.barMode);
        view.SetHelp(item.settingsKey);
        // The gain view spans its axis, its bars starting at 0 dB.
        if (item.view == MPanelView::kGain && fGain.fSource && lastAxis && lastAxis->high > lastAxis->low) {
            fGain.fSource->low = lastAxis->low;
            fGain.fSource->high = lastAxis->high;
            fGain.fSource->fInitialValue =
                static_cast<float>((0.0 - lastAxis->low) / (lastAxis->high - lastAxis->low));
        }
    }
    // As in BuildPanel, input held from before the panel existed is dropped.
    fInputQueues.Clear();
}

void MPluginMeterSet::ProcessInputs(const float* const* inputs, const float* const* sideChains, int32_t channelCount,
                                    int32_t samples) noexcept
{
    // Measuring() gates every block method on fMeters.IsGUICreated().
    if (!Measuring())
        return;
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    // With no delay, the blocks feed the views directly and the queues are not touched.
    if (fInputQueues.GetDelay() == 0) {
        FeedInputViews(inputs, sideChains, channelCount, samples);
        return;
    }
    // Through the queues a slice at a time, so that any block fits their room.
    for (int32_t done = 0; done < samples; done += MMeterInputQueues::kSlice) {
        const int32_t count = std::min(samples - done, MMeterInputQueues::kSlice);
        // Queue 0 carries the main inputs and queue 1 the side chains. done is the slice's offset
        // into the block.
        const float* const* delayed = fInputQueues.Pass(0, inputs, channelCount, done, count);
        const float* const* delayedSideChains =
            sideChains ? fInputQueues.Pass(1, sideChains, channelCount, done, count) : nullptr;
        FeedInputViews(delayed, delayedSideChains, channelCount, count);
    }
}

void MPluginMeterSet::FeedInputViews(const float* const* inputs, const float* const* sideChains,
                                     int32_t channelCount, int32_t samples) noexcept
{
    fInput.Process(inputs, samples, channelCount);
    fInputWaveform.Process(inputs, samples, channelCount);
    // True peak reads the input only while the output meters are off; otherwise
    // FinishBlockProcessing feeds it from the output.
    if (!fOutputOn)
        fTruePeak.Process(inputs, samples, channelCount);
    // The side-chain peak and waveform views are fed only when the host passes side chains.
    if (sideChains) {
        fSideChain.Process(sideChains, samples, channelCount);
        fSideChainWaveform.Process(sideChains, samples, channelCount);
    }
}

void MPluginMeterSet::FinishBlockProcessing(const float* const* outputs, int32_t channelCount,
                                            int32_t samples) noexcept
{
    if (!Measuring())
        return;
    fOutput.Process(outputs, samples, channelCount);
    if (fOutputOn) {
        fTruePeak.Process(outputs, samples, channelCount);
        fOutputWaveform.Process(outputs, samples, channelCount);
    }
    // Resolution detection reads only the first output channel, and only when output meters are
    // on.
    if (fOutputOn && outputs)
        fMeters.DetectResolution(outputs[0], samples);
    // The loudness, loudness range and crest views are fed without checking their switches.
    fLoudness.Process(outputs, samples, channelCount);
    fLoudnessRange.Process(outputs, samples, channelCount);
    fCrest.Process(outputs, samples, channelCount);
}

void MPluginMeterSet::ProcessOutputMeters(const float* const* outputs, int32_t channelCount, int32_t samples) noexcept
{
    if (!Measuring())
        return;
    fStereo.Process(outputs, samples, channelCount);
    // The mid-side view is fed only while its switch is on.
    if (fMidSideOn)
        fMidSide.Process(outputs, samples, channelCount);
}

void MPluginMeterSet::ReportGain(const float* const* gains, int32_t samples, int32_t channelCount) noexcept
{
    if (!Measuring())
        return;
    // The count is clamped here because the host passes it straight through.
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    if (fGainReductionOn)
        fGainReduction.Process(gains, samples, channelCount);
    if (fGainOn)
        fGain.Process(gains, samples, channelCount);
}

void MPluginMeterSet::ReportGainChannel(int32_t channel, const float* samples, int32_t count) noexcept
{
    // A channel without a meter channel has no buffer to take the readings.
    if (!Measuring() || channel < 0 || channel >= kMaxMeterChannels)
        return;
    if (fGainReductionOn)
        fGainReduction.ProcessChannel(channel, samples, count);
    if (fGainOn)
        fGain.ProcessChannel(channel, samples, count);
}

void MPluginMeterSet::ReportLevelDetectorChannel(int32_t channel, const float* samples, int32_t count) noexcept
{
    if (Measuring() && fLevelDetectorOn)
        fLevelDetector.ProcessChannel(channel, samples, count);
}

void MPluginMeterSet::ReportLevelDetector(const float* const* channels, int32_t samples,
                                          int32_t channelCount) noexcept
{
    if (Measuring() && fLevelDetectorOn)
        fLevelDetector.Process(channels, samples, std::clamp(channelCount, int32_t(0), kMaxMeterChannels));
}

void MPluginMeterSet::ProcessUpdate()
{
    fMeters.RefreshMeters();
}

void MPluginMeterSet::Store(XMLStoreContext& context)
{
    fMeters.Store(context);
}

void MPluginMeterSet::EditorClosed()
{
    {
        // Views detach under the processing lock: a block never meets a
        // part pointer that changes under it or a part that is gone.
        MSynchronizerGuard guard(fMeters.GetProcessingLock());
        // Every view detaches whatever its switch says. fMidSide is not among the views
        // ForEachView visits, so it is detached separately.
        ForEachView([](MView& view, bool, const char*, const char*, const char*) { view.Detach(); });
        fMidSide.Detach();
    }
    // The container's own close runs after the lock is released.
    fMeters.EditorClosed();
}

}  // namespace MMeters
