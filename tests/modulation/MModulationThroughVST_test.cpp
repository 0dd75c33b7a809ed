// A test effect of our own with modulators, multiparameters, MIDI controller
// assignments and the arpeggiator, driven through the VST2 adapter's
// C interface (what VSTPluginMain hands a host) and the real plug-in object.
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace Vst2;

namespace {

// Collects the MIDI that the plug-in sends to the host. Each event is tagged with the block it
// came in, so its sample time is block × kBlock + offset.
struct Host {
    struct Event {
        int32_t block;
        int32_t offset;
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
    };
    std::vector<Event> midiOut;
    int32_t block = 0;
};

Host gHost;

// Answers only the version query and MIDI output; every other opcode gets 0.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
            // gHost.block is advanced only by Block(), so events sent from Process() alone keep
            // the block number they started with.
            gHost.midiOut.push_back({gHost.block, midi->deltaFrames, uint8_t(midi->midiData[0]),
                                     uint8_t(midi->midiData[1]), uint8_t(midi->midiData[2])});
        }
        return 1;
    }
    default:
        return 0;
    }
}

constexpr int32_t kBlock = 512;
constexpr float kModulationThroughVSTRate = 48000.0f;

class ModulatedVST : public format_test::InstalledInterfaceTest<&TestEffectInterface, &ModulatedTestDescription> {
protected:
    void SetUp() override
    {
        InstalledInterfaceTest::SetUp();
        gHost = Host();
        gHost.midiOut.reserve(1024); // the host's own list allocates nothing in the block
        // Fixed seeds make every random choice the plug-in makes repeat from run to run.
        MRandom::SetSeeds(7, 7);
        fAdapter = new MAudioPluginVSTAdapter(HostCallback, MPluginInstance::Create());
        fEffect = fAdapter->getAeffect();
        // The sample rate and block size are set before the effect is switched on, which is the
        // order a host uses.
        fEffect->dispatcher(fEffect, effSetSampleRate, 0, 0, nullptr, kModulationThroughVSTRate);
        fEffect->dispatcher(fEffect, effSetBlockSize, 0, kBlock, nullptr, 0);
        fEffect->dispatcher(fEffect, effMainsChanged, 0, 1, nullptr, 0);
        fInputs.assign(2 * kBlock, 0.0f);
        fSideChain.assign(2 * kBlock, 0.0f);
        // Four inputs: the two main channels followed by the two side-chain channels.
        ASSERT_EQ(fEffect->numInputs, 4);
        fOutputs.assign(2 * kBlock, 0.0f);
        fEvents.reserve(64);
    }
    void TearDown() override
    {
        if (fEffect)
            fEffect->dispatcher(fEffect, effClose, 0, 0, nullptr, 0);
        // Runs the events still queued on the global processor so none carry into the next test.
        MGetGlobalEventProcessor()->ProcessEvents();
        InstalledInterfaceTest::TearDown();
    }

    MAudioEffectPluginToAudioPluginAdapter& Plugin()
    {
        return static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*fAdapter->GetPlugin());
    }
    MModulationEngineImpl& Engine() { return static_cast<MModulationEngineImpl&>(*Plugin().GetModulationEngine()); }
    int32_t IndexOf(const char* id)
    {
        MString name(id);
        return Plugin().FindParameterIndex(name);
    }

    // The first modulator, switched on, driving the whole range of one
    // parameter.
    MLFO& ModulatorOn(int32_t parameter) { return DriveWholeRange(*Engine().modulators[0], parameter); }

    // Three MIDI bytes at a frame of the next block.
    void Midi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.deltaFrames = frame;
        event.midiData[0] = char(status);
        event.midiData[1] = char(data1);
        event.midiData[2] = char(data2);
        fEvents.push_back(event);
    }
    // Packs the queued events into a VstEvents header followed by a pointer array. The pointers
    // refer into fEvents, which stays alive until the dispatch returns. Clearing it afterwards
    // delivers each event in exactly one block.
    void Block()
    {
        if (!fEvents.empty()) {
            std::vector<char> storage(sizeof(VstEvents) + fEvents.size() * sizeof(VstEvent*));
            auto* events = reinterpret_cast<VstEvents*>(storage.data());
            events->numEvents = VstInt32(fEvents.size());
            auto** list = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
            for (size_t i = 0; i < fEvents.size(); ++i)
                list[i] = reinterpret_cast<VstEvent*>(&fEvents[i]);
            fEffect->dispatcher(fEffect, effProcessEvents, 0, 0, events, 0);
            fEvents.clear();
        }
        Process();
        ++gHost.block;
    }
    // One block of the main input and the side chain the modulators may
    // follow, as many channels as the effect declares.
    void Process()
    {
        float* inputs[4] = {fInputs.data(), fInputs.data() + kBlock, fSideChain.data(), fSideChain.data() + kBlock};
        float* outputs[2] = {fOutputs.data(), fOutputs.data() + kBlock};
        fEffect->processReplacing(fEffect, inputs, outputs, kBlock);
    }

    MAudioPluginVSTAdapter* fAdapter = nullptr;
    AEffect* fEffect = nullptr;
    std::vector<float> fInputs;
    std::vector<float> fSideChain;
    std::vector<float> fOutputs;
    std::vector<VstMidiEvent> fEvents;
};

