// The test plug-in through its VST3 entry, headless: the built module as a
// host loads it, and the same product linked in, whose plug-in objects the
// editor tests drive.
#include "tests/testplugin/TestrunePlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modulation/MModulationEngineImpl.h"
#include "tests/testplugin/TestruneEffect.h"

using namespace Vst3;

namespace {

// Reads up to 128 UTF-16 units and narrows each one to char, so only ASCII titles compare as
// expected.
std::string TestruneTitle(const ParameterInfo& info)
{
    std::string text;
    for (char16_t c : Vst3Test::ReadString16(info.title, 128))
        text += char(c);
    return text;
}

// Host parameters whose title begins with the prefix.
int32_t TestruneCountTitled(IEditController* controller, const std::string& prefix)
{
    // Parameters whose info cannot be read are not counted.
    int32_t count = 0;
    for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && TestruneTitle(info).rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

// Drives the built module as a host would. SetUp fails with the dlerror text when the module did
// not load, and the module is opened only once for the whole process.
class TestruneThroughModule : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(testrune::TestruneModule().factory, nullptr) << dlerror(); }
    IPluginFactory* Factory() { return testrune::TestruneModule().factory; }
    Vst3Test::HostApplication host;
};

TEST_F(TestruneThroughModule, TheFactoryNamesTheTestProductNotKestrune)
{
    PFactoryInfo info{};
    ASSERT_EQ(Factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Testmaker");
    ASSERT_EQ(Factory()->countClasses(), 1);
    PClassInfo classInfo{};
    ASSERT_EQ(Factory()->getClassInfo(0, &classInfo), kResultOk);
    EXPECT_STREQ(classInfo.name, "Testrune");
    // The cid is compared as 16 raw bytes against kClassID's 16 characters, without its
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(classInfo.cid), 16), testrune::kClassID);
}

TEST_F(TestruneThroughModule, TheMakeUpFollowsTheConfigurationOfEachInstance)
{
    struct Case {
        int multiParameters;
        int modulators;
        bool sideChain;
    };
    // The parameter count for one multiparameter is learned from the first case, and the
    // twelve-multiparameter case must be twelve times that. For example, 3 for one requires 36 for
    // twelve. The order of the cases matters: if the twelve case ran first, the expected value
    // would be 12 × −1.
    int32_t perMultiParameter = -1;
    int32_t oneMultiParameterCount = -1;
    // {12, 2, false} still has two input buses because of its modulators, while {1, 0, false} has
    // one.
    for (const Case c : {Case{1, 2, true}, Case{12, 2, false}, Case{0, 3, true}, Case{1, 0, false}}) {
        testrune::Configuration configuration;
        configuration.multiParameters = c.multiParameters;
        configuration.modulators = c.modulators;
        configuration.sideChain = c.sideChain;
        // Scoped per iteration, so each instance is made under its own case's environment.
        testrune::ScopedConfiguration environment(configuration);
        testrune::Instance instance(Factory(), host);
        ASSERT_TRUE(instance.IsMade()) << c.multiParameters;
        // Modulators get a side chain to follow when the effect takes none.
        EXPECT_EQ(instance.component->getBusCount(kAudio, kInput), c.sideChain || c.modulators > 0 ? 2 : 1)
            << c.multiParameters;
        EXPECT_EQ(instance.component->getBusCount(kAudio, kOutput), 1);
        const int32_t multi = TestruneCountTitled(instance.controller, "MultiParameter");
        if (c.multiParameters == 0)
            EXPECT_EQ(multi, 0);
        else if (c.multiParameters == 1)
            oneMultiParameterCount = perMultiParameter = multi;
        else
            EXPECT_EQ(multi, 12 * perMultiParameter);
        EXPECT_EQ(TestruneCountTitled(instance.controller, "Output gain"), 1);
    }
    // Guards the twelve-times check, which would pass trivially if one multiparameter added no
    // parameters.
    EXPECT_GT(oneMultiParameterCount, 0);
}

