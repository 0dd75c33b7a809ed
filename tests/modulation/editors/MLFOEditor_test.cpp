// The modulator editor window on a real plug-in with the modulated test
// effect, headless: its name and caption bar, the mode and rate tabs, the
// Normal page, Enable with the targets' backups, Random and its undo, Copy
// and Paste between modulators, and the reload after settings change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindows.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MTabSet.h"
#include "io/MClipboard.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetPorts.h"
#include "io/MXMLItem.h"
#include "modulation/editors/MControlAutomation.h"
#include "modulation/editors/MLFOClipboard.h"
#include "plugin/MAutomationAdapter.h"
#include "plugin/MSpecialParameters.h"
#include "plugin/MSubEditors.h"
#include "modulation/editors/MModulatorPages.h"
#include "modulation/editors/MMIDIResetPanel.h"
#include "tests/modulation/editors/LFOEditorTestSupport.h"

namespace {

using lfo_editor_test::LFOEditorTest;

// Passing this modifier value to SetKeyModifiers makes the Random button undo the last
// randomisation instead of drawing a new one.
constexpr int32_t kLFOEditorTestShift = 0x40;

// Random settings without a preset library: the mode, the frequency and the
// shape's first word move, and the enabled flag and targets stay.
class LFOEditorTestRandomizer : public MLFOEditorPresets {
public:
    // With no managers, the editor builds no presets bar.
    MPresetManagerBase* GetSettingsManager(MLFO&) override { return nullptr; }
    MPresetManagerBase* GetTargetListManager(MLFO&) override { return nullptr; }
    // Each call counts one draw and derives the state from it. Draw 1 gives mode 1 and frequency
    // 0.15, and draw 2 gives mode 2 and frequency 0.2, so consecutive draws never produce the same
    // state.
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

// The modulator is serialised to its XML text, so whole states can be compared as strings.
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
        // The editor must not carry the flag for saving its sub-controls' state.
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
    // The switches are checked by address, so each button must write straight into the modulator's
    // own bool.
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
    // For modes 0, 3 and 4, the selected tab index equals the stored mode, and opening the window
    // leaves the stored mode unchanged.
    for (uint32_t mode : {0u, 3u, 4u}) {
        Modulator().mode = mode;
        MLFOEditor& editor = Open();
        EXPECT_EQ(editor.GetModeTabs()->GetTabCount(), MLFOEditor::kModes);
        EXPECT_EQ(editor.GetModeTabs()->GetSelected(), static_cast<int32_t>(mode));
        EXPECT_EQ(Modulator().mode, mode);
    }
    MLFOEditor& editor = Open();
    // Selecting a tab with notification and then delivering writes mode 2 into the model.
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
    // Tab 1 stands for sync on and tab 0 for sync off, in both directions.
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
    // There are five items: "Disabled" followed by one item per group.
    EXPECT_EQ(selector->GetItemCount(), 5);
    EXPECT_EQ(ToUTF8(selector->GetItem(0).GetText()), "Disabled");
    // The selection is the modulator's group itself: "Disabled" is 0.
    for (int32_t group : {3, 0, 4}) {
        // The selector is read without reopening the window, so its selection follows the model
        // directly: group 3 reads as index 3.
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
        // The panel is collapsed exactly when the reset is off, and carries the Open flag exactly
        // when it is on.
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
    // Switching on records each target's value at that moment, 0.3 and 0.6.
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
    // Both the enabled value and the switch's bound flag are set to on.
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
    // With no modifiers, the click randomises. The mode tab must then match the new mode, which
    // shows the window reloaded.
    random->Click(&editor, false);
    const std::string first = LFOEditorTestState(Modulator());
    EXPECT_NE(first, original);
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{"Drive"})) << "Random leaves the targets";
    EXPECT_EQ(editor.GetModeTabs()->GetSelected(), static_cast<int32_t>(Modulator().mode)) << "the window reloaded";
    // A second draw moves the state again and keeps the state from before it as the backup.
    random->Click(&editor, false);
    EXPECT_NE(LFOEditorTestState(Modulator()), first);
    // With shift held, the click restores the state from before the second draw and invalidates
    // the backup, so a further shift click has nothing to undo.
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
    // A separate editor for modulator 0 is built directly and does the copy. The fixture's window,
    // opened for modulator 1, does the paste.
    MLFOEditor first(0, source, *plugin);
    first.FindCaptionButton("ModulatorCopy")->Click(&first, false);
    MLFOEditor& second = Open(1);
    second.FindCaptionButton("ModulatorPaste")->Click(&second, false);
    MLFO& target = Modulator(1);
    // The paste replaces the single Steps target with all three source targets and their values.
    // The second window's tabs and list must show the result.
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
    // Plain text that holds no modulator data is put on the clipboard.
    MClipboard::SetText(MString("no settings here"));
    const std::string before = LFOEditorTestState(Modulator(1));
    // The paste throws MException, and the state and the list must be unchanged afterwards.
    EXPECT_THROW(editor.OnModulatorPaste(nullptr), MException);
    EXPECT_EQ(LFOEditorTestState(Modulator(1)), before);
    EXPECT_EQ(editor.GetTargets().GetList()->GetItemCount(), 2);
}

