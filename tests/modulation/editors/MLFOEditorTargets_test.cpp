// The modulator editor's target list on a real plug-in, headless, with the
// real parameter selector answered from inside its modal run: adding,
// cancelling, retargeting and deleting with the value backups written
// back, selections that name no target, stored names of missing
// parameters, typed values in the parameter's units, and the host reports
// of the published target values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/MCaptionButton.h"
#include "gui/controls/MControlValue.h"
#include "plugin/MAutomationAdapter.h"
#include "values/MStorable.h"
#include "tests/modulation/editors/LFOEditorTestSupport.h"

namespace {

using lfo_editor_test::LFOEditorTest;

class LFOEditorTargetsTest : public LFOEditorTest {
protected:
    MTargetListPanel& Panel() { return window->GetTargets(); }
    std::string ID(const char* id) { return ToUTF8(plugin->GetParameterID(IndexOf(*plugin, id))); }
};

// Each case starts again from two targets, {Drive, Mix}, and adds Gain after the chosen row, so
// the expected order and the new row follow from the selection alone.
TEST_F(LFOEditorTargetsTest, AddingInsertsAfterTheSelectedTargetAndSelectsIt)
{
    struct Case {
        int32_t selected;
        std::vector<const char*> after;
        int32_t newRow;
    };
    // Selecting row 0 puts Gain between the two and selects row 1. Selecting row 1 appends Gain
    // and selects row 2.
    const Case cases[] = {
        {0, {"Drive", "Gain", "Mix"}, 1},
        {1, {"Drive", "Mix", "Gain"}, 2},
    };
    for (const Case& c : cases) {
        // The targets are reset on each pass because the previous case left three, and Open builds
        // a new window from them.
        SetTargets(0, {"Drive", "Mix"});
        Open();
        Panel().SetSelectedTarget(c.selected);
        // ChooseDuring answers the modal parameter selector with "Gain" while OnAddClick runs. Its
        // result, expected true here, tells whether the selector actually came up.
        EXPECT_TRUE(ChooseDuring("Gain", [&] { Panel().OnAddClick(nullptr); }));
        std::vector<std::string> expected;
        for (const char* id : c.after)
            expected.push_back(ID(id));
        EXPECT_EQ(TargetNames(), expected) << c.selected;
        EXPECT_EQ(Panel().GetSelectedTarget(), c.newRow);
        // The panel's selection, the list's row count and the list's current row must all agree
        // with the model after the insert.
        EXPECT_EQ(Panel().GetList()->GetItemCount(), 3);
        EXPECT_EQ(Panel().GetList()->GetCurrentIndex(), c.newRow);
        const MLFOParameter& added = Modulator().targets[c.newRow];
        // A new target starts in interval range mode. Its backup holds Gain's value at the moment
        // it was added, which is what later gets written back.
        EXPECT_EQ(added.rangeMode, uint32_t(RangeInterval));
        EXPECT_NEAR(added.valueBackup, plugin->GetParameter(IndexOf(*plugin, "Gain")), 1e-12);
    }
}

TEST_F(LFOEditorTargetsTest, ACancelledChoiceChangesNothing)
{
    SetTargets(0, {"Drive", "Mix"});
    Open();
    // Passing nullptr cancels the selector. Both the add path and the retarget path are tried, and
    // the list stays exactly {Drive, Mix}.
    EXPECT_TRUE(ChooseDuring(nullptr, [&] { Panel().OnAddClick(nullptr); }));
    EXPECT_TRUE(ChooseDuring(nullptr, [&] { Panel().OnSelectParameter(nullptr); }));
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{ID("Drive"), ID("Mix")}));
}

