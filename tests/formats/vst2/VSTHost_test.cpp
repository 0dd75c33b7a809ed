// A small VST 2 host: loads the built library with dlopen, creates the
// product's effects through the exported entry and drives them only through
// the effect record and the exported product interface function.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Vst2ABI.h"
#include "plugin/MPluginArguments.h"
#include "plugin/MPluginCodes.h"
#include "tools/host/MKestruneState.h"
#include "tests/support/LargeXMLDocuments.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/formats/HostExit.h"
// X11 last: its macros break framework headers.
#include "tests/formats/UnloadAtEachLevel.h"

using namespace Vst2;

namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// What the host answers and what it saw; found through the effect's
// host-owned resvd1 field, or as the host being constructed.
struct Host {
    VstIntPtr version = 2400;
    VstTimeInfo* timeInfo = nullptr;
    int ioChanges = 0;
    std::vector<std::pair<int, float>> automation;
    AEffect* effect = nullptr;
};

Host* gConstructing = nullptr;

VstIntPtr VSTHostHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
{
    Host* host = effect != nullptr && effect->resvd1 != 0 ? reinterpret_cast<Host*>(effect->resvd1) : gConstructing;
    if (host == nullptr)
        return 0;
    switch (opcode) {
    case audioMasterVersion:
        return host->version;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Test host");
        return 1;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(host->timeInfo);
    case audioMasterIOChanged:
        ++host->ioChanges;
        return 1;
    case audioMasterAutomate:
        host->automation.emplace_back(index, opt);
        return 0;
    default:
        return 0;
    }
}

class Library {
public:
    Library()
    {
        fHandle = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (fHandle != nullptr) {
            fEntry = reinterpret_cast<EntryProc>(dlsym(fHandle, "VSTPluginMain"));
            fLegacyEntry = reinterpret_cast<EntryProc>(dlsym(fHandle, "main"));
            fInterface = reinterpret_cast<MPluginInterfaceFunction>(dlsym(fHandle, "KestruneAudioEffectPluginInterface"));
        }
    }
    ~Library()
    {
        if (fHandle != nullptr)
            dlclose(fHandle);
    }
    void* fHandle = nullptr;
    EntryProc fEntry = nullptr;
    EntryProc fLegacyEntry = nullptr;
    MPluginInterfaceFunction fInterface = nullptr;
};

std::vector<float> Ramp(size_t n)
{
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = 0.001f * float(i + 1);
    return samples;
}

// The host's transport while playing, advanced block by block.
VstTimeInfo PlayingTransport(double sampleRate)
{
    VstTimeInfo info{};
    info.sampleRate = sampleRate;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    return info;
}

void AdvanceTransport(VstTimeInfo& info, int frames)
{
    info.samplePos += frames;
    info.ppqPos = info.samplePos / info.sampleRate * info.tempo / 60.0;
}

class VSTHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(fLibrary.fEntry, nullptr) << dlerror(); }
    void TearDown() override
    {
        for (auto& host : fHosts) {
            if (host->effect != nullptr)
                Dispatch(host->effect, effClose);
        }
    }

    Host& Create(VstIntPtr version = 2400, float sampleRate = 48000.0f)
    {
        fHosts.push_back(std::make_unique<Host>());
        Host& host = *fHosts.back();
        host.version = version;
        gConstructing = &host;
        host.effect = fLibrary.fEntry(VSTHostHostCallback);
        gConstructing = nullptr;
        if (host.effect != nullptr) {
            host.effect->resvd1 = reinterpret_cast<VstIntPtr>(&host);
            Dispatch(host.effect, effSetSampleRate, 0, 0, nullptr, sampleRate);
            Dispatch(host.effect, effSetBlockSize, 0, 512);
            Dispatch(host.effect, effOpen);
            Dispatch(host.effect, effMainsChanged, 0, 1);
        }
        return host;
    }

    static VstIntPtr Dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    static std::string Text(AEffect* effect, VstInt32 opcode, VstInt32 index = 0)
    {
        char buffer[256];
        std::memset(buffer, 'X', sizeof(buffer));
        Dispatch(effect, opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof(buffer)));
    }

    // One stereo block through processReplacing (or process when accumulate).
    static std::vector<float> Run(AEffect* effect, const std::vector<float>& input, bool accumulate = false,
                                  float existing = 0.0f)
    {
        std::vector<float> left(input), right(input);
        std::vector<float> outLeft(input.size(), existing), outRight(input.size(), existing);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        if (accumulate)
            effect->process(effect, inputs, outputs, VstInt32(input.size()));
        else
            effect->processReplacing(effect, inputs, outputs, VstInt32(input.size()));
        EXPECT_EQ(outLeft, outRight);
        return outLeft;
    }

    std::vector<uint8_t> Chunk(AEffect* effect)
    {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effect, effGetChunk, 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    static void SetChunk(AEffect* effect, const std::vector<uint8_t>& chunk)
    {
        std::vector<uint8_t> copy(chunk);
        ASSERT_EQ(Dispatch(effect, effSetChunk, 0, VstIntPtr(copy.size()), copy.data()), 1);
    }

    // Changes keys of the effect's stored state and loads it back.
    void ChangeState(AEffect* effect, const std::vector<std::pair<const char*, const char*>>& keys)
    {
        MKestruneState state(Chunk(effect));
        for (const auto& [key, value] : keys)
            state.SetText(key, value);
        SetChunk(effect, state.Encode());
    }

    int64_t StateKey(AEffect* effect, const char* key) { return MKestruneState(Chunk(effect)).GetInteger(key, -999); }

    // One of the editor's buttons pressed in the effect's instance.
    int64_t Command(AEffect* effect, uint64_t command)
    {
        void* object = reinterpret_cast<void*>(Dispatch(effect, effVendorSpecific, kUniqueID));
        EXPECT_NE(object, nullptr);
        MPluginArguments arguments(command, 0);
        return fLibrary.fInterface(object, MPluginCode::kCommand, &arguments);
    }

    // Plays the case's host up to its exit; the exit codes below the
    // host's status tell which step failed.
    [[noreturn]] void ExitWithTheEffectOpen(const host_exit::Case& c, X11TestHost& display)
    {
        host_exit::BeforeTheInstance(c);
        Host& host = Create();
        AEffect* effect = host.effect;
        if (effect == nullptr)
            std::_Exit(10);
        // Playing: every block opens a new cycle of the instances' group.
        VstTimeInfo transport = PlayingTransport(48000.0);
        host.timeInfo = &transport;
        if (c.editor != host_exit::Editor::kNever) {
            ERect* rect = nullptr;
            if (Dispatch(effect, effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
                std::_Exit(11);
            const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top);
            // Painted by our message thread: this host never idles the editor.
            std::vector<Window> children;
            if (Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1 ||
                !X11TestHost::WaitFor([&] {
                    return (children = display.Children(parent)).size() == 1 && display.CountColours(children[0]) >= 8;
                }))
                std::_Exit(12);
            if (c.editor == host_exit::Editor::kClosed)
                Dispatch(effect, effEditClose);
        }
        std::vector<float> input = Ramp(512), outLeft(512), outRight(512);
        float* inputs[2] = {input.data(), input.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        host_exit::Exit(c, [effect, &inputs, &outputs, &transport] {
            effect->processReplacing(effect, inputs, outputs, 512);
            AdvanceTransport(transport, 512);
        });
    }

    static constexpr VstInt32 kUniqueID = ('K' << 24) | ('s' << 16) | ('t' << 8) | 'n';
    // The library's settings and window state stay the test's own: what
    // another run stored (another editor size) does not reach it.
    gui_test::TemporaryHome fHome;
    gui_test::EarlierStyleSettings fStyleSettings;
    Library fLibrary;
    std::vector<std::unique_ptr<Host>> fHosts;
};

TEST_F(VSTHost, EntryNamesAndTheProductInterfaceFunction)
{
    EXPECT_EQ(fLibrary.fEntry, fLibrary.fLegacyEntry);
    EXPECT_NE(fLibrary.fInterface, nullptr);
    // A loader of the maker connects the library through its one entry.
    EXPECT_NE(dlsym(fLibrary.fHandle, "MLibraryDLLInitialize"), nullptr);
    // Nothing else of the library is visible to the host.
    EXPECT_EQ(dlsym(fLibrary.fHandle, "EnsureModuleInstance"), nullptr);
    EXPECT_EQ(dlsym(fLibrary.fHandle, "KestruneAudioEffectPluginInterfaceExport"), nullptr);
}

TEST_F(VSTHost, HostWithoutVersionGetsNoEffect)
{
    EXPECT_EQ(Create(0).effect, nullptr);
    EXPECT_EQ(fLibrary.fEntry(nullptr), nullptr);
}

TEST_F(VSTHost, EffectRecord)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_EQ(effect->uniqueID, kUniqueID);
    EXPECT_EQ(effect->numPrograms, 0);
    // Of the six declarations only Delay is a host parameter.
    EXPECT_EQ(effect->numParams, 1);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(effect->processDoubleReplacing, nullptr);
    EXPECT_EQ(Dispatch(effect, effGetVstVersion), 2400);
    EXPECT_EQ(Dispatch(effect, effGetPlugCategory), 1);
    EXPECT_EQ(Dispatch(effect, effGetVendorVersion), 0x80a00);
    EXPECT_EQ(Dispatch(effect, 9999), 0);
}

TEST_F(VSTHost, CanDoAnswers)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    const Case cases[] = {
        {"receiveVstEvents", -1},   {"receiveVstMidiEvent", -1}, {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1},   {"plugAsChannelInsert", 1},  {"canMono", 1},
        {"plugAsSend", 1},          {"receiveVstTimeInfo", 1},   {"bypass", -1},
        {"hasCockosExtensions", 0}, {"ReceiveVstEvents", 0},     {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 0);
}

TEST_F(VSTHost, TextsStayWithinTheirLimits)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Text(effect, effGetEffectName), "Kestrune");
    EXPECT_EQ(Text(effect, effGetProductString), "Kestrune");
    EXPECT_EQ(Text(effect, effGetVendorString), "Vantrel");
    // Parameter texts: 8 bytes with the terminating zero, the rest untouched.
    char buffer[32];
    std::memset(buffer, 'X', sizeof(buffer));
    Dispatch(effect, effGetParamDisplay, 0, 0, buffer);
    EXPECT_STREQ(buffer, "0 sampl");
    EXPECT_EQ(buffer[8], 'X');
    struct Case {
        VstInt32 opcode;
        VstInt32 index;
        const char* text;
    };
    const Case cases[] = {
        {effGetParamName, 0, "Delay"}, {effGetParamLabel, 0, ""},    {effGetParamName, 1, ""},
        {effGetParamName, -1, ""},     {effGetParamDisplay, 5, ""}, {effGetProgramName, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(effect, c.opcode, c.index), c.text) << c.opcode << " " << c.index;
}

