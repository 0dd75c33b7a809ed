// The table-driven page builder on a real modulator's records, headless:
// the control each row makes in each editor mode, the value's unit text and
// reset value, the window's value-control list, spans, help, the bound
// flags and selections, and the host report of a changed control.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/MEvent.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindow.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "modulation/MLFO.h"
#include "modulation/editors/MControlAutomation.h"
#include "modulation/editors/MPageBuilder.h"
#include "plugin/MAutomationAdapter.h"
#include "values/MValueList.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

// Stands in for the page's owner: it hands the builder a stored editor mode and keeps, in order,
// every control the builder passes to AppendValueControl, so a test can compare that list with the
// controls it expects; it gives no automation owner.
class PageBuilderOwner : public MPageOwner {
public:
    int32_t GetPageEditorMode() const override { return mode; }
    void AppendValueControl(MControl* control) override { listed.push_back(control); }
    MEventTarget* GetAutomationOwner() override { return nullptr; }

    // Per the mode table below, 0 makes trackers, 1 knobs and 2 value buttons; the tests set it
    // before each builder is made.
    int32_t mode = 2;
    // Cleared by the tests before each new builder, so it holds only the controls of the case at
    // hand.
    std::vector<MControl*> listed;
};

class PageBuilderTest : public modulation_editor_test::PluginWindowTest<MWindow> {
protected:
    // One modulator is enough: Modulator() reads modulators[0] only.
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = 1;
        return configuration;
    }
    void SetUp() override
    {
        PluginWindowTest::SetUp();
        // A fresh window per test; the looping tests remake it per case so children and layouts
        // left by one case are not counted in the next.
        window = std::make_unique<MWindow>(nullptr, MString("PageBuilderTest"), MString("Page"), 0);
    }
    MLFO& Modulator() { return *EngineOf(*plugin).modulators[0]; }
    // Returns a reference into the modulator's own records, so a value written here is the one the
    // built control edits, and the other way round.
    MPluginParameterInfo& Record(MLFORecord record) { return Modulator().records[record]; }

    PageBuilderOwner owner;
};

TEST_F(PageBuilderTest, ValueRowsMakeTheEditorModesControlWithItsLabel)
{
    struct Case {
        int32_t storedMode;
        const char* kind;
        bool label;
    };
    // A stored mode outside 0..2 builds value buttons.
    const Case cases[] = {{0, "tracker", true}, {1, "knob", false}, {2, "button", true},
                          {-1, "button", true}, {3, "button", true}, {77, "button", true}};
    // Each case builds into a new window with an emptied list, so the label search and the list
    // check see only this case's row.
    for (const Case& c : cases) {
        window = std::make_unique<MWindow>(nullptr, MString("PageBuilderTest"), MString("Page"), 0);
        owner.mode = c.storedMode;
        owner.listed.clear();
        MPageBuilder page(owner, *window);
        page.Grid(4);
        MControl* control = page.Append(MPageRow::Value("Attack", "Attack", Record(FollowerAttack), MPageUnit::TimeMS));
        ASSERT_NE(control, nullptr) << c.storedMode;
        // The casts are tried in this order and the first match names the kind; a control of none
        // of the three classes is "other" and fails the case.
        const std::string kind = dynamic_cast<MKnob*>(control)          ? "knob"
                                 : dynamic_cast<MTracker*>(control)     ? "tracker"
                                 : dynamic_cast<MValueButton*>(control) ? "button"
                                                                        : "other";
        EXPECT_EQ(kind, c.kind) << c.storedMode;
        // The label is found as a window child whose id is the row's id with "Label" appended; in
        // knob mode (1) no such child is expected.
        bool hasLabel = false;
        for (int32_t i = 0; i < window->GetChildCount(); ++i)
            hasLabel = hasLabel || ToUTF8(window->GetChild(i)->GetId()) == "AttackLabel";
        EXPECT_EQ(hasLabel, c.label) << c.storedMode;
        // Every mode lists the value control itself, exactly once.
        EXPECT_EQ(owner.listed, std::vector<MControl*>{control}) << c.storedMode;
    }
}

