// An effect that takes one input bus gets a side-chain bus when the plug-in
// has modulators, so that the modulators can follow it; hosts see it through
// the VST2 pins, the VST3 bus list and the Audio Unit's input elements, and
// what a host hands over on it reaches the modulators. Without modulators,
// or with an effect that brings its own side chain, nothing is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/au/MAudioPluginAUAdapter.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/modulation/ModulationTestSupport.h"

namespace {

std::unique_ptr<MModulationEngine> MakeMultiParameterOnlyEngine()
{
    MModulationEngineConfiguration configuration;
    configuration.multiParameters = 2;
    configuration.controllerAssignments = 2;
    return std::make_unique<MModulationEngineImpl>(configuration);
}

// A modulation engine without a single modulator.
const MProductDescription& MultiParameterOnlyDescription()
{
    static const MProductDescription description = [] {
        MProductDescription d = TestProductDescription();
        d.modulationEngine = &MakeMultiParameterOnlyEngine;
        return d;
    }();
    return description;
}

Vst2::VstIntPtr SideChainHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr,
                                      void* ptr, float)
{
    switch (opcode) {
    case Vst2::audioMasterVersion:
        return 2400;
    case Vst2::audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Side-chain host");
        return 1;
    default:
        return 0;
    }
}

class SideChainForModulators : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        fPreviousInterface = SetPluginInterface(&format_test::FormatTestEffectInterface);
        fPreviousDescription = GetProductDescription();
    }
    void TearDown() override
    {
        SetPluginInterface(fPreviousInterface);
        SetProductDescription(fPreviousDescription);
        format_test::NextInputBuses() = 1;
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
        DataFoldersTest::TearDown();
    }

private:
    MPluginInterfaceFunction fPreviousInterface = nullptr;
    const MProductDescription* fPreviousDescription = nullptr;
};

// The input pins a VST2 host reads, and whether the bridge added the side
// chain itself.
struct Vst2View {
    Vst2::VstInt32 numInputs = -1;
    std::vector<std::string> labels;
    int flag = -1;
};

Vst2View AskVst2Host()
{
    using namespace Vst2;
    Vst2View view;
    auto* adapter = new MAudioPluginVSTAdapter(&SideChainHostCallback, MPluginInstance::Create());
    AEffect* effect = adapter->getAeffect();
    view.numInputs = effect->numInputs;
    for (VstInt32 i = 0; i < effect->numInputs; ++i) {
        VstPinProperties pin{};
        if (effect->dispatcher(effect, effGetInputProperties, i, 0, &pin, 0) == 1)
            view.labels.emplace_back(pin.label);
    }
    VstPinProperties past{};
    EXPECT_EQ(effect->dispatcher(effect, effGetInputProperties, effect->numInputs, 0, &past, 0), 0);
    view.flag = static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*adapter->GetPlugin()).fSideChainForModulators;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    return view;
}

// The audio input buses a VST3 host reads: name, type and default state.
struct Vst3Bus {
    std::u16string name;
    int32_t type;
    uint32_t flags;
    int32_t channels;
    bool operator==(const Vst3Bus&) const = default;
};

std::vector<Vst3Bus> AskVst3Host()
{
    using namespace Vst3;
    std::vector<Vst3Bus> buses;
    auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Create());
    Vst3Test::HostApplication host;
    EXPECT_EQ(adapter->initialize(&host), kResultOk);
    const int32_t count = adapter->getBusCount(kAudio, kInput);
    for (int32_t i = 0; i < count; ++i) {
        BusInfo info{};
        EXPECT_EQ(adapter->getBusInfo(kAudio, kInput, i, info), kResultOk);
        buses.push_back({Vst3Test::ReadString16(info.name, 128), info.busType, info.flags, info.channelCount});
    }
    BusInfo past{};
    EXPECT_NE(adapter->getBusInfo(kAudio, kInput, count, past), kResultOk);
    adapter->terminate();
    adapter->release();
    return buses;
}

// The input elements an Audio Unit host reads, by name (a lone input
// element has none).
std::vector<std::string> AskAUHost()
{
    std::vector<std::string> names;
    auto unit = std::make_unique<MAudioPluginAUAdapter>();
    for (UInt32 i = 0; i < unit->GetNumberOfElements(kAudioUnitScope_Input); ++i)
        names.push_back(unit->GetInput(i)->GetName());
    return names;
}