TEST_F(VSTHost, ParameterProperties)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    struct Case {
        VstInt32 index;
        VstIntPtr answer;
        const char* label;
    };
    const Case cases[] = {{0, 1, "Delay"}, {1, 0, ""}, {-1, 0, ""}};
    for (const Case& c : cases) {
        VstParameterProperties properties{};
        EXPECT_EQ(Dispatch(effect, effGetParameterProperties, c.index, 0, &properties), c.answer) << c.index;
        EXPECT_STREQ(properties.label, c.label);
        EXPECT_STREQ(properties.shortLabel, c.label);
        EXPECT_EQ(properties.flags, 0);
    }
}

TEST_F(VSTHost, ParametersAndAutomation)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 0), 1);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 1), 0);
    // Delay runs from -32 to 32 samples; its default 0 sits in the middle.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    struct Case {
        float value;
        float stored;
        const char* display;
    };
    const Case cases[] = {
        {1.0f, 1.0f, "32 samp"},
        {0.25f, 0.25f, "-16 sam"},
        {3.0f, 1.0f, "32 samp"},     // clamped
        {std::nanf(""), 1.0f, "32 samp"},  // changes nothing
        {0.0f, 0.0f, "-32 sam"},
    };
    for (const Case& c : cases) {
        effect->setParameter(effect, 0, c.value);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), c.stored) << c.value;
        EXPECT_EQ(Text(effect, effGetParamDisplay, 0), c.display) << c.value;
    }
    // Indices outside the range are refused, never passed on.
    effect->setParameter(effect, 1, 0.25f);
    effect->setParameter(effect, -1, 0.25f);
    EXPECT_EQ(effect->getParameter(effect, 1), 0.0f);
    EXPECT_EQ(effect->getParameter(effect, -7), 0.0f);
    EXPECT_EQ(StateKey(effect, "parameterDelay"), -32);
    // Host sets never come back to the host as automation.
    EXPECT_TRUE(fHosts.back()->automation.empty());
}

