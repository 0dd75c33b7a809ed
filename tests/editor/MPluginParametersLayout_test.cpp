// The parameter panel laid out from an effect's declarations: which panel
// shows what, the reordering by shifts, rows of groups, caption switches,
// grids and spans, tabs, the advanced window and its button, the split
// containers, and what the user's actions on the generated pieces tell the
// effect; then the whole panel in the three editor modes as a control tree
// and as a picture.

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "editor/parameters/MPluginParameters.h"
#include "gui/MCaptionButton.h"
#include "gui/MDocumentation.h"
#include "io/MMemoryStream.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "values/MStorable.h"
#include "tests/editor/ParameterLayoutTestEffect.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/GoldenText.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using namespace layout_test;

// Indices received by the action callback. The list is global across tests, so SetUp clears it
// before each one.
std::vector<int32_t> gLayoutActions;

// Passed to DeclareLayoutEffect as the action of the effect's action declarations; it records the
// index it is called with.
void LayoutAction(int32_t index)
{
    gLayoutActions.push_back(index);
}

// The indices the panel's change event reports.
struct LayoutChangeListener : MEventTarget {
    // Records the declaration index of each change event the panel fires, in order.
    void On(MOnPluginParameterChangeParams* params) { heard.push_back(params->index); }
    std::vector<int32_t> heard;
};

// Depth-first, pre-order search that includes the root and returns the first control with that id;
// a null root gives null.
MControl* LayoutFind(MControl* root, const std::string& id)
{
    if (!root)
        return nullptr;
    if (ToUTF8(root->GetId()) == id)
        return root;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (MControl* found = LayoutFind(root->GetChild(i), id))
            return found;
    return nullptr;
}

std::string LayoutClassName(const MControl* control)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free below. When demangling
    // fails, the raw type name from typeid is used.
    char* name = abi::__cxa_demangle(typeid(*control).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(*control).name();
    std::free(name);
    return text;
}

// One line per control: class, id, place and size, and its state.
void LayoutDump(const MControl* control, int depth, std::ostringstream& out)
{
    // Writes the class, the id in quotes, the position as x,y and the size as widthxheight, for
    // example `MKnob "gain" 4,20 40x48`. Flags and caption buttons follow.
    out << std::string(2 * depth, ' ') << LayoutClassName(control) << " \"" << ToUTF8(control->GetId()) << "\" "
        << control->GetPosition().x << "," << control->GetPosition().y << " " << control->GetSize().x << "x"
        << control->GetSize().y;
    if (!control->IsVisible())
        out << " hidden";
    if (!control->IsEnabled())
        out << " disabled";
    if (control->IsCollapsed())
        out << " collapsed";
    // Caption button names are listed in brackets, separated by spaces, in their index order.
    if (control->GetCaptionButtonCount() > 0) {
        out << " [";
        for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i)
            out << (i ? " " : "") << ToUTF8(control->GetCaptionButton(i)->GetName());
        out << "]";
    }
    out << "\n";
    // Children follow their parent, indented two more spaces per level, so the text shows the
    // whole tree.
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        LayoutDump(control->GetChild(i), depth + 1, out);
}

// The expected text lives in KESTRUNE_TEST_DATA/golden/<name>.txt, next to the picture of the same
// name.
void ExpectTreeMatchesGolden(const MControl& root, const std::string& name)
{
    std::ostringstream out;
    LayoutDump(&root, 0, out);
    test_golden::ExpectMatchesGoldenText(out.str(), std::string(KESTRUNE_TEST_DATA) + "/golden/" + name + ".txt");
}

// Each test runs on the layout effect's declarations in host. Attach builds a new panel over them,
// so a test can change a declaration and attach again.
class PluginParametersLayoutTest : public ::testing::Test {
protected:
    // gui, host and filterOn are members initialized before this body runs. This way the effect
    // can be declared with filterOn as the Filter group's enable byte, which the enable switch
    // writes later.
    PluginParametersLayoutTest() { DeclareLayoutEffect(host, filterOn, &LayoutAction); }
    void SetUp() override { gLayoutActions.clear(); }

    // A panel that is its own window, attached in the given editor mode.
    MPluginParameters& Attach(int32_t mode = 2, bool scroller = false)
    {
        // The description keeps a pointer to editorMode, so the mode must stay a fixture member
        // that outlives the panel.
        editorMode = mode;
        host.Description().editorMode = &editorMode;
        // Assigning destroys the previous panel, if any, once the new one exists; the new one's
        // controls are only built by SetPlugin.
        panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true, scroller);
        panel->SetPlugin(&host);
        return *panel;
    }
    MControl* Find(const std::string& id) const { return LayoutFind(panel.get(), id); }
    // The advanced panel is searched on its own because Find walks only the main panel's tree.
    MControl* FindAdvanced(const std::string& id) const { return LayoutFind(panel->GetAdvancedPanel(), id); }

    gui_test::TestWindows gui;
    LayoutTestHost host{kLayoutCount};
    // Starts at 1: the Filter group is switched on.
    uint8_t filterOn = 1;
    int32_t editorMode = 2;
    std::unique_ptr<MPluginParameters> panel;
};

// The main and advanced flags choose where Gain appears: main only, both, advanced only, and
// neither, which behaves like both. The hidden flag removes it from both panels.
TEST_F(PluginParametersLayoutTest, MainAndAdvancedFlagsChooseThePanel)
{
    struct Case {
        bool main, advanced, hidden;
        bool inMain, inAdvanced;
    };
    const Case cases[] = {
        {true, false, false, true, false},
        {true, true, false, true, true},
        {false, true, false, false, true},
        {false, false, false, true, true},
        {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.main << " advanced " << c.advanced << " hidden " << c.hidden);
        Info& gain = host[kGain];
        gain.SetFlag(Info::FlagMainPanel, c.main);
        gain.SetFlag(Info::FlagAdvanced, c.advanced);
        gain.SetFlag(Info::FlagHidden, c.hidden);
        Attach();
        ASSERT_NE(panel->GetAdvancedPanel(), nullptr); // Drive is advanced only
        EXPECT_EQ(panel->GetParameterControl(kGain) != nullptr, c.inMain);
        EXPECT_EQ(panel->GetAdvancedPanel()->GetParameterControl(kGain) != nullptr, c.inAdvanced);
        // Each declaration keeps pointers to its controls in both panels; these are null where no
        // control was made.
        EXPECT_EQ(gain.panel.mainControl, panel->GetParameterControl(kGain));
        EXPECT_EQ(gain.panel.advancedControl, panel->GetAdvancedPanel()->GetParameterControl(kGain));
        panel.reset();
        // A panel that goes leaves no pointer to its controls behind.
        EXPECT_EQ(gain.panel.mainControl, nullptr);
        EXPECT_EQ(gain.panel.advancedControl, nullptr);
    }
}

