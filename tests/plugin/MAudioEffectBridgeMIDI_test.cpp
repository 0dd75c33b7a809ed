#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

#include "tests/plugin/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct BridgeMIDIOutput : ::testing::Test {
    BridgeMIDIOutput() { bridge.SetAdapter(&adapter); }
    void StartBlock(int32_t samples) { bridge.PrepareForProcessingOnce(nullptr, nullptr, samples); }
    void Generate(int32_t offset, int32_t note, bool on)
    {
        MMIDINoteEvent event;
        event.sampleOffset = offset;
        event.note = static_cast<uint8_t>(note);
        event.kind = on ? MMIDINoteEvent::kNoteOn : MMIDINoteEvent::kNoteOff;
        event.velocity = 0.5;
        bridge.PerformGeneratedNote(event);
    }

    plugin_test::FakeAdapter adapter;
    MAudioEffectPluginToAudioPluginAdapter bridge;
};

// Note-offs that fall after the block wait for their block; offsets at the
// host count from the block's start.
TEST_F(BridgeMIDIOutput, NoteOffsAfterTheBlockArriveInTheirBlock)
{
    StartBlock(100);
    Generate(10, 60, true);
    Generate(250, 60, false); // 150 samples into the next block
    ASSERT_EQ(adapter.midiOut.size(), 1u);
    EXPECT_EQ(adapter.midiOut[0].status, 0x90);
    EXPECT_EQ(adapter.midiOut[0].sampleOffset, 10);
    StartBlock(100);
    EXPECT_EQ(adapter.midiOut.size(), 1u);
    StartBlock(100);
    ASSERT_EQ(adapter.midiOut.size(), 2u);
    EXPECT_EQ(adapter.midiOut[1].status, 0x80);
    EXPECT_EQ(adapter.midiOut[1].data1, 60);
    EXPECT_EQ(adapter.midiOut[1].sampleOffset, 50);
}

// Far more note-offs than the waiting list holds: every one reaches the
// host, the overflow earlier than asked rather than never.
TEST_F(BridgeMIDIOutput, AFullListNeverLosesANoteOff)
{
    StartBlock(64);
    const int32_t count = 700;
    for (int32_t i = 0; i < count; ++i) {
        Generate(0, i % 128, true);
        Generate(1000 + i, i % 128, false);
    }
    for (int32_t block = 0; block < 40; ++block)
        StartBlock(64);
    std::map<int, int> balance;
    int offs = 0;
    for (const MMIDIEvent& event : adapter.midiOut) {
        balance[event.data1] += (event.status & 0xf0) == 0x90 ? 1 : -1;
        offs += (event.status & 0xf0) == 0x80 ? 1 : 0;
        EXPECT_GE(event.sampleOffset, 0);
        EXPECT_LT(event.sampleOffset, 64);
    }
    EXPECT_EQ(offs, count);
    for (const auto& [note, open] : balance)
        EXPECT_EQ(open, 0) << note;
}

// The trigger parameters fire once when they rise to 2/3 and again only
// after they fell below it; a value held high fires once.
TEST_F(BridgeMIDIOutput, TriggerParametersFireOncePerRise)
{
    struct Listener : MEventTarget {
        void OnTrigger(MOnItemParams<int32_t>* params) { fired.push_back(params->item); }
        std::vector<int32_t> fired;
    } listener;
    bridge.fPresetTriggerEvent.AddHandler(&listener, &Listener::OnTrigger);
    EXPECT_FALSE(bridge.fPresetTriggers[0].HasFlag(MPluginParameterInfo::FlagRandomizable));
    struct Step {
        double previous, next;
    };
    const Step steps[] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {0.5, 0.7}, {0.9, 0.7}, {0.6, 0.2}, {0.67, 1.0}};
    for (const Step& step : steps) {
        bridge.fPresetTriggers[0].value = step.previous;
        bridge.fPresetTriggers[1].value = step.next;
        StartBlock(32);
    }
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(listener.fired, (std::vector<int32_t>{-1, 1, -1, -1, 1}));

    // With the master switch off nothing is watched.
    listener.fired.clear();
    bridge.fPresetTriggerSwitch = 0;
    bridge.fPresetTriggers[0].value = 0.0;
    StartBlock(32);
    bridge.fPresetTriggers[0].value = 1.0;
    StartBlock(32);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(listener.fired.empty());
}

}  // namespace
