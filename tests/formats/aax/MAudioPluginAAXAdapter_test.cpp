// A host-role harness: drives the AAX adapter the way an AAX host does
// (description, creation, initialisation, parameters, chunks, the process
// procedure with transport and MIDI, the editor) over the plug-in tests'
// gain effect and over the product itself, each installed as the library's
// product interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/aax/MAAXGUI.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "io/MModule.h"
#include "io/MWindowsModule.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "plugin/MSendingAutomationScope.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "tests/formats/FormatEditorSupport.h"
#include "tests/formats/FormatTestSupport.h"

using format_test::EffectOf;

namespace {

// The host's controller as the adapter sees it. It answers the sample rate and both stem formats
// from its fields and records, in call order, each latency report, gesture touch, gesture release
// and value it is told, so tests compare those vectors. Both stems start at 0x10002, which the
// stem table in StemFormatsToChannels maps to two channels.
struct Controller : AAX_IController {
    float rate = 48000.0f;
    AAX_EStemFormat input = 0x10002;
    AAX_EStemFormat output = 0x10002;
    // Every SetSignalLatency value in call order. Initialisation already adds one
    // (CreationAndInitialisation expects a single 0), so tests that check a later report clear
    // this first.
    std::vector<int32_t> latencies;
    // Parameter ids as the adapter passes them, one entry per TouchParameter, so a repeated touch
    // of one gesture would show as a second entry.
    std::vector<std::string> touches;
    std::vector<std::string> releases;
    // Each ParameterValueSet as (id, normalized value); GesturesTouchOnceAndReleaseAfterASecond
    // reads the last entry for the most recent value sent.
    std::vector<std::pair<std::string, double>> values;

    AAX_Result GetSampleRate(float* r) const override { *r = rate; return AAX_SUCCESS; }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* f) const override { *f = input; return AAX_SUCCESS; }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* f) const override { *f = output; return AAX_SUCCESS; }
    AAX_Result SetSignalLatency(int32_t samples) override { latencies.push_back(samples); return AAX_SUCCESS; }
    AAX_Result TouchParameter(AAX_CParamID id) override { touches.emplace_back(id); return AAX_SUCCESS; }
    AAX_Result ReleaseParameter(AAX_CParamID id) override { releases.emplace_back(id); return AAX_SUCCESS; }
    void ParameterValueSet(AAX_CParamID id, double value) override { values.emplace_back(id, value); }
};

// The host's transport, answered from plain fields at each call. Tests change the fields between
// ProcessAll calls and expect the next block to see them, so the adapter reads these per block
// rather than once.
struct Transport : AAX_ITransport {
    // TransportMapping expects hostSamplePosition 1000 from this default.
    int64_t sample = 1000;
    // When set, the sample location call fails and leaves its output untouched;
    // TransportLoopJumpAndMissingSample then expects hostSamplePosition -1.
    bool sampleFails = false;
    double tempo = 90.0;
    // 960000 ticks make one quarter note in these tests: 2 * 960000 maps to musical position 2.0.
    int64_t ticks = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = true;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;

    AAX_Result GetCurrentNativeSampleLocation(int64_t* l) const override
    {
        // Returns before writing *l, so the adapter sees only the error code.
        if (sampleFails)
            return AAX_ERROR_NULL_OBJECT;
        *l = sample;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTempo(double* t) const override { *t = tempo; return AAX_SUCCESS; }
    AAX_Result GetCurrentTickPosition(int64_t* t) const override { *t = ticks; return AAX_SUCCESS; }
    AAX_Result GetCurrentMeter(int32_t* n, int32_t* d) const override
    {
        *n = numerator;
        *d = denominator;
        return AAX_SUCCESS;
    }
    AAX_Result IsTransportPlaying(bool* p) const override { *p = playing; return AAX_SUCCESS; }
    AAX_Result GetCurrentLoopPosition(bool* l, int64_t* s, int64_t* e) const override
    {
        *l = looping;
        *s = loopStart;
        *e = loopEnd;
        return AAX_SUCCESS;
    }
};

// A MIDI node both ways: GetNodeBuffer hands the adapter the packets in incoming, and
// PostMIDIPacket records what the adapter sends out.
struct MIDINode : AAX_IMIDINode {
    AAX_CMidiStream stream;
    std::vector<AAX_CMidiPacket> incoming;
    std::vector<AAX_CMidiPacket> posted;
    bool fails = false;
    AAX_CMidiStream* GetNodeBuffer() override
    {
        // ProcessRendersEveryInstanceEvenWhenOneFails uses this throw: the instance reading this
        // node processes no samples, while the next instance in the same batch still renders its
        // 64.
        if (fails)
            throw std::runtime_error("host node failed");
        // The stream points straight into incoming, with the packet count as its size; a test that
        // changes incoming changes what the next block reads.
        stream.mBufferSize = static_cast<uint32_t>(incoming.size());
        stream.mBuffer = incoming.data();
        return &stream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        // Stores a copy, so checks after ProcessAll read the packet's fields from this vector.
        posted.push_back(*packet);
        return AAX_SUCCESS;
    }
};

// One instance as the host holds it: the effect-parameters object, its
// algorithm context and the buffers behind it. The host's input array holds
// the main stem and then one side-chain key channel.
struct Instance {
    // input gets channels + 1 buffers: the main stem's channels and then one side-chain key
    // channel at index channels. made, when given, is an adapter built around a chosen plug-in;
    // otherwise Create makes one. Either way parameters owns it.
    Instance(Controller& controller, Transport& transport, int32_t channels, int32_t samples,
             MAudioPluginAAXAdapter* made = nullptr)
        : input(static_cast<size_t>(channels) + 1, std::vector<float>(static_cast<size_t>(samples))),
          output(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(samples))),
          length(samples)
    {
        parameters.reset(made != nullptr ? made : MAudioPluginAAXAdapter::Create());
        // Null when Create failed or the object is no adapter; the constructor then stops with no
        // buffers linked, which is why tests assert adapter before using it.
        adapter = dynamic_cast<MAudioPluginAAXAdapter*>(parameters.get());
        if (adapter == nullptr)
            return;
        // Tests later change the transport's fields between ProcessAll calls and expect the change
        // to show, so the adapter reads the caller's controller and transport objects passed here.
        EXPECT_EQ(adapter->Initialize(&controller, &transport), AAX_SUCCESS);
        // The adapter writes into privateData through this call; CreationAndInitialisation expects
        // the adapter's own address in those bytes. Eight bytes aligned to 8 hold one pointer.
        adapter->ResetFieldData(kAAXFieldPrivateData, privateData, sizeof privateData);
        // Fills every buffer, the side-chain key channel included, with distinct nonzero samples
        // so gain and pass-through checks can tell channels apart.
        for (size_t c = 0; c < input.size(); ++c) {
            inputPointers.push_back(input[c].data());
            // Sample n of channel c is 0.01 * (n + 1) * (c + 1): channel 0 starts 0.01, 0.02, 0.03
            // and channel 1 starts 0.02, 0.04.
            for (int32_t n = 0; n < samples; ++n)
                input[c][static_cast<size_t>(n)] = 0.01f * static_cast<float>(n + 1) * static_cast<float>(c + 1);
        }
        for (auto& channel : output)
            outputPointers.push_back(channel.data());
        // The context holds raw pointers into this object's vectors and array, the form the
        // process callback receives from a host.
        context.inputs = inputPointers.data();
        // No side chain until a test points this at the index of the key channel
        // (SideChainTakesNoMoreThanTheHostGives sets 2).
        context.sideChain = nullptr;
        context.outputs = outputPointers.data();
        // The block length is read through a pointer, here at this instance's length.
        context.bufferLength = &length;
        // Bypass and both MIDI nodes stay null unless a test assigns them; MIDI tests also switch
        // the plug-in's MIDI flags on.
        context.bypass = nullptr;
        context.midiInput = nullptr;
        context.midiOutput = nullptr;
        context.privateData = privateData;
    }
    // Valid only when adapter is non-null.
    MAudioPlugin& Plugin() { return *adapter->GetPlugin(); }
    MTestEffect& Effect() { return EffectOf(Plugin()); }
    // Starts at -1 so a failed read shows as a value no parameter holds; the expectation names the
    // id.
    double Value(const char* id)
    {
        double value = -1.0;
        EXPECT_EQ(adapter->GetParameterNormalizedValue(id, &value), AAX_SUCCESS) << id;
        return value;
    }