// Mix is no longer advanced and Drive is hidden, so no advanced control is made. Drive's advanced
// flag alone still makes the advanced panel and the button that opens it.
TEST_F(PluginParametersLayoutTest, AHiddenAdvancedDeclarationStillMakesTheWindowAndItsButton)
{
    host[kMix].SetFlag(Info::FlagAdvanced, false);
    host[kDrive].SetFlag(Info::FlagHidden, true);
    Attach();
    ASSERT_NE(panel->GetAdvancedPanel(), nullptr);
    EXPECT_NE(Find("AdvancedButton"), nullptr);
    EXPECT_EQ(panel->GetAdvancedPanel()->GetParameterControl(kDrive), nullptr);
    EXPECT_EQ(ToUTF8(panel->GetAdvancedPanel()->GetId()), "LayoutTestAdvanced");
    EXPECT_TRUE(panel->GetAdvancedPanel()->IsAdvancedRole());
    EXPECT_EQ(panel->GetAdvancedPanel()->GetOwnerPanel(), panel.get());

    // Once Drive is not advanced either, no declaration is advanced, so neither the panel nor its
    // button exist.
    host[kDrive].SetFlag(Info::FlagAdvanced, false);
    Attach();
    EXPECT_EQ(panel->GetAdvancedPanel(), nullptr);
    EXPECT_EQ(Find("AdvancedButton"), nullptr);
}

// Five action buttons: each is named by its place in the reordered list.
TEST(PluginParametersShift, ShiftsMoveDeclarationsOnceAndAreClamped)
{
    struct Case {
        const char* what;
        std::vector<int32_t> shifts;
        std::vector<int32_t> order; // parameter index at each place
    };
    // Declarations are walked place by place, and a shift moves one within the bounds 0 to 4. For
    // the third row, place 0 holds 0 with +2, giving 1,2,0,3,4. Declaration 1, which slid into
    // place 0, has +1, giving 2,1,0,3,4. Declaration 0 is not moved again when reached.
    const std::vector<Case> cases = {
        {"no shifts", {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"+2 moves two places later", {2, 0, 0, 0, 0}, {1, 2, 0, 3, 4}},
        {"the one that slid in is walked", {2, 1, 0, 0, 0}, {2, 1, 0, 3, 4}},
        {"past the end is the last place", {10, 0, 0, 0, 0}, {1, 2, 3, 4, 0}},
        {"before the start is the first place", {0, 0, -5, 0, 0}, {2, 0, 1, 3, 4}},
        {"moves left in turn", {0, -1, -1, 0, 0}, {1, 2, 0, 3, 4}},
        {"a moved declaration is not moved again", {1, 0, 0, 0, 0}, {1, 0, 2, 3, 4}},
        {"the last one to the left", {0, 0, 0, 0, -4}, {4, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_test::TestWindows gui;
        LayoutTestHost host(5);
        int32_t mode = 1;
        host.Description().editorMode = &mode;
        for (int32_t i = 0; i < 5; ++i) {
            // Reserved declarations become buttons in this panel, named "Button" and their place,
            // so place and declaration can be compared.
            host[i].kind = Info::KindReserved;
            host[i].name = MString::FromInteger(i);
            // Index 1 of the shift table belongs to editor mode 1, the mode used here.
            host[i].panel.shift[1] = c.shifts[i];
            host[i].panel.shift[0] = 3; // another mode's shift is never read
        }
        MPluginParameters panel(nullptr, "Parameters", true);
        panel.SetPlugin(&host);
        for (int32_t place = 0; place < 5; ++place) {
            MControl* button = LayoutFind(&panel, "Button" + std::to_string(place));
            ASSERT_NE(button, nullptr) << place;
            EXPECT_EQ(button, panel.GetParameterControl(c.order[place])) << "place " << place;
        }
    }
}

// A main container is made only when the first group, Filter, is set beside in the current mode.
// The leading ungrouped Gain then moves into it; otherwise Gain stays in the parameter container.
TEST_F(PluginParametersLayoutTest, MainContainerOnlyWhenTheFirstGroupIsBeside)
{
    struct Case {
        bool besideInMode;
        int32_t mode;
        bool mainContainer;
    };
    const Case cases[] = {{true, 2, true}, {true, 0, true}, {false, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " beside " << c.besideInMode);
        // BesideFlag(mode) gives that mode's flag, so each case sets the flag of the mode it
        // attaches in.
        host[kFilter].SetFlag(Info::BesideFlag(c.mode), c.besideInMode);
        Attach(c.mode);
        MControl* main = Find("MainContainer");
        EXPECT_EQ(main != nullptr, c.mainContainer);
        // The leading ungrouped parameters stay before the groups.
        MControl* gain = panel->GetParameterControl(kGain);
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(gain->GetParent(), c.mainContainer ? main : panel->GetParameterContainer());
        // host lives across the loop, so the flag is cleared before the next case.
        host[kFilter].SetFlag(Info::BesideFlag(c.mode), false);
        panel.reset();
    }
}

// In the default order Filter is at place 2, hence "Group2". It is collapsable, at least
// kGroupMinimalWidth wide, and has an icon. Its caption holds the enable switch and then Sync,
// which has no control in the panel.
TEST_F(PluginParametersLayoutTest, GroupsGetTheirPanelsCaptionsAndSwitches)
{
    Attach();
    MControl* filter = panel->GetParameterControl(kFilter);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(ToUTF8(filter->GetId()), "Group2");
    EXPECT_EQ(ToUTF8(filter->GetCaption()), "Filter");
    EXPECT_TRUE(filter->HasFlag(MControlFlag::Collapsable));
    EXPECT_EQ(filter->GetMinimalClientSize().x, MPluginParameters::kGroupMinimalWidth);
    EXPECT_NE(LayoutFind(filter, "icon"), nullptr);
    // The switch is shown in the filter's caption, with the enable switch.
    MCaptionButton* sync = panel->GetCaptionSwitch(kSync);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(panel->GetParameterControl(kSync), nullptr);
    std::vector<std::string> captions;
    for (int32_t i = 0; i < filter->GetCaptionButtonCount(); ++i)
        captions.push_back(ToUTF8(filter->GetCaptionButton(i)->GetName()));
    EXPECT_EQ(captions, (std::vector<std::string>{"enable", "Sync"}));
    // The cutoff and resonance share a row of the filter's two columns.
    EXPECT_EQ(panel->GetParameterControl(kCutoff)->GetParent(), filter);
    EXPECT_EQ(panel->GetParameterControl(kCutoff)->GetColumnSpan(), 3);
    EXPECT_EQ(panel->GetParameterControl(kResonance)->GetColumnSpan(), 1);
    // The envelope sits beside the filter, in the same layout.
    MControl* envelope = panel->GetParameterControl(kEnvelope);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->GetOwningLayout(), filter->GetOwningLayout());
    EXPECT_EQ(envelope->GetHelpFlags(), 15);
    EXPECT_EQ(panel->GetParameterControl(kShape)->GetHelpFlags(), 7);

    // A group is named by its place in the reordered list.
    host[kFilter].panel.shift[2] = -1;
    Attach();
    EXPECT_EQ(ToUTF8(panel->GetParameterControl(kFilter)->GetId()), "Group1");
    EXPECT_EQ(panel->GetParameterControl(kMode)->GetParent(), panel->GetParameterControl(kFilter));
}

// Without a group background for Filter, Sync is not shown in a caption but as a check box in the
// panel.
TEST_F(PluginParametersLayoutTest, ACaptionSwitchBeforeAnyBackgroundGroupIsAnOrdinaryControl)
{
    host[kFilter].SetFlag(Info::FlagGroupBackground, false);
    Attach(0);
    EXPECT_EQ(panel->GetCaptionSwitch(kSync), nullptr);
    EXPECT_NE(dynamic_cast<MCheckBox*>(panel->GetParameterControl(kSync)), nullptr);
}

// Cell counts are twice the column count in these cases: 3 columns give 6 cells and 2 give 4. A
// group's own count wins over the first declaration's, and zero or negative counts fall back to 2
// cells.
TEST_F(PluginParametersLayoutTest, GridCellsFollowColumnsOrTheFirstDeclaration)
{
    struct Case {
        int32_t firstColumns;
        int32_t groupColumns;
        int32_t cells;
    };
    const Case cases[] = {{0, 0, 2}, {3, 0, 6}, {3, 2, 4}, {-1, -2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.firstColumns << " group " << c.groupColumns);
        // Index 2 is mode 2, the mode Attach uses by default.
        host[kGain].panel.columns[2] = c.firstColumns;
        host[kShape].panel.columns[2] = c.groupColumns;
        Attach();
        MControl* shape = panel->GetParameterControl(kShape);
        ASSERT_NE(shape, nullptr);
        MLayoutGrid* grid = nullptr;
        for (int32_t i = 0; i < shape->GetLayoutCount() && !grid; ++i)
            grid = dynamic_cast<MLayoutGrid*>(shape->GetLayout(i));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetColumns(), c.cells);
        panel.reset();
    }
}

// With Filter at 4 columns, a span of s covers 2s cells without a label and 2s−1 with one, at
// least one column's worth. So a span of 3 gives 5 cells for Resonance and 6 for Sync, and spans 0
// and 1 give 1 and 2.
TEST_F(PluginParametersLayoutTest, SpansCoverCellsWithAndWithoutLabel)
{
    struct Case {
        int32_t declaration;
        int32_t span;
        int32_t cells;
    };
    // Resonance has a label, Sync (no group background) none.
    const Case cases[] = {{kResonance, 0, 1}, {kResonance, 1, 1}, {kResonance, 3, 5},
                          {kSync, 0, 2},      {kSync, 1, 2},      {kSync, 3, 6}};
    host[kFilter].SetFlag(Info::FlagGroupBackground, false);
    host[kFilter].panel.columns[2] = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "declaration " << c.declaration << " span " << c.span);
        host[c.declaration].panel.span[2] = c.span;
        Attach();
        ASSERT_NE(panel->GetParameterControl(c.declaration), nullptr);
        EXPECT_EQ(panel->GetParameterControl(c.declaration)->GetColumnSpan(), c.cells);
        // The span is reset so the next case starts from the declaration's default.
        host[c.declaration].panel.span[2] = 0;
        panel.reset();
    }
}

