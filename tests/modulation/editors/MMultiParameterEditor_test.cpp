// The multiparameter editor window on a real plug-in with the modulated test
// effect, headless: its name, its display states by mode, range mode and
// selected target, the bank headers, the bank value rows, the bank buttons
// and menu, the target list's add and delete, the opener, and the
// documentation hooks that leave the multiparameter as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "gui/MDocumentation.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/lists/MMenu.h"
#include "io/MMemoryStream.h"
#include "modulation/editors/MMultiParameterBanks.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MSubEditors.h"
#include "tests/modulation/editors/MultiParameterEditorTestSupport.h"
#include "tests/plugin/RecordingUserInterface.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using BanksFloats = std::vector<float>;

// The control named id anywhere under the control, or null.
MControl* MultiEditorFind(MControl* control, const char* id)
{
    // Searches depth first in child order: each child's id is compared before its own children are
    // searched, so a match under an earlier sibling wins over one in a later sibling. The control
    // passed in is never compared with id itself. This lets a caller look below a control for a
    // child that shares its id, as the bank count test does with "Banks".
    for (int32_t i = 0; i < control->GetChildCount(); ++i) {
        MControl* child = control->GetChild(i);
        if (ToUTF8(child->GetId()) == id)
            return child;
        if (MControl* found = MultiEditorFind(child, id))
            return found;
    }
    // No child at any depth had the id, and this also covers a control with no children at all.
    return nullptr;
}

// True when the enabled bit is set in the item's flags, whatever the other bits hold. The process
// menu tests use it to tell the clicked bank's own entry from the others.
bool MultiEditorItemEnabled(MMenuItem* item)
{
    return (item->flags & MMenuItem::kEnabledFlag) != 0;
}

// The parameter the user picks in the selector, or -1 for cancel.
int32_t gMultiEditorChoice = -1;
// SetUp installs this as the parameter chooser. It ignores the plug-in, the control and the index
// it is given and returns gMultiEditorChoice, so a test sets the selector's outcome by assigning
// that global before clicking Add.
int32_t MultiEditorChooser(MAudioPlugin&, MControl*, int32_t)
{
    return gMultiEditorChoice;
}

// Each test gets fresh test windows, the base multiparameter fixture with its plug-in, and the
// stub chooser. The editor under test lives in window, so a test can reopen it with Open and
// TearDown can destroy it before anything it was built from.
class MultiParameterEditorTest : public multiparameter_test::MultiParameterTest {
protected:
    void SetUp() override
    {
        // The test windows are made before the base fixture's SetUp and released after its
        // TearDown, so they enclose the plug-in's whole lifetime.
        gui = std::make_unique<gui_test::TestWindows>();
        MultiParameterTest::SetUp();
        MSetParameterChooser(&MultiEditorChooser);
        // Each test starts with the chooser cancelling (-1), whatever an earlier test left in the
        // global.
        gMultiEditorChoice = -1;
    }
    void TearDown() override
    {
        // The editor was built from *plugin and Multi(index), so it is destroyed first, before the
        // chooser is removed and before the base TearDown.
        window.reset();
        MSetParameterChooser(nullptr);
        MultiParameterTest::TearDown();
        gui.reset();
    }
    MMultiParameterEditor& Open(int32_t index = 0)
    {
        // Assigning a new editor destroys the previous one, so only one editor from Open exists at
        // a time. The index picks both the multiparameter and the window's number.
        window = std::make_unique<MMultiParameterEditor>(index, Multi(index), *plugin);
        return *window;
    }
    // Processes queued events. Clicks and value changes that post their work only take effect in
    // the editor and the plug-in after this call.
    static void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }
    static void Click(MButton* button)
    {
        ASSERT_NE(button, nullptr);
        // Clicks at (0, 0) and then delivers the posted events, so a test can check results right
        // after Click. A null button ends the test with a fatal assertion before it is
        // dereferenced.
        button->Click(0, 0);
        Deliver();
    }
    // The text of the value buttons of one bank column, in order.
    std::vector<std::string> ColumnTexts(int32_t bank)
    {
        std::vector<std::string> texts;
        MContainer* panel = window->GetBankValuePanel(bank);
        // Only MControlValue children are collected, so other controls in the panel don't shift
        // the indices. The result has one entry per target, in target order, as the value rows
        // test relies on.
        for (int32_t i = 0; i < panel->GetChildCount(); ++i)
            if (auto* button = dynamic_cast<MControlValue*>(panel->GetChild(i)))
                texts.push_back(ToUTF8(button->GetValue()->GetDisplayText()));
        return texts;
    }
    std::string DriveText(double value)
    {
        // Gives the plug-in's own text for Drive at a normalized value. The bank buttons are
        // compared against it, so the expectation includes the unit.
        return ToUTF8(plugin->GetParameterValueNameFrom01(IndexOf(*plugin, "Drive"), value));
    }

    std::unique_ptr<gui_test::TestWindows> gui;
    std::unique_ptr<MMultiParameterEditor> window;
};

TEST_F(MultiParameterEditorTest, WindowIsNamedAndCaptionedByItsNumber)
{
    // Open replaces the editor on each pass, so indices 0 and 1 are checked on fresh windows. Both
    // id and caption use index + 1: index 0 gives "MultiParameter_Settings_1" and "Multiparameter
    // 1".
    for (int32_t index : {0, 1}) {
        MMultiParameterEditor& editor = Open(index);
        const std::string number = std::to_string(index + 1);
        EXPECT_EQ(ToUTF8(editor.GetId()), "MultiParameter_Settings_" + number);
        EXPECT_EQ(ToUTF8(editor.GetCaption()), "Multiparameter " + number);
    }
}

TEST_F(MultiParameterEditorTest, DisplayStatesFollowTheMode)
{
    struct Case {
        uint32_t mode;
        bool speed, switchTime, bankPage;
    };
    // Each row gives a mode and whether speed is enabled, whether switch time is enabled and
    // whether the bank page shows. Switch and Trigger share the same expectations, while Normal
    // and Banks differ only in the page.
    const Case cases[] = {{MultiParameterNormal, true, false, false},
                          {MultiParameterSwitch, false, true, false},
                          {MultiParameterTrigger, false, true, false},
                          {MultiParameterBanks, true, false, true}};
    MMultiParameterEditor& editor = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The tab index is the mode value itself. The handler is then called directly with a null
        // event, and the checks that follow are what it must leave behind.
        editor.GetModeTabs()->Select(static_cast<int32_t>(c.mode), false);
        editor.OnModeSelected(nullptr);
        EXPECT_EQ(Multi().mode, c.mode) << "the tab writes the mode";
        EXPECT_EQ(editor.GetSpeedControl()->IsEnabled(), c.speed);
        EXPECT_EQ(editor.GetSwitchTimeControl()->IsEnabled(), c.switchTime);
        EXPECT_EQ(editor.GetBankPanel()->IsVisible(), c.bankPage);
        // The normal page and the bank page are expected to be exact opposites in every mode.
        EXPECT_EQ(editor.GetNormalPanel()->IsVisible(), !c.bankPage);
    }
}