TEST_F(LFOEditorTest, TheFrequencyRowFollowsTheEditorModeAndAStrayModeBuildsButtons)
{
    const int32_t saved = MWindows::GetEditorMode();
    struct Case {
        int32_t stored;
        int32_t used;
        int32_t highSpeedColumn;
    };
    // In every mode the frequency takes columns 0 and 1 and High-speed column 2.
    const Case cases[] = {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {-1, 2, 2}, {3, 2, 2}, {9, 2, 2}};
    for (const Case& c : cases) {
        MWindows::SetEditorMode(c.stored);
        MLFOEditor& editor = Open();
        EXPECT_EQ(editor.GetPageEditorMode(), c.used) << c.stored;
        MControl* frequency = editor.GetFrequencyControl();
        ASSERT_NE(frequency, nullptr) << c.stored;
        // Only mode 1 builds a knob. The knob sits in column 0, other controls in column 1, and
        // High-speed in column 2 in every case.
        const bool knob = dynamic_cast<MKnob*>(frequency) != nullptr;
        EXPECT_EQ(knob, c.used == 1) << c.stored;
        auto* grid = dynamic_cast<MLayoutGrid*>(frequency->GetParent()->GetLayout(0));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetCell(knob ? 0 : 1, 0), frequency) << c.stored;
        MControl* highSpeed = grid->GetCell(c.highSpeedColumn, 0);
        ASSERT_NE(highSpeed, nullptr) << c.stored;
        EXPECT_EQ(ToUTF8(highSpeed->GetId()), "High-speed") << c.stored;
    }
    MWindows::SetEditorMode(saved);
}

TEST_F(LFOEditorTest, TheNormalPagesHostParametersReportTheirControls)
{
    MLFOEditor& editor = Open();
    MLFO& modulator = Modulator();
    struct Case {
        MControl* control;
        MPluginParameterInfo* record;
    };
    const Case cases[] = {
        {editor.GetFrequencyControl(), &modulator.records[LFOFrequency]},
        {lfo_editor_test::FindLFOEditorControl(*editor.GetSyncPage(), "synclength"), modulator.sync.length},
        {lfo_editor_test::FindLFOEditorControl(*editor.GetSyncPage(), "synctype"), modulator.sync.type},
        {lfo_editor_test::FindLFOEditorControl(*editor.GetSyncPage(), "syncphase"), modulator.sync.phase},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.control, nullptr);
        // Each record's published parameter must be an automation adapter, and the control must
        // report exactly that adapter.
        auto* published = dynamic_cast<MAutomationAdapter*>(c.record->parameter);
        ASSERT_NE(published, nullptr) << ToUTF8(c.record->name);
        EXPECT_EQ(GetControlAutomation(c.control), published) << ToUTF8(c.record->name);
    }
    // The high-speed switch and the sync group are no host parameters.
    EXPECT_EQ(GetControlAutomation(lfo_editor_test::FindLFOEditorControl(editor, "High-speed")), nullptr);
    EXPECT_EQ(GetControlAutomation(lfo_editor_test::FindLFOEditorControl(editor, "PhaseSyncGroup")), nullptr);
}

