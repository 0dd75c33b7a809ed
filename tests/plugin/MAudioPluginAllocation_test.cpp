// The block road allocates nothing once its buffers have reached the block
// size: every allocation of the test thread is counted through a replaced
// operator new and an interposed realloc (through which every growable
// array of the framework takes its memory).
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "plugin/MAudioPluginParameters.h"
#include "plugin/MAutomationAdapter.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/PluginTestSupport.h"

#include "tests/support/AllocationCounter.h"

using namespace plugin_test;

namespace {

struct Scenario {
    const char* name;
    int32_t mode;
    bool bypass;
    bool replacing;
    int32_t surroundChannels;  // 0: stereo
};

const Scenario scenarios[] = {
    {"normal", kChannelModeLeftRight, false, true, 0},
    {"bypass", kChannelModeLeftRight, true, true, 0},
    {"mid", kChannelModeMid, false, true, 0},
    {"side and zero mid", kChannelModeSideZeroMid, false, true, 0},
    {"accumulating", kChannelModeLeftRight, false, false, 0},
    {"surround, 6 of 8", kChannelModeSurround, false, true, 8},
};

TEST(AudioThreadAllocation, NoneAfterTheFirstBlock)
{
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Journal journal;
        FakeAdapter adapter;
        FakeRegistry registry(journal);
        const int32_t channels = s.surroundChannels > 0 ? s.surroundChannels : 2;
        FakeEffect plugin(journal, 48, 1, channels);
        plugin.SetParameterRegistry(&registry);
        plugin.fChannelModeRequested = s.mode;
        plugin.fSurroundEnabledRequested[3] = 0;
        plugin.fSurroundEnabledRequested[6] = 0;
        Prepare(plugin, adapter, channels, channels);
        plugin.SetBypass(s.bypass ? 1 : 0);
        HostBuffers host(1, channels, 512);

        const auto block = [&](int32_t round) {
            for (int32_t e = 0; e < 16; ++e) {
                plugin.ScheduleParameterChange(e * 31 + 1, e % 8, (round % 7) / 7.0);
                plugin.ScheduleMIDIEvent(e * 29 + 2, MMIDIEvent{0x90, static_cast<uint8_t>(e), 100, 0, 0});
                plugin.ScheduleMIDIEvent(e * 29 + 3, MMIDIEvent{0x80, static_cast<uint8_t>(e), 0, 0, 0});
            }
            host.Repoint();
            plugin.Process(host.inputs, host.outputs, 512, s.replacing);
        };
        block(0);
        journal.Clear();
        AllocationCounter counter;
        for (int32_t round = 1; round < 40; ++round)
            block(round);
        EXPECT_EQ(counter.Count(), 0);
    }
}

TEST(AudioThreadAllocation, NoneOnTheBusyPath)
{
    Journal journal;
    FakeAdapter adapter;
    FakeEffect plugin(journal, 48);
    Prepare(plugin, adapter, 2, 2);
    HostBuffers host(1, 2, 256);
    plugin.Process(host.inputs, host.outputs, 256, true);

    SetupHeldElsewhere setup(plugin);
    {
        AllocationCounter counter;
        for (int32_t round = 0; round < 10; ++round) {
            host.Repoint();
            plugin.Process(host.inputs, host.outputs, 256, true);
        }
        EXPECT_EQ(counter.Count(), 0);
    }
    setup.Release();
    EXPECT_EQ(journal.processCalls, 1);  // only the block before the lock was taken
}

// The maker's plug-in class makes its settings slots and the plug-in object
// its factory presets in their constructors: any allocation that fails there
// leaves nothing behind.
TEST(ConstructionFailure, NoBlockOutlivesAFailedConstruction)
{
    const FailureSweep sweep = SweepAllocationFailures([] { MVantrelAudioEffectPlugin plugin; });
    EXPECT_GT(sweep.failedRuns, MVantrelAudioEffectPlugin::kSlotCount);
    EXPECT_EQ(sweep.leakingRun, 0) << sweep.heldBlocks << " blocks held";
}

TEST(AudioThreadAllocation, TheCounterSeesAllocations)
{
    AllocationCounter counter;
    MSampleBuffer buffer;
    buffer.Ensure(100, true);
    EXPECT_GT(counter.Count(), 0);
}

}  // namespace

namespace {

// An instrument whose blocks count the allocations of the render between
// its first and its last block.
class AllocationCountingInstrument : public FakeEffect {
public:
    explicit AllocationCountingInstrument(Journal& journal) : FakeEffect(journal, 0, 1, 2, false) {}
    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        FakeEffect::Process(inputs, outputs, samples);
        if (!counter)
            counter.emplace();
        allocations = counter->Count();
    }
    std::optional<AllocationCounter> counter;
    int allocations = -1;
};

}  // namespace

TEST(AudioThreadAllocation, NoneInTheOfflineOutputGainRender)
{
    Journal journal;
    FakeAdapter adapter;
    AllocationCountingInstrument plugin(journal);
    Prepare(plugin, adapter, 0, 2);
    plugin.ComputeOptimalOutputGain();
    ASSERT_GE(plugin.allocations, 0) << "the render ran";
    EXPECT_EQ(plugin.allocations, 0);
    plugin.counter.reset();
}

namespace {

struct RefreshCounting : MAutomationAdapter {
    int refreshes = 0;
    void UpdateEditor() override { ++refreshes; }
};

} // namespace

// Queuing editor refreshes (the host's parameter changes do it on the audio
// thread) and the editor timer's drain allocate nothing once the adapters
// are numbered, whether the refresh lock is free or held by another thread;
// every queued adapter is refreshed once.
TEST(AudioThreadAllocation, NoneWhenQueuingOrDrainingEditorRefreshes)
{
    constexpr int kAdapters = 12;
    MAudioPluginParameters parameters;
    std::vector<RefreshCounting> adapters(kAdapters);
    for (RefreshCounting& adapter : adapters) {
        adapter.fOwned = 0;
        parameters.AddAutomationAdapter(&adapter);
    }
    parameters.InitializeAutomationAdapters();
    for (const bool lockHeld : {false, true}) {
        SCOPED_TRACE(lockHeld ? "refresh lock held elsewhere" : "refresh lock free");
        for (RefreshCounting& adapter : adapters)
            adapter.refreshes = 0;
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::thread holder;
        if (lockHeld) {
            // Let go after a while in any case: a queuing that waits for it
            // fails on its time instead of hanging.
            holder = std::thread([&] {
                MLockGuard guard(parameters.GetRefreshLock());
                held = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!release && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            });
            while (!held)
                std::this_thread::yield();
        }
        int queuing;
        const auto start = std::chrono::steady_clock::now();
        {
            AllocationCounter counter;
            for (int round = 0; round < 3; ++round)
                for (RefreshCounting& adapter : adapters)
                    parameters.NeedUpdateEditor(&adapter);
            queuing = counter.Count();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "queuing waited for the lock";
        release = true;
        if (holder.joinable())
            holder.join();
        int draining;
        {
            AllocationCounter counter;
            parameters.OnEditorTimer();
            parameters.OnEditorTimer();
            draining = counter.Count();
        }
        EXPECT_EQ(queuing, 0);
        EXPECT_EQ(draining, 0);
        for (const RefreshCounting& adapter : adapters)
            EXPECT_EQ(adapter.refreshes, 1);
    }
}
