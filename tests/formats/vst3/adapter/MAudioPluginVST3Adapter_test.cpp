// The VST3 adapter over plug-in objects of chosen shapes: bus layouts,
// MIDI controller parameters, transport, edit gestures, latency reports
// and the set-up lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "tests/formats/GUIDriverTestPump.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "io/MModule.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/plugin/TestEffect.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

// The modules the tests make keep their data folders here.
TemporaryHome gHome;

// Parameters 0..n-1; the last one is an on/off switch.
class TestParameters : public MAutomationAdapter {
public:
    // Every value starts at 0.0, matching GetParameterDefaultValue. fParameterCount is the base
    // class's count, so with the default of five the last index is 4.
    explicit TestParameters(int32_t count) : fValues(size_t(count), 0.0) { fParameterCount = count; }
    // Precondition: index lies in 0..count-1, because the vector is indexed unchecked. The middle
    // argument is ignored.
    void SetParameter(int32_t index, uint8_t, double value) override { fValues[size_t(index)] = value; }
    double GetParameter(int32_t index) override { return fValues[size_t(index)]; }
    MString GetParameterName(int32_t index) override { return MString("P") + MString::FromInteger(index); }
    // With five parameters, index 4 gets type 4 and the rest get type 1.
    // FiveParametersShowTheHost136 expects a step count of 1 for index 4 and 0 for the others.
    int32_t GetParameterType(int32_t index) override { return index == fParameterCount - 1 ? 4 : 1; }
    double GetParameterDefaultValue(int32_t) override { return 0.0; }

private:
    std::vector<double> fValues;
};

// One non-note message as the plug-in object received it. number is the controller for 'c', 0 for
// 'b', and the event's note for 'a' (255 for channel pressure in the controller test).
struct MIDIRecord {
    char kind; // 'c' controller, 'b' pitch bend, 'a' aftertouch
    int32_t channel;
    int32_t number;
    double value;
};

// A note as the plug-in object played it: where in the block, and what.
struct NoteRecord {
    // Taken from fBlockPosition when the note is played, so it counts samples already processed in
    // this block rather than copying the host's offset.
    int32_t position;
    int32_t channel;
    int32_t note;
    bool on;
    double velocity;
};

// A plug-in object whose bus counts, channel width, parameter count and MIDI flags are chosen per
// test. It records every controller, bend, pressure and note it receives, so tests can compare
// them with what the host sent.
class TestPlugin : public MAudioPlugin {
public:
    // Bus counts become channel names: inputBuses * channelsPerBus input names, so (2, 1) with two
    // channels gives four input names and two output names. AudioBusesFollowThePluginsBusCounts
    // shows which counts the adapter turns into buses.
    TestPlugin(int32_t inputBuses, int32_t outputBuses, int32_t channelsPerBus = 2, int32_t parameters = 5,
               bool midiIn = false, bool midiOut = false)
    {
        fAcceptsMIDIInput = midiIn ? 1 : 0;
        fProducesMIDIOutput = midiOut ? 1 : 0;
        fChannelsPerBus = channelsPerBus;
        for (int32_t i = 0; i < inputBuses * channelsPerBus; ++i)
            fInputChannelNames.Add(MString("In"));
        for (int32_t i = 0; i < outputBuses * channelsPerBus; ++i)
            fOutputChannelNames.Add(MString("Out"));
        // The parameters are registered and initialised here, before Instance hands this object to
        // the VST3 adapter, which then counts them.
        AddAutomationAdapter(new TestParameters(parameters));
        InitializeAutomationAdapters();
    }
    // Read each time the adapter asks. The latency test sets 64 and expects getLatencySamples to
    // answer 64 after UpdateLatency.
    int32_t GetInternalLatency() override { return latency; }
    // Answers true, so every controller counts as handled. Only channel, controller number and the
    // final double value are kept.
    bool ProcessMIDIController(int32_t, int32_t channel, int32_t controller, double, double value) override
    {
        midi.push_back(MIDIRecord{'c', channel, controller, value});
        return true;
    }
    // The controller test expects a host value of 0.0 to arrive here as -1.0, and 0.5 as 8192 /
    // 8191.5 - 1.0.
    void ProcessPitchBend(int32_t, int32_t channel, int32_t, double, double bend) override
    {
        midi.push_back(MIDIRecord{'b', channel, 0, bend});
    }
    // Pressure reuses the note event: channel pressure arrives with note 255, and 0.5 from the
    // host arrives as 63 / 127.
    void ProcessPressure(MMIDINoteEvent& event) override
    {
        midi.push_back(MIDIRecord{'a', event.channel, event.note, event.velocity});
    }

    // TailSamples expects any negative value (-1, -20) to answer kInfiniteTail, and 0 up to
    // 0x7FFFFFFF to pass through unchanged. The default of -1 therefore reports an infinite tail.
    int32_t GetInternalTailSize() override { return tail; }
    // Events at a block's first sample are played before the block starts.
    void EndBlockProcessing(float**, float**, int32_t) override { fBlockPosition = 0; }
    // fBlockPosition grows by each run of samples and is reset at the block's end. A note played
    // after the adapter has processed 32 samples is therefore recorded at 32, which the offsets
    // test relies on.
    void Process(float**, float**, int32_t samples) override { fBlockPosition += samples; }
    // on is true only for kNoteOn. The offsets test shows a host note-on with velocity 0 arriving
    // here as an off.
    void ProcessNotePerform(MMIDINoteEvent& note) override
    {
        notes.push_back(NoteRecord{fBlockPosition, note.channel, note.note, note.kind == MMIDINoteEvent::kNoteOn,
                                   note.velocity});
    }

    // Set directly by tests between adapter calls; the adapter reads them again on each query.
    int32_t latency = 0;
    int32_t tail = -1;
    // Appended in arrival order. Tests that share one instance across cases clear these vectors at
    // the start of each round.
    std::vector<MIDIRecord> midi;
    std::vector<NoteRecord> notes;

private:
    int32_t fBlockPosition = 0;
};

// The adapter takes over the plug-in object with an instance count, as from
// the creation path.
struct Instance {
    // The module is ensured before the adapter exists, matching the creation path. VST3Creation
    // checks that the module and the instance count come before the plug-in object.
    explicit Instance(TestPlugin* object) : plugin(object)
    {
        EnsureModuleInstance();
        // The adapter takes the plug-in object through Adopt. The raw plugin pointer is used only
        // while the adapter lives.
        adapter = new MAudioPluginVST3Adapter(MPluginInstance::Adopt(plugin));
        EXPECT_EQ(adapter->initialize(&host), kResultOk);
    }
    // Terminate comes before the last release, as a host does it. Any answer other than 0 fails
    // the test, so every test must give back each reference it took from the adapter.
    ~Instance()
    {
        adapter->terminate();
        EXPECT_EQ(adapter->release(), 0u);
    }
    // A largest block of 4800 samples at 48000 Hz is a tenth of a second. The gesture test counts
    // on this: ten such blocks make one second of audio.
    void Setup(double rate)
    {
        ProcessSetup setup{kRealtime, kSample32, 4800, rate};
        EXPECT_EQ(adapter->setupProcessing(setup), kResultOk);
        EXPECT_EQ(adapter->setActive(1), kResultOk);
    }
    // A block without buses: changes, transport and gestures only.
    void Block(int32_t samples, IParameterChanges* changes = nullptr, ProcessContext* context = nullptr)
    {
        // numInputs and numOutputs stay 0 and no buffers are set. Only the changes, the context
        // and the adapter's own bookkeeping run.
        ProcessData data = {};
        data.numSamples = samples;
        data.inputParameterChanges = changes;
        data.processContext = context;
        EXPECT_EQ(adapter->process(data), kResultOk);
    }

