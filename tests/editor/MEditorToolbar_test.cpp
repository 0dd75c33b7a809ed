// The maker's toolbar: the channel-mode caption, A/B between the last two
// slots, and the settings clipboard from one instance to another, where a
// clipboard without usable settings changes nothing.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MABCDEditor.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/controls/MControlContent.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MClipboard.h"
#include "io/MConfigurationFile.h"
#include "io/MFileLock.h"
#include "io/MXMLItem.h"
#include "plugin/MModulationEngine.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MSendingAutomationScope.h"
#include "gui/MGUIMessage.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "tests/editor/EditorModulationFakes.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// One plug-in object of the product with its editor open.
struct ToolbarInstance {
    // Builds one instance as a host would: the two editor makers are installed first, then the
    // instance is made from the product's interface and description, given stereo in and out at
    // 44.1 kHz and prepared for processing, and only then is its editor created. If CreateEditor
    // fails, toolbar stays null, which is why every test asserts it before use.
    ToolbarInstance()
    {
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        plugin = CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(44100.0);
        plugin->InitProcessing();
        // The effect is cast up to MPlugin first and then down to the product's class, so that
        // Delay() can reach the product's own parameter array.
        effect = static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(plugin->GetEffect()));
        // The toolbar is only looked up when the editor was created; the dynamic_cast expects that
        // editor to be an MEditorWindow with a main editor.
        if (plugin->CreateEditor())
            toolbar = dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetMainEditor()->GetToolbar();
    }
    // Only the editor is destroyed here; the unique_ptr member frees the instance after this body
    // has run. MIDIButtonOnlyWithAssignments destroys and recreates the editor, so this call then
    // destroys the second one.
    ~ToolbarInstance() { plugin->DestroyEditor(); }
    // Returns a reference into the product's raw parameter storage, so tests set Delay without
    // SetParameter and without any host automation, and they read back whatever a paste, a random
    // press or an undo left there.
    int32_t& Delay() { return effect->fParameters[KestruneAudioEffectPlugin::kDelay].integer.value; }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    // Points into the object that plugin owns; it is valid only while plugin lives.
    KestruneAudioEffectPlugin* effect = nullptr;
    // Not owned; it stays null when CreateEditor fails and is not updated if the editor is later
    // rebuilt.
    MEditorToolbar* toolbar = nullptr;
};

// The fixture's TestWindows is built before the test body's ToolbarInstance and destroyed after
// it, so every editor and dialog in a test has its window manager in place.
class EditorToolbarTest : public ::testing::Test {
protected:
    gui_test::TestWindows gui;
};

TEST_F(EditorToolbarTest, ChannelModeCaptionFollowsTheMode)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    MButton* button = one.toolbar->GetChannelModeButton();
    // A fresh instance's button shows "L+R" before any mode is requested.
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "L+R");
    // The requested mode is set directly; UpdateChannelModeButton returns true only when it has
    // changed the caption, here to "L+R-" for mode 6.
    one.plugin->fChannelModeRequested = 6;
    EXPECT_TRUE(one.toolbar->UpdateChannelModeButton());
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "L+R-");
    EXPECT_FALSE(one.toolbar->UpdateChannelModeButton()) << "the same mode changes nothing";
    // The caption is replaced with a lowercase copy of the same text; the test expects the update
    // to treat that as unchanged and return false.
    button->SetContent(MContent::FromText(MString("l+r-")));
    EXPECT_FALSE(one.toolbar->UpdateChannelModeButton()) << "letter case alone is no change";
}