TEST_F(VSTHost, ProcessingDelaysAndInvertsWithTheHostsTransport)
{
    Host& host = Create();
    AEffect* effect = host.effect;
    ASSERT_NE(effect, nullptr);
    constexpr size_t kBlock = 256;
    const std::vector<float> input = Ramp(kBlock);
    // Without time information and without a found delay the track passes.
    EXPECT_EQ(Run(effect, input), input);

    // A found delay of 5 and a manual Delay of 2 samples, inverted.
    ChangeState(effect, {{"RequestedDelay", "5"}, {"InvertPhase", "1"}});
    effect->setParameter(effect, 0, 34.0f / 64.0f);
    EXPECT_EQ(StateKey(effect, "parameterDelay"), 2);
    VstTimeInfo info = PlayingTransport(48000.0);
    host.timeInfo = &info;
    std::vector<float> played, heard;
    for (int block = 0; block < 4; ++block) {
        if (block == 3) {
            // A host whose signature and tempo are zero, yet flagged valid.
            info.tempo = 0.0;
            info.timeSigNumerator = 0;
            info.timeSigDenominator = 0;
            info.flags |= kVstBarsValid;
        }
        const std::vector<float> output = Run(effect, input);
        played.insert(played.end(), input.begin(), input.end());
        heard.insert(heard.end(), output.begin(), output.end());
        AdvanceTransport(info, kBlock);
    }
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_FLOAT_EQ(heard[i], i < 7 ? 0.0f : -played[i - 7]) << i;

    // "Bypass all" passes the track as it comes, neither late nor inverted.
    EXPECT_EQ(Command(effect, 2), 1);
    EXPECT_EQ(Run(effect, input), input);
    EXPECT_EQ(Command(effect, 2), 0);

    // Zero frames and missing outputs are no blocks at all.
    effect->processReplacing(effect, nullptr, nullptr, 64);
    float* none[2] = {nullptr, nullptr};
    effect->processReplacing(effect, none, none, 0);
}

// A track at default settings hands back every bit of an impulse train from
// its first sample; with the Delay moved once before playing, the same bits
// come shifted by it.
TEST_F(VSTHost, AnImpulseTrainPassesBitExact)
{
    struct Case {
        int32_t delay;
    };
    for (const Case c : {Case{0}, Case{5}, Case{32}}) {
        SCOPED_TRACE(c.delay);
        Host& host = Create();
        AEffect* effect = host.effect;
        ASSERT_NE(effect, nullptr);
        if (c.delay != 0)
            effect->setParameter(effect, 0, float(c.delay + 32) / 64.0f);
        VstTimeInfo info = PlayingTransport(48000.0);
        host.timeInfo = &info;
        constexpr size_t kBlock = 128;
        std::vector<float> played, heard;
        for (size_t block = 0; block < 6; ++block) {
            std::vector<float> input(kBlock, 0.0f);
            for (size_t i = 0; i < kBlock; ++i) {
                const size_t n = block * kBlock + i;
                if (n % 50 == 0)
                    input[i] = n % 100 == 0 ? 1.0f : -0.375f;
            }
            const std::vector<float> output = Run(effect, input);
            played.insert(played.end(), input.begin(), input.end());
            heard.insert(heard.end(), output.begin(), output.end());
            AdvanceTransport(info, kBlock);
        }
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], i < size_t(c.delay) ? 0.0f : played[i - size_t(c.delay)]) << i;
    }
}

TEST_F(VSTHost, AccumulatingEntryAddsToTheHostsBuffers)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    const std::vector<float> input = Ramp(128);
    const std::vector<float> added = Run(effect, input, true, 1.0f);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ(added[i], 1.0f + input[i]) << i;
}

