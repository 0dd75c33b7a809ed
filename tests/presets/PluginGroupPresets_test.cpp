// The presets of a plug-in's parameter groups, over a plug-in of two groups
// in this process: what applying a preset tells the plug-in and the host,
// that every group's presets button follows, and the tab's buttons.

#include "gui/MCaptionButton.h"
#include "io/MXMLItem.h"
#include "presets/instances/MPluginGroupPresets.h"
#include "tests/plugin/TestEffect.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns an MString into a std::string through its UTF-8 bytes; a buffer without a pointer gives an
// empty string, and the length comes from the buffer's count rather than a terminator.
std::string GroupPresetsText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// Two groups of two parameters each ("parameterA0", ...), each with its
// manager; every call is logged.
struct GroupPresetsPlugin : MPresetGroupHost {
    // The plug-in's parameter values by id; StoreParameterGroup reads them into a preset and
    // LoadParameterGroup overwrites them, so the tests expect "1" and "2" back for group A.
    std::map<std::string, std::string> values{{"A0", "1"}, {"A1", "2"}, {"B0", "3"}, {"B1", "4"}};
    std::vector<std::string> log;
    // Filled by the fixture's SetUp, one manager per group; UpdateGroupPresetButtons walks all of
    // them, not just the one that applied a preset.
    std::vector<std::unique_ptr<MPluginGroupPresetManager>> managers;

    static std::string Group(int32_t index) { return index == 0 ? "A" : "B"; }
    // Writes only the asked group's two parameters, e.g. index 0 gives parameterA0="1" and
    // parameterA1="2", which is why a group's decoded preset holds no parameterB0.
    void StoreParameterGroup(int32_t index, MXMLItem& element) override
    {
        for (const char* n : {"0", "1"}) {
            const std::string id = Group(index) + n;
            element.SetAttribute(MString("parameter") + id.c_str(), MString(values[id].c_str()));
        }
    }
    // Logs first, then reads both of the group's attributes; a missing attribute reads as "?", so
    // an absent value shows up in the comparisons.
    void LoadParameterGroup(int32_t index, MXMLItem& element) override
    {
        log.push_back("load " + Group(index));
        for (const char* n : {"0", "1"}) {
            const std::string id = Group(index) + n;
            values[id] = GroupPresetsText(element.GetAttribute(MString("parameter") + id.c_str(), "?"));
        }
    }
    void OnParametersChanged() override { log.push_back("changed"); }
    void NotifyParameterChange(int32_t index) override { log.push_back("notify " + std::to_string(index)); }
    // Logs once, then refreshes the button of every group's manager; this is how applying a preset
    // in one group refreshes the others.
    void UpdateGroupPresetButtons() override
    {
        log.push_back("buttons");
        for (auto& manager : managers)
            manager->UpdateCaptionButton();
    }
};

class PluginGroupPresetsTest : public DataFoldersTest {
protected:
    // Builds two tabs with one manager each; the last constructor argument is true only for group
    // 1, whose tab later shows Copy and Paste as well.
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        for (int32_t group = 0; group < 2; ++group) {
            tabs.push_back(std::make_unique<MControl>(nullptr, "tab"));
            plugin.managers.push_back(std::make_unique<MPluginGroupPresetManager>(
                plugin, group, group == 0 ? "GroupA" : "GroupB", tabs.back().get(), group == 1));
            // The tab's buttons are made after the manager exists, on the same tab it was given.
            plugin.managers.back()->CreateTabButtons(tabs.back().get());
        }
    }
    void TearDown() override
    {
        // The managers were handed raw pointers to the tabs, so they are released before the tabs,
        // and both before the base fixture.
        plugin.managers.clear();
        tabs.clear();
        DataFoldersTest::TearDown();
    }

    gui_test::TestWindows windows;
    std::vector<std::unique_ptr<MControl>> tabs;
    GroupPresetsPlugin plugin;
};

