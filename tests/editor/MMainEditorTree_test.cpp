// The main editor's side panels on the test plug-in: the splitter with the
// parameter panel on the left and the user controls, meters and modulation
// buttons on the right, as the plug-in's layout settings place them, and the
// two collapsed states that outlive the editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/MEvent.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MModulationPanels.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MSplitter.h"
#include "io/MXMLItem.h"
#include "graphics/MBitmap.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"
#include "values/MGUIEnumerations.h"

namespace {

using MainEditorTreeAdjust = std::function<void(MVantrelAudioEffectPlugin&)>;

std::string MainEditorTreeParent(MControl& root, const char* id)
{
    MControl* control = testrune::FindControl(root, id);
    if (!control)
        return "<none>";
    MControl* parent = control->GetParent();
    // The right panel's inner container stands for the panel.
    if (parent && parent->GetParent() && dynamic_cast<MCollapsableContainer*>(parent->GetParent()))
        parent = parent->GetParent();
    return parent ? ToUTF8(parent->GetId()) : "<root>";
}

// After Open, `plugin`, `editor` and `root` point into the session's objects. They are replaced on
// the next Open.
class MainEditorTreeTest : public ::testing::Test {
protected:
    // ASSERT_TRUE in a void helper returns only from Open, not from the test. `adjust`, when
    // given, is forwarded to the session so it can change the plug-in's layout settings.
    void Open(const testrune::Configuration& configuration, const MainEditorTreeAdjust& adjust = nullptr)
    {
        ASSERT_TRUE(session.Open(configuration, adjust));
        plugin = session.plugin;
        editor = session.window->GetMainEditor();
        root = &session.window->GetRoot();
    }
    // Searches the whole tree under the current root, so it needs a prior Open.
    MControl* Find(const char* id) { return testrune::FindControl(*root, id); }

    // Members are destroyed in reverse order, so the session goes before the test windows it was
    // created with.
    gui_test::TestWindows gui;
    testrune::EditorSession session;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MMainEditor* editor = nullptr;
    MControl* root = nullptr;
};

TEST_F(MainEditorTreeTest, TheSplitterHoldsTheParameterPanelLeftAndTheSideControlsRight)
{
    Open({});
    MSplitter* splitter = editor->GetSplitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(ToUTF8(splitter->GetId()), "LeftRightSplitter");
    EXPECT_EQ(root->GetClientControl(), splitter);
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_EQ(splitter->GetCellControl(0, 0), Find("LeftPanel"));
    EXPECT_EQ(splitter->GetCellControl(1, 0), Find("RightPanel"));
    // Inside the splitter the right panel has an x ratio of 1. Without the splitter it is 0 (see
    // WithoutTheSplitterTheRightPanelKeepsItsWidth).
    EXPECT_EQ(editor->GetRightPanel()->GetLayoutRatio().x, 1);

    MControl* left = editor->GetLeftPanel();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetClientControl(), Find("MainPluginParameters"));

    // The right panel's column: user controls, meters, modulation buttons.
    MControl* inner = editor->GetRightPanel()->GetInnerContainer();
    // Asserted first, so GetLayout(0) is never asked for a layout that does not exist.
    ASSERT_GT(inner->GetLayoutCount(), 0);
    MLayout* column = inner->GetLayout(0);
    ASSERT_EQ(column->GetControlCount(), 3);
    EXPECT_EQ(column->GetControl(0), Find("UserControls"));
    EXPECT_EQ(column->GetControl(1), Find("Meters"));
    EXPECT_EQ(column->GetControl(2), Find("MultiLFOContainer"));
    // Only the meters carry nonzero ratios (100 and 100). The user controls and the modulation
    // container have a y ratio of 0.
    EXPECT_EQ(Find("UserControls")->GetLayoutRatio().y, 0);
    EXPECT_EQ(Find("Meters")->GetLayoutRatio().x, 100);
    EXPECT_EQ(Find("Meters")->GetLayoutRatio().y, 100);
    // Nothing went into the user controls: hidden.
    EXPECT_FALSE(Find("UserControls")->IsVisible());
    EXPECT_EQ(Find("Meters"), editor->GetMeters());
    // With the editor in its default mode the main meter panel holds the meters.
    // TheMeterPanelFollowsTheActivePresetsView shows this count dropping to 0 in the easy view.
    EXPECT_GT(Find("Meters")->GetChildCount(), 0);