// Preset managers without a library: their bars and change events only.
class LFOEditorTestManagers : public MLFOEditorPresets, public MPresetOwnerPort {
public:
    // Both managers are initialised with this object as their owner and port, and neither has a
    // library.
    LFOEditorTestManagers()
    {
        settings.Initialize(*this, this, MString("LFOEditorTestSettings"), nullptr);
        targetList.Initialize(*this, this, MString("LFOEditorTestTargets"), nullptr);
    }
    MPresetManagerBase* GetSettingsManager(MLFO&) override { return &settings; }
    MPresetManagerBase* GetTargetListManager(MLFO&) override { return &targetList; }
    // Saving and loading presets both answer false, so only the bars and the change events are
    // exercised.
    bool SavePreset(MXMLItem&, int32_t, MControl*, bool) override { return false; }
    bool LoadPreset(MXMLItem&, MControl*) override { return false; }
    MPresetManagerBase settings;
    MPresetManagerBase targetList;
};

TEST_F(LFOEditorTest, BothPresetsBarsAreBuiltAndTheirLoadsReloadTheWindow)
{
    LFOEditorTestManagers managers;
    MSetLFOEditorPresets(&managers);
    MLFOEditor& editor = Open();
    std::vector<std::string> ids;
    for (int32_t i = 0; i < editor.GetCaptionButtonCount(); ++i)
        ids.push_back(ToUTF8(editor.GetCaptionButton(i)->GetName()));
    // No word list: the bar ends with "PresetRandom", followed by a gap.
    EXPECT_EQ(ids, (std::vector<std::string>{"Enable", "random", "PresetsButton", "PresetPrevious", "PresetNext",
                                             "PresetRandom", "ModulatorCopy", "ModulatorPaste", "AutomationR",
                                             "AutomationW"}));
    EXPECT_TRUE(editor.FindCaptionButton("PresetRandom")->HasFlag(MCaptionButton::Bordered));
    MPanel* parameters = editor.GetParametersPanel();
    // The parameters panel carries the target list's bar of four buttons, starting with its
    // presets button.
    ASSERT_EQ(parameters->GetCaptionButtonCount(), 4);
    EXPECT_EQ(ToUTF8(parameters->GetCaptionButton(0)->GetName()), "PresetsButton");

    // A settings preset changed the mode; a target-list preset the targets.
    Modulator().mode = LFOModeEnvelope;
    // Firing the settings manager's change event reloads the window, so the mode tab shows
    // Envelope.
    managers.settings.FireChanged();
    EXPECT_EQ(editor.GetModeTabs()->GetSelected(), int32_t(LFOModeEnvelope));
    SetTargets(0, {"Drive", "Mix", "Gain"});
    // Firing the target list manager's change event rebuilds the list from the three targets now
    // set.
    managers.targetList.FireChanged();
    EXPECT_EQ(editor.GetTargets().GetList()->GetItemCount(), 3);

    // Random asks the settings manager, whose library is empty: the undo is
    // kept and the targets stay, whatever the manager answers.
    editor.SetKeyModifiers(0);
    // OnRandomize may throw MException with an empty library. Either way, the backup must be valid
    // and the three targets must remain.
    try {
        editor.OnRandomize(nullptr);
    } catch (const MException&) {
        // The GUI entry swallows it.
    }
    EXPECT_TRUE(editor.IsBackupValid());
    EXPECT_EQ(TargetNames().size(), 3u);
    // The window, whose bars were built from these managers, is destroyed while the local managers
    // still exist and before the hook is removed.
    window.reset();
    MSetLFOEditorPresets(nullptr);
}

