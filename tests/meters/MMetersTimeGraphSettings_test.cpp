// The time-graph settings window in a headless editor: opened by the panel's
// button, groups from the graphs' help texts, Solo and Show/Hide, the check
// boxes and the history they keep or restart, the resolution and the axes,
// all driven by scripted input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/MCaptionButton.h"
#include "gui/MGUIMessage.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MModule.h"
#include "meters/MMetersTimeGraphSettings.h"
#include "tests/meters/MetersEditorFixture.h"
#include "tests/support/Utf8Text.h"

using namespace MMeters;

namespace {

struct SettingsEditor : meters_test::MetersEditor {
    // The views with their help texts: peak meters "Global,Peak meter",
    // gain reduction "Global,Gain reduction", gain "Global,Gain", loudness
    // "Global,Loudness".
    explicit SettingsEditor(bool views = true)
        : MetersEditor([views](MPluginMeterSet& meters) {
              for (MRelaxed<bool>* on : {&meters.fInputOn, &meters.fOutputOn, &meters.fGainReductionOn,
                                         &meters.fGainOn, &meters.fLoudnessOn})
                  *on = views;
          })
    {
    }

    // Opens the settings through the panel's button, in time-graph mode.
    MMetersTimeGraphSettings* Open()
    {
        if (!set.fMeters.fMode)
            ClickIn(set.fMeters.GetControlButton("TimeGraphSwitch"));
        ClickIn(set.fMeters.GetControlButton("TimeGraphSettings"));
        MMetersTimeGraphSettings* settings = set.fMeters.GetTimeGraphSettings();
        if (settings) {
            settings->SetFlag(MControlFlag::MoveToScreenCenter, false);
            w.test.windows.OnTimer();
            w.test.system.Paint(settings);
        }
        return settings;
    }

    std::vector<bool> Visible(MMetersTimeGraphSettings* settings) const
    {
        std::vector<bool> shown;
        for (int32_t row = 0; row < settings->GetRowCount(); ++row) {
            shown.push_back(settings->GetRow(row)->fVisible);
            EXPECT_EQ(settings->GetRowCheckBox(row)->GetState(), settings->GetRow(row)->fVisible ? 1 : 0) << row;
        }
        return shown;
    }
    int32_t GroupIndex(MMetersTimeGraphSettings* settings, const char* name) const
    {
        const MStringList& groups = settings->GetGroupNames();
        for (int32_t i = 0; i < groups.GetCount(); ++i)
            if (groups[i] == MString(name))
                return i;
        return -1;
    }

};

// The first control of that id under root, depth first.
MControl* FindSettingsControl(MControl* root, const char* id)
{
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        MControl* child = root->GetChild(i);
        if (child->GetId() == MString(id))
            return child;
        if (MControl* found = FindSettingsControl(child, id))
            return found;
    }
    return nullptr;
}

std::vector<std::string> SettingsGroupTexts(const MMetersTimeGraphSettings& settings)
{
    std::vector<std::string> texts;
    for (const MString& name : settings.GetGroupNames())
        texts.push_back(ToUTF8(name));
    return texts;
}

}  // namespace

TEST(MetersTimeGraphSettings, OpensOnceFromTheButtonAndTheRightClickAndDiesWithTheEditor)
{
    SettingsEditor editor;
    MMetersTimeGraphSettings* first = editor.Open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsWindow());
    EXPECT_EQ(first->GetId(), MString("TimeGraphSettings"));
    EXPECT_EQ(first->GetCaption(), MString("Time graph settings"));
    // Without the detection feature there is no "Detect" button.
    EXPECT_EQ(FindSettingsControl(first, "Detect"), nullptr);
    ASSERT_NE(first->GetStaticModeButton(), nullptr);
    EXPECT_EQ(first->GetStaticModeButton()->GetName(), MString("TimeGraphStatic"));
    EXPECT_EQ(first->GetProcessHiddenButton()->GetName(), MString("ProcessHiddenGraphs"));
    // Static mode switched off here shows on the panel's button too.
    first->GetStaticModeButton()->Click(first, false);
    EXPECT_FALSE(editor.set.fMeters.fTimeGraphStatic);
    EXPECT_FALSE(editor.set.fMeters.GetControlButton("StaticMode")->IsSwitched());

    // A right click on the time graph makes a new window in its place.
    basic_test::NotifyCounter shown;
    editor.set.fMeters.fShowTimeGraphSettings.AddHandler(&shown, &basic_test::NotifyCounter::Count);
    MGraphEditor* graph = editor.set.fMeters.GetTimeGraphControl();
    editor.w.Move(graph, 20, 20);
    OffscreenInput press = basic_test::ControlsWindow::Kind(OffscreenInput::Press);
    press.button = 1;
    editor.w.Queue(press);
    OffscreenInput release = basic_test::ControlsWindow::Kind(OffscreenInput::Release);
    release.button = 1;
    editor.w.Queue(release);
    editor.w.Run();
    EXPECT_EQ(shown.count, 1);
    ASSERT_NE(editor.set.fMeters.GetTimeGraphSettings(), nullptr);
    EXPECT_EQ(editor.set.fMeters.GetTimeGraphSettings()->GetRowCount(), 5);

    // The rows point at the graphs the editor close deletes: the window goes first.
    editor.set.EditorClosed();
    EXPECT_EQ(editor.set.fMeters.GetTimeGraphSettings(), nullptr);
}

