// Blocks on the audio thread while the main thread reconfigures: a held
// set-up lock sends every block down the pass-through, and reconfigurations
// never run inside a block.
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "plugin/MChannelModes.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// The setup lock is held while four blocks run, yet the pass-through must still delay by the
// latency and never call the effect.
TEST(PluginSetupConcurrency, BlocksPassThroughDelayedWhileTheSetupLockIsHeld)
{
    Journal journal;
    FakeAdapter adapter;
    // Latency 70 with an impulse at sample 9: the pass-through output is expected at 79, sample 15
    // of the second 64-sample block.
    FakeEffect plugin(journal, 70);
    Prepare(plugin, adapter, 2, 2);

    SetupHeldElsewhere presetLoad(plugin);

    HostBuffers host(1, 2, 64);
    int32_t found = -1;
    for (int32_t block = 0; block < 4; ++block) {
        // Inputs are cleared each block, so only block 0 carries the impulse.
        host.ClearInputs();
        if (block == 0) {
            host.In(0, 0, 9) = 1.0f;
            host.In(0, 1, 9) = -0.5f;
        }
        // Restores the host's pointer table, which the plug-in may rewrite, before every block.
        host.Repoint();
        plugin.Process(host.inputs, host.outputs, 64, true);
        for (int32_t i = 0; i < 64; ++i) {
            if (std::fabs(host.Out(0, 0, i)) > 1e-6f) {
                // found must still be -1 when an impulse is seen, so a second sample above the
                // threshold anywhere in the run fails.
                EXPECT_EQ(found, -1);
                found = block * 64 + i;
                // The right channel's -0.5 must appear at the same sample as the left impulse,
                // undelayed relative to it.
                EXPECT_FLOAT_EQ(host.Out(0, 1, i), -0.5f);
            }
        }
    }
    presetLoad.Release();
    EXPECT_EQ(found, 9 + 70);
    // The effect itself never ran while the lock was held.
    EXPECT_EQ(journal.processCalls, 0);
}

TEST(PluginSetupConcurrency, EventsOfAPassedThroughBlockComeBeforeNewerOnes)
{
    Journal journal;
    FakeAdapter adapter;
    FakeRegistry registry(journal);
    FakeEffect plugin(journal);
    plugin.SetParameterRegistry(&registry);
    Prepare(plugin, adapter, 2, 2);

    // The setup lock is held only for the first block.
    SetupHeldElsewhere presetLoad(plugin);
    HostBuffers host(1, 2, 128);
    plugin.ScheduleParameterChange(100, 1, 0.2);  // falls in the passed-through block
    plugin.ScheduleParameterChange(300, 2, 0.7);  // 172 samples into the next one
    plugin.Process(host.inputs, host.outputs, 128, true);
    presetLoad.Release();
    // Nothing is applied during the passed-through block; both scheduled changes stay queued.
    EXPECT_TRUE(registry.sets.empty());

    // Scheduled after the release, at offset 50 of the next block.
    plugin.ScheduleParameterChange(50, 1, 0.8);
    HostBuffers next(1, 2, 256);
    plugin.Process(next.inputs, next.outputs, 256, true);
    ASSERT_EQ(registry.sets.size(), 3u);
    // The change whose offset fell in the passed-through block is applied first, at the start of
    // the next block, ahead of 0.8 at 50 and 0.7 at 172.
    EXPECT_EQ(registry.sets[0].value, 0.2);
    EXPECT_EQ(registry.sets[1].value, 0.8);
    EXPECT_EQ(registry.sets[2].value, 0.7);
    EXPECT_EQ(registry.values[1], 0.8);  // the newer change wins
    // Cuts at 50 and 172 split the 256-sample block into 50, 122 and 84; the carried change adds
    // no cut.
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{50, 122, 84}));
}