TEST_F(EditorToolbarTest, ChannelModeMenuChoosesTheMode)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // Surround support is a process-wide switch, so it is turned off explicitly to get the menu's
    // non-surround form whatever an earlier test left.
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
    // Index 11 is the "Surround" mode, which must be present but disabled while support is off.
    EXPECT_EQ((menu->GetItem(11)->flags & MMenuItem::kEnabledFlag), 0);
    // The last item, index 13 after the rule at 12, has id 11; the surround tests find "Activate
    // surround" by this id.
    EXPECT_EQ(menu->GetItem(13)->id, 11);
    struct Case {
        int64_t id;
        int32_t mode;
        const char* caption;
    };
    // Traced in order: 103 picks mode 3 and "M"; -1 and 7 are no mode ids, so mode 3 and "M" stay
    // from the case before; 106 gives mode 6 "L+R-"; 100 returns to mode 0 "L+R". The two invalid
    // ids only prove anything because of the case before them.
    const Case cases[] = {{103, 3, "M"}, {-1, 3, "M"}, {7, 3, "M"}, {106, 6, "L+R-"}, {100, 0, "L+R"}};
    for (const Case& c : cases) {
        one.toolbar->ChooseChannelModeItem(c.id);
        EXPECT_EQ(one.plugin->fChannelModeRequested, c.mode) << c.id;
        EXPECT_EQ(ToUTF8(one.toolbar->GetChannelModeButton()->GetContent().GetText()), c.caption) << c.id;
    }
    one.toolbar->ChooseChannelModeItem(103);
    // Beyond the requested mode, choosing an item must also set fChannelMode, the mode processing
    // was prepared for.
    EXPECT_EQ(one.plugin->fChannelMode, 3) << "processing was prepared for the new mode";
}

// "Activate surround" chosen in the menu the channel-mode button opens:
// the process-wide support switches, the user reads why to restart the
// host, and the open instance keeps its mode and channels.
TEST_F(EditorToolbarTest, ActivateSurroundSwitchesTheSupportAndSaysSo)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // Support starts off so that the first case switches it on and the second switches it back
    // off; the cases depend on running in this order.
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
    // Mode 5 is requested before any switch; the loop then checks that switching support leaves it
    // at 5.
    one.toolbar->ChooseChannelModeItem(105);
    // The processing input count before any switch, compared after each switch.
    const int32_t channels = one.plugin->GetProcessingInputChannels();
    struct Case {
        bool on;
        const char* message;
        const char* icon;
    };
    const Case cases[] = {
        {true,
         "<b>Surround support has just been activated.</b><p><p>Please restart your host. It may also be necessary "
         "to let it rescan your plugins. From now on the plugins will provide maximally 8 inputs and 8 outputs if "
         "available. If the plugin or host starts malfunctioning, it is possible that your host is not capable of "
         "correct surround processing and you may need to disable the surround.",
         "checkboxon"},
        {false,
         "<b>Surround support has just been deactivated.</b><p><p>Please restart your host. It may also be "
         "necessary to let it rescan your plugins. From now on the plugins will provide maximally 2 inputs and 2 "
         "outputs.",
         "checkboxoff"},
    };
    for (const Case& c : cases) {
        // Clicking the button and running the posted events opens the menu, which the toolbar
        // keeps so that GetChannelModeMenu returns it.
        one.toolbar->GetChannelModeButton()->Click(0, 0);
        MGetGlobalEventProcessor()->ProcessEvents();
        MMenu* menu = one.toolbar->GetChannelModeMenu();
        ASSERT_NE(menu, nullptr);
        // The item is found by its id 11 rather than by index; if none has it, activate stays -1
        // and the assertion stops the test.
        int32_t activate = -1;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->id == 11)
                activate = i;
        ASSERT_GE(activate, 0);

        std::string shown;
        // The script answers the "Information" box: it dumps the box's rich text into shown and
        // closes it with Ok. When the info is not control content or holds no STML, shown stays
        // empty and the comparison below fails.
        gui_test::DialogScript script(gui.windows, {{"Information", [&](MControl& window) {
                                                         auto& box = static_cast<MMessageDialogWindow&>(window);
                                                         auto* info = dynamic_cast<MControlContent*>(box.GetInfo());
                                                         MSTML* text = info ? GetContentSTML(info->GetContent())
                                                                            : nullptr;
                                                         if (text)
                                                             shown = ToUTF8(DumpSTML(*text));
                                                         box.Close(MModalValue::Ok);
                                                     }}});
        menu->SetSelected(activate, false);
        // Executing the item performs the switch; the events processed after it are what let the
        // box appear and be answered by the script.
        menu->ExecuteSelectedItem();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(script.GetAnswered(), std::vector<std::string>{"Information"}) << c.on;
        EXPECT_EQ(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode(), c.on);
        // The expected message goes through the same STML parse and dump as the shown one, so both
        // sides are compared as dumps rather than as raw markup.
        MContent expected;
        SetContentSTML(expected, MString(c.message));
        MSTML* expectedText = GetContentSTML(expected);
        ASSERT_NE(expectedText, nullptr);
        EXPECT_EQ(shown, ToUTF8(DumpSTML(*expectedText))) << c.on;
        EXPECT_EQ(one.plugin->fChannelModeRequested, 5) << "the instance keeps its mode";
        EXPECT_EQ(one.plugin->GetProcessingInputChannels(), channels) << "and its channels";
        // The next menu shows the new state.
        MMenu* next = one.toolbar->BuildChannelModeMenu();
        MMenuItem* last = next->GetItem(next->GetItemCount() - 1);
        EXPECT_EQ(last->id, 11);
        MSTML* row = GetContentSTML(last->GetContent());
        ASSERT_NE(row, nullptr);
        // The icon is matched as its enum id inside the dump; the trailing space keeps, for
        // example, id 1 from matching id 12.
        const std::string icon = "image kind=1 id=" + std::to_string(MStdIcon::EnumFromName(c.icon)) + " ";
        EXPECT_NE(ToUTF8(DumpSTML(*row)).find(icon), std::string::npos) << c.icon << ToUTF8(DumpSTML(*row));
    }
}