    HostApplication host;
    TestPlugin* plugin;
    MAudioPluginVST3Adapter* adapter;
};

// The call's result is checked here, so callers compare names and can still read the other fields
// from info.
std::u16string BusName(MAudioPluginVST3Adapter& adapter, int32_t dir, int32_t index, BusInfo& info)
{
    EXPECT_EQ(adapter.getBusInfo(kAudio, dir, index, info), kResultOk);
    return ReadString16(info.name, 128);
}

// The cases map bus counts to buses. One input is the main stereo bus, and a second input becomes
// a sidechain. Three inputs give no input bus at all, and several outputs are all main buses
// numbered from 1.
TEST(VST3Adapter, AudioBusesFollowThePluginsBusCounts)
{
    struct Case {
        int32_t inputs, outputs;
        std::vector<std::u16string> inputNames, outputNames;
    };
    const Case cases[] = {
        {0, 1, {}, {u"Stereo Out"}},
        {1, 1, {u"Stereo In"}, {u"Stereo Out"}},
        {2, 1, {u"Stereo In", u"Sidechain"}, {u"Stereo Out"}},
        {3, 1, {}, {u"Stereo Out"}},
        {1, 3, {u"Stereo In"}, {u"Stereo Out 1", u"Stereo Out 2", u"Stereo Out 3"}},
        {1, 0, {u"Stereo In"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out");
        Instance instance(new TestPlugin(c.inputs, c.outputs));
        MAudioPluginVST3Adapter& adapter = *instance.adapter;
        ASSERT_EQ(adapter.getBusCount(kAudio, kInput), int32_t(c.inputNames.size()));
        ASSERT_EQ(adapter.getBusCount(kAudio, kOutput), int32_t(c.outputNames.size()));
        for (size_t i = 0; i < c.inputNames.size(); ++i) {
            BusInfo info;
            EXPECT_EQ(BusName(adapter, kInput, int32_t(i), info), c.inputNames[i]);
            // Only the first input bus is main and active by default. A later input is aux and
            // starts inactive.
            EXPECT_EQ(info.busType, i == 0 ? kMain : kAux);
            EXPECT_EQ(info.flags, i == 0 ? BusInfo::kDefaultActive : 0u);
            EXPECT_EQ(info.channelCount, 2);
        }
        for (size_t i = 0; i < c.outputNames.size(); ++i) {
            BusInfo info;
            EXPECT_EQ(BusName(adapter, kOutput, int32_t(i), info), c.outputNames[i]);
            EXPECT_EQ(info.busType, kMain);
            EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        }
        // No MIDI declared: no event buses.
        EXPECT_EQ(adapter.getBusCount(kEvent, kInput), 0);
        EXPECT_EQ(adapter.getBusCount(kEvent, kOutput), 0);
    }
}

// A refused pair (unknown bits, or an empty input) answers kResultFalse. The input then reads the
// eight-channel default k80Music, while the requested 5.1 output still holds. The plug-in counts
// follow what is read back in every case.
TEST(VST3Adapter, EightChannelBusesTakeSurroundAndOfferTheEightChannelLayout)
{
    struct Case {
        SpeakerArrangement in, out;
        tresult result;
        SpeakerArrangement readIn, readOut;
        int32_t pluginIn, pluginOut;
    };
    const Case cases[] = {
        {SpeakerArr::k51, SpeakerArr::k51, kResultOk, SpeakerArr::k51, SpeakerArr::k51, 6, 6},
        {SpeakerArr::k71Cine, SpeakerArr::kStereo, kResultOk, SpeakerArr::k71Cine, SpeakerArr::kStereo, 8, 2},
        {0xFFFF, SpeakerArr::k51, kResultFalse, SpeakerArr::k80Music, SpeakerArr::k51, 8, 6},
        {SpeakerArr::kEmpty, SpeakerArr::k51, kResultFalse, SpeakerArr::k80Music, SpeakerArr::k51, 8, 6},
    };
    for (const Case& c : cases) {
        // One bus each way with eight channels per bus, so the untouched arrangement is the
        // eight-channel layout.
        Instance instance(new TestPlugin(1, 1, 8));
        SpeakerArrangement in = c.in;
        SpeakerArrangement out = c.out;
        EXPECT_EQ(instance.adapter->setBusArrangements(&in, 1, &out, 1), c.result);
        SpeakerArrangement read = 0;
        instance.adapter->getBusArrangement(kInput, 0, read);
        EXPECT_EQ(read, c.readIn);
        instance.adapter->getBusArrangement(kOutput, 0, read);
        EXPECT_EQ(read, c.readOut);
        // The plug-in object always holds what the buses report.
        EXPECT_EQ(instance.plugin->fHostInputChannelCount, c.pluginIn);
        EXPECT_EQ(instance.plugin->fHostOutputChannelCount, c.pluginOut);
    }
}

TEST(VST3Adapter, MonoInputBesideAnUnchangedStereoOutputReachesThePlugin)
{
    Instance instance(new TestPlugin(1, 1));
    // Mono on an input bus declared stereo is accepted. Only the input channel count drops to 1,
    // and the output stays at 2.
    SpeakerArrangement in = SpeakerArr::kMono;
    SpeakerArrangement out = SpeakerArr::kStereo;
    EXPECT_EQ(instance.adapter->setBusArrangements(&in, 1, &out, 1), kResultOk);
    EXPECT_EQ(instance.adapter->GetInputArrangement(), SpeakerArr::kMono);
    EXPECT_EQ(instance.plugin->fHostInputChannelCount, 1);
    EXPECT_EQ(instance.plugin->fHostOutputChannelCount, 2);
}

// 136 = the 5 parameters of TestParameters + id 32767 (the id SendBypassAutomation performs) + 130
// controller ids from 10000 to 10129. Index 5 holds 32767, index 6 starts at 10000, and index 135
// is 10129, titled Controller 130.
TEST(VST3Adapter, FiveParametersShowTheHost136)
{
    Instance instance(new TestPlugin(1, 1));
    MAudioPluginVST3Adapter& adapter = *instance.adapter;
    ASSERT_EQ(adapter.getParameterCount(), 136);
    struct Case {
        int32_t index;
        ParamID id;
        int32_t stepCount;
    };
    // Step count 1 marks the on/off ones: the last parameter (index 4) and the bypass at index 5.
    // Continuous parameters and controller ids report 0.
    const Case cases[] = {{0, 0, 0}, {3, 3, 0}, {4, 4, 1}, {5, 32767, 1}, {6, 10000, 0}, {135, 10129, 0}};
    for (const Case& c : cases) {
        ParameterInfo info;
        ASSERT_EQ(adapter.getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, c.id) << c.index;
        EXPECT_EQ(info.stepCount, c.stepCount) << c.index;
    }
    ParameterInfo last;
    adapter.getParameterInfo(135, last);
    EXPECT_EQ(ReadString16(last.title, 128), u"Controller 130");
}

// Ids from 10000 become MIDI on channel 0. 10000 and 10007 are controllers 0 and 7, 10128 is
// channel pressure and 10129 is pitch bend.
TEST(VST3Adapter, ControllerParametersBecomeMIDIOnChannelOne)
{
    struct Case {
        ParamID id;
        double value;
        MIDIRecord expected;
    };
    // A controller value of 0.5 gives 0.5 * 127 = 63.5, which becomes 64 and comes back as 64 /
    // 127. For pressure the same 0.5 gives 63 / 127, so the 63.5 is truncated there.
    const Case cases[] = {
        // 0.5 * 16383 rounds up to 8192: bytes 0x00, 0x40.
        {10129, 0.5, {'b', 0, 0, 8192 / 8191.5 - 1.0}},
        {10129, 0.0, {'b', 0, 0, -1.0}},
        {10128, 0.5, {'a', 0, 255, 63 / 127.0}}, // channel pressure: note 255
        {10007, 1.0, {'c', 0, 7, 1.0}},
        {10007, 0.5, {'c', 0, 7, 64 / 127.0}},
        {10000, 0.0, {'c', 0, 0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Instance instance(new TestPlugin(1, 1));
        // A fresh instance per case, so midi holds exactly the one message made from this case's
        // change.
        instance.Setup(48000.0);
        ParameterChanges changes;
        changes.Add(c.id, 0, c.value);
        instance.Block(64, &changes);
        ASSERT_EQ(instance.plugin->midi.size(), 1u);
        const MIDIRecord& got = instance.plugin->midi[0];
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.channel, 0);
        EXPECT_EQ(got.number, c.expected.number);
        EXPECT_NEAR(got.value, c.expected.value, 1e-12);
    }
}

// The host's longest block goes with the set-up, where the block buffers get
// their room.
TEST(VST3Adapter, TheSetUpTakesTheHostsMaximumBlockSize)
{
    Instance instance(new TestPlugin(1, 1));
    instance.Setup(48000.0);
    EXPECT_EQ(instance.plugin->fHostMaximumBlockSize, 4800);
}

// With a tempo but no musical position, 480 samples at 48000 Hz are 0.01 s. At 120 beats per
// minute that is 0.02 quarter notes, so block k starts at 0.02 * k.
TEST(VST3Adapter, WithoutMusicalPositionTheAdapterCountsItOwn)
{
    Instance instance(new TestPlugin(1, 1));
    instance.Setup(48000.0);
    ProcessContext context = {};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.tempo = 120.0;
    for (int32_t block = 0; block < 3; ++block) {
        instance.Block(480, nullptr, &context);
        EXPECT_NEAR(instance.plugin->musicalPosition, 0.02 * block, 1e-12) << block;
    }
    // No time-signature flag was set, so 4/4 is assumed.
    EXPECT_EQ(instance.plugin->timeSignatureNumerator, 4);
    EXPECT_EQ(instance.plugin->playing, 1);
    // The adapter's own count advancing from block to block is not reported as a jump.
    EXPECT_EQ(instance.plugin->positionJumped, 0);
    // Activation starts the count again.
    instance.adapter->setActive(1);
    instance.Block(480, nullptr, &context);
    EXPECT_EQ(instance.plugin->musicalPosition, 0.0);
}

// The process context as the plug-in object sees it, one block of a fresh
// instance per row: each flag brings its fields, a field without its flag
// takes the default.
TEST(VST3Adapter, TransportFromTheProcessContext)
{
    using Context = ProcessContext;
    // Every flag the rows use, which each row then removes from as needed.
    const uint32_t all = Context::kPlaying | Context::kTempoValid | Context::kProjectTimeMusicValid |
                         Context::kTimeSigValid | Context::kBarPositionValid | Context::kCycleActive;
    struct Row {
        const char* what;
        uint32_t state;
        double tempo;
        int32_t numerator, denominator;
        double cycleStart, cycleEnd;
        // Expected:
        double expectedTempo, position, barStart;
        int32_t expectedNumerator;
        double expectedCycleStart;
        uint8_t playing, jumped;
    };
    // In 6/8 a bar is 6 * 4 / 8 = 3 quarter notes, so position 10 lies in the bar that starts at
    // 9. In 4/4 bars are 4 long and 10 lies in the bar at 8. A cycle flag missing, or a cycle with
    // its start after its end, reads as cycle start -1.
    const Row rows[] = {
        {"every flag", all, 90.0, 6, 8, 4.0, 12.0, 90.0, 10.0, 9.0, 6, 4.0, 1, 1},
        {"no tempo: 120", all & ~uint32_t(Context::kTempoValid), 90.0, 6, 8, 4.0, 12.0, 120.0, 10.0, 9.0, 6, 4.0, 1, 1},
        {"tempo 0: 120", all, 0.0, 6, 8, 4.0, 12.0, 120.0, 10.0, 9.0, 6, 4.0, 1, 1},
        {"no musical position: the adapter's own, from 0", all & ~uint32_t(Context::kProjectTimeMusicValid), 90.0, 6, 8,
         4.0, 12.0, 90.0, 0.0, 9.0, 6, 4.0, 1, 0},
        {"no bar position: the bar 10 lies in, of 3 quarter notes", all & ~uint32_t(Context::kBarPositionValid), 90.0, 6,
         8, 4.0, 12.0, 90.0, 10.0, 9.0, 6, 4.0, 1, 1},
        {"no bar position in 4/4", all & ~uint32_t(Context::kBarPositionValid), 90.0, 4, 4, 4.0, 12.0, 90.0, 10.0, 8.0,
         4, 4.0, 1, 1},
        {"no meter: 4/4", all & ~uint32_t(Context::kTimeSigValid | Context::kBarPositionValid), 90.0, 6, 8, 4.0, 12.0,
         90.0, 10.0, 8.0, 4, 4.0, 1, 1},
        {"numerator 0: 4/4", all & ~uint32_t(Context::kBarPositionValid), 90.0, 0, 8, 4.0, 12.0, 90.0, 10.0, 8.0, 4, 4.0,
         1, 1},
        {"no cycle flag", all & ~uint32_t(Context::kCycleActive), 90.0, 6, 8, 4.0, 12.0, 90.0, 10.0, 9.0, 6, -1.0, 1, 1},
        {"a cycle backwards", all, 90.0, 6, 8, 12.0, 4.0, 90.0, 10.0, 9.0, 6, -1.0, 1, 1},
        {"stopped: no jump", all & ~uint32_t(Context::kPlaying), 90.0, 6, 8, 4.0, 12.0, 90.0, 10.0, 9.0, 6, 4.0, 0, 0},
    };
    // A fresh instance per row makes every row a first block. Playing from a host position then
    // counts as a jump, while being stopped or counting its own position from 0 does not.
    for (const Row& row : rows) {
        Instance instance(new TestPlugin(1, 1));
        instance.Setup(48000.0);
        ProcessContext context = {};
        context.state = row.state;
        context.tempo = row.tempo;
        context.projectTimeMusic = 10.0;
        context.barPositionMusic = 9.0;
        context.timeSigNumerator = row.numerator;
        context.timeSigDenominator = row.denominator;
        context.cycleStartMusic = row.cycleStart;
        context.cycleEndMusic = row.cycleEnd;
        // projectTimeSamples reaches the plug-in unchanged as hostSamplePosition in every row.
        context.projectTimeSamples = 12345;
        instance.Block(64, nullptr, &context);
        const MAudioPlugin& plugin = *instance.plugin;
        EXPECT_EQ(plugin.transportUpdated, 1) << row.what;
        EXPECT_EQ(plugin.tempo, row.expectedTempo) << row.what;
        EXPECT_EQ(plugin.musicalPosition, row.position) << row.what;
        EXPECT_EQ(plugin.barStartPosition, row.barStart) << row.what;
        EXPECT_EQ(plugin.timeSignatureNumerator, row.expectedNumerator) << row.what;
        EXPECT_EQ(plugin.hostSamplePosition, 12345.0) << row.what;
        EXPECT_EQ(plugin.cycleStart, row.expectedCycleStart) << row.what;
        EXPECT_EQ(plugin.playing, row.playing) << row.what;
        EXPECT_EQ(plugin.positionJumped, row.jumped) << row.what;
        // Each row is the first block, and only the playing rows report a changed playing state,
        // so the expected value equals playing.
        EXPECT_EQ(plugin.playingStateChanged, row.playing) << row.what;
    }
}

// The first SendAutomation opens a gesture with begin, and a second send on the same index only
// performs. Nine 4800-sample blocks (0.9 s at 48000 Hz) keep the gesture open, and the tenth,
// which reaches one second, sends end.
TEST(VST3Adapter, EditGesturesCloseAfterASecondOfAudio)
{
    Instance instance(new TestPlugin(1, 1));
    ComponentHandler handler;
    instance.adapter->setComponentHandler(&handler);
    instance.Setup(48000.0);
    instance.plugin->SendAutomation(3, 0.25);
    instance.plugin->SendAutomation(3, 0.5);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 3", "perform 3", "perform 3"}));
    EXPECT_EQ(handler.values, (std::vector<double>{0.25, 0.5}));
    // The sending flag is back at 0 once each send returns.
    EXPECT_EQ(instance.plugin->fSendingAutomation.load(), 0);
    for (int32_t block = 0; block < 9; ++block)
        instance.Block(4800);
    EXPECT_EQ(handler.calls.size(), 3u);
    instance.Block(4800);
    EXPECT_EQ(handler.calls.back(), "end 3");
    EXPECT_EQ(instance.adapter->GetTouchedCount(), 0);
    // Indices the host does not know are not sent.
    instance.plugin->SendAutomation(5, 0.5);
    // Index 5 lies beyond parameters 0..4, so the four calls (begin, two performs, end) stay four.
    EXPECT_EQ(handler.calls.size(), 4u);
}

TEST(VST3Adapter, AllAndBypassAutomation)
{
    // Two parameters, so index 1 is the on/off one.
    Instance instance(new TestPlugin(1, 1, 2, 2));
    ComponentHandler handler;
    instance.adapter->SendAllAutomation(); // no handler yet: nothing
    instance.adapter->setComponentHandler(&handler);
    instance.plugin->SendAutomation(1, 1.0);
    // The expected calls show SendAllAutomation performing both current values (0 and 1) inside
    // the gesture still open on 1. The gesture ends before the bypass goes out as a lone perform
    // of 32767 with the value 1.0.
    instance.adapter->SendAllAutomation();
    instance.adapter->SendBypassAutomation(true);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 1", "perform 1", "perform 0", "perform 1", "end 1",
                                                       "perform 32767"}));
    EXPECT_EQ(handler.values.back(), 1.0);
    EXPECT_EQ(instance.plugin->fSendingAutomation.load(), 0);
}