    std::unique_ptr<AAX_CEffectParameters> parameters;
    MAudioPluginAAXAdapter* adapter = nullptr;
    // Filled by ResetFieldData during construction with the adapter's address.
    alignas(8) unsigned char privateData[8] = {};
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    // The block's sample count, the value context.bufferLength points to.
    int32_t length;
    MAAXAlgorithmContext context{};
};

// Processes a batch as a host does: the callback gets a begin and an end pointer into one array of
// context addresses and renders every instance in a single call. The instances must stay alive for
// the call.
void ProcessAll(std::vector<Instance*> instances)
{
    std::vector<void*> contexts;
    for (Instance* instance : instances)
        contexts.push_back(&instance->context);
    MAudioPluginAAXAdapter::MAAXProcessCallback(contexts.data(), contexts.data() + contexts.size());
}

// Reads a chunk in the host's two steps: size first, then a buffer of header plus that many bytes
// filled by GetChunk. The whole buffer is returned, header included, so WriteChunk can hand it
// back unchanged.
std::vector<uint8_t> ReadChunk(MAudioPluginAAXAdapter& adapter)
{
    uint32_t size = 0;
    EXPECT_EQ(adapter.GetChunkSize(MAudioPluginAAXAdapter::kChunkID, &size), AAX_SUCCESS);
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    EXPECT_EQ(adapter.GetChunk(MAudioPluginAAXAdapter::kChunkID, chunk), AAX_SUCCESS);
    // The chunk's size field must equal the size announced by GetChunkSize.
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));
    return memory;
}

// Hands back a buffer from ReadChunk, header first, under the adapter's own chunk id.
AAX_Result WriteChunk(MAudioPluginAAXAdapter& adapter, std::vector<uint8_t>& memory)
{
    return adapter.SetChunk(MAudioPluginAAXAdapter::kChunkID, reinterpret_cast<AAX_SPlugInChunk*>(memory.data()));
}

// The gain effect's host parameters by id.
constexpr const char* kGain = "0";
// Host ids are plug-in parameter indices as text: "3" is the mode, "7" the drive.
constexpr const char* kMode = "3";
constexpr const char* kDrive = "7";
// The plug-in parameters; the parameter manager holds one more, the master bypass, in front of
// them.
constexpr int32_t kParameterCount = 8;

// Each test gets a fresh controller and transport; tests set their fields before creating an
// Instance when creation must see them.
struct AAXAdapter : format_test::FormatTest {
    Controller controller;
    Transport transport;
};

TEST_F(AAXAdapter, CreationAndInitialisation)
{
    // No instance may be left over from an earlier test.
    ASSERT_EQ(GetPluginInstanceCount(), 0);
    {
        // A mono input stem (0x00001 maps to one channel) and a stereo output, so the input and
        // output channel counts below differ: 1 and 2.
        controller.input = 0x00001;
        controller.output = 0x10002;
        Instance instance(controller, transport, 2, 64);
        ASSERT_NE(instance.adapter, nullptr);
        MAudioPlugin& plugin = instance.Plugin();
        EXPECT_EQ(plugin.fFormatName, "AAX");
        EXPECT_EQ(plugin.fHostName, "ProTools");
        EXPECT_EQ(plugin.fVersionNumber, TestProductDescription().versionNumber);
        EXPECT_EQ(plugin.GetAdapter(), static_cast<MAudioPluginAdapter*>(instance.adapter));
        EXPECT_EQ(plugin.fHostSampleRate, 48000.0);
        EXPECT_EQ(instance.Effect().fSampleRate, 48000.0);
        EXPECT_EQ(instance.adapter->GetInputChannels(), 1);
        EXPECT_EQ(instance.adapter->GetOutputChannels(), 2);
        EXPECT_EQ(instance.Effect().fChannels, 2u);
        EXPECT_EQ(GetPluginInstanceCount(), 1);
        // A module exists while an instance lives; after the block ends and the instance is
        // destroyed, both the count and the module are gone.
        EXPECT_NE(MGetModule(), nullptr);
        // Initialisation reports the effect's latency once, 0 here.
        ASSERT_EQ(controller.latencies.size(), 1u);
        EXPECT_EQ(controller.latencies[0], 0);

        // The bypass first, then one parameter per plug-in parameter with its
        // declared default.
        struct Case {
            const char* id;
            const char* name;
            double defaultValue;
        };
        // The ids listed skip some parameters; the checks cover names, declared defaults and that
        // each one is automatable.
        const Case cases[] = {{"MasterBypassID", "Master Bypass", 0.0}, {"0", "Gain", 0.5}, {"1", "Mix", 1.0},
                              {"4", "Filter", 1.0},  {"6", "Band", 0.0},   {"7", "Drive", 0.5}};
        AAX_CParameterManager& manager = instance.adapter->ParameterManager();
        // kParameterCount plus the bypass; the bypass sits at index 0, so manager index i holds
        // the parameter with id i - 1 and the last index holds "7".
        ASSERT_EQ(manager.NumParameters(), kParameterCount + 1);
        EXPECT_EQ(manager.GetParameter(0)->Identifier(), "MasterBypassID");
        EXPECT_EQ(manager.GetParameter(kParameterCount)->Identifier(), "7");
        for (const Case& c : cases) {
            const AAX_IParameter* parameter = manager.GetParameterByID(c.id);
            ASSERT_NE(parameter, nullptr) << c.id;
            EXPECT_EQ(parameter->Name(), c.name);
            EXPECT_DOUBLE_EQ(parameter->GetNormalizedDefaultValue(), c.defaultValue) << c.id;
            EXPECT_TRUE(parameter->Automatable()) << c.id;
        }
        // The bypass is a two-step switch whose texts are "bypass" for false and "on" for true.
        EXPECT_EQ(manager.GetParameter(0)->GetNumberOfSteps(), 2u);
        EXPECT_EQ(manager.GetParameter(0)->GetType(), 0);
        EXPECT_EQ(manager.GetParameter(0)->fFalseText, "bypass");
        EXPECT_EQ(manager.GetParameter(0)->fTrueText, "on");
        // Only the bypass is registered with the packet dispatcher, on field 4, which is among the
        // fields every description component declares.
        ASSERT_EQ(instance.adapter->PacketDispatcher().Registrations().size(), 1u);
        EXPECT_EQ(instance.adapter->PacketDispatcher().Registrations()[0].parameter, "MasterBypassID");
        EXPECT_EQ(instance.adapter->PacketDispatcher().Registrations()[0].field, 4);
        // memcpy reads the pointer out of the raw bytes, avoiding an aliasing cast.
        void* stored = nullptr;
        std::memcpy(&stored, instance.privateData, sizeof stored);
        EXPECT_EQ(stored, static_cast<void*>(instance.adapter));
    }
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_EQ(MGetModule(), nullptr);
}

TEST_F(AAXAdapter, FailedCreationAnswersNull)
{
    // Makes the next test effect's creation fail, so Create has no plug-in and must answer null
    // without counting an instance.
    MTestEffect::FailCreation() = true;
    EXPECT_EQ(MAudioPluginAAXAdapter::Create(), nullptr);
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    ReleaseModuleInstance();
}

