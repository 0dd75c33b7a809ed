// The test plug-in's parameter groups with presets of their own, behind its
// VST3 entry: a group's preset changes only the group, the host hears of
// every parameter once, and every group's presets button on the parameter
// panel follows.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "editor/parameters/MPluginParameters.h"
#include "gui/MCaptionButton.h"
#include "io/MXMLItem.h"
#include "presets/instances/MPluginGroupPresets.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"
#include "tests/testplugin/TestruneEffect.h"

namespace {

using namespace Vst3;

// Reaches the test effect behind the plug-in, so a test can read a group's switch and see which
// preset manager it holds.
MTestruneEffect& GroupPresetsEffect(MVantrelAudioEffectPlugin& plugin)
{
    return *dynamic_cast<MTestruneEffect*>(plugin.GetEffectObject());
}

// The host parameter of an effect parameter: its group's name, " - ", its own
// (an ungrouped one by its own id).
int32_t GroupPresetsIndex(MVantrelAudioEffectPlugin& plugin, const char* id)
{
    // A linear search over the host-visible ids, giving -1 when none matches; each caller asserts
    // the index is at least 0 before using it.
    for (int32_t i = 0; i < plugin.GetParameterCount(); ++i)
        if (ToUTF8(plugin.GetParameterID(i)) == id)
            return i;
    return -1;
}

// Deletes the presets files of the two groups these tests use, skipping a group that has no
// manager, so presets files from one run do not carry into the next.
void RemoveGroupPresetFiles(MPluginGroupPresets& groups)
{
    for (int32_t group : {MTestruneEffect::kToneGroup, MTestruneEffect::kDynamicsGroup})
        if (MPluginGroupPresetManager* manager = groups.Find(group))
            std::remove(ToUTF8(manager->GetPresetsFilePath()).c_str());
}

TEST(GroupPresetsThroughVST3, AGroupsPresetChangesTheGroupAloneAndTheHostHearsOfEveryParameterOnce)
{
    testrune::TestruneSetUp setUp;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    Vst3Test::HostApplication host;
    {
        testrune::Instance instance(factory, host);
        Vst3Test::ComponentHandler handler;
        ASSERT_TRUE(testrune::StartWithHandler(instance, handler));
        MVantrelAudioEffectPlugin& plugin = *instance.GetPlugin();
        auto groups = std::make_unique<MPluginGroupPresets>(plugin);
        // "Input" is not a group, so no manager is made for it.
        EXPECT_EQ(groups->AddGroup(MTestruneEffect::kInput, false), nullptr) << "no group";
        MPluginGroupPresetManager* tone = groups->AddGroup(MTestruneEffect::kToneGroup, true);
        ASSERT_NE(tone, nullptr);
        EXPECT_EQ(ToUTF8(tone->GetName()), "GroupTone");
        // Adding the group puts its manager on the effect's group switch; the check after the
        // reset below sees it taken off again.
        EXPECT_EQ(GroupPresetsEffect(plugin).fParameters[MTestruneEffect::kToneGroup].groupSwitch.presetManager, tone);
        RemoveGroupPresetFiles(*groups);

        const int32_t low = GroupPresetsIndex(plugin, "Tone - Low");
        const int32_t input = GroupPresetsIndex(plugin, "Input");
        ASSERT_GE(low, 0);
        ASSERT_GE(input, 0);
        // "Dark" stores Low at 0.2. Afterwards Low moves to 0.9 and Input to 0.7, and the
        // handler's log is cleared, so only the calls made by the load are counted.
        plugin.SetParameter(low, 0, 0.2);
        ASSERT_TRUE(tone->AddPreset("Dark"));
        plugin.SetParameter(low, 0, 0.9);
        plugin.SetParameter(input, 0, 0.7);
        handler.calls.clear();

        // With "Dark" the only preset, one step on loads it: Low returns to 0.2, and Input,
        // outside the group, keeps 0.7.
        ASSERT_TRUE(tone->LoadNeighbourPreset(nullptr, 1));
        EXPECT_NEAR(plugin.GetParameter(low), 0.2, 1e-6);
        EXPECT_NEAR(plugin.GetParameter(input), 0.7, 1e-6) << "outside the group";
        // Each distinct "perform " call is counted. There must be as many distinct calls as
        // parameters, and each must appear once, so every parameter is reported once, not only the
        // group's.
        std::map<std::string, int> performed;
        for (const std::string& call : handler.calls)
            if (call.rfind("perform ", 0) == 0)
                ++performed[call];
        EXPECT_EQ(int32_t(performed.size()), plugin.GetParameterCount());
        for (const auto& [call, count] : performed)
            EXPECT_EQ(count, 1) << call;
        RemoveGroupPresetFiles(*groups);
        // Destroying the managers takes them off the effect's switches.
        groups.reset();
        EXPECT_EQ(GroupPresetsEffect(plugin).fParameters[MTestruneEffect::kToneGroup].groupSwitch.presetManager,
                  nullptr);
    }
    factory->release();
}

// The test plug-in's editor with presets for the groups asked for.
struct GroupPresetsSession {
    bool Open(std::initializer_list<int32_t> groupIndexes)
    {
        // The callback builds the group presets while the session opens, so the editor is made
        // with them; the index list is read only during this call.
        return session.Open(testrune::Configuration(), [&](MVantrelAudioEffectPlugin& plugin) {
            groups = std::make_unique<MPluginGroupPresets>(plugin);
            for (int32_t index : groupIndexes)
                groups->AddGroup(index, false);
        });
    }