TEST_F(MultiParameterEditorTest, OnlyTheBanksInUseHaveVisibleColumns)
{
    // For each count the loop checks every column index below kColumns: columns below the count
    // must be visible and the rest hidden.
    for (int32_t banks : {2, 5, 32}) {
        MakeBanks(banks, {"Drive"}, {{0.5f}});
        MMultiParameterEditor& editor = Open();
        for (int32_t bank = 0; bank < MMultiParameterEditor::kColumns; ++bank)
            ASSERT_EQ(editor.GetBankColumn(bank)->IsVisible(), bank < banks) << banks << " banks, column " << bank;
        // Column ids are one-based, so column index 1 carries id "2".
        EXPECT_EQ(ToUTF8(editor.GetBankColumn(1)->GetId()), "2");
    }
}

TEST_F(MultiParameterEditorTest, RangeControlsFollowTheSelectedTarget)
{
    struct Case {
        int32_t row;
        bool useFirstRange;
        uint32_t rangeMode;
        bool value, maxValue, depth, rangeModeSwitch, useFirstRangeBox;
    };
    // Interval enables Value and MaxValue, while UpAndDown and Full enable Value and Depth. On row
    // 0, useFirstRange changes nothing and the use-first-range box is disabled. On later rows,
    // useFirstRange disables the three value controls and the range mode switcher whatever the
    // range mode.
    const Case cases[] = {
        {0, false, RangeInterval, true, true, false, true, false},
        {0, true, RangeUpAndDown, true, false, true, true, false}, // row 0 always has its own range
        {1, false, RangeFull, true, false, true, true, true},
        {1, false, RangeInterval, true, true, false, true, true},
        {1, true, RangeInterval, false, false, false, false, true},
        {2, true, RangeDownOnly, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.rangeMode);
        // MakeBanks rebuilds the multiparameter on each pass, so one case's useFirstRange or range
        // mode can't leak into the next.
        MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix", "Gain"}, {{0.5f}, {0.5f}, {0.5f}});
        multi.targets[c.row].useFirstRange = c.useFirstRange;
        multi.targets[c.row].rangeMode = c.rangeMode;
        MMultiParameterEditor& editor = Open();
        MTargetListPanel& targets = editor.GetTargets();
        targets.SetSelectedTarget(c.row);
        // After selecting, RefreshParameters is called so the panel reads the selected target's
        // settings before the checks.
        editor.RefreshParameters();
        EXPECT_EQ(targets.GetValueControl(0)->IsEnabled(), c.value);
        EXPECT_EQ(targets.GetValueControl(1)->IsEnabled(), c.maxValue);
        EXPECT_EQ(targets.GetValueControl(2)->IsEnabled(), c.depth);
        EXPECT_EQ(targets.GetRangeModeSwitcher()->IsEnabled(), c.rangeModeSwitch);
        EXPECT_EQ(targets.GetUseFirstRangeBox()->IsEnabled(), c.useFirstRangeBox);
        // The invert box is expected enabled in every case, including when useFirstRange disables
        // everything else.
        EXPECT_TRUE(targets.GetInvertBox()->IsEnabled());
        EXPECT_EQ(ToUTF8(targets.GetParameterButton()->GetContent().GetText()),
                  ToUTF8(multi.targets[c.row].parameterName));
    }
}

TEST_F(MultiParameterEditorTest, RangeControlsWriteIntoTheSelectedTarget)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.5f}, {0.5f}});
    MMultiParameterEditor& editor = Open();
    MTargetListPanel& targets = editor.GetTargets();
    targets.SetSelectedTarget(1);
    editor.RefreshParameters();
    // Value control 2 is the Depth control. Writing 0.25 and toggling invert on row 1 must change
    // only targets[1], while row 0 keeps invert false and range value 1.0.
    targets.GetValueControl(2)->GetValue()->SetNormalized(0.25);
    targets.GetInvertBox()->Toggle();
    EXPECT_DOUBLE_EQ(multi.targets[1].rangeRecord.value, 0.25);
    EXPECT_TRUE(multi.targets[1].invert);
    EXPECT_FALSE(multi.targets[0].invert);
    EXPECT_EQ(multi.targets[0].rangeRecord.value, 1.0);
}

TEST_F(MultiParameterEditorTest, RangeValueControlsInformTheHostForTheFirstFourTargets)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix", "Gain", "Cutoff", "Hidden"},
                                       {{0.5f}, {0.5f}, {0.5f}, {0.5f}, {0.5f}});
    MMultiParameterEditor& editor = Open();
    MTargetListPanel& targets = editor.GetTargets();
    struct Case {
        int32_t row;
        int32_t kind; // 0 Value, 1 MaxValue, 2 Depth
        bool sent;
    };
    // Rows 0 to 3 each use a different control and must reach the host. Row 4, the fifth target,
    // must send nothing with either Value or Depth.
    const Case cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, true}, {3, 0, true}, {4, 0, false}, {4, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " kind " << c.kind);
        // The range mode is chosen so the control under test is enabled: Depth needs UpAndDown,
        // while Value and MaxValue are enabled under Interval.
        multi.targets[c.row].rangeMode = c.kind == 2 ? RangeUpAndDown : RangeInterval;
        targets.SetSelectedTarget(c.row);
        editor.RefreshParameters();
        // Old automation is cleared so only this case's change is searched. Any recorded value
        // within 1e-9 of 0.3125 counts as sent.
        adapter.automation.clear();
        // The control is set with false and then Deliver runs, so whatever it posts reaches the
        // adapter before the search.
        targets.GetValueControl(c.kind)->SetNormalizedValue(false, 0.3125);
        Deliver();
        bool found = false;
        for (const auto& automation : adapter.automation)
            found = found || std::fabs(automation.value - 0.3125) < 1e-9;
        EXPECT_EQ(found, c.sent);
    }
}