    MControl* multi = Find("MultiLFOContainer");
    EXPECT_EQ(ToUTF8(multi->GetCaption()), "Multiparameters & Modulators");
    EXPECT_EQ(multi->GetCaptionType(), int32_t(MCaptionType::Small));
    EXPECT_TRUE(multi->HasFlag(MControlFlag::Collapsable));
    EXPECT_EQ(multi->GetLayoutRatio().y, 0);
}

TEST_F(MainEditorTreeTest, TheLayoutSettingsPlaceTheSideControls)
{
    struct Case {
        const char* name;
        MainEditorTreeAdjust adjust;
        bool splitter;
        std::string userControls, meters, multiLFO, panel;
    };
    const Case cases[] = {
        {"defaults", nullptr, true, "RightPanel", "RightPanel", "RightPanel", "LeftPanel"},
        {"no side panels", [](MVantrelAudioEffectPlugin& p) { p.fUseSidePanels = false; }, false, "<none>",
         "<none>", "<none>", "Editor"},
        {"no splitter", [](MVantrelAudioEffectPlugin& p) { p.fUseLeftRightSplitter = false; }, false,
         "RightPanel", "RightPanel", "RightPanel", "LeftPanel"},
        {"user controls left", [](MVantrelAudioEffectPlugin& p) { p.fUserControlsInLeftPanel = true; }, true,
         "LeftPanel", "RightPanel", "RightPanel", "LeftPanel"},
        {"modulation left", [](MVantrelAudioEffectPlugin& p) { p.fMultiLFOPanelPlacement = 0; }, true,
         "RightPanel", "RightPanel", "LeftPanel", "LeftPanel"},
        {"no meters", [](MVantrelAudioEffectPlugin& p) { p.fShowMetersPanel = false; }, true, "RightPanel",
         "<none>", "RightPanel", "LeftPanel"},
    };
    for (const Case& c : cases) {
        // Each case reopens the session with its own adjust (none for the defaults), and Open
        // refreshes the fixture's pointers each time.
        Open({}, c.adjust);
        // The `<< c.name` on each check names the failing case.
        EXPECT_EQ(Find("LeftRightSplitter") != nullptr, c.splitter) << c.name;
        EXPECT_EQ(MainEditorTreeParent(*root, "UserControls"), c.userControls) << c.name;
        EXPECT_EQ(MainEditorTreeParent(*root, "Meters"), c.meters) << c.name;
        EXPECT_EQ(MainEditorTreeParent(*root, "MultiLFOContainer"), c.multiLFO) << c.name;
        EXPECT_EQ(MainEditorTreeParent(*root, "MainPluginParameters"), c.panel) << c.name;
    }
}

TEST_F(MainEditorTreeTest, WithoutTheSplitterTheRightPanelKeepsItsWidth)
{
    Open({}, [](MVantrelAudioEffectPlugin& p) { p.fUseLeftRightSplitter = false; });
    ASSERT_NE(editor->GetRightPanel(), nullptr);
    // Without the splitter the right panel's x ratio is 0, against 1 inside the splitter.
    EXPECT_EQ(editor->GetRightPanel()->GetLayoutRatio().x, 0);
    // A horizontal client layout: the left panel, then the right one.
    MLayout* row = nullptr;
    // Every layout of the root is checked. If several are horizontal, the last one is kept.
    for (int32_t i = 0; i < root->GetLayoutCount(); ++i)
        if (dynamic_cast<MLayoutHorizontal*>(root->GetLayout(i)))
            row = root->GetLayout(i);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetControlCount(), 2);
    EXPECT_EQ(row->GetControl(0), editor->GetLeftPanel());
    EXPECT_EQ(row->GetControl(1), editor->GetRightPanel());
}