TEST_F(SideChainForModulators, HostsSeeASideChainOnlyWhereModulatorsCanFollowOne)
{
    using Vst3::kAux;
    using Vst3::kMain;
    const Vst3Bus mainBus{u"Stereo In", kMain, Vst3::BusInfo::kDefaultActive, 2};
    const Vst3Bus sideChainBus{u"Sidechain", kAux, 0, 2};
    const std::vector<std::string> stereo{"In L", "In R"};
    const std::vector<std::string> withSideChain{"In L", "In R", "Sidechain L", "Sidechain R"};
    struct Case {
        const char* what;
        const MProductDescription& (*description)();
        int32_t effectBuses;
        std::vector<Vst3Bus> vst3;
        std::vector<std::string> vst2;
        std::vector<std::string> au;
        int flag;
    };
    const std::vector<std::string> auMain{""};
    const std::vector<std::string> auSideChain{"Input", "Side-chain"};
    const Case cases[] = {
        {"modulators, effect with one bus", &ModulatedTestDescription, 1, {mainBus, sideChainBus}, withSideChain,
         auSideChain, 1},
        {"no modulation engine", &TestProductDescription, 1, {mainBus}, stereo, auMain, 0},
        {"an engine without modulators", &MultiParameterOnlyDescription, 1, {mainBus}, stereo, auMain, 0},
        {"modulators, effect's own side chain", &ModulatedTestDescription, 2, {mainBus, sideChainBus}, withSideChain,
         auSideChain, 0},
        {"no modulators, effect's own side chain", &TestProductDescription, 2, {mainBus, sideChainBus},
         withSideChain, auSideChain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProductDescription(&c.description());
        format_test::NextInputBuses() = c.effectBuses;
        EXPECT_EQ(AskVst3Host(), c.vst3);
        const Vst2View vst2 = AskVst2Host();
        EXPECT_EQ(vst2.numInputs, Vst2::VstInt32(c.vst2.size()));
        EXPECT_EQ(vst2.labels, c.vst2);
        EXPECT_EQ(vst2.flag, c.flag);
        EXPECT_EQ(AskAUHost(), c.au);
    }
}

// Numbered names: the added side chain takes as many channels as the main
// bus, and a VST2 host sees every one of them.
TEST_F(SideChainForModulators, SurroundNamesGiveTheSideChainAFullBus)
{
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    SetProductDescription(&ModulatedTestDescription());
    const Vst2View vst2 = AskVst2Host();
    ASSERT_EQ(vst2.numInputs, 16);
    ASSERT_EQ(vst2.labels.size(), 16u);
    EXPECT_EQ(vst2.labels[0], "In 0");
    EXPECT_EQ(vst2.labels[7], "In 7");
    EXPECT_EQ(vst2.labels[8], "Sidechain 0");
    EXPECT_EQ(vst2.labels[15], "Sidechain 7");
    EXPECT_EQ(vst2.flag, 1);
}

// A VST3 host hands the side chain over as the second, auxiliary bus: a
// follower switched to it hears that bus and not the main one.
TEST_F(SideChainForModulators, AVst3SideChainBusReachesAFollower)
{
    using namespace Vst3;
    constexpr int32_t kSamples = 512;
    SetProductDescription(&ModulatedTestDescription());
    auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Create());
    Vst3Test::HostApplication host;
    ASSERT_EQ(adapter->initialize(&host), kResultOk);
    EXPECT_EQ(adapter->activateBus(kAudio, kInput, 1, 1), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, kSamples, 48000.0};
    EXPECT_EQ(adapter->setupProcessing(setup), kResultOk);
    EXPECT_EQ(adapter->setActive(1), kResultOk);
    auto& plugin = static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*adapter->GetPlugin());
    const int32_t gain = SideChainFollowerOnGain(plugin).FirstTarget().parameterIndex;
    ASSERT_GE(gain, 0);

    std::vector<float> main(2 * kSamples), side(2 * kSamples), out(2 * kSamples);
    float* mainChannels[2] = {main.data(), main.data() + kSamples};
    float* sideChannels[2] = {side.data(), side.data() + kSamples};
    float* outChannels[2] = {out.data(), out.data() + kSamples};
    AudioBusBuffers inputs[2] = {};
    inputs[0].numChannels = inputs[1].numChannels = 2;
    inputs[0].channelBuffers32 = mainChannels;
    inputs[1].channelBuffers32 = sideChannels;
    AudioBusBuffers output = {};
    output.numChannels = 2;
    output.channelBuffers32 = outChannels;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = kSamples;
    data.numInputs = 2;
    data.inputs = inputs;
    data.numOutputs = 1;
    data.outputs = &output;

    struct Case {
        float main;
        float side;
        bool hears;
    };
    for (const Case c : {Case{0.0f, 0.5f, true}, Case{0.5f, 0.0f, false}}) {
        SCOPED_TRACE("main " + std::to_string(c.main) + ", side " + std::to_string(c.side));
        std::fill(main.begin(), main.end(), c.main);
        std::fill(side.begin(), side.end(), c.side);
        // Long enough for the follower's release to fall to the floor.
        for (int32_t b = 0; b < 80; ++b)
            ASSERT_EQ(adapter->process(data), kResultOk);
        if (c.hears)
            EXPECT_GT(plugin.GetParameter(gain), 0.5);
        else
            EXPECT_LT(plugin.GetParameter(gain), 0.02);
    }
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
}

}  // namespace