TEST(VST3Adapter, LatencyReportsReachTheHostOutsideActivation)
{
    Instance instance(new TestPlugin(1, 1));
    ComponentHandler handler;
    instance.adapter->ReportLatency(); // no handler: nothing
    instance.adapter->setComponentHandler(&handler);
    instance.plugin->latency = 64;
    instance.plugin->UpdateLatency();
    // 8 is the VST3 latency-changed restart flag. It reaches the handler directly from
    // UpdateLatency, although setupProcessing and setActive were never called.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"restart 8"}));
    EXPECT_EQ(instance.adapter->getLatencySamples(), 64u);
}

// Each direction gets one event bus of 16 channels exactly when its MIDI flag is set. Bus index 1
// never exists, so asking for it answers kResultFalse even with the flag on.
TEST(VST3Adapter, EventBusesFollowTheMIDIFlags)
{
    struct Case {
        bool midiIn, midiOut;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.midiIn) + " " + std::to_string(c.midiOut));
        Instance instance(new TestPlugin(1, 1, 2, 5, c.midiIn, c.midiOut));
        MAudioPluginVST3Adapter& adapter = *instance.adapter;
        const bool present[] = {c.midiIn, c.midiOut};
        const char16_t* names[] = {u"Midi In", u"Midi Out"};
        // kInput and kOutput are 0 and 1 in VST3, which lets them index present and names
        // directly.
        for (int32_t direction : {kInput, kOutput}) {
            ASSERT_EQ(adapter.getBusCount(kEvent, direction), present[direction] ? 1 : 0);
            BusInfo info;
            EXPECT_EQ(adapter.getBusInfo(kEvent, direction, 1, info), kResultFalse);
            if (!present[direction])
                continue;
            ASSERT_EQ(adapter.getBusInfo(kEvent, direction, 0, info), kResultOk);
            EXPECT_EQ(info.mediaType, kEvent);
            EXPECT_EQ(info.direction, direction);
            EXPECT_EQ(ReadString16(info.name, 128), names[direction]);
            EXPECT_EQ(info.channelCount, 16);
            EXPECT_EQ(info.busType, kMain);
            EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        }
    }
}