// "Activate surround" whose change is refused (the configuration's lock
// held by another process past the wait, a lock that cannot be made, a
// configuration that does not open) shows one error box that names the file
// and why, and changes nothing: neither the support nor
// the file, and no box says it switched. The refusal once went unseen.
// With the way clear again it switches and says so, as before.
TEST_F(EditorToolbarTest, ARefusedSurroundSwitchSaysWhyAndChangesNothing)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // The user's configuration file; each refusal below must leave its bytes exactly as read at
    // 590.
    const std::string path = ToUTF8(MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath());
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
    const auto fileText = [&] {
        std::ifstream file(path, std::ios::binary);
        return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>");
    };
    const std::string written = fileText();
    // The menu the channel-mode button opens, "Activate surround" chosen.
    const auto activate = [&] {
        one.toolbar->GetChannelModeButton()->Click(0, 0);
        MGetGlobalEventProcessor()->ProcessEvents();
        MMenu* menu = one.toolbar->GetChannelModeMenu();
        ASSERT_NE(menu, nullptr);
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->id == 11)
                menu->SetSelected(i, false);
        menu->ExecuteSelectedItem();
        MGetGlobalEventProcessor()->ProcessEvents();
    };
    struct Case {
        const char* what;
        // A non-null value is a suffix: ".lock" puts a folder where the lock file goes, "" puts a
        // folder at the configuration path itself.
        const char* inTheWay; // a folder made after the path; null: another process holds the lock
        std::string told;
    };
    const Case cases[] = {
        {"the lock held by another process past the wait", nullptr,
         "Could not acquire lock.\nTimed out after 0.2 s waiting for another process that holds \"" + path +
             ".lock\"."},
        {"a lock that cannot be made", ".lock",
         "File \"" + path +
             ".lock\" could not be created. Make sure there is no write-protected file already existing.\n"
             "Is a directory"},
        {"a configuration that does not open", "",
         "The configuration file \"" + path + "\" could not be read; it is left as it is.\nIt is a folder, not a file."},
    };
    // A 200 ms lock timeout makes the held-lock case give up quickly and matches the "0.2 s" in
    // its expected text; the default is restored at 646 for later tests.
    MFileLock::SetDefaultTimeout(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Engaged only for the held-lock case; the optional is destroyed at the end of each
        // iteration, which releases the lock before the next case.
        std::optional<FileLockHolder> holder;
        if (c.inTheWay) {
            // Any file at the suffixed path is removed first so that the folder can be created in
            // its place.
            std::filesystem::remove(path + c.inTheWay);
            std::filesystem::create_directories(path + c.inTheWay);
        } else {
            holder.emplace(path);
            ASSERT_TRUE(holder->IsHeld());
        }
        {
            // The boxes raised while this object lives are collected into texts; exactly one,
            // naming the file and the reason, is expected for each refusal.
            gui_test::MessageBoxTexts boxes(gui.windows);
            activate();
            EXPECT_EQ(boxes.texts, std::vector<std::string>{c.told});
        }
        EXPECT_FALSE(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode());
        // Where a folder replaced the configuration, it must still be empty, proving nothing was
        // written into it; it is then swapped back for the original bytes.
        if (c.inTheWay && *c.inTheWay == 0) {
            EXPECT_TRUE(std::filesystem::is_empty(path));
            std::filesystem::remove(path);
            std::ofstream(path, std::ios::binary) << written;
        } else {
            EXPECT_EQ(fileText(), written);
        }
        if (c.inTheWay)
            std::filesystem::remove_all(path + c.inTheWay);
    }
    MFileLock::SetDefaultTimeout(MFileLock::kDefaultTimeout);
    TakeKeptConfigurationFiles();
    {
        std::vector<std::string> shown;
        // This form takes a callback that dumps each box's rich text; exactly one box, the one
        // reporting the switch, must appear now that nothing is in the way.
        gui_test::MessageBoxTexts boxes(gui.windows, [&](MMessageDialogWindow& box) {
            auto* info = dynamic_cast<MControlContent*>(box.GetInfo());
            MSTML* text = info ? GetContentSTML(info->GetContent()) : nullptr;
            shown.push_back(text ? ToUTF8(DumpSTML(*text)) : std::string());
        });
        activate();
        ASSERT_EQ(shown.size(), 1u) << "the box that says it switched, alone";
        EXPECT_NE(shown[0].find("Surround support has just been activated."), std::string::npos) << shown[0];
    }
    // Only this final, unobstructed attempt turns support on; every refused attempt above left it
    // off.
    EXPECT_TRUE(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode());
}