TEST_F(PageBuilderTest, EachUnitShowsTheRecordsValueAndResetsToTheDefault)
{
    struct Case {
        MLFORecord record;
        MPageUnit unit;
        double value;
        const char* text;
        double rowDefault; // NaN: the record's default
        double reset;
    };
    // Worked rows: 0.25 in TimeMS shows 0.25 x 1000 = 250 ms; 0.5 in Volume shows 20 log10(0.5) =
    // -6.02 dB; 0.25 in Degrees shows 0.25 x 360 = 90 degrees; 3.0 in FrequencyLog shows 10^3 =
    // 1000 Hz. An empty text leaves the display unchecked.
    const Case cases[] = {
        {FollowerAttack, MPageUnit::TimeMS, 0.25, "250 ms", NAN, 0.01},
        {FollowerLFOModulation, MPageUnit::Percents, 0.5, "50.0%", NAN, 0.0},
        {FollowerThreshold, MPageUnit::Volume, 0.5, "-6.02 dB", NAN, 0.025},
        {FollowerPhase, MPageUnit::Degrees, 0.25, "90\xC2\xB0 (25.0%)", NAN, 0.75},
        {FollowerLevelMin, MPageUnit::Number, -12.5, "-12.50 dB", NAN, -50.0},
        {FollowerBandpassMin, MPageUnit::FrequencyLog, 3.0, "1000 Hz", NAN, 1.3010299956639813},
        {LFOFrequency, MPageUnit::Frequency, 0.5, "", 0.1, 0.1},
        {PitchShiftOctaves, MPageUnit::Integer, 3, "+3", NAN, 0},
        {RandomSpeed, MPageUnit::Number, 2.0, "", 1.5, 1.5},
    };
    // One builder takes all nine rows in turn, so each row is appended after the ones before it.
    MPageBuilder page(owner, *window);
    for (const Case& c : cases) {
        MPluginParameterInfo& record = Record(c.record);
        // Integer rows are held in record.integer.value, every other unit in record.value; the
        // reset is read back from the same field below.
        if (c.unit == MPageUnit::Integer)
            record.integer.value = static_cast<int32_t>(c.value);
        else
            record.value = c.value;
        MPageRow row = MPageRow::Value("Row", "Row", record, c.unit);
        // A row's own Default replaces the record's, as LFOFrequency resetting to the row's 0.1.
        if (!std::isnan(c.rowDefault))
            row.Default(c.rowDefault);
        auto* control = dynamic_cast<MControlValue*>(page.Append(row));
        ASSERT_NE(control, nullptr) << ToUTF8(record.name);
        if (*c.text) {
            EXPECT_EQ(ToUTF8(control->GetValue()->GetDisplayText()), c.text) << ToUTF8(record.name);
        }
        control->SetValueToDefault();
        const double now = c.unit == MPageUnit::Integer ? record.integer.value : record.value;
        EXPECT_NEAR(now, c.reset, 1e-12) << ToUTF8(record.name);
    }
}

TEST_F(PageBuilderTest, AScaleWrapperMovesTheControlOnTheSquareOfThePosition)
{
    MPageBuilder page(owner, *window);
    MPluginParameterInfo& record = Record(FollowerRelease); // 0 .. 1 s
    auto* square = dynamic_cast<MControlValue*>(
        page.Append(MPageRow::Value("Release", "Release", record, MPageUnit::TimeMS, MPageScale::Square)));
    ASSERT_NE(square, nullptr);
    // The square scale maps position 0.5 to 0.5^2 = 0.25 of the 0..1 range, so the record holds
    // 0.25.
    square->SetNormalizedValue(false, 0.5);
    EXPECT_NEAR(record.value, 0.25, 1e-9);
    MPluginParameterInfo& q = Record(FollowerBandpassQ); // 0.05 .. 10
    auto* fourth = dynamic_cast<MControlValue*>(
        page.Append(MPageRow::Value("Q", "Q", q, MPageUnit::Number, MPageScale::FourthPower)));
    ASSERT_NE(fourth, nullptr);
    // Fourth power: 0.5^4 = 0.0625 of the width 9.95 above 0.05, i.e. 0.05 + 0.621875 = 0.671875.
    fourth->SetNormalizedValue(false, 0.5);
    EXPECT_NEAR(q.value, 0.05 + 0.0625 * 9.95, 1e-9);
}