TEST_F(PluginParametersLayoutTest, ControlsFollowKindAndEditorMode)
{
    struct Case {
        int32_t mode;
        int32_t maximum;
        const std::type_info& control;
        bool label;
    };
    const Case cases[] = {
        {0, 19, typeid(MSwitcher), true},  {0, 20, typeid(MTracker), true},
        {1, 20, typeid(MKnob), false},     {2, 20, typeid(MValueButton), true},
        {1, 19, typeid(MSwitcher), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " maximum " << c.maximum);
        // Redeclaring Steps changes only its maximum per case. 19 keeps the list-like switcher in
        // modes 0 and 1; 20 follows the number rules.
        host[kSteps].SetInteger("Steps", "Steps", "Steps of the shape.", 0, c.maximum, 4, MString(), nullptr);
        Attach(c.mode);
        MControl* control = panel->GetParameterControl(kSteps);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(typeid(*control), c.control);
        // The label is searched by the declaration's id plus "Label"; knobs get none.
        EXPECT_EQ(LayoutFind(panel.get(), "StepsLabel") != nullptr, c.label);
        panel.reset();
    }
}

// The expected help of each control in mode 0. The range line is appended only to number and
// integer help and uses the default, not the current value. Resonance has no help at all.
TEST_F(PluginParametersLayoutTest, HelpOfTheGeneratedControlsCarriesTheRangeLine)
{
    struct Case {
        int32_t declaration;
        const char* help; // empty: no help at all
    };
    const Case cases[] = {
        {kGain, "<name>Gain</name> of the output.<p><range>Range: 0.000000 to 2.000000, default 1.000000</range>"},
        {kSteps, "Steps of the shape.<p><range>Range: 0 to 64, default 16</range>"},
        {kResonance, ""},
        {kMode, "Saturation mode."},
        {kReset, "Resets the envelope."},
    };
    // The stored value 1.5 differs from the default 1, so the range line showing 1.000000 proves
    // it reads the default.
    host[kGain].StoreValue(1.5);
    Attach(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        MControl* control = panel->GetParameterControl(c.declaration);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ToUTF8(control->GetHelp()), c.help);
    }
    // Making the range line leaves the value the effect reads alone.
    EXPECT_EQ(host[kGain].value, 1.5);
}