// An AU adapter and an AAX adapter in one process share a single module, counted by instances: it
// lives until the last of them goes, whichever format it is.
TEST_F(AAXAdapter, AnAudioUnitAndAnAAXInstanceShareOneModule)
{
    auto unit = std::make_unique<MAudioPluginAUAdapter>();
    MModule* module = MGetModule();
    ASSERT_NE(module, nullptr);
    std::unique_ptr<AAX_CEffectParameters> aax(MAudioPluginAAXAdapter::Create());
    ASSERT_NE(aax, nullptr);
    EXPECT_EQ(MGetModule(), module);
    EXPECT_EQ(GetPluginInstanceCount(), 2);
    unit.reset();
    EXPECT_EQ(MGetModule(), module);
    aax.reset();
    EXPECT_EQ(MGetModule(), nullptr);
    // A later instance starts a module of its own.
    aax.reset(MAudioPluginAAXAdapter::Create());
    EXPECT_NE(MGetModule(), nullptr);
    aax.reset();
    EXPECT_EQ(MGetModule(), nullptr);
}

}  // namespace

TEST(AAXAdapterCreation, StemFormatsToChannels)
{
    struct Case {
        AAX_EStemFormat format;
        int32_t channels;
    };
    // Recognised formats give their channel count; the none format and 0x10003 give 0.
    const Case cases[] = {{0x00001, 1}, {0x10002, 2}, {0x20003, 3}, {0x30004, 4}, {0x40004, 4}, {0x50005, 5},
                          {0x60006, 6}, {0x70006, 6}, {0x80007, 7}, {0x90007, 7}, {0xb0007, 7}, {0xa0008, 8},
                          {0xc0008, 8}, {AAX_eStemFormat_None, 0}, {0x10003, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MAudioPluginAAXAdapter::ChannelsOfStemFormat(c.format), c.channels) << std::hex << c.format;
}

namespace {

// The gain parameter at 0.75 gives +12 dB, a factor of 10^(12/20), about 3.9810717, on every
// sample of both channels.
TEST_F(AAXAdapter, ProcessRunsTheEffect)
{
    Instance instance(controller, transport, 2, 64);
    ASSERT_EQ(instance.adapter->SetParameterNormalizedValue(kGain, 0.75), AAX_SUCCESS);  // +12 dB
    ProcessAll({&instance});
    EXPECT_EQ(instance.Effect().fProcessedSamples, 64);
    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < 64; ++n)
            ASSERT_NEAR(instance.output[c][n], instance.input[c][n] * 3.9810717f, 1e-5f) << c << " " << n;
}

// A failing instance must not stop the batch: the first instance's MIDI node throws when read, yet
// the second still renders.
TEST_F(AAXAdapter, ProcessRendersEveryInstanceEvenWhenOneFails)
{
    Instance first(controller, transport, 2, 64);
    Instance second(controller, transport, 2, 64);
    MIDINode failing;
    failing.fails = true;
    first.Plugin().fAcceptsMIDIInput = 1;
    first.context.midiInput = &failing;
    ProcessAll({&first, &second});
    // The failing instance renders no samples at all.
    EXPECT_EQ(first.Effect().fProcessedSamples, 0);
    EXPECT_EQ(second.Effect().fProcessedSamples, 64);
    // At its default gain the second instance passes its input through, which the check compares
    // on channel 1.
    for (size_t n = 0; n < 64; ++n)
        ASSERT_NEAR(second.output[1][n], second.input[1][n], 1e-6f) << n;
}

// The effect asks for two input buses, but the host supplies only one key channel. With three
// input buffers the key channel sits at index 2, and processing must run on the full block without
// the key channel reaching the main output.
TEST_F(AAXAdapter, SideChainTakesNoMoreThanTheHostGives)
{
    format_test::NextInputBuses() = 2;
    Instance instance(controller, transport, 2, 32);
    ASSERT_EQ(instance.Plugin().GetInputBusCount(), 2);
    int32_t sideChainIndex = 2;  // the last channel of the host's input array
    instance.context.sideChain = &sideChainIndex;
    ProcessAll({&instance});
    EXPECT_EQ(instance.Effect().fProcessedSamples, 32);
    for (size_t n = 0; n < 32; ++n)
        ASSERT_NEAR(instance.output[0][n], instance.input[0][n], 1e-6f) << n;
}

// Name, short name, value text, absolute and relative setting and unknown ids, all through the
// host's string ids.
TEST_F(AAXAdapter, ParameterCallsByID)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    std::string text;
    EXPECT_EQ(adapter.GetParameterName("MasterBypassID", &text), AAX_SUCCESS);
    EXPECT_EQ(text, "Master Bypass");
    EXPECT_EQ(adapter.GetParameterName("5", &text), AAX_SUCCESS);
    EXPECT_EQ(text, "Filter - Cutoff");

    struct NameCase {
        int32_t length;
        const char* expected;
    };
    // Requests of 13 get the full 13-character name; 12 and 8 both get the 8-character "Mast Byp";
    // 7 and 6 get "MstByp"; 5 gets "MByp". Each answer fits its length.
    const NameCase names[] = {{13, "Master Bypass"}, {12, "Mast Byp"}, {8, "Mast Byp"}, {7, "MstByp"}, {6, "MstByp"}, {5, "MByp"}};
    for (const NameCase& c : names) {
        ASSERT_EQ(adapter.GetParameterNameOfLength("MasterBypassID", &text, c.length), AAX_SUCCESS);
        EXPECT_EQ(text, c.expected) << c.length;
    }

    struct TextCase {
        const char* id;
        double value;
        int32_t maximum;
        const char* expected;
    };
    // The bypass reads "Off" at 0.0 and "Bypassed" at 0.3 or 1.0; with room for 7 the text becomes
    // "Byp" rather than the word cut to 7. The mode reads "Hot" at 1.0 and "Cle" when only 3
    // characters fit.
    const TextCase texts[] = {{"MasterBypassID", 0.0, 7, "Off"},     {"MasterBypassID", 0.3, 7, "Byp"},
                              {"MasterBypassID", 0.3, 8, "Bypassed"}, {"MasterBypassID", 1.0, 20, "Bypassed"},
                              {kMode, 1.0, 20, "Hot"},                 {kMode, 0.0, 3, "Cle"}};
    for (const TextCase& c : texts) {
        ASSERT_EQ(adapter.GetParameterStringFromValue(c.id, c.value, &text, c.maximum), AAX_SUCCESS);
        EXPECT_EQ(text, c.expected) << c.id << " " << c.value << " " << c.maximum;
    }

    // An absolute set reaches both the adapter's value and the manager's parameter.
    ASSERT_EQ(adapter.SetParameterNormalizedValue(kGain, 0.6), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Value(kGain), 0.6);
    EXPECT_NEAR(adapter.ParameterManager().GetParameterByID(kGain)->GetNormalizedValue(), 0.6, 1e-6);
    // The declared default, not the current value.
    double value = 0.0;
    ASSERT_EQ(adapter.GetParameterDefaultNormalizedValue(kGain, &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 0.5);

    struct RelativeCase {
        double delta;
        double expected;
    };
    // Deltas add to the current value and clamp to [0, 1]: from 0.6, +0.7 gives 1.3, clamped to
    // 1.0; -0.25 gives 0.75; -3.0 gives -2.25, clamped to 0.0.
    const RelativeCase relative[] = {{0.7, 1.0}, {-0.25, 0.75}, {-3.0, 0.0}};
    for (const RelativeCase& c : relative) {
        ASSERT_EQ(adapter.SetParameterNormalizedRelative(kGain, c.delta), AAX_SUCCESS);
        EXPECT_DOUBLE_EQ(instance.Value(kGain), c.expected) << c.delta;
        EXPECT_NEAR(adapter.ParameterManager().GetParameterByID(kGain)->GetNormalizedValue(), c.expected, 1e-6);
    }
    // A relative change on the bypass answers success but leaves it off; the absolute set below at
    // 0.7 switches it on.
    EXPECT_EQ(adapter.SetParameterNormalizedRelative("MasterBypassID", 0.7), AAX_SUCCESS);
    EXPECT_EQ(instance.Plugin().fBypass, 0);

    ASSERT_EQ(adapter.SetParameterNormalizedValue("MasterBypassID", 0.7), AAX_SUCCESS);
    EXPECT_EQ(instance.Plugin().fBypass, 1);
    // Ids outside 0 to 7, and ids that are no numbers, answer AAX_ERROR_NULL_OBJECT on get, set
    // and name.
    for (const char* unknown : {"8", "17", "-1", "x", ""}) {
        EXPECT_EQ(adapter.GetParameterNormalizedValue(unknown, &value), AAX_ERROR_NULL_OBJECT) << unknown;
        EXPECT_EQ(adapter.SetParameterNormalizedValue(unknown, 0.5), AAX_ERROR_NULL_OBJECT) << unknown;
        EXPECT_EQ(adapter.GetParameterName(unknown, &text), AAX_ERROR_NULL_OBJECT) << unknown;
    }
}

// While the plug-in sends automation, an update from the host moves only the manager's parameter
// (0.8) and leaves the plug-in at its default 0.5; once the scope ends the same update reaches the
// plug-in and its effect.
TEST_F(AAXAdapter, HostUpdatesAreIgnoredWhileThePluginSendsAutomation)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    {
        const MSendingAutomationScope sending(instance.Plugin().fSendingAutomation);
        ASSERT_EQ(adapter.UpdateParameterNormalizedValue(kDrive, 0.8, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
        EXPECT_DOUBLE_EQ(instance.Value(kDrive), 0.5);
        EXPECT_NEAR(adapter.ParameterManager().GetParameterByID(kDrive)->GetNormalizedValue(), 0.8, 1e-6);
    }
    ASSERT_EQ(adapter.UpdateParameterNormalizedValue(kDrive, 0.8, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Value(kDrive), 0.8);
    EXPECT_DOUBLE_EQ(instance.Effect().fParameters[MTestEffect::kDrive].value, 0.8);
    // The bypass takes updates too: 1.0 switches it on.
    ASSERT_EQ(adapter.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
    EXPECT_EQ(instance.Plugin().fBypass, 1);
}

TEST_F(AAXAdapter, GesturesTouchOnceAndReleaseAfterASecond)
{
    // At 1000 Hz and 400 samples a block, each ProcessAll advances 0.4 s: after two blocks (0.8 s)
    // the gesture is still held, and the third (1.2 s) releases it.
    controller.rate = 1000.0f;
    Instance instance(controller, transport, 2, 400);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    adapter.SendAutomation(2, 0.3);
    adapter.SendAutomation(2, 0.4);
    // Two sends in one gesture touch the parameter once, while both values reach the controller.
    EXPECT_EQ(controller.touches, std::vector<std::string>{"2"});
    ASSERT_GE(controller.values.size(), 2u);
    EXPECT_EQ(controller.values.back().first, "2");
    EXPECT_DOUBLE_EQ(controller.values.back().second, 0.4);
    // Sending raises the plug-in's sending flag only for the call; it is clear again after each
    // send.
    EXPECT_EQ(instance.Plugin().fSendingAutomation.load(), 0);
    ProcessAll({&instance});
    ProcessAll({&instance});
    EXPECT_TRUE(controller.releases.empty());
    ProcessAll({&instance});
    EXPECT_EQ(controller.releases, std::vector<std::string>{"2"});

    // Parameters 1 and 3 are touched; SendAllAutomation releases both at once, making three
    // releases with the earlier one.
    adapter.SendAutomation(1, 0.1);
    adapter.SendAutomation(3, 0.1);
    adapter.SendAllAutomation();
    EXPECT_EQ(controller.releases.size(), 3u);
    EXPECT_EQ(instance.Plugin().fSendingAutomation.load(), 0);
    // Index kParameterCount is past the last parameter, so nothing is touched: touches stay "2",
    // "1", "3".
    adapter.SendAutomation(kParameterCount, 0.1);  // beyond the parameters
    EXPECT_EQ(controller.touches.size(), 3u);
}

// One chunk under the adapter's four-character id; saving and loading restores the host value and
// the effect's own value.
TEST_F(AAXAdapter, ChunkRoundTrip)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    int32_t count = 0;
    ASSERT_EQ(adapter.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 0;
    ASSERT_EQ(adapter.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourCharacters('V', 'n', 't', 'l'));

    ASSERT_EQ(adapter.SetParameterNormalizedValue(kGain, 0.375), AAX_SUCCESS);
    std::vector<uint8_t> chunk = ReadChunk(adapter);
    ASSERT_EQ(adapter.SetParameterNormalizedValue(kGain, 0.9), AAX_SUCCESS);
    ASSERT_EQ(WriteChunk(adapter, chunk), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Value(kGain), 0.375);
    // 0.375 reads back as -6 dB, as 0.75 gave +12 dB in ProcessRunsTheEffect: 48 dB per unit
    // around 0.5.
    EXPECT_DOUBLE_EQ(instance.Effect().fParameters[MTestEffect::kGain].value, -6.0);

    // Another instance takes the same chunk.
    Instance other(controller, transport, 2, 16);
    ASSERT_EQ(WriteChunk(*other.adapter, chunk), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(other.Value(kGain), 0.375);
}

// The size is queried first, then a longer gain value makes the state bigger before the read. The
// buffer holds the announced size plus 64 guard bytes, and the read must fill only the announced
// bytes and leave every guard byte untouched.
TEST_F(AAXAdapter, ReadOutNeverWritesMoreThanAnnounced)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    const AAX_CTypeID id = MAudioPluginAAXAdapter::kChunkID;
    uint32_t size = 0;
    ASSERT_EQ(adapter.GetChunkSize(id, &size), AAX_SUCCESS);
    // The state grows between the size query and the read-out.
    ASSERT_EQ(adapter.SetParameterNormalizedValue(kGain, 0.123456789), AAX_SUCCESS);
    const uint8_t guard = 0xa5;
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size + 64, guard);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    // fSize 0 shows that the announced size, not the field, sets the room for this read.
    chunk->fSize = 0;
    ASSERT_EQ(adapter.GetChunk(id, chunk), AAX_SUCCESS);  // the announced bytes
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));
    for (size_t i = sizeof(AAX_SPlugInChunkHeader) + size; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], guard) << i;

    // Without a size query the chunk's own size is the room.
    std::fill(memory.begin(), memory.end(), guard);
    chunk->fSize = 4;
    EXPECT_EQ(adapter.GetChunk(id, chunk), AAX_ERROR_NULL_OBJECT);
    for (size_t i = sizeof(AAX_SPlugInChunkHeader) + 4; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], guard) << i;
    chunk->fSize = static_cast<int32_t>(size + 64);
    EXPECT_EQ(adapter.GetChunk(id, chunk), AAX_SUCCESS);
    EXPECT_GT(chunk->fSize, 0);
}

