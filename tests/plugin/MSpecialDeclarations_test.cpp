/*
 * Checks that compound objects declared in an effect's description become blocks of extra host
 * parameters. The test effect fills a two-entry special-parameter array when it is built. Its
 * interface function creates that effect for a null object and passes everything to the plain test
 * effect's interface. A plain instance is the baseline for the parameter count. The test then
 * looks parameters up by id, checks their group paths, and sets values through the plugin to see
 * them reach the ADSR and the generator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/MADSR.h"
#include "dsp/MSignalGenerator.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace {

// The test effect with an ADSR and a signal generator declared as compound
// objects.
class MSpecialTestEffect : public MTestEffect {
public:
    MSpecialTestEffect()
    {
        fSpecials[0].kind = MPluginSpecialParameterInfo::KindADSR;
        fSpecials[0].name = "Envelope";
        fSpecials[0].groupName = "Voice";
        fSpecials[0].object = &fADSR;
        fSpecials[0].orderKey = 2;
        fSpecials[1].kind = MPluginSpecialParameterInfo::KindSignalGeneratorHarmonics;
        fSpecials[1].name = "Shape";
        fSpecials[1].groupName = "Voice";
        fSpecials[1].subGroupName = "Tone";
        fSpecials[1].object = fGenerator.get();
        fSpecials[1].orderKey = 1;
        // The description points into this member array, so the declarations live exactly as long
        // as the effect; the count of 2 must match the filled entries.
        fDescription.specialParameters = fSpecials;
        fDescription.specialParameterCount = 2;
    }
    void ParameterChanged(int32_t index) override
    {
        MTestEffect::ParameterChanged(index);
        // Counts each change notice so the test can see that a set through a special block reaches
        // the effect.
        ++fChanges;
    }

    MADSR fADSR;
    std::unique_ptr<MSignalGenerator> fGenerator = std::make_unique<MSignalGenerator>();
    MPluginSpecialParameterInfo fSpecials[2];
    int fChanges = 0;
};

int64_t SpecialTestEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // A null object asks for a new effect; any other object is handed on unchanged.
    if (object == nullptr)
        object = static_cast<MPlugin*>(new MSpecialTestEffect());
    return TestEffectInterface(object, code, arguments);
}

class SpecialDeclarations : public DataFoldersTest {};

TEST_F(SpecialDeclarations, BecomeBlocksOfHostParameters)
{
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
        CreatePluginInstance(&SpecialTestEffectInterface, &TestProductDescription());
    // The effect is reached through MPlugin, as it was created, before being cast down to the test
    // type.
    auto& effect = *static_cast<MSpecialTestEffect*>(static_cast<MPlugin*>(plugin->GetEffect()));
    std::unique_ptr<MVantrelAudioEffectPlugin> plain =
        CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    // ADSR 11, generator with harmonics 4 + 32 + 32 + 4 + 14 + 138.
    EXPECT_EQ(plugin->fTotalParameterCount - plain->fTotalParameterCount, 235);

    struct Case {
        const char* id;
        const char* group;
    };
    const Case cases[] = {
        {"Attack", "Voice - Envelope"},
        {"Custom morph", "Voice - Tone - Shape"},
        {"Value 7", "Voice - Tone - Shape - Step sequencer"},
        {"Full skew", "Voice - Tone - Shape - Transformations"},
        {"Phase 7", "Voice - Tone - Shape - Shape harmonics"},
        {"Generator - Fullness", "Voice - Tone - Shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MString name(c.id);
        const int32_t index = plugin->FindParameterIndex(name);
        ASSERT_GE(index, 0);
        MAutomationAdapter* adapter = plugin->GetAutomationAdapter(index);
        // Adapters number their parameters from zero, so the host index is made local by
        // subtracting the block's first index.
        EXPECT_EQ(Text(adapter->GetParameterGroupName(index - adapter->fFirstIndex)), c.group);
    }

    // A host set reaches the object and tells the effect, even a quiet one.
    MString attack("Attack");
    const int32_t attackIndex = plugin->FindParameterIndex(attack);
    const int before = effect.fChanges;
    plugin->SetParameter(attackIndex, 1, 0.5);
    EXPECT_DOUBLE_EQ(effect.fADSR.attack, 0.625);
    EXPECT_EQ(effect.fChanges, before + 1);
    // The notice from a special block arrives with index -1 rather than the host index of Attack.
    EXPECT_EQ(effect.fLastChanged, -1);
    EXPECT_NEAR(plugin->GetParameter(attackIndex), 0.5, 1e-12);

    MString skew("Skew");
    plugin->SetParameter(plugin->FindParameterIndex(skew), 0, 1.0);
    EXPECT_DOUBLE_EQ(effect.fGenerator->skew, 1.0);
    MString level("Level 3");
    plugin->SetParameter(plugin->FindParameterIndex(level), 0, 0.25);
    // A host value of 0.25 is stored as -0.5 here, which fits a 0..1 range spread over -1..1.
    EXPECT_DOUBLE_EQ(effect.fGenerator->harmonicLevels[2], -0.5);
}

}  // namespace