// Notes and raw MIDI data reach the plug-in object at their offsets; a
// note-on without velocity is a note-off, and velocities become bytes by
// truncation (0.5 and the raw byte 63 arrive alike).
TEST(VST3Adapter, InputEventsReachThePluginAtTheirOffsets)
{
    // MIDI input is on and MIDI output is off.
    Instance instance(new TestPlugin(1, 1, 2, 5, true, false));
    instance.Setup(48000.0);
    EventList input;
    input.AddNoteOn(32, 2, 60, 1.0f);
    input.AddNoteOn(64, 0, 61, 0.0f);
    // Status 0x93 is a note-on on channel 3 with velocity byte 63. The fourth byte lies beyond the
    // three-byte message.
    uint8_t bytes[] = {0x93, 70, 63, 0};
    Event data = {};
    data.sampleOffset = 100;
    data.type = Event::kDataEvent;
    data.data.size = 4;
    data.data.bytes = bytes;
    input.events.push_back(data);
    Event other = {};
    other.sampleOffset = 150;
    other.type = 5; // none of the three kinds: ignored
    input.events.push_back(other);
    // 0.5 * 127 = 63.5, truncated to 63: the same byte as the raw data event.
    input.AddNoteOff(200, 1, 62, 0.5f);
    StereoBlock block(256);
    block.data.inputEvents = &input;
    ASSERT_EQ(instance.adapter->process(block.data), kResultOk);

    struct Expected {
        int32_t position, channel, note;
        bool on;
    };
    const Expected expected[] = {{32, 2, 60, true}, {64, 0, 61, false}, {100, 3, 70, true}, {200, 1, 62, false}};
    const std::vector<NoteRecord>& notes = instance.plugin->notes;
    ASSERT_EQ(notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].position, expected[i].position);
        EXPECT_EQ(notes[i].channel, expected[i].channel);
        EXPECT_EQ(notes[i].note, expected[i].note);
        EXPECT_EQ(notes[i].on, expected[i].on);
    }
    // The zero-velocity note-on arrives as an off with velocity 0. The raw byte 63 and 0.5 give
    // equal velocities, and 1.0 stays above both.
    EXPECT_EQ(notes[1].velocity, 0.0);
    EXPECT_EQ(notes[3].velocity, notes[2].velocity);
    EXPECT_GT(notes[0].velocity, notes[2].velocity);
}

