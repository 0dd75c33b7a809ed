// A host-role harness: drives the AAX adapter the way an AAX host does
// (description, creation, initialisation, parameters, chunks, the process
// procedure with transport and MIDI) over the fake effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/aax/MAAXGUI.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "tests/formats/FormatTestSupport.h"

using format_test::FactoryScope;
using format_test::Options;
using format_test::TestEffect;

namespace {

struct Controller : AAX_IController {
    float rate = 48000.0f;
    AAX_EStemFormat input = 0x10002;
    AAX_EStemFormat output = 0x10002;
    std::vector<int32_t> latencies;
    std::vector<std::string> touches;
    std::vector<std::string> releases;
    std::vector<std::pair<std::string, double>> values;

    AAX_Result GetSampleRate(float* r) const override { *r = rate; return AAX_SUCCESS; }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* f) const override { *f = input; return AAX_SUCCESS; }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* f) const override { *f = output; return AAX_SUCCESS; }
    AAX_Result SetSignalLatency(int32_t samples) override { latencies.push_back(samples); return AAX_SUCCESS; }
    AAX_Result TouchParameter(AAX_CParamID id) override { touches.emplace_back(id); return AAX_SUCCESS; }
    AAX_Result ReleaseParameter(AAX_CParamID id) override { releases.emplace_back(id); return AAX_SUCCESS; }
    void ParameterValueSet(AAX_CParamID id, double value) override { values.emplace_back(id, value); }
};

struct Transport : AAX_ITransport {
    int64_t sample = 1000;
    bool sampleFails = false;
    double tempo = 90.0;
    int64_t ticks = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = true;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;

