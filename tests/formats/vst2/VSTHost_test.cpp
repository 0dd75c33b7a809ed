// A small VST 2 host: loads the built library with dlopen, creates effects
// through the exported entry and drives them only through the effect record.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/Vst2ABI.h"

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

VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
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
};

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

    Host& Create(VstIntPtr version = 2400)
    {
        fHosts.push_back(std::make_unique<Host>());
        Host& host = *fHosts.back();
        host.version = version;
        gConstructing = &host;
        host.effect = fLibrary.fEntry(HostCallback);
        gConstructing = nullptr;
        if (host.effect != nullptr) {
            host.effect->resvd1 = reinterpret_cast<VstIntPtr>(&host);
            Dispatch(host.effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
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

    Library fLibrary;
    std::vector<std::unique_ptr<Host>> fHosts;
};

std::vector<float> Ramp(size_t n)
{
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = 0.001f * float(i + 1);
    return samples;
}

TEST_F(VSTHost, BothEntryNamesAreTheSameFunction)
{
    EXPECT_EQ(fLibrary.fEntry, fLibrary.fLegacyEntry);
    // Nothing else of the library is visible to the host.
    EXPECT_EQ(dlsym(fLibrary.fHandle, "EnsureModuleInstance"), nullptr);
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
    EXPECT_EQ(std::memcmp(&effect->magic, "PtsV", 4), 0);
    EXPECT_EQ(effect->uniqueID, ('K' << 24) | ('s' << 16) | ('t' << 8) | 'n');
    EXPECT_EQ(effect->numPrograms, 0);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_EQ(effect->user, nullptr);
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
    Dispatch(effect, effGetParamName, 0, 0, buffer);
    EXPECT_STREQ(buffer, "Output ");
    EXPECT_EQ(buffer[8], 'X');
    struct Case {
        VstInt32 opcode;
        VstInt32 index;
        const char* text;
    };
    const Case cases[] = {
        {effGetParamName, 1, "Invert"},   {effGetParamName, 2, "Delay"},     {effGetParamLabel, 0, ""},
        {effGetParamDisplay, 0, "0.00000"}, {effGetParamDisplay, 1, "Off"}, {effGetParamDisplay, 2, "0"},
        {effGetParamName, 3, ""},        {effGetParamName, -1, ""},       {effGetParamDisplay, 99, ""},
        {effGetProgramName, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(effect, c.opcode, c.index), c.text) << c.opcode << " " << c.index;
}

TEST_F(VSTHost, WholeParameterNamesThroughTheProperties)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    struct Case {
        VstInt32 index;
        VstIntPtr answer;
        const char* label;
        const char* shortLabel;
        VstInt32 flags;
    };
    const Case cases[] = {
        {0, 1, "Output gain", "Output ", 0},
        {1, 1, "Invert", "Invert", kVstParameterIsSwitch},
        {3, 0, "", "", 0},
        {-1, 0, "", "", 0},
    };
    for (const Case& c : cases) {
        VstParameterProperties properties{};
        EXPECT_EQ(Dispatch(effect, effGetParameterProperties, c.index, 0, &properties), c.answer) << c.index;
        EXPECT_STREQ(properties.label, c.label);
        EXPECT_STREQ(properties.shortLabel, c.shortLabel);
        EXPECT_EQ(properties.flags, c.flags);
    }
}

TEST_F(VSTHost, ParametersAndAutomation)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 0), 1);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 3), 0);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    effect->setParameter(effect, 0, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.0f);
    // "24.00000" does not fit the host's eight bytes.
    EXPECT_EQ(Text(effect, effGetParamDisplay, 0), "24.0000");
    effect->setParameter(effect, 1, 1.0f);
    EXPECT_EQ(Text(effect, effGetParamDisplay, 1), "On");
    // Indices outside the range are refused, never passed on.
    effect->setParameter(effect, 3, 0.25f);
    effect->setParameter(effect, -1, 0.25f);
    EXPECT_EQ(effect->getParameter(effect, 3), 0.0f);
    EXPECT_EQ(effect->getParameter(effect, -7), 0.0f);
    // A host value outside 0..1 is clamped; NaN changes nothing.
    effect->setParameter(effect, 0, 3.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.0f);
    effect->setParameter(effect, 0, std::nanf(""));
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.0f);
    // Host sets never come back to the host as automation.
    EXPECT_TRUE(fHosts.back()->automation.empty());
}

