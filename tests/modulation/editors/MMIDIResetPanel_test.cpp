// The MIDI reset panel over a modulator's reset settings, headless: the
// settings brought into range when it is built, its Enable switch, its
// grids by editor mode, the reset values of its controls, and the panel
// built without a parent as a window of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/MMIDIProcessor.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindow.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "modulation/editors/MMIDIResetPanel.h"
#include "values/MStorable.h"
#include "tests/modulation/editors/LFOEditorTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Each Build call makes a new window and replaces the one before it, while the settings persist
// across calls within a test.
class MIDIResetPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui = std::make_unique<gui_test::TestWindows>();
        window = std::make_unique<MWindow>(nullptr, MString("MIDIResetPanelTest"), MString("Reset"), 0);
    }
    void TearDown() override
    {
        // The window is released before the test GUI object, so it is torn down while that GUI
        // still exists.
        window.reset();
        gui.reset();
    }
    MMIDIResetProcessorEditor& Build(int32_t editorMode)
    {
        window = std::make_unique<MWindow>(nullptr, MString("MIDIResetPanelTest"), MString("Reset"), 0);
        // The editor is created under the window that was just made, and its settings are bound by
        // reference to the fixture's settings.
        return *CreateMIDIResetProcessorEditor(settings, window.get(), editorMode);
    }
    MControl* Find(MControl& panel, const char* id) { return lfo_editor_test::FindLFOEditorControl(panel, id); }

    std::unique_ptr<gui_test::TestWindows> gui;
    std::unique_ptr<MWindow> window;
    MMIDIResetProcessor settings;
};

TEST_F(MIDIResetPanelTest, BuildingBringsTheSettingsIntoTheirRanges)
{
    // Every field starts out of range. The build clamps channel 20 to 16, maxNote 200 to 127,
    // minNote -3 to 0, minVelocity 1.5 to 1.0 and phase -0.5 to 0.0.
    settings.channel = 20;
    settings.maxNote = 200;
    settings.minNote = -3;
    settings.minVelocity = 1.5;
    settings.phase = -0.5;
    Build(2);
    EXPECT_EQ(settings.channel, 16);
    EXPECT_EQ(settings.maxNote, 127);
    EXPECT_EQ(settings.minNote, 0);
    EXPECT_EQ(settings.minVelocity, 1.0);
    EXPECT_EQ(settings.phase, 0.0);
}

TEST_F(MIDIResetPanelTest, TheEnableSwitchTurnsTheControlsOnWithoutExpanding)
{
    settings.enabled = 0;
    MMIDIResetProcessorEditor& panel = Build(2);
    // The panel is made collapsable and then collapsed first, so the test can show that clicking
    // Enable leaves it collapsed.
    panel.SetFlag(MControlFlag::Collapsable, true);
    panel.SetCollapsed(true);
    MControl* noteOn = Find(panel, "NoteOn");
    MControl* channel = Find(panel, "Channel");
    ASSERT_NE(noteOn, nullptr);
    ASSERT_NE(channel, nullptr);
    // IsEnabledInTree is checked, so the disabled state may come from an ancestor rather than from
    // the control's own flag.
    EXPECT_FALSE(noteOn->IsEnabledInTree());
    EXPECT_FALSE(channel->IsEnabledInTree());
    MCaptionButtonEnable* enable = panel.GetEnableButton();
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(ToUTF8(enable->GetName()), "Enable");
    // Clicking the caption button writes 1 into settings.enabled and enables the controls.
    // Clicking it again with false restores 0 and disables them.
    enable->Click(window.get(), true);
    EXPECT_EQ(settings.enabled, 1);
    EXPECT_TRUE(noteOn->IsEnabledInTree());
    EXPECT_TRUE(channel->IsEnabledInTree());
    EXPECT_TRUE(panel.IsCollapsed()) << "the switch does not expand the panel";
    enable->Click(window.get(), false);
    EXPECT_EQ(settings.enabled, 0);
    EXPECT_FALSE(noteOn->IsEnabledInTree());
}