TEST_F(EditorToolbarTest, ABTogglesBetweenTheLastTwoSlots)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // With no slot change yet, A/B goes to slot 1, that is B.
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 1) << "B before any slot change";
    // Each RequestSlot is followed by PerformChangeAHPreset to make the slot current: first 2,
    // then 5.
    one.plugin->RequestSlot(2);
    one.plugin->PerformChangeAHPreset();
    one.plugin->RequestSlot(5);
    one.plugin->PerformChangeAHPreset();
    // A/B then toggles between the last two current slots, 5 to 2 and back to 5.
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
    // The two instances start with different raw Delay values, so the paste shows only if it
    // really carries the copied 7 across.
    here.Delay() = 7;
    there.Delay() = -3;
    // The clipboard is shared by both instances: one copies, the other pastes.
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
    // The copy is read back once as XML of the toolbar's settings type and reused as the base for
    // the cases below.
    MXMLItem copied;
    MClipboard::GetXML(MEditorToolbar::kSettingsType, copied);
    struct Case {
        const char* what;
        const char* presetIndex; // null: the copy as it is
        bool text;
        int32_t delay;
    };
    // Delay is reset to 4 before each case: the unchanged copy pastes its 9; plain text with no
    // settings XML leaves 4; a copy whose PresetIndex is 12 is refused and leaves 4.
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
            // This edits copied itself, so the refused-slot case must remain the last one or
            // earlier cases would paste the altered copy.
            if (c.presetIndex)
                copied.SetAttribute("PresetIndex", c.presetIndex);
            MClipboard::SetXML(MEditorToolbar::kSettingsType, copied);
        }
        one.toolbar->PasteSettingsFromClipboard();
        EXPECT_EQ(one.Delay(), c.delay) << c.what;
    }
}