    AAX_Result GetCurrentNativeSampleLocation(int64_t* l) const override
    {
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

struct MIDINode : AAX_IMIDINode {
    AAX_CMidiStream stream;
    std::vector<AAX_CMidiPacket> incoming;
    std::vector<AAX_CMidiPacket> posted;
    AAX_CMidiStream* GetNodeBuffer() override
    {
        stream.mBufferSize = static_cast<uint32_t>(incoming.size());
        stream.mBuffer = incoming.data();
        return &stream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        posted.push_back(*packet);
        return AAX_SUCCESS;
    }
};

// One instance as the host holds it: the effect-parameters object, its
// algorithm context and the buffers behind it.
struct Instance {
    Instance(Controller& controller, Transport& transport, int32_t channels, int32_t samples)
        : input(static_cast<size_t>(channels) + 1, std::vector<float>(static_cast<size_t>(samples))),
          // The main stem, then the stereo auxiliary stems of the further buses.
          output(static_cast<size_t>(channels + 2 * (format_test::CurrentOptions().buses - 1)),
                 std::vector<float>(static_cast<size_t>(samples))),
          length(samples)
    {
        parameters.reset(MAudioPluginAAXAdapter::Create());
        adapter = dynamic_cast<MAudioPluginAAXAdapter*>(parameters.get());
        if (adapter == nullptr)
            return;
        EXPECT_EQ(adapter->Initialize(&controller, &transport), AAX_SUCCESS);
        adapter->ResetFieldData(kAAXFieldPrivateData, privateData, sizeof privateData);
        for (size_t c = 0; c < input.size(); ++c) {
            inputPointers.push_back(input[c].data());
            for (int32_t n = 0; n < samples; ++n)
                input[c][static_cast<size_t>(n)] = 0.01f * static_cast<float>(n + 1) * static_cast<float>(c + 1);
        }
        for (auto& channel : output)
            outputPointers.push_back(channel.data());
        context.inputs = inputPointers.data();
        context.sideChain = nullptr;
        context.outputs = outputPointers.data();
        context.bufferLength = &length;
        context.bypass = nullptr;
        context.midiInput = nullptr;
        context.midiOutput = nullptr;
        context.privateData = privateData;
    }
    TestEffect& Effect() { return static_cast<TestEffect&>(*adapter->GetPlugin()); }

    std::unique_ptr<AAX_CEffectParameters> parameters;
    MAudioPluginAAXAdapter* adapter = nullptr;
    alignas(8) unsigned char privateData[8] = {};
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    int32_t length;
    MAAXAlgorithmContext context{};
};

void ProcessAll(std::vector<Instance*> instances)
{
    std::vector<void*> contexts;
    for (Instance* instance : instances)
        contexts.push_back(&instance->context);
    MAudioPluginAAXAdapter::MAAXProcessCallback(contexts.data(), contexts.data() + contexts.size());
}

struct Fixture : ::testing::Test {
    explicit Fixture(const Options& options = Options()) : factory(options) {}
    FactoryScope factory;
    Controller controller;
    Transport transport;
};

struct AAXAdapter : Fixture {};

}  // namespace

TEST_F(AAXAdapter, CreationAndInitialisation)
{
    const int32_t before = GetFormatInstanceCount();
    {
        controller.input = 0x00001;
        controller.output = 0x10002;
        Instance instance(controller, transport, 2, 64);
        ASSERT_NE(instance.adapter, nullptr);
        MAudioPlugin& plugin = *instance.adapter->GetPlugin();
        EXPECT_EQ(plugin.fFormatName, "AAX");
        EXPECT_EQ(plugin.fHostName, "ProTools");
        EXPECT_EQ(plugin.fHostSampleRate, 48000.0);
        EXPECT_EQ(instance.adapter->GetInputChannels(), 1);
        EXPECT_EQ(instance.adapter->GetOutputChannels(), 2);
        EXPECT_EQ(GetFormatInstanceCount(), before + 1);
        ASSERT_EQ(controller.latencies.size(), 1u);
        EXPECT_EQ(controller.latencies[0], 0);
        // The bypass first, then one parameter per plug-in parameter.
        AAX_CParameterManager& manager = instance.adapter->ParameterManager();
        ASSERT_EQ(manager.NumParameters(), 5);
        EXPECT_EQ(manager.GetParameter(0)->Identifier(), "MasterBypassID");
        EXPECT_EQ(manager.GetParameter(0)->GetNumberOfSteps(), 2u);
        EXPECT_EQ(manager.GetParameter(0)->fTrueText, "on");
        EXPECT_EQ(manager.GetParameter(4)->Identifier(), "3");
        EXPECT_DOUBLE_EQ(manager.GetParameter(4)->GetNormalizedDefaultValue(), 0.25);
        ASSERT_EQ(instance.adapter->PacketDispatcher().Registrations().size(), 1u);
        EXPECT_EQ(instance.adapter->PacketDispatcher().Registrations()[0].field, 4);
        void* stored = nullptr;
        std::memcpy(&stored, instance.privateData, sizeof stored);
        EXPECT_EQ(stored, static_cast<void*>(instance.adapter));
    }
    EXPECT_EQ(GetFormatInstanceCount(), before);
}

TEST(AAXAdapterCreation, FailedCreationAnswersNull)
{
    Options options;
    options.failCreation = true;
    FactoryScope factory(options);
    const int32_t before = GetFormatInstanceCount();
    EXPECT_EQ(MAudioPluginAAXAdapter::Create(), nullptr);
    EXPECT_EQ(GetFormatInstanceCount(), before);
}

TEST(AAXAdapterCreation, StemFormatsToChannels)
{
    struct Case {
        AAX_EStemFormat format;
        int32_t channels;
    };
    const Case cases[] = {{0x00001, 1}, {0x10002, 2}, {0x20003, 3}, {0x30004, 4}, {0x40004, 4}, {0x50005, 5},
                          {0x60006, 6}, {0x70006, 6}, {0x80007, 7}, {0x90007, 7}, {0xb0007, 7}, {0xa0008, 8},
                          {0xc0008, 8}, {AAX_eStemFormat_None, 0}, {0x10003, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MAudioPluginAAXAdapter::ChannelsOfStemFormat(c.format), c.channels) << std::hex << c.format;
}

TEST_F(AAXAdapter, ProcessRendersEveryInstanceEvenWhenOneFails)
{
    Instance first(controller, transport, 2, 64);
    Instance second(controller, transport, 2, 64);
    first.Effect().throwInProcess = true;
    ProcessAll({&first, &second});
    EXPECT_GT(second.Effect().processCalls, 0);
    for (size_t n = 0; n < 64; ++n)
        ASSERT_NEAR(second.output[1][n], second.input[1][n], 1e-6f) << n;
}

TEST_F(AAXAdapter, SideChainTakesNoMoreThanTheHostGives)
{
    Options options;
    options.buses = 2;
    FactoryScope twoBuses(options);
    Instance instance(controller, transport, 2, 32);
    int32_t sideChainIndex = 2;  // the third channel of the host's input array
    instance.context.sideChain = &sideChainIndex;
    ProcessAll({&instance});
    EXPECT_GT(instance.Effect().processCalls, 0);
    for (size_t n = 0; n < 32; ++n)
        ASSERT_NEAR(instance.output[0][n], instance.input[0][n], 1e-6f) << n;
}

TEST_F(AAXAdapter, ParameterCallsByID)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    std::string text;
    EXPECT_EQ(adapter.GetParameterName("MasterBypassID", &text), AAX_SUCCESS);
    EXPECT_EQ(text, "Master Bypass");
    EXPECT_EQ(adapter.GetParameterName("2", &text), AAX_SUCCESS);
    EXPECT_EQ(text, "P");

    struct NameCase {
        int32_t length;
        const char* expected;
    };
    const NameCase names[] = {{13, "Master Bypass"}, {12, "Mast Byp"}, {8, "Mast Byp"}, {7, "MstByp"}, {6, "MstByp"}, {5, "MByp"}};
    for (const NameCase& c : names) {
        ASSERT_EQ(adapter.GetParameterNameOfLength("MasterBypassID", &text, c.length), AAX_SUCCESS);
        EXPECT_EQ(text, c.expected) << c.length;
    }

    struct TextCase {
        double value;
        int32_t maximum;
        const char* expected;
    };
    const TextCase texts[] = {{0.0, 7, "Off"}, {0.3, 7, "Byp"}, {0.3, 8, "Bypassed"}, {1.0, 20, "Bypassed"}};
    for (const TextCase& c : texts) {
        ASSERT_EQ(adapter.GetParameterStringFromValue("MasterBypassID", c.value, &text, c.maximum), AAX_SUCCESS);
        EXPECT_EQ(text, c.expected) << c.value << " " << c.maximum;
    }

    ASSERT_EQ(adapter.SetParameterNormalizedValue("1", 0.6), AAX_SUCCESS);
    double value = 0.0;
    ASSERT_EQ(adapter.GetParameterNormalizedValue("1", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 0.6);
    EXPECT_NEAR(adapter.ParameterManager().GetParameterByID("1")->GetNormalizedValue(), 0.6, 1e-6);
    // The declared default, not the current value.
    ASSERT_EQ(adapter.GetParameterDefaultNormalizedValue("1", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 0.25);

    ASSERT_EQ(adapter.SetParameterNormalizedRelative("1", 0.7), AAX_SUCCESS);
    ASSERT_EQ(adapter.GetParameterNormalizedValue("1", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_EQ(adapter.SetParameterNormalizedRelative("MasterBypassID", 0.7), AAX_SUCCESS);
    EXPECT_EQ(instance.Effect().fBypass, 0);

    ASSERT_EQ(adapter.SetParameterNormalizedValue("MasterBypassID", 0.7), AAX_SUCCESS);
    EXPECT_EQ(instance.Effect().fBypass, 1);
    EXPECT_EQ(adapter.GetParameterNormalizedValue("17", &value), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AAXAdapter, HostUpdatesAreIgnoredWhileThePluginSendsAutomation)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    ++instance.Effect().fSendingAutomation;
    ASSERT_EQ(adapter.UpdateParameterNormalizedValue("0", 0.8, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Effect().GetParameter(0), 0.0);
    EXPECT_NEAR(adapter.ParameterManager().GetParameterByID("0")->GetNormalizedValue(), 0.8, 1e-6);
    --instance.Effect().fSendingAutomation;
    ASSERT_EQ(adapter.UpdateParameterNormalizedValue("0", 0.8, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Effect().GetParameter(0), 0.8);
    ASSERT_EQ(adapter.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Unspecified), AAX_SUCCESS);
    EXPECT_EQ(instance.Effect().fBypass, 1);
}

TEST_F(AAXAdapter, GesturesTouchOnceAndReleaseAfterASecond)
{
    controller.rate = 1000.0f;
    Instance instance(controller, transport, 2, 400);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    adapter.SendAutomation(2, 0.3);
    adapter.SendAutomation(2, 0.4);
    EXPECT_EQ(controller.touches, std::vector<std::string>{"2"});
    ASSERT_GE(controller.values.size(), 2u);
    EXPECT_EQ(controller.values.back().first, "2");
    EXPECT_DOUBLE_EQ(controller.values.back().second, 0.4);
    EXPECT_EQ(instance.Effect().fSendingAutomation, 0);
    ProcessAll({&instance});
    ProcessAll({&instance});
    EXPECT_TRUE(controller.releases.empty());
    ProcessAll({&instance});
    EXPECT_EQ(controller.releases, std::vector<std::string>{"2"});

    adapter.SendAutomation(1, 0.1);
    adapter.SendAutomation(3, 0.1);
    adapter.SendAllAutomation();
    EXPECT_EQ(controller.releases.size(), 3u);
    EXPECT_EQ(instance.Effect().fSendingAutomation, 0);
    adapter.SendAutomation(4, 0.1);  // beyond the parameters
    EXPECT_EQ(controller.touches.size(), 3u);
}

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

    instance.Effect().gain = 0.375;
    uint32_t size = 0;
    ASSERT_EQ(adapter.GetChunkSize(id, &size), AAX_SUCCESS);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    ASSERT_EQ(adapter.GetChunk(id, chunk), AAX_SUCCESS);
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));

    instance.Effect().gain = 0.9;
    ASSERT_EQ(adapter.SetChunk(id, chunk), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(instance.Effect().gain, 0.375);
}

TEST_F(AAXAdapter, ReadOutNeverWritesMoreThanAnnounced)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    const AAX_CTypeID id = MAudioPluginAAXAdapter::kChunkID;
    uint32_t size = 0;
    ASSERT_EQ(adapter.GetChunkSize(id, &size), AAX_SUCCESS);
    // The state grows between the size query and the read-out.
    instance.Effect().gain = 0.123456789;
    const uint8_t guard = 0xa5;
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size + 64, guard);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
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
}

TEST_F(AAXAdapter, BadChunksReportFailure)
{
    Instance instance(controller, transport, 2, 16);
    MAudioPluginAAXAdapter& adapter = *instance.adapter;
    const AAX_CTypeID id = MAudioPluginAAXAdapter::kChunkID;
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + 8, 0x07);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = 8;
    instance.Effect().gain = 0.2;
    EXPECT_EQ(adapter.SetChunk(id, chunk), AAX_ERROR_CHUNK_LOAD);
    chunk->fSize = -5;
    EXPECT_EQ(adapter.SetChunk(id, chunk), AAX_ERROR_CHUNK_LOAD);
    EXPECT_DOUBLE_EQ(instance.Effect().gain, 0.2);
    EXPECT_EQ(instance.Effect().loads, 0);
    EXPECT_EQ(adapter.SetChunk(AAX_FourCharacters('x', 'x', 'x', 'x'), chunk), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AAXAdapter, LatencyReportsReachTheController)
{
    Options options;
    options.latency = 64;
    FactoryScope withLatency(options);
    Instance instance(controller, transport, 2, 16);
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
    const Case cases[] = {
        {"two quarter notes", 2 * 960000, 4, 4, 2.0, 0.0, 4},
        {"4/4 at 7", 7 * 960000, 4, 4, 7.0, 4.0, 4},
        {"4/4 late in bar 2", 7 * 960000 + 900000, 4, 4, 7.9375, 4.0, 4},
        {"3/4 at 7", 7 * 960000, 3, 4, 7.0, 6.0, 3},
        {"numerator 0 counts in 4/4", 5 * 960000, 0, 4, 5.0, 4.0, 4},
    };
    for (const Case& c : cases) {
        transport.ticks = c.ticks;
        transport.numerator = c.numerator;
        transport.denominator = c.denominator;
        Instance instance(controller, transport, 2, 16);
        ProcessAll({&instance});
        MAudioPlugin& plugin = *instance.adapter->GetPlugin();
        EXPECT_DOUBLE_EQ(plugin.musicalPosition, c.position) << c.what;
        EXPECT_DOUBLE_EQ(plugin.barStartPosition, c.barStart) << c.what;
        EXPECT_EQ(plugin.timeSignatureNumerator, c.storedNumerator) << c.what;
        EXPECT_DOUBLE_EQ(plugin.tempo, 90.0) << c.what;
        EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, 1000.0) << c.what;
        EXPECT_EQ(plugin.playing, 1) << c.what;
        EXPECT_EQ(plugin.playingStateChanged, 1) << c.what;
    }
}

TEST_F(AAXAdapter, TransportLoopJumpAndMissingSample)
{
    transport.looping = true;
    transport.loopStart = 960000;
    transport.loopEnd = 4 * 960000;
    transport.sampleFails = true;
    Instance instance(controller, transport, 2, 16);
    ProcessAll({&instance});
    MAudioPlugin& plugin = *instance.adapter->GetPlugin();
    EXPECT_DOUBLE_EQ(plugin.cycleStart, 1.0);
    EXPECT_DOUBLE_EQ(plugin.cycleEnd, 4.0);
    EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, -1.0);
    transport.ticks = 1 * 960000;
    ProcessAll({&instance});
    EXPECT_EQ(plugin.positionJumped, 0);
    EXPECT_EQ(plugin.playingStateChanged, 0);
    transport.ticks = 10 * 960000;
    ProcessAll({&instance});
    EXPECT_EQ(plugin.positionJumped, 1);
}