TEST_F(VSTHost, ChunkRoundTripAcrossInstances)
{
    AEffect* first = Create().effect;
    AEffect* second = Create().effect;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setParameter(first, 0, 0.75f);
    ChangeState(first, {{"RequestedDelay", "12"},
                        {"InvertPhase", "1"},
                        {"MainTrack", "1"},
                        {"parameterMaxDelay", "0.02"},
                        {"parameterAlgorithmEnum", "Standard"},
                        {"parameterNoiseFloor", "0.5"}});
    const std::vector<uint8_t> chunk = Chunk(first);
    ASSERT_FALSE(chunk.empty());
    // The pointer stays valid until the next call; a second call gives the same state.
    EXPECT_EQ(Chunk(first), chunk);

    SetChunk(second, chunk);
    EXPECT_FLOAT_EQ(second->getParameter(second, 0), 0.75f);
    EXPECT_EQ(Chunk(second), chunk);
    MKestruneState loaded(Chunk(second));
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"RequestedDelay", 12}, {"InvertPhase", 1},   {"MainTrack", 1},
        {"parameterDelay", 16}, {"parameterMaxDelay", 0.02}, {"parameterNoiseFloor", 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(loaded.GetNumber(c.key, -1.0), c.value) << c.key;
    // A program chunk (index 1) is the same state.
    std::vector<uint8_t> copy(chunk);
    EXPECT_EQ(Dispatch(second, effSetChunk, 1, VstIntPtr(copy.size()), copy.data()), 1);
}

TEST_F(VSTHost, ChunksThatDoNotLoadAreRefused)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    effect->setParameter(effect, 0, 0.25f);
    struct Case {
        const char* name;
        std::string bytes;
        VstIntPtr answer;
        float delay;
    };
    const Case cases[] = {
        {"garbage", std::string("\x01\x02\x03", 3) + " not xml at all", 0, 0.25f},
        {"foreign element", "<preset parameterDelay=\"16\"/>", 0, 0.25f},
        {"truncated XML", "<settings parameterDelay=\"16\"", 0, 0.25f},
        {"plain XML state", "<settings parameterDelay=\"16\"/>", 1, 0.75f},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(Dispatch(effect, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data()), c.answer) << c.name;
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), c.delay) << c.name;
    }
    char byte = 0;
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 0, &byte), 0);
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 4, nullptr), 0);
    EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, nullptr), 0);
}

// A host restoring a large state or program waits no longer than a
// time-out far above the read; one that unpacks past what compressed data
// may is refused as fast and leaves the state as it was.
TEST_F(VSTHost, LargeChunksLoadOrAreRefusedInTime)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    for (const large_xml::LargeState& c : large_xml::LargeStates()) {
        for (VstInt32 program : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (program ? ", a program" : ", the state"));
            effect->setParameter(effect, 0, 0.25f);
            std::string bytes = c.bytes;
            VstIntPtr answer = 0;
            const double seconds = large_xml::ThreadSecondsOf(
                [&] { answer = Dispatch(effect, effSetChunk, program, VstIntPtr(bytes.size()), bytes.data()); });
            EXPECT_LT(seconds, large_xml::kReadTimeOutSeconds);
            EXPECT_EQ(answer, c.loads ? 1 : 0);
            // Delay 16 of -32 .. 32; a refused state leaves the -16 set before.
            EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), c.loads ? 0.75f : 0.25f);
        }
    }
}

TEST_F(VSTHost, LatencyReachesTheHost)
{
    Host& host = Create();
    AEffect* effect = host.effect;
    ASSERT_NE(effect, nullptr);
    const int changesBefore = host.ioChanges;
    // Latency is no host parameter: it comes with the state.
    ChangeState(effect, {{"parameterLatency", "0.01"}});
    EXPECT_EQ(effect->initialDelay, 480);
    EXPECT_EQ(host.ioChanges, changesBefore + 1);
    // The same latency again is no change.
    Dispatch(effect, effMainsChanged, 0, 0);
    Dispatch(effect, effMainsChanged, 0, 1);
    EXPECT_EQ(host.ioChanges, changesBefore + 1);
    // A new sample rate is a new latency in samples.
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(effect->initialDelay, 441);
    EXPECT_EQ(host.ioChanges, changesBefore + 2);
}