// The two caption buttons explain themselves with the documentation's
// entries (written into the editor's own temporary home).
TEST(MetersTimeGraphSettings, CaptionButtonsShowTheirDocumentationEntries)
{
    SettingsEditor editor;
    const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
    std::filesystem::create_directories(folder);
    for (const char* key : {"FM_TimeGraphStatic", "FM_ProcessHiddenGraphs"})
        std::ofstream(folder / (std::string(key) + ".txt")) << "<b>Entry</b> of " << key << ".";
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->GetStaticModeButton(), nullptr);
    EXPECT_EQ(ToUTF8(settings->GetStaticModeButton()->GetHelp()), "<b>Entry</b> of FM_TimeGraphStatic.");
    EXPECT_EQ(ToUTF8(settings->GetProcessHiddenButton()->GetHelp()), "<b>Entry</b> of FM_ProcessHiddenGraphs.");
}

TEST(MetersTimeGraphSettings, GroupsAreSortedDistinctAndRowsFollowTheEnabledGraphs)
{
    SettingsEditor editor;
    ::MMeters::MMeters& meters = editor.set.fMeters;
    // A disabled graph is not offered; a group name in other letters is the same group.
    editor.set.fGain.SetEnabled(false);
    editor.set.fOutput.fGraph->fHelp = "global,Peak meter,Extra";
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(SettingsGroupTexts(*settings),
              (std::vector<std::string>{"Extra", "Gain reduction", "Global", "Loudness", "Peak meter"}));
    std::vector<MTimeGraph*> expected;
    for (int32_t i = 0; i < meters.GetGraphCount(); ++i)
        if (meters.GetGraph(i) != editor.set.fGain.fGraph)
            expected.push_back(meters.GetGraph(i));
    ASSERT_EQ(settings->GetRowCount(), static_cast<int32_t>(expected.size()));
    for (int32_t row = 0; row < settings->GetRowCount(); ++row)
        EXPECT_EQ(settings->GetRow(row), expected[size_t(row)]) << row;
    ASSERT_NE(settings->GetGroupsPanel(), nullptr);
    EXPECT_NE(settings->GetGroupButton(0, true), nullptr);
    EXPECT_EQ(settings->GetGroupButton(5, true), nullptr);
}

TEST(MetersTimeGraphSettings, SoloAndShowHideMatchGroupsAsSubstringsIgnoringCase)
{
    SettingsEditor editor;
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    // Rows in registration order: In, Out, R (gain reduction), G (gain), LU.
    ASSERT_EQ(settings->GetRowCount(), 5);
    EXPECT_EQ(SettingsGroupTexts(*settings),
              (std::vector<std::string>{"Gain", "Gain reduction", "Global", "Loudness", "Peak meter"}));
    struct Step {
        const char* group;
        bool solo;
        std::vector<bool> visible;
    };
    const Step steps[] = {
        // "Gain" also matches "Gain reduction".
        {"Gain", true, {false, false, true, true, false}},
        {"Global", true, {true, true, true, true, true}},
        {"Loudness", true, {false, false, false, false, true}},
        // The first peak row is hidden: the whole group shows, the others stay.
        {"Peak meter", false, {true, true, false, false, true}},
        // Now it is shown: the whole group hides.
        {"Peak meter", false, {false, false, false, false, true}},
        {"Global", false, {true, true, true, true, true}},
        {"global", false, {}},
    };
    for (const Step& step : steps) {
        const int32_t group = editor.GroupIndex(settings, step.group);
        if (step.visible.empty()) {
            EXPECT_EQ(group, -1) << "groups keep their first spelling";
            continue;
        }
        ASSERT_GE(group, 0) << step.group;
        MButton* button = settings->GetGroupButton(group, step.solo);
        ASSERT_NE(button, nullptr);
        editor.ClickIn(button);
        EXPECT_EQ(editor.Visible(settings), step.visible) << step.group << (step.solo ? " Solo" : " Show/Hide");
    }
}