TEST_F(PluginGroupPresetsTest, APresetGivesTheGroupItsValuesInFourSteps)
{
    MPluginGroupPresetManager& a = *plugin.managers[0];
    ASSERT_TRUE(a.AddPreset("Ones"));
    MXMLItem* preset = a.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    MXMLItem settings;
    a.DecodePresetSettings(*preset, settings);
    EXPECT_EQ(GroupPresetsText(settings.GetAttribute("parameterA1", "-")), "2");
    EXPECT_EQ(settings.FindAttribute("parameterB0"), nullptr) << "only the group's own parameters";

    // Values that differ from the preset, so a reload is visible and B0 shows whether the other
    // group is touched.
    plugin.values["A0"] = plugin.values["A1"] = plugin.values["B0"] = "9";
    plugin.log.clear();
    // Stepping forward by one from no preset lands on "Ones", the only preset of group A.
    ASSERT_TRUE(a.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(plugin.values["A0"], "1");
    EXPECT_EQ(plugin.values["A1"], "2");
    EXPECT_EQ(plugin.values["B0"], "9") << "the other group keeps its values";
    EXPECT_EQ(plugin.log, (std::vector<std::string>{"load A", "changed", "notify -1", "buttons"}))
        << "one notice for every parameter, once per preset";
}

TEST_F(PluginGroupPresetsTest, EveryGroupsPresetsButtonFollows)
{
    MPluginGroupPresetManager& a = *plugin.managers[0];
    MPluginGroupPresetManager& b = *plugin.managers[1];
    // Group B's preset is added and applied first, so a's later apply must leave b's button on
    // "Bees".
    ASSERT_TRUE(b.AddPreset("Bees"));
    ASSERT_TRUE(b.LoadNeighbourPreset(nullptr, 1));
    ASSERT_TRUE(a.AddPreset("Ays"));
    ASSERT_TRUE(a.LoadNeighbourPreset(nullptr, 1));
    // Each button shows its own group's current preset.
    EXPECT_EQ(GroupPresetsText(a.GetPresetsButton()->GetContent().GetText()), "Ays");
    EXPECT_EQ(GroupPresetsText(b.GetPresetsButton()->GetContent().GetText()), "Bees");
    plugin.log.clear();
    // The record is renamed without applying anything; only a's next apply, through
    // UpdateGroupPresetButtons, can bring the new name onto b's button.
    b.GetCurrentPreset().name = "Renamed";
    a.LoadNeighbourPreset(nullptr, 1);
    EXPECT_EQ(GroupPresetsText(b.GetPresetsButton()->GetContent().GetText()), "Renamed")
        << "a preset of one group updates the buttons of all";
}

TEST_F(PluginGroupPresetsTest, AnEffectKeepsItsGroupsCurrentPresetAndRefreshesItsButton)
{
    MPluginGroupPresetManager& a = *plugin.managers[0];
    ASSERT_TRUE(a.AddPreset("Ays"));
    ASSERT_TRUE(a.LoadNeighbourPreset(nullptr, 1));
    MTestEffect effect;
    // Binds the effect's filter group to manager a, so the effect's saved parameters carry a's
    // current preset.
    effect.fParameters[MTestEffect::kFilter].groupSwitch.presetManager = &a;

    MXMLItem saved;
    saved.name = "settings";
    effect.SaveParameters(&saved);
    const MXMLItem* stored = saved.FindFirstSubItem("parameterFilterPresetManager");
    ASSERT_NE(stored, nullptr) << "the group's presets are stored under its name";
    EXPECT_EQ(GroupPresetsText(stored->GetAttribute("CurrentPresetID", "")), "Ays");

    // Another state's preset comes back with the state, and the button shows it.
    a.GetCurrentPreset() = CurrentPresetRecord{};
    // With the record cleared, the refresh shows the button's text for no preset, "Presets".
    effect.UpdateGroupPresetButtons();
    EXPECT_EQ(GroupPresetsText(a.GetPresetsButton()->GetContent().GetText()), "Presets");
    effect.LoadParameters(&saved);
    EXPECT_EQ(GroupPresetsText(a.GetCurrentPreset().name), "Ays");
    EXPECT_EQ(GroupPresetsText(a.GetPresetsButton()->GetContent().GetText()), "Ays");
    // A state without the element reads as no preset (the element is made).
    MXMLItem empty;
    empty.name = "settings";
    // Loading a state without the element clears the name and adds the element to the state that
    // was passed in.
    effect.LoadParameters(&empty);
    EXPECT_EQ(GroupPresetsText(a.GetCurrentPreset().name), "");
    EXPECT_NE(empty.FindFirstSubItem("parameterFilterPresetManager"), nullptr);
}

TEST_F(PluginGroupPresetsTest, TheTabsButtonsFollowTheGroupsWish)
{
    struct Case {
        int32_t group;
        const char* row;
    };
    for (const Case& c : {Case{0, "Random PresetsButton PresetPrevious PresetNext PresetRandom"},
                          Case{1, "Random PresetsButton PresetPrevious PresetNext PresetRandom Copy Paste"}}) {
        std::string row;
        for (int32_t i = 0; i < tabs[size_t(c.group)]->GetCaptionButtonCount(); ++i)
            row += (i ? " " : "") + GroupPresetsText(tabs[size_t(c.group)]->GetCaptionButton(i)->GetName());
        EXPECT_EQ(row, c.row) << c.group;
    }
    // The panel binds "Random" to the group's randomizer: the manager binds nothing.
    MCaptionButton* random = tabs[0]->GetCaptionButton(0);
    plugin.log.clear();
    // A click on the tab's first button, "Random"; no hook of the plug-in may be called by it.
    MOnItemParams<MCaptionButton*> click(nullptr, tabs[0].get(), random);
    random->OnClick.Fire(click);
    EXPECT_TRUE(plugin.log.empty());
}

}  // namespace