TEST_F(MultiParameterEditorTest, TypedValuesAreTheTargetParametersAndClamped)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Gain"}, {{0.5f}, {0.5f}});
    MMultiParameterEditor& editor = Open();
    MTargetListPanel& targets = editor.GetTargets();
    targets.SetSelectedTarget(1);
    editor.RefreshParameters();
    MValue* value = targets.GetValueControl(0)->GetValue();
    // The stored 0.5 must read as Gain's own text at 0.5. This shows the control formats with the
    // target parameter, not with the multiparameter.
    multi.targets[1].valueRecord.StoreValue(0.5);
    const int32_t gain = IndexOf(*plugin, "Gain");
    EXPECT_EQ(ToUTF8(value->GetDisplayText()), ToUTF8(plugin->GetParameterValueNameFrom01(gain, 0.5)));
    struct Case {
        const char* typed;
        double stored;
    };
    // "100" and "-100" lie outside Gain's range and are expected to clamp to 1.0 and 0.0. "12"
    // must store exactly what the plug-in itself parses from "12".
    const Case cases[] = {{"100", 1.0}, {"-100", 0.0}, {"12", plugin->ParseParameterValueName(gain, MString("12"))}};
    for (const Case& c : cases) {
        value->SetFromUserText(MString(c.typed));
        EXPECT_NEAR(multi.targets[1].valueRecord.value, c.stored, 1e-9) << c.typed;
    }
    EXPECT_NEAR(multi.targets[0].valueRecord.value, 0.5, 1e-12) << "the first target is not touched";
}

TEST_F(MultiParameterEditorTest, BankHeadersShowWhereTheValueSits)
{
    struct Case {
        int32_t banks;
        double value;
        std::vector<int> opacities;
    };
    // The expectations fit a position of value × (banks − 1) split between the two nearest
    // headers. 4 banks at 0.5 gives 1.5, so headers 1 and 2 get 127 and 128; 3 banks at 0.25 gives
    // 0.5, between headers 0 and 1. Values 0.0 and 1.0 put the whole 255 on the first or last
    // header.
    const Case cases[] = {
        {4, 0.5, {0, 127, 128, 0}},
        {4, 0.0, {255, 0, 0, 0}},
        {4, 1.0, {0, 0, 0, 255}},
        {3, 0.25, {127, 128, 0}},
        {2, 1.0, {0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.banks << " banks at " << c.value);
        MMultiParameter& multi = MakeBanks(c.banks, {"Drive"}, {{0.5f}});
        // The value is stored before Open, so these opacities come from the editor's first
        // display.
        multi.valueRecord.StoreValue(c.value);
        MMultiParameterEditor& editor = Open();
        for (int32_t bank = 0; bank < c.banks; ++bank)
            EXPECT_EQ(editor.GetBankHeader(bank)->opacity, c.opacities[static_cast<size_t>(bank)]) << bank;
    }
}

TEST_F(MultiParameterEditorTest, BankHeadersFollowAValueSetWhileTheWindowIsOpen)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f}});
    multi.valueRecord.StoreValue(0.0);
    MMultiParameterEditor& editor = Open();
    // With the value at 0.0, the first header is fully opaque before the change.
    ASSERT_EQ(editor.GetBankHeader(0)->opacity, 255);
    auto* value = dynamic_cast<ParameterBaseCustom*>(multi.valueParameter);
    ASSERT_NE(value, nullptr);
    // The value changes through the plug-in parameter, not through the editor, so the headers can
    // only move if the update reaches the open window. For 4 banks, 0.5 moves them to 0, 127 and
    // 128.
    plugin->SetParameter(value->fFirstIndex, 0, 0.5);
    value->UpdateEditor(); // what the editor timer does for a host change
    Deliver();
    EXPECT_EQ(editor.GetBankHeader(0)->opacity, 0);
    EXPECT_EQ(editor.GetBankHeader(1)->opacity, 127);
    EXPECT_EQ(editor.GetBankHeader(2)->opacity, 128);
}

TEST_F(MultiParameterEditorTest, BankValueRowsShowEveryTargetInEveryColumn)
{
    // Drive, Mix and Gain, each with its first two banks given. Bank 31 of Drive is later expected
    // at 0.9.
    MMultiParameter& multi =
        MakeBanks(4, {"Drive", "Mix", "Gain"}, {{0.5f, 0.25f}, {0.1f, 0.2f}, {0.3f, 0.4f}});
    MMultiParameterEditor& editor = Open();
    // Columns 3 and 31 lie beyond the four banks in use, yet each must still hold one button per
    // target.
    for (int32_t bank : {0, 3, 31}) {
        ASSERT_EQ(ColumnTexts(bank).size(), 3u) << "hidden columns have their buttons too: " << bank;
    }
    EXPECT_EQ(ColumnTexts(0)[0], DriveText(0.5)) << "the plug-in's own text with its unit";
    EXPECT_EQ(ColumnTexts(1)[0], DriveText(0.25));
    EXPECT_EQ(ColumnTexts(31)[0], DriveText(0.9)) << "a hidden bank keeps its value";

    // Typing into bank 2 of the third target: beyond the maximum stores 1.
    auto* button = dynamic_cast<MControlValue*>(editor.GetBankValuePanel(1)->GetChild(2));
    ASSERT_NE(button, nullptr);
    // Child 2 of column 1 is the third target's button, Gain. ColumnTexts reads the same children
    // in the same order.
    button->GetValue()->SetFromUserText(MString("100"));
    EXPECT_EQ(multi.targets[2].banks[1], 1.0f);
    EXPECT_EQ(multi.targets[2].banks[0], 0.3f);

    // A refresh with the same rows (a preset of as many targets) shows the
    // new values in the buttons it keeps, and binds them to the new targets.
    MControlValue* kept = dynamic_cast<MControlValue*>(editor.GetBankValuePanel(0)->GetChild(1));
    // kept is Mix's button in bank 0. New values are written straight into the targets, and the
    // refresh must keep this object and make it show Mix at 0.0.
    multi.targets[0].banks[0] = 0.75f;
    multi.targets[1].banks[0] = 0.0f;
    editor.RefreshParameters();
    EXPECT_EQ(dynamic_cast<MControlValue*>(editor.GetBankValuePanel(0)->GetChild(1)), kept);
    EXPECT_EQ(ColumnTexts(0)[0], DriveText(0.75));
    EXPECT_EQ(ToUTF8(kept->GetValue()->GetDisplayText()), ToUTF8(plugin->GetParameterValueNameFrom01(IndexOf(*plugin, "Mix"), 0.0)));

    editor.GetTargets().SetSelectedTarget(1);
    // After deleting Mix, the column has two rows. Row 1 is now bound to Gain, so the 0.5 written
    // to targets[1] must show in Gain's text.
    DeleteTarget(multi, 1);
    editor.RefreshParameters();
    EXPECT_EQ(ColumnTexts(0).size(), 2u);
    multi.targets[1].banks[0] = 0.5f;
    editor.RefreshParameters();
    EXPECT_EQ(ColumnTexts(0)[1], ToUTF8(plugin->GetParameterValueNameFrom01(IndexOf(*plugin, "Gain"), 0.5)));
}