// Host offsets outside the block reach the plug-in at the block's first or
// last sample, in the same block: none is lost or left for later.
TEST(VST3Adapter, OffsetsOutsideTheBlockComeToItsEdges)
{
    struct Case {
        int32_t offset;
        int32_t position;
    };
    // In a 64-sample block, offsets 64 and above land on sample 63 and negative offsets on sample
    // 0. INT32_MIN and INT32_MAX test the extremes.
    const Case cases[] = {{10, 10},        {63, 63},          {64, 63},        {1000, 63},
                          {-5, 0},         {INT32_MIN, 0},    {INT32_MAX, 63}};
    // One instance serves all cases, so notes and midi are cleared each round and each block is
    // checked on its own.
    Instance instance(new TestPlugin(1, 1, 2, 5, true, false));
    instance.Setup(48000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        instance.plugin->notes.clear();
        instance.plugin->midi.clear();
        ParameterChanges changes;
        // Controller 7 at the same offset as the note, so the parameter path must also deliver in
        // this block.
        changes.Add(10007, c.offset, 1.0);
        EventList input;
        input.AddNoteOn(c.offset, 0, 60, 1.0f);
        StereoBlock block(64);
        block.data.inputParameterChanges = &changes;
        block.data.inputEvents = &input;
        ASSERT_EQ(instance.adapter->process(block.data), kResultOk);
        ASSERT_EQ(instance.plugin->notes.size(), 1u);
        EXPECT_EQ(instance.plugin->notes[0].position, c.position);
        EXPECT_EQ(instance.plugin->midi.size(), 1u);
    }
}

