// The plug-in's own preset manager: the bridge's SavePreset and LoadPreset
// are its port, so a preset keeps and gives back the plug-in's settings.

#include <memory>

#include <gtest/gtest.h>

#include "editor/MPluginPresets.h"
#include "gui/MDocumentation.h"
#include "io/MMemoryStream.h"
#include "plugin/MPluginPresetManagerLink.h"
#include "presets/MPresetManagerBase.h"
#include "tests/io/StreamTestSupport.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Once the gain is stored under a name, the plug-in's parameter must follow the preset manager
// both ways, and applying a name that was never added must change nothing.
TEST(PluginPresets, APresetKeepsThePluginsSettingsAndGivesThemBack)
{
    gui_test::TestWindows gui;
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    // Built over the plug-in itself, so the presets read from and write to that instance's
    // parameters.
    MPluginPresets presets(*plugin);
    EXPECT_EQ(ToUTF8(presets.GetName()), "Testrune");
    const int32_t gain = plugin->GetParameterIndexFromID("Gain");
    ASSERT_GE(gain, 0);

    // The gain is at 0.8 when "Loud" is added, so that is the value the preset must hold.
    plugin->SetParameter(gain, 0, 0.8);
    ASSERT_TRUE(presets.AddPreset("Loud"));
    // Moved away to 0.1 so that the checks that follow can tell a change from nothing happening.
    plugin->SetParameter(gain, 0, 0.1);
    // "Quiet" was never added: the call reports failure and the gain stays at 0.1.
    EXPECT_FALSE(presets.ApplyPreset("Quiet"));
    EXPECT_NEAR(plugin->GetParameter(gain), 0.1, 1e-6);
    ASSERT_TRUE(presets.ApplyPreset("Loud"));
    EXPECT_NEAR(plugin->GetParameter(gain), 0.8, 1e-6);
    // After a successful apply, the loading counter must be back at zero.
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

TEST(PluginPresets, TheEditorsAreThePluginsOwnManagerWhenThePluginHasOne)
{
    gui_test::TestWindows gui;
    // Installed before the plug-in is created, so the new instance comes with a preset manager
    // that the editor's presets can share.
    InstallPluginPresets();
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    ASSERT_NE(plugin->GetPresetManager(), nullptr);
    MPluginPresets presets(*plugin);
    const int32_t gain = plugin->GetParameterIndexFromID("Gain");
    plugin->SetParameter(gain, 0, 0.7);
    ASSERT_TRUE(presets.AddPreset("Shared"));
    plugin->SetParameter(gain, 0, 0.2);
    // A step the plug-in takes reaches the preset the editor's face added.
    plugin->GetPresetManager()->LoadNeighbourPreset(1);
    EXPECT_NEAR(plugin->GetParameter(gain), 0.7, 1e-6);
    EXPECT_EQ(ToUTF8(presets.GetManager().GetCurrentPreset().name), "Shared");
}

TEST(PluginPresets, TheDocumentationWritesThePresetSelectorOnlyForAPluginWithPresets)
{
    gui_test::TestWindows gui;
    InstallPluginPresets();
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    struct Case {
        uint8_t presetsEnabled;
        bool written;
    };
    // Each case sets the plug-in's presets switch and says whether the selector's section and its
    // picture must appear in the written page.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        plugin->fPresetsEnabled = c.presetsEnabled;
        MMemoryStream output;
        MDocumentationContext context(&output);
        context.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
        MPresetManagerBase& manager = MPluginPresets(*plugin).GetManager();
        MPresetViewPort own;
        manager.SetViewPort(&own);
        WritePresetSelectorDocumentation(*plugin, nullptr, context);
        // The documentation writer may point the manager at another view while it works, but it
        // must hand back the one that was set before.
        EXPECT_EQ(&manager.GetViewPort(), &own) << "the manager's own view again";
        // Cleared before `own` goes out of scope at the end of the iteration, so the manager is
        // not left holding the address of a destroyed local.
        manager.SetViewPort(nullptr);
        const std::string text = Contents(output);
        // The sub-window is the plug-in manager's preset window.
        EXPECT_EQ(text.find("<div class=\"subwindow\">") != std::string::npos, c.written) << text;
        EXPECT_EQ(text.find("images/Presets_Testrune.png") != std::string::npos, c.written) << text;
    }
}

}  // namespace
