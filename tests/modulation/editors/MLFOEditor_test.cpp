// The modulator editor window on a real plug-in with the modulated test
// effect, headless: its name and caption bar, the mode and rate tabs, the
// Normal page, Enable with the targets' backups, Random and its undo, Copy
// and Paste between modulators, and the reload after settings change.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MException.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MTabSet.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "modulation/editors/MLFOClipboard.h"
#include "modulation/editors/MMIDIResetPanel.h"
#include "tests/modulation/editors/LFOEditorTestSupport.h"

namespace {

using lfo_editor_test::LFOEditorTest;

constexpr int32_t kLFOEditorTestShift = 0x40;

// Random settings without a preset library: the mode, the frequency and the
// shape's first word move, and the enabled flag and targets stay.
class LFOEditorTestRandomizer : public MLFOEditorPresets {
public:
    MPresetManagerBase* GetSettingsManager(MLFO&) override { return nullptr; }
    MPresetManagerBase* GetTargetListManager(MLFO&) override { return nullptr; }
    bool GenerateRandomSettings(MLFO& modulator) override
    {
        ++draws;
        modulator.mode = static_cast<uint32_t>(draws % 5);
        modulator.records[LFOFrequency].value = 0.1 + 0.05 * draws;
        modulator.hiSpeed = !modulator.hiSpeed;
        return true;
    }
    int32_t draws = 0;
};

std::string LFOEditorTestState(MLFO& modulator)
{
    MXMLItem element;
    WriteModulatorElement(modulator, element);
    return engine_test::XMLText(element);
}

TEST_F(LFOEditorTest, TheWindowIsNamedAndCaptionedByTheModulatorsNumber)
{
    for (int32_t index : {0, 1}) {
        MLFOEditor& editor = Open(index);
        const std::string number = std::to_string(index + 1);
        EXPECT_EQ(ToUTF8(editor.GetId()), "Modulator_Editor_" + number);
        EXPECT_EQ(ToUTF8(editor.GetCaption()), "Modulator " + number);
        EXPECT_GE(editor.GetMinimalClientSize().x, 300);
        EXPECT_FALSE(editor.HasFlag(MControlFlag::SaveSubControlState));
    }
}

TEST_F(LFOEditorTest, TheCaptionBarHoldsItsButtonsInOrderWithTheSwitchesBoundByReference)
{
    MLFOEditor& editor = Open();
    std::vector<std::string> ids;
    for (int32_t i = 0; i < editor.GetCaptionButtonCount(); ++i)
        ids.push_back(ToUTF8(editor.GetCaptionButton(i)->GetName()));
    // No preset manager is installed: no presets bar.
    EXPECT_EQ(ids, (std::vector<std::string>{"Enable", "random", "ModulatorCopy", "ModulatorPaste", "AutomationR",
                                             "AutomationW"}));
    EXPECT_TRUE(editor.FindCaptionButton("random")->HasFlag(MCaptionButton::Bordered));
    EXPECT_TRUE(editor.FindCaptionButton("ModulatorPaste")->HasFlag(MCaptionButton::Bordered));
    struct Case {
        const char* id;
        bool* flag;
    };
    MLFO& modulator = Modulator();
    const Case cases[] = {{"Enable", &modulator.enabledState},
                          {"AutomationR", &modulator.automationRead},
                          {"AutomationW", &modulator.automationWrite}};
    for (const Case& c : cases) {
        MCaptionButton* button = editor.FindCaptionButton(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_TRUE(button->IsSwitch()) << c.id;
        EXPECT_EQ(button->GetBinding(), c.flag) << c.id;
    }
}

TEST_F(LFOEditorTest, TheModeTabFollowsTheStoredModeWithoutWritingIt)
{
    for (uint32_t mode : {0u, 3u, 4u}) {
        Modulator().mode = mode;
        MLFOEditor& editor = Open();
        EXPECT_EQ(editor.GetModeTabs()->GetTabCount(), MLFOEditor::kModes);
        EXPECT_EQ(editor.GetModeTabs()->GetSelected(), static_cast<int32_t>(mode));
        EXPECT_EQ(Modulator().mode, mode);
    }
    MLFOEditor& editor = Open();
    editor.GetModeTabs()->Select(2, true);
    Deliver();
    EXPECT_EQ(Modulator().mode, 2u);
    // A reload after the mode changed elsewhere shows the new mode.
    Modulator().mode = 4;
    editor.ReloadSettings();
    EXPECT_EQ(editor.GetModeTabs()->GetSelected(), 4);
}

TEST_F(LFOEditorTest, TheRateTabIsTheSyncSwitch)
{
    Modulator().sync.enabled = true;
    MLFOEditor& editor = Open();
    EXPECT_EQ(editor.GetRateTabs()->GetSelected(), 1);
    editor.GetRateTabs()->Select(0, true);
    Deliver();
    EXPECT_FALSE(Modulator().sync.enabled);
    editor.GetRateTabs()->Select(1, true);
    Deliver();
    EXPECT_TRUE(Modulator().sync.enabled);
    // Actualise sets the tab from the model again.
    Modulator().sync.enabled = false;
    editor.Actualise();
    EXPECT_EQ(editor.GetRateTabs()->GetSelected(), 0);
}

TEST_F(LFOEditorTest, TheSyncGroupSelectorStoresItsItemIndex)
{
    MLFOEditor& editor = Open();
    auto* selector = dynamic_cast<MSelector*>(lfo_editor_test::FindLFOEditorControl(editor, "PhaseSyncGroup"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetItemCount(), 5);
    EXPECT_EQ(ToUTF8(selector->GetItem(0).GetText()), "Disabled");
    // The selection is the modulator's group itself: "Disabled" is 0.
    for (int32_t group : {3, 0, 4}) {
        Modulator().phaseSyncGroup = group;
        EXPECT_EQ(selector->GetSelection(), group);
    }
}

TEST_F(LFOEditorTest, TheMIDIResetPanelOpensCollapsedWhileTheResetIsOff)
{
    for (bool enabled : {false, true}) {
        Modulator().midiReset.enabled = enabled ? 1 : 0;
        MLFOEditor& editor = Open();
        MMIDIResetProcessorEditor* panel = editor.GetMIDIResetPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->IsCollapsed(), !enabled);
        EXPECT_EQ(panel->HasFlag(MControlFlag::Open), enabled);
    }
}

TEST_F(LFOEditorTest, EnableBacksUpTheTargetsAndOffWritesTheBackupsBack)
{
    SetTargets(0, {"Drive", "Gain"});
    const int32_t drive = IndexOf(*plugin, "Drive");
    const int32_t gain = IndexOf(*plugin, "Gain");
    plugin->SetParameter(drive, 0, 0.3);
    plugin->SetParameter(gain, 0, 0.6);
    MLFOEditor& editor = Open();
    MCaptionButton* enable = editor.GetEnableButton();
    enable->Click(&editor, true);
    Deliver();
    EXPECT_TRUE(Modulator().IsEnabled());
    EXPECT_NEAR(Modulator().targets[0].valueBackup, 0.3, 1e-9);
    EXPECT_NEAR(Modulator().targets[1].valueBackup, 0.6, 1e-9);
    // The modulation moves the parameters; switching off gives them back.
    plugin->SetParameter(drive, 0, 0.9);
    plugin->SetParameter(gain, 0, 0.1);
    enable->Click(&editor, false);
    Deliver();
    EXPECT_FALSE(Modulator().IsEnabled());
    EXPECT_NEAR(plugin->GetParameter(drive), 0.3, 1e-9);
    EXPECT_NEAR(plugin->GetParameter(gain), 0.6, 1e-9);
}

TEST_F(LFOEditorTest, ShiftRandomUndoesTheLastRandomisationOnce)
{
    LFOEditorTestRandomizer randomizer;
    MSetLFOEditorPresets(&randomizer);
    SetTargets(0, {"Drive"});
    Modulator().SetEnabledValue(true);
    Modulator().enabledState = true;
    MLFOEditor& editor = Open();
    MCaptionButton* random = editor.FindCaptionButton("random");
    const std::string original = LFOEditorTestState(Modulator());

    struct Step {
        int32_t modifiers;
        const char* what;
    };
    editor.SetKeyModifiers(0);
    random->Click(&editor, false);
    const std::string first = LFOEditorTestState(Modulator());
    EXPECT_NE(first, original);
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{"Drive"})) << "Random leaves the targets";
    EXPECT_EQ(editor.GetModeTabs()->GetSelected(), static_cast<int32_t>(Modulator().mode)) << "the window reloaded";
    random->Click(&editor, false);
    EXPECT_NE(LFOEditorTestState(Modulator()), first);
    editor.SetKeyModifiers(kLFOEditorTestShift);
    random->Click(&editor, false);
    EXPECT_EQ(LFOEditorTestState(Modulator()), first) << "back to before the second randomisation";
    EXPECT_FALSE(editor.IsBackupValid());
    random->Click(&editor, false);
    EXPECT_EQ(LFOEditorTestState(Modulator()), first) << "a second undo does nothing";