// Two tab declarations make two tabs, whose buttons are kept in the declarations. Shape, the group
// after Page A, sits in that page, and the Label declaration after Page B sits in Page B.
TEST_F(PluginParametersLayoutTest, TabsHoldTheirPagesAndTheFollowingGroups)
{
    Attach();
    MContainerWithTabSet* tabs = panel->GetTabSet();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(panel->GetEffectAreas().tabSet, tabs);
    ASSERT_EQ(tabs->GetTabSet()->GetTabCount(), 2);
    MControl* pageA = panel->GetParameterControl(kPageA);
    EXPECT_EQ(pageA, nullptr); // tabs are kept in the declaration, not as parameter controls
    EXPECT_EQ(host[kPageA].panel.tabButton, tabs->GetTabSet()->GetTab(0));
    MControl* shape = panel->GetParameterControl(kShape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(ToUTF8(shape->GetParent()->GetId()), "Page A");
    // A value right after a tab goes into the tab's page.
    MControl* label = panel->GetParameterControl(kLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ToUTF8(label->GetParent()->GetId()), "Page B");
    // No group with a preset manager follows: no randomizer buttons.
    EXPECT_EQ(LayoutFind(tabs, "Randomizer"), nullptr);
}

// Without the split flag, the user area is the parameter parent itself and there is no right area.
// With it, user and right areas are made next to a "standard" parameter container. Only two
// columns in mode 0 put the user area under "left".
TEST_F(PluginParametersLayoutTest, SplitContainersByTheDescription)
{
    struct Case {
        uint32_t flags;
        int32_t mode;
        const char* userParent;
        const char* rightParent;
    };
    const uint32_t split = MPluginDescription::FlagSplit;
    const uint32_t docked = MPluginDescription::FlagRightDocked;
    const uint32_t columns = MPluginDescription::FlagTwoColumns;
    const Case cases[] = {
        {0, 2, nullptr, nullptr},
        {split, 2, "fillcontainer", "fillcontainer"},
        {split | docked, 2, "fillcontainer", "fillcontainer"},
        {split | columns, 2, "fillcontainer", "fillcontainer"},
        {split | columns, 0, "left", "fillcontainer"},
        {split | columns | docked, 0, "left", "fillcontainer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " mode " << c.mode);
        // The three flags under test are cleared from the constructed flags before the case's own
        // flags are added.
        host.Description().flags = MPluginDescription::kConstructedFlags & ~(split | docked | columns);
        host.Description().flags |= c.flags;
        Attach(c.mode);
        const MPluginEffectAreas& areas = panel->GetEffectAreas();
        if (!c.userParent) {
            EXPECT_EQ(areas.userArea, panel->GetParameterParent());
            EXPECT_EQ(areas.rightArea, nullptr);
            EXPECT_EQ(panel->GetParameterContainer(), panel->GetParameterParent());
        } else {
            ASSERT_NE(areas.userArea, nullptr);
            ASSERT_NE(areas.rightArea, nullptr);
            EXPECT_EQ(ToUTF8(areas.userArea->GetId()), "user");
            EXPECT_EQ(ToUTF8(areas.userArea->GetParent()->GetId()), c.userParent);
            EXPECT_EQ(ToUTF8(areas.rightArea->GetParent()->GetId()), c.rightParent);
            EXPECT_EQ(ToUTF8(panel->GetParameterContainer()->GetId()), "standard");
            EXPECT_EQ(panel->GetParameterControl(kGain)->GetParent(), panel->GetParameterContainer());
            // Empty effect areas are hidden.
            EXPECT_FALSE(areas.userArea->IsVisible());
            EXPECT_FALSE(areas.rightArea->IsVisible());
        }
        panel.reset();
    }
}

// The effect fills the user area from the open-editor callback; the area then shows while the
// unfilled right area stays hidden.
TEST_F(PluginParametersLayoutTest, EffectAreasShowOnceTheEffectFillsThem)
{
    host.Description().SetFlag(MPluginDescription::FlagSplit, true);
    MControl* seenUser = nullptr;
    // The callback receives the effect areas as an untyped record.
    host.fOnOpenEditor = [&](void* record) {
        auto* areas = static_cast<MPluginEffectAreas*>(record);
        seenUser = areas->userArea;
        new MButton(areas->userArea, "EffectOwn", MContent::FromText(MString("Own")));
    };
    Attach();
    const MPluginEffectAreas& areas = panel->GetEffectAreas();
    EXPECT_EQ(seenUser, areas.userArea);
    EXPECT_TRUE(areas.userArea->IsVisible());
    EXPECT_FALSE(areas.rightArea->IsVisible());
    EXPECT_EQ(LayoutFind(areas.userArea, "EffectOwn")->GetParent(), areas.userArea);
    // The effect's controls go with the panel's contents.
    panel->SetPlugin(nullptr);
    EXPECT_EQ(LayoutFind(panel.get(), "EffectOwn"), nullptr);
}

// With a scroller the parameters go into its container, while the advanced panel uses its
// "fillcontainer". With FlagNoScroller the scroller stays but is hidden, and the parameters go
// into "fillcontainer".
TEST_F(PluginParametersLayoutTest, TheScrollerHoldsTheParametersUnlessTheEffectSaysNo)
{
    Attach(2, true);
    ASSERT_NE(panel->GetScroller(), nullptr);
    EXPECT_EQ(panel->GetParameterParent(), panel->GetScroller()->GetContainer());
    EXPECT_TRUE(panel->GetScroller()->IsVisible());
    EXPECT_EQ(panel->GetAdvancedPanel()->GetParameterParent()->GetId(), MString("fillcontainer"));

    host.Description().SetFlag(MPluginDescription::FlagNoScroller, true);
    Attach(2, true);
    EXPECT_EQ(ToUTF8(panel->GetParameterParent()->GetId()), "fillcontainer");
    EXPECT_FALSE(panel->GetScroller()->IsVisible());
}

// Zero declarations make no controls, yet attaching still sends kSetEditor once and detaching
// sends kClearEditor once.
TEST_F(PluginParametersLayoutTest, NoDeclarationsBuildNothingButOpenTheEffectEditor)
{
    LayoutTestHost empty(0);
    MPluginParameters bare(nullptr, "Parameters", true);
    bare.SetPlugin(&empty);
    EXPECT_EQ(bare.GetParameterParent()->GetChildCount(), 0);
    EXPECT_EQ(empty.CountCalls(MPluginCode::kSetEditor), 1);
    bare.SetPlugin(nullptr);
    EXPECT_EQ(empty.CountCalls(MPluginCode::kClearEditor), 1);
}

// A switch shown as a button reads the declaration's on/off byte as a byte:
// a state that stored 2 or 255 is on (read as a bool it is undefined), and
// a click writes 0 or 1.
TEST_F(PluginParametersLayoutTest, AButtonSwitchReadsEveryNonZeroStoredByteAsOn)
{
    struct Case {
        uint8_t stored;
        bool on;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {255, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << int(c.stored));
        Info& sync = host[kSync];
        // No caption switch and style 1 make Sync a button in the panel itself, found by its id
        // "Sync".
        sync.onOff.captionSwitch = 0;
        sync.onOff.style = 1;
        sync.onOff.value = c.stored;
        Attach();
        auto* button = dynamic_cast<MButton*>(Find("Sync"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->IsSwitched(), c.on);
        // Each click flips the shown state and writes 0 or 1; the stored 2 or 255 is not kept.
        button->Click(0, 0);
        EXPECT_EQ(sync.onOff.value, c.on ? 0 : 1);
        EXPECT_EQ(button->IsSwitched(), !c.on);
        button->Click(0, 0);
        EXPECT_EQ(sync.onOff.value, c.on ? 1 : 0);
        panel.reset();
    }
}

// Each kind of user action is done once: the caption switch, the enable switch, the action button
// and a tab. Then the indices the host and the panel's change event received are compared.
TEST_F(PluginParametersLayoutTest, UserActionsReachTheEffect)
{
    Attach();
    MControl& window = *panel;
    LayoutChangeListener listener;
    std::vector<int32_t>& heard = listener.heard;
    // The handler is added before any action so that both kinds of notice can be compared in full.
    panel->fChangeEvent.AddHandler(&listener, &LayoutChangeListener::On);

    // The caption switch writes the declaration and tells the effect.
    MCaptionButton* sync = panel->GetCaptionSwitch(kSync);
    sync->Click(&window, true);
    EXPECT_EQ(host[kSync].onOff.value, 1);
    // The enable switch writes the group's flag, shows it and tells the effect.
    MCaptionButton* enable = panel->GetParameterControl(kFilter)->GetCaptionButton(0);
    MControl* cutoff = panel->GetParameterControl(kCutoff);
    // Bit 0 of the paint state is set while the control paints as enabled.
    EXPECT_TRUE(cutoff->GetPaintState() & 1);
    enable->Click(&window, false);
    EXPECT_EQ(filterOn, 0);
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->HasFlag(MControlFlag::Open));
    EXPECT_FALSE(cutoff->GetPaintState() & 1) << "a control of the switched-off group paints as disabled";
    // The action button calls the declaration's action with its index.
    auto* reset = dynamic_cast<MButton*>(panel->GetParameterControl(kReset));
    ASSERT_NE(reset, nullptr);
    // The click event is fired directly, so the action runs without any pointer input.
    reset->OnButtonClick.Fire(MOnClickParams(nullptr, reset, {0, 0}));
    EXPECT_EQ(gLayoutActions, std::vector<int32_t>{kReset});
    // Selecting the second tab: the declaration after it is no group with
    // an enable flag, so the effect hears nothing.
    panel->GetTabSet()->GetTabSet()->Select(1, true);
    // Processing the events runs the handlers the tab selection queued.
    MGetGlobalEventProcessor()->ProcessEvents();

    // The effect hears Sync and then Filter, in click order. The action button reaches only the
    // action callback, and the tab adds nothing.
    EXPECT_EQ(host.ChangedIndices(), (std::vector<int64_t>{kSync, kFilter}));
    EXPECT_EQ(heard, (std::vector<int32_t>{kSync, kFilter}));

    // After a reset every group is switched on again.
    panel->ResetState();
    // ResetState writes 1 back into the enable byte that the switch had set to 0.
    EXPECT_EQ(filterOn, 1);
}

// Shape gets an enable byte here. Only the tab whose next declaration is Shape tells the effect,
// so selecting tab 1 and then tab 0 reports Shape once.
TEST_F(PluginParametersLayoutTest, SelectingATabBeforeAGroupWithAnEnableFlagTellsTheEffect)
{
    uint8_t shapeOn = 1;
    host[kShape].groupSwitch.onOff = &shapeOn;
    Attach();
    panel->GetTabSet()->GetTabSet()->Select(1, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    panel->GetTabSet()->GetTabSet()->Select(0, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(host.ChangedIndices(), std::vector<int64_t>{kShape});
}

// A click on a tab of the shown panel, through the window system: the tab's
// page alone shows, and the tab finds its declaration by the index it
// keeps, so the group right after it tells the effect (Page A is followed
// by Shape, which has an enable flag; Page B by a text).
TEST_F(PluginParametersLayoutTest, AClickedTabShowsItsPageAloneAndTellsTheEffectOfTheGroupAfterIt)
{
    uint8_t shapeOn = 1;
    host[kShape].groupSwitch.onOff = &shapeOn;
    panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true);
    // The window starts at 1 by 1; PrepareWindowForDisplay gives it its laid-out size before it is
    // shown.
    panel->InitAsWindow(nullptr, "Parameters", 1, {0, 0}, {1, 1}, false);
    panel->SetPlugin(&host);
    panel->SetFlag(MControlFlag::MoveToScreenCenter, false);
    panel->PrepareWindowForDisplay();
    gui.system.Show(panel.get());
    MGetGlobalEventProcessor()->ProcessEvents();
    MTabSet* tabs = panel->GetTabSet()->GetTabSet();
    ASSERT_EQ(tabs->GetTabCount(), 2);
    MControl* pages[] = {Find("Page A"), Find("Page B")};
    ASSERT_NE(pages[0], nullptr);
    ASSERT_NE(pages[1], nullptr);
    struct Case {
        int32_t tab;
        int32_t declaration;
        std::vector<int64_t> told;
    };
    // ChangedIndices accumulates over the rows. Tab 1 tells nothing, tab 0 adds Shape, and tab 1
    // again adds nothing, so the list stays {kShape}.
    const Case cases[] = {{1, kPageB, {}}, {0, kPageA, {kShape}}, {1, kPageB, {kShape}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Each tab keeps its declaration's index under kTagTabParameterIndex, with -1 meaning
        // none.
        EXPECT_EQ(tabs->GetTab(c.tab)->GetAttachmentValue(MPluginParameters::kTagTabParameterIndex, -1), c.declaration);
        const MRectT<int> rect = tabs->GetTabRect(c.tab);
        const MRectT<int> frame = gui.system.GetFrame(panel.get());
        std::vector<OffscreenInput> script;
        // A move, a press and a release at one point make one click on the tab.
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = gui.system.GetWindowNumber(panel.get());
            // A screen point is the window frame's corner plus the tab set's origin plus the tab's
            // centre. A frame at 10, an origin of 4 and a tab from 20 to 60 give 10 + 4 + 40 = 54.
            input.x = frame.x1 + tabs->GetOrigin().x + (rect.x1 + rect.x2) / 2;
            input.y = frame.y1 + tabs->GetOrigin().y + (rect.y1 + rect.y2) / 2;
            input.clicks = 1;
            script.push_back(input);
        }
        gui.Deliver(script, panel.get());
        EXPECT_EQ(tabs->GetSelected(), c.tab);
        EXPECT_EQ(pages[c.tab]->IsVisible(), true);
        EXPECT_EQ(pages[1 - c.tab]->IsVisible(), false);
        EXPECT_EQ(host.ChangedIndices(), c.told);
    }
}

// Envelope sits beside Filter in one row. With Envelope collapsable, collapsing or opening Filter
// does the same to Envelope, and both states are written to the declarations once the events run.
TEST_F(PluginParametersLayoutTest, CollapsingAGroupStoresTheStateOfItsWholeRow)
{
    host[kEnvelope].SetFlag(Info::FlagCollapsable, true);
    Attach();
    MControl* filter = panel->GetParameterControl(kFilter);
    filter->SetCollapsed(true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(host[kFilter].HasFlag(Info::FlagCollapsed));
    EXPECT_TRUE(host[kEnvelope].HasFlag(Info::FlagCollapsed));
    filter->SetCollapsed(false);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_FALSE(host[kFilter].HasFlag(Info::FlagCollapsed));
    EXPECT_FALSE(host[kEnvelope].HasFlag(Info::FlagCollapsed));
    // A group declared collapsed starts collapsed.
    Attach();
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->IsCollapsed());
    host[kFilter].SetFlag(Info::FlagCollapsed, true);
    Attach();
    EXPECT_TRUE(panel->GetParameterControl(kFilter)->IsCollapsed());
}

TEST_F(PluginParametersLayoutTest, GroupsBesideTheMainContainerStoreTheirCollapsedState)
{
    // The buttons-mode beside flag, together with Attach's default mode 2, sets Filter beside and
    // so makes the main container.
    host[kFilter].SetFlag(Info::FlagBesideButtons, true);
    host[kEnvelope].SetFlag(Info::FlagCollapsable, true);
    Attach();
    ASSERT_NE(Find("MainContainer"), nullptr);
    MControl* envelope = panel->GetParameterControl(kEnvelope);
    envelope->SetCollapsed(true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(host[kEnvelope].HasFlag(Info::FlagCollapsed));
    // The row has no ring through the leading parameters' container, which
    // never collapses: the filter stays open and is stored so.
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->IsCollapsed());
    EXPECT_FALSE(host[kFilter].HasFlag(Info::FlagCollapsed));
    EXPECT_FALSE(Find("MainContainer")->IsCollapsed());
}

TEST_F(PluginParametersLayoutTest, ABesideGroupAfterATabStartsARowOfItsOwn)
{
    // Beside right after a tab: linking it into the row before the tab
    // would make a ring that collapsing never leaves.
    for (Info::Flag beside : {Info::FlagBesideSliders, Info::FlagBesideKnobs, Info::FlagBesideButtons})
        host[kShape].SetFlag(beside, true);
    host[kShape].SetFlag(Info::FlagCollapsable, true);
    Attach();
    MControl* shape = panel->GetParameterControl(kShape);
    shape->SetCollapsed(true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(host[kShape].HasFlag(Info::FlagCollapsed));
    // Collapsing Shape leaves Filter, before the tab, open and not stored as collapsed.
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->IsCollapsed());
    EXPECT_FALSE(host[kFilter].HasFlag(Info::FlagCollapsed));
}

// A change made in the advanced panel's Mix control must reach the main panel three ways. It
// reaches the main panel's ParameterChanged and change event, it tells the host, and it renews the
// main panel's own Mix control.
TEST_F(PluginParametersLayoutTest, AChangeInTheAdvancedWindowReachesTheMainPanelAndItsTwin)
{
    struct CountingPanel : MPluginParameters {
        using MPluginParameters::MPluginParameters;
        void ParameterChanged(int32_t index) override { changed.push_back(index); }
        std::vector<int32_t> changed;
    };
    // Attach builds a plain MPluginParameters, so the mode pointer is set here by hand for the
    // counting panel.
    host.Description().editorMode = &editorMode;
    CountingPanel main(nullptr, "Parameters", true);
    main.SetPlugin(&host);
    LayoutChangeListener listener;
    std::vector<int32_t>& heard = listener.heard;
    main.fChangeEvent.AddHandler(&listener, &LayoutChangeListener::On);

    MPluginParameters* advanced = main.GetAdvancedPanel();
    ASSERT_NE(advanced, nullptr);
    MControl* mixThere = advanced->GetParameterControl(kMix);
    MControl* mixHere = main.GetParameterControl(kMix);
    ASSERT_NE(mixThere, nullptr);
    ASSERT_NE(mixHere, nullptr);
    EXPECT_EQ(host[kMix].panel.advancedControl, mixThere);
    EXPECT_EQ(host[kMix].panel.mainControl, mixHere);
    // The value is written directly and then ExecuteOnChange runs as if the user had edited the
    // control.
    host[kMix].value = 0.25;
    mixThere->ExecuteOnChange();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(main.changed, std::vector<int32_t>{kMix});
    EXPECT_EQ(heard, std::vector<int32_t>{kMix});
    EXPECT_EQ(host.ChangedIndices(), std::vector<int64_t>{kMix});
    auto* shown = dynamic_cast<MControlValue*>(mixHere);
    ASSERT_NE(shown, nullptr);
    // The twin shows the same display text as the advanced control; 0.25 is shown with four
    // decimals.
    const MString expected = dynamic_cast<MControlValue*>(mixThere)->GetValue()->GetDisplayContent().GetText();
    EXPECT_EQ(ToUTF8(shown->GetContent().GetText()), ToUTF8(expected));
    EXPECT_EQ(ToUTF8(expected), "0.2500");
    // The main panel stays the one registered with the host.
    EXPECT_EQ(host.FindListener(MPluginParameters::kHostTag), &main);
}

// The flags and the enable byte change after the panel is built. The controls follow only once the
// group-loaded notice is dispatched and the events run. Filter is then disabled and closed because
// filterOn is 0, while Cutoff inside it stays enabled.
TEST_F(PluginParametersLayoutTest, StatesChangedEnablesControlsAndCaptionSwitches)
{
    Attach();
    host[kAttack].SetFlag(Info::FlagEnabled, false);
    host[kSync].SetFlag(Info::FlagEnabled, false);
    host[kFilter].SetFlag(Info::FlagEnabled, false);
    filterOn = 0;
    MPluginArguments none;
    host.HostDispatch(MPluginHostCode::kParameterGroupLoaded, &none);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_FALSE(panel->GetParameterControl(kAttack)->IsEnabled());
    EXPECT_TRUE(panel->GetParameterControl(kCutoff)->IsEnabled());
    EXPECT_FALSE(panel->GetCaptionSwitch(kSync)->HasFlag(MCaptionButton::Enabled));
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->IsEnabled());
    EXPECT_FALSE(panel->GetParameterControl(kFilter)->HasFlag(MControlFlag::Open));
}

// A preset manager on Shape gives its caption Random first, PresetsButton second, a Copy button
// and enable last. Shape's tab gets the Randomizer and RandomPreset buttons.
TEST_F(PluginParametersLayoutTest, AGroupWithAPresetManagerGetsItsButtonsAndItsTabTheRandomizers)
{
    presettest::TemporaryFolder folder;
    presettest::OwnedManager presets{folder.root, "Shape"};
    presets.owner.value = "one";
    ASSERT_TRUE(presets.manager.AddPreset(MString("One")));
    presets.manager.fWantsCopyPasteButtons = true;
    uint8_t shapeOn = 0;
    host[kShape].groupSwitch.presetManager = &presets.manager;
    host[kShape].groupSwitch.onOff = &shapeOn;
    Attach();

    MControl* shape = panel->GetParameterControl(kShape);
    std::vector<std::string> captions;
    for (int32_t i = 0; i < shape->GetCaptionButtonCount(); ++i)
        captions.push_back(ToUTF8(shape->GetCaptionButton(i)->GetName()));
    // At least five buttons, so the first, second and last positions are distinct.
    ASSERT_GE(captions.size(), 5u);
    EXPECT_EQ(captions.front(), "Random");
    EXPECT_EQ(captions[1], "PresetsButton");
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Copy"), captions.end());
    EXPECT_EQ(captions.back(), "enable");
    auto* randomizer = dynamic_cast<MButton*>(LayoutFind(panel->GetTabSet(), "Randomizer"));
    auto* randomPreset = dynamic_cast<MButton*>(LayoutFind(panel->GetTabSet(), "RandomPreset"));
    ASSERT_NE(randomizer, nullptr);
    ASSERT_NE(randomPreset, nullptr);
    EXPECT_TRUE(randomizer->HasFlag(MControlFlag::DocumentsSubControls));
    // Both name the group's declaration under the declaration tag, as the
    // tab names its own; no control's parameter tag (TIPP) is on them.
    for (MButton* button : {randomizer, randomPreset}) {
        EXPECT_EQ(button->GetAttachmentValue(MPluginParameters::kTagTabParameterIndex, -1), kShape);
        EXPECT_EQ(button->GetAttachmentValue(MPluginParameters::kTagParameterIndex, -1), -1);
        EXPECT_FALSE(button->GetHelp().IsEmpty());
    }

    // The tab's preset button loads the preset, switches the group on and
    // has the effect renew its preset buttons.
    randomPreset->OnButtonClick.Fire(MOnClickParams(nullptr, randomPreset, {0, 0}));
    EXPECT_EQ(presets.owner.loads, 1);
    EXPECT_EQ(ToUTF8(presets.manager.GetCurrentPreset().name), "One");
    // The group's presets button is the tab row's: it shows the preset.
    EXPECT_EQ(ToUTF8(shape->GetCaptionButton(1)->GetContent().GetText()), "One");
    EXPECT_EQ(shapeOn, 1);
    EXPECT_EQ(host.CountCalls(MPluginCode::kUpdateGroupPresetButtons), 1);
    // The randomizers generate settings instead.
    shapeOn = 0;
    randomizer->OnButtonClick.Fire(MOnClickParams(nullptr, randomizer, {0, 0}));
    shape->GetCaptionButton(0)->Click(panel.get(), false);
    EXPECT_EQ(shapeOn, 1);
    // Each randomizer, in the tab and in the caption, asks for one more renewal: 1 + 2 = 3.
    EXPECT_EQ(host.CountCalls(MPluginCode::kUpdateGroupPresetButtons), 3);
    // The panel is a fixture member and would otherwise be destroyed after presets, folder and
    // shapeOn, which are locals of this test.
    panel.reset();
}

// The advanced button toggles the advanced window, owned by the panel's window. Destroying the
// panel while it shows also unregisters the panel from the host.
TEST_F(PluginParametersLayoutTest, TheAdvancedButtonShowsAndClosesTheWindow)
{
    panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true);
    panel->InitAsWindow(nullptr, "Parameters", 1, {0, 0}, {1, 1}, false);
    panel->SetPlugin(&host);
    gui.system.Show(panel.get());
    MPluginParameters* advanced = panel->GetAdvancedPanel();
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(ToUTF8(advanced->GetCaption()), "Advanced settings");
    EXPECT_FALSE(advanced->IsSystemWindowVisible());
    panel->OnAdvancedButtonClicked(nullptr);
    EXPECT_TRUE(advanced->IsSystemWindowVisible());
    EXPECT_EQ(advanced->GetOwnerWindow(), panel.get());
    panel->OnAdvancedButtonClicked(nullptr);
    EXPECT_FALSE(advanced->IsSystemWindowVisible());
    // The editor may close while the window shows: it goes with the panel.
    panel->OnAdvancedButtonClicked(nullptr);
    EXPECT_TRUE(advanced->IsSystemWindowVisible());
    panel.reset();
    EXPECT_EQ(host.FindListener(MPluginParameters::kHostTag), nullptr);
}

// After detaching, hiding Gain and attaching again, the window's tab ring must reach the new
// controls and come back to the window.
TEST_F(PluginParametersLayoutTest, ARebuildRenewsTheWindowsTabRing)
{
    MControl window(nullptr, "editor");
    window.InitAsWindow(nullptr, "Editor", 1, {0, 0}, {1, 1}, false);
    auto* inside = new MPluginParameters(&window, "Parameters", false);
    window.SetClientControl(inside);
    inside->SetPlugin(&host);
    window.PrepareWindowForDisplay();
    inside->SetPlugin(nullptr);
    host[kGain].SetFlag(Info::FlagHidden, true);
    inside->SetPlugin(&host);
    // Walking the ring meets the new controls and comes back.
    std::vector<MControl*> ring;
    MControl* control = window.GetNextInTabRing();
    // The step cap ends the walk on a ring that never returns; the check below then fails.
    for (int32_t steps = 0; control && control != &window && steps < 1000; ++steps) {
        ring.push_back(control);
        control = control->GetNextInTabRing();
    }
    EXPECT_EQ(control, &window);
    EXPECT_NE(std::find(ring.begin(), ring.end(), inside->GetParameterControl(kMode)), ring.end());
    EXPECT_NE(std::find(ring.begin(), ring.end(), inside->GetParameterControl(kLabel)), ring.end());
    inside->SetPlugin(nullptr);
}

// Writing the documentation shows the advanced window long enough to describe it, Drive included,
// and hides it again afterwards.
TEST_F(PluginParametersLayoutTest, TheDocumentationShowsTheAdvancedWindowAndHidesItAgain)
{
    panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true);
    panel->InitAsWindow(nullptr, "Parameters", 1, {0, 0}, {1, 1}, false);
    panel->SetPlugin(&host);
    MMemoryStream output;
    MDocumentationContext context(&output);
    const std::string images = (gui.home.GetRoot() / "images").string();
    std::filesystem::create_directories(images);
    context.imagesFolder = images.c_str();
    panel->GenerateDocCallback(&context);
    // The whole stream is read back from its start.
    std::string written(size_t(output.GetSize()), '\0');
    output.Seek(0, 0);
    output.Read(written.data(), int32_t(written.size()));
    EXPECT_NE(written.find("Advanced settings window"), std::string::npos) << written;
    EXPECT_NE(written.find("Drive"), std::string::npos) << written;
    EXPECT_FALSE(panel->GetAdvancedPanel()->IsSystemWindowVisible());
}