// Values the host should never send are kept to their ranges before they
// become MIDI bytes; a pitch that names no note is dropped.
TEST(VST3Adapter, HostValuesOutsideTheirRangesAreKeptInside)
{
    struct Case {
        const char* name;
        ParamID controller;
        double value;
        int16_t pitch;
        float velocity;
        // What the plug-in gets: a controller value and a note.
        size_t controllers;
        double controllerValue;
        size_t notes;
        bool on;
        float sameVelocityAs;
    };
    // NaN has no value to keep. The controller case expects no message at all, and a NaN velocity
    // is expected to match a velocity of 0.0.
    const double nan = std::nan("");
    // Each case plays an odd note at offset 8 and a reference note at 16 with sameVelocityAs.
    // Equal recorded velocities show how the odd value was clamped: 2.0 acts as 1.0, while -1.0
    // and NaN act as 0.0, which also turns the note into an off.
    const Case cases[] = {
        {"above one", 10129, 1.5, 60, 2.0f, 1, 1.0, 1, true, 1.0f},
        {"below zero", 10007, -0.5, 60, -1.0f, 1, 0.0, 1, false, 0.0f},
        {"not a number", 10007, nan, 60, float(nan), 0, 0.0, 1, false, 0.0f},
        {"no MIDI pitch above", 10007, 0.5, 128, 1.0f, 1, 64 / 127.0, 0, false, 0.0f},
        {"no MIDI pitch below", 10007, 0.5, -1, 1.0f, 1, 64 / 127.0, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance instance(new TestPlugin(1, 1, 2, 5, true, false));
        instance.Setup(48000.0);
        ParameterChanges changes;
        changes.Add(c.controller, 0, c.value);
        EventList input;
        input.AddNoteOn(8, 0, c.pitch, c.velocity);
        input.AddNoteOn(16, 0, 61, c.sameVelocityAs);
        StereoBlock block(32);
        block.data.inputParameterChanges = &changes;
        block.data.inputEvents = &input;
        ASSERT_EQ(instance.adapter->process(block.data), kResultOk);
        ASSERT_EQ(instance.plugin->midi.size(), c.controllers);
        if (c.controllers > 0) {
            EXPECT_NEAR(instance.plugin->midi[0].value, c.controllerValue, 1e-12);
        }
        const std::vector<NoteRecord>& notes = instance.plugin->notes;
        // The reference note at offset 16 is always recorded. The odd note adds one more only when
        // its pitch names a note.
        ASSERT_EQ(notes.size(), c.notes + 1);
        if (c.notes > 0) {
            EXPECT_EQ(notes[0].note, c.pitch);
            EXPECT_EQ(notes[0].on, c.on);
            EXPECT_EQ(notes[0].velocity, notes[1].velocity);
        }
    }
}

// The first block has no outputEvents, so the generated note waits. The next block with a list
// receives it once, keeping its sample offset of 12.
TEST(VST3Adapter, MIDIOutputWaitsForABlockWithAnOutputList)
{
    Instance instance(new TestPlugin(1, 1, 2, 5, false, true));
    instance.Setup(48000.0);
    MMIDIEvent note;
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 127;
    note.sampleOffset = 12;
    instance.adapter->GenerateMIDIEvent(note);
    StereoBlock first(64);
    ASSERT_EQ(instance.adapter->process(first.data), kResultOk);
    StereoBlock next(64);
    EventList output;
    next.data.outputEvents = &output;
    ASSERT_EQ(instance.adapter->process(next.data), kResultOk);
    ASSERT_EQ(output.events.size(), 1u);
    EXPECT_EQ(output.events[0].noteOn.pitch, 60);
    EXPECT_EQ(output.events[0].sampleOffset, 12);
    // Handed over once.
    EventList later;
    next.data.outputEvents = &later;
    ASSERT_EQ(instance.adapter->process(next.data), kResultOk);
    EXPECT_TRUE(later.events.empty());
}

TEST(VST3Adapter, TailSamples)
{
    struct Case {
        int32_t tail;
        uint32_t answer;
    };
    // One instance, with the tail changed between calls, so the answer is read afresh each time.
    const Case cases[] = {{-1, kInfiniteTail}, {-20, kInfiniteTail}, {0, 0}, {7, 7}, {0x7FFFFFFF, 0x7FFFFFFF}};
    Instance instance(new TestPlugin(1, 1));
    for (const Case& c : cases) {
        instance.plugin->tail = c.tail;
        EXPECT_EQ(instance.adapter->getTailSamples(), c.answer) << c.tail;
    }
}

TEST(VST3Adapter, OnlyNotesLeaveAsMIDIOutput)
{
    Instance instance(new TestPlugin(1, 1));
    instance.Setup(48000.0);
    struct Case {
        uint8_t status;
        bool leaves;
    };
    // Only 0x9n and 0x8n statuses leave. Controller 0xB0, pitch bend 0xE0 and program change 0xC3
    // are dropped, even though they were queued first. The MIDI output flag is off here, and notes
    // still leave.
    const Case cases[] = {{0xB0, false}, {0xE0, false}, {0xC3, false}, {0x91, true}, {0x82, true}};
    EventList output;
    for (const Case& c : cases) {
        MMIDIEvent event;
        event.status = c.status;
        event.data1 = 60;
        event.data2 = 127;
        instance.adapter->GenerateMIDIEvent(event);
    }
    StereoBlock block(16);
    block.data.outputEvents = &output;
    instance.adapter->process(block.data);
    ASSERT_EQ(output.events.size(), 2u);
    EXPECT_EQ(output.events[0].type, Event::kNoteOnEvent);
    // The channel comes from the status's low nibble (0x91 gives 1), and data2 127 becomes
    // velocity 1.0.
    EXPECT_EQ(output.events[0].noteOn.channel, 1);
    EXPECT_EQ(output.events[0].noteOn.velocity, 1.0f);
    EXPECT_EQ(output.events[1].type, Event::kNoteOffEvent);
    EXPECT_EQ(output.events[1].noteOff.channel, 2);
}

// A block that meets a reconfiguration (the set-up lock held elsewhere)
// keeps its changes and notes; the next block plays them at its start, in
// their order and before its own.
TEST(VST3Adapter, WhatMeetsABusySetUpIsPlayedFirstInTheNextBlock)
{
    Instance instance(new TestPlugin(1, 1, 2, 5, true, false));
    instance.Setup(48000.0);
    std::atomic<int> stage{0};
    // The other thread holds the set-up lock from stage 1 until the main thread sets stage 2. The
    // busy block below therefore always meets the lock held.
    std::thread reconfiguring([&] {
        MLockGuard lock(instance.plugin->GetSetupLock());
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    ParameterChanges changes;
    changes.Add(2, 30, 0.75);
    EventList busyNotes;
    busyNotes.AddNoteOn(40, 0, 60, 1.0f);
    busyNotes.AddNoteOff(50, 0, 60, 0.0f);
    StereoBlock busy(64);
    busy.data.inputParameterChanges = &changes;
    busy.data.inputEvents = &busyNotes;
    ASSERT_EQ(instance.adapter->process(busy.data), kResultOk);
    // The busy block plays nothing: parameter 2 keeps its default 0.0 and no note is recorded.
    // Instead one change and two events are kept.
    EXPECT_EQ(instance.plugin->GetParameter(2), 0.0);
    EXPECT_TRUE(instance.plugin->notes.empty());
    EXPECT_EQ(instance.adapter->GetKeptChangeCount(), 1);
    EXPECT_EQ(instance.adapter->GetKeptEventCount(), 2);
    stage = 2;
    reconfiguring.join();

    // The next block applies the kept 0.75 and plays the kept on and off at position 0. Its own
    // note at offset 5 follows them.
    EventList nextNotes;
    nextNotes.AddNoteOn(5, 1, 62, 1.0f);
    StereoBlock next(64);
    next.data.inputEvents = &nextNotes;
    ASSERT_EQ(instance.adapter->process(next.data), kResultOk);
    EXPECT_EQ(instance.plugin->GetParameter(2), 0.75);
    EXPECT_EQ(instance.adapter->GetKeptChangeCount(), 0);
    EXPECT_EQ(instance.adapter->GetKeptEventCount(), 0);
    struct Expected {
        int32_t position, note;
        bool on;
    };
    // Both kept notes had offsets 40 and 50 in the busy block, yet both land at 0 here.
    const Expected expected[] = {{0, 60, true}, {0, 60, false}, {5, 62, true}};
    const std::vector<NoteRecord>& notes = instance.plugin->notes;
    ASSERT_EQ(notes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i].position, expected[i].position) << i;
        EXPECT_EQ(notes[i].note, expected[i].note) << i;
        EXPECT_EQ(notes[i].on, expected[i].on) << i;
    }
}

// Installs a product (an interface function with the tests' identity) for
// one test and puts the previous one and the test effect's switches back.
struct InterfaceScope {
    // Both setters return what they replace, and the destructor restores it. The effect's failure
    // switches are reset too, so a case that set them cannot affect the next case or test.
    explicit InterfaceScope(MPluginInterfaceFunction function)
        : previous(SetPluginInterface(function)), previousDescription(SetProductDescription(&TestProductDescription()))
    {
    }
    ~InterfaceScope()
    {
        SetPluginInterface(previous);
        SetProductDescription(previousDescription);
        MTestEffect::FailCreation() = false;
        MTestEffect::HideDescription() = false;
    }
    MPluginInterfaceFunction previous;
    const MProductDescription* previousDescription;
};

// What the creation path had done when the effect was asked for.
struct CreationSeen {
    // -1 means the interface function was never called with a null object.
    int32_t count = -1;
    bool module = false;
};
CreationSeen gSeen;

// Only calls with a null object take the snapshot, which records whether the count and the module
// already existed at that moment. Every call then goes on to the test effect's own interface.
int64_t ObservingInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    if (object == nullptr) {
        gSeen.count = GetPluginInstanceCount();
        gSeen.module = MGetModule() != nullptr;
    }
    return TestEffectInterface(object, code, arguments);
}

// The same two-step cast as ActiveInstance: the created object is taken as the adapter's
// IAudioProcessor base, then cast down.
MAudioPluginVST3Adapter& AdapterOf(FUnknown* object)
{
    return *static_cast<MAudioPluginVST3Adapter*>(static_cast<IAudioProcessor*>(object));
}

