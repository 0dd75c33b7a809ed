// The plug-in settings window over the product's plug-in: the boxes' first
// states from the configuration file and the plug-in, each change written
// at once, and a new window showing what the file says.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MPluginSettingsWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using Bridge = MAudioEffectPluginToAudioPluginAdapter;

std::string PluginConfigurationValue(const char* name)
{
    MXMLItem configuration;
    Bridge::LoadConfiguration(configuration);
    return ToUTF8(configuration.GetAttribute(MString(name), MString("<none>")));
}

class PluginSettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = editor_test::MakePreparedKestrune();
        tabletBefore = Bridge::TabletMode();
    }
    void TearDown() override { Bridge::TabletMode() = tabletBefore; }

    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    bool tabletBefore = false;
};

TEST_F(PluginSettingsWindowTest, FirstStatesComeFromTheFileAndThePlugin)
{
    MPluginSettingsWindow window(*plugin, nullptr, MString("www.vantrel.example"));
    struct Row {
        const char* id;
        int32_t state;
    };
    const Row rows[] = {{"enableonlinepresetexchange", 0},
                        {"showconfirmations", 1}, // missing from the file: on
                        {"sampleaccurateevents", 1},
                        {"TabletMode", tabletBefore ? 1 : 0}};
    for (const Row& row : rows) {
        ASSERT_NE(window.GetBox(row.id), nullptr) << row.id;
        EXPECT_EQ(window.GetBox(row.id)->GetState(), row.state) << row.id;
    }
    // No preset manager: nothing to exchange.
    EXPECT_FALSE(window.GetBox("enableonlinepresetexchange")->IsEnabled());
    EXPECT_FALSE(window.GetExchangeButton()->IsEnabled());
    EXPECT_EQ(ToUTF8(window.GetExchangeAddress()), "http://www.vantrel.example/monlinepresetexchange.php");
}

TEST_F(PluginSettingsWindowTest, EachChangeIsWrittenAtOnceAndANewWindowShowsIt)
{
    {
        MPluginSettingsWindow window(*plugin, nullptr, MString("www.vantrel.example"));
        window.GetBox("showconfirmations")->Toggle();
        window.GetBox("sampleaccurateevents")->Toggle();
        if (window.GetBox("TabletMode")->GetState() == 1)
            window.GetBox("TabletMode")->Toggle();
        window.GetBox("TabletMode")->Toggle();
    }
    EXPECT_EQ(PluginConfigurationValue("ConfirmationEnabled"), "0");
    EXPECT_FALSE(Bridge::IsConfirmationEnabled());
    EXPECT_EQ(plugin->fSampleAccurateEvents, 0);
    EXPECT_EQ(PluginConfigurationValue("SampleAccurateEvents"), "<none>") << "the flag goes with the state";
    EXPECT_TRUE(Bridge::TabletMode());
    EXPECT_EQ(PluginConfigurationValue("TabletMode"), "1");
    MPluginSettingsWindow again(*plugin, nullptr, MString("www.vantrel.example"));
    EXPECT_EQ(again.GetBox("showconfirmations")->GetState(), 0);
    EXPECT_EQ(again.GetBox("sampleaccurateevents")->GetState(), 0);
    EXPECT_EQ(again.GetBox("TabletMode")->GetState(), 1);
}

// A configuration file that does not open (a folder in its place) is
// never written over: each switch says so, and why, in a box, and nothing
// changes. The failure once went unseen while the box showed the new state.
TEST_F(PluginSettingsWindowTest, ASwitchThatCannotBeWrittenSaysSo)
{
    const std::string path = ToUTF8(Bridge::GetConfigurationPath());
    std::filesystem::create_directories(path);
    const std::string refusal = "The configuration file \"" + path +
                                "\" could not be read; it is left as it is.\nIt is a folder, not a file.";
    for (const char* id : {"showconfirmations", "TabletMode", "enableonlinepresetexchange"}) {
        SCOPED_TRACE(id);
        MPluginSettingsWindow window(*plugin, nullptr, MString("www.vantrel.example"));
        gui_test::MessageBoxTexts boxes(gui.windows);
        window.GetBox(id)->Toggle();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{refusal});
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(std::filesystem::is_empty(path));
}

}  // namespace