// Changes requested by the effect are applied only when the event queue runs. One index renews
// only its own control, and a negative index renews every control, those in the advanced window
// included.
TEST_F(PluginParametersLayoutTest, EffectRequestsRefreshThroughTheDeferredQueue)
{
    // Before any panel is registered, a change is dropped.
    MPluginArguments early(static_cast<uint64_t>(kGain), 0);
    // No panel is registered yet, so this request must not reach any control later.
    host.HostDispatch(MPluginHostCode::kParameterChanged, &early);
    Attach();
    auto* gain = dynamic_cast<MControlValue*>(panel->GetParameterControl(kGain));
    auto* mix = dynamic_cast<MControlValue*>(panel->GetAdvancedPanel()->GetParameterControl(kMix));
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(mix, nullptr);
    const std::string gainBefore = ToUTF8(gain->GetContent().GetText());
    host[kGain].value = 2.0;
    host[kMix].value = 0.5;
    // One index refreshes its control only after the queue ran.
    MPluginArguments one(static_cast<uint64_t>(kGain), 0);
    host.HostDispatch(MPluginHostCode::kParameterChanged, &one);
    EXPECT_EQ(ToUTF8(gain->GetContent().GetText()), gainBefore);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(gain->GetContent().GetText()), "2.0000");
    // Mix was not named, so it keeps showing its earlier value even though its field now holds
    // 0.5.
    EXPECT_EQ(ToUTF8(mix->GetContent().GetText()), "1.0000");
    // A negative index refreshes everything, the advanced window included.
    MPluginArguments all(static_cast<uint64_t>(int64_t(-1)), 0);
    host.HostDispatch(MPluginHostCode::kParameterChanged, &all);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(mix->GetContent().GetText()), "0.5000");

    // Attaching the same host again changes nothing.
    const size_t calls = host.fCalls.size();
    MControl* before = panel->GetParameterControl(kGain);
    panel->SetPlugin(&host);
    EXPECT_EQ(host.fCalls.size(), calls);
    EXPECT_EQ(panel->GetParameterControl(kGain), before);
    // Detaching lets the effect forget its editor part and the requests go.
    panel->SetPlugin(nullptr);
    EXPECT_EQ(host.CountCalls(MPluginCode::kClearEditor), 1);
    EXPECT_EQ(host.FindListener(MPluginParameters::kHostTag), nullptr);
    EXPECT_EQ(panel->GetParameterParent()->GetChildCount(), 0);
}