TEST_F(LFOEditorTargetsTest, RetargetingOrDeletingWhileEnabledGivesTheOldParameterItsBackup)
{
    struct Case {
        bool enabled;
        bool deleting;
        double driveAfter;
    };
    // Drive was 0.3 before the modulation moved it to 0.9.
    const Case cases[] = {{true, false, 0.3}, {false, false, 0.9}, {true, true, 0.3}, {false, true, 0.9}};
    const int32_t drive = IndexOf(*plugin, "Drive");
    for (const Case& c : cases) {
        // The order matters here. The targets are set while Drive is at 0.3, so its backup is 0.3,
        // and only then is Drive moved to 0.9, as the modulation would move it.
        plugin->SetParameter(drive, 0, 0.3);
        SetTargets(0, {"Mix", "Drive"});
        plugin->SetParameter(drive, 0, 0.9);
        // The enabled flag is the case variable: with an enabled modulator the old parameter
        // should get 0.3 back, and with a disabled one it should stay at 0.9.
        Modulator().SetEnabledValue(c.enabled);
        Open();
        Panel().SetSelectedTarget(1);
        // Refresh makes the panel's controls show row 1 before it is retargeted or deleted.
        Panel().Refresh();
        if (c.deleting)
            Panel().OnDeleteClick(nullptr);
        else
            EXPECT_TRUE(ChooseDuring("Gain", [&] { Panel().OnSelectParameter(nullptr); }));
        EXPECT_NEAR(plugin->GetParameter(drive), c.driveAfter, 1e-9) << c.enabled << c.deleting;
        // The edit may switch the modulator off for a while, but its enabled state must match the
        // case afterwards.
        EXPECT_EQ(Modulator().IsEnabled(), c.enabled) << "the switch comes back";
        const std::vector<std::string> expected =
            c.deleting ? std::vector<std::string>{ID("Mix")} : std::vector<std::string>{ID("Mix"), ID("Gain")};
        EXPECT_EQ(TargetNames(), expected);
    }
}

TEST_F(LFOEditorTargetsTest, DeletingKeepsTheFirstObjectAndMovesTheSelectionInside)
{
    struct Case {
        int32_t selected;
        std::vector<const char*> after;
        int32_t selectedAfter;
    };
    const Case cases[] = {
        {0, {"Mix", "Gain"}, 0},   // the second target moves into the first object
        {1, {"Drive", "Gain"}, 1}, // the one after takes the place
        {2, {"Drive", "Mix"}, 1},  // the new last one
    };
    for (const Case& c : cases) {
        SetTargets(0, {"Drive", "Mix", "Gain"});
        MLFOParameter* first = &Modulator().targets[0];
        Open();
        Panel().SetSelectedTarget(c.selected);
        Panel().OnDeleteClick(nullptr);
        std::vector<std::string> expected;
        for (const char* id : c.after)
            expected.push_back(ID(id));
        EXPECT_EQ(TargetNames(), expected) << c.selected;
        EXPECT_EQ(&Modulator().targets[0], first) << c.selected;
        // The selection stays on the same index unless that index is now past the end, which
        // happens when the last of the three is deleted.
        EXPECT_EQ(Panel().GetSelectedTarget(), c.selectedAfter) << c.selected;
        EXPECT_EQ(Panel().GetList()->GetItemCount(), 2);
    }
}

TEST_F(LFOEditorTargetsTest, TheOnlyTargetIsNeverDeleted)
{
    SetTargets(0, {"Drive"});
    MLFOEditor& editor = Open();
    // The editor is shown before the click because the refusal runs a message box over it.
    gui->system.Show(&editor);
    Panel().OnDeleteClick(nullptr); // the message box runs and closes
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{ID("Drive")}));
}