TEST_F(VSTHost, ProgramsAreNotThere)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    effect->setParameter(effect, 0, 0.75f);
    Dispatch(effect, effSetProgram, 0, 3);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 0);
    char name[] = "Renamed";
    Dispatch(effect, effSetProgramName, 0, 0, name);
    EXPECT_EQ(Text(effect, effGetProgramName), "");
    char buffer[64] = "unchanged";
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, -1, buffer), 0);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
}

// No editor is open and the host calls nothing but the process entries:
// the library's own message thread runs the deferred program changes, so
// 200 of them, two a block, leave the A-H slot of the last (199: H) within
// a second.
TEST_F(VSTHost, ProgramChangesReachTheSlotWithNoEditorOpen)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(StateKey(effect, "PresetIndex"), 0);
    const std::vector<float> input = Ramp(256);
    for (int program = 0; program < 200; program += 2) {
        VstMidiEvent changes[2] = {};
        VstEvents events{};
        events.numEvents = 2;
        for (int i = 0; i < 2; ++i) {
            changes[i].type = kVstMidiType;
            changes[i].byteSize = sizeof(VstMidiEvent);
            changes[i].deltaFrames = 100 * i;
            changes[i].midiData[0] = char(0xC0);
            changes[i].midiData[1] = char(program + i);
            events.events[i] = reinterpret_cast<VstEvent*>(&changes[i]);
        }
        Dispatch(effect, effProcessEvents, 0, 0, &events);
        Run(effect, input);
    }
    // A second of blocks at the host's pace, then the state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        Run(effect, input);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(StateKey(effect, "PresetIndex"), 7);
}

// A host that ends its process with an effect still open: the library's
// message thread ends before the module goes, and the process exits as the
// host asked.
TEST_F(VSTHost, AHostThatExitsWithAnEffectOpenEndsCleanly)
{
    // A new run of this program with this test alone: a plain fork would
    // share the X11 connection earlier editors opened, and its exit would
    // close it under the parent. Its home is this test's, removed by the
    // parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AEffect* effect = Create().effect;
            if (effect == nullptr)
                std::_Exit(3);
            Run(effect, Ramp(256));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The same host with more going on as it exits: the editor open, or opened
// and closed, on the display (the styles' fonts, the library's connection,
// our message thread painting), its audio thread still in process, exit
// called on another thread. The status is the host's: no signal, no
// sanitizer report, no hang.
TEST_F(VSTHost, AHostThatExitsWithTheEditorOrTheAudioStillThereEndsWithItsStatus)
{
    X11TestHost display;
    host_exit::ExpectEveryCaseToEndWithTheHostsStatus(
        display.GetDisplay() != nullptr, [&](const host_exit::Case& c) { ExitWithTheEffectOpen(c, display); });
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display: the editor's cases did not run";
}

TEST_F(VSTHost, TailIsTheTracksDelay)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    struct Case {
        const char* requested;
        float delay;  // the host's value of Delay (-32 .. 32 samples)
        VstIntPtr tail;
    };
    const Case cases[] = {
        {"0", 0.5f, 1},    // no tail
        {"12", 0.5f, 12},  // the found delay
        {"12", 0.75f, 28}, // plus the manual one
        {"3", 0.0f, 1},    // never below none
    };
    for (const Case& c : cases) {
        ChangeState(effect, {{"RequestedDelay", c.requested}});
        effect->setParameter(effect, 0, c.delay);
        EXPECT_EQ(Dispatch(effect, effGetTailSize), c.tail) << c.requested << " " << c.delay;
    }
}

TEST_F(VSTHost, EffectObjectOnlyForTheProductsVendorRequest)
{
    AEffect* first = Create().effect;
    AEffect* second = Create().effect;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const VstIntPtr object = Dispatch(first, effVendorSpecific, kUniqueID);
    EXPECT_NE(object, 0);
    EXPECT_EQ(Dispatch(first, effVendorSpecific, kUniqueID), object);
    EXPECT_NE(Dispatch(second, effVendorSpecific, kUniqueID), object);
    struct Case {
        VstInt32 index;
        VstIntPtr value;
    };
    const Case cases[] = {{0, 0}, {kUniqueID + 1, 0}, {-1, 0}, {0, kUniqueID}};
    for (const Case& c : cases)
        EXPECT_EQ(Dispatch(first, effVendorSpecific, c.index, c.value), 0) << c.index;
}