TEST_F(PageBuilderTest, SpansHelpRatiosAndTheListFollowTheRow)
{
    for (int32_t mode : {0, 1, 2}) {
        window = std::make_unique<MWindow>(nullptr, MString("PageBuilderTest"), MString("Page"), 0);
        owner.mode = mode;
        owner.listed.clear();
        MPageBuilder page(owner, *window);
        // Knob mode gets six columns, the other modes four.
        page.Grid(mode == 1 ? 6 : 4);
        MControl* made[3] = {};
        // The three rows try one flag each: a span kept outside knob mode with help, a row kept
        // off the value list, and a check with no horizontal ratio.
        const MPageRow rows[] = {
            MPageRow::Value("LFOAmount", "LFO modulation", Record(FollowerLFOModulation), MPageUnit::Percents)
                .SpanOutsideKnobs(3)
                .Help("<name>LFO modulation</name> mixes the oscillator in."),
            MPageRow::Value("Hidden", "Hidden", Record(FollowerHold), MPageUnit::TimeMS).With(MPageRow::kNotListed),
            MPageRow::Check("Maximize", "Maximize", Modulator().maximize).With(MPageRow::kNoHorizontalRatio),
        };
        // Append of an array fills made in row order, so made[0] is the LFOAmount control and
        // made[2] the check.
        page.Append(rows, made);
        const int32_t expectedSpan = mode == 1 ? 2 : 3; // a knob spans 2 by itself
        EXPECT_EQ(made[0]->GetColumnSpan(), expectedSpan) << mode;
        EXPECT_EQ(ToUTF8(made[0]->GetHelp()), "<name>LFO modulation</name> mixes the oscillator in.");
        // Only the first row is listed: Hidden carries kNotListed, and a check is not handed to
        // the list.
        EXPECT_EQ(owner.listed, std::vector<MControl*>{made[0]}) << mode;
        // kNoHorizontalRatio leaves the check's horizontal layout ratio at 0.
        EXPECT_EQ(made[2]->GetLayoutRatio().x, 0);
    }
}

TEST_F(PageBuilderTest, ChecksAndSelectorsWriteTheFieldsTheyAreBoundTo)
{
    MLFO& modulator = Modulator();
    // Known starting values: the check must flip false to true, and the selector must open on item
    // 3.
    modulator.maximize = false;
    modulator.phaseSyncGroup = 3;
    MPageBuilder page(owner, *window);
    // Five names give five items; the stored group 3 selects the fourth, "3".
    static const char* const kGroups[] = {"Disabled", "1", "2", "3", "4"};
    auto* check = dynamic_cast<MCheckBox*>(page.Append(MPageRow::Check("Maximize", "Maximize", modulator.maximize)));
    auto* selector = dynamic_cast<MSelector*>(
        page.Append(MPageRow::Selector("PhaseSyncGroup", "Sync group", modulator.phaseSyncGroup, kGroups, 5)));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetItemCount(), 5);
    EXPECT_EQ(selector->GetSelection(), 3);
    // Toggling the box writes straight into modulator.maximize.
    check->Toggle();
    EXPECT_TRUE(modulator.maximize);
    static const char* const kNames[] = {"A", "B", "C"};
    // 7 lies outside the three names' indices 0..2.
    int32_t index = 7;
    auto* switcher = dynamic_cast<MSwitcher*>(page.Append(MPageRow::Switcher(
        "Mode", "Mode", new MValueTextArrayList(MValueBinding<int32_t>::Variable(index), kNames, 3))));
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(index, 2); // the value clamps what it edits when it is made
    // None of the check, the selector or the switcher is put on the owner's value list.
    EXPECT_TRUE(owner.listed.empty());
}

