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
constexpr double kOutputGainOfflineSeconds = 15.0;
constexpr int32_t kOutputGainNoteSegments = 6;
constexpr int32_t kOutputGainFirstNote = 40;
constexpr int32_t kOutputGainNoteStep = 19;
// A 50 ms window: at 48000 Hz, trunc(2400) gives a window of 2400 samples.
constexpr double kOutputGainWindowSeconds = 0.05;
// The gain maps the loudest window's RMS to 0.2; a peak of 0.05 gives a gain of 4.
constexpr double kOutputGainTargetLevel = 0.2;
// At or below this peak no gain is applied, so near-silence does not produce a huge gain.
constexpr double kOutputGainMinimumPeak = 0.0001;
// 40 steps of 100 ms: the live measurement waits about 4 seconds.
constexpr int32_t kOutputGainLiveSteps = 40;
constexpr int32_t kOutputGainLiveStepMilliseconds = 100;
// Only the first eight channels are weighted and measured; this also sizes the filter states.
constexpr int32_t kOutputGainWeightedChannels = 8;

// Everything the offline render works with, made before its loop.
struct MOutputGainRender {
    std::vector<float> buffers;
    float* table[MAudioPlugin::kChannelSlots] = {};
    MKWeightingFilter kWeighting;
    MAudioFilters::FilterState states[kOutputGainWeightedChannels][2];
    MSlidingWindow window;
    float squares[kOutputGainBlock] = {};
};

}  // namespace

int64_t MAudioPlugin::GetWholeSampleRate(double rate)
{
    const double whole = std::floor(rate);
    // Rounds half up: 44100.0 gives 44100 and 22050.5 gives 22051.
    return static_cast<int64_t>(whole) + (rate - whole >= 0.5 ? 1 : 0);
}

double MAudioPlugin::GetMeasuredOutputGain() const noexcept
{
    // 0 when no analyser exists.
    return fOutputGainAnalyser ? fOutputGainAnalyser->gain : 0.0;
}

void MAudioPlugin::ComputeOptimalOutputGain()
{
    MPluginUserInterface& ui = MGetPluginUserInterface();
    // Plug-ins with inputs are measured from the host's own playback.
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
                            kOutputGainLiveSteps);
        // Set while the host plays through the wait. A cancel throws out of the loop and leaves it
        // at 1, so the next call takes the shortcut above and applies what the analyser has
        // measured since.
        fOutputGainMeasurementRequested = 1;
        InitProcessing();
        for (int32_t step = 1; step <= kOutputGainLiveSteps; ++step) {
            progress->CheckCancelled();
            progress->SetProgress(step);
            ui.Sleep(kOutputGainLiveStepMilliseconds);
        }
        double gain = GetMeasuredOutputGain();
        ApplyOutputGain(&gain);
        fOutputGainMeasurementRequested = 0;
        InitProcessing();
        // The smoothing records start again from the values read next.
        fInterpolationRestart = 1;
        return;
    }

    MPluginLocksGuard locks(*this);
    const MOfflineRenderScope offline(fRenderingOffline);
    ReinitializeProcessing();
    const int32_t buses = GetOutputBusCount();
    const int32_t channels = fHostOutputChannelsPerBus;
    // 15 seconds at the processing rate, for example 720000 samples at 48000 Hz.
    const int64_t length = GetWholeSampleRate(processingSampleRate) * static_cast<int64_t>(kOutputGainOfflineSeconds);
    // Without an output channel or a whole block, nothing is rendered and processing is only
    // reinitialised.
    if (buses > 0 && channels > 0 && length >= kOutputGainBlock) {
        auto render = std::make_unique<MOutputGainRender>();
        render->buffers.assign(static_cast<size_t>(buses) * channels * kOutputGainBlock, 0.0f);
        // Buses past kMaxBuses get buffer room but no table slot.
        for (int32_t b = 0; b < buses && b < kMaxBuses; ++b) {
            for (int32_t c = 0; c < channels; ++c)
                render->table[kSlotsPerBus * b + c] =
                    render->buffers.data() + (static_cast<size_t>(b) * channels + c) * kOutputGainBlock;
        }
        InitSlidingWindow(render->window, std::max(1.0, std::trunc(processingSampleRate * kOutputGainWindowSeconds)));
        InitKWeightingFilter(render->kWeighting, processingSampleRate);

        // Blocks per note segment: 720000 / (256 * 6) gives 468, so notes change at blocks 0, 468,
        // ..., 2340 out of 2812.
        const int64_t segment = std::max<int64_t>(1, length / (kOutputGainBlock * kOutputGainNoteSegments));
        const int64_t blocks = length / kOutputGainBlock;
        const int32_t weighted = std::min(channels, kOutputGainWeightedChannels);
        const float inverseChannels = 1.0f / static_cast<float>(channels);
        MMIDINoteEvent note;
        note.velocity = 1.0;
        double peak = 0;
        for (int64_t k = 0; k < blocks; ++k) {
            // Six changes in all: even segments start a note and odd ones stop it. Blocks after
            // the last segment play no new note.
            if (k % segment == 0 && k / segment < kOutputGainNoteSegments) {
                const int64_t j = k / segment;
                if (j % 2 == 0) {
                    // Notes 40, 59 and 78 for segments 0, 2 and 4.
                    note.note = static_cast<uint8_t>(kOutputGainFirstNote + kOutputGainNoteStep * (j / 2));
                    note.kind = MMIDINoteEvent::kNoteOn;
                } else {
                    note.kind = MMIDINoteEvent::kNoteOff;
                }
                MMIDINoteEvent event = note;
                ProcessNote(event, true);
            }
            // Rendered without inputs into the table, which the weighting then overwrites in
            // place.
            ProcessSubBlocks(nullptr, render->table, kOutputGainBlock);
            for (int32_t c = 0; c < weighted; ++c) {
                float* channel = render->table[c];
                // The two K-weighting sections run in place; each channel keeps its own filter
                // state across blocks.
                MAudioFilters::RunFilterSection(render->states[c][0], render->kWeighting.sections[0], channel,
                                                channel, kOutputGainBlock);
                MAudioFilters::RunFilterSection(render->states[c][1], render->kWeighting.sections[1], channel,
                                                channel, kOutputGainBlock);
                for (int32_t i = 0; i < kOutputGainBlock; ++i) {
                    const float square = channel[i] * channel[i];
                    // The first channel starts the sum and each further channel adds to it.
                    render->squares[i] = c == 0 ? square : render->squares[i] + square;
                }
            }
            for (float& square : render->squares)
                square *= inverseChannels;
            PushSlidingWindow(render->window, render->squares, kOutputGainBlock);
            // max with 0 keeps the square root defined if the mean comes out slightly negative.
            const double meanSquare = std::max(0.0, render->window.GetMean());
            // The peak is the loudest window's RMS over the whole render.
            peak = std::max(peak, std::sqrt(meanSquare));
        }
        if (peak > kOutputGainMinimumPeak) {
            double gain = kOutputGainTargetLevel / peak;
            ApplyOutputGain(&gain);
        }
    }
    // Reinitialised again, so the host's later blocks do not continue from the rendered notes.
    ReinitializeProcessing();
}