TEST_F(VSTHost, EditorCommandsThroughTheInterfaceFunction)
{
    AEffect* first = Create().effect;
    AEffect* second = Create().effect;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // "Main track": setting it in one member clears it in the other.
    EXPECT_EQ(Command(first, 3), 1);
    EXPECT_EQ(StateKey(first, "MainTrack"), 1);
    EXPECT_EQ(Command(second, 3), 1);
    EXPECT_EQ(StateKey(first, "MainTrack"), 0);
    EXPECT_EQ(StateKey(second, "MainTrack"), 1);
    EXPECT_EQ(Command(second, 3), 0);
    EXPECT_EQ(StateKey(second, "MainTrack"), 0);
    // "Bypass all" switches the whole group.
    EXPECT_EQ(Command(first, 2), 1);
    EXPECT_EQ(StateKey(second, "GroupBypass"), 1);
    EXPECT_EQ(Command(second, 2), 0);
    EXPECT_EQ(StateKey(first, "GroupBypass"), 0);
    // A host that plays the blocks itself: 4 arms the group at once, 5 says
    // whether the analysis is done (nothing pending counts as done).
    EXPECT_EQ(Command(first, 5), 1);
    EXPECT_EQ(Command(first, 4), 1);
    EXPECT_EQ(Command(first, 5), 0);
    EXPECT_EQ(Command(second, 5), 0);
    // Commands the editor does not have.
    for (uint64_t command : {uint64_t(0), uint64_t(6), uint64_t(99)})
        EXPECT_EQ(Command(first, command), -1) << command;
}

TEST_F(VSTHost, AnalyseFindsTheDelayAndPolarityWhilePlaying)
{
    // A low rate keeps the recording short.
    constexpr float kRate = 8000.0f;
    constexpr int kBlock = 256;
    constexpr size_t kLag = 9;
    Host& mainHost = Create(2400, kRate);
    Host& otherHost = Create(2400, kRate);
    ASSERT_NE(mainHost.effect, nullptr);
    ASSERT_NE(otherHost.effect, nullptr);
    EXPECT_EQ(Command(mainHost.effect, 3), 1);

    // Noise; the other microphone hears it 9 samples later and inverted.
    std::vector<float> source(1 << 16);
    uint32_t state = 1;
    for (float& sample : source) {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state >> 8) - 0x800000) / 8388608.0f * 0.5f;
    }
    VstTimeInfo info = PlayingTransport(kRate);
    mainHost.timeInfo = otherHost.timeInfo = &info;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> a(kBlock), b(kBlock), out1(kBlock), out2(kBlock);
        for (size_t position = kLag; !stop.load(); position += kBlock) {
            for (int i = 0; i < kBlock; ++i) {
                const size_t at = (position + size_t(i)) % (source.size() - kLag);
                a[size_t(i)] = source[at + kLag];
                b[size_t(i)] = -source[at];
            }
            float* mainIn[2] = {a.data(), a.data()};
            float* otherIn[2] = {b.data(), b.data()};
            float* mainOut[2] = {out1.data(), out2.data()};
            float* otherOut[2] = {out1.data(), out2.data()};
            mainHost.effect->processReplacing(mainHost.effect, mainIn, mainOut, kBlock);
            otherHost.effect->processReplacing(otherHost.effect, otherIn, otherOut, kBlock);
            AdvanceTransport(info, kBlock);
        }
    });
    const int64_t analysed = Command(mainHost.effect, 1);
    stop.store(true);
    audio.join();
    ASSERT_EQ(analysed, 1);
    // The main track waits for the later one; only the other is inverted.
    EXPECT_EQ(StateKey(mainHost.effect, "RequestedDelay"), int64_t(kLag));
    EXPECT_EQ(StateKey(mainHost.effect, "InvertPhase"), 0);
    EXPECT_EQ(StateKey(otherHost.effect, "RequestedDelay"), 0);
    EXPECT_EQ(StateKey(otherHost.effect, "InvertPhase"), 1);
}