TEST_F(MIDIResetPanelTest, TheGridsFollowTheEditorMode)
{
    struct Case {
        int32_t mode;
        std::vector<int32_t> grids;
    };
    // Modes 0, 2 and 9 each give a single four-column grid. Only mode 1 adds grids of six and two
    // columns.
    const Case cases[] = {{0, {4}}, {1, {4, 6, 2}}, {2, {4}}, {9, {4}}};
    for (const Case& c : cases) {
        MMIDIResetProcessorEditor& panel = Build(c.mode);
        std::vector<int32_t> grids;
        // Layouts that are not an MLayoutGrid are skipped, so only grid column counts are
        // compared, in layout order.
        for (int32_t i = 0; i < panel.GetLayoutCount(); ++i)
            if (auto* grid = dynamic_cast<MLayoutGrid*>(panel.GetLayout(i)))
                grids.push_back(grid->GetColumns());
        EXPECT_EQ(grids, c.grids) << c.mode;
    }
}

TEST_F(MIDIResetPanelTest, EachValueControlResetsToItsDefault)
{
    // Each field starts away from its default so the reset shows. Velocities 0.4 and 0.6 go to 0
    // and 1, notes 20 and 90 go to 0 and 127, and phase 0.3 goes to 0.
    settings.minVelocity = 0.4;
    settings.maxVelocity = 0.6;
    settings.minNote = 20;
    settings.maxNote = 90;
    settings.phase = 0.3;
    MMIDIResetProcessorEditor& panel = Build(0);
    for (const char* id : {"MinVelocity", "MaxVelocity", "MinNote", "MaxNote", "Phase"}) {
        auto* control = dynamic_cast<MControlValue*>(Find(panel, id));
        ASSERT_NE(control, nullptr) << id;
        control->SetValueToDefault();
    }
    EXPECT_EQ(settings.minVelocity, 0.0);
    EXPECT_EQ(settings.maxVelocity, 1.0);
    EXPECT_EQ(settings.minNote, 0);
    EXPECT_EQ(settings.maxNote, 127);
    EXPECT_EQ(settings.phase, 0.0);
}

TEST_F(MIDIResetPanelTest, TheChecksAndTheChannelEditTheirFields)
{
    MMIDIResetProcessorEditor& panel = Build(2);
    // Each box is toggled exactly once, so each expected value is the opposite of its start:
    // noteOn falls to 0 and the other three rise to 1.
    for (const char* id : {"NoteOn", "NoteOnOnlyFirst", "NoteOff", "NoteOffOnlyLast"}) {
        auto* check = dynamic_cast<MCheckBox*>(Find(panel, id));
        ASSERT_NE(check, nullptr) << id;
        check->Toggle();
    }
    EXPECT_EQ(settings.noteOn, 0);
    EXPECT_EQ(settings.noteOnOnlyFirst, 1);
    EXPECT_EQ(settings.noteOff, 1);
    EXPECT_EQ(settings.noteOffOnlyLast, 1);
    auto* channel = dynamic_cast<MControlValue*>(Find(panel, "Channel"));
    ASSERT_NE(channel, nullptr);
    // The channel first shows All. One step of 3 writes 3 into settings.channel, and it is then
    // shown as the number.
    EXPECT_EQ(ToUTF8(channel->GetValue()->GetDisplayText()), "All");
    channel->StepValue(3);
    EXPECT_EQ(settings.channel, 3);
    EXPECT_EQ(ToUTF8(channel->GetValue()->GetDisplayText()), "3");
}

TEST_F(MIDIResetPanelTest, WithoutAParentThePanelIsAWindow)
{
    // With a null parent the editor has no owner, so it is held here in a unique_ptr. It reports
    // itself as a window, control type 2, while one built under a window is a panel, type 3.
    std::unique_ptr<MMIDIResetProcessorEditor> alone(CreateMIDIResetProcessorEditor(settings, nullptr, 2));
    EXPECT_TRUE(alone->IsWindow());
    EXPECT_EQ(alone->GetControlType(), 2); // "window"
    MMIDIResetProcessorEditor& inside = Build(2);
    EXPECT_FALSE(inside.IsWindow());
    EXPECT_EQ(inside.GetControlType(), 3); // "panel"
}

}  // namespace