TEST_F(LFOEditorTargetsTest, ASelectionThatNamesNoTargetEditsNothingOutsideTheList)
{
    SetTargets(0, {"Drive", "Mix"});
    Open();
    Panel().SetSelectedTarget(1);
    Panel().Refresh();
    // The list reports no selection: the settings stay on target 1.
    Panel().GetList()->ClearItems();
    // With the list emptied, the selection handler has no row to report, and the panel keeps
    // target 1.
    Panel().OnListSelection(nullptr);
    EXPECT_EQ(Panel().GetSelectedTarget(), 1);
    // Whatever the index, every path edits a target of the list.
    for (int32_t stray : {-5, 2, 40}) {
        Panel().SetSelectedTarget(stray);
        // Control 0 is the target's value, and control 1 is its maximum value.
        MControlValue* value = Panel().GetValueControl(0);
        value->GetValue()->SetFromUserText(MString("0.25"));
        Panel().OnRangeValueChanged(nullptr);
        EXPECT_EQ(Panel().SelectedRow(), stray < 0 ? 0 : 1) << stray;
    }
    EXPECT_EQ(Modulator().targets.GetCount(), 2);
}

TEST_F(LFOEditorTargetsTest, AModulatorWithoutTargetsOpensWithTheTargetSettingsOff)
{
    // All targets are removed before the window opens, so the panel is built for an empty list.
    TruncateTargets(Modulator().targets.list, 0, false);
    Open();
    EXPECT_EQ(Panel().GetList()->GetItemCount(), 0);
    EXPECT_FALSE(Panel().GetParameterButton()->IsEnabled());
    EXPECT_FALSE(Panel().GetValueControl(0)->IsEnabled());
    // With no target, the range handler and the shape handler must both return without touching
    // anything. The cancelled add must leave the count at zero.
    Panel().OnRangeValueChanged(nullptr);
    Panel().OnShapeClick(nullptr);
    EXPECT_TRUE(ChooseDuring(nullptr, [&] { Panel().OnAddClick(nullptr); }));
    EXPECT_EQ(Modulator().targets.GetCount(), 0);
    // A target chosen now becomes the first.
    EXPECT_TRUE(ChooseDuring("Drive", [&] { Panel().OnAddClick(nullptr); }));
    EXPECT_EQ(TargetNames(), (std::vector<std::string>{ID("Drive")}));
    EXPECT_TRUE(Panel().GetParameterButton()->IsEnabled());
}

TEST_F(LFOEditorTargetsTest, ATargetWhoseParameterIsGoneShowsItsStoredName)
{
    SetTargets(0, {"Drive", "Mix"});
    MLFOParameter& gone = Modulator().targets[1];
    // An index past the parameter count names no plug-in parameter. The list must then show the
    // stored name instead of looking one up.
    gone.parameterIndex = plugin->GetParameterCount() + 7;
    gone.parameterName = MString("Old - Parameter");
    MLFOParameter& unnamed = Modulator().targets[0];
    // This target has an out-of-range index and an empty stored name, so its row is expected to be
    // empty text.
    unnamed.parameterIndex = plugin->GetParameterCount() + 3;
    unnamed.parameterName = MString();
    Open();
    EXPECT_EQ(ToUTF8(Panel().GetList()->GetItem(1)->text), "Old - Parameter");
    EXPECT_EQ(ToUTF8(Panel().GetList()->GetItem(0)->text), "") << "no lookup outside the parameters";
    Panel().SetSelectedTarget(1);
    Panel().Refresh();
    // The parameter button's caption uses the same stored name as the list row.
    EXPECT_EQ(ToUTF8(Panel().GetParameterButton()->GetContent().GetText()), "Old - Parameter");
}