TEST_F(ModulatedVST, ControllerAssignmentsDriveTheirParameters)
{
    const int32_t gain = IndexOf("Gain");
    const int32_t drive = IndexOf("Drive");
    ASSERT_GE(gain, 0);
    ASSERT_GE(drive, 0);
    MMIDIControllers& controllers = *Engine().controllers;
    controllers.controllersEnabled = true;
    struct Setup {
        int32_t parameter;
        int32_t channel;
        int32_t controller;
        double low, high;
    };
    // Assignment 0 maps CC 20 on channel 0 onto the whole of Gain. Assignment 1 maps pitch bend on
    // channel 2 onto Drive between 0.2 and 0.6.
    const Setup setups[] = {{gain, 0, 20, 0.0, 1.0}, {drive, 2, ControllerPitchBend, 0.2, 0.6}};
    for (int32_t i = 0; i < 2; ++i) {
        MControllerAssignment& a = *controllers.assignments[i];
        a.SetEnabled(true);
        a.parameterIndex = setups[i].parameter;
        a.channel = setups[i].channel;
        a.controller = setups[i].controller;
        a.valueRecord.value = setups[i].low;
        a.maxValueRecord.value = setups[i].high;
        a.fullRange = RangeInterval;
    }

    struct Step {
        const char* what;
        uint8_t status, data1, data2;
        double gain, drive; // expected normalised values after the block
    };
    // Rest pitch bend 0x40 00 is 8192 of 16383, about 0.5, so Drive becomes 0.2 + 0.5 × 0.4 = 0.4.
    // Status 0xe0 is channel 1, so it is ignored, and 0x7f 7f gives 0.6. A drive of -1 means Drive
    // is not checked.
    const Step steps[] = {
        {"CC 20 at full scale on any channel", 0xb5, 20, 127, 1.0, -1},
        {"CC 20 at 0", 0xb0, 20, 0, 0.0, -1},
        {"another controller changes nothing", 0xb0, 21, 127, 0.0, -1},
        {"pitch bend at rest on channel 2 is the middle", 0xe1, 0x00, 0x40, 0.0, 0.4},
        {"pitch bend on another channel changes nothing", 0xe0, 0x7f, 0x7f, 0.0, 0.4},
        {"pitch bend at the top", 0xe1, 0x7f, 0x7f, 0.0, 0.6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Midi(100, step.status, step.data1, step.data2);
        Block();
        EXPECT_NEAR(Plugin().GetParameter(gain), step.gain, 1e-3);
        if (step.drive >= 0) {
            EXPECT_NEAR(Plugin().GetParameter(drive), step.drive, 1e-3);
        }
    }
}

TEST_F(ModulatedVST, PresetTriggerControllerFiresOncePerCrossing)
{
    struct Listener : MEventTarget {
        void OnTrigger(MOnItemParams<int32_t>* params) { fired.push_back(params->item); }
        std::vector<int32_t> fired;
    } listener;
    Plugin().fPresetTriggerEvent.AddHandler(&listener, &Listener::OnTrigger);
    // The trigger listens to CC 30 on channel 1, which is status 0xb0.
    Plugin().fPreviousNextPresetEnabled = 1;
    Plugin().fPreviousNextPresetController = 30;
    Plugin().fPreviousNextPresetChannel = 1;

    // A controller moving slowly from the middle down to 0 and up to the top,
    // then a note on the trigger's channel, one on another channel.
    for (int value = 64; value >= 0; value -= 8)
        Midi(0, 0xb0, 30, uint8_t(value));
    // Falling from 64 to 0 crosses the lower threshold once and fires -1, however many steps it
    // takes.
    Block();
    for (int value = 0; value <= 127; value += 8)
        Midi(0, 0xb0, 30, uint8_t(value));
    Midi(0, 0xb1, 30, 0); // channel 2: ignored
    Block();
    // Trigger handlers run only when the global event queue is processed, not inside the block.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(listener.fired, (std::vector<int32_t>{-1, 1}));

    listener.fired.clear();
    Plugin().fPreviousNextPresetController = 131; // note-on velocity
    Midi(10, 0x90, 60, 100);
    Midi(20, 0x80, 60, 0);
    Midi(30, 0x91, 60, 100);
    // Only the note-on on channel 1 fires. The note-off and the note-on on channel 2 (0x91) do
    // not.
    Block();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(listener.fired, (std::vector<int32_t>{1}));
}

TEST_F(ModulatedVST, ArpeggiatorOutputOffsetsAndLengths)
{
    MArp& arp = *Engine().arp;
    arp.records[ArpEnabled].onOff.value = 1;
    arp.running = 1;
    arp.records[ArpRate].integer.value = 4; // 4 steps per beat: 6000 samples at 120 bpm
    arp.records[ArpNoteLength].value = 0.5;
    std::memset(arp.matrix, 0, sizeof(arp.matrix));
    // Only the "up" row is set, so the held notes play in turn, 60 then 64.
    for (int32_t step = 0; step < MArp::kSteps; ++step)
        arp.matrix[ArpRowUp * MArp::kSteps + step] = 1;

    // Two notes held from frame 0 of the first block, released after 30 blocks.
    Midi(0, 0x90, 60, 127);
    Midi(0, 0x90, 64, 127);
    for (int32_t b = 0; b < 30; ++b)
        Block();
    Midi(0, 0x80, 60, 0);
    Midi(0, 0x80, 64, 0);
    for (int32_t b = 0; b < 20; ++b)
        Block();

    // Steps at 0, 6000 and 12000 (30 blocks are 15360 samples); each note
    // sounds half a step less 2 samples.
    struct Expected {
        int64_t on;
        int32_t note;
    };
    const Expected expected[] = {{0, 60}, {6000, 64}, {12000, 60}};
    std::vector<Host::Event> ons;
    std::vector<Host::Event> offs;
    for (const Host::Event& e : gHost.midiOut)
        ((e.status & 0xf0) == 0x90 ? ons : offs).push_back(e);
    // 30 blocks are 15360 samples, so the steps at 0, 6000 and 12000 play. The next step, at
    // 18000, comes after the notes are released.
    ASSERT_EQ(ons.size(), 3u);
    ASSERT_EQ(offs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int64_t on = int64_t(ons[i].block) * kBlock + ons[i].offset;
        const int64_t off = int64_t(offs[i].block) * kBlock + offs[i].offset;
        EXPECT_EQ(on, expected[i].on);
        EXPECT_EQ(ons[i].note, expected[i].note);
        EXPECT_EQ(offs[i].note, expected[i].note);
        // Half a 6000-sample step is 3000, less 2 samples.
        EXPECT_EQ(off - on, 2998);
        EXPECT_GE(ons[i].offset, 0);
        EXPECT_LT(ons[i].offset, kBlock);
        EXPECT_LT(offs[i].offset, kBlock);
    }
    // The effect heard the generated notes, not the held ones.
    EXPECT_EQ(Plugin().GetHeldNoteCount(0, 60), 0);
}

// A processing set-up starts the arpeggiator and the glides afresh.
TEST_F(ModulatedVST, SetUpResetsTheArpeggiatorAndTheGlides)
{
    MArp& arp = *Engine().arp;
    MMultiParameter& multiParameter = *Engine().multiParameters[0];
    arp.position = 5.0;
    arp.currentStep = 3;
    arp.heldCount[60] = 2;
    arp.velocities[60] = 0.25;
    multiParameter.valueRecord.value = 0.8;
    multiParameter.smoothedValue = 0.1;
    fEffect->dispatcher(fEffect, effMainsChanged, 0, 0, nullptr, 0);
    // Switching the effect off and on again is the processing set-up that resets the state.
    fEffect->dispatcher(fEffect, effMainsChanged, 0, 1, nullptr, 0);
    EXPECT_DOUBLE_EQ(arp.position, -10.0);
    EXPECT_DOUBLE_EQ(arp.nextStepTime, -10.0);
    EXPECT_EQ(arp.currentStep, 0);
    EXPECT_EQ(arp.heldCount[60], 0);
    EXPECT_DOUBLE_EQ(arp.velocities[60], 1.0);
    // The glide jumps straight to the current value, 0.8, instead of continuing from 0.1.
    EXPECT_DOUBLE_EQ(multiParameter.smoothedValue, 0.8);
}

TEST_F(ModulatedVST, ModulatorsRunWithoutAllocating)
{
    const int32_t gain = IndexOf("Gain");
    ASSERT_GE(gain, 0);
    MLFO& modulator = ModulatorOn(gain);
    // At 10 Hz and 48000 Hz one cycle is 4800 samples, about 9.4 blocks, so 40 blocks cover about
    // four cycles.
    modulator.records[LFOFrequency].value = 10.0;
    modulator.shape.UpdateWaveTable();
    MArp& arp = *Engine().arp;
    arp.records[ArpEnabled].onOff.value = 1;
    arp.running = 1;
    for (float& x : fInputs)
        x = 0.25f;

    Midi(0, 0x90, 60, 100);
    for (int32_t b = 0; b < 40; ++b)
        Block(); // buffers grow to their largest here
    std::vector<double> seen;
    seen.reserve(64);
    {
        AllocationCounter counter;
        for (int32_t b = 0; b < 40; ++b) {
            // Process() sends no events and does not advance gHost.block; only the modulation runs
            // here.
            Process();
            seen.push_back(Plugin().GetParameter(gain));
        }
        EXPECT_EQ(counter.Count(), 0);
    }
    // The modulator moved its target through most of its range.
    const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
    EXPECT_LT(*low, 0.2);
    EXPECT_GT(*high, 0.8);
    // Sub-blocks were limited while it ran.
    EXPECT_EQ(Plugin().fModulatorsActive, 1);
    EXPECT_LE(Plugin().fLargestSubBlock, Plugin().fMaxLFOBlockSize);
}

// A follower listens to the input its side-chain switch chooses: the host's
// side-chain samples when it is on, the main input when it is off; the
// other input never moves it. The blocks allocate nothing.
TEST_F(ModulatedVST, AFollowerHearsTheInputItsSideChainSwitchChooses)
{
    MLFO& modulator = SideChainFollowerOnGain(Plugin());
    const int32_t gain = modulator.FirstTarget().parameterIndex;
    ASSERT_GE(gain, 0);
    for (int32_t b = 0; b < 4; ++b)
        Process(); // buffers grow to their largest here

    struct Case {
        bool sideChain;
        float main;
        float side;
        bool hears;
    };
    const Case cases[] = {
        {true, 0.5f, 0.0f, false},
        {true, 0.0f, 0.5f, true},
        {false, 0.0f, 0.5f, false},
        {false, 0.5f, 0.0f, true},
        {true, 0.0f, 0.0f, false},
    };
    std::vector<double> heard;
    heard.reserve(std::size(cases));
    {
        AllocationCounter counter;
        for (const Case& c : cases) {
            modulator.records[LFOSideChain].onOff.value = c.sideChain ? 1 : 0;
            std::fill(fInputs.begin(), fInputs.end(), c.main);
            std::fill(fSideChain.begin(), fSideChain.end(), c.side);
            // Long enough for the follower's release to fall to the floor.
            for (int32_t b = 0; b < 80; ++b)
                Process();
            // The value is read through the VST interface, which is what the host sees.
            heard.push_back(fEffect->getParameter(fEffect, gain));
        }
        EXPECT_EQ(counter.Count(), 0);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("side chain " + std::to_string(c.sideChain) + ", main " + std::to_string(c.main) +
                     ", side " + std::to_string(c.side));
        // A follower that hears its input drives Gain above the middle; one that hears silence
        // leaves Gain near the floor.
        if (c.hears)
            EXPECT_GT(heard[i], 0.5);
        else
            EXPECT_LT(heard[i], 0.02);
    }
}

}  // namespace
