/*
 * Tests the VST 2 adapter against a host callback that records every question, time request, MIDI
 * event, automation value and window size in a global HostState, which SetUp resets before each
 * test. The fixture builds each adapter around a TestPlugin, which copies the transport state it
 * is handed at the start of each block, and a FakeEditor, which counts window calls and can be set
 * to throw. Tests drive the adapter as a host would, through processReplacing, the dispatcher, pin
 * and parameter queries and the AEffEditor calls, then check the plug-in's copied state or the
 * host's records.
 */
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "tests/formats/GUIDriverTestPump.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MPluginUserInterface.h"
#include "tests/plugin/RecordingUserInterface.h"

using namespace Vst2;

namespace {

// Stands in for a window system: it records what the adapter asks of the window, in which order,
// and throws on request.
struct FakeEditor : MAudioPluginEditor {
    // Set from TestPlugin::editorSize when the editor is created; getRect reports it through
    // GetDisplayedSize.
    MEditorSize size;
    // What a failing window system throws: 0 nothing, 1 an MException, 2 anything else.
    int failure = 0;
    // Set by AttachToHostView and cleared by CloseWindow, so a test can tell whether the window
    // still sits in a host view.
    void* attachedView = nullptr;
    int prepares = 0;
    int shows = 0;
    int closes = 0;
    // -1 until SnapshotWindow runs; then 1 only if the view was attached and Show had not yet been
    // called.
    int snapshotWasAttached = -1;
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    // Calls Fail first, so a failure setting makes the size query, and with it getRect, throw.
    MEditorSize GetDisplayedSize() override
    {
        Fail();
        return size;
    }
    // Fail comes before the count, so a prepare that throws is not counted.
    void PrepareWindow() override
    {
        Fail();
        ++prepares;
    }
    // failure 1 throws through the framework's own exception; failure 2 throws a standard
    // exception, which the adapter must report under the request's name.
    void Fail() const
    {
        if (failure == 1)
            MThrowUntranslated("The window is gone.");
        if (failure == 2)
            throw std::runtime_error("window system");
    }
    void AttachToHostView(void* view) override { attachedView = view; }
    // The layout is taken once the window sits in the host's view.
    void SnapshotWindow() override { snapshotWasAttached = attachedView != nullptr && shows == 0 ? 1 : 0; }
    void Show() override { ++shows; }
    // Clearing attachedView lets a test check that closing detaches the window from the host's
    // view.
    void CloseWindow() override
    {
        ++closes;
        attachedView = nullptr;
    }
};

// Records what the adapter hands over at the start of each block.
struct TestPlugin : MAudioPlugin {
    // Each channel is named by its 1-based number, so input 1 carries the label "2"; the number of
    // names is the channel count the adapter declares.
    TestPlugin(int32_t inputs, int32_t outputs, int32_t perBus)
    {
        fProductName = "Kestrune";
        for (int32_t i = 0; i < inputs; ++i)
            fInputChannelNames.Add(MString::FromInteger(i + 1));
        for (int32_t i = 0; i < outputs; ++i)
            fOutputChannelNames.Add(MString::FromInteger(i + 1));
        fChannelsPerBus = perBus;
    }
    // false means no window manager, so the adapter can neither report a rectangle nor open an
    // editor.
    bool InitializeMWindows() override { return windows; }
    // Keeps a pointer so tests can inspect and configure the editor; editorSize is copied only
    // here, so it must be set before the first getRect.
    MAudioPluginEditor* CreateEditorWindow() override
    {
        editor = new FakeEditor();
        editor->size = editorSize;
        return editor;
    }
    // Copies the plug-in's state into an MMIDIState at the start of each block, so tests read what
    // the adapter set for that block.
    void BeginBlockProcessing(float**, float**, int32_t, int32_t) override
    {
        seen = *this;
        ++blocks;
    }
    // The editor's idle calls this; EditorLifecycle expects one update per idle.
    void ProcessUpdate() override { ++updates; }
    // A store that fails as a full memory or a broken setting would.
    void Store(XMLStoreContext& context) override
    {
        // The refusal text becomes the cause the failed-save test expects the editor to show.
        if (!storeRefusal.empty())
            MThrowUntranslated(MString(storeRefusal.c_str()));
        MAudioPlugin::Store(context);
    }
    // Only with eight channels per bus does a bus hold eight slots.
    void Process(float** inputs, float**, int32_t) override
    {
        if (fChannelsPerBus != kSlotsPerBus)
            return;
        // Records the pointer behind every slot of the first bus, so a test can see which host
        // channel fills each slot.
        for (int32_t i = 0; i < kSlotsPerBus; ++i)
            firstBusInputs[i] = inputs[i];
    }

    // at() checks the index, so a name asked for past the list throws rather than reading past the
    // vector.
    MString GetParameterID(int32_t index) override { return MString(parameterNames.at(size_t(index)).c_str()); }
    int32_t GetParameterType(int32_t) override { return 0; }
    // Keeps the visible parameter count equal to the number of names.
    void SetParameterNames(std::vector<std::string> names)
    {
        parameterNames = std::move(names);
        fVisibleParameterCount = int32_t(parameterNames.size());
    }