TEST_F(LFOEditorTargetsTest, TypedValuesAreReadInTheTargetParametersUnits)
{
    SetTargets(0, {"Gain"}); // -24 .. 24 dB
    Open();
    MControlValue* value = Panel().GetValueControl(0);
    MControlValue* maxValue = Panel().GetValueControl(1);
    struct Case {
        MControlValue* control;
        const char* typed;
        double stored;
    };
    // Gain spans -24 to 24 dB, so 12 dB maps to (12+24)/48 = 0.75 and -24 dB maps to 0.0. The
    // typed 100 and -90 lie outside that span and are clamped to 1.0 and 0.0.
    const Case cases[] = {{value, "12", 0.75}, {maxValue, "-24", 0.0}, {value, "100", 1.0}, {maxValue, "-90", 0.0}};
    const int32_t gain = IndexOf(*plugin, "Gain");
    for (const Case& c : cases) {
        c.control->GetValue()->SetFromUserText(MString(c.typed));
        const MLFOParameter& target = Modulator().targets[0];
        // The value control writes valueRecord and the maximum control writes maxValueRecord, so
        // the check reads whichever record the typed control owns.
        const double stored = c.control == value ? target.valueRecord.value : target.maxValueRecord.value;
        EXPECT_NEAR(stored, c.stored, 1e-9) << c.typed;
        // The text shown afterwards must be the plug-in's own name for the stored 0..1 value, so
        // what is displayed and what is stored agree.
        EXPECT_EQ(ToUTF8(c.control->GetValue()->GetDisplayText()),
                  ToUTF8(plugin->GetParameterValueNameFrom01(gain, c.stored)));
    }
}

TEST_F(LFOEditorTargetsTest, TargetValuesReachTheHostOnlyForTheFirstFourTargets)
{
    SetTargets(0, {"Drive", "Mix", "Gain", "Steps", "Cutoff"});
    Open();
    // Each row in turn is selected and its value is stepped once. The automation log is cleared
    // first, so only this step counts. Rows 0 to 3 must report to the host and row 4 must not.
    for (int32_t row = 0; row < 5; ++row) {
        Panel().SetSelectedTarget(row);
        Panel().Refresh();
        adapter.automation.clear();
        MControlValue* control = Panel().GetValueControl(0);
        control->StepValue(1);
        Deliver();
        EXPECT_EQ(!adapter.automation.empty(), row <= 3) << row;
    }
}

TEST_F(LFOEditorTargetsTest, TheShapeWindowSwitchesTheSelectedTargetsShapeAndRebuildsItsCurve)
{
    SetTargets(0, {"Drive", "Mix"});
    MLFOEditor& editor = Open();
    gui->system.Show(&editor);
    Panel().SetSelectedTarget(1);
    Panel().Refresh();
    MLFOParameter& target = Modulator().targets[1];
    // Point 1 is edited directly on the model, as the graph does. The curve's value at 1.0 must
    // then read 0.5, both while the window is open and after it closes.
    target.shape.points[1]->y = 0.5; // edited in place by the window's graph
    bool seen = false;
    double curveWhileOpen = -1;
    // The script runs inside the modal loop started by the shape button's click, and it picks the
    // shape window out of the open windows by its id.
    gui_test::DuringModalRun script([&] {
        for (MControl* open : MWindows::Get()->GetWindows()) {
            if (ToUTF8(open->GetId()) != "Modulator_TransformationShape")
                continue;
            seen = true;
            ASSERT_GT(open->GetCaptionButtonCount(), 0);
            // The last caption button of the shape window must be the switch bound to the selected
            // target's shapeEnabled.
            MCaptionButton* enable = open->GetCaptionButton(open->GetCaptionButtonCount() - 1);
            EXPECT_EQ(enable->GetBinding(), &target.shapeEnabled);
            enable->Click(open, true);
            // An edit reaches the curve while the window is still open.
            open->OnChange.Fire(MOnNotifyParams(nullptr, open));
            curveWhileOpen = target.shapeCurve.GetValueAt(1.0);
            open->Close(1);
            return;
        }
    });
    Click(Panel().GetShapeButton());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(target.shapeEnabled);
    EXPECT_FALSE(Modulator().targets[0].shapeEnabled) << "only the selected target";
    EXPECT_NEAR(curveWhileOpen, 0.5, 1e-9);
    EXPECT_NEAR(target.shapeCurve.GetValueAt(1.0), 0.5, 1e-9);
}

}  // namespace