TEST_F(MultiParameterEditorTest, LoadAndSaveButtonsActOnTheirColumn)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f}});
    MMultiParameterEditor& editor = Open();
    const int32_t drive = IndexOf(*plugin, "Drive");
    // Button 0 of bank 3 loads that bank. The value becomes 3 / (4 − 1) = 1.0, Drive takes bank
    // 3's 0.4, and header 3 becomes fully opaque.
    Click(editor.GetBankButton(3, 0));
    EXPECT_DOUBLE_EQ(multi.GetValue(), 1.0);
    EXPECT_NEAR(plugin->GetParameter(drive), 0.4, 1e-6);
    EXPECT_EQ(editor.GetBankHeader(3)->opacity, 255);
    // Drive is set to 0.75 on the plug-in, then button 1 of bank 1 saves it. Only bank 1 of target
    // 0 changes, and that column's button shows the new text.
    plugin->SetParameter(drive, 1, 0.75);
    Click(editor.GetBankButton(1, 1));
    EXPECT_EQ(Banks(0), (BanksFloats{0.1f, 0.75f, 0.3f, 0.4f}));
    EXPECT_EQ(ColumnTexts(1)[0], DriveText(0.75f)) << "the column shows the saved value";
}

TEST_F(MultiParameterEditorTest, ProcessMenuMovesTheBank)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}});
    MMultiParameterEditor& editor = Open();
    // The editor is shown before the menu button is clicked, as in every process menu test.
    gui->system.Show(&editor);
    // Button 3 of bank 0 opens the process menu, with one entry per bank in use.
    Click(editor.GetBankButton(0, 3));
    MMenu* menu = editor.GetProcessMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ToUTF8(menu->GetId()), "PresetProcessMenu");
    ASSERT_EQ(menu->GetItemCount(), 4);
    MSTML* caption = GetContentSTML(menu->GetItem(2)->GetContent());
    ASSERT_NE(caption, nullptr);
    // Item 2 has id 2 and a caption containing "Move to bank 3": item ids count from 0, bank
    // numbers in captions from 1.
    EXPECT_NE(ToUTF8(DumpSTML(*caption)).find("Move to bank 3"), std::string::npos) << ToUTF8(DumpSTML(*caption));
    EXPECT_EQ(menu->GetItem(2)->id, 2);
    // Entry 0, the clicked bank's own, is disabled, while entry 3 is enabled.
    EXPECT_FALSE(MultiEditorItemEnabled(menu->GetItem(0))) << "the clicked bank's own entry";
    EXPECT_TRUE(MultiEditorItemEnabled(menu->GetItem(3)));
    ASSERT_TRUE(ChooseMenuItem(*menu, 2));
    Deliver();
    // Moving bank 0 to position 2 shifts banks 1 and 2 down by one in every target: {0.1, 0.2,
    // 0.3, 0.4} becomes {0.2, 0.3, 0.1, 0.4}. The value follows the moved bank to 2 / 3, and
    // header 2 becomes fully opaque.
    EXPECT_EQ(Banks(0), (BanksFloats{0.2f, 0.3f, 0.1f, 0.4f}));
    EXPECT_EQ(Banks(1), (BanksFloats{0.6f, 0.7f, 0.5f, 0.8f}));
    EXPECT_NEAR(multi.GetValue(), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(editor.GetBankHeader(2)->opacity, 255);
}

TEST_F(MultiParameterEditorTest, ProcessMenuOfTwoBanksListsTwo)
{
    MakeBanks(2, {"Drive"}, {{0.1f, 0.2f}});
    MMultiParameterEditor& editor = Open();
    gui->system.Show(&editor);
    Click(editor.GetBankButton(1, 3));
    ASSERT_NE(editor.GetProcessMenu(), nullptr);
    // With two banks the menu has two entries, and the disabled one belongs to the clicked bank 1.
    EXPECT_EQ(editor.GetProcessMenu()->GetItemCount(), 2);
    EXPECT_TRUE(MultiEditorItemEnabled(editor.GetProcessMenu()->GetItem(0)));
    EXPECT_FALSE(MultiEditorItemEnabled(editor.GetProcessMenu()->GetItem(1)));
}

TEST_F(MultiParameterEditorTest, SortAndReverseButtonsApplyTheBankAtTheValue)
{
    // With the value at 0.0, bank 0 is the applied bank, so after each reorder the plug-in takes
    // whatever now sits at position 0.
    MMultiParameter& multi = MakeBanks(3, {"Drive", "Mix"}, {{0.8f, 0.2f, 0.5f}, {0.3f, 0.4f, 0.6f}});
    multi.valueRecord.StoreValue(0.0);
    MMultiParameterEditor& editor = Open();
    auto* sortUp = dynamic_cast<MButton*>(MultiEditorFind(editor.GetBankPanel(), "SortUp"));
    auto* sortDown = dynamic_cast<MButton*>(MultiEditorFind(editor.GetBankPanel(), "SortDown"));
    auto* reverse = dynamic_cast<MButton*>(MultiEditorFind(editor.GetBankPanel(), "Reverse"));
    Click(sortUp);
    // Sorting up orders the banks by the first target and carries the other target with them. The
    // pairs (0.8, 0.3), (0.2, 0.4), (0.5, 0.6) become (0.2, 0.4), (0.5, 0.6), (0.8, 0.3). The
    // value stays 0.0, so Drive becomes 0.2.
    EXPECT_EQ(Banks(0), (BanksFloats{0.2f, 0.5f, 0.8f}));
    EXPECT_EQ(Banks(1), (BanksFloats{0.4f, 0.6f, 0.3f}));
    EXPECT_EQ(multi.GetValue(), 0.0);
    EXPECT_NEAR(plugin->GetParameter(IndexOf(*plugin, "Drive")), 0.2, 1e-6) << "bank 1 now applies";
    Click(sortDown);
    EXPECT_EQ(Banks(0), (BanksFloats{0.8f, 0.5f, 0.2f}));
    // Reverse turns the descending order back into ascending. Bank 3, outside the three in use,
    // must keep 0.9 throughout.
    Click(reverse);
    EXPECT_EQ(Banks(0), (BanksFloats{0.2f, 0.5f, 0.8f}));
    EXPECT_EQ(multi.targets[0].banks[3], 0.9f);
}

