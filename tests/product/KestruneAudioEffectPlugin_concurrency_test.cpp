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
            // A host's audio thread waits for the device between blocks: on
            // one core the pressing thread then gets the processing lock.
            std::this_thread::yield();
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

// The editor's example-note requests, made on the main thread while the
// audio thread runs blocks: each block takes at most one request and the
// notes it sends alternate on and off, ending as the sounding state says.
struct ExampleNoteListener : MMIDIProcessorBase {
    void ProcessNote(MMIDINoteEvent& event, bool) override { kinds.push_back(event.kind); }
    std::vector<int> kinds;
};

TEST_F(KestruneEffectConcurrency, ExampleNoteRequestsCrossToTheAudioThreadOneBlockAtATime)
{
    kestrune_test::PreparedPlugin prepared = kestrune_test::MakePreparedPlugin(&adapter, 1, 48000.0, 3);
    MVantrelAudioEffectPlugin& plugin = *prepared.plugin;
    ExampleNoteListener listener;
    listener.kinds.reserve(4096);
    plugin.AddChild(&listener);
    std::atomic<bool> done{false};
    int32_t blocks = 0;
    std::vector<float> in(64), out(64);
    std::thread audio([&] {
        float* inputs[MAudioPlugin::kChannelSlots] = {in.data()};
        float* outputs[MAudioPlugin::kChannelSlots] = {out.data()};
        while (!done.load() && blocks < 4000) {
            plugin.Process(inputs, outputs, 64, true);
            ++blocks;
        }
    });
    for (int32_t i = 0; i < 500; ++i) {
        plugin.RequestTestNoteToggle();
        std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    float* inputs[MAudioPlugin::kChannelSlots] = {in.data()};
    float* outputs[MAudioPlugin::kChannelSlots] = {out.data()};
    plugin.Process(inputs, outputs, 64, true);
    plugin.RemoveChild(&listener);

    ASSERT_FALSE(listener.kinds.empty());
    EXPECT_LE(listener.kinds.size(), size_t(blocks) + 1);
    for (size_t i = 0; i < listener.kinds.size(); ++i)
        ASSERT_EQ(listener.kinds[i], i % 2 == 0 ? MMIDINoteEvent::kNoteOn : MMIDINoteEvent::kNoteOff) << i;
    EXPECT_EQ(plugin.IsTestNoteSounding(), listener.kinds.size() % 2 == 1);
}

}  // namespace
