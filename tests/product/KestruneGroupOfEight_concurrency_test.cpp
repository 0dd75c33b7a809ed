// Eight members of a group, each behind its plug-in object and on its own
// audio thread, while "Analyse" runs on the main thread: no block takes
// memory, none waits for the group lock, and every delay is found. Also run
// under ThreadSanitizer.
#include "product/KestruneAudioEffectPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/product/KestruneTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Eight members of a group, each behind its plug-in object, the host having
// announced blocks of 8192 frames.
class KestruneGroupOfEight : public DataFoldersTest {
protected:
    static constexpr int32_t kCount = 8;
    static constexpr int32_t kBlock = 8192;
    static constexpr double kRate = 8000.0;
    static constexpr int32_t kGroupR = 17;
    // Member t hears the source 3 t samples late; member 5 inverted.
    static constexpr int32_t kInvertedMember = 5;

    void SetUp() override
    {
        DataFoldersTest::SetUp();
        for (int32_t t = 0; t < kCount; ++t) {
            kestrune_test::PreparedPlugin prepared =
                kestrune_test::MakePreparedPlugin(&adapter, 2, kRate, kGroupR, kBlock);
            plugins[t] = std::move(prepared.plugin);
            effects[t] = prepared.effect;
        }
        effects[0]->fMainTrack = true;
    }

    plugin_test::FakeAdapter adapter;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugins[kCount];
    KestruneAudioEffectPlugin* effects[kCount] = {};
};

bool HoldsTheGroupLock()
{
    return MTrackAlignmentTrack::GetGlobalLock().GetLockCount() > 0;
}

// Arming through the product's own command: the recordings of every member
// and channel are made before the group lock, which the members' blocks
// take, and only swapped in under it.
TEST_F(KestruneGroupOfEight, ArmingTakesNoMemoryWhileItHoldsTheGroupLock)
{
    int allocations = -1;
    {
        AllocationCounter counter(&HoldsTheGroupLock);
        EXPECT_EQ(effects[3]->HandleCode20(KestruneAudioEffectPlugin::kCommandArmAnalysis, 0), 1);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const size_t size = size_t(MTrackAlignmentTrack::GetRecordingSize(kRate));
    for (int32_t t = 0; t < kCount; ++t) {
        EXPECT_FALSE(effects[t]->IsAnalysisDone()) << t;
        const MTrackAlignmentTrack::MStepState& step = effects[t]->fStep.Get(global);
        EXPECT_EQ(step.recordingChannels, 2) << t;
        EXPECT_EQ(step.recording[1].size(), size) << t;
    }
}

thread_local bool tInBlock = false;

bool InBlock()
{
    return tInBlock;
}

// What the members' audio threads did while the main thread worked.
struct PlayedBlocks {
    int allocations = -1;
    // Rounds of blocks: every member played one per round.
    std::atomic<int64_t> rounds{0};
    // The longest one member's block took, in microseconds.
    int64_t longestMicroseconds = 0;
};

// Plays blocks of 8192 frames on every member's own thread, the members in
// step block by block as a host plays them, until `work` returns on this
// thread. Member t hears the source 3 t samples late, the inverted one
// negated.
template <class Work>
void PlayWhile(std::unique_ptr<MVantrelAudioEffectPlugin> (&plugins)[8], PlayedBlocks& played, Work&& work)
{
    constexpr int32_t kCount = 8;
    constexpr int32_t kBlock = 8192;
    constexpr double kRate = 8000.0;
    std::vector<float> source(1 << 20);
    uint32_t state = 7;
    for (float& sample : source) {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state >> 8) - 0x800000) / 8388608.0f * 0.5f;
    }
    std::atomic<bool> stop{false};
    // Set by the barrier's completion, which runs before any member goes
    // on, so all stop together.
    std::atomic<bool> stopping{false};
    std::barrier step(kCount, [&]() noexcept {
        stopping.store(stop.load());
        played.rounds.fetch_add(1);
    });
    std::atomic<int32_t> counting{0};
    std::atomic<int64_t> longest{0};
    std::vector<std::thread> audio;
    for (int32_t t = 0; t < kCount; ++t) {
        audio.emplace_back([&, t] {
            std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
            const float sign = t == 5 ? -1.0f : 1.0f;
            // Every counter is made before any block runs.
            AllocationCounter counter(&InBlock);
            counting.fetch_add(1);
            while (counting.load() < kCount)
                std::this_thread::yield();
            for (int64_t position = 0; !stopping.load(); position += kBlock) {
                for (int32_t s = 0; s < kBlock; ++s) {
                    const size_t at = size_t(4096 + position + s - 3 * t) % source.size();
                    left[size_t(s)] = right[size_t(s)] = sign * source[at];
                }
                float* inputs[MAudioPlugin::kChannelSlots] = {left.data(), right.data()};
                float* outputs[MAudioPlugin::kChannelSlots] = {outLeft.data(), outRight.data()};
                plugins[t]->playing = 1;
                plugins[t]->musicalPosition = double(position) / (kRate / 2.0);
                const auto start = std::chrono::steady_clock::now();
                tInBlock = true;
                plugins[t]->Process(inputs, outputs, kBlock, true);
                tInBlock = false;
                const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start).count();
                for (int64_t seen = longest.load(); took > seen && !longest.compare_exchange_weak(seen, took);)
                    ;
                step.arrive_and_wait();
            }
            if (t == 0)
                played.allocations = counter.Count();
        });
    }
    work();
    stop.store(true);
    for (std::thread& thread : audio)
        thread.join();
    played.longestMicroseconds = longest.load();
}