TEST(MetersTimeGraphSettings, CheckBoxRestartsTheHistoryUnlessHiddenGraphsAreProcessed)
{
    struct Case {
        bool processHidden;
        bool historyKept;
    };
    const Case cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SettingsEditor editor;
        ::MMeters::MMeters& meters = editor.set.fMeters;
        MMetersTimeGraphSettings* settings = editor.Open();
        ASSERT_NE(settings, nullptr);
        if (c.processHidden)
            settings->GetProcessHiddenButton()->Click(settings, true);
        EXPECT_EQ(bool(meters.fProcessHiddenGraphs), c.processHidden);
        // The output row: hide it, fill its history with a loud tone, show it again.
        MTimeGraph* output = editor.set.fOutput.fGraph;
        const int32_t row = 1;
        ASSERT_EQ(settings->GetRow(row), output);
        meters.UpdateGraphs(64);
        editor.ClickIn(settings->GetRowCheckBox(row));
        EXPECT_FALSE(output->fVisible);
        std::vector<float> block(4096, 0.9f);
        const float* channels[2] = {block.data(), block.data()};
        editor.set.FinishBlockProcessing(channels, 2, 4096);
        std::vector<float> history;
        output->fSource->GetHistory(history);
        ASSERT_FALSE(history.empty());
        const float initial = output->fSource->fInitialValue;
        auto loud = [&] {
            output->fSource->GetHistory(history);
            int32_t count = 0;
            for (float v : history)
                count += v > initial + 0.1f;
            return count;
        };
        // Hidden graphs are processed only when asked.
        EXPECT_EQ(loud() > 0, c.processHidden);
        if (!c.processHidden) {
            // Fill it the way a shown graph is filled, then hide and show again.
            output->SetVisible(true);
            editor.set.FinishBlockProcessing(channels, 2, 4096);
            ASSERT_GT(loud(), 0);
            output->SetVisible(false);
            settings->GetRowCheckBox(row)->SetChecked(0);
        }
        editor.ClickIn(settings->GetRowCheckBox(row));
        EXPECT_TRUE(output->fVisible);
        EXPECT_EQ(loud() > 0, c.historyKept) << c.processHidden;
    }
}

TEST(MetersTimeGraphSettings, ResolutionKeysAndAxisSwitchersReachTheContainer)
{
    SettingsEditor editor;
    ::MMeters::MMeters& meters = editor.set.fMeters;
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(meters.GetSamplesPerPixel(), 221);
    MControl* resolution = settings->GetResolutionControl();
    ASSERT_NE(resolution, nullptr);
    struct Case {
        uint32_t key;
        double seconds;
        int32_t samples;
    };
    const Case cases[] = {{kKeyEnd, 1.0, 44100}, {kKeyHome, 1e-6, 1}};
    for (const Case& c : cases) {
        editor.ClickIn(resolution);
        editor.KeyIn(resolution, c.key);
        EXPECT_DOUBLE_EQ(meters.GetSecondsPerPixel(), c.seconds) << c.key;
        EXPECT_EQ(meters.GetSamplesPerPixel(), c.samples) << c.key;
    }

    // The opacity of the first row reaches its graph's layer.
    MTimeGraph* first = settings->GetRow(0);
    MControl* opacity = FindSettingsControl(settings, "Opacity");
    ASSERT_NE(opacity, nullptr);
    editor.ClickIn(opacity);
    editor.KeyIn(opacity, kKeyEnd);
    EXPECT_FLOAT_EQ(first->fAlpha, 1.0f);
    EXPECT_FLOAT_EQ(first->fLayer.GetOpacity(), 1.0f);

    // The right axis's switcher steps "None" to "dB" and the time graph shows it.
    auto* right = static_cast<MSwitcher*>(FindSettingsControl(settings, "Axis2"));
    ASSERT_NE(right, nullptr);
    ASSERT_NE(right->GetRightArrow(), nullptr);
    editor.ClickIn(right->GetRightArrow());
    EXPECT_EQ(meters.fAxis2, 1);
    EXPECT_EQ(meters.GetLevelScale(1)->GetType(), MAxisRendererLevelGeneralizedType::dB);
    EXPECT_EQ(meters.GetLevelScale(0)->GetType(), MAxisRendererLevelGeneralizedType::dB);
}

TEST(MetersTimeGraphSettings, WithoutGraphsThereIsNoGroupsPanelAndNoRow)
{
    SettingsEditor editor(false);
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetRowCount(), 0);
    EXPECT_EQ(settings->GetGroupsPanel(), nullptr);
    ASSERT_NE(settings->GetGraphsPanel(), nullptr);
    EXPECT_EQ(FindSettingsControl(settings, "Opacity"), nullptr);
}

TEST(MetersTimeGraphSettings, DescriptionsOpenSubPanelsThatLaterRowsJoin)
{
    SettingsEditor editor;
    // Rows: In, Out, R, G, LU. An empty description joins the current sub-panel.
    const char* const descriptions[] = {"", "Peak", "", "Gain", "Gain"};
    const char* const expectedParents[] = {"GlobalGraphs", "Peak", "Peak", "Gain", "Gain"};
    for (int32_t i = 0; i < 5; ++i)
        editor.set.fMeters.GetGraph(i)->fDescription = descriptions[i];
    MMetersTimeGraphSettings* settings = editor.Open();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetRowCount(), 5);
    for (int32_t row = 0; row < 5; ++row) {
        MControl* parent = settings->GetRowCheckBox(row)->GetParent();
        EXPECT_EQ(parent->GetId(), MString(expectedParents[row])) << row;
        if (*descriptions[row]) {
            EXPECT_EQ(parent->GetCaption(), MString(descriptions[row])) << row;
            EXPECT_FALSE(parent->GetCaptionContent().IsEmpty()) << row;
        }
    }
    EXPECT_EQ(settings->GetRowCheckBox(1)->GetParent()->GetParent(), settings->GetGraphsPanel());
}