TEST_F(EditorToolbarTest, ToolbarTreeFollowsItsTable)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    MControl* container = one.toolbar->GetContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(ToUTF8(container->GetId()), "container");
    EXPECT_EQ(ToUTF8(container->GetHelp()),
              "<name>Plugin toolbar</name> provides some global features, A-H presets and more.");
    struct Row {
        const char* id;
        const char* text;  // null: an icon button, or a control of another kind
        int32_t icon;      // -1: none
    };
    // Kestrune has no MIDI controller assignments: no "MIDI" row.
    const Row rows[] = {{"ChannelMode", "L+R", -1}, {"presets", nullptr, -1}, {"AB", "A/B", -1},
                        {"Morph", nullptr, 135},     {"cp", nullptr, -1}};
    // The container must hold exactly the rows of the table, in its order.
    ASSERT_EQ(container->GetChildCount(), int32_t(std::size(rows)));
    for (int32_t i = 0; i < container->GetChildCount(); ++i) {
        MControl* child = container->GetChild(i);
        EXPECT_EQ(ToUTF8(child->GetId()), rows[i].id);
        // Text and icon are only checked on button rows; the slot selector and the clipboard group
        // are not buttons and are checked on their own below.
        if (auto* button = dynamic_cast<MButton*>(child)) {
            if (rows[i].text) {
                EXPECT_EQ(ToUTF8(button->GetContent().GetText()), rows[i].text);
            }
            if (rows[i].icon >= 0) {
                EXPECT_EQ(button->GetContent().Get().pictureId, rows[i].icon) << rows[i].id;
            }
        }
    }
    // Row 1 is the slot selector, with eight items "A" to "H".
    auto* slots = dynamic_cast<MSelector*>(container->GetChild(1));
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->GetItemCount(), 8);
    EXPECT_EQ(ToUTF8(slots->GetItem(0).GetText()), "A");
    EXPECT_EQ(ToUTF8(slots->GetItem(7).GetText()), "H");
    // Row 4 is a group of two buttons, copy then paste, each with its own icon.
    MControl* clipboard = container->GetChild(4);
    ASSERT_EQ(clipboard->GetChildCount(), 2);
    const std::pair<const char*, int32_t> icons[] = {{"copy", 69}, {"paste", 70}};
    for (int32_t i = 0; i < 2; ++i) {
        auto* button = dynamic_cast<MButton*>(clipboard->GetChild(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(ToUTF8(button->GetId()), icons[i].first);
        EXPECT_EQ(button->GetContent().Get().pictureId, icons[i].second);
    }
    EXPECT_NE(ToUTF8(clipboard->GetChild(0)->GetHelp()).find("copies current settings to clipboard"),
              std::string::npos);

    // The caption buttons: "random" first, "settings" then the information
    // button last, with their icons.
    MControl& root = *one.toolbar->GetContainer()->GetParent();
    const int32_t count = root.GetCaptionButtonCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(ToUTF8(root.GetCaptionButton(0)->GetName()), "random");
    EXPECT_EQ(root.GetCaptionButton(0)->GetContent().Get().pictureId, 119);
    EXPECT_EQ(ToUTF8(root.GetCaptionButton(count - 2)->GetName()), "settings");
    EXPECT_EQ(root.GetCaptionButton(count - 2)->GetContent().Get().pictureId, 121);
    EXPECT_EQ(ToUTF8(root.GetCaptionButton(count - 1)->GetName()), "settingsinfo");
    EXPECT_EQ(root.GetCaptionButton(count - 1)->GetContent().Get().pictureId, MStdIcon::EnumFromName("www"));
    // The caption: the product and its version in rich text.
    MSTML* caption = GetContentSTML(root.GetCaptionContent());
    ASSERT_NE(caption, nullptr);
    const std::string dump = ToUTF8(DumpSTML(*caption));
    EXPECT_NE(dump.find("Kestrune"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(8.10)"), std::string::npos) << dump;
}

TEST_F(EditorToolbarTest, ChannelModeNineReadsMidWithZeroSide)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    one.plugin->fChannelModeRequested = 9;
    // The return value is ignored here; only the caption for mode 9 is checked.
    one.toolbar->UpdateChannelModeButton();
    EXPECT_EQ(ToUTF8(one.toolbar->GetChannelModeButton()->GetContent().GetText()), "M (S0)");
}

TEST_F(EditorToolbarTest, ABAtStartSelectsBOnTheSelectorToo)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // At start the first press selects B, and the slot selector follows to index 1; the second
    // press returns to A, since 0 and 1 are the last two slots.
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 1);
    EXPECT_EQ(one.toolbar->GetSlotSelector()->GetSelection(), 1);
    one.toolbar->OnABButton();
    EXPECT_EQ(one.plugin->GetCurrentSlot(), 0);
    EXPECT_EQ(one.toolbar->GetSlotSelector()->GetSelection(), 0);
}

