// The meter set with a real audio thread that try-locks the processing lock
// per block, as the plug-in's block body does, while the main thread zooms,
// resizes, refreshes, switches mode and closes and reopens the editor.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "core/MSynchronizer.h"
#include "meters/MPluginMeterSet.h"
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime calls realloc while it starts a thread, where the
// counter's interposed realloc cannot run; counting is the other builds'
// check, the races this one's.
namespace {
struct AllocationCounter {
    int Count() const { return 0; }
};
}  // namespace
#else
#include "tests/support/AllocationCounter.h"
#endif

using namespace MMeters;

TEST(PluginMeterSetThreads, AudioThreadNeverAllocatesOrMeetsAFreedPart)
{
    MLock processing;
    MPluginMeterSet set;
    for (MRelaxed<bool>* on : {&set.fInputOn, &set.fSideChainOn, &set.fOutputOn, &set.fMidSideOn,
                               &set.fGainReductionOn, &set.fGainOn, &set.fLevelDetectorOn, &set.fSaturationOn})
        *on = true;
    set.InitProcessing(2, 44100, &processing);
    set.BuildPanel(nullptr, 0);

    std::atomic<bool> done{false};
    std::atomic<int> allocations{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 random(3);
        std::uniform_int_distribution<int32_t> size(1, 64);
        std::vector<float> left(256, 0.7f);
        std::vector<float> right(256, -0.3f);
        const float* channels[2] = {left.data(), right.data()};
        while (blocks.load() < 10000 && !done.load()) {
            const int32_t n = size(random);
            if (processing.Lock(0) != MSynchronizer::kAcquired)
                continue;
            {
                AllocationCounter counter;
                set.ProcessInputs(channels, channels, 2, n);
                set.FinishBlockProcessing(channels, 2, n);
                set.ProcessOutputMeters(channels, 2, n);
                set.ReportGain(channels, n, 2);
                set.ReportLevelDetector(channels, n, 2);
                allocations += counter.Count();
            }
            processing.Unlock();
            ++blocks;
        }
    });
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> width(1, 300);
    double seconds = 1e-6;
    for (int step = 0; blocks.load() < 10000; ++step) {
        seconds = seconds >= 1.0 ? 1e-6 : seconds * 8;
        set.fMeters.SetSecondsPerPixel(seconds);
        set.fMeters.UpdateGraphs(width(random));
        set.ProcessUpdate();
        if (step % 7 == 0) {
            set.fMeters.fMode = !set.fMeters.fMode;
            set.fMeters.ApplyMode();
        }
        if (step % 13 == 0) {
            set.EditorClosed();
            set.BuildPanel(nullptr, 0);
        }
        std::this_thread::yield();
    }
    done = true;
    audio.join();
    EXPECT_EQ(allocations.load(), 0);
    set.EditorClosed();
}

// The input queues between the threads: the main thread changes the latency
// under the processing lock, as the plug-in's set-up does, and closes and
// reopens the editor, while the audio thread passes blocks of up to three
// slices through the queues.
TEST(PluginMeterSetThreads, InputQueuesFollowTheLatencyWhileBlocksRun)
{
    MLock processing;
    MPluginMeterSet set;
    set.fSideChainOn = true;
    set.InitProcessing(2, 44100, &processing);
    set.SetInputDelay(100);
    set.BuildPanel(nullptr, 0);

    std::atomic<int> allocations{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> size(1, 3000);
        std::vector<float> left(3000, 0.7f);
        std::vector<float> right(3000, -0.3f);
        const float* channels[2] = {left.data(), right.data()};
        while (blocks.load() < 3000) {
            const int32_t n = size(random);
            if (processing.Lock(0) != MSynchronizer::kAcquired)
                continue;
            {
                AllocationCounter counter;
                set.ProcessInputs(channels, channels, 2, n);
                allocations += counter.Count();
            }
            processing.Unlock();
            ++blocks;
        }
    });
    std::mt19937 random(9);
    std::uniform_int_distribution<int32_t> latency(0, 6000);
    for (int step = 0; blocks.load() < 3000; ++step) {
        {
            MSynchronizerGuard guard(&processing);
            set.SetInputDelay(latency(random));
        }
        if (step % 5 == 0) {
            set.EditorClosed();
            set.BuildPanel(nullptr, 0);
        }
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_EQ(allocations.load(), 0);
    // Past the last delay every channel reads its own level.
    set.SetInputDelay(10);
    std::vector<float> left(64, 0.7f), right(64, -0.3f);
    const float* channels[2] = {left.data(), right.data()};
    set.ProcessInputs(channels, channels, 2, 64);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(0), 0.7, 1e-6);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(1), 0.3, 1e-6);
    set.EditorClosed();
}