TEST_F(MultiParameterEditorTest, RandomBankChangesOnlyThatBankAndThePosition)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}});
    MMultiParameterEditor& editor = Open();
    editor.SetRandomModifiers(MAudioEffectPluginToAudioPluginAdapter::kRandomOption); // a full random
    const int32_t gain = IndexOf(*plugin, "Gain");
    plugin->SetParameter(gain, 1, 0.125);
    // Button 2 of bank 2 randomises that bank. Gain is not a target, so its 0.125 must stay as it
    // was.
    Click(editor.GetBankButton(2, 2));
    EXPECT_EQ(plugin->GetParameter(gain), 0.125) << "no other parameter moves";
    // Target 0's banks 0 and 1 and both targets' bank 3 keep their values. The value moves to 2 /
    // (4 − 1) = 2 / 3, and Drive and Mix equal the new bank 2 entries.
    EXPECT_EQ(Banks(0, 2), (BanksFloats{0.1f, 0.2f}));
    EXPECT_EQ(multi.targets[0].banks[3], 0.4f);
    EXPECT_EQ(multi.targets[1].banks[3], 0.8f);
    EXPECT_NEAR(multi.GetValue(), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(plugin->GetParameter(IndexOf(*plugin, "Drive")), multi.targets[0].banks[2], 1e-6);
    EXPECT_NEAR(plugin->GetParameter(IndexOf(*plugin, "Mix")), multi.targets[1].banks[2], 1e-6);
    EXPECT_EQ(multi.mode, static_cast<uint32_t>(MultiParameterBanks));
    EXPECT_EQ(multi.targets.GetCount(), 2);
}

// A plug-in that writes down which randomisation it was asked for.
class MultiEditorRandomPlugin : public MVantrelAudioEffectPlugin {
public:
    // Records the amount and then calls the base randomiser, so the settings still change while
    // the test sees which randomiser was chosen.
    void GenerateRandomSettings(double amount) override
    {
        asked.push_back(amount);
        MVantrelAudioEffectPlugin::GenerateRandomSettings(amount);
    }
    void GenerateRandomSettingsSmart(bool sometimesFull) override
    {
        // Smart requests are recorded as -1 or -2, values none of the cases' plain amounts use.
        asked.push_back(sometimesFull ? -1 : -2);
        MVantrelAudioEffectPlugin::GenerateRandomSettingsSmart(sometimesFull);
    }
    // The requests in the order they were made; the test reads only the first.
    std::vector<double> asked;
};

TEST_F(MultiParameterEditorTest, RandomBankAsksTheRandomiserByTheModifierKeys)
{
    struct Case {
        int32_t modifiers;
        double asked; // the amount; -1 smart with full randoms now and then, -2 smart only
    };
    // The table pairs no modifiers with smart randomising with occasional full randoms, 0x10 with
    // an amount of 0.1, 0x20 with 1.0, and 0x30 with smart only.
    const Case cases[] = {{0, -1}, {0x10, 0.1}, {0x20, 1.0}, {0x30, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        // Each case builds a fresh plug-in with one multiparameter and the recording randomiser.
        // The editor, declared after it, is destroyed first at the end of each pass.
        MultiEditorRandomPlugin random;
        MModulationEngineConfiguration configuration;
        configuration.multiParameters = 1;
        random.SetModulationEngine(std::make_unique<MModulationEngineImpl>(configuration));
        const MEditorSize size{100, 100};
        random.Initialize("Testrune", "Testrune", "Testrune", "Testmaker", &TestEffectInterface, &size);
        random.SetAdapter(&adapter);
        MMultiParameter& multi = *EngineOf(random).multiParameters[0];
        // The mode is set to banks directly, without adding targets.
        multi.mode = MultiParameterBanks;
        MMultiParameterEditor editor(0, multi, random);
        editor.SetRandomModifiers(c.modifiers);
        // The random button of bank 1, under this case's modifiers.
        Click(editor.GetBankButton(1, 2));
        // The smart randomiser falls back to a plain one without presets to mix.
        ASSERT_FALSE(random.asked.empty());
        EXPECT_EQ(random.asked.front(), c.asked);
    }
}

TEST_F(MultiParameterEditorTest, AddingAndDeletingTargetsFollowTheSelection)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.5f}, {0.5f}});
    MMultiParameterEditor& editor = Open();
    MTargetListPanel& targets = editor.GetTargets();
    const int32_t gain = IndexOf(*plugin, "Gain");
    gMultiEditorChoice = gain;

    // With the last row selected, Add appends. The new target gets 0.5 in its banks (bank 17 is
    // checked) and interpolate set, and the selection moves to it.
    targets.SetSelectedTarget(1); // the last row
    targets.OnAddClick(nullptr);
    ASSERT_EQ(multi.targets.GetCount(), 3);
    EXPECT_EQ(multi.targets[2].parameterIndex, gain) << "appended at the end";
    EXPECT_EQ(targets.GetSelectedTarget(), 2);
    EXPECT_EQ(multi.targets[2].banks[17], 0.5f);
    EXPECT_TRUE(multi.targets[2].interpolate);

    targets.SetSelectedTarget(0);
    // With row 0 selected, the new target is inserted after it at row 1, and the list grows to
    // four items.
    targets.OnAddClick(nullptr);
    ASSERT_EQ(multi.targets.GetCount(), 4);
    EXPECT_EQ(multi.targets[1].parameterIndex, gain) << "row 0 selected: inserted at row 1";
    EXPECT_EQ(targets.GetSelectedTarget(), 1);
    EXPECT_EQ(targets.GetList()->GetItemCount(), 4);

    gMultiEditorChoice = -1;
    // The chooser now returns -1, so Add must leave four targets.
    targets.OnAddClick(nullptr);
    EXPECT_EQ(multi.targets.GetCount(), 4) << "a cancelled choice adds nothing";

    targets.SetSelectedTarget(3);
    // Deleting the last row moves the selection to the row that is now last, and row 0 stays
    // Drive.
    targets.OnDeleteClick(nullptr);
    EXPECT_EQ(multi.targets.GetCount(), 3);
    EXPECT_EQ(targets.GetSelectedTarget(), 2) << "the new last row";
    EXPECT_EQ(multi.targets[0].parameterIndex, IndexOf(*plugin, "Drive"));
}