// Each bad chunk answers AAX_ERROR_CHUNK_LOAD and leaves the state as it was, checked by the gain
// staying at 0.2.
TEST_F(AAXAdapter, BadChunksReportFailure)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    const AAX_CTypeID id = MAudioPluginAAXAdapter::kChunkID;
    ASSERT_EQ(adapter.SetParameterNormalizedValue(kGain, 0.2), AAX_SUCCESS);
    struct Case {
        const char* what;
        std::string bytes;
        // size may disagree with the bytes actually stored, as in the negative-size case.
        int32_t size;  // the size field; the data holds the bytes
    };
    const Case cases[] = {
        {"garbage", std::string(8, '\x07'), 8},
        {"negative size", "<settings/>", -5},
        {"empty", "", 0},
        {"another element", "<x/>", 4},
        {"truncated XML", "<settings G", 11},
    };
    for (const Case& c : cases) {
        // Header plus exactly the case's bytes, so a reader that trusts a larger size field would
        // run past the buffer.
        std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + c.bytes.size());
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
        chunk->fSize = c.size;
        std::memcpy(chunk->Data(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(adapter.SetChunk(id, chunk), AAX_ERROR_CHUNK_LOAD) << c.what;
        EXPECT_DOUBLE_EQ(instance.Value(kGain), 0.2) << c.what;
    }
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader));
    // A chunk under any other id is refused with AAX_ERROR_INVALID_CHUNK_ID, whatever it holds.
    EXPECT_EQ(adapter.SetChunk(AAX_FourCharacters('x', 'x', 'x', 'x'), reinterpret_cast<AAX_SPlugInChunk*>(memory.data())),
              AAX_ERROR_INVALID_CHUNK_ID);
}

