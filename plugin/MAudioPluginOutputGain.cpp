// The optimal output gain: the live output measured while the host plays,
// or, for a plug-in without inputs, fifteen seconds rendered offline from
// notes the plug-in sends itself. Main thread; the offline render holds the
// three plug-in locks, so the host's blocks pass through meanwhile.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "dsp/MAGCLevelMatcher.h"
#include "dsp/MAudioFilters.h"
#include "dsp/MSlidingWindow.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginLocksGuard.h"
#include "plugin/MPluginUserInterface.h"

namespace {

constexpr int32_t kOutputGainBlock = 256;
constexpr double kOfflineSeconds = 15.0;
constexpr int32_t kNoteSegments = 6;
constexpr int32_t kFirstNote = 40;
constexpr int32_t kNoteStep = 19;
constexpr double kLoudnessWindowSeconds = 0.05;
constexpr double kTargetLevel = 0.2;
constexpr double kMinimumPeak = 0.0001;
constexpr int32_t kLiveSteps = 40;
constexpr int32_t kLiveStepMilliseconds = 100;
constexpr int32_t kKWeightedChannels = 8;

// Everything the offline render works with, made before its loop.
struct MOfflineRender {
    std::vector<float> buffers;
    float* table[MAudioPlugin::kChannelSlots] = {};
    MKWeightingFilter kWeighting;
    MAudioFilters::FilterState states[kKWeightedChannels][2];
    MSlidingWindow window;
    float squares[kOutputGainBlock] = {};
};

}  // namespace

int64_t MAudioPlugin::GetWholeSampleRate(double rate)
{
    const double whole = std::floor(rate);
    return static_cast<int64_t>(whole) + (rate - whole >= 0.5 ? 1 : 0);
}

double MAudioPlugin::GetMeasuredOutputGain() const noexcept
{
    return fOutputGainAnalyser ? fOutputGainAnalyser->gain : 0.0;
}

void MAudioPlugin::ComputeOptimalOutputGain()
{
    MPluginUserInterface& ui = MGetPluginUserInterface();
    const bool live = fInputChannelNames.GetCount() > 0;
    // An earlier measurement that was cancelled is still running: its result.
    if (fOutputGainMeasurementRequested && live) {
        double gain = GetMeasuredOutputGain();
        ApplyOutputGain(&gain);
        return;
    }
    MPluginWaitCursor cursor;
    if (live) {
        const std::unique_ptr<MPluginProgress> progress =
            ui.OpenProgress(*this, MTranslateMessage(MString("Computing optimal output gain using AGC")), 0,
                            kLiveSteps);
        fOutputGainMeasurementRequested = 1;
        InitProcessing();
        for (int32_t step = 1; step <= kLiveSteps; ++step) {
            progress->CheckCancelled();
            progress->SetProgress(step);
            ui.Sleep(kLiveStepMilliseconds);
        }
        double gain = GetMeasuredOutputGain();
        ApplyOutputGain(&gain);
        fOutputGainMeasurementRequested = 0;
        InitProcessing();
        fInterpolationRestart = 1;
        return;
    }

    MPluginLocksGuard locks(*this);
    const MOfflineRenderScope offline(fRenderingOffline);
    ReinitializeProcessing();
    const int32_t buses = GetOutputBusCount();
    const int32_t channels = fHostOutputChannelsPerBus;
    const int64_t length = GetWholeSampleRate(processingSampleRate) * static_cast<int64_t>(kOfflineSeconds);
    if (buses > 0 && channels > 0 && length >= kOutputGainBlock) {
        auto render = std::make_unique<MOfflineRender>();
        render->buffers.assign(static_cast<size_t>(buses) * channels * kOutputGainBlock, 0.0f);
        for (int32_t b = 0; b < buses && b < kMaxBuses; ++b) {
            for (int32_t c = 0; c < channels; ++c)
                render->table[kSlotsPerBus * b + c] =
                    render->buffers.data() + (static_cast<size_t>(b) * channels + c) * kOutputGainBlock;
        }
        InitSlidingWindow(render->window, std::max(1.0, std::trunc(processingSampleRate * kLoudnessWindowSeconds)));
        InitKWeightingFilter(render->kWeighting, processingSampleRate);

        const int64_t segment = std::max<int64_t>(1, length / (kOutputGainBlock * kNoteSegments));
        const int64_t blocks = length / kOutputGainBlock;
        const int32_t weighted = std::min(channels, kKWeightedChannels);
        const float inverseChannels = 1.0f / static_cast<float>(channels);
        MMIDINoteEvent note;
        note.velocity = 1.0;
        double peak = 0;
        for (int64_t k = 0; k < blocks; ++k) {
            if (k % segment == 0 && k / segment < kNoteSegments) {
                const int64_t j = k / segment;
                if (j % 2 == 0) {
                    note.note = static_cast<uint8_t>(kFirstNote + kNoteStep * (j / 2));
                    note.kind = MMIDINoteEvent::kNoteOn;
                } else {
                    note.kind = MMIDINoteEvent::kNoteOff;
                }
                MMIDINoteEvent event = note;
                ProcessNote(event, true);
            }
            ProcessSubBlocks(nullptr, render->table, kOutputGainBlock);
            for (int32_t c = 0; c < weighted; ++c) {
                float* channel = render->table[c];
                MAudioFilters::RunFilterSection(render->states[c][0], render->kWeighting.sections[0], channel,
                                                channel, kOutputGainBlock);
                MAudioFilters::RunFilterSection(render->states[c][1], render->kWeighting.sections[1], channel,
                                                channel, kOutputGainBlock);
                for (int32_t i = 0; i < kOutputGainBlock; ++i) {
                    const float square = channel[i] * channel[i];
                    render->squares[i] = c == 0 ? square : render->squares[i] + square;
                }
            }
            for (float& square : render->squares)
                square *= inverseChannels;
            PushSlidingWindow(render->window, render->squares, kOutputGainBlock);
            const double meanSquare = std::max(0.0, render->window.GetMean());
            peak = std::max(peak, std::sqrt(meanSquare));
        }
        if (peak > kMinimumPeak) {
            double gain = kTargetLevel / peak;
            ApplyOutputGain(&gain);
        }
    }
    ReinitializeProcessing();
}