TEST_F(AAXAdapter, MIDIInAndOut)
{
    Options options;
    options.midiIn = true;
    options.midiOut = true;
    FactoryScope withMIDI(options);
    Instance instance(controller, transport, 2, 64);
    MIDINode in;
    MIDINode out;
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
    format_test::SharedJournal().Clear();
    ProcessAll({&instance});
    int notes = 0;
    for (const plugin_test::Happening& h : format_test::SharedJournal().entries)
        notes += h.kind == plugin_test::Happening::kNote && h.index == 62 ? 1 : 0;
    EXPECT_EQ(notes, 1);
    ASSERT_EQ(out.posted.size(), 1u);
    EXPECT_EQ(out.posted[0].mTimestamp, 5u);
    EXPECT_EQ(out.posted[0].mLength, 4u);
    EXPECT_EQ(out.posted[0].mData[0], 0x80);
    out.posted.clear();
    in.incoming.clear();
    ProcessAll({&instance});
    EXPECT_TRUE(out.posted.empty());
}

// --- Descriptions --------------------------------------------------------------------------

namespace {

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
    int32_t Property(int32_t property) const
    {
        for (const auto& p : properties)
            if (p.first == property)
                return p.second;
        return -1;
    }
};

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

}  // namespace

TEST(AAXDescription, NineComponentsWithTheirTypeIDs)
{
    FactoryScope factory;
    Collection collection;
    ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    EXPECT_EQ(collection.effectID, "Kestrune");
    EXPECT_EQ(collection.manufacturer, "Vantrel");
    EXPECT_EQ(collection.version, 0x80a00u);
    EXPECT_EQ(collection.effect.names, (std::vector<std::string>{"Kestrune AAX (UI)", "Kestrune (UI)", "Kestrune"}));
    EXPECT_EQ(collection.effect.procedures[0], reinterpret_cast<void*>(&MAudioPluginAAXAdapter::Create));
    EXPECT_EQ(collection.effect.procedures[1], reinterpret_cast<void*>(&MAAXGUI::Create));

    struct Layout {
        int32_t input;
        int32_t output;
        int32_t k;
        int32_t inputStem;
        int32_t outputStem;
    };
    const Layout layouts[] = {{1, 1, 0, 0x00001, 0x00001}, {1, 2, 1, 0x00001, 0x10002}, {2, 2, 2, 0x10002, 0x10002},
                              {3, 3, 5, 0x20003, 0x20003}, {4, 4, 9, 0x40004, 0x40004}, {5, 5, 14, 0x50005, 0x50005},
                              {6, 6, 20, 0x60006, 0x60006}, {7, 7, 27, 0xb0007, 0xb0007}, {8, 8, 35, 0xc0008, 0xc0008}};
    ASSERT_EQ(collection.effect.components.size(), 9u);
    const int32_t vntl = static_cast<int32_t>(AAX_FourCharacters('V', 'n', 't', 'l'));
    const int32_t vatl = static_cast<int32_t>(AAX_FourCharacters('V', 'a', 't', 'l'));
    for (size_t i = 0; i < 9; ++i) {
        const Component& component = *collection.effect.components[i];
        const Layout& layout = layouts[i];
        EXPECT_EQ(component.Property(11), vntl) << i;
        EXPECT_EQ(component.Property(12), static_cast<int32_t>(AAX_FourCharacters('K', 's', 't', 'n'))) << i;
        EXPECT_EQ(component.Property(51), layout.inputStem) << i;
        EXPECT_EQ(component.Property(52), layout.outputStem) << i;
        EXPECT_EQ(component.Property(13), vntl + layout.k) << i;
        EXPECT_EQ(component.Property(14), vatl + layout.k) << i;
        EXPECT_EQ(component.Property(60), 1) << i;
        EXPECT_EQ(component.Property(304), 1) << i;
        EXPECT_EQ(component.fields, (std::vector<int32_t>{0, 2, 3, 4, 7})) << i;
        EXPECT_EQ(component.process, &MAudioPluginAAXAdapter::MAAXProcessCallback) << i;
    }
}