// PreparePlugin may report more than once, so only its last report is checked; ReportLatency
// reports exactly once.
TEST_F(AAXAdapter, LatencyReportsReachTheController)
{
    Instance instance(controller, transport, 2, 16);
    controller.latencies.clear();
    instance.Effect().fLatency = 64;
    instance.adapter->PreparePlugin();
    ASSERT_FALSE(controller.latencies.empty());
    EXPECT_EQ(controller.latencies.back(), 64);
    controller.latencies.clear();
    instance.adapter->ReportLatency();
    ASSERT_EQ(controller.latencies.size(), 1u);
    EXPECT_EQ(controller.latencies[0], 64);
}

TEST_F(AAXAdapter, TransportMapping)
{
    struct Case {
        const char* what;
        int64_t ticks;
        int32_t numerator;
        int32_t denominator;
        double position;
        double barStart;
        int32_t storedNumerator;
    };
    // Positions in quarter notes at 960000 ticks each; a bar is numerator * 4 / denominator
    // quarters, and its start is the last whole bar at or before the position. For example 7.9375
    // is 7 + 900000/960000; 3/4 at 7 starts at 6 (two bars of 3); 6/8 bars are 3 quarters, so 4
    // starts at 3; a numerator of 0 counts as 4, so 5 starts at 4 and 4 is stored.
    const Case cases[] = {
        {"two quarter notes", 2 * 960000, 4, 4, 2.0, 0.0, 4},
        {"4/4 at 7", 7 * 960000, 4, 4, 7.0, 4.0, 4},
        {"4/4 late in bar 2", 7 * 960000 + 900000, 4, 4, 7.9375, 4.0, 4},
        {"3/4 at 7", 7 * 960000, 3, 4, 7.0, 6.0, 3},
        {"6/8 bars are three quarter notes", 4 * 960000, 6, 8, 4.0, 3.0, 6},
        {"numerator 0 counts in 4/4", 5 * 960000, 0, 4, 5.0, 4.0, 4},
    };
    for (const Case& c : cases) {
        transport.ticks = c.ticks;
        transport.numerator = c.numerator;
        transport.denominator = c.denominator;
        // A new instance for each case, so each first block sees play start and expects
        // playingStateChanged 1.
        Instance instance(controller, transport, 2, 16);
        ProcessAll({&instance});
        MAudioPlugin& plugin = instance.Plugin();
        EXPECT_DOUBLE_EQ(plugin.musicalPosition, c.position) << c.what;
        EXPECT_DOUBLE_EQ(plugin.barStartPosition, c.barStart) << c.what;
        EXPECT_EQ(plugin.timeSignatureNumerator, c.storedNumerator) << c.what;
        EXPECT_DOUBLE_EQ(plugin.tempo, 90.0) << c.what;
        EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, 1000.0) << c.what;
        EXPECT_EQ(plugin.playing, 1) << c.what;
        EXPECT_EQ(plugin.playingStateChanged, 1) << c.what;
    }
}

// A loop from 1 to 4 quarter notes (960000 and 3840000 ticks) and a failing sample location.
TEST_F(AAXAdapter, TransportLoopJumpAndMissingSample)
{
    transport.looping = true;
    transport.loopStart = 960000;
    transport.loopEnd = 4 * 960000;
    transport.sampleFails = true;
    Instance instance(controller, transport, 2, 16);
    ProcessAll({&instance});
    MAudioPlugin& plugin = instance.Plugin();
    EXPECT_DOUBLE_EQ(plugin.cycleStart, 1.0);
    EXPECT_DOUBLE_EQ(plugin.cycleEnd, 4.0);
    // A failed sample location reads as -1.
    EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, -1.0);
    // A move to one quarter note is not flagged as a jump, nor is the unchanged play state
    // flagged; a move to ten quarter notes is flagged.
    transport.ticks = 1 * 960000;
    ProcessAll({&instance});
    EXPECT_EQ(plugin.positionJumped, 0);
    EXPECT_EQ(plugin.playingStateChanged, 0);
    transport.ticks = 10 * 960000;
    ProcessAll({&instance});
    EXPECT_EQ(plugin.positionJumped, 1);
}

// A note-on comes in at sample 10 and the plug-in makes a note-off at sample 5 during the same
// block.
TEST_F(AAXAdapter, MIDIInAndOut)
{
    Instance instance(controller, transport, 2, 64);
    instance.Plugin().fAcceptsMIDIInput = 1;
    instance.Plugin().fProducesMIDIOutput = 1;
    MIDINode in;
    MIDINode out;
    // Status 0x90, note 62, velocity 80, at sample 10 of the 64-sample block.
    AAX_CMidiPacket note;
    note.mTimestamp = 10;
    note.mLength = 3;
    note.mData[0] = 0x90;
    note.mData[1] = 62;
    note.mData[2] = 80;
    in.incoming.push_back(note);
    instance.context.midiInput = &in;
    instance.context.midiOutput = &out;
    MMIDIEvent event;
    event.status = 0x80;
    event.data1 = 62;
    event.sampleOffset = 5;
    instance.adapter->GenerateMIDIEvent(event);
    ProcessAll({&instance});
    EXPECT_EQ(instance.Plugin().GetHeldNoteCount(0, 62), 1);
    // The block is rendered in two calls, before and from the incoming note at sample 10.
    EXPECT_EQ(instance.Effect().fProcessCalls, 2);  // cut at the note
    ASSERT_EQ(out.posted.size(), 1u);
    // The generated event leaves in the next block at its own offset, with length 4, not marked
    // immediate.
    EXPECT_EQ(out.posted[0].mTimestamp, 5u);
    EXPECT_EQ(out.posted[0].mLength, 4u);
    EXPECT_EQ(out.posted[0].mData[0], 0x80);
    EXPECT_FALSE(out.posted[0].mIsImmediate);
    out.posted.clear();
    in.incoming.clear();
    // A second block with nothing new posts nothing, so the queue is emptied by the block that
    // posted it.
    ProcessAll({&instance});
    EXPECT_TRUE(out.posted.empty());
}

