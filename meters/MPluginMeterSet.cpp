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
    EditorClosed();
}

template <class Action>
void MPluginMeterSet::ForEachView(Action action)
{
    action(fInput, fInputOn.Get(), "In", "Input", "Global,Peak meter");
    action(fSideChain, fSideChainOn.Get(), "Side", "Side-chain", "Global,Peak meter");
    action(fOutput, fOutputOn.Get(), "Out", "Output", "Global,Peak meter");
    action(fGainReduction, fGainReductionOn.Get(), "R", "Gain reduction", "Global,Gain reduction");
    action(fGain, fGainOn.Get(), "G", "Gain", "Global,Gain");
    action(fLevelDetector, fLevelDetectorOn.Get(), "Level detector ", "", "Global,Level detector");
    action(fSaturation, fSaturationOn.Get(), "S", "Saturation", "Global");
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
    fChannelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    fSampleRate = sampleRate;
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
            view.Create(name, *title ? MString(title) : MString(name));
            view.Register(fMeters);
            view.SetHelp(help);
            // The peak scale stands beside the input bars.
            if (&view == &fInput)
                fMeters.AddDecibelAxis(-80.0, 0.0, 10);
        });
        if (fMidSideOn)
            CreateCompoundView(fMidSide, fMeters, "M", "S", "Output Mid", "Output Side");
        if (fGainOn && fGain.fSource) {
            fGain.fSource->low = fGainRangeLow;
            fGain.fSource->high = fGainRangeHigh;
            fGain.fSource->fInitialValue =
                static_cast<float>((0.0 - fGainRangeLow) / (fGainRangeHigh - fGainRangeLow));
        }
        fMidSide.SetHelp("Global,Stereo");
        // What the queues held when the last editor closed is not shown.
        fInputQueues.Clear();
    }
    fMeters.GUICreated();
}

void MPluginMeterSet::ProcessInputs(const float* const* inputs, const float* const* sideChains, int32_t channelCount,
                                    int32_t samples) noexcept
{
    if (!Measuring())
        return;
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    if (fInputQueues.GetDelay() == 0) {
        FeedInputViews(inputs, sideChains, channelCount, samples);
        return;
    }
    // Through the queues a slice at a time, so that any block fits their room.
    for (int32_t done = 0; done < samples; done += MMeterInputQueues::kSlice) {
        const int32_t count = std::min(samples - done, MMeterInputQueues::kSlice);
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
    if (!fOutputOn)
        fTruePeak.Process(inputs, samples, channelCount);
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
    if (fOutputOn && outputs)
        fMeters.DetectResolution(outputs[0], samples);
    fLoudness.Process(outputs, samples, channelCount);
    fLoudnessRange.Process(outputs, samples, channelCount);
    fCrest.Process(outputs, samples, channelCount);
}

void MPluginMeterSet::ProcessOutputMeters(const float* const* outputs, int32_t channelCount, int32_t samples) noexcept
{
    if (!Measuring())
        return;
    fStereo.Process(outputs, samples, channelCount);
    if (fMidSideOn)
        fMidSide.Process(outputs, samples, channelCount);
}

void MPluginMeterSet::ReportGain(const float* const* gains, int32_t samples, int32_t channelCount) noexcept
{
    if (!Measuring())
        return;
    channelCount = std::clamp(channelCount, int32_t(0), kMaxMeterChannels);
    if (fGainReductionOn)
        fGainReduction.Process(gains, samples, channelCount);
    if (fGainOn)
        fGain.Process(gains, samples, channelCount);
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
        ForEachView([](MView& view, bool, const char*, const char*, const char*) { view.Detach(); });
        fMidSide.Detach();
    }
    fMeters.EditorClosed();
}

}  // namespace MMeters