TEST(AAXDescription, SideChainAuxiliaryStemsAndMIDINodes)
{
    Options options;
    options.buses = 3;
    options.midiIn = true;
    options.midiOut = true;
    FactoryScope factory(options);
    Collection collection;
    ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    const Component& component = *collection.effect.components[0];
    EXPECT_EQ(component.fields, (std::vector<int32_t>{0, 1, 2, 3, 4, 7, 5, 6}));
    EXPECT_EQ(component.auxiliaryNames, (std::vector<std::string>{"Output 02", "Output 03"}));
    EXPECT_EQ(component.midiNodes, (std::vector<std::string>{"Kestrune", "Kestrune Out"}));
}

TEST(AAXDescription, NoDescriptorFails)
{
    FactoryScope factory;
    Collection collection;
    collection.giveDescriptor = false;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
}

// --- Editor ------------------------------------------------------------------------------------

namespace {
struct ViewContainer : AAX_IViewContainer {
    int32_t type = AAX_eViewContainer_Type_NSView;
    int view = 0;
    std::vector<AAX_Point> sizes;
    int32_t GetType() override { return type; }
    void* GetPtr() override { return &view; }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
};
}  // namespace

TEST_F(AAXAdapter, EditorLinksBothWaysAndUnlinks)
{
    Instance instance(controller, transport, 2, 16);
    std::unique_ptr<AAX_CEffectGUI> gui(MAAXGUI::Create());
    ASSERT_NE(gui, nullptr);
    AAX_Point size;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    ViewContainer container;
    gui->SetEffectParameters(instance.adapter);
    gui->SetViewContainer(&container);
    gui->CreateViewContainer();
    EXPECT_EQ(instance.adapter->GetEditorLink(), gui.get());
    instance.adapter->GetPlugin()->fEditorSize = {300, 200};
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(size.horz, 300.0f);
    EXPECT_FLOAT_EQ(size.vert, 200.0f);
    EXPECT_FALSE(instance.adapter->ChangeEditorSize({400, 250}));
    gui->DeleteViewContainer();
    gui.reset();
    EXPECT_EQ(instance.adapter->GetEditorLink(), nullptr);
}

TEST(AAXEditor, OtherEffectParametersAreNotLinked)
{
    FactoryScope factory;
    AAX_CEffectParameters other;
    MAAXGUI gui;
    gui.SetEffectParameters(&other);
    gui.CreateViewContents();
    EXPECT_EQ(gui.GetAdapter(), nullptr);
}
