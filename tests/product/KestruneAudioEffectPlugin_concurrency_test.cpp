// "Analyse" pressed in one plug-in object while another member of its group
// plays blocks on its own thread, as a host runs them.
#include "product/KestruneAudioEffectPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/product/KestruneTestSupport.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr int32_t kGroupH = 7;
constexpr int32_t kStoredDelay = 20;

class MPollingEditor : public MTrackAlignmentUI {
public:
    void Wait(int32_t) override { std::this_thread::yield(); }
};

class KestruneEffectConcurrency : public DataFoldersTest {
protected:
    plugin_test::FakeAdapter adapter;
};

// The pressing instance searches a whole second, so every member's delay
// lines grow; a playing member's grow between two of its blocks, which go on
// delaying its track as before.
TEST_F(KestruneEffectConcurrency, AnalyseGrowsAPlayingMembersDelayBetweenItsBlocks)
{
    std::unique_ptr<MVantrelAudioEffectPlugin> plugins[2];
    KestruneAudioEffectPlugin* effects[2];
    for (int32_t t = 0; t < 2; ++t) {
        kestrune_test::PreparedPlugin prepared = kestrune_test::MakePreparedPlugin(&adapter, 1, 48000.0, kGroupH);
        plugins[t] = std::move(prepared.plugin);
        effects[t] = prepared.effect;
    }
    effects[0]->fRequestedDelay = kStoredDelay;
    effects[1]->fParameters[KestruneAudioEffectPlugin::kMaxDelay].value = 1.0;

    // A saw tooth far below the level the plug-in takes for garbage.
    const auto saw = [](int64_t sample) { return static_cast<float>(sample % 10007); };
    std::atomic<bool> pressed{false};
    std::atomic<int32_t> blocksAfter{0};
    std::vector<float> ramp(kBlock), out(kBlock);
    int64_t position = 0;
    std::thread player([&] {
        while (blocksAfter.load() < 8) {
            for (int32_t s = 0; s < kBlock; ++s)
                ramp[size_t(s)] = saw(position + s);
            float* inputs[MAudioPlugin::kChannelSlots] = {ramp.data()};
            float* outputs[MAudioPlugin::kChannelSlots] = {out.data()};
            plugins[0]->playing = 1;
            plugins[0]->musicalPosition = static_cast<double>(position) / 24000.0;
            plugins[0]->Process(inputs, outputs, kBlock, true);
            if (pressed.load())
                blocksAfter.fetch_add(1);
            if (blocksAfter.load() < 8)
                position += kBlock;
        }
    });
    MPollingEditor editor;
    effects[1]->MTrackAlignmentTrack::fEditor = &editor;
    // Nothing is recorded by the pressing instance's own blocks: the analysis
    // stays pending, which is not what this test looks at.
    effects[1]->Analyse();
    effects[1]->MTrackAlignmentTrack::fEditor = nullptr;
    pressed.store(true);
    player.join();
    // The saw tooth keeps its shape: the line kept its samples through the growth.
    for (int32_t s = 0; s < kBlock; ++s)
        ASSERT_EQ(out[size_t(s)], saw(position + s - kStoredDelay)) << s;
}

}  // namespace
