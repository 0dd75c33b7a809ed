// The active presets' switches and selector on the test plug-in: the
// selector lists the presets in order and loads the chosen one; either
// "Edit" switch flips between the easy view and the full editor.
#include "editor/MActivePresetsArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/MMainEditor.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "modulation/MModulationEngineImpl.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

class ActivePresetsAreaTest : public ::testing::Test {
protected:
    // The set-up is made from the configuration before the session opens it, and the area is read
    // only after the window exists.
    void Open(const std::vector<testrune::ActivePreset>& presets)
    {
        testrune::Configuration configuration;
        configuration.activePresets = presets;
        setUp = std::make_unique<testrune::TestruneSetUp>(configuration);
        ASSERT_TRUE(session.Open(configuration));
        area = session.window->GetMainEditor()->GetActivePresetsArea();
    }
    // Closes the session before releasing the set-up, the reverse of Open's order.
    void TearDown() override
    {
        session.Close();
        setUp.reset();
    }
    MCaptionButton* CaptionButton(const char* id)
    {
        return testrune::FindCaptionButton(session.window->GetRoot(), id);
    }
    std::string MultiParameterName(int32_t index)
    {
        // Assumes the session's engine is an MModulationEngineImpl so the multi-parameters can be
        // read directly.
        auto* engine = static_cast<MModulationEngineImpl*>(session.plugin->GetModulationEngine());
        return ToUTF8(engine->multiParameters[index]->name);
    }

    gui_test::TestWindows gui;
    std::unique_ptr<testrune::TestruneSetUp> setUp;
    testrune::EditorSession session;
    MActivePresetsArea* area = nullptr;
};

TEST_F(ActivePresetsAreaTest, TheSelectorListsThePresetsInOrderAndLoadsTheChosenOne)
{
    Open({{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}, {"Wide", {"Width"}}});
    ASSERT_NE(area, nullptr);
    MSelector* selector = area->GetSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetItemCount(), 3);
    EXPECT_EQ(selector->GetSelection(), 0);
    // Opening loads preset 0, "Soft", whose first multi-parameter is "Drive".
    EXPECT_EQ(MultiParameterName(0), "Drive");

    area->Select(1);
    EXPECT_EQ(ToUTF8(session.plugin->GetActivePresets().currentName), "Hard");
    EXPECT_EQ(selector->GetSelection(), 1);
    // "Hard" lists Drive then Tone, so index 1 names Tone once it is loaded.
    EXPECT_EQ(MultiParameterName(1), "Tone");
    area->Select(2);
    EXPECT_EQ(MultiParameterName(0), "Width");
    // Outside the list nothing changes.
    area->Select(7);
    EXPECT_EQ(selector->GetSelection(), 2);
    EXPECT_EQ(ToUTF8(session.plugin->GetActivePresets().currentName), "Wide");
}

TEST_F(ActivePresetsAreaTest, EitherEditSwitchFlipsTheViews)
{
    Open({{"Soft", {"Drive"}}});
    ASSERT_NE(area, nullptr);
    MCaptionButton* editButton = CaptionButton("EditButton");
    ASSERT_EQ(editButton, area->GetEditButton());
    ASSERT_NE(editButton, nullptr);
    EXPECT_TRUE(editButton->IsSwitch());
    MControl* easy = testrune::FindControl(session.window->GetRoot(), "ActivePresets");
    ASSERT_NE(easy, nullptr);
    EXPECT_FALSE(session.plugin->GetActivePresets().editMode);
    EXPECT_TRUE(easy->IsVisible());

    // Clicking the caption switch turns edit mode on, hides the easy view and switches the area's
    // Edit control as well, so both switches stay in step.
    editButton->Click(&session.window->GetRoot(), true);
    EXPECT_TRUE(session.plugin->GetActivePresets().editMode);
    EXPECT_FALSE(easy->IsVisible());
    EXPECT_TRUE(area->GetEdit()->IsSwitched());

    // Leaving edit mode through the area clears the caption button's binding too.
    area->SwitchEditMode(false);
    EXPECT_FALSE(session.plugin->GetActivePresets().editMode);
    EXPECT_TRUE(easy->IsVisible());
    EXPECT_FALSE(*editButton->GetBinding());
}

TEST_F(ActivePresetsAreaTest, WithoutActivePresetsThereIsNoArea)
{
    // An empty preset list yields no area, and neither the edit button nor a selector is created.
    Open({});
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(CaptionButton("EditButton"), nullptr);
    EXPECT_EQ(testrune::FindControl(session.window->GetRoot(), "Selector"), nullptr);
}

}  // namespace
