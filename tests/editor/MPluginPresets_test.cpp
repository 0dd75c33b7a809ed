// The plug-in's own preset manager: the bridge's SavePreset and LoadPreset
// are its port, so a preset keeps and gives back the plug-in's settings.

#include <memory>

#include <gtest/gtest.h>

#include "editor/MPluginPresets.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

TEST(PluginPresets, APresetKeepsThePluginsSettingsAndGivesThemBack)
{
    gui_test::TestWindows gui;
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    MPluginPresets presets(*plugin);
    EXPECT_EQ(ToUTF8(presets.GetName()), "Testrune");
    const int32_t gain = plugin->GetParameterIndexFromID("Gain");
    ASSERT_GE(gain, 0);

    plugin->SetParameter(gain, 0, 0.8);
    ASSERT_TRUE(presets.AddPreset("Loud"));
    plugin->SetParameter(gain, 0, 0.1);
    EXPECT_FALSE(presets.ApplyPreset("Quiet"));
    EXPECT_NEAR(plugin->GetParameter(gain), 0.1, 1e-6);
    ASSERT_TRUE(presets.ApplyPreset("Loud"));
    EXPECT_NEAR(plugin->GetParameter(gain), 0.8, 1e-6);
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

}  // namespace