TEST(VST3Creation, ModuleAndCountComeBeforeThePluginObjectAndGoWithTheAdapter)
{
    InterfaceScope scope(&ObservingInterface);
    // Every other test gives its instances back: no module is left.
    ASSERT_EQ(GetPluginInstanceCount(), 0);
    ASSERT_EQ(MGetModule(), nullptr);
    gSeen = CreationSeen();
    // gSeen shows a count of 1 and a module already present when the effect was asked for.
    FUnknown* object = MCreateVST3Instance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(gSeen.count, 1);
    EXPECT_TRUE(gSeen.module);
    EXPECT_EQ(GetPluginInstanceCount(), 1);
    EXPECT_EQ(MTestEffect::LiveCount(), 1);

    MAudioPluginVST3Adapter& adapter = AdapterOf(object);
    HostApplication host;
    ASSERT_EQ(adapter.initialize(&host), kResultOk);
    MAudioPlugin& plugin = *adapter.GetPlugin();
    EXPECT_EQ(plugin.fFormatName, MString("VST3"));
    EXPECT_EQ(plugin.fHostName, MString("Test Host"));
    EXPECT_EQ(plugin.fVersionText, MString("1.2"));
    // Version text 1.2 packs into one byte per part: 0x01, 0x02, 0x00.
    EXPECT_EQ(plugin.fVersionNumber, 0x010200);
    // The host sees the test effect's parameters before the bypass.
    ParameterInfo first;
    ASSERT_EQ(adapter.getParameterInfo(0, first), kResultOk);
    EXPECT_EQ(ReadString16(first.title, 128), u"Gain");
    ParameterInfo bypass;
    // The bypass sits 131 places from the end: after the effect's own parameters and before the
    // 130 controller ids.
    ASSERT_EQ(adapter.getParameterInfo(adapter.getParameterCount() - 131, bypass), kResultOk);
    EXPECT_EQ(bypass.id, MAudioPluginVST3Adapter::kBypassID);

    // Terminate, then release to 0. The count, the effect and the module all go with the adapter.
    adapter.terminate();
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_EQ(MTestEffect::LiveCount(), 0);
    EXPECT_EQ(MGetModule(), nullptr);
}

TEST(VST3Creation, AFailedCreationGivesItsCountAndTheModuleBack)
{
    struct Case {
        const char* name;
        MPluginInterfaceFunction function;
        bool failCreation;
        bool hideDescription;
    };
    const Case cases[] = {
        {"no interface function installed", nullptr, false, false},
        {"the effect is not made", &TestEffectInterface, true, false},
        {"the effect has no description", &TestEffectInterface, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceScope scope(c.function);
        MTestEffect::FailCreation() = c.failCreation;
        MTestEffect::HideDescription() = c.hideDescription;
        ASSERT_EQ(GetPluginInstanceCount(), 0);
        // Each failure answers null and gives back what creation took: the count, the module and
        // the effect are all back at none.
        EXPECT_EQ(MCreateVST3Instance(), nullptr);
        EXPECT_EQ(GetPluginInstanceCount(), 0);
        EXPECT_EQ(MGetModule(), nullptr);
        EXPECT_EQ(MTestEffect::LiveCount(), 0);
    }
}

TEST(VST3Creation, TwoInstancesShareOneModule)
{
    InterfaceScope scope(&TestEffectInterface);
    FUnknown* first = MCreateVST3Instance();
    FUnknown* second = MCreateVST3Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetPluginInstanceCount(), 2);
    MModule* module = MGetModule();
    // The module survives the first release because the second instance still counts. It goes with
    // the last release.
    first->release();
    EXPECT_EQ(MGetModule(), module);
    second->release();
    EXPECT_EQ(MGetModule(), nullptr);
}

// --- The factory ---------------------------------------------------------------------------

IPluginFactory3* Factory3(IPluginFactory* factory)
{
    // A successful query adds a reference, which callers give back with release. A failed one
    // leaves found null, which callers check.
    void* found = nullptr;
    EXPECT_EQ(factory->queryInterface(IPluginFactory3::iid.Data(), &found), kResultOk);
    return static_cast<IPluginFactory3*>(found);
}

TEST(VST3Factory, CreateInstanceOverTheInstalledEffect)
{
    IPluginFactory* factory = MGetVST3Factory();
    struct Case {
        bool failCreation;
        tresult result;
        int32_t liveEffects;
    };
    const Case cases[] = {{false, kResultOk, 1}, {true, kOutOfMemory, 0}};
    for (const Case& c : cases) {
        InterfaceScope scope(&TestEffectInterface);
        MTestEffect::FailCreation() = c.failCreation;
        // object starts non-null, so a failed creation must write null into it. Otherwise the
        // release below would run on a pointer that was never made.
        void* object = reinterpret_cast<void*>(1);
        // Asking for IEditController rather than IComponent shows the made instance answers that
        // interface too. kOutOfMemory comes back when the effect fails to be made.
        EXPECT_EQ(factory->createInstance("TestmakrTst1Tst1", IEditController::iid.Data(), &object), c.result);
        EXPECT_EQ(GetPluginInstanceCount(), c.liveEffects);
        EXPECT_EQ(MTestEffect::LiveCount(), c.liveEffects);
        if (object != nullptr) {
            EXPECT_EQ(static_cast<IEditController*>(object)->release(), 0u);
        }
        EXPECT_EQ(GetPluginInstanceCount(), 0);
    }
    // Each MGetVST3Factory call hands out a reference, which is given back here.
    factory->release();
}

TEST(VST3Factory, TheHostContextIsKeptUntilTheHostLetsGoOfTheFactory)
{
    IPluginFactory* factory = MGetVST3Factory();
    IPluginFactory3* factory3 = Factory3(factory);
    ASSERT_NE(factory3, nullptr);
    HostApplication first;
    HostApplication second;
    // A null context is refused with kInvalidArgument, and nothing is stored.
    EXPECT_EQ(factory3->setHostContext(nullptr), kInvalidArgument);
    EXPECT_EQ(MGetVST3HostContext(), nullptr);
    ASSERT_EQ(factory3->setHostContext(&first), kResultOk);
    // references starts at 1 (StackObject), so 2 means the factory holds exactly one reference to
    // the context.
    EXPECT_EQ(first.references, 2u);
    EXPECT_EQ(MGetVST3HostContext(), static_cast<FUnknown*>(&first));
    // A second context replaces the first, which is given back.
    ASSERT_EQ(factory3->setHostContext(&second), kResultOk);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);
    // Releasing the IPluginFactory3 reference from Factory3 keeps the context. Only the last
    // factory reference lets go of it and clears MGetVST3HostContext.
    factory3->release();
    EXPECT_EQ(second.references, 2u);
    factory->release();
    EXPECT_EQ(second.references, 1u);
    EXPECT_EQ(MGetVST3HostContext(), nullptr);
}