TEST_F(LFOEditorTest, WithADictionaryTheCaptionAndModeTabsAreTranslatedButTheRateTabsAreNot)
{
    auto* dictionary = new MTranslationDictionary();
    for (const char* text : {"Modulator ", "Normal", "Random", "Frequency", "Sync", "Disabled"})
        dictionary->Add(MString(text), MString(), MString("T:") + MString(text));
    MInstallTranslationDictionary(dictionary);
    MLFOEditor& editor = Open();
    // The dictionary is released right after Open, so the checks see only the texts taken while
    // the window was built.
    MReleaseTranslationDictionary();
    EXPECT_EQ(ToUTF8(editor.GetCaption()), "T:Modulator 1");
    EXPECT_EQ(ToUTF8(editor.GetId()), "Modulator_Editor_1") << "ids are never translated";
    EXPECT_EQ(ToUTF8(editor.GetModeTabs()->GetTab(0)->content.GetText()), "T:Normal");
    EXPECT_EQ(ToUTF8(editor.GetModeTabs()->GetTab(3)->content.GetText()), "T:Random");
    // The rate tabs stay untranslated even though "Frequency" and "Sync" are in the dictionary.
    EXPECT_EQ(ToUTF8(editor.GetRateTabs()->GetTab(0)->content.GetText()), "Frequency");
    EXPECT_EQ(ToUTF8(editor.GetRateTabs()->GetTab(1)->content.GetText()), "Sync");
    auto* group = dynamic_cast<MSelector*>(lfo_editor_test::FindLFOEditorControl(editor, "PhaseSyncGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ToUTF8(group->GetItem(0).GetText()), "T:Disabled");
    // Group items after "Disabled" are plain numbers and stay as they are.
    EXPECT_EQ(ToUTF8(group->GetItem(1).GetText()), "1");
}

TEST_F(LFOEditorTest, APasteThatFailsHalfWayLeavesTheModulatorAsItWas)
{
    SetTargets(1, {"Steps", "Drive"});
    Modulator(1).mode = LFOModePitch;
    MLFOEditor& editor = Open(1);
    // The settings and targets read first; the shape's step list fails.
    std::unique_ptr<MXMLItem> element = engine_test::ParseXML(
        "<Modulator Enabled=\"1\" Mode=\"Random\" Frequency=\"0.9\">"
        "<Parameter ParameterName=\"Gain\" Value=\"0.1\"/><Parameter ParameterName=\"Mix\"/>"
        "<Signal Mode=\"Normal\"><Step StepItemCount=\"8\"><Item0/></Step></Signal></Modulator>");
    // The clipboard holds data of the modulator type whose settings and targets parse but whose
    // step list fails.
    MClipboard::SetXML(MString(kModulatorClipboardType), *element);
    const std::string before = LFOEditorTestState(Modulator(1));
    EXPECT_THROW(editor.OnModulatorPaste(nullptr), MException);
    // The failed paste must leave the whole serialised state, the mode and the mode tab as they
    // were, so a paste is applied in full or not at all.
    EXPECT_EQ(LFOEditorTestState(Modulator(1)), before);
    EXPECT_EQ(Modulator(1).mode, uint32_t(LFOModePitch));
    EXPECT_EQ(editor.GetModeTabs()->GetSelected(), int32_t(LFOModePitch));
}

}  // namespace

namespace {

// The modulator's "MIDIReset" element inside a plug-in state, or null.
MXMLItem* LFOEditorTestResetElement(MXMLItem& item)
{
    // The search is depth-first in sub-item order and returns the first match found.
    if (ToUTF8(item.name) == "MIDIReset")
        return &item;
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i)
        if (MXMLItem* found = LFOEditorTestResetElement(*item.GetSubItem(i)))
            return found;
    return nullptr;
}

}  // namespace