// "Analyse" clicked while every member plays long blocks: no block takes
// memory, and the analysis finds every delay and the inverted member.
TEST_F(KestruneGroupOfEight, AnalyseWhileEightAudioThreadsPlayLongBlocksTakesNoMemoryThere)
{
    PlayedBlocks played;
    int64_t analysed = 0;
    PlayWhile(plugins, played, [&] { analysed = effects[2]->HandleCode20(KestruneAudioEffectPlugin::kCommandAnalyse, 0); });
    ASSERT_EQ(analysed, 1);
    EXPECT_GT(played.rounds.load(), 4);
    EXPECT_EQ(played.allocations, 0);
    for (int32_t t = 0; t < kCount; ++t) {
        EXPECT_EQ(effects[t]->fRequestedDelay, 3 * (kCount - 1 - t)) << t;
        EXPECT_EQ(effects[t]->fInvertPhase.load(), t == kInvertedMember) << t;
    }
}

// The main thread keeps the group lock for long stretches (as when the
// system takes the processor from it while it holds the lock) before and
// while "Analyse" runs: the members' blocks go on meanwhile instead of
// waiting, and the analysis still finds every delay.
TEST_F(KestruneGroupOfEight, BlocksGoOnWhileTheMainThreadKeepsTheGroupLock)
{
    constexpr auto kHold = std::chrono::milliseconds(400);
    PlayedBlocks played;
    int64_t analysed = 0;
    int64_t during[2] = {};
    PlayWhile(plugins, played, [&] {
        std::thread command([&] { analysed = effects[2]->HandleCode20(KestruneAudioEffectPlugin::kCommandAnalyse, 0); });
        for (int64_t& rounds : during) {
            {
                MLockGuard held(MTrackAlignmentTrack::GetGlobalLock());
                const int64_t before = played.rounds.load();
                std::this_thread::sleep_for(kHold);
                rounds = played.rounds.load() - before;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        command.join();
    });
    for (int64_t rounds : during)
        EXPECT_GE(rounds, 2) << "the members' blocks waited for the group lock";
    // A block waiting out a hold would take all of it.
    EXPECT_LT(played.longestMicroseconds, 200000);
    EXPECT_EQ(played.allocations, 0);
    ASSERT_EQ(analysed, 1);
    for (int32_t t = 0; t < kCount; ++t) {
        EXPECT_EQ(effects[t]->fRequestedDelay, 3 * (kCount - 1 - t)) << t;
        EXPECT_EQ(effects[t]->fInvertPhase.load(), t == kInvertedMember) << t;
    }
}

}  // namespace