// Without a display the editor is made on the headless window system: the
// host still gets its size, and opening, idling and closing it work again
// and again.
TEST_F(VSTHost, EditorOnTheHeadlessWindowSystem)
{
    ScopedEnvironment forced("KESTRUNE_WINDOW_SYSTEM", "headless");
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    ERect* rect = nullptr;
    ASSERT_NE(Dispatch(effect, effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    const ERect first = *rect;
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.left, 0);
    EXPECT_GT(first.right, 100);
    EXPECT_GT(first.bottom, 50);
    for (int opening = 0; opening < 2; ++opening) {
        EXPECT_EQ(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
        Dispatch(effect, effEditIdle);
        EXPECT_EQ(Dispatch(effect, effEditKeyDown, 'a', 0), 0);
        rect = nullptr;
        ASSERT_NE(Dispatch(effect, effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(rect->right, first.right);
        EXPECT_EQ(rect->bottom, first.bottom);
        Dispatch(effect, effEditClose);
    }
}

// On a display the editor is a mapped child of the host's window at the
// size the host was told, and paints; closed, it leaves the window; opened
// again, it comes back. Idled by the host or not, it is driven.
TEST_F(VSTHost, EditorInsideTheHostsWindowOnADisplay)
{
    X11TestHost display;
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    ERect* rect = nullptr;
    ASSERT_NE(Dispatch(effect, effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 50);
    const Window parent = display.MakeParent(width, height);

    for (const bool hostIdles : {true, false}) {
        SCOPED_TRACE(hostIdles ? "idled by the host" : "never idled");
        const auto idle = [&] {
            if (hostIdles)
                Dispatch(effect, effEditIdle);
        };
        ASSERT_EQ(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        std::vector<Window> children;
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }, idle));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Show(children[0]).viewable; }, idle));
        const X11TestHost::Shown shown = display.Show(children[0]);
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.height, height);
        // Caption, texts and frames: far more than a blank window's one colour.
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(children[0]) >= 8; }, idle))
            << display.CountColours(children[0]) << " colours";
        Dispatch(effect, effEditClose);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(parent).empty(); }));
    }
}

// The whole life of a host that shows the editor once, painted at the GPU
// level, and unloads the library, in a process of its own; the exit code
// tells which check failed.
int ShowTheEditorAndUnloadVST2(X11TestHost& display, int gpu)
{
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    WriteUnloadGPUSettings(gpu);
    const long threadsBefore = X11TestHost::CountThreads();
    void* handle = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return 10;
    auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "VSTPluginMain"));
    Host host;
    gConstructing = &host;
    AEffect* effect = entry ? entry(VSTHostHostCallback) : nullptr;
    gConstructing = nullptr;
    if (effect == nullptr)
        return 11;
    effect->resvd1 = reinterpret_cast<VstIntPtr>(&host);
    ERect* rect = nullptr;
    if (effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) == 0 || rect == nullptr)
        return 12;
    const Window parent = display.MakeParent(rect->right, rect->bottom);
    if (effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f) != 1 ||
        !X11TestHost::WaitFor([&] { return display.Children(parent).size() == 1; }))
        return 13;
    if (const int unseen = CheckDriverThreadsPaint(gpu, threadsBefore))
        return unseen;
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(handle);
    return display.CheckNothingLeftAfterUnload(KESTRUNE_VST2_LIBRARY, parent, threadsBefore);
}

class VSTLibraryUnload : public ::testing::TestWithParam<UnloadLevel> {};

TEST_P(VSTLibraryUnload, AfterTheEditorTheLibraryLeavesNothingBehind)
{
    X11TestHost display;
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    ExpectTheUnloadLeavesNothing(display, &ShowTheEditorAndUnloadVST2, GetParam().gpu);
}

INSTANTIATE_TEST_SUITE_P(PaintedAtEachLevel, VSTLibraryUnload, ::testing::ValuesIn(kUnloadLevels));

TEST_F(VSTHost, OldHostsSeeAtLeastTwoInputs)
{
    struct Case {
        VstIntPtr version;
        VstInt32 inputs;
    };
    const Case cases[] = {{99, 2}, {2299, 2}, {2400, 2}};
    for (const Case& c : cases) {
        AEffect* effect = Create(c.version).effect;
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->numInputs, c.inputs);
        EXPECT_EQ(effect->numOutputs, 2);
    }
}

}  // namespace
