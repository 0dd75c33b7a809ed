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
#include "tests/testplugin/TestruneEditor.h"

namespace {

class MetersPanelTest : public ::testing::Test {
protected:
    // The test plug-in with the configuration and the meter settings
    // adjusted, its editor open.
    void OpenTestrune(const testrune::Configuration& configuration, void (*adjust)(MMeterSettings&) = nullptr)
    {
        ASSERT_TRUE(session.Open(configuration, [&](MVantrelAudioEffectPlugin& plugin) {
            if (adjust)
                adjust(plugin.fMeterSettings);
        }));
        window = session.window;
        set = dynamic_cast<::MMeters::MPluginMeterSet*>(session.plugin->GetMeters());
        ASSERT_NE(set, nullptr);
    }

    gui_test::TestWindows gui;
    testrune::EditorSession session;
    MEditorWindow* window = nullptr;
    ::MMeters::MPluginMeterSet* set = nullptr;
};

TEST_F(MetersPanelTest, TheMakersDefaultsShowInputSideChainOutputAndWidth)
{
    OpenTestrune({});
    MControl* meters = testrune::FindControl(window->GetRoot(), "Meters");
    ASSERT_NE(meters, nullptr);
    EXPECT_TRUE(set->fMeters.IsGUICreated());
    EXPECT_EQ(set->fMeters.GetMetersPanel() != nullptr, true);
    struct Case {
        const char* what;
        ::MMeters::MView& view;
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
    EXPECT_EQ(testrune::FindControl(window->GetRoot(), "Meters"), nullptr);
    EXPECT_EQ(CreateMetersArea(*plugin, &window->GetRoot(), nullptr), nullptr);
    plugin->DestroyEditor();
}

}  // namespace
