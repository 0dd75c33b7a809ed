// The "Edit" switch of the active presets on the test plug-in: the window
// takes "EditorSize" in edit mode and "EditorSizeEasy" in the easy view, and
// the size of the mode left is kept for the way back.
#include <gtest/gtest.h>

#include "editor/MEditorWindow.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

MEditorSize ActivePresetsEditSizeShown(MVantrelAudioEffectPlugin& plugin)
{
    return plugin.GetEditor()->GetDisplayedSize();
}

TEST(ActivePresetsEditSize, TheEditSwitchSizesTheWindowByMode)
{
    gui_test::TestWindows gui;
    testrune::Configuration configuration;
    configuration.activePresets = {{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}};
    testrune::TestruneSetUp setUp(configuration);
    testrune::EditorSession session;
    ASSERT_TRUE(session.Open(configuration, [](MVantrelAudioEffectPlugin& plugin) {
        plugin.fEditorSizeStored = {1000, 800};
        plugin.fEditorSizeEasy = {900, 600};
    }));
    MVantrelAudioEffectPlugin& plugin = *session.plugin;
    ASSERT_TRUE(plugin.GetActivePresets().easyMode);

    struct Step {
        bool edit;
        int32_t width, height;
    };
    for (const Step step : {Step{true, 1000, 800}, Step{false, 900, 600}, Step{true, 1000, 800}}) {
        plugin.SetEditMode(step.edit);
        const MEditorSize shown = ActivePresetsEditSizeShown(plugin);
        EXPECT_EQ(shown.width, step.width) << step.edit;
        EXPECT_EQ(shown.height, step.height) << step.edit;
    }

    // The user's size in edit mode is kept when the easy view comes.
    plugin.GetEditor()->SetSize({1020, 820});
    plugin.SetEditMode(false);
    EXPECT_EQ(plugin.fEditorSizeStored.width, 1020);
    EXPECT_EQ(plugin.fEditorSizeStored.height, 820);
    plugin.SetEditMode(true);
    EXPECT_EQ(ActivePresetsEditSizeShown(plugin).width, 1020);
}

}  // namespace