TEST_F(MultiParameterEditorTest, DeletingTheOnlyTargetIsRefused)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.5f}});
    MMultiParameterEditor& editor = Open();
    gui->system.Show(&editor);
    editor.GetTargets().OnDeleteClick(nullptr); // the message box runs and closes
    // With a single target, Delete must leave both the multiparameter and the list unchanged.
    ASSERT_EQ(multi.targets.GetCount(), 1);
    EXPECT_EQ(multi.targets[0].parameterIndex, IndexOf(*plugin, "Drive"));
    EXPECT_EQ(editor.GetTargets().GetList()->GetItemCount(), 1);
}

TEST_F(MultiParameterEditorTest, ListChecksAreTheTargetsEnabledFlags)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.5f}, {0.5f}});
    multi.targets[1].parameterEnabled = false;
    MMultiParameterEditor& editor = Open();
    MStringListBox* list = editor.GetTargets().GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    // A check state of 1 stands for an enabled target and 0 for a disabled one. The second item's
    // text is Mix's parameter ID.
    EXPECT_EQ(list->GetItem(0)->GetCheckState(), 1);
    EXPECT_EQ(list->GetItem(1)->GetCheckState(), 0);
    EXPECT_EQ(ToUTF8(list->GetItem(1)->text), ToUTF8(plugin->GetParameterID(IndexOf(*plugin, "Mix"))));
    // Check changes are delivered like other events. Flipping both must swap the two enabled
    // flags.
    list->SetItemCheck(1, 1, true);
    list->SetItemCheck(0, 0, true);
    Deliver();
    EXPECT_TRUE(multi.targets[1].parameterEnabled);
    EXPECT_FALSE(multi.targets[0].parameterEnabled);
}

TEST_F(MultiParameterEditorTest, ATargetWithoutANameShowsTheParametersAndKeepsIt)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.5f}, {0.5f}});
    // With its name cleared, the list shows Mix's parameter ID, and the editor writes that ID back
    // into the target.
    multi.targets[1].parameterName.Clear();
    MMultiParameterEditor& editor = Open();
    const std::string id = ToUTF8(plugin->GetParameterID(IndexOf(*plugin, "Mix")));
    EXPECT_EQ(ToUTF8(editor.GetTargets().GetList()->GetItem(1)->text), id);
    EXPECT_EQ(ToUTF8(multi.targets[1].parameterName), id);
}

TEST_F(MultiParameterEditorTest, InformationWritesTheMultiparameter)
{
    MMultiParameter& multi = Multi();
    MMultiParameterEditor& editor = Open();
    editor.GetNameEdit()->SetText(MString("Width"));
    editor.GetGroupEdit()->SetText(MString("Space"));
    // Text set in the edits reaches the multiparameter only when OnInfoEdited runs.
    editor.OnInfoEdited(nullptr);
    EXPECT_EQ(ToUTF8(multi.name), "Width");
    EXPECT_EQ(ToUTF8(multi.group), "Space");
    multi.valueRecord.StoreValue(0.3);
    // Set default copies the current value, 0.3, into the default.
    editor.OnSetDefaultClick(nullptr);
    EXPECT_DOUBLE_EQ(multi.valueRecord.defaultValue, 0.3);
}

TEST_F(MultiParameterEditorTest, BehaviourControlsWriteTheMultiparameter)
{
    MMultiParameter& multi = Multi();
    MMultiParameterEditor& editor = Open();
    struct Case {
        const char* id;
        double position;
        double* setting;
        double expected; // seconds: the controls follow a square law
    };
    // The expected seconds fit a square law. Speed at 0.5 gives 10 × 0.5² = 2.5 and at 1.0 gives
    // 10; switch time at 0.5 gives 15, which is 60 × 0.25.
    const Case cases[] = {
        {"Speed", 0.5, &multi.speedRecord.value, 2.5},
        {"SwitchTime", 0.5, &multi.switchTimeRecord.value, 15.0},
        {"Speed", 1.0, &multi.speedRecord.value, 10.0},
    };
    for (const Case& c : cases) {
        auto* control = dynamic_cast<MControlValue*>(MultiEditorFind(&editor, c.id));
        ASSERT_NE(control, nullptr) << c.id;
        control->GetValue()->SetNormalized(c.position);
        // Each case reads through its own pointer, so every control is checked against the very
        // field it should write.
        EXPECT_NEAR(*c.setting, c.expected, 1e-9) << c.id;
    }
    auto* valueMode = dynamic_cast<MControlValue*>(MultiEditorFind(&editor, "ValueMode"));
    ASSERT_NE(valueMode, nullptr);
    // The top of the value mode control selects ValueModeByFirstParameter.
    valueMode->GetValue()->SetNormalized(1.0);
    EXPECT_EQ(multi.valueMode, static_cast<uint32_t>(ValueModeByFirstParameter));
    auto* bigControl = dynamic_cast<MCheckBox*>(MultiEditorFind(&editor, "GUI.Size"));
    ASSERT_NE(bigControl, nullptr);
    const bool before = multi.guiSize;
    // Toggling the size box must flip guiSize, whichever way it started.
    bigControl->Toggle();
    EXPECT_NE(multi.guiSize, before);
}

TEST_F(MultiParameterEditorTest, InformationDialogEditsTheInformationText)
{
    MMultiParameter& multi = Multi();
    multi.thirdText = MString("Old");
    MMultiParameterEditor& editor = Open();
    gui->system.Show(&editor);
    // The dialog opens prefilled with the stored information text, "Old".
    editor.OnInfoClick(nullptr);
    MEditTextDialog* dialog = editor.GetInfoDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ToUTF8(dialog->GetText()), "Old");
    dialog->SetText(MString("Controls the width"));
    // Acceptance is simulated by firing the dialog's event with its own text, which must land in
    // thirdText.
    dialog->OnTextAccepted.Fire(MOnStringParams(nullptr, dialog, dialog->GetText()));
    EXPECT_EQ(ToUTF8(multi.thirdText), "Controls the width");
    // A second click after acceptance must still provide a dialog.
    editor.OnInfoClick(nullptr);
    EXPECT_NE(editor.GetInfoDialog(), nullptr);
}