TEST_F(EditorToolbarTest, RandomWithShiftUndoesOnce)
{
    ToolbarInstance one;
    ASSERT_NE(one.toolbar, nullptr);
    // The modifier bits passed to OnRandomButton, under the names this test gives them.
    const uint8_t shift = 0x40, option = 0x20;
    one.Delay() = 5;
    // Traced: Shift with no backup leaves 5; the option press randomizes and marks the backup;
    // Delay is then set to 9 and Shift restores 5 and clears the mark; a second Shift finds no
    // mark and leaves 9.
    one.toolbar->OnRandomButton(shift);
    EXPECT_EQ(one.Delay(), 5) << "Shift before any random press does nothing";
    one.toolbar->OnRandomButton(option);
    EXPECT_TRUE(one.plugin->GetRandomBackup().IsMarked());
    one.Delay() = 9;
    one.toolbar->OnRandomButton(shift);
    EXPECT_EQ(one.Delay(), 5) << "the settings from before the press return";
    EXPECT_FALSE(one.plugin->GetRandomBackup().IsMarked());
    one.Delay() = 9;
    one.toolbar->OnRandomButton(shift);
    EXPECT_EQ(one.Delay(), 9) << "a second Shift press does nothing";
}

// Answers only whether controller assignments exist.
struct ToolbarAssignmentsEngine : EditorNullEngine {
    bool HasControllerAssignments() override { return assignments; }
    bool assignments = false;
};

TEST_F(EditorToolbarTest, MIDIButtonOnlyWithAssignments)
{
    for (bool assignments : {false, true}) {
        ToolbarInstance one;
        // The first editor is destroyed and the engine replaced before a new editor is created, so
        // that the new toolbar is built against the engine's answer.
        one.plugin->DestroyEditor();
        auto engine = std::make_unique<ToolbarAssignmentsEngine>();
        engine->assignments = assignments;
        one.plugin->SetModulationEngine(std::move(engine));
        ASSERT_TRUE(one.plugin->CreateEditor());
        MEditorToolbar* toolbar = dynamic_cast<MEditorWindow*>(one.plugin->GetEditor())->GetMainEditor()->GetToolbar();
        MControl* container = toolbar->GetContainer();
        // The "MIDI" button, when built, is the container's last row; without assignments, the
        // last row must be something else.
        MControl* last = container->GetChild(container->GetChildCount() - 1);
        EXPECT_EQ(ToUTF8(last->GetId()) == "MIDI", assignments);
        if (assignments) {
            EXPECT_EQ(ToUTF8(static_cast<MButton*>(last)->GetContent().GetText()), "MIDI");
        }
    }
}

}  // namespace

namespace {

// The host's side: the automation it hears.
struct ToolbarHostRecord : MAudioPluginAdapter {
    // Only parameter automation is recorded; every other host call is accepted and does nothing.
    void SendAutomation(int32_t index, double value) override { automation.push_back({index, value}); }
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return true; }
    std::vector<std::pair<int32_t, double>> automation;
};

// Depth-first search returning the first control whose id matches, each child tested before its
// descendants; null when none matches.
MControl* FindControlWithId(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (ToUTF8(child->GetId()) == id)
            return child;
        if (MControl* found = FindControlWithId(*child, id))
            return found;
    }
    return nullptr;
}

// The host-side index of the parameter with this name, or -1 when none has it.
int32_t HostParameterNamed(MAudioPlugin& plugin, const char* name)
{
    for (int32_t i = 0; i < plugin.GetParameterCount(); ++i)
        if (ToUTF8(plugin.GetParameterName(i)) == name)
            return i;
    return -1;
}

// A toolbar instance whose host records automation, with A's "Delay" at
// one value and the given slot current with another.
struct MorphInstance : ToolbarInstance {
    // The base constructor has already built the instance and its editor; the recording host is
    // then attached. Delay is set while slot A is current, the given slot is made current and
    // Delay set again, and the record is cleared so tests see only later automation. Without a
    // "Delay" parameter it returns with delay at -1, which every test asserts against.
    MorphInstance(double delayOfA, int32_t slot, double delayOfSlot)
    {
        plugin->SetAdapter(&host);
        delay = HostParameterNamed(*plugin, "Delay");
        if (delay < 0)
            return;
        plugin->SetParameter(delay, 0, delayOfA);
        plugin->RequestSlot(slot);
        plugin->PerformChangeAHPreset();
        plugin->SetParameter(delay, 0, delayOfSlot);
        host.automation.clear();
    }
    // The host is a member, destroyed after this body but before the base destructor destroys the
    // editor, so the adapter is detached here first.
    ~MorphInstance() { plugin->SetAdapter(nullptr); }

    ToolbarHostRecord host;
    int32_t delay = -1;
};