// The panel as a window of its own, laid out at its natural size.
void LayoutExpectGoldens(gui_test::TestWindows& gui, MPluginParameters& panel, const std::string& name)
{
    panel.SetFlag(MControlFlag::MoveToScreenCenter, false);
    panel.PrepareWindowForDisplay();
    gui.system.Show(&panel);
    MGetGlobalEventProcessor()->ProcessEvents();
    gui.windows.OnTimer();
    ExpectTreeMatchesGolden(panel, name);
    MBitmap shot;
    ASSERT_TRUE(gui.system.GetScreenShot(&panel, shot)) << name;
    gui_test::ExpectMatchesGolden(shot, name);
}

// Each editor mode gets its own pair of goldens, for the main panel and for its advanced panel.
TEST_F(PluginParametersLayoutTest, TheLayoutEffectInEachEditorMode)
{
    for (int32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        editorMode = mode;
        host.Description().editorMode = &editorMode;
        panel = std::make_unique<MPluginParameters>(nullptr, "Parameters", true);
        panel->InitAsWindow(nullptr, "Parameters", 1, {0, 0}, {1, 1}, false);
        panel->SetPlugin(&host);
        LayoutExpectGoldens(gui, *panel, "parameter_layout_mode" + std::to_string(mode));
        ASSERT_NE(panel->GetAdvancedPanel(), nullptr);
        LayoutExpectGoldens(gui, *panel->GetAdvancedPanel(), "parameter_layout_advanced_mode" + std::to_string(mode));
        // The panel is destroyed before the next mode builds a fresh one over the same host.
        panel.reset();
    }
}

}  // namespace