TEST(VST3Factory, LeavingTheModuleLetsGoOfTheHostContext)
{
    EXPECT_FALSE(MVST3ModuleExit()); // no entry to balance
    // Entries nest. With two entries, the first exit keeps the context and the second gives it
    // back. A third exit answers false because there is no entry left to balance.
    ASSERT_TRUE(MVST3ModuleEntry());
    ASSERT_TRUE(MVST3ModuleEntry());
    IPluginFactory* factory = MGetVST3Factory();
    IPluginFactory3* factory3 = Factory3(factory);
    ASSERT_NE(factory3, nullptr);
    HostApplication host;
    ASSERT_EQ(factory3->setHostContext(&host), kResultOk);
    factory3->release();
    EXPECT_TRUE(MVST3ModuleExit());
    EXPECT_EQ(host.references, 2u);
    EXPECT_TRUE(MVST3ModuleExit());
    EXPECT_EQ(host.references, 1u);
    EXPECT_FALSE(MVST3ModuleExit());
    // The module exit has already given the context back, so the factory's release leaves the
    // count at 1.
    factory->release();
    EXPECT_EQ(host.references, 1u);
}

TEST(VST3Adapter, ViewWithoutEditorAndSizeRequests)
{
    Instance instance(new TestPlugin(1, 1));
    // TestPlugin makes no editor window, so size requests answer false before and after a frame is
    // set, and the frame never sees a resize.
    EXPECT_FALSE(instance.adapter->ChangeEditorSize(MEditorSize{200, 100}));
    IPlugView* view = instance.adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    PlugFrame frame;
    view->setFrame(&frame);
    // Without an editor window the host is not asked.
    EXPECT_FALSE(instance.adapter->ChangeEditorSize(MEditorSize{200, 100}));
    EXPECT_TRUE(frame.sizes.empty());
    view->release();
}

// The editor as the view embeds it: what the host's parent and the calls were.
struct VST3RecordingEditor : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    MEditorSize GetDisplayedSize() override { return {320, 240}; }
    // parent is set on attach and cleared by CloseWindow, so the test can tell whether the view
    // let go of the host's window.
    void AttachToHostView(void* view) override { parent = view; }
    void Show() override { ++shows; }
    void CloseWindow() override { parent = nullptr; }
    void* parent = nullptr;
    int shows = 0;
};

class VST3EditorPlugin : public TestPlugin {
public:
    VST3EditorPlugin() : TestPlugin(1, 1) {}
    bool InitializeMWindows() override { return true; }
    // Keeps the editor it made, so the test can read parent and shows after the view's calls.
    MAudioPluginEditor* CreateEditorWindow() override { return editor = new VST3RecordingEditor(); }
    VST3RecordingEditor* editor = nullptr;
};

// A host's run loop: what is registered, with which descriptor and period.
class VST3TestRunLoop : public StackObject<IRunLoop> {
public:
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override
    {
        eventHandler = handler;
        descriptor = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override
    {
        // Unregistering a handler other than the registered one fails the test, though the slot is
        // still cleared.
        EXPECT_EQ(handler, eventHandler);
        eventHandler = nullptr;
        return kResultOk;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override
    {
        timer = handler;
        period = milliseconds;
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override
    {
        EXPECT_EQ(handler, timer);
        timer = nullptr;
        return kResultOk;
    }
    IEventHandler* eventHandler = nullptr;
    ITimerHandler* timer = nullptr;
    FileDescriptor descriptor = -1;
    TimerInterval period = 0;
};

// A frame that offers the run loop, as the SDK's editor host does.
class VST3FrameWithRunLoop : public PlugFrame {
public:
    // Always offers the run loop, unlike RunLoopOffering, which offers it only while set. The
    // loop's queryInterface adds a reference, and the editor test expects it given back on removal
    // (references back to 1).
    tresult queryInterface(const TUID iid, void** object) override
    {
        if (IRunLoop::iid.Matches(iid))
            return runLoop.queryInterface(iid, object);
        return PlugFrame::queryInterface(iid, object);
    }
    VST3TestRunLoop runLoop;
};

TEST(VST3Editor, AttachedEmbedsInTheX11WindowAndDrivesFromTheFramesRunLoop)
{
    // The pump is given 42, and the test expects that same value as the descriptor the view
    // registers on the host's loop.
    format_test::CountingGUIPump pump(42);
    auto* plugin = new VST3EditorPlugin();
    Instance instance(plugin);
    IPlugView* view = instance.adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    // Only the X11 embed type is accepted. NSView is refused both as a type query and in attached.
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    VST3FrameWithRunLoop frame;
    view->setFrame(&frame);
    void* parent = reinterpret_cast<void*>(uintptr_t(0x3a00007));
    EXPECT_EQ(view->attached(parent, "NSView"), kResultFalse);
    ASSERT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_NE(plugin->editor, nullptr);
    EXPECT_EQ(plugin->editor->parent, parent);
    EXPECT_EQ(plugin->editor->shows, 1);
    EXPECT_TRUE(plugin->IsEditorShown());
    // The connection's descriptor and a 25 ms timer, both on the host's loop.
    ASSERT_NE(frame.runLoop.eventHandler, nullptr);
    ASSERT_NE(frame.runLoop.timer, nullptr);
    EXPECT_EQ(frame.runLoop.descriptor, 42);
    EXPECT_EQ(frame.runLoop.period, 25u);
    // While the host's loop drives the view, our own message thread is not started.
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    // One timer tick and one readable-descriptor call each run the pump once, giving two runs.
    frame.runLoop.timer->onTimer();
    frame.runLoop.eventHandler->onFDIsSet(42);
    EXPECT_EQ(pump.runs.load(), 2);

    // Removed: nothing stays registered, and the run loop is let go.
    view->removed();
    EXPECT_EQ(frame.runLoop.eventHandler, nullptr);
    EXPECT_EQ(frame.runLoop.timer, nullptr);
    // Removal unregisters both handlers and releases the reference the view took on the run loop.
    EXPECT_EQ(frame.runLoop.references.load(), 1u);
    EXPECT_FALSE(plugin->IsEditorShown());
    EXPECT_EQ(plugin->editor->parent, nullptr);
    view->release();
}

TEST(VST3Editor, WithoutARunLoopOurThreadDrivesUntilRemoved)
{
    format_test::CountingGUIPump pump(42);
    auto* plugin = new VST3EditorPlugin();
    Instance instance(plugin);
    IPlugView* view = instance.adapter->createView("editor");
    PlugFrame frame;
    view->setFrame(&frame);
    // A plain PlugFrame offers no run loop, so attaching starts our message thread instead.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x3a00009)), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    // The thread pumps on its own (bounded wait: a missing thread fails).
    for (int i = 0; i < 400 && pump.runs.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(pump.runs.load(), 0);
    // Removal stops the thread before returning. The run count then stays still over the following
    // 60 ms.
    view->removed();
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    const int after = pump.runs.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(pump.runs.load(), after);
    view->release();
}

}  // namespace