TEST_F(MultiParameterEditorTest, BankCountControlSetsTheCountAndTheColumns)
{
    MakeBanks(4, {"Drive"}, {{0.5f}});
    MMultiParameterEditor& editor = Open();
    MControl* banksPanel = MultiEditorFind(editor.GetBankPanel(), "Banks");
    ASSERT_NE(banksPanel, nullptr);
    // The search starts below the panel named "Banks", so it finds the value control with the same
    // id inside it.
    auto* count = dynamic_cast<MControlValue*>(MultiEditorFind(banksPanel, "Banks"));
    ASSERT_NE(count, nullptr);
    count->GetValue()->SetFromUserText(MString("6"));
    // After "6" is typed, the handler is called to apply it: the count becomes six, column 5 shows
    // and column 6 is hidden.
    editor.OnBankCountChanged(nullptr);
    EXPECT_EQ(Multi().GetBankCount(), 6);
    EXPECT_TRUE(editor.GetBankColumn(5)->IsVisible());
    EXPECT_FALSE(editor.GetBankColumn(6)->IsVisible());
}

TEST_F(MultiParameterEditorTest, DocumentationHooksKeepTheMultiparametersModeAndBankCount)
{
    MakeBanks(7, {"Drive"}, {{0.5f}});
    Multi().mode = MultiParameterSwitch;
    MMultiParameterEditor& editor = Open();
    editor.Show();
    // With the mode at Switch, ResetState must show the normal page and leave the mode as it was.
    editor.ResetState();
    EXPECT_TRUE(editor.GetNormalPanel()->IsVisible());
    EXPECT_EQ(Multi().mode, static_cast<uint32_t>(MultiParameterSwitch));
    MMemoryStream output;
    MDocumentationContext context(&output);
    // The pictures go into the test's temporary home.
    const std::string images = (gui->home.GetRoot() / "home").string();
    context.imagesFolder.CopyFrom8Bit(images.c_str());
    // The depth is saved so the test can check that the generator returns it unchanged.
    const int32_t depth = context.depth;
    try {
        // An exception from the generator becomes a test failure, so the remaining checks still
        // run.
        editor.GenerateDocCallback(&context);
    } catch (MException& e) {
        ADD_FAILURE() << ToUTF8(e.GetMessage());
    }
    EXPECT_EQ(context.depth, depth);
    std::string html(static_cast<size_t>(output.GetSize()), '\0');
    // The stream is rewound, and its whole written size is read into html.
    output.Seek(0, MStream::kFromStart);
    output.Read(html.data(), static_cast<int32_t>(html.size()));
    // The bank page's text must appear although the mode is Switch. Afterwards the mode and the
    // bank count of 7 are unchanged, and the normal page is shown again.
    EXPECT_NE(html.find("Interpolate values"), std::string::npos)
        << "the Bank page is written: " << html.substr(0, 400);
    EXPECT_EQ(Multi().mode, static_cast<uint32_t>(MultiParameterSwitch));
    EXPECT_EQ(Multi().GetBankCount(), 7);
    EXPECT_TRUE(editor.GetNormalPanel()->IsVisible()) << "the window shows the multiparameter's own mode again";
}

TEST_F(MultiParameterEditorTest, StoredBankCountsOutsideTheEditorsRangeAreBroughtIn)
{
    // A stored count of 1 must be raised to 2 when the editor opens, with columns 0 and 1 visible
    // and column 2 hidden.
    Multi().SetBankCount(1);
    Multi().mode = MultiParameterBanks;
    MMultiParameterEditor& editor = Open();
    EXPECT_EQ(Multi().GetBankCount(), 2);
    EXPECT_TRUE(editor.GetBankColumn(1)->IsVisible());
    EXPECT_FALSE(editor.GetBankColumn(2)->IsVisible());
}

TEST_F(MultiParameterEditorTest, AutoGainOnlyForAnEffectWithAnOutputGain)
{
    // The first declared parameter's output gain bit is switched off and then on, and the editor
    // is reopened after each change so it reads the current flags.
    MPluginParameterInfo& gainDeclaration = EffectOf(*plugin).GetDescription().parameters[0];
    const uint32_t outputGainFlag = 1u << 17;
    const int32_t gain = IndexOf(*plugin, "Gain");
    plugin->SetParameter(gain, 1, 0.75);
    for (bool outputGain : {false, true}) {
        gainDeclaration.flags =
            outputGain ? gainDeclaration.flags | outputGainFlag : gainDeclaration.flags & ~outputGainFlag;
        MMultiParameterEditor& editor = Open();
        EXPECT_EQ(editor.GetAutoGainButton() != nullptr, outputGain);
        // Opening the editor, with or without the button, must not move Gain from 0.75.
        EXPECT_NEAR(plugin->GetParameter(gain), 0.75, 1e-9) << "the check leaves the gain alone";
    }
}