TEST_F(MainEditorTreeTest, TheModulationContainerIsNamedByTheKindsOfObject)
{
    struct Case {
        int multiParameters, modulators;
        bool horizontal;
        const char* caption;  // null: no container
    };
    // The caption names whichever kinds of object are present. With neither kind, no container is
    // built. Only the (4, 0) case asks for a horizontal panel, and the first layout's type is
    // checked against that flag.
    const Case cases[] = {
        {4, 2, false, "Multiparameters & Modulators"},
        {0, 2, false, "Modulators"},
        {4, 0, true, "Multiparameters"},
        {0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        testrune::Configuration configuration;
        configuration.multiParameters = c.multiParameters;
        configuration.modulators = c.modulators;
        // The lambda captures the current case by reference to read its horizontal flag.
        Open(configuration, [&](MVantrelAudioEffectPlugin& p) { p.fMultiLFOPanelHorizontal = c.horizontal; });
        MControl* multi = Find("MultiLFOContainer");
        if (!c.caption) {
            EXPECT_EQ(multi, nullptr);
            continue;
        }
        ASSERT_NE(multi, nullptr) << c.caption;
        EXPECT_EQ(ToUTF8(multi->GetCaption()), c.caption);
        ASSERT_GT(multi->GetLayoutCount(), 0);
        EXPECT_EQ(dynamic_cast<MLayoutHorizontal*>(multi->GetLayout(0)) != nullptr, c.horizontal) << c.caption;
        // An arpeggiator without modulators gets no button.
        EXPECT_EQ(Find("Arp") != nullptr, c.modulators > 0) << c.caption;
    }
}

// With nine multiparameters they leave the right panel. They go into a separate collapsible
// "MultiParameters" panel that is a direct child of the root and starts collapsed. The ninth,
// multiparam8 (ids count from 0), sits in that panel's inner container, which is also the
// modulation panels' multiparameter parent.
TEST_F(MainEditorTreeTest, NineMultiparametersGetACollapsedPanelAtTheRightEdge)
{
    testrune::Configuration configuration;
    configuration.multiParameters = 9;
    Open(configuration);
    auto* panel = dynamic_cast<MCollapsableContainer*>(Find("MultiParameters"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), root);
    EXPECT_TRUE(panel->IsCollapsedNow());
    // Arranged before the splitter: the first of the contents' layouts.
    ASSERT_GT(root->GetLayoutCount(), 0);
    EXPECT_EQ(root->GetLayout(0)->GetControl(0), panel);
    EXPECT_EQ(editor->GetModulationPanels()->GetMultiParameterParent(), panel->GetInnerContainer());
    EXPECT_EQ(Find("multiparam8")->GetParent(), panel->GetInnerContainer());
}

TEST_F(MainEditorTreeTest, TheCollapsedStatesOutliveTheEditorAndTravelInTheState)
{
    Open({});
    MCollapsableContainer* right = editor->GetRightPanel();
    ASSERT_FALSE(right->IsCollapsedNow());
    MButton* collapse = right->GetCollapseButton();
    // The click event is fired directly with no mouse input. The panel collapses and the plug-in's
    // fCollapsedRightPanel follows at once.
    collapse->OnButtonClick.Fire(MOnClickParams(nullptr, collapse, {0, 0}));
    EXPECT_TRUE(right->IsCollapsedNow());
    EXPECT_TRUE(plugin->fCollapsedRightPanel);
    // Collapsed through SetCollapsed instead of a button. The plug-in field is only checked after
    // DestroyEditor, so the value has reached the plug-in by the time the editor is gone.
    Find("MultiLFOContainer")->SetCollapsed(true);

    // Closed and opened again.
    plugin->DestroyEditor();
    EXPECT_EQ(plugin->fCollapsedMultiParamLFOPanel, 1);
    // The editor is recreated on the plug-in itself, not through the session. `editor` and `root`
    // must be reset because the old pointers belonged to the destroyed window.
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    editor = window->GetMainEditor();
    root = &window->GetRoot();
    EXPECT_TRUE(editor->GetRightPanel()->IsCollapsedNow());
    EXPECT_TRUE(Find("MultiLFOContainer")->IsCollapsed());

    // The plug-in state carries both, the right panel's only while it is
    // stored.
    struct Case {
        bool store;
        bool written;
    };
    // When fStoreCollapsedRightPanel is set, the CollapsedRightPanel attribute is written and
    // reads back as true. Without it there is no attribute and the field stays false.
    // CollapsedMultiParamLFOPanel is written in both cases.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        plugin->fStoreCollapsedRightPanel = c.store;
        plugin->fCollapsedRightPanel = true;
        MXMLItem state;
        state.name = "settings";
        XMLStoreContext writing{1, &state};
        plugin->Store(writing);
        EXPECT_EQ(state.FindAttribute("CollapsedRightPanel") != nullptr, c.written) << c.store;
        EXPECT_NE(state.FindAttribute("CollapsedMultiParamLFOPanel"), nullptr);
        // Cleared before reading, so a true afterwards can only come from the attribute.
        plugin->fCollapsedRightPanel = false;
        XMLStoreContext reading{0, &state};
        plugin->Store(reading);
        EXPECT_EQ(plugin->fCollapsedRightPanel, c.store) << c.store;
    }
}

}  // namespace