TEST_F(PageBuilderTest, RowsAfterAGapStartALayoutOfTheirOwn)
{
    MPageBuilder page(owner, *window);
    page.Gap();
    MControl* check = page.Append(MPageRow::Check("Maximize", "Maximize", Modulator().maximize));
    page.Gap();
    MControl* value = page.Append(MPageRow::Value("Hold", "Hold", Record(FollowerHold), MPageUnit::TimeMS));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(value, nullptr);
    // gap, top band, gap, grid
    ASSERT_EQ(window->GetLayoutCount(), 4);
    // Layout 1 is the band the check lands in after the first gap.
    EXPECT_NE(dynamic_cast<MLayoutTop*>(window->GetLayout(1)), nullptr);
    auto* grid = dynamic_cast<MLayoutGrid*>(window->GetLayout(3));
    ASSERT_NE(grid, nullptr);
    // With no Grid call, the value row after the second gap gets a grid of two columns.
    EXPECT_EQ(grid->GetColumns(), 2);
}

TEST_F(PageBuilderTest, APageIsTheNextTabOfTheModeContainer)
{
    auto* modes = new MContainerWithTabSet(window.get(), MString("LFOMode"), false, true);
    MContainer* normal = MPageBuilder::CreatePage(*modes, "Normal", "Normal", "<name>Normal</name> help");
    // A page may be made without help text.
    MContainer* follower = MPageBuilder::CreatePage(*modes, "Follower", "Follower", nullptr);
    // Each CreatePage adds one tab, so two calls give two.
    EXPECT_EQ(modes->GetTabSet()->GetTabCount(), 2);
    EXPECT_EQ(normal->GetParent(), modes->GetPageContainer());
    EXPECT_EQ(ToUTF8(follower->GetId()), "Follower");
    EXPECT_EQ(ToUTF8(normal->GetHelp()), "<name>Normal</name> help");
}

TEST_F(PageBuilderTest, ABoundRecordReportsItsHostParameterAfterEachChange)
{
    MPluginParameterInfo& record = Record(FollowerAttack);
    // The record's parameter must be the adapter that publishes it to the host, or the binding
    // below cannot be compared.
    auto* published = dynamic_cast<MAutomationAdapter*>(record.parameter);
    ASSERT_NE(published, nullptr) << "the modulator's records are published";
    MPageBuilder page(owner, *window);
    auto* control = dynamic_cast<MControlValue*>(
        page.Append(MPageRow::Value("Attack", "Attack", record, MPageUnit::TimeMS)));
    auto* unbound = dynamic_cast<MControlValue*>(page.Append(
        MPageRow::Value("Release", "Release", Record(FollowerRelease), MPageUnit::TimeMS).With(MPageRow::kNoAutomation)));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetControlAutomation(control), published);
    EXPECT_EQ(GetControlAutomation(unbound), nullptr);
    // Emptied first so that only the step below is counted.
    adapter.automation.clear();
    control->StepValue(1);
    // The host report is sent only when queued events are processed, so the count is read after
    // this call.
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_EQ(adapter.automation.size(), 1u);
    // The report names the host index where the adapter's parameters begin.
    EXPECT_EQ(adapter.automation[0].index, published->fFirstIndex);
    adapter.automation.clear();
    unbound->StepValue(1);
    MGetGlobalEventProcessor()->ProcessEvents();
    // A change to a control without automation reaches the host not at all.
    EXPECT_TRUE(adapter.automation.empty());
}

}  // namespace