// A state load or set-up holds all three locks for as long as it takes; a
// block meanwhile returns at once, passing its input through undelayed, or
// staying silent where a delayed pass would have to read the lines being
// rebuilt. (A block that waited would fail the deadline; the locks are let go
// then, so the test never hangs.)
TEST(PluginSetupConcurrency, ABlockNeverWaitsForASetUpHoldingEveryLock)
{
    struct Case {
        int32_t latency;
        bool passesInput;
    };
    // Latency 0 may copy input to output directly; latency 64 would need the delay lines, so that
    // block must be silent.
    const Case cases[] = {{0, true}, {64, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        Journal journal;
        FakeAdapter adapter;
        FakeEffect plugin(journal, c.latency);
        Prepare(plugin, adapter, 2, 2);
        HostBuffers host(1, 2, 128);
        for (int32_t i = 0; i < 128; ++i) {
            host.In(0, 0, i) = float(i + 1);
            host.In(0, 1, i) = -float(i + 1);
            // Outputs prefilled with 99.0, so every sample that stays untouched fails the check.
            host.Out(0, 0, i) = host.Out(0, 1, i) = 99.0f;
        }

        // All three locks are held until Release.
        SetupHeldElsewhere setup(plugin, SetupHeldElsewhere::kAllThree);
        std::atomic<bool> returned{false};
        std::thread audio([&] {
            host.Repoint();
            plugin.Process(host.inputs, host.outputs, 128, true);
            returned = true;
        });
        // Polls every millisecond, giving up after ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read before the release, so a block that only returned once the locks were let go still
        // fails.
        const bool returnedWhileHeld = returned.load();
        // Released before join, so a block that is waiting can finish and the join cannot hang.
        setup.Release();
        audio.join();
        ASSERT_TRUE(returnedWhileHeld);
        EXPECT_EQ(journal.processCalls, 0);
        for (int32_t i = 0; i < 128; ++i) {
            ASSERT_EQ(host.Out(0, 0, i), c.passesInput ? float(i + 1) : 0.0f) << i;
            ASSERT_EQ(host.Out(0, 1, i), c.passesInput ? -float(i + 1) : 0.0f) << i;
        }
    }
}

TEST(PluginSetupConcurrency, ReconfigurationsNeverRunInsideABlock)
{
    class Checking : public FakeEffect {
    public:
        using FakeEffect::FakeEffect;
        using FakeEffect::Process;
        // inBlock is set only while the effect's own Process runs.
        void Process(float** inputs, float** outputs, int32_t samples) override
        {
            inBlock.store(true);
            FakeEffect::Process(inputs, outputs, samples);
            inBlock.store(false);
        }
        void InitProcessing() override
        {
            // Takes the processing lock before looking at inBlock, then reports any overlap with a
            // running block.
            MLockGuard processing(GetProcessingLock());
            if (inBlock.load())
                overlaps.fetch_add(1);
            MAudioPlugin::InitProcessing();
        }
        std::atomic<bool> inBlock{false};
        std::atomic<int> overlaps{0};
    };

    Journal journal;
    FakeAdapter adapter;
    // Latency 16, so the delay lines are rebuilt on every reinitialisation.
    Checking plugin(journal, 16);
    Prepare(plugin, adapter, 2, 2);
    std::atomic<bool> done{false};
    std::thread main([&] {
        for (int32_t i = 0; !done.load(); ++i) {
            {
                // The channel mode is changed under the setup lock, cycling through modes 0 to 5.
                MLockGuard setup(plugin.GetSetupLock());
                plugin.fChannelModeRequested = i % 6;
            }
            // Called outside the setup lock the loop just held.
            plugin.ReinitializeProcessing();
        }
    });
    HostBuffers host(1, 2, 128);
    for (int32_t block = 0; block < 2000; ++block) {
        host.Repoint();
        plugin.Process(host.inputs, host.outputs, 128, true);
        // A torn reconfiguration could leave NaN or infinity in the output; the last sample of
        // each block must stay finite.
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_TRUE(std::isfinite(host.Out(0, c, 127)));
        // Emptied now and then, so 2000 blocks of journal entries do not pile up.
        if (journal.entries.size() > 60000)
            journal.Clear();
    }
    done = true;
    main.join();
    // Across every block and reinitialisation, InitProcessing never found a block in progress.
    EXPECT_EQ(plugin.overlaps.load(), 0);
}

}  // namespace