TEST_F(LFOEditorTest, AStoredResetByteReadsAsOnWhenNotZeroAndItsSwitchTurnsItOff)
{
    struct Case {
        int32_t stored;
        bool on;
    };
    // 0 reads as off, and any non-zero byte, such as 2 or 255, reads as on.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {255, true}};
    SetTargets(0, {"Gain"});
    Modulator().midiReset.phase = 0.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The window is dropped on each pass, so the panel is built from the state just read.
        window.reset();
        Modulator().midiReset.enabled = 1;
        Modulator().targets[0].parameterEnabled = true;
        MXMLItem state;
        XMLStoreContext writing{1, &state};
        plugin->Store(writing);
        MXMLItem* reset = LFOEditorTestResetElement(state);
        ASSERT_NE(reset, nullptr);
        // The stored byte is replaced in the written state before that state is read back.
        reset->SetAttribute("Enabled", c.stored);
        XMLStoreContext reading{0, &state};
        plugin->Store(reading);
        // The byte is read back as stored and is not reduced to 0 or 1.
        ASSERT_EQ(Modulator().midiReset.enabled, c.stored);

        MMIDIResetProcessorEditor* panel = Open().GetMIDIResetPanel();
        ASSERT_NE(panel, nullptr);
        MCaptionButtonEnable* enable = panel->GetEnableButton();
        ASSERT_NE(enable, nullptr);
        EXPECT_EQ(enable->GetState().Get(), c.on);
        EXPECT_EQ(panel->HasFlag(MControlFlag::Open), c.on);
        EXPECT_EQ(panel->IsCollapsed(), !c.on);

        // The switch flips what it shows, as the caption bar's button does.
        enable->Click(window.get(), !enable->GetState().Get());
        EXPECT_EQ(Modulator().midiReset.enabled, c.on ? 0 : 1);
        EXPECT_EQ(panel->HasFlag(MControlFlag::Open), !c.on);
        // A note resets the oscillator's phase only while the reset is on.
        Modulator().runState.phase = 0.75;
        Modulator().ProcessNote(1, 60, 0.8, true, 1, 0);
        EXPECT_EQ(Modulator().runState.phase, c.on ? 0.75 : 0.25);
        // Flipping again writes 1 or 0, so a stored 2 or 255 comes back as 1.
        enable->Click(window.get(), !enable->GetState().Get());
        EXPECT_EQ(Modulator().midiReset.enabled, c.on ? 1 : 0);
    }
}

// A paste replaces the follower's settings while the plug-in runs: the next
// blocks follow the pasted attack, as after a fresh preparation.
TEST_F(LFOEditorTest, APastedFollowerAttackReachesTheNextBlocks)
{
    SetTargets(0, {"Gain"});
    MLFO& modulator = Modulator();
    modulator.SetEnabledValue(true);
    modulator.enabledState = true;
    modulator.mode = LFOModeEnvelope;
    plugin->SetChannels(2, 2);
    plugin->SetSampleRate(48000.0);
    std::vector<float> in(64, 0.0f), out(64, 0.0f);
    // Both channel slots point at the same input and output buffers.
    float* inputs[MAudioPlugin::kChannelSlots] = {in.data(), in.data()};
    float* outputs[MAudioPlugin::kChannelSlots] = {out.data(), out.data()};
    // Two seconds of silence, then 640 samples at -6 dB: how far the
    // follower rose.
    auto level = [&] {
        std::fill(in.begin(), in.end(), 0.0f);
        // 1500 blocks of 64 samples are 96000 samples, which is two seconds at 48 kHz. The next 10
        // blocks are the 640 samples at 0.5.
        for (int block = 0; block < 1500; ++block)
            plugin->Process(inputs, outputs, 64, true);
        std::fill(in.begin(), in.end(), 0.5f);
        for (int block = 0; block < 10; ++block)
            plugin->Process(inputs, outputs, 64, true);
        return modulator.runState.followerLevel;
    };

    // The slow attack of 0.5 is written into an element for the later paste. The fast attack of
    // 0.0001 is then prepared and measured as the baseline.
    modulator.records[FollowerAttack].value = 0.5;
    MXMLItem slow;
    WriteModulatorElement(modulator, slow);
    modulator.records[FollowerAttack].value = 0.0001;
    plugin->InitProcessing();
    const double fast = level();

    MLFOEditor& editor = Open();
    MClipboard::SetXML(MString(kModulatorClipboardType), slow);
    // The slow settings are pasted without calling InitProcessing again. The level measured
    // afterwards must equal the level after a fresh preparation, and that level must stay below
    // half the fast one.
    editor.OnModulatorPaste(nullptr);
    EXPECT_EQ(modulator.records[FollowerAttack].value, 0.5);
    const double pasted = level();

    plugin->InitProcessing();
    const double prepared = level();
    EXPECT_LT(prepared, fast * 0.5);
    EXPECT_NEAR(pasted, prepared, 1e-9);
}

