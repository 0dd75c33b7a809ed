// The meters panel in the main editor: the test plug-in (which has a meter
// set) shows the views its settings ask for, attached and fed; Kestrune,
// which has none, shows no meters.
#include "editor/MMetersPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/MEditorWindow.h"
#include "meters/MPluginMeterSet.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestrunePlugin.h"

namespace {

MControl* MetersPanelFind(MControl& parent, const char* name)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (ToUTF8(child->GetId()) == name)
            return child;
        if (MControl* found = MetersPanelFind(*child, name))
            return found;
    }
    return nullptr;
}

class MetersPanelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (plugin && plugin->GetEditor())
            plugin->DestroyEditor();
        instance.reset();
        if (factory)
            factory->release();
    }
    // A test plug-in instance with the configuration, prepared, its editor open.
    void OpenTestrune(const testrune::Configuration& configuration, void (*adjust)(MMeterSettings&) = nullptr)
    {
        testrune::ScopedConfiguration environment(configuration);
        factory = testrune::TestruneLinkedFactory();
        instance = std::make_unique<testrune::Instance>(factory, host);
        ASSERT_TRUE(instance->IsMade());
        plugin = instance->GetPlugin();
        ASSERT_NE(plugin, nullptr);
        if (adjust)
            adjust(plugin->fMeterSettings);
        ASSERT_EQ(instance->Activate(48000.0), Vst3::kResultOk);
        ASSERT_TRUE(plugin->CreateEditor());
        window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        set = dynamic_cast<MMeters::MPluginMeterSet*>(plugin->GetMeters());
        ASSERT_NE(set, nullptr);
    }

    gui_test::TestWindows gui;
    Vst3Test::HostApplication host;
    Vst3::IPluginFactory* factory = nullptr;
    std::unique_ptr<testrune::Instance> instance;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MEditorWindow* window = nullptr;
    MMeters::MPluginMeterSet* set = nullptr;
};

TEST_F(MetersPanelTest, TheMakersDefaultsShowInputSideChainOutputAndWidth)
{
    OpenTestrune({});
    MControl* meters = MetersPanelFind(window->GetRoot(), "Meters");
    ASSERT_NE(meters, nullptr);
    EXPECT_TRUE(set->fMeters.IsGUICreated());
    EXPECT_EQ(set->fMeters.GetMetersPanel() != nullptr, true);
    struct Case {
        const char* what;
        MMeters::MView& view;
        bool attached;
    };
    const Case cases[] = {
        {"input", set->fInput, true},
        {"input waveform", set->fInputWaveform, true},
        {"side chain", set->fSideChain, true},
        {"side-chain waveform", set->fSideChainWaveform, true},
        {"output", set->fOutput, true},
        {"output waveform", set->fOutputWaveform, true},
        {"stereo width", set->fStereo, true},
        {"true peak", set->fTruePeak, false},
        {"loudness", set->fLoudness, false},
        {"gain", set->fGain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.view.IsAttached(), c.attached) << c.what;
    EXPECT_TRUE(set->fSideChainOn.Get());
    EXPECT_FALSE(set->fGainOn.Get());
    EXPECT_EQ(set->fMeters.GetMeteredChannelCount(), 2);
}

TEST_F(MetersPanelTest, WithoutASideChainThereIsNoSideView)
{
    testrune::Configuration configuration;
    configuration.sideChain = false;
    OpenTestrune(configuration, [](MMeterSettings& s) {
        s.showGainMeter = true;
        s.showStereoWidthMeter = false;
    });
    EXPECT_FALSE(set->fSideChain.IsAttached());
    EXPECT_FALSE(set->fStereo.IsAttached());
    EXPECT_TRUE(set->fGain.IsAttached());
    ASSERT_NE(set->fGain.fSource, nullptr);
    // -48 .. 48 dB with its bars from 0 dB, half way up.
    EXPECT_DOUBLE_EQ(set->fGain.fSource->low, -48.0);
    EXPECT_DOUBLE_EQ(set->fGain.fSource->high, 48.0);
    EXPECT_FLOAT_EQ(set->fGain.fSource->fInitialValue, 0.5f);
}

TEST(MetersPanelKestrune, KestruneShowsNoMeters)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_EQ(plugin->GetMeters(), nullptr);
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MetersPanelFind(window->GetRoot(), "Meters"), nullptr);
    EXPECT_EQ(CreateMetersArea(*plugin, &window->GetRoot()), nullptr);
    plugin->DestroyEditor();
}

}  // namespace