TEST_F(MultiParameterEditorTest, AutoGainMeasuresEveryBankAndWaitsOnlyWithInputs)
{
    MPluginParameterInfo& gainDeclaration = EffectOf(*plugin).GetDescription().parameters[0];
    gainDeclaration.flags |= 1u << 17; // the effect's output gain
    const bool hasInputs = plugin->fInputChannelNames.GetCount() > 0;
    // The without-inputs pass is made by clearing the input names, so the effect must have some to
    // begin with.
    ASSERT_TRUE(hasInputs) << "the test effect has inputs";
    for (bool inputs : {true, false}) {
        SCOPED_TRACE(inputs ? "with inputs" : "without inputs");
        plugin_test::RecordingUserInterface ui;
        // The recording interface is installed for one pass only. It is removed at the end, after
        // the window is reset, because ui is destroyed when the pass ends.
        MSetPluginUserInterface(&ui);
        MStringList inputNames = plugin->fInputChannelNames;
        if (!inputs)
            plugin->fInputChannelNames.Clear(false, true);
        MMultiParameter& multi = MakeBanks(3, {"Gain", "Drive"}, {{0.1f, 0.1f, 0.1f}, {0.2f, 0.4f, 0.6f}});
        MMultiParameterEditor& editor = Open();
        ASSERT_NE(editor.GetAutoGainButton(), nullptr);
        Click(editor.GetAutoGainButton());
        // Time is slept only with inputs; without them slept stays 0. Either way there is one
        // progress window with a maximum of 120, and its cursor ends at 0.
        EXPECT_EQ(ui.slept, inputs ? 3 * 40 * 100 : 0);
        ASSERT_EQ(ui.maxima.size(), 1u) << "one progress window for all banks";
        EXPECT_EQ(ui.maxima[0], 120.0);
        EXPECT_EQ(ui.cursor, 0);
        EXPECT_EQ(plugin->fOutputGainMeasurementRequested, 0) << "the measurement ends with the run";
        // The value ends at the last bank, 2 / (3 − 1) = 1.0. Drive's banks are unchanged, and
        // Gain's bank 2 holds the gain the plug-in has now.
        EXPECT_DOUBLE_EQ(multi.GetValue(), 1.0) << "the value stays at the last bank";
        EXPECT_EQ(Banks(1), (BanksFloats{0.2f, 0.4f, 0.6f})) << "the other targets keep their banks";
        EXPECT_NEAR(multi.targets[0].banks[2], plugin->GetParameter(IndexOf(*plugin, "Gain")), 1e-6);
        plugin->fInputChannelNames = inputNames;
        window.reset();
        MSetPluginUserInterface(nullptr);
    }
}

// --- The opener ------------------------------------------------------------------------------

TEST_F(MultiParameterEditorTest, OpenerMakesTogglesAndShowsTheSameWindowAgain)
{
    // The global factory in place before is saved here and restored at the end, because
    // MInstallMultiParameterEditor replaces it.
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallMultiParameterEditor();
    // Repeated clicks toggle the window. The first opens window 1, the second closes it and
    // returns null, and the third shows the same window object again instead of a new one.
    MSubEditorWindow* first = plugin->OpenMultiParameterEditor(1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetIndex(), 1);
    EXPECT_EQ(plugin->OpenMultiParameterEditor(1, true), nullptr) << "the second click closes it";
    EXPECT_EQ(plugin->OpenMultiParameterEditor(1, true), first) << "the third shows the same window";
    // The plug-in's slot for multiparameter 1 must record the window as open.
    MSubEditors::Slot* slot = plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->open, first);
    // The sub-editors are closed while the installed factory is still in place, before the old one
    // is restored.
    plugin->CloseSubEditors();
    MSetSubEditorFactory(before);
}

TEST_F(MultiParameterEditorTest, ClosingTheWindowLetsTheNextClickShowIt)
{
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallMultiParameterEditor();
    MSubEditorWindow* first = plugin->OpenMultiParameterEditor(0, true);
    ASSERT_NE(first, nullptr);
    MSubEditors::Slot* slot = plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 0);
    ASSERT_NE(slot, nullptr);
    // The user's close box: the window hides and posts its close.
    MMultiParameterEditor* editorWindow = MGetMultiParameterEditor(first);
    ASSERT_NE(editorWindow, nullptr);
    EXPECT_EQ(ToUTF8(editorWindow->GetId()), "MultiParameter_Settings_1");
    // Close hides the window, but the slot's open entry clears only after Deliver. After that, the
    // next click returns the same window.
    editorWindow->Close(0);
    Deliver();
    EXPECT_EQ(slot->open, nullptr);
    EXPECT_EQ(plugin->OpenMultiParameterEditor(0, true), first);
    plugin->CloseSubEditors();
    MSetSubEditorFactory(before);
}

TEST_F(MultiParameterEditorTest, ARandomBankKeepsTheOpenWindow)
{
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallMultiParameterEditor();
    MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f}});
    MSubEditorWindow* first = plugin->OpenMultiParameterEditor(0, true);
    MMultiParameterEditor* editorWindow = MGetMultiParameterEditor(first);
    ASSERT_NE(editorWindow, nullptr);
    // A full random of bank 1 reloads the plug-in's settings. The window must survive as the
    // slot's kept window and stay open, with the value at 1 / (4 − 1) = 1 / 3.
    editorWindow->SetRandomModifiers(MAudioEffectPluginToAudioPluginAdapter::kRandomOption);
    Click(editorWindow->GetBankButton(1, 2));
    MSubEditors::Slot* slot = plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->kept.get(), first) << "reloading the settings left the window alive";
    EXPECT_EQ(slot->open, first);
    EXPECT_NEAR(multi.GetValue(), 1.0 / 3.0, 1e-12);
    // After the reload, the skip counter is back at 0.
    EXPECT_EQ(plugin->fSkipModulationResetOnLoad, 0);
    // A state read from outside still closes the windows.
    MXMLItem state;
    state.name = "Settings";
    // The settings are stored into state and then read back from it. This load from outside must
    // release the kept window.
    XMLStoreContext write{1, &state};
    plugin->StoreSettings(write);
    XMLStoreContext read{0, &state};
    plugin->StoreSettings(read);
    EXPECT_EQ(slot->kept.get(), nullptr);
    MSetSubEditorFactory(before);
}

TEST_F(MultiParameterEditorTest, LearningAndTheLockKeepTheOpenerFromOpening)
{
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallMultiParameterEditor();
    MSubEditors::Slot* slot = nullptr;

    // A click while learning ends learning and opens nothing.
    Multi().targets.recording = true;
    EXPECT_EQ(plugin->OpenMultiParameterEditor(0, true), nullptr);
    EXPECT_FALSE(Multi().targets.recording);
    MSubEditorWindow* window = plugin->OpenMultiParameterEditor(0, true);
    ASSERT_NE(window, nullptr) << "the next click opens the window";

    // With the lock on, clicks open and close nothing.
    plugin->GetSubEditors().multiParameterSettingsLock = true;
    EXPECT_EQ(plugin->OpenMultiParameterEditor(0, true), nullptr);
    slot = plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->open, window) << "the open window stays open";
    EXPECT_EQ(plugin->OpenMultiParameterEditor(1, true), nullptr);
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 1)->kept, nullptr);
    plugin->GetSubEditors().multiParameterSettingsLock = false;
    plugin->CloseSubEditors();
    MSetSubEditorFactory(before);
}

}  // namespace