    std::vector<std::string> parameterNames;
    bool windows = true;
    std::string storeRefusal; // empty: the store works
    MEditorSize editorSize{300, 200};
    FakeEditor* editor = nullptr;
    // The state from the most recent block; stays default-built until the first block.
    MMIDIState seen;
    // Filled only when fChannelsPerBus equals kSlotsPerBus; otherwise every slot stays null.
    float* firstBusInputs[kSlotsPerBus] = {};
    int blocks = 0;
    int updates = 0;
};

// Everything the host callback answers with or records, reset for every test.
struct HostState {
    // Reported for audioMasterVersion; OldHostsGetStereoBuses lowers it below 2300 to act as an
    // older host.
    VstIntPtr version = 2400;
    // Returned for audioMasterGetTime; null means the host hands over no time information.
    VstTimeInfo* timeInfo = nullptr;
    // The answer to "sendVstTimeInfo", and the time requests and questions in order.
    VstIntPtr sendsTimeInfo = 1;
    std::vector<std::string> asked;
    // Copies of the events, since the adapter's event memory need not outlive the callback.
    std::vector<VstMidiEvent> midiOut;
    std::vector<std::pair<VstInt32, float>> automation;
    // Pairs of (index, value), which EditorLifecycle reads as width and height.
    std::vector<std::pair<VstInt32, VstIntPtr>> windowSizes;
};

// The callback reaches its state only through this global; SetUp resets it so no test sees
// another's records.
HostState gHost;

// Answers version, time, canDo and window-size requests from gHost and records questions, outgoing
// MIDI and automation; every other opcode gets 0.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return gHost.version;
    case audioMasterGetTime:
        gHost.asked.push_back("time");
        return reinterpret_cast<VstIntPtr>(gHost.timeInfo);
    case audioMasterCanDo:
        // Every canDo question is recorded in order; only "sendVstTimeInfo" gets a configured
        // answer, any other gets 0.
        gHost.asked.push_back(static_cast<const char*>(ptr));
        return std::strcmp(static_cast<const char*>(ptr), "sendVstTimeInfo") == 0 ? gHost.sendsTimeInfo : 0;
    case audioMasterProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i)
            gHost.midiOut.push_back(*reinterpret_cast<VstMidiEvent*>(events->events[i]));
        return 1;
    }
    case audioMasterAutomate:
        gHost.automation.emplace_back(index, opt);
        return 0;
    case audioMasterSizeWindow:
        gHost.windowSizes.emplace_back(index, value);
        // Accepting the size lets the editor's size change report success.
        return 1;
    default:
        return 0;
    }
}

class VSTAdapter : public ::testing::Test {
protected:
    void SetUp() override { gHost = HostState(); }

    // Each adapter is held through a unique_ptr in fAdapters, so the returned reference stays
    // valid while the vector grows and until the test ends. The sample rate is set before any
    // block, since transport steps are computed from it.
    MAudioPluginVSTAdapter& Make(int32_t inputs = 2, int32_t outputs = 2, int32_t perBus = 2)
    {
        auto* plugin = new TestPlugin(inputs, outputs, perBus);
        fAdapters.push_back(std::make_unique<MAudioPluginVSTAdapter>(HostCallback, MPluginInstance::Adopt(plugin)));
        MAudioPluginVSTAdapter& adapter = *fAdapters.back();
        adapter.setSampleRate(48000.0f);
        return adapter;
    }
    // The cast holds because every adapter made by Make wraps a TestPlugin.
    static TestPlugin& Plugin(MAudioPluginVSTAdapter& adapter)
    {
        return static_cast<TestPlugin&>(*adapter.GetPlugin());
    }
    // One zeroed buffer holds two inputs and two outputs; with 480 frames it has 1920 floats,
    // inputs start at 0 and 480, outputs at 960 and 1440.
    static void Block(MAudioPluginVSTAdapter& adapter, int32_t frames = 480)
    {
        std::vector<float> buffers(4 * size_t(frames), 0.0f);
        float* inputs[2] = {buffers.data(), buffers.data() + frames};
        float* outputs[2] = {buffers.data() + 2 * frames, buffers.data() + 3 * frames};
        adapter.processReplacing(inputs, outputs, frames);
    }

    std::vector<std::unique_ptr<MAudioPluginVSTAdapter>> fAdapters;
};

// The block size the host sets before it turns processing on goes with the
// set-up, where the block buffers get their room.
TEST_F(VSTAdapter, TheSetUpTakesTheHostsBlockSize)
{
    MAudioPluginVSTAdapter& adapter = Make();
    adapter.setBlockSize(8192);
    // resume is where the set-up happens, so the block size given before it must reach
    // fHostMaximumBlockSize.
    adapter.resume();
    EXPECT_EQ(Plugin(adapter).fHostMaximumBlockSize, 8192);
}