    // Members are built in this order and destroyed in reverse, so the temporary home and
    // offscreen system outlive the set-up and the editor session.
    gui_test::TestWindows windows;
    testrune::TestruneSetUp setUp;
    testrune::EditorSession session;
    std::unique_ptr<MPluginGroupPresets> groups;
};

TEST(GroupPresetsThroughVST3, EveryGroupsPresetsButtonOnThePanelFollowsAPreset)
{
    GroupPresetsSession opened;
    ASSERT_TRUE(opened.Open({MTestruneEffect::kToneGroup, MTestruneEffect::kDynamicsGroup}));
    testrune::EditorSession& session = opened.session;
    std::unique_ptr<MPluginGroupPresets>& groups = opened.groups;
    RemoveGroupPresetFiles(*groups);
    MVantrelAudioEffectPlugin& plugin = *session.plugin;
    auto* panel = dynamic_cast<MPluginParameters*>(plugin.GetParametersPanel());
    ASSERT_NE(panel, nullptr);
    MPluginGroupPresetManager* tone = groups->Find(MTestruneEffect::kToneGroup);
    MPluginGroupPresetManager* dynamics = groups->Find(MTestruneEffect::kDynamicsGroup);
    ASSERT_TRUE(tone->AddPreset("Bright"));
    // Each group's tab row on the open editor carries its own presets button.
    ASSERT_NE(tone->GetPresetsButton(), nullptr) << "the group's tab row";
    ASSERT_NE(dynamics->GetPresetsButton(), nullptr);
    // A record the button does not show yet: the next update shows it.
    dynamics->GetCurrentPreset().name = "Kept";

    // After loading tone's "Bright", both buttons are updated: tone's shows the loaded name, and
    // dynamics' shows the "Kept" set on its record above.
    ASSERT_TRUE(tone->LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(ToUTF8(tone->GetPresetsButton()->GetContent().GetText()), "Bright");
    EXPECT_EQ(ToUTF8(dynamics->GetPresetsButton()->GetContent().GetText()), "Kept");

    RemoveGroupPresetFiles(*groups);
    // The editor is destroyed before the group managers are.
    plugin.DestroyEditor();
    groups.reset();
}

// The group tab's own presets button on the parameter panel opens the group
// manager's window, and a preset loaded there reaches the group and repaints
// the panel.
TEST(GroupPresetsThroughVST3, TheGroupTabsPresetsButtonOpensItsWindowAndALoadRefreshesThePanel)
{
    GroupPresetsSession opened;
    ASSERT_TRUE(opened.Open({MTestruneEffect::kToneGroup}));
    testrune::EditorSession& session = opened.session;
    std::unique_ptr<MPluginGroupPresets>& groups = opened.groups;
    RemoveGroupPresetFiles(*groups);
    MVantrelAudioEffectPlugin& plugin = *session.plugin;
    MPluginGroupPresetManager* tone = groups->Find(MTestruneEffect::kToneGroup);
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(tone->GetPresetsButton(), nullptr) << "the group's tab row";
    const int32_t low = GroupPresetsIndex(plugin, "Tone - Low");
    ASSERT_GE(low, 0);
    // The editor is shown as a host would show it before the button is used.
    presettest::ShowEditorAsAHostDoes(plugin);
    // The change always moves Low: 0.9 becomes 0.1, and any value at or below 0.5 becomes 0.9.
    presettest::ExpectTheOwnersButtonOpensItsWindow(
        opened.windows.system, "group",
        {tone->GetPresetsButton()->GetOwnerControl(),
         [&] { plugin.SetParameter(low, 0, plugin.GetParameter(low) > 0.5 ? 0.1 : 0.9); }, {}});

    // The cleanup order matches the test before: files removed, editor destroyed, then managers.
    RemoveGroupPresetFiles(*groups);
    plugin.DestroyEditor();
    groups.reset();
}

}  // namespace