    // A new window has nothing to undo.
    MLFOEditor& fresh = Open();
    fresh.SetKeyModifiers(kLFOEditorTestShift);
    fresh.FindCaptionButton("random")->Click(&fresh, false);
    EXPECT_EQ(LFOEditorTestState(Modulator()), first);
    MSetLFOEditorPresets(nullptr);
}

TEST_F(LFOEditorTest, CopyInOneModulatorAndPasteInAnotherTakesEverythingWithTheTargets)
{
    SetTargets(0, {"Drive", "Gain", "Mix"});
    MLFO& source = Modulator(0);
    source.mode = LFOModeRandom;
    source.records[LFOFrequency].value = 0.7;
    source.SetEnabledValue(true);
    source.targets[1].valueRecord.value = 0.2;
    SetTargets(1, {"Steps"});
    MLFOEditor first(0, source, *plugin);
    first.FindCaptionButton("ModulatorCopy")->Click(&first, false);
    MLFOEditor& second = Open(1);
    second.FindCaptionButton("ModulatorPaste")->Click(&second, false);
    MLFO& target = Modulator(1);
    EXPECT_EQ(TargetNames(1), (std::vector<std::string>{"Drive", "Gain", "Mix"}));
    EXPECT_EQ(target.mode, uint32_t(LFOModeRandom));
    EXPECT_NEAR(target.records[LFOFrequency].value, 0.7, 1e-12);
    EXPECT_TRUE(target.IsEnabled());
    EXPECT_TRUE(target.enabledState);
    EXPECT_NEAR(target.targets[1].valueRecord.value, 0.2, 1e-12);
    EXPECT_EQ(second.GetModeTabs()->GetSelected(), int32_t(LFOModeRandom));
    EXPECT_EQ(second.GetTargets().GetList()->GetItemCount(), 3);
}

TEST_F(LFOEditorTest, PastingFromAnEmptyClipboardChangesNothing)
{
    SetTargets(1, {"Steps", "Drive"});
    MLFOEditor& editor = Open(1);
    MClipboard::SetText(MString("no settings here"));
    const std::string before = LFOEditorTestState(Modulator(1));
    EXPECT_THROW(editor.OnModulatorPaste(nullptr), MException);
    EXPECT_EQ(LFOEditorTestState(Modulator(1)), before);
    EXPECT_EQ(editor.GetTargets().GetList()->GetItemCount(), 2);
}

}  // namespace