// MIDI made between two blocks waits in a queue of fixed room: the next
// block posts the first kMIDIRoom in order; the rest were dropped.
TEST_F(AAXAdapter, MIDIOutputBeyondTheQueuesRoomIsDropped)
{
    // kMIDIRoom + 10 events are made before one block; the block posts the first kMIDIRoom in
    // order, and the next block finds nothing.
    Instance instance(controller, transport, 2, 64);
    instance.Plugin().fProducesMIDIOutput = 1;
    MIDINode out;
    instance.context.midiOutput = &out;
    const size_t room = MAudioPluginAAXAdapter::kMIDIRoom;
    for (size_t i = 0; i < room + 10; ++i) {
        MMIDIEvent event;
        event.status = 0x90;
        // i % 128 keeps the note in MIDI range and i % 64 keeps the offset inside the block.
        event.data1 = uint8_t(i % 128);
        event.sampleOffset = int32_t(i % 64);
        instance.adapter->GenerateMIDIEvent(event);
    }
    ProcessAll({&instance});
    ASSERT_EQ(out.posted.size(), room);
    for (size_t i = 0; i < room; ++i)
        ASSERT_EQ(out.posted[i].mData[1], i % 128) << i;
    out.posted.clear();
    ProcessAll({&instance});
    EXPECT_TRUE(out.posted.empty());
}

}  // namespace

// --- Descriptions --------------------------------------------------------------------------

namespace {

// A component description that records what the description code calls: the field index of each
// audio, side-chain, length, data, private-data and MIDI call in order; aux output stems by name
// only; every property as (id, value); and the process procedure.
struct Component : AAX_IComponentDescriptor, AAX_IPropertyMap {
    std::vector<int32_t> fields;
    std::vector<std::string> auxiliaryNames;
    std::vector<std::pair<int32_t, int32_t>> properties;
    std::vector<std::string> midiNodes;
    AAX_CProcessProc process = nullptr;

    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddSideChainIn(AAX_CFieldIndex f) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex, AAX_EStemFormat, const char* name) override
    {
        auxiliaryNames.emplace_back(name);
        return AAX_SUCCESS;
    }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t, int32_t) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddPrivateData(AAX_CFieldIndex f, int32_t, int32_t) override { fields.push_back(f); return AAX_SUCCESS; }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, int32_t, const char* name, uint32_t) override
    {
        fields.push_back(f);
        midiNodes.emplace_back(name);
        return AAX_SUCCESS;
    }
    // Returns itself, so properties from every map land in this component's list.
    AAX_IPropertyMap* NewPropertyMap() override { return this; }
    AAX_Result AddProcessProc_Native(AAX_CProcessProc p, AAX_IPropertyMap*, void*, void*) override
    {
        process = p;
        return AAX_SUCCESS;
    }
    bool AddProperty(int32_t property, int32_t value) override
    {
        properties.emplace_back(property, value);
        return true;
    }
    // The first value set for the property, or -1 when it was never set.
    int32_t Property(int32_t property) const
    {
        for (const auto& p : properties)
            if (p.first == property)
                return p.second;
        return -1;
    }
};

// The effect description: it owns every component it made, lists those added in AddComponent
// order, and keeps each procedure pointer under its id.
struct Effect : AAX_IEffectDescriptor {
    std::vector<std::unique_ptr<Component>> made;
    std::vector<Component*> components;
    std::vector<std::string> names;
    std::map<int32_t, void*> procedures;
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        made.push_back(std::make_unique<Component>());
        return made.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* c) override
    {
        // Every descriptor the description code adds came from NewComponentDescriptor here, so the
        // cast holds.
        components.push_back(static_cast<Component*>(c));
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char* name) override { names.emplace_back(name); return AAX_SUCCESS; }
    AAX_Result AddCategory(uint32_t) override { return AAX_SUCCESS; }
    AAX_Result AddProcPtr(void* procedure, AAX_CProcPtrID id) override
    {
        procedures[id] = procedure;
        return AAX_SUCCESS;
    }
};

// The top of the description; with giveDescriptor false it has no effect descriptor to give.
struct Collection : AAX_ICollection {
    bool giveDescriptor = true;
    Effect effect;
    std::string effectID;
    std::string manufacturer;
    uint32_t version = 0;
    AAX_IEffectDescriptor* NewDescriptor() override { return giveDescriptor ? &effect : nullptr; }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor*) override { effectID = id; return AAX_SUCCESS; }
    AAX_Result SetManufacturerName(const char* name) override { manufacturer = name; return AAX_SUCCESS; }
    AAX_Result AddPackageName(const char*) override { return AAX_SUCCESS; }
    AAX_Result SetPackageVersion(uint32_t v) override { version = v; return AAX_SUCCESS; }
};

struct AAXDescription : format_test::FormatTest {};

// Describing makes a temporary plug-in object that must leave no live effect and no instance
// count, though the module it started stays until ReleaseModuleInstance.
TEST_F(AAXDescription, NineComponentsWithTheirTypeIDs)
{
    const int live = MTestEffect::LiveCount();
    Collection collection;
    ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    const MProductDescription& product = TestProductDescription();
    EXPECT_EQ(collection.effectID, "Testrune");
    EXPECT_EQ(collection.manufacturer, "Testmaker");
    EXPECT_EQ(collection.version, 0x10200u);
    // Three names, longest first.
    EXPECT_EQ(collection.effect.names, (std::vector<std::string>{"Testrune AAX (UI)", "Testrune (UI)", "Testrune"}));
    // Procedure 0 creates the effect parameters, procedure 1 the GUI.
    EXPECT_EQ(collection.effect.procedures[0], reinterpret_cast<void*>(&MAudioPluginAAXAdapter::Create));
    EXPECT_EQ(collection.effect.procedures[1], reinterpret_cast<void*>(&MAAXGUI::Create));
    // The temporary plug-in object is gone and held no instance count; the
    // module it started stays.
    EXPECT_EQ(MTestEffect::LiveCount(), live);
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_NE(MGetModule(), nullptr);
    ReleaseModuleInstance();

    struct Layout {
        int32_t input;
        int32_t output;
        int32_t k;
        int32_t inputStem;
        int32_t outputStem;
    };
    // One component per channel layout, each with input <= output. k is that layout's index among
    // all such pairs: output * (output - 1) / 2 + input - 1, e.g. (3, 3) gives 3 + 2 = 5 and (8,
    // 8) gives 28 + 7 = 35.
    const Layout layouts[] = {{1, 1, 0, 0x00001, 0x00001}, {1, 2, 1, 0x00001, 0x10002}, {2, 2, 2, 0x10002, 0x10002},
                              {3, 3, 5, 0x20003, 0x20003}, {4, 4, 9, 0x40004, 0x40004}, {5, 5, 14, 0x50005, 0x50005},
                              {6, 6, 20, 0x60006, 0x60006}, {7, 7, 27, 0xb0007, 0xb0007}, {8, 8, 35, 0xc0008, 0xc0008}};
    ASSERT_EQ(collection.effect.components.size(), 9u);
    const int32_t native = static_cast<int32_t>(product.aaxNativeTypeID);
    const int32_t second = static_cast<int32_t>(product.aaxSecondTypeID);
    // Every component sets the same properties in this order.
    const std::vector<int32_t> propertyOrder = {11, 12, 60, 51, 52, 13, 14, 304};
    for (size_t i = 0; i < 9; ++i) {
        const Component& component = *collection.effect.components[i];
        const Layout& layout = layouts[i];
        // k counts every pair with input <= output up to this one.
        EXPECT_EQ(layout.k, layout.output * (layout.output - 1) / 2 + layout.input - 1) << i;
        std::vector<int32_t> order;
        for (const auto& property : component.properties)
            order.push_back(property.first);
        EXPECT_EQ(order, propertyOrder) << i;
        EXPECT_EQ(component.Property(11), static_cast<int32_t>(product.aaxManufacturerID)) << i;
        EXPECT_EQ(component.Property(12), static_cast<int32_t>(product.aaxProductID)) << i;
        EXPECT_EQ(component.Property(51), layout.inputStem) << i;
        EXPECT_EQ(component.Property(52), layout.outputStem) << i;
        // Both type ids are a base plus k, so each layout registers distinct ids.
        EXPECT_EQ(component.Property(13), native + layout.k) << i;
        EXPECT_EQ(component.Property(14), second + layout.k) << i;
        EXPECT_EQ(component.Property(60), 1) << i;
        EXPECT_EQ(component.Property(304), 1) << i;
        // Without a side chain, field 1 is missing; the next test shows it present.
        EXPECT_EQ(component.fields, (std::vector<int32_t>{0, 2, 3, 4, 7})) << i;
        EXPECT_TRUE(component.auxiliaryNames.empty()) << i;
        EXPECT_EQ(component.process, &MAudioPluginAAXAdapter::MAAXProcessCallback) << i;
    }
}