TEST_F(TestruneThroughModule, ABlockPassesAtUnityGainAndTheStateRoundTrips)
{
    testrune::Configuration configuration;
    configuration.sideChain = false;
    testrune::ScopedConfiguration environment(configuration);
    testrune::Instance instance(Factory(), host);
    ASSERT_TRUE(instance.IsMade());
    ASSERT_EQ(instance.Activate(), kResultOk);
    // All the gains default to 0 dB, so the factor is 1. Every 37th sample of both channels is
    // compared.
    Vst3Test::StereoBlock block(256);
    ASSERT_EQ(instance.processor->process(block.data), kResultOk);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < 256; i += 37)
            EXPECT_NEAR(block.out[size_t(c)][size_t(i)], block.in[size_t(c)][size_t(i)], 1e-6) << c << " " << i;

    const std::string state = instance.SaveState();
    ASSERT_FALSE(state.empty());
    testrune::Instance second(Factory(), host);
    ASSERT_TRUE(second.IsMade());
    // The state round-trips when a fresh instance loaded with it saves exactly the same bytes.
    EXPECT_EQ(second.LoadState(state), kResultOk);
    EXPECT_EQ(second.SaveState(), state);
}

// The same product linked in: its plug-in objects are reachable.
class TestruneLinked : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (factory)
            factory->release();
    }
    // Each test takes one factory reference, which TearDown gives back.
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    Vst3Test::HostApplication host;
};

TEST_F(TestruneLinked, AnInstanceHasItsConfiguredObjectsMetersAndActivePresets)
{
    testrune::Configuration configuration;
    configuration.multiParameters = 9;
    configuration.modulators = 3;
    // The first preset names multiparameter 0 "Drive". With the file present and the list file's
    // simple view, easyMode is on.
    configuration.activePresets = {{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}};
    testrune::TestruneSetUp setUp(configuration);
    testrune::Instance instance(factory, host);
    ASSERT_TRUE(instance.IsMade());
    MVantrelAudioEffectPlugin* plugin = instance.GetPlugin();
    ASSERT_NE(plugin, nullptr);
    auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin->GetModulationEngine());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->multiParameters.GetCount(), 9);
    EXPECT_EQ(engine->modulators.GetCount(), 3);
    EXPECT_NE(engine->arp, nullptr);
    EXPECT_NE(plugin->GetMeters(), nullptr);
    const MActivePresets& active = plugin->GetActivePresets();
    ASSERT_EQ(active.entries.size(), 2u);
    EXPECT_TRUE(active.easyMode);
    EXPECT_EQ(ToUTF8(engine->multiParameters[0]->name), "Drive");
}

TEST_F(TestruneLinked, WithoutTheFileThereAreNoActivePresets)
{
    // The default configuration has no active presets, so the set-up removes the file.
    testrune::TestruneSetUp setUp;
    testrune::Instance instance(factory, host);
    ASSERT_TRUE(instance.IsMade());
    ASSERT_NE(instance.GetPlugin(), nullptr);
    EXPECT_TRUE(instance.GetPlugin()->GetActivePresets().entries.empty());
    EXPECT_FALSE(instance.GetPlugin()->GetActivePresets().easyMode);
}

TEST_F(TestruneLinked, TheOutputGainComputationMovesTheOutputGainParameter)
{
    testrune::TestruneSetUp setUp;
    testrune::Instance instance(factory, host);
    ASSERT_TRUE(instance.IsMade());
    MVantrelAudioEffectPlugin* plugin = instance.GetPlugin();
    ASSERT_NE(plugin, nullptr);
    double gain = 2.0;
    // A linear gain of 2 becomes 20·log10(2) ≈ 6.02 dB on the output-gain parameter. With the
    // input at 0 dB, the factor is then 10^(6.02/20) = 2.
    ASSERT_TRUE(plugin->ApplyOutputGain(&gain));
    auto* effect = dynamic_cast<MTestruneEffect*>(plugin->GetEffectObject());
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->fParameters[MTestruneEffect::kOutputGain].value, 20.0 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(effect->fGainFactor, 2.0, 1e-9);
}

}  // namespace