// The window shown by the plug-in's opener lends its shape and ADSR editors
// to the modulator: an edit in the ADSR editor reaches the host through the
// envelope's parameters, closing the window takes the views back, and
// showing it again binds the parameters once more, without doubles.
TEST_F(LFOEditorTest, TheShownWindowLendsItsViewsToTheModulatorsParameters)
{
    MInstallLFOEditor();
    MInstallModulatorPages();
    // On leaving scope, this guard clears the page makers for modes 1 to kModes-1, even when an
    // ASSERT returns early.
    struct PagesGo {
        ~PagesGo()
        {
            for (int32_t mode = 1; mode < MLFOEditor::kModes; ++mode)
                MSetLFOEditorPageMaker(mode, nullptr);
        }
    } pagesGo;
    MLFO& modulator = Modulator();
    MLFOEditor* editor = MGetLFOEditor(plugin->OpenLFOEditor(0, true));
    ASSERT_NE(editor, nullptr);
    MControl* adsrEditor = editor->GetADSREditor();
    ASSERT_NE(adsrEditor, nullptr);
    EXPECT_EQ(modulator.shapeView, editor->GetShapeEditor());
    EXPECT_EQ(modulator.adsrView, adsrEditor);
    ParameterADSRT* envelope = nullptr;
    // If several special parameters are envelopes, the last one found is used.
    for (MAutomationAdapter* parameter : modulator.specialParameters)
        if (auto* adsr = dynamic_cast<ParameterADSRT*>(parameter))
            envelope = adsr;
    ASSERT_NE(envelope, nullptr);

    // The lambda sets the attack to 0.625, fires the ADSR editor's change event, and returns the
    // value sent for the parameter at fFirstIndex + 1. It returns -1 if nothing was sent for that
    // index.
    auto attackSent = [&] {
        adapter.automation.clear();
        modulator.envelope.attack = 0.625;
        adsrEditor->ExecuteOnChange();
        for (const auto& sent : adapter.automation)
            if (sent.index == envelope->fFirstIndex + 1)
                return sent.value;
        return -1.0;
    };
    EXPECT_NEAR(attackSent(), 0.5, 1e-12);
    // The handler count is recorded so that showing the window again can be checked for duplicate
    // bindings.
    const int32_t handlers = adsrEditor->OnChange.GetHandlerCount();

    // The user closes the window: the modulator forgets its views.
    editor->Close(2); // as Escape closes it
    Deliver();
    EXPECT_EQ(modulator.shapeView, nullptr);
    EXPECT_EQ(modulator.adsrView, nullptr);
    // Shown again: the same window, bound again once.
    EXPECT_EQ(MGetLFOEditor(plugin->OpenLFOEditor(0, true)), editor);
    EXPECT_EQ(modulator.adsrView, adsrEditor);
    EXPECT_EQ(MGetLFOEditor(plugin->OpenLFOEditor(0, false)), editor);
    EXPECT_EQ(adsrEditor->OnChange.GetHandlerCount(), handlers);
    EXPECT_NEAR(attackSent(), 0.5, 1e-12);
    // Closing the sub-editors takes both views back from the modulator.
    plugin->CloseSubEditors();
    EXPECT_EQ(modulator.adsrView, nullptr);
    EXPECT_EQ(modulator.shapeView, nullptr);
}
