// The plug-in's own preset manager: the bridge's SavePreset and LoadPreset
// are its port, so a preset keeps and gives back the plug-in's settings.

#include <memory>

#include <gtest/gtest.h>

#include "editor/MPluginPresets.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

MXMLItem* PluginPresetsFind(MXMLItem& item, const char* name)
{
    if (item.name == "preset" || item.FindAttribute("name")) {
        if (ToUTF8(item.GetAttribute("name", MString())) == name)
            return &item;
    }
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
        if (MXMLItem* found = PluginPresetsFind(*item.GetSubItem(i), name))
            return found;
    }
    return nullptr;
}

TEST(PluginPresets, APresetKeepsThePluginsSettingsAndGivesThemBack)
{
    gui_test::TestWindows gui;
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    MPluginPresetManager manager;
    MInitializePluginPresets(manager, *plugin);
    EXPECT_EQ(ToUTF8(manager.GetName()), "Testrune");
    const int32_t gain = plugin->GetParameterIndexFromID("Gain");
    ASSERT_GE(gain, 0);

    plugin->SetParameter(gain, 0, 0.8);
    ASSERT_TRUE(manager.AddPreset("Loud"));
    plugin->SetParameter(gain, 0, 0.1);
    MXMLItem* preset = PluginPresetsFind(manager.GetPresets(), "Loud");
    ASSERT_NE(preset, nullptr);
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    EXPECT_NEAR(plugin->GetParameter(gain), 0.8, 1e-6);
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

}  // namespace
