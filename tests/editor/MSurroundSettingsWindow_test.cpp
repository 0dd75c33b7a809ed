// The surround settings window over the product's plug-in: the channel names
// of the three layouts, the boxes bound to the plug-in's channel flags (all on
// for a new plug-in), and channels turned off taken by the next preparation.

#include <string>

#include <gtest/gtest.h>

#include "editor/MSurroundSettingsWindow.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MStatic.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The control named id anywhere under the control, or null.
MControl* SurroundFind(MControl& control, const std::string& id)
{
    for (int32_t i = 0; i < control.GetChildCount(); ++i) {
        MControl* child = control.GetChild(i);
        if (ToUTF8(child->GetId()) == id)
            return child;
        if (MControl* found = SurroundFind(*child, id))
            return found;
    }
    return nullptr;
}

// The text of the window's static named id, or "<none>".
std::string SurroundShown(MControl& window, const char* id)
{
    auto* text = dynamic_cast<MStatic*>(SurroundFind(window, id));
    return text ? ToUTF8(text->GetContent().GetText()) : std::string("<none>");
}

TEST(SurroundSettingsWindow, ChannelNamesOfTheThreeLayouts)
{
    gui_test::TestWindows gui;
    auto plugin = editor_test::MakePreparedKestrune();
    MSurroundSettingsWindow window(*plugin);
    struct Row {
        const char* id;
        const char* shown;
    };
    const Row rows[] = {{"Number", "Channel"}, {"index3", "3"},        {"514", "LFe"},      {"517", "<none>"},
                        {"617", "C surround"}, {"717", "L center"},    {"518", "<none>"},   {"618", "<none>"},
                        {"718", "R center"},   {"711", "L"},           {"616", "R surr"}};
    for (const Row& row : rows)
        EXPECT_EQ(SurroundShown(window, row.id), row.shown) << row.id;
    EXPECT_EQ(MSurroundSettingsWindow::GetChannelName(1, 7), std::string("C surround"));
    EXPECT_EQ(MSurroundSettingsWindow::GetChannelName(0, 7), nullptr);
}

TEST(SurroundSettingsWindow, BoxesAreTheChannelFlagsAndTheNextPreparationTakesThem)
{
    gui_test::TestWindows gui;
    auto plugin = editor_test::MakePreparedKestrune();
    plugin->SetChannels(8, 8);
    plugin->fChannelModeRequested = kChannelModeSurround;
    plugin->InitProcessing();
    ASSERT_EQ(plugin->fSurroundEnabledCount, 8);
    MSurroundSettingsWindow window(*plugin);
    for (int32_t n = 1; n <= 8; ++n) {
        ASSERT_NE(window.GetChannelBox(n), nullptr);
        EXPECT_EQ(ToUTF8(window.GetChannelBox(n)->GetId()), "check" + std::to_string(n));
        EXPECT_EQ(window.GetChannelBox(n)->GetState(), 1) << n;
    }
    window.GetChannelBox(7)->Toggle();
    window.GetChannelBox(8)->Toggle();
    EXPECT_EQ(plugin->fSurroundEnabledRequested[6], 0);
    EXPECT_EQ(plugin->fSurroundEnabledRequested[7], 0);
    EXPECT_EQ(plugin->fSurroundEnabledCount, 6) << "six channels processed";
}

}  // namespace
