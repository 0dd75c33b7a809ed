// The maker's toolbar: the channel-mode caption, A/B between the last two
// slots, and the settings clipboard from one instance to another, where a
// clipboard without usable settings changes nothing.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// One plug-in object of the product with its editor open.
struct ToolbarInstance {
    ToolbarInstance()
    {
        MInstallMainEditor();
        plugin = CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(44100.0);
        plugin->InitProcessing();
        effect = static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(plugin->GetEffect()));
        if (plugin->CreateEditor())
            toolbar = dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetMainEditor()->GetToolbar();
    }
    ~ToolbarInstance() { plugin->DestroyEditor(); }
    int32_t& Delay() { return effect->fParameters[KestruneAudioEffectPlugin::kDelay].integer.value; }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    KestruneAudioEffectPlugin* effect = nullptr;
    MEditorToolbar* toolbar = nullptr;
};

class EditorToolbarTest : public ::testing::Test {
protected:
    gui_test::TestWindows gui;
};

TEST_F(EditorToolbarTest, ChannelModeCaptionFollowsTheMode)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    MButton* button = one.toolbar->GetChannelModeButton();
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "L+R");
    one.plugin->fChannelModeRequested = 6;
    EXPECT_TRUE(one.toolbar->UpdateChannelModeButton());
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "L+R-");
    EXPECT_FALSE(one.toolbar->UpdateChannelModeButton()) << "the same mode changes nothing";
    button->SetContent(MContent::FromText(MString("l+r-")));
    EXPECT_FALSE(one.toolbar->UpdateChannelModeButton()) << "letter case alone is no change";
}

TEST_F(EditorToolbarTest, ChannelModeMenuChoosesTheMode)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
    MMenu* menu = one.toolbar->BuildChannelModeMenu();
    // Twelve modes, a rule, "Activate surround"; "Surround" cannot be chosen.
    ASSERT_EQ(menu->GetItemCount(), 14);
    for (int32_t mode = 0; mode < 12; ++mode)
        EXPECT_EQ(menu->GetItem(mode)->id, 100 + mode);
    // "Left & zero Right" reads as its text, not as broken markup.
    MSTML* row = GetContentSTML(menu->GetItem(7)->GetContent());
    ASSERT_NE(row, nullptr);
    EXPECT_NE(ToUTF8(DumpSTML(*row)).find("Left & zero Right"), std::string::npos) << ToUTF8(DumpSTML(*row));
    EXPECT_EQ((menu->GetItem(11)->flags & MMenuItem::kEnabledFlag), 0);
    EXPECT_EQ(menu->GetItem(13)->id, 11);
    struct Case {
        int64_t id;
        int32_t mode;
        const char* caption;
    };
    const Case cases[] = {{103, 3, "M"}, {-1, 3, "M"}, {11, 3, "M"}, {106, 6, "L+R-"}, {100, 0, "L+R"}};
    for (const Case& c : cases) {
        one.toolbar->ChooseChannelModeItem(c.id);
        EXPECT_EQ(one.plugin->fChannelModeRequested, c.mode) << c.id;
        EXPECT_EQ(ToUTF8(one.toolbar->GetChannelModeButton()->GetContent().GetText()), c.caption) << c.id;
    }
    one.toolbar->ChooseChannelModeItem(103);
    EXPECT_EQ(one.plugin->fChannelMode, 3) << "processing was prepared for the new mode";
}

TEST_F(EditorToolbarTest, ABTogglesBetweenTheLastTwoSlots)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 1) << "B before any slot change";
    one.plugin->RequestSlot(2);
    one.plugin->PerformChangeAHPreset();
    one.plugin->RequestSlot(5);
    one.plugin->PerformChangeAHPreset();
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 2);
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 5);
}

TEST_F(EditorToolbarTest, CopyHereAndPasteThere)
{
    ToolbarInstance here;
    ToolbarInstance there;
    ASSERT_NE(here.toolbar, nullptr);
    ASSERT_NE(there.toolbar, nullptr);
    here.Delay() = 7;
    there.Delay() = -3;
    here.toolbar->CopySettingsToClipboard();
    there.toolbar->PasteSettingsFromClipboard();
    EXPECT_EQ(there.Delay(), 7);
}

TEST_F(EditorToolbarTest, PasteWithoutUsableSettingsChangesNothing)
{
    ToolbarInstance source;
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    source.Delay() = 9;
    source.toolbar->CopySettingsToClipboard();
    MXMLItem copied;
    MClipboard::GetXML(MEditorToolbar::kSettingsType, copied);
    struct Case {
        const char* what;
        const char* presetIndex; // null: the copy as it is
        bool text;
        int32_t delay;
    };
    const Case cases[] = {
        {"the copy itself", nullptr, false, 9},
        {"text only", nullptr, true, 4},
        {"the copy with a slot the plug-in refuses", "12", false, 4},
    };
    for (const Case& c : cases) {
        one.Delay() = 4;
        if (c.text) {
            MClipboard::SetText(MString("Delay=9"));
        } else {
            if (c.presetIndex)
                copied.SetAttribute("PresetIndex", c.presetIndex);
            MClipboard::SetXML(MEditorToolbar::kSettingsType, copied);
        }
        one.toolbar->PasteSettingsFromClipboard();
        EXPECT_EQ(one.Delay(), c.delay) << c.what;
    }
}

}  // namespace
