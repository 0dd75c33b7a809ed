// The benchmark: 30 seconds of noise through the plug-in's own block body on
// a worker thread that holds the three plug-in locks (the host's blocks pass
// through meanwhile); the main thread polls once a second and then shows the
// figures.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringFormatter.h"
#include "core/MThread.h"
#include "core/MTranslate.h"
#include "platform/system/System.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginLocksGuard.h"
#include "plugin/MPluginUserInterface.h"

namespace {

// Samples per block: 30 seconds at 48000 Hz are 1440000 samples, which makes 5625 blocks.
constexpr int32_t kBenchmarkBlock = 256;
constexpr int32_t kBenchmarkSeconds = 30;
constexpr int32_t kBenchmarkPollMilliseconds = 1000;

// Arguments: {0} is the stream length (30), {1} the measured seconds, {2} seconds * 100 / 30 as
// the share of real time, and {3} 30 / seconds as the instance count. Example: 3 seconds gives 10%
// and 10 instances.
const char* const kBenchmarkResultsPattern =
    "Audio stream length: <l1>{0.2} seconds</l1><p><p>Processing time: <l1>{1.2} seconds</l1><p><p>Single core "
    "CPU usage: <l1>{2.2}%</l1><p><p>Single core can run: <l1>{3.1} instances</l1><p><p>The presented results are "
    "performing processing in the main thread, so the results in your host may be different depending on "
    "multithreading settings. The results are also affected by your current project settings, background "
    "applications etc. The benchmark does NOT take into account multi-core capabilities of your system as these are "
    "controlled solely by the host.";

const char* const kBenchmarkFailed = "The benchmark could not process any audio.";

class MBenchmarkThread final : public MThread {
public:
    explicit MBenchmarkThread(MAudioPlugin& plugin) : fPlugin(plugin) {}
    // Stopping and joining here is what lets PerformBenchmark drop the thread object only after
    // BenchmarkWorker has finished with the plug-in.
    ~MBenchmarkThread() override { StopAndJoin(); }
    int32_t Run() override
    {
        fPlugin.BenchmarkWorker();
        return 1;
    }

private:
    MAudioPlugin& fPlugin;
};

}  // namespace

MString MAudioPlugin::FormatBenchmarkResults(double seconds)
{
    return MStringFormatter::Format(MString(kBenchmarkResultsPattern), kBenchmarkSeconds, seconds,
                                    seconds * 100.0 / kBenchmarkSeconds, kBenchmarkSeconds / seconds);
}