TEST_F(VSTAdapter, TransportFromTheHost)
{
    struct Case {
        const char* name;
        VstInt32 flags;
        double ppq, tempo, barStart;
        VstInt32 numerator, denominator;
        double expectedTempo, expectedBarStart;
        int32_t expectedNumerator, expectedDenominator;
    };
    const VstInt32 all = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    // Without kVstBarsValid the bar start comes from the position and signature: 9.5 quarters in
    // 4/4 gives floor(9.5 / 4) * 4 = 8.0, and 7.2 in 3/4 gives floor(7.2 / 3) * 3 = 6.0. A host
    // bar start of 3.99999 arrives as 4.0 and 3.4 as 3.0. A zero numerator or denominator, or no
    // signature flag, means 4/4; a zero or missing tempo means 120.
    const Case cases[] = {
        {"everything given", all | kVstBarsValid, 9.5, 90.0, 8.0, 3, 4, 90.0, 8.0, 3, 4},
        {"numerator 0 counts as 4/4", all, 9.5, 90.0, 0.0, 0, 4, 90.0, 8.0, 4, 4},
        {"denominator 0 counts as 4/4", all, 9.5, 90.0, 0.0, 3, 0, 90.0, 8.0, 4, 4},
        {"no signature: 4/4", kVstPpqPosValid | kVstTempoValid, 9.5, 90.0, 0.0, 7, 8, 90.0, 8.0, 4, 4},
        {"bar start from 3/4", all, 7.2, 90.0, 0.0, 3, 4, 90.0, 6.0, 3, 4},
        {"no tempo: 120", kVstPpqPosValid | kVstTimeSigValid, 1.0, 90.0, 0.0, 4, 4, 120.0, 0.0, 4, 4},
        {"tempo 0 is no tempo", all, 1.0, 0.0, 0.0, 4, 4, 120.0, 0.0, 4, 4},
        {"bar 3.99999 in 6/8", all | kVstBarsValid, 5.0, 120.0, 3.99999, 6, 8, 120.0, 4.0, 6, 8},
        {"bar 3.99999 in 4/4", all | kVstBarsValid, 5.0, 120.0, 3.99999, 4, 4, 120.0, 4.0, 4, 4},
        {"bar 3.4 in 4/4", all | kVstBarsValid, 5.0, 120.0, 3.4, 4, 4, 120.0, 3.0, 4, 4},
    };
    // A fresh adapter per case, so no transport state carries over from the case before.
    for (const Case& c : cases) {
        MAudioPluginVSTAdapter& adapter = Make();
        VstTimeInfo info{};
        info.samplePos = 1000.0;
        info.sampleRate = 48000.0;
        info.ppqPos = c.ppq;
        info.tempo = c.tempo;
        info.barStartPos = c.barStart;
        info.timeSigNumerator = c.numerator;
        info.timeSigDenominator = c.denominator;
        info.flags = c.flags;
        // info lives on the stack for the whole block, which is as long as the host callback hands
        // it out.
        gHost.timeInfo = &info;
        Block(adapter);
        const MMIDIState& seen = Plugin(adapter).seen;
        EXPECT_EQ(seen.tempo, c.expectedTempo) << c.name;
        EXPECT_EQ(seen.barStartPosition, c.expectedBarStart) << c.name;
        EXPECT_EQ(seen.timeSignatureNumerator, c.expectedNumerator) << c.name;
        EXPECT_EQ(seen.timeSignatureDenominator, c.expectedDenominator) << c.name;
        EXPECT_EQ(seen.hostSamplePosition, 1000.0) << c.name;
        // No cycle flag is given, so the cycle start stays at -1.
        EXPECT_EQ(seen.cycleStart, -1.0) << c.name;
    }
}