TEST_F(VSTHost, ProcessingWithAndWithoutTimeInfo)
{
    Host& host = Create();
    AEffect* effect = host.effect;
    ASSERT_NE(effect, nullptr);
    const std::vector<float> input = Ramp(256);
    // Unity gain passes the input through unchanged.
    EXPECT_EQ(Run(effect, input), input);

    VstTimeInfo info{};
    info.sampleRate = 48000.0;
    info.tempo = 0.0;
    info.timeSigNumerator = 0;
    info.timeSigDenominator = 0;
    info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    host.timeInfo = &info;
    effect->setParameter(effect, 1, 1.0f);
    for (int block = 0; block < 3; ++block) {
        const std::vector<float> output = Run(effect, input);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_FLOAT_EQ(output[i], -input[i]);
        info.samplePos += 256.0;
        info.ppqPos += 256.0 * 2.0 / 48000.0;
    }
    // The accumulating entry adds to what the host's buffers hold.
    const std::vector<float> added = Run(effect, input, true, 1.0f);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ(added[i], 1.0f - input[i]);
    // Zero frames and missing outputs are no blocks at all.
    effect->processReplacing(effect, nullptr, nullptr, 64);
    float* none[2] = {nullptr, nullptr};
    effect->processReplacing(effect, none, none, 0);
}

TEST_F(VSTHost, ChunkRoundTripAcrossInstances)
{
    AEffect* first = Create().effect;
    AEffect* second = Create().effect;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setParameter(first, 0, 0.75f);
    first->setParameter(first, 1, 1.0f);
    first->setParameter(first, 2, 0.25f);
    const std::vector<uint8_t> chunk = Chunk(first);
    ASSERT_FALSE(chunk.empty());
    // The pointer stays valid until the next call; a second call gives the same state.
    EXPECT_EQ(Chunk(first), chunk);

    EXPECT_EQ(Dispatch(second, effSetChunk, 0, VstIntPtr(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    for (VstInt32 index = 0; index < 3; ++index)
        EXPECT_FLOAT_EQ(second->getParameter(second, index), first->getParameter(first, index)) << index;
    // Loading a state sets processing up again, which reports the latency.
    EXPECT_EQ(second->initialDelay, 250);
    // A program chunk (index 1) is the same state.
    EXPECT_EQ(Dispatch(second, effSetChunk, 1, VstIntPtr(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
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
    };
    const Case cases[] = {
        {"garbage", std::string("\x01\x02\x03", 3) + " not xml at all", 0},
        {"foreign element", "<preset gain=\"1\"/>", 0},
        {"truncated XML", "<settings gain=\"1\"", 0},
        {"plain XML state", "<settings gain=\"0.5\"/>", 1},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(Dispatch(effect, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data()), c.answer) << c.name;
    }
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    char byte = 0;
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 0, &byte), 0);
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 4, nullptr), 0);
    EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, nullptr), 0);
}

TEST_F(VSTHost, LatencyReachesTheHost)
{
    Host& host = Create();
    AEffect* effect = host.effect;
    ASSERT_NE(effect, nullptr);
    const int changesBefore = host.ioChanges;
    const std::vector<float> input = Ramp(300);
    // The effect's latency is taken when processing is set up again.
    effect->setParameter(effect, 2, 0.1f);
    Dispatch(effect, effMainsChanged, 0, 0);
    Dispatch(effect, effMainsChanged, 0, 1);
    EXPECT_EQ(effect->initialDelay, 100);
    EXPECT_EQ(host.ioChanges, changesBefore + 1);
    // The same latency again is no change.
    Dispatch(effect, effMainsChanged, 0, 1);
    EXPECT_EQ(host.ioChanges, changesBefore + 1);
    // And the audio is late by exactly that much.
    const std::vector<float> output = Run(effect, input);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(output[i], 0.0f) << i;
    for (size_t i = 100; i < input.size(); ++i)
        ASSERT_FLOAT_EQ(output[i], input[i - 100]) << i;
}

TEST_F(VSTHost, ProgramsAreNotThere)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    effect->setParameter(effect, 0, 0.8f);
    Dispatch(effect, effSetProgram, 0, 3);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 0);
    char name[] = "Renamed";
    Dispatch(effect, effSetProgramName, 0, 0, name);
    EXPECT_EQ(Text(effect, effGetProgramName), "");
    char buffer[64] = "unchanged";
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, -1, buffer), 0);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.8f);
}

TEST_F(VSTHost, EditorWithoutWindowManager)
{
    AEffect* effect = Create().effect;
    ASSERT_NE(effect, nullptr);
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(Dispatch(effect, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    // A Linux host passes its X11 window id; without a window manager there is no editor.
    EXPECT_EQ(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 0);
    Dispatch(effect, effEditIdle);
    EXPECT_EQ(Dispatch(effect, effEditKeyDown, 'a', 0), 0);
    Dispatch(effect, effEditClose);
}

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
