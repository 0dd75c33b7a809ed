// A group of the product's instances, each behind its plug-in object, played
// block by block while "Analyse" arms them: recording, the evaluation, the
// cancellation curves and the delayed, inverted playback afterwards take no
// memory on the thread that plays the blocks.
#include "product/KestruneAudioEffectPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/ipp/IppFFT.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/product/KestruneTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr int32_t kBlock = 512;
constexpr int32_t kTracks = 3;
constexpr int32_t kGroupD = 3;
// The microphones' lags behind the source, and which of them is inverted.
constexpr int32_t kLags[kTracks] = {0, 7, 23};
constexpr bool kInverted[kTracks] = {false, false, true};

class AnalysisEditor : public MTrackAlignmentUI {
public:
    void Wait(int32_t) override { onWait(); }
    std::function<void()> onWait;
};

class KestruneAllocation : public DataFoldersTest {
protected:
    plugin_test::FakeAdapter adapter;
};

TEST_F(KestruneAllocation, NoBlockTakesMemoryOnceTheGroupIsArmed)
{
    std::unique_ptr<MVantrelAudioEffectPlugin> plugins[kTracks];
    KestruneAudioEffectPlugin* effects[kTracks];
    for (int32_t t = 0; t < kTracks; ++t) {
        kestrune_test::PreparedPlugin prepared = kestrune_test::MakePreparedPlugin(&adapter, 2, 48000.0, kGroupD);
        plugins[t] = std::move(prepared.plugin);
        effects[t] = prepared.effect;
    }
    effects[0]->fMainTrack = true;

    std::mt19937 generator(11);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    std::vector<float> source(1 << 20);
    for (float& value : source)
        value = normal(generator);
    std::vector<std::vector<float>> in(kTracks * 2, std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(kTracks * 2, std::vector<float>(kBlock));
    int64_t position = 0;
    int32_t blocksCounted = 0;
    int allocations = 0;
    auto playBlock = [&](bool counted) {
        for (int32_t t = 0; t < kTracks; ++t) {
            for (int32_t c = 0; c < 2; ++c) {
                for (int32_t s = 0; s < kBlock; ++s) {
                    const float value = source[static_cast<size_t>(1000 + position + s - kLags[t]) % source.size()];
                    in[size_t(2 * t + c)][size_t(s)] = kInverted[t] ? -value : value;
                }
            }
            float* inputs[MAudioPlugin::kChannelSlots] = {in[size_t(2 * t)].data(), in[size_t(2 * t + 1)].data()};
            float* outputs[MAudioPlugin::kChannelSlots] = {out[size_t(2 * t)].data(), out[size_t(2 * t + 1)].data()};
            plugins[t]->playing = 1;
            plugins[t]->musicalPosition = static_cast<double>(position) / 24000.0;
            if (counted) {
                AllocationCounter counter;
                plugins[t]->Process(inputs, outputs, kBlock, true);
                allocations += counter.Count();
            } else {
                plugins[t]->Process(inputs, outputs, kBlock, true);
            }
        }
        position += kBlock;
        blocksCounted += counted ? 1 : 0;
    };
    for (int32_t i = 0; i < 4; ++i)
        playBlock(false);

    AnalysisEditor editor;
    editor.onWait = [&] {
        for (int32_t i = 0; i < 24; ++i)
            playBlock(true);
    };
    effects[1]->MTrackAlignmentTrack::fEditor = &editor;
    ASSERT_TRUE(effects[1]->Analyse());
    effects[1]->MTrackAlignmentTrack::fEditor = nullptr;
    // The latest track sets the pace: the others wait for it, the inverted one is flipped.
    EXPECT_EQ(effects[0]->fRequestedDelay, 23);
    EXPECT_EQ(effects[1]->fRequestedDelay, 16);
    EXPECT_EQ(effects[2]->fRequestedDelay, 0);
    EXPECT_TRUE(effects[2]->fInvertPhase);

    // Delayed playback, with the manual Delay moved once as well.
    plugins[0]->SetParameter(0, 0, 0.75);
    for (int32_t i = 0; i < 40; ++i)
        playBlock(true);
    EXPECT_GT(blocksCounted, 250);
    EXPECT_EQ(allocations, 0);
    // And the tracks do line up: each now carries the source 23 samples late.
    for (int32_t s = 0; s < kBlock; s += 61) {
        const float expected = source[static_cast<size_t>(1000 + position - kBlock + s - 23) % source.size()];
        EXPECT_EQ(out[2][size_t(s)], expected) << s;
        EXPECT_EQ(out[4][size_t(s)], expected) << s;
    }
}

}  // namespace

namespace {

// The effect makes its transforms, work buffers and window and joins the
// group registry in its constructor: any allocation that fails there leaves
// nothing behind and no instance in the registry.
TEST(KestruneConstructionFailure, NoBlockOrInstanceOutlivesAFailedConstruction)
{
    const int32_t instances = MTrackAlignmentTrack::GetInstanceCount();
    const FailureSweep sweep = SweepAllocationFailures([] { KestruneAudioEffectPlugin effect; });
    EXPECT_GT(sweep.failedRuns, 4);
    EXPECT_EQ(sweep.leakingRun, 0) << sweep.heldBlocks << " blocks held";
    EXPECT_EQ(MTrackAlignmentTrack::GetInstanceCount(), instances);
}

}  // namespace

namespace {

// Eight registered tracks armed through "Analyse"'s own arming, their
// recordings complete: the group step that evaluates them takes no memory,
// with the transform's measured plans in use as after the first analysis.
TEST(KestruneAnalysisStepAllocation, TheStepThatFinishesAnAnalysisTakesNoMemory)
{
    constexpr int32_t kCount = 8;
    constexpr double kRate = 8192.0;
    constexpr int32_t kGroup = 17;
    std::vector<std::unique_ptr<MTrackAlignmentTrack>> tracks;
    for (int32_t i = 0; i < kCount; ++i) {
        tracks.push_back(std::make_unique<MTrackAlignmentTrack>());
        tracks.back()->SetGroup(kGroup);
        tracks.back()->Register();
        tracks.back()->InitTrack(1, kRate);
    }
    tracks[0]->fMainTrack = true;
    std::vector<MTrackAlignmentTrack*> members;
    tracks[0]->ArmAnalysis(members);
    ASSERT_EQ(members.size(), size_t(kCount));

    const int32_t size = MTrackAlignmentTrack::GetRecordingSize(kRate);
    int32_t order = 0;
    while ((int32_t(1) << order) < size)
        ++order;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!ippsFFTHasMeasured_R_32f(order) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(ippsFFTHasMeasured_R_32f(order));

    std::mt19937 generator(13);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    std::vector<float> source(static_cast<size_t>(size));
    for (float& value : source)
        value = normal(generator);
    int allocations = -1;
    {
        MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
        for (int32_t i = 0; i < kCount; ++i) {
            MTrackAlignmentTrack::MStepState& step = tracks[i]->fStep.Get(global);
            for (int32_t s = 0; s < size / 2; ++s)
                step.recording[0][size_t(s)] = source[size_t(1000 + s - 3 * i)];
            // As a group step chose the start and the host played past it.
            tracks[i]->fRecordingStart = 0;
            step.recordingFill = size / 2;
        }
        AllocationCounter counter;
        tracks[kCount - 1]->ProcessGroup(members.data(), kCount, global);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    for (int32_t i = 0; i < kCount; ++i) {
        EXPECT_TRUE(tracks[i]->IsAnalysisDone()) << i;
        EXPECT_EQ(tracks[i]->fRequestedDelay, 3 * (kCount - 1 - i)) << i;
    }
}

}  // namespace