// The host is asked whether it sends time information before it is ever
// asked for the time; one that says no is not asked and the transport runs
// on its own at 120 BPM. One that does not know is still asked.
TEST_F(VSTAdapter, TimeInformationIsRequestedOnlyFromHostsThatSendIt)
{
    struct Case {
        VstIntPtr answer;
        bool requested;
    };
    // 1 is yes, 0 is "don't know" and is still asked, -1 is no; a host that is not asked leaves
    // the tempo at 120 instead of the host's 90.
    for (const Case& c : {Case{1, true}, Case{0, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.answer);
        // Every case runs inside one test, so the host state is reset here rather than by SetUp.
        gHost = HostState();
        gHost.sendsTimeInfo = c.answer;
        VstTimeInfo info{};
        info.flags = kVstTempoValid;
        info.tempo = 90.0;
        gHost.timeInfo = &info;
        MAudioPluginVSTAdapter& adapter = Make();
        Block(adapter);
        // Two blocks: a host that is asked gets one time request per block, so two, with the
        // question once before them.
        Block(adapter);
        ASSERT_FALSE(gHost.asked.empty());
        EXPECT_EQ(gHost.asked.front(), "sendVstTimeInfo");
        EXPECT_EQ(std::count(gHost.asked.begin(), gHost.asked.end(), "time"), c.requested ? 2 : 0);
        EXPECT_EQ(Plugin(adapter).seen.tempo, c.requested ? 90.0 : 120.0);
    }
}

// Names are handed over whole up to 24 characters, with their zero.
TEST_F(VSTAdapter, ParameterNamesUpTo24Characters)
{
    MAudioPluginVSTAdapter& adapter = Make();
    Plugin(adapter).SetParameterNames({"Delay", "Maximum delay of the group search", "Exactly twenty-four char"});
    struct Case {
        VstInt32 index;
        const char* name;
    };
    // The second name is cut to its first 24 characters; index 3 is past the three names and gives
    // an empty name.
    const Case cases[] = {{0, "Delay"}, {1, "Maximum delay of the gro"}, {2, "Exactly twenty-four char"}, {3, ""}};
    for (const Case& c : cases) {
        char text[40];
        // Filling with 'X' shows how far the adapter wrote: 24 characters plus the zero end at
        // byte 24, so byte 25 must keep its 'X'.
        std::memset(text, 'X', sizeof(text));
        adapter.getParameterName(c.index, text);
        EXPECT_STREQ(text, c.name) << c.index;
        EXPECT_EQ(text[25], 'X') << c.index;
    }
}

// Hosts built on other headers pass shorter records: an answer writes its
// own fields and nothing else.
TEST_F(VSTAdapter, PropertiesWriteOnlyTheFieldsTheySet)
{
    MAudioPluginVSTAdapter& adapter = Make();
    Plugin(adapter).SetParameterNames({"Delay"});
    constexpr unsigned char kUntouched = 0xAB;
    // True when every byte outside the given [from, to) ranges still holds the fill byte.
    auto untouchedOutside = [&](const unsigned char* bytes, size_t size, std::vector<std::pair<size_t, size_t>> set) {
        for (size_t i = 0; i < size; ++i) {
            bool inside = false;
            for (const auto& [from, to] : set)
                inside = inside || (i >= from && i < to);
            if (!inside && bytes[i] != kUntouched)
                return false;
        }
        return true;
    };

    alignas(VstPinProperties) unsigned char pin[sizeof(VstPinProperties)];
    std::memset(pin, kUntouched, sizeof(pin));
    auto* properties = reinterpret_cast<VstPinProperties*>(pin);
    // Input 1 is the second channel, so its label is "2"; two channels per bus make it a stereo
    // pin.
    ASSERT_TRUE(adapter.getInputProperties(1, properties));
    EXPECT_STREQ(properties->label, "2");
    EXPECT_EQ(properties->flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(properties->arrangementType, kSpeakerArrStereo);
    // The label with its zero, then flags and arrangement type.
    EXPECT_TRUE(untouchedOutside(pin, sizeof(pin), {{0, 2}, {64, 72}}));

    alignas(VstParameterProperties) unsigned char parameter[sizeof(VstParameterProperties)];
    std::memset(parameter, kUntouched, sizeof(parameter));
    auto* parameterProperties = reinterpret_cast<VstParameterProperties*>(parameter);
    ASSERT_TRUE(adapter.getParameterProperties(0, parameterProperties));
    EXPECT_STREQ(parameterProperties->label, "Delay");
    EXPECT_STREQ(parameterProperties->shortLabel, "Delay");
    EXPECT_EQ(parameterProperties->flags, 0);
    // "Delay" with its zero is 6 bytes and the flags field 4, so every other field, such as the
    // ranges and steps, must keep the fill.
    const size_t label = offsetof(VstParameterProperties, label);
    const size_t flags = offsetof(VstParameterProperties, flags);
    const size_t shortLabel = offsetof(VstParameterProperties, shortLabel);
    EXPECT_TRUE(untouchedOutside(parameter, sizeof(parameter),
                                 {{label, label + 6}, {flags, flags + 4}, {shortLabel, shortLabel + 6}}));
}

TEST_F(VSTAdapter, WithoutTimeInfoTheTransportRunsAt120)
{
    MAudioPluginVSTAdapter& adapter = Make();
    const MMIDIState& seen = Plugin(adapter).seen;
    // The first block after construction starts at position 0 with 120 BPM and 4/4; -1 marks that
    // the host gave no sample position.
    Block(adapter, 480);
    EXPECT_EQ(seen.musicalPosition, 0.0);
    EXPECT_EQ(seen.tempo, 120.0);
    EXPECT_EQ(seen.hostSamplePosition, -1.0);
    EXPECT_EQ(seen.timeSignatureNumerator, 4);
    Block(adapter, 480);
    // 480 samples at 48 kHz and 120 BPM are 0.02 quarter notes.
    EXPECT_DOUBLE_EQ(seen.musicalPosition, 0.02);
    // The first block starts at 0, so the 202nd starts at 201 × 0.02 = 4.02 quarters, inside the
    // bar that starts at 4.0.
    for (int i = 0; i < 200; ++i)
        Block(adapter, 480);
    EXPECT_DOUBLE_EQ(seen.musicalPosition, 4.02);
    EXPECT_EQ(seen.barStartPosition, 4.0);
    // The transport advances, but with no host it never counts as playing.
    EXPECT_EQ(seen.playing, 0);
    // Resuming starts the running position again.
    adapter.resume();
    Block(adapter, 480);
    EXPECT_EQ(seen.musicalPosition, 0.0);
}

TEST_F(VSTAdapter, JumpsAndPlayingState)
{
    MAudioPluginVSTAdapter& adapter = Make();
    const MMIDIState& seen = Plugin(adapter).seen;
    VstTimeInfo info{};
    // No tempo flag, so each 480-frame block counts as 0.02 quarter notes at 120 BPM.
    info.flags = kVstPpqPosValid | kVstTransportPlaying;
    info.cycleStartPos = 4.0;
    info.cycleEndPos = 8.0;
    gHost.timeInfo = &info;
    struct Step {
        double ppq;
        bool playing;
        uint8_t jumped, changed;
    };
    // The first block reports a change from stopped to playing. A step of 0.1 quarter is not a
    // jump, one from 0.1 to 2.6 is. Stopping at 2.8 is a change, not a jump.
    const Step steps[] = {
        {0.0, true, 0, 1}, {0.1, true, 0, 0}, {2.6, true, 1, 0}, {2.7, true, 0, 0}, {2.8, false, 0, 1},
    };
    for (const Step& step : steps) {
        info.ppqPos = step.ppq;
        info.flags = kVstPpqPosValid | (step.playing ? kVstTransportPlaying : 0);
        Block(adapter);
        EXPECT_EQ(seen.playing, step.playing ? 1 : 0) << step.ppq;
        EXPECT_EQ(seen.positionJumped, step.jumped) << step.ppq;
        EXPECT_EQ(seen.playingStateChanged, step.changed) << step.ppq;
        // The cycle positions come through on every block, although the flags name only position
        // and playing.
        EXPECT_EQ(seen.cycleStart, 4.0);
        EXPECT_EQ(seen.cycleEnd, 8.0);
    }
}

TEST_F(VSTAdapter, OldHostsGetStereoBuses)
{
    struct Case {
        VstIntPtr version;
        int32_t inputs, outputs, perBus;
        VstInt32 declaredInputs, declaredOutputs;
        int32_t perBusAfter;
    };
    // At 2400 the 8-channel buses stay. Below 2300 each bus becomes a stereo pair: 8 channels on
    // one 8-channel bus give 2, 16 inputs on two buses give 4. Version 99 gives a no-input plug-in
    // 2 inputs; 2300 keeps it at 0.
    const Case cases[] = {
        {2400, 8, 8, 8, 8, 8, 8}, {2299, 8, 8, 8, 2, 2, 2}, {2299, 16, 8, 8, 4, 2, 2},
        {99, 0, 2, 2, 2, 2, 2},   {2300, 0, 2, 2, 0, 2, 2},
    };
    for (const Case& c : cases) {
        gHost.version = c.version;
        MAudioPluginVSTAdapter& adapter = Make(c.inputs, c.outputs, c.perBus);
        EXPECT_EQ(adapter.getAeffect()->numInputs, c.declaredInputs) << c.version << " " << c.inputs;
        EXPECT_EQ(adapter.getAeffect()->numOutputs, c.declaredOutputs) << c.version << " " << c.inputs;
        EXPECT_EQ(Plugin(adapter).fChannelsPerBus, c.perBusAfter);
        // Only old hosts get channel names cut to the declared counts, and only when the plug-in
        // had inputs.
        if (c.version < 2300 && c.inputs > 0) {
            EXPECT_EQ(Plugin(adapter).fInputChannelNames.GetCount(), c.declaredInputs);
            EXPECT_EQ(Plugin(adapter).fOutputChannelNames.GetCount(), c.declaredOutputs);
        }
        // The declared channels are all a host hands over.
        std::vector<float> buffers(8 * 64, 0.0f);
        std::vector<float*> inputs, outputs;
        // Inputs use the first four 64-frame slots and outputs the last four; at most 4 inputs are
        // declared in these cases.
        for (VstInt32 i = 0; i < adapter.getAeffect()->numInputs; ++i)
            inputs.push_back(buffers.data() + 64 * i);
        for (VstInt32 i = 0; i < adapter.getAeffect()->numOutputs; ++i)
            outputs.push_back(buffers.data() + 64 * (4 + i));
        adapter.processReplacing(inputs.data(), outputs.data(), 64);
    }
}

TEST_F(VSTAdapter, SpeakerArrangements)
{
    MAudioPluginVSTAdapter& adapter = Make(8, 8, 8);
    VstSpeakerArrangement input{}, output{};
    input.numChannels = 9;
    output.numChannels = 2;
    // Nine channels exceed the plug-in's eight, and a negative count is refused as well.
    EXPECT_FALSE(adapter.setSpeakerArrangement(&input, &output));
    input.numChannels = -1;
    EXPECT_FALSE(adapter.setSpeakerArrangement(&input, &output));
    input.numChannels = 2;
    EXPECT_TRUE(adapter.setSpeakerArrangement(&input, &output));
    // Filled with 0.5 rather than 0 so the buffers hold data; the check that follows is on
    // pointers, not samples.
    std::vector<float> buffers(4 * 64, 0.5f);
    float* inputs[2] = {buffers.data(), buffers.data() + 64};
    float* outputs[2] = {buffers.data() + 128, buffers.data() + 192};
    adapter.processReplacing(inputs, outputs, 64);
    EXPECT_EQ(Plugin(adapter).blocks, 1);
    // A stereo host on eight channels per bus: the second channel fills the bus.
    const TestPlugin& plugin = Plugin(adapter);
    EXPECT_EQ(plugin.firstBusInputs[0], inputs[0]);
    for (int32_t slot = 1; slot < MAudioPlugin::kSlotsPerBus; ++slot)
        EXPECT_EQ(plugin.firstBusInputs[slot], inputs[1]) << slot;

    VstPinProperties pin;
    // Eight channels on one 8-channel bus: pin 7 is the last, labelled "8", with a speaker
    // arrangement; 8 and -1 are outside it.
    ASSERT_TRUE(adapter.getInputProperties(7, &pin));
    EXPECT_STREQ(pin.label, "8");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinUseSpeaker);
    EXPECT_EQ(pin.arrangementType, kSpeakerArr81Music);
    EXPECT_FALSE(adapter.getInputProperties(8, &pin));
    EXPECT_FALSE(adapter.getOutputProperties(-1, &pin));
}

TEST_F(VSTAdapter, MIDIThroughTheHost)
{
    MAudioPluginVSTAdapter& adapter = Make(0, 2, 2);
    // Set before canDo, which answers 1 for receiving MIDI only when the plug-in accepts MIDI
    // input.
    Plugin(adapter).fAcceptsMIDIInput = 1;
    char text[] = "receiveVstMidiEvent";
    EXPECT_EQ(adapter.canDo(text), 1);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(note);
    note.deltaFrames = 10;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    // VstEvents declares two event pointers, so one extra pointer is allocated to hold a third.
    VstEvents* events = static_cast<VstEvents*>(::operator new(sizeof(VstEvents) + sizeof(VstEvent*)));
    events->numEvents = 3;
    events->events[0] = reinterpret_cast<VstEvent*>(&note);
    events->events[1] = &sysex;
    // Hosts allocate the pointer array past the declared two slots.
    VstEvent* const none = nullptr;
    // Writes the third pointer by byte offset rather than indexing past the declared array; the
    // adapter must skip the null and the SysEx event and still accept the list.
    std::memcpy(reinterpret_cast<char*>(events) + offsetof(VstEvents, events) + 2 * sizeof(VstEvent*), &none, sizeof none);
    EXPECT_EQ(adapter.processEvents(events), 1);
    ::operator delete(events);
    Block(adapter);

    // The last field arrives at the host as deltaFrames, 5 here.
    adapter.GenerateMIDIEvent(MMIDIEvent{0x80, 60, 0, 0, 5});
    adapter.GenerateMIDIEvent(MMIDIEvent{0xb0, 7, 100, 0, 9});
    Block(adapter);
    ASSERT_EQ(gHost.midiOut.size(), 2u);
    EXPECT_EQ(gHost.midiOut[0].type, kVstMidiType);
    // 32 is the byte size of a VstMidiEvent.
    EXPECT_EQ(gHost.midiOut[0].byteSize, 32);
    EXPECT_EQ(gHost.midiOut[0].deltaFrames, 5);
    EXPECT_EQ(uint8_t(gHost.midiOut[1].midiData[0]), 0xb0);
    EXPECT_EQ(gHost.midiOut[1].midiData[2], 100);
    // Handed over once only.
    Block(adapter);
    EXPECT_EQ(gHost.midiOut.size(), 2u);
}

TEST_F(VSTAdapter, SynthFlagOnlyWithMIDIAndNoInputs)
{
    struct Case {
        int32_t inputs;
        uint8_t midi;
        bool synth;
    };
    // Only a plug-in with no inputs that accepts MIDI counts as a synth.
    const Case cases[] = {{0, 1, true}, {2, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        auto* plugin = new TestPlugin(c.inputs, 2, 2);
        plugin->fAcceptsMIDIInput = c.midi;
        // Built directly instead of through Make, so each case's adapter is destroyed at the end
        // of its iteration.
        MAudioPluginVSTAdapter adapter(HostCallback, MPluginInstance::Adopt(plugin));
        EXPECT_EQ((adapter.getAeffect()->flags & effFlagsIsSynth) != 0, c.synth) << c.inputs << int(c.midi);
    }
}

TEST_F(VSTAdapter, AutomationToTheHost)
{
    MAudioPluginVSTAdapter& adapter = Make();
    // With two visible parameters, index 2 and index -1 are outside the range and never reach the
    // host.
    Plugin(adapter).fVisibleParameterCount = 2;
    adapter.SendAutomation(1, 0.25);
    adapter.SendAutomation(2, 0.5);
    adapter.SendAutomation(-1, 0.5);
    ASSERT_EQ(gHost.automation.size(), 1u);
    EXPECT_EQ(gHost.automation[0].first, 1);
    EXPECT_EQ(gHost.automation[0].second, 0.25f);
    EXPECT_EQ(Plugin(adapter).fSendingAutomation.load(), 0);
    // Sends one value per visible parameter, adding 2 to the 1 already recorded.
    adapter.SendAllAutomation();
    EXPECT_EQ(gHost.automation.size(), 3u);
    EXPECT_EQ(Plugin(adapter).fSendingAutomation.load(), 0);
}

TEST_F(VSTAdapter, EditorLifecycle)
{
    MAudioPluginVSTAdapter& adapter = Make();
    TestPlugin& plugin = Plugin(adapter);
    AEffEditor* editor = adapter.getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(adapter.getAeffect()->flags & effFlagsHasEditor);

    // Closing before anything was prepared does nothing.
    editor->close();
    EXPECT_EQ(plugin.editor, nullptr);

    // The rectangle comes first and creates the editor, which starts the editor timer.
    EXPECT_FALSE(plugin.IsRunning());
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    ASSERT_NE(plugin.editor, nullptr);
    EXPECT_TRUE(plugin.IsRunning());
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, 300);
    EXPECT_EQ(rect->bottom, 200);
    // Kept to show that reopening reuses this editor rather than creating another.
    FakeEditor* created = plugin.editor;

    // An arbitrary handle; FakeEditor only stores it and never uses it as a window.
    void* window = reinterpret_cast<void*>(uintptr_t(0x4200011));
    ASSERT_TRUE(editor->open(window));
    EXPECT_EQ(created->attachedView, window);
    EXPECT_EQ(created->snapshotWasAttached, 1);
    EXPECT_EQ(editor->getSystemWindow(), window);
    EXPECT_TRUE(plugin.IsEditorShown());
    EXPECT_EQ(created->shows, 1);
    // Idle runs the plug-in's update once.
    editor->idle();
    EXPECT_EQ(plugin.updates, 1);

    // A size change from inside the editor reaches the host while shown.
    EXPECT_TRUE(plugin.ChangeEditorSize(MEditorSize{640, 480}));
    ASSERT_EQ(gHost.windowSizes.size(), 1u);
    EXPECT_EQ(gHost.windowSizes[0].first, 640);
    EXPECT_EQ(gHost.windowSizes[0].second, 480);

    editor->close();
    EXPECT_FALSE(plugin.IsEditorShown());
    EXPECT_EQ(created->closes, 1);
    EXPECT_EQ(created->attachedView, nullptr);
    // Once the editor is closed, a size change is refused and nothing reaches the host.
    EXPECT_FALSE(plugin.ChangeEditorSize(MEditorSize{640, 480}));

    // Opening again shows the same editor.
    ASSERT_TRUE(editor->open(window));
    EXPECT_EQ(plugin.editor, created);
    // Each open prepares the window again but does not create a new editor.
    EXPECT_EQ(created->prepares, 2);
    EXPECT_EQ(created->shows, 2);
}

TEST_F(VSTAdapter, EditorRectangleIsSharedAndSmallSizesAreZero)
{
    MAudioPluginVSTAdapter& first = Make();
    MAudioPluginVSTAdapter& second = Make();
    Plugin(first).editorSize = MEditorSize{3, 150};
    // Widths and heights of 3 and 4 are reported as 0, while 150 and 500 stay.
    Plugin(second).editorSize = MEditorSize{500, 4};
    ERect* firstRect = nullptr;
    ERect* secondRect = nullptr;
    ASSERT_TRUE(first.getEditor()->getRect(&firstRect));
    EXPECT_EQ(firstRect->right, 0);
    EXPECT_EQ(firstRect->bottom, 150);
    ASSERT_TRUE(second.getEditor()->getRect(&secondRect));
    // Both adapters hand out the same rectangle, so the second getRect overwrites what the first
    // reported.
    EXPECT_EQ(firstRect, secondRect);
    EXPECT_EQ(firstRect->right, 500);
    EXPECT_EQ(firstRect->bottom, 0);
}

TEST_F(VSTAdapter, NoWindowManagerNoEditor)
{
    MAudioPluginVSTAdapter& adapter = Make();
    Plugin(adapter).windows = false;
    // A non-null value shows that a failed getRect sets the result to null.
    ERect* rect = reinterpret_cast<ERect*>(8);
    EXPECT_FALSE(adapter.getEditor()->getRect(&rect));
    EXPECT_EQ(rect, nullptr);
    EXPECT_FALSE(adapter.getEditor()->open(reinterpret_cast<void*>(uintptr_t(77))));
    // No editor was created, so the editor timer never started.
    EXPECT_FALSE(Plugin(adapter).IsRunning());
    // A later call tries again.
    Plugin(adapter).windows = true;
    EXPECT_TRUE(adapter.getEditor()->getRect(&rect));
}

std::vector<std::string>& EditorReports()
{
    // A function-local static, so the report hook, a plain function, can reach the list.
    static std::vector<std::string> reports;
    return reports;
}

void RecordEditorReport(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(true);
    EditorReports().push_back(bytes.GetPointer());
}

// A window system that fails answers the host "no" and never throws at it;
// only a failure that is not ours is reported, under the request's name.
TEST_F(VSTAdapter, FailingEditorWindowAnswersFalse)
{
    struct Case {
        int failure;
        const char* report;
    };
    const Case cases[] = {
        {1, nullptr},
        {2, "MAudioPluginVSTAdapter::MEditor::"},
    };
    const MDebugReportHook previous = SetDebugReportHook(RecordEditorReport);
    for (const Case& c : cases) {
        MAudioPluginVSTAdapter& adapter = Make();
        TestPlugin& plugin = Plugin(adapter);
        AEffEditor* editor = adapter.getEditor();
        ERect* rect = nullptr;
        // The first getRect succeeds and creates the editor, which the failure setting then
        // targets.
        ASSERT_TRUE(editor->getRect(&rect));
        plugin.editor->failure = c.failure;
        EditorReports().clear();
        EXPECT_FALSE(editor->getRect(&rect)) << c.failure;
        EXPECT_EQ(rect, nullptr);
        EXPECT_FALSE(editor->open(reinterpret_cast<void*>(uintptr_t(0x600001)))) << c.failure;
        EXPECT_FALSE(plugin.IsEditorShown());
        if (c.report == nullptr) {
            EXPECT_TRUE(EditorReports().empty());
        } else {
            ASSERT_EQ(EditorReports().size(), 2u);
            // The report names the adapter's editor class together with the failing request.
            EXPECT_NE(EditorReports()[0].find(std::string(c.report) + "getRect"), std::string::npos) << EditorReports()[0];
            EXPECT_NE(EditorReports()[1].find(std::string(c.report) + "open"), std::string::npos) << EditorReports()[1];
        }
    }
    // The previous hook is put back so other tests report as before.
    SetDebugReportHook(previous);
}

// A save the host asked for that could not be written whole is told in the
// editor, which no box could be during the host's call: once the editor
// shows, at the next turn of the main thread while it does. Meanwhile the
// host holds the chunk saved before. A host that saves every few minutes
// fails alike each time: each cause is told once, until a save works.
TEST_F(VSTAdapter, AFailedSaveIsToldInTheEditorOnceItShows)
{
    plugin_test::RecordingUserInterface shown;
    MSetPluginUserInterface(&shown);
    // The errors shown to the user, as UTF-8 strings in the order shown.
    const auto texts = [&] {
        std::vector<std::string> utf8;
        for (const MString& error : shown.errors) {
            const MCHARBuffer text = error.ToUTF8(false);
            utf8.emplace_back(text.GetBytes(), size_t(text.GetSize()));
        }
        return utf8;
    };
    MAudioPluginVSTAdapter& adapter = Make();
    TestPlugin& plugin = Plugin(adapter);
    AEffect* effect = adapter.getAeffect();
    // Asks for the state chunk through the dispatcher, as a host would; no data or a zero size
    // gives an empty string.
    const auto chunk = [&] {
        void* data = nullptr;
        const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
        return data != nullptr && size > 0 ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
    };
    std::string saved = chunk();
    ASSERT_FALSE(saved.empty());

    // A bound the state passes: no save can be written whole.
    plugin.SetStateBound(16);
    // The failed save leaves the host with the chunk saved before.
    EXPECT_EQ(chunk(), saved);
    // Nothing is shown while no editor is open, even after the main thread runs.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(shown.errors.empty()) << "no editor shows yet";

    const std::string tooLarge = "The settings could not be saved in the host's project: The document would be larger "
                                 "than 1 MB; it is not written. The host keeps them as they were last saved or loaded.";
    const std::string refused = "The settings could not be saved in the host's project: The store failed. The host "
                                "keeps them as they were last saved or loaded.";
    ERect* rect = nullptr;
    ASSERT_TRUE(adapter.getEditor()->getRect(&rect));
    ASSERT_TRUE(adapter.getEditor()->open(reinterpret_cast<void*>(uintptr_t(0x4200011))));
    // The first run of the main thread with the editor shown tells the failure.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(texts(), std::vector<std::string>{tooLarge});
    // A second run does not tell it again.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(shown.errors.size(), 1u) << "told once";

    // The host's saves while the editor shows.
    struct Save {
        const char* what;
        int64_t bound;       // 0: the state's own bound
        const char* refusal; // the store's; null: none
        const char* told;    // null: nothing more
    };
    // A repeated cause is not told again, even after a different cause in between; only a save
    // that works clears them, so both are told once more after it.
    const Save saves[] = {
        {"the same failure at the next autosave", 16, nullptr, nullptr},
        {"and at the one after", 16, nullptr, nullptr},
        {"another cause", 0, "The store failed.", refused.c_str()},
        {"the first cause once more", 16, nullptr, nullptr},
        {"a save that works", 0, nullptr, nullptr},
        {"the first cause after a save that worked", 16, nullptr, tooLarge.c_str()},
        {"the other cause after it", 0, "The store failed.", refused.c_str()},
    };
    std::vector<std::string> told = texts();
    for (const Save& save : saves) {
        SCOPED_TRACE(save.what);
        plugin.SetStateBound(save.bound);
        plugin.storeRefusal = save.refusal ? save.refusal : "";
        const std::string now = chunk();
        // Only a save with no bound and no refusal works, and its chunk becomes the one the host
        // holds.
        if (save.bound == 0 && !save.refusal) {
            EXPECT_FALSE(now.empty());
            saved = now;
        }
        EXPECT_EQ(now, saved) << "the host holds the last whole state";
        MGetGlobalEventProcessor()->ProcessEvents();
        // Two runs of the main thread, so a message told twice would show up.
        MGetGlobalEventProcessor()->ProcessEvents();
        if (save.told)
            told.push_back(save.told);
        EXPECT_EQ(texts(), told);
    }
    // Cleared so later stores, including any during closing, work.
    plugin.storeRefusal.clear();
    adapter.getEditor()->close();
    MSetPluginUserInterface(nullptr);
}

TEST_F(VSTAdapter, InstancesAreCounted)
{
    const int32_t before = GetPluginInstanceCount();
    {
        MAudioPluginVSTAdapter adapter(HostCallback, MPluginInstance::Adopt(new TestPlugin(2, 2, 2)));
        EXPECT_EQ(GetPluginInstanceCount(), before + 1);
        // The adapter names the format "VST" and registers itself as the plug-in's adapter.
        EXPECT_EQ(adapter.GetPlugin()->fFormatName, MString("VST"));
        EXPECT_EQ(adapter.GetPlugin()->GetAdapter(), &adapter);
    }
    EXPECT_EQ(GetPluginInstanceCount(), before);
}

TEST_F(VSTAdapter, OpenEditorIsDrivenByTheHostsIdleOrElseByOurThread)
{
    format_test::CountingGUIPump pump(43);
    MAudioPluginVSTAdapter& adapter = Make();
    AEffEditor* editor = adapter.getEditor();
    // No thread before an editor opens.
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(0x4200013))));
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    // A host that never idles: the thread pumps (bounded wait).
    for (int i = 0; i < 400 && pump.runs.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(pump.runs.load(), 0);
    // A host that idles pumps itself, once per idle.
    const int before = pump.runs.load();
    editor->idle();
    // At least one more run, since the host's idle pumps in its own right.
    EXPECT_GE(pump.runs.load(), before + 1);
    // Closed: the thread is gone before the window, and nothing pumps.
    editor->close();
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    const int after = pump.runs.load();
    editor->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // After 60 ms with nothing to pump, the count must not have moved.
    EXPECT_EQ(pump.runs.load(), after);
}

}  // namespace