double MAudioPlugin::BenchmarkWorker()
{
    // Reset first, so a run that cannot take the locks reports zero blocks and a time of -1, which
    // PerformBenchmark shows as a failure.
    fBenchmarkBlocks = 0;
    std::unique_ptr<MPluginLocksGuard> locks;
    try {
        locks = std::make_unique<MPluginLocksGuard>(*this);
    } catch (const MException&) {
        fBenchmarkTime = -1;
        return -1;
    }
    const MOfflineRenderScope offline(fRenderingOffline);
    // Reinitialised before and after the run, so the noise starts from reset processing state and
    // the host's later blocks do not continue from it.
    ReinitializeProcessing();

    // Clamped to kMaxBuses, the number of bus rows the channel tables have.
    const int32_t inputBuses = std::min(GetInputBusCount(), int32_t(kMaxBuses));
    const int32_t outputBuses = std::min(GetOutputBusCount(), int32_t(kMaxBuses));
    const int32_t inputChannels = fHostInputChannelsPerBus;
    const int32_t outputChannels = fHostOutputChannelsPerBus;
    // One contiguous buffer per direction: channel c of bus b starts at (b * channels + c) * 256.
    // max with 0 keeps the size from going negative.
    std::vector<float> inputBuffers(static_cast<size_t>(std::max(inputBuses * inputChannels, 0)) * kBenchmarkBlock);
    std::vector<float> outputBuffers(static_cast<size_t>(std::max(outputBuses * outputChannels, 0)) *
                                     kBenchmarkBlock);
    float* inputTable[kChannelSlots] = {};
    float* outputTable[kChannelSlots] = {};
    for (int32_t b = 0; b < inputBuses; ++b) {
        for (int32_t c = 0; c < inputChannels; ++c) {
            float* channel = inputBuffers.data() + (static_cast<size_t>(b) * inputChannels + c) * kBenchmarkBlock;
            // The table slot is kSlotsPerBus * b + c; slots that are not filled stay null.
            inputTable[kSlotsPerBus * b + c] = channel;
            for (int32_t i = 0; i < kBenchmarkBlock; ++i) {
                const uint32_t seed = MRandom::Next();
                // Bits 16 to 30 give 0..32767, and (x - 16383) / 16384 maps 0 to about -0.99994
                // and 32767 to 1.0. The block is filled once and then processed over and over.
                channel[i] = (static_cast<float>((seed >> 16) & 0x7fff) - 16383.0f) / 16384.0f;
            }
        }
    }
    for (int32_t b = 0; b < outputBuses; ++b) {
        for (int32_t c = 0; c < outputChannels; ++c)
            outputTable[kSlotsPerBus * b + c] =
                outputBuffers.data() + (static_cast<size_t>(b) * outputChannels + c) * kBenchmarkBlock;
    }
    // A plug-in without input channels gets one note on (note 40, full velocity), so that it has
    // something to render.
    if (fInputChannelNames.GetCount() == 0) {
        MMIDINoteEvent note;
        note.note = 40;
        note.kind = MMIDINoteEvent::kNoteOn;
        note.velocity = 1.0;
        ProcessNote(note, true);
    }

    // Length in samples from the rounded host rate; the remainder below one whole block is not
    // processed.
    const int64_t length = GetWholeSampleRate(fHostSampleRate) * kBenchmarkSeconds;
    const int64_t blocks = length / kBenchmarkBlock;
    // Null inputs when there is no input bus.
    float** inputs = inputBuses > 0 ? inputTable : nullptr;
    const double start = CFAbsoluteTimeGetCurrent();
    for (int64_t k = 0; k < blocks; ++k) {
        ProcessOfflineBlock(inputs, outputTable, kBenchmarkBlock);
        // Relaxed stores suffice: the main thread reads these only for the progress bar and the
        // final block check. Progress reaches (blocks - 1) / blocks, not 1.
        fBenchmarkBlocks.store(static_cast<int32_t>(k + 1), std::memory_order_relaxed);
        fBenchmarkProgress.store(static_cast<double>(k) / static_cast<double>(blocks), std::memory_order_relaxed);
    }
    const double seconds = CFAbsoluteTimeGetCurrent() - start;
    fBenchmarkTime = seconds;
    ReinitializeProcessing();
    return seconds;
}

void MAudioPlugin::PerformBenchmark()
{
    MPluginUserInterface& ui = MGetPluginUserInterface();
    // Reset before the thread starts, so no figure from a previous run is shown.
    fBenchmarkTime = -1;
    fBenchmarkProgress = 0;
    fBenchmarkBlocks = 0;
    try {
        std::unique_ptr<MThread> thread;
        {
            MPluginWaitCursor cursor;
            const std::unique_ptr<MPluginProgress> progress =
                ui.OpenProgress(*this, MTranslateMessage(MString("Performing benchmark")), 0, 1);
            thread = std::make_unique<MBenchmarkThread>(*this);
            thread->Start();
            thread->Resume();
            // Polled once a second; the progress shown is the fraction of blocks the worker has
            // done.
            while (thread->GetState() == MThread::kNotFinished) {
                ui.Sleep(kBenchmarkPollMilliseconds);
                progress->SetProgress(fBenchmarkProgress.load());
            }
            // Cancelling leaves the loop by the exception: the worker still
            // ends its run before the thread object goes.
            thread.reset();
        }
        const double seconds = fBenchmarkTime.load();
        // A run that failed, or one too short for a single block, has no
        // figures worth showing.
        if (seconds < 0 || fBenchmarkBlocks.load() == 0 || !(seconds > 0)) {
            ui.ShowError(*this, MTranslateMessage(MString(kBenchmarkFailed)));
            return;
        }
        ui.ShowInformation(*this, FormatBenchmarkResults(seconds), MTranslateMessage(MString("Benchmark results")));
    } catch (const MException& exception) {
        // Errors are shown as their message, including the exception that cancelling the progress
        // raises.
        ui.ShowError(*this, exception.GetMessage());
    }
}