// The toolbar's own "Morph" button opens the window over the editor; a
// press on the current slot's corner blends to that slot, which must hold
// the user's edits; OK with A to D current asks whether to go on in E.
TEST_F(EditorToolbarTest, MorphKeepsTheCurrentSlotsEditsAndOffersSlotE)
{
    enum Answer { kCancel, kOkYes, kOkNo, kOk };
    struct Case {
        int32_t slot;
        Answer answer;
        bool asked;
        int32_t slotAfter;
    };
    // Slot 1 (B) with Yes is asked and moves to E (4); B with No stays at 1; D (3) with Yes moves
    // to 4; G (6) is not asked and stays; Cancel is never asked and stays at 1.
    const Case cases[] = {{1, kOkYes, true, 4}, {1, kOkNo, true, 1}, {3, kOkYes, true, 4},
                          {6, kOk, false, 6},   {1, kCancel, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(int(c.answer)));
        // Slot A with other settings, so that a blend to A would show.
        MorphInstance one(0.25, c.slot, 0.875);
        ASSERT_NE(one.toolbar, nullptr);
        ASSERT_GE(one.delay, 0);
        const int32_t delay = one.delay;
        // The current slot's value before the window opens; the edit that must survive the morph.
        const double edited = one.plugin->GetParameter(delay);

        MControl* morph = FindControlWithId(*one.toolbar->GetContainer(), "Morph");
        ASSERT_NE(morph, nullptr);
        std::string question;
        std::vector<gui_test::DialogScript::Step> steps;
        steps.push_back({"ABCDEditor", [&](MControl& window) {
                             auto& pad = static_cast<MABCDEditor&>(window);
                             // A to D: a press on the marker in the current slot's
                             // corner and a drag beyond it, which blends to that slot.
                             const MRectT<int> area = pad.GetClientRect();
                             // Only slots 0 to 3 have a corner: an odd slot is on the right and
                             // slot 2 or 3 at the bottom, so B is top right, C bottom left, D
                             // bottom right; the press lands 2 px inside that corner.
                             if (c.slot <= 3) {
                                 const bool right = c.slot % 2 != 0, bottom = c.slot >= 2;
                                 const int32_t x = right ? area.x2 - 2 : area.x1 + 2;
                                 const int32_t y = bottom ? area.y2 - 2 : area.y1 + 2;
                                 const struct {
                                     uint32_t kind;
                                     int32_t x, y;
                                 } moves[] = {{kMsgLeftDown, x, y},
                                              {kMsgMouseMove, right ? x + 100 : x - 100, bottom ? y + 100 : y - 100},
                                              {kMsgLeftUp, x, y}};
                                 for (const auto& move : moves) {
                                     MGUIMessage message;
                                     message.kind = move.kind;
                                     // The points above are relative to the client rect; the pad's
                                     // origin is added before the messages are sent.
                                     message.x = pad.GetOrigin().x + move.x;
                                     message.y = pad.GetOrigin().y + move.y;
                                     pad.OnMessage(message);
                                 }
                             }
                             // Cancel or OK is pressed by id; a missing button stops this step.
                             auto* button = dynamic_cast<MButton*>(
                                 FindControlWithId(pad, c.answer == kCancel ? "cancelbutton" : "okbutton"));
                             ASSERT_NE(button, nullptr);
                             button->Click(0, 0);
                         }});
        if (c.asked) {
            // The question step is only scripted when one is expected; it records the box's text
            // and answers Yes only for kOkYes.
            steps.push_back({"Question", [&](MControl& window) {
                                 auto& box = static_cast<MMessageDialogWindow&>(window);
                                 auto* info = dynamic_cast<MControlContent*>(box.GetInfo());
                                 MSTML* text = info ? GetContentSTML(info->GetContent()) : nullptr;
                                 if (text)
                                     question = ToUTF8(DumpSTML(*text));
                                 box.Close(c.answer == kOkYes ? MModalValue::Yes : MModalValue::No);
                             }});
        }
        // The script must be in place before the click, since the windows it answers open while
        // the events are processed.
        gui_test::DialogScript script(gui.windows, steps);
        static_cast<MButton*>(morph)->Click(0, 0);
        MGetGlobalEventProcessor()->ProcessEvents();
        // Every scripted window appeared and was answered, and none came unscripted.
        EXPECT_TRUE(script.GetMissed().empty());
        EXPECT_EQ(script.GetAnswered().size(), steps.size());

        // An exact comparison: the morph must leave the current slot's value untouched.
        EXPECT_EQ(one.plugin->GetParameter(delay), edited) << "the user's edit stays";

        EXPECT_EQ(one.plugin->GetCurrentSlot(), c.slotAfter);
        EXPECT_EQ(one.toolbar->GetSlotSelector()->GetSelection(), c.slotAfter);
        if (c.asked) {
            MContent expected;
            // The slot's letter is built from its index, e.g. slot 1 gives "Preset B"; the
            // expected text goes through the same STML parse and dump as the shown one.
            SetContentSTML(expected, FromUTF8(std::string("Preset ") + char('A' + c.slot) +
                                             " is currently selected, which means that the changes you have made "
                                             "using ABCD morphing will replace it. ABCD morphing uses presets "
                                             "A,B,C and D, so next time you use it you would be morphing "
                                             "different presets, because you are going to change one of "
                                             "them.<p><p><b>Would you like to select preset E, so that the ABCD "
                                             "settings will be preseved?"));
            EXPECT_EQ(question, ToUTF8(DumpSTML(*GetContentSTML(expected))));
            // The slots keep what they held: B's slot has the edit stored
            // before the window opened.
            MXMLItem& stored = one.plugin->GetSlot(c.slot);
            EXPECT_FALSE(MVantrelAudioEffectPlugin::IsSlotEmpty(stored));
        }
    }
}