TEST_F(AAXDescription, ASideChainEffectDescribesTheSideChainInput)
{
    // An effect with a second input bus adds field 1, the side-chain input, to every component.
    format_test::NextInputBuses() = 2;
    Collection collection;
    ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.effect.components.size(), 9u);
    for (const Component* component : collection.effect.components)
        EXPECT_EQ(component->fields, (std::vector<int32_t>{0, 1, 2, 3, 4, 7}));
    ReleaseModuleInstance();
}

// The plug-in object is handed straight to DescribeEffect. Four extra output channel names give
// two auxiliary stems named "Output 02" and "Output 03", and MIDI both ways adds two MIDI nodes,
// whose fields 5 and 6 come after the rest.
TEST_F(AAXDescription, AuxiliaryStemsAndMIDINodesFollowThePluginObject)
{
    const std::unique_ptr<MVantrelAudioEffectPlugin> plugin = CreatePluginInstance();
    // Three output buses and MIDI both ways.
    for (const char* name : {"Out 2 L", "Out 2 R", "Out 3 L", "Out 3 R"})
        plugin->fOutputChannelNames.Add(name);
    plugin->fAcceptsMIDIInput = 1;
    plugin->fProducesMIDIOutput = 1;
    Effect effect;
    DescribeEffect(effect, TestProductDescription(), *plugin);
    ASSERT_EQ(effect.components.size(), 9u);
    const Component& component = *effect.components[0];
    EXPECT_EQ(component.fields, (std::vector<int32_t>{0, 2, 3, 4, 7, 5, 6}));
    EXPECT_EQ(component.auxiliaryNames, (std::vector<std::string>{"Output 02", "Output 03"}));
    EXPECT_EQ(component.midiNodes, (std::vector<std::string>{"Testrune", "Testrune Out"}));
    ReleaseModuleInstance();
}

// Three failures, each answering AAX_ERROR_NULL_OBJECT: a collection without an effect descriptor,
// no collection, and an effect that fails to be created.
TEST_F(AAXDescription, NoDescriptorFails)
{
    Collection collection;
    collection.giveDescriptor = false;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(GetEffectDescriptions(nullptr), AAX_ERROR_NULL_OBJECT);
    MTestEffect::FailCreation() = true;
    Collection noEffect;
    EXPECT_EQ(GetEffectDescriptions(&noEffect), AAX_ERROR_NULL_OBJECT);
    ReleaseModuleInstance();
}

}  // namespace

// --- Editor ------------------------------------------------------------------------------------

namespace {

// The host's view container: a type (default NSView), a view pointer that is the address of view
// or null when hasView is false, and every size requested through SetViewSize.
struct ViewContainer : AAX_IViewContainer {
    int32_t type = AAX_eViewContainer_Type_NSView;
    int view = 0;
    bool hasView = true;
    std::vector<AAX_Point> sizes;
    int32_t GetType() override { return type; }
    void* GetPtr() override { return hasView ? &view : nullptr; }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
};

using format_test::RecordingEditor;
using format_test::WindowedPlugin;

// OpenGUI makes the GUI through MAAXGUI::Create and links it to the instance's adapter and this
// fixture's container, the steps before CreateViewContainer. calls collects what a WindowedPlugin
// reports.
struct AAXEditor : AAXAdapter {
    std::unique_ptr<AAX_CEffectGUI> OpenGUI(Instance& instance)
    {
        std::unique_ptr<AAX_CEffectGUI> gui(MAAXGUI::Create());
        EXPECT_NE(gui, nullptr);
        gui->SetEffectParameters(instance.adapter);
        gui->SetViewContainer(&container);
        return gui;
    }
    ViewContainer container;
    std::vector<std::string> calls;
};

// The gain effect has no editor: creating the view links the GUI to the adapter but makes no
// editor, reports no size, and sends no size request to the container; the instance still
// processes once the GUI is gone.
TEST_F(AAXEditor, WithoutAWindowManagerThereIsNoViewAndNothingBreaks)
{
    Instance instance(controller, transport, 2, 16);
    std::unique_ptr<AAX_CEffectGUI> gui = OpenGUI(instance);
    AAX_Point size;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);  // no view contents yet
    gui->CreateViewContainer();
    EXPECT_EQ(instance.adapter->GetEditorLink(), gui.get());
    EXPECT_EQ(instance.Plugin().GetEditor(), nullptr);
    EXPECT_FALSE(instance.Plugin().IsEditorShown());
    EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE(instance.adapter->ChangeEditorSize({400, 250}));
    EXPECT_TRUE(container.sizes.empty());
    gui->DeleteViewContainer();
    gui.reset();
    // Destroying the GUI clears the adapter's link to it.
    EXPECT_EQ(instance.adapter->GetEditorLink(), nullptr);
    ProcessAll({&instance});
    EXPECT_EQ(instance.Effect().fProcessedSamples, 16);
}

// An AAX host never shows the first-run style wizard: the module's start
// made it due, and the editor's window set-up calls it off before any
// window manager is made.
TEST_F(AAXEditor, TheEditorCallsOffTheFirstRunWizard)
{
    Instance instance(controller, transport, 2, 16);
    // Creating the instance made the wizard due, and creating the view takes that back.
    ASSERT_TRUE(MIsFirstRunWizardDue()) << "the module's start did not make it due";
    std::unique_ptr<AAX_CEffectGUI> gui = OpenGUI(instance);
    gui->CreateViewContainer();
    EXPECT_FALSE(MIsFirstRunWizardDue());
    gui->DeleteViewContainer();
}

TEST_F(AAXEditor, AttachesPreparesShowsAndClosesTheEditorWindow)
{
    // Adopt gives the adapter the plug-in, which records its editor calls in calls.
    auto* plugin = new WindowedPlugin(calls);
    Instance instance(controller, transport, 2, 16, new MAudioPluginAAXAdapter(MPluginInstance::Adopt(plugin)));
    std::unique_ptr<AAX_CEffectGUI> gui = OpenGUI(instance);
    gui->CreateViewContainer();
    ASSERT_NE(plugin->editor, nullptr);
    // The order in which the editor is prepared, attached to the host's view and shown.
    EXPECT_EQ(calls, (std::vector<std::string>{"prepare", "attach", "snapshot", "shown 1", "show"}));
    EXPECT_EQ(plugin->editor->attachedTo, container.GetPtr());
    EXPECT_TRUE(plugin->IsEditorShown());

    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    // The view size is the editor's own, 320 by 240.
    EXPECT_FLOAT_EQ(size.horz, 320.0f);
    EXPECT_FLOAT_EQ(size.vert, 240.0f);

    // The host is asked for the new size; the plug-in object hears no.
    EXPECT_FALSE(instance.adapter->ChangeEditorSize({400, 250}));
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_FLOAT_EQ(container.sizes[0].horz, 400.0f);
    EXPECT_FLOAT_EQ(container.sizes[0].vert, 250.0f);

    // Deleting the view closes the editor; destroying the GUI then removes it and the link, after
    // which a size change reaches neither the plug-in nor the container.
    gui->DeleteViewContainer();
    EXPECT_FALSE(plugin->IsEditorShown());
    EXPECT_EQ(calls.back(), "close");
    gui.reset();
    EXPECT_EQ(plugin->GetEditor(), nullptr);
    EXPECT_EQ(instance.adapter->GetEditorLink(), nullptr);
    EXPECT_FALSE(instance.adapter->ChangeEditorSize({400, 250}));
    EXPECT_EQ(container.sizes.size(), 1u);
}