namespace {

// The whole editor window as it paints itself.
void MainEditorTreeExpectGolden(gui_test::TestWindows& gui, MEditorWindow& window, const std::string& name)
{
    MControl& root = window.GetRoot();

    // The window is prepared and shown, then pending events and one timer tick are processed
    // before the screenshot, so updates that are queued or timer-driven appear in the picture.
    root.SetFlag(MControlFlag::MoveToScreenCenter, false);
    window.PrepareWindow();
    root.PrepareWindowForDisplay();
    gui.system.Show(&root);
    MGetGlobalEventProcessor()->ProcessEvents();
    gui.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(gui.system.GetScreenShot(&root, shot)) << name;
    // A width above 300 keeps an empty or barely sized capture from being compared with the golden
    // image.
    ASSERT_GT(shot.GetWidth(), 300) << name;
    gui_test::ExpectMatchesGolden(shot, name);
}

TEST_F(MainEditorTreeTest, PicturesOfTheSidePanels)
{
    struct Case {
        const char* name;
        int multiParameters;
        bool activePresetsEasyView;
    };
    // Meters and modulation buttons in the right panel; the separate
    // multiparameter panel (collapsed); the easy view with the meters in it.
    const Case cases[] = {
        {"main_editor_side_panels", 4, false},
        {"main_editor_nine_multiparameters", 9, false},
        {"main_editor_active_presets_easy", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testrune::Configuration configuration;
        configuration.multiParameters = c.multiParameters;
        // Declared outside the `if` so the set-up, when made, stays alive through Open and the
        // screenshot. It is destroyed at the end of the iteration, after session.Close.
        std::unique_ptr<testrune::TestruneSetUp> setUp;
        if (c.activePresetsEasyView) {
            configuration.activePresets = {{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}};
            setUp = std::make_unique<testrune::TestruneSetUp>(configuration);
        }
        Open(configuration);
        if (c.activePresetsEasyView) {
            // Leaving edit mode shows the easy view, and the main editor's meter panel is then
            // left with no children.
            plugin->SetEditMode(false);
            // The meter panel moved into the easy view.
            ASSERT_NE(editor->GetMeters(), nullptr);
            EXPECT_EQ(editor->GetMeters()->GetChildCount(), 0);
        }
        MainEditorTreeExpectGolden(gui, *session.window, c.name);
        // Closing here lets the next case open a new session.
        session.Close();
    }
}

TEST_F(MainEditorTreeTest, TheMeterPanelFollowsTheActivePresetsView)
{
    testrune::Configuration configuration;
    configuration.activePresets = {{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}};
    // Built before Open and kept for the whole test, like the easy-view case in
    // PicturesOfTheSidePanels.
    testrune::TestruneSetUp setUp(configuration);
    Open(configuration);
    MControl* editorMeters = editor->GetMeters();
    ASSERT_NE(editorMeters, nullptr);
    MControl* easy = Find("ActivePresets");
    ASSERT_NE(easy, nullptr);
    MControl* easyMeters = testrune::FindControl(*easy, "Meters");
    ASSERT_NE(easyMeters, nullptr);
    // Alternates easy view and edit mode twice, so the meters are moved in each direction more
    // than once. In each mode one meter panel has children and the other has none, and every
    // child's parent is the panel that holds it.
    for (const bool edit : {false, true, false, true}) {
        plugin->SetEditMode(edit);
        MControl* shown = edit ? editorMeters : easyMeters;
        MControl* other = edit ? easyMeters : editorMeters;
        EXPECT_GT(shown->GetChildCount(), 0) << edit;
        EXPECT_EQ(other->GetChildCount(), 0) << edit;
        for (int32_t i = 0; i < shown->GetChildCount(); ++i)
            EXPECT_EQ(shown->GetChild(i)->GetParent(), shown);
    }
}

}  // namespace