// Each blend step reaches the host as the GUI's own changes do, not while
// the plug-in itself sends automation, and marks the bulk change for the
// next block.
TEST_F(EditorToolbarTest, MorphBlendsReachTheHostAsChangesOfTheUser)
{
    // A holds 0.75 and slot B 0.125, so the morph's result can be told apart from B's own value.
    MorphInstance one(0.75, 1, 0.125);
    ASSERT_NE(one.toolbar, nullptr);
    ASSERT_GE(one.delay, 0);
    const int32_t delay = one.delay;
    ToolbarHostRecord& host = one.host;
    // B's settings are stored into its slot before either pass.
    one.plugin->StoreCurrentSlot();
    // Two passes, the same morph without and then with the plug-in marked as sending automation
    // itself.
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending);
        // The morph editor is built without a parent, straight over the plug-in, rather than
        // opened from the toolbar.
        MABCDEditor editor(nullptr, *one.plugin);
        // A block has run: the mark is clear.
        one.plugin->ProcessUpdate();
        // Longer than one smoothing step, so that the block prepares it.
        std::vector<float> silence(2 * 1024, 0.0f);
        float* inputs[2] = {silence.data(), silence.data() + 1024};
        float* outputs[2] = {silence.data(), silence.data() + 1024};
        one.plugin->Process(inputs, outputs, 1024, true);
        // After the block the mark must be clear, so a mark seen afterwards can only come from the
        // morph.
        ASSERT_FALSE(one.plugin->IsBulkChangeMarked());
        host.automation.clear();
        {
            // The scope is only alive around SetPosition and ApplyMorph and is destroyed at the
            // closing brace.
            std::unique_ptr<MSendingAutomationScope> scope;
            if (sending)
                scope = std::make_unique<MSendingAutomationScope>(one.plugin->fSendingAutomation);
            editor.SetPosition(0, 0);
            editor.ApplyMorph();
        }
        // Position (0, 0) must give A's value, 0.75, within 1e-3.
        EXPECT_NEAR(one.plugin->GetParameter(delay), 0.75, 1e-3);
        EXPECT_TRUE(one.plugin->IsBulkChangeMarked());
        bool told = false;
        // The host counts as told when any recorded automation for Delay carries the parameter's
        // current value within 1e-9.
        for (const auto& [index, value] : host.automation)
            told = told || (index == delay && std::fabs(value - one.plugin->GetParameter(delay)) < 1e-9);
        EXPECT_EQ(told, !sending);
        if (sending) {
            // While the plug-in is sending automation, the host must receive nothing at all, not
            // merely nothing for Delay.
            EXPECT_TRUE(host.automation.empty());
        }
        XMLStoreContext load{0, &editor.GetSavedSettings()};
        // The editor's saved settings are passed to StoreSettings before the next pass.
        one.plugin->StoreSettings(load);
    }
}

}  // namespace