// The host may destroy the effect parameters first: the GUI loses its adapter, answers
// AAX_ERROR_NULL_OBJECT for the size, and can still be deleted; no instance is left counted.
TEST_F(AAXEditor, TheEffectParametersMayGoBeforeTheEditorObject)
{
    auto* plugin = new WindowedPlugin(calls);
    auto instance = std::make_unique<Instance>(controller, transport, 2, 16, new MAudioPluginAAXAdapter(MPluginInstance::Adopt(plugin)));
    std::unique_ptr<AAX_CEffectGUI> gui = OpenGUI(*instance);
    gui->CreateViewContainer();
    ASSERT_TRUE(plugin->IsEditorShown());
    instance.reset();
    EXPECT_EQ(static_cast<MAAXGUI&>(*gui).GetAdapter(), nullptr);
    AAX_Point size;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    gui->DeleteViewContainer();
    gui.reset();
    EXPECT_EQ(GetPluginInstanceCount(), 0);
}

TEST_F(AAXEditor, NoViewOrAnotherViewTypeIsNotAttached)
{
    struct Case {
        const char* what;
        int32_t type;
        bool hasView;
    };
    // Type 2 is a view type other than NSView; the second case has the right type but no view.
    const Case cases[] = {{"another view type", 2, true}, {"no view", AAX_eViewContainer_Type_NSView, false}};
    // calls is cleared each round because the container and calls belong to the fixture and
    // outlive each case.
    for (const Case& c : cases) {
        calls.clear();
        auto* plugin = new WindowedPlugin(calls);
        Instance instance(controller, transport, 2, 16, new MAudioPluginAAXAdapter(MPluginInstance::Adopt(plugin)));
        container.type = c.type;
        container.hasView = c.hasView;
        std::unique_ptr<AAX_CEffectGUI> gui = OpenGUI(instance);
        gui->CreateViewContainer();
        // The editor is made but never attached or shown, so it records no calls.
        EXPECT_NE(plugin->GetEditor(), nullptr) << c.what;  // created, not attached
        EXPECT_TRUE(calls.empty()) << c.what;
        EXPECT_FALSE(plugin->IsEditorShown()) << c.what;
    }
}

// A plain AAX_CEffectParameters is no adapter, so the GUI links to nothing and has no size.
TEST_F(AAXEditor, OtherEffectParametersAreNotLinked)
{
    AAX_CEffectParameters other;
    MAAXGUI gui;
    gui.SetEffectParameters(&other);
    gui.CreateViewContainer();
    EXPECT_EQ(gui.GetAdapter(), nullptr);
    AAX_Point size;
    EXPECT_EQ(gui.GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
}

}  // namespace

// --- The product ---------------------------------------------------------------------------------

namespace {
const MProductDescription& Kestrune()
{
    return kKestruneDescription;
}
// The fixture's template arguments name the product's interface and description, so everything in
// these tests runs the product rather than the gain effect.
struct AAXProduct : format_test::InstalledInterfaceTest<&KestruneAudioEffectPluginInterface, &Kestrune> {
    Controller controller;
    Transport transport;
};
// The product registers under the maker's and its own codes: manufacturer
// Vntl, product Kstn, type ids Vntl + k and Vatl + k.
TEST_F(AAXProduct, TheDescriptionCarriesTheProductsNamesAndCodes)
{
    Collection collection;
    ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    EXPECT_EQ(collection.effectID, "Kestrune");
    EXPECT_EQ(collection.manufacturer, "Vantrel");
    EXPECT_EQ(collection.version, 0x80a00u);
    EXPECT_EQ(collection.effect.names, (std::vector<std::string>{"Kestrune AAX (UI)", "Kestrune (UI)", "Kestrune"}));
    ASSERT_EQ(collection.effect.components.size(), 9u);
    struct Case {
        size_t component;
        int32_t k;
    };
    // Three of the nine components, with their k (0, 1 and 27, as in
    // NineComponentsWithTheirTypeIDs).
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 27}}) {
        const Component& component = *collection.effect.components[c.component];
        EXPECT_EQ(component.Property(11), static_cast<int32_t>(AAX_FourCharacters('V', 'n', 't', 'l'))) << c.k;
        EXPECT_EQ(component.Property(12), static_cast<int32_t>(AAX_FourCharacters('K', 's', 't', 'n'))) << c.k;
        EXPECT_EQ(component.Property(13), static_cast<int32_t>(AAX_FourCharacters('V', 'n', 't', 'l')) + c.k) << c.k;
        EXPECT_EQ(component.Property(14), static_cast<int32_t>(AAX_FourCharacters('V', 'a', 't', 'l')) + c.k) << c.k;
    }
    ReleaseModuleInstance();
}

TEST_F(AAXProduct, ParametersLatencyAndStateOfTheProduct)
{
    // At the controller's 48000 Hz.
    Instance instance(controller, transport, 2, 256);
    ASSERT_NE(instance.adapter, nullptr);
    KestruneAudioEffectPlugin& effect = EffectOf<KestruneAudioEffectPlugin>(instance.Plugin());

    // The bypass and one parameter: "Delay", an integer from -32 to 32 at its middle.
    AAX_CParameterManager& manager = instance.adapter->ParameterManager();
    ASSERT_EQ(manager.NumParameters(), 2);
    EXPECT_EQ(manager.GetParameter(1)->Identifier(), "0");
    EXPECT_EQ(manager.GetParameter(1)->Name(), "Delay");
    EXPECT_DOUBLE_EQ(manager.GetParameter(1)->GetNormalizedDefaultValue(), 0.5);
    // From -32 to 32 is 64 steps: -32 + 0.625 * 64 = 8.
    ASSERT_EQ(instance.adapter->SetParameterNormalizedValue("0", 0.625), AAX_SUCCESS);
    EXPECT_EQ(effect.GetDelayValue(), 8);

    // Latency: the effect's Latency value in seconds, as whole samples.
    effect.SetLatencyValue(0.01);
    controller.latencies.clear();
    instance.adapter->PreparePlugin();
    ASSERT_FALSE(controller.latencies.empty());
    EXPECT_EQ(controller.latencies.back(), 480);
    // After a block the plug-in holds the same latency it reported.
    ProcessAll({&instance});
    EXPECT_EQ(instance.Plugin().GetLatency(), 480);

    // The whole state, host parameter and the effect's own values, comes back.
    effect.fParameters[KestruneAudioEffectPlugin::kNoiseFloor].value = 0.25;
    std::vector<uint8_t> chunk = ReadChunk(*instance.adapter);
    ASSERT_EQ(instance.adapter->SetParameterNormalizedValue("0", 0.0), AAX_SUCCESS);
    effect.fParameters[KestruneAudioEffectPlugin::kNoiseFloor].value = 0.5;
    ASSERT_EQ(WriteChunk(*instance.adapter, chunk), AAX_SUCCESS);
    EXPECT_EQ(effect.GetDelayValue(), 8);
    EXPECT_DOUBLE_EQ(effect.GetNoiseFloorValue(), 0.25);
}

}  // namespace
