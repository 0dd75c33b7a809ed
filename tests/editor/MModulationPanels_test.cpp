// The modulation panels of the main editor on the test plug-in: placement
// and captions of the multiparameter and modulator buttons, the learn menus
// and their outcome, the modulator menu and the arpeggiator's button.
#include "editor/MModulationPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "editor/MActivePresetsArea.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "gui/MCaptionButton.h"
#include "io/MModule.h"
#include "gui/MLayout.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MKnob.h"
#include "values/MValueNumber.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "modulation/MArp.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MModulationEngineImpl.h"
#include "io/MMemoryStream.h"
#include "core/MEvent.h"
#include "tests/support/gui/TestWindows.h"
#include "plugin/MAutomationAdapter.h"
#include "tests/testplugin/TestruneEffect.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

// Turns each row layout into its control count, so row shapes compare as plain vectors: five
// buttons at two per row give {2, 2, 1}.
std::vector<int32_t> ModulationPanelsRowSizes(const std::vector<MLayout*>& rows)
{
    std::vector<int32_t> sizes;
    for (MLayout* row : rows)
        sizes.push_back(row->GetControlCount());
    return sizes;
}

// Collects the item ids in menu order. A null menu yields an empty vector, so a menu that was
// never built compares equal to an empty list.
std::vector<int64_t> ModulationPanelsMenuIds(MMenu* menu)
{
    std::vector<int64_t> ids;
    for (int32_t i = 0; menu && i < menu->GetItemCount(); ++i)
        ids.push_back(menu->GetItem(i)->id);
    return ids;
}

// Each test opens its own editor session through Open. Members are destroyed in reverse order, so
// the session and its window go before the test windows they were built on.
class ModulationPanelsTest : public ::testing::Test {
protected:
    // An ASSERT in this void helper only returns from the helper, and the calling test goes on.
    // plugin and panels are read again on every call, so a test that opens several sessions in a
    // loop always sees the latest ones.
    void Open(const testrune::Configuration& configuration)
    {
        ASSERT_TRUE(session.Open(configuration));
        plugin = session.plugin;
        panels = session.window->GetMainEditor()->GetModulationPanels();
    }
    // The static_cast assumes the plugin's engine is an MModulationEngineImpl. The tests need it
    // to reach fields such as multiParameters, modulators, controllers and arp directly.
    MModulationEngineImpl& Engine() { return *static_cast<MModulationEngineImpl*>(plugin->GetModulationEngine()); }
    std::string Caption(MButton* button) { return button ? ToUTF8(button->GetContent().GetText()) : "<none>"; }

    gui_test::TestWindows gui;
    testrune::EditorSession session;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MModulationPanels* panels = nullptr;
};

// Each case is count, buttons per row and the expected row sizes. Full rows come first and the
// remainder goes last: 5 at 2 gives 2, 2, 1, and 4 at 3 gives 3, 1. A per-row value of 0 or below
// puts everything in one row, so 9 at 0 gives {9}. A count of 0 gives no rows at all.
TEST(ModulationButtonRows, RowsOfPerRowOrOneGrid)
{
    struct Case {
        int32_t count, perRow;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {0, 2, {}}, {1, 2, {1}}, {5, 2, {2, 2, 1}}, {8, 2, {2, 2, 2, 2}}, {9, 0, {9}}, {3, -1, {3}}, {4, 3, {3, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MModulationButtonRows(c.count, c.perRow), c.rows) << c.count << " " << c.perRow;
}

// An unnamed multiparameter is captioned "M " plus its zero-based index plus one, so index 8 shows
// "M 9". A name replaces that caption. The learning flag shows "REC" even over a name.
TEST(ModulationButtonRows, Captions)
{
    EXPECT_EQ(ToUTF8(MultiParameterButtonCaption(MString(), 0, false)), "M 1");
    EXPECT_EQ(ToUTF8(MultiParameterButtonCaption(MString(), 8, false)), "M 9");
    EXPECT_EQ(ToUTF8(MultiParameterButtonCaption(MString("Drive"), 2, false)), "Drive");
    EXPECT_EQ(ToUTF8(MultiParameterButtonCaption(MString("Drive"), 2, true)), "REC");
}

// Every case opens a fresh session with its own multiparameter count. Up to eight buttons sit two
// per row inside the shared container. Nine buttons get a separate panel with a single row of
// nine. Modulator 1 reads "Mod 2" in every case, so the modulator buttons do not depend on the
// multiparameter count.
TEST_F(ModulationPanelsTest, PlacementAndCaptionsBy0189Multiparameters)
{
    struct Case {
        int multiParameters;
        bool separate;
        std::vector<int32_t> rows;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {0, false, {}, {}},
        {1, false, {1}, {"M 1"}},
        {5, false, {2, 2, 1}, {"M 1", "M 2", "M 3", "M 4", "M 5"}},
        {8, false, {2, 2, 2, 2}, {"M 1", "M 2", "M 3", "M 4", "M 5", "M 6", "M 7", "M 8"}},
        {9, true, {9}, {"M 1", "M 2", "M 3", "M 4", "M 5", "M 6", "M 7", "M 8", "M 9"}},
    };
    for (const Case& c : cases) {
        testrune::Configuration configuration;
        configuration.multiParameters = c.multiParameters;
        Open(configuration);
        ASSERT_NE(panels, nullptr) << c.multiParameters;
        EXPECT_EQ(panels->HasSeparateMultiParameterPanel(), c.separate) << c.multiParameters;
        EXPECT_EQ(ModulationPanelsRowSizes(panels->GetMultiParameterRows()), c.rows) << c.multiParameters;
        std::vector<std::string> captions;
        // Counting stops at the first index without a button, so the caption list has exactly as
        // many entries as buttons were built.
        for (int32_t i = 0; panels->GetMultiParameterButton(i); ++i)
            captions.push_back(Caption(panels->GetMultiParameterButton(i)));
        EXPECT_EQ(captions, c.captions) << c.multiParameters;
        EXPECT_EQ(Caption(panels->GetModulatorButton(1)), "Mod 2");
    }
}

TEST_F(ModulationPanelsTest, SwitchAndTriggerShowTheSwitchNormalAndBanksTheValue)
{
    Open({});
    struct Case {
        uint32_t mode;
        bool value;
    };
    // Normal and Banks show the value control, while Switch and Trigger show the switch. In every
    // mode exactly one of the two is visible. UpdateCaptions must run after each mode change,
    // because that call refreshes the visibility.
    for (const Case c : {Case{MultiParameterNormal, true}, Case{MultiParameterSwitch, false},
                         Case{MultiParameterTrigger, false}, Case{MultiParameterBanks, true}}) {
        Engine().multiParameters[0]->mode = c.mode;
        panels->UpdateCaptions();
        EXPECT_EQ(panels->GetMultiParameterValue(0)->IsVisible(), c.value) << c.mode;
        EXPECT_EQ(panels->GetMultiParameterSwitch(0)->IsVisible(), !c.value) << c.mode;
    }
}

// A value written through the modulation objects reaches the control after UpdateCaptions. Editing
// the control and firing its change handler writes the value back. Multiparameter 0 keeps its
// default, which proves the write reached only index 1.
TEST_F(ModulationPanelsTest, TheValueControlAndTheMultiparameterFollowEachOther)
{
    Open({});
    MModulationObjects* objects = plugin->GetModulationObjects();
    objects->SetMultiParameterValue(1, 0.25);
    panels->UpdateCaptions();
    MValueButton* control = panels->GetMultiParameterValue(1);
    ASSERT_NE(control, nullptr);
    auto* value = dynamic_cast<MValueDouble*>(control->GetValue());
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->GetValue(), 0.25);

    value->SetValue(0.75);
    control->ExecuteOnChange();
    EXPECT_DOUBLE_EQ(objects->GetMultiParameterFace(1).value, 0.75);
    EXPECT_DOUBLE_EQ(objects->GetMultiParameterFace(0).value, objects->GetMultiParameterFace(0).defaultValue);
}

// With neither multiparameters nor modulators, the main editor builds no modulation container, and
// GetModulationPanels returns null.
TEST_F(ModulationPanelsTest, NoMultiparameterAndNoModulatorMakeNoContainer)
{
    testrune::Configuration configuration;
    configuration.multiParameters = 0;
    configuration.modulators = 0;
    Open(configuration);
    EXPECT_EQ(panels, nullptr);
}

// A named multiparameter is captioned with its name until learning starts.
TEST_F(ModulationPanelsTest, ClearAndLearnFromTheMenuThenAClickEndsLearning)
{
    Open({});
    Engine().multiParameters[1]->name = "Tone";
    panels->UpdateCaptions();
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(1)), "Tone");

    // The learn menu for a multiparameter lists Learn, Clear and Learn, Attach Controller and
    // Lock. Then comes id 0, the separator, followed by four further ids, one per multiparameter
    // of the default configuration.
    panels->ShowLearnMenu(true, 1, nullptr);
    EXPECT_EQ(ModulationPanelsMenuIds(panels->GetLearnMenu()),
              (std::vector<int64_t>{MModulationPanels::kLearnItem, MModulationPanels::kClearAndLearnItem,
                                    MModulationPanels::kAttachControllerItem, MModulationPanels::kLockItem, 0, 20, 21,
                                    22, 23}));
    // Clear and Learn starts learning for multiparameter 1. From then on its button reads "REC"
    // and it holds a single target.
    panels->ChooseLearnItem(MModulationPanels::kClearAndLearnItem);
    MModulationObjects* objects = plugin->GetModulationObjects();
    ASSERT_TRUE(objects->IsMultiParameterLearning(1));
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(1)), "REC");
    EXPECT_EQ(Engine().multiParameters[1]->targets.GetCount(), 1);

    MAutomationAdapter* adapter = plugin->GetStaticMap().Find(MTestruneEffect::kHigh);
    ASSERT_NE(adapter, nullptr);
    const int32_t high = adapter->fFirstIndex;
    // While learning, the parameter moves from 0.2 to 0.7. Clicking the button then ends learning
    // and restores the name caption. The one target recorded is that parameter, with the last
    // value, 0.7, as its maximum.
    plugin->SetParameter(high, 1, 0.2);
    plugin->SetParameter(high, 1, 0.7);
    panels->ClickMultiParameter(1);
    EXPECT_FALSE(objects->IsMultiParameterLearning(1));
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(1)), "Tone");
    ASSERT_EQ(Engine().multiParameters[1]->targets.GetCount(), 1);
    EXPECT_EQ(Engine().multiParameters[1]->targets[0].parameterIndex, high);
    EXPECT_NEAR(Engine().multiParameters[1]->targets[0].maxValueRecord.value, 0.7, 1e-12);
}

// A modulator's learn menu offers only Learn and Clear and Learn.
TEST_F(ModulationPanelsTest, AContextClickOnALearningModulatorEndsLearningWithoutAMenu)
{
    Open({});
    panels->ShowLearnMenu(false, 0, nullptr);
    MMenu* menu = panels->GetLearnMenu();
    EXPECT_EQ(ModulationPanelsMenuIds(menu),
              (std::vector<int64_t>{MModulationPanels::kLearnItem, MModulationPanels::kClearAndLearnItem}));
    panels->ChooseLearnItem(MModulationPanels::kLearnItem);
    MModulationObjects* objects = plugin->GetModulationObjects();
    ASSERT_TRUE(objects->IsModulatorLearning(0));
    EXPECT_EQ(Caption(panels->GetModulatorButton(0)), "REC");
    // Opening the menu again while the modulator is learning ends the learning instead. The menu
    // pointer stays the same, so no new menu was built, and the caption goes back to "Mod 1".
    panels->ShowLearnMenu(false, 0, nullptr);
    EXPECT_FALSE(objects->IsModulatorLearning(0));
    EXPECT_EQ(panels->GetLearnMenu(), menu);
    EXPECT_EQ(Caption(panels->GetModulatorButton(0)), "Mod 1");
}

// The ids -1, 7 and 1000 match no item, so none starts learning or changes the lock.
TEST_F(ModulationPanelsTest, NoChoiceAndUnknownIdsDoNothingAndLockToggles)
{
    Open({});
    panels->ShowLearnMenu(true, 0, nullptr);
    for (int64_t id : {int64_t(-1), int64_t(7), int64_t(1000)})
        panels->ChooseLearnItem(id);
    EXPECT_FALSE(plugin->GetModulationObjects()->IsMultiParameterLearning(0));
    EXPECT_FALSE(plugin->GetSubEditors().multiParameterSettingsLock);
    // Lock flips the sub-editors' settings lock. When the menu is rebuilt, the Lock item at index
    // 3 carries check state 1. Choosing it again clears the lock.
    panels->ChooseLearnItem(MModulationPanels::kLockItem);
    EXPECT_TRUE(plugin->GetSubEditors().multiParameterSettingsLock);
    panels->ShowLearnMenu(true, 0, nullptr);
    MMenuItem* lock = panels->GetLearnMenu()->GetItem(3);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->GetCheckState(), 1);
    panels->ChooseLearnItem(MModulationPanels::kLockItem);
    EXPECT_FALSE(plugin->GetSubEditors().multiParameterSettingsLock);
}

// Attaching a controller enables exactly one assignment.
TEST_F(ModulationPanelsTest, AttachMIDIControllerTakesAControllerForTheMultiparameter)
{
    Open({});
    ASSERT_NE(Engine().controllers, nullptr);
    panels->ShowLearnMenu(true, 1, nullptr);
    panels->ChooseLearnItem(MModulationPanels::kAttachControllerItem);
    // The slot drives the multiparameter's value parameter.
    const int32_t value = Engine().multiParameters[1]->valueParameter->fFirstIndex;
    int32_t attached = 0;
    // Exactly one assignment is counted as enabled, and it must point at multiparameter 1's value
    // parameter. Disabled slots are skipped.
    for (MControllerAssignment* assignment : Engine().controllers->assignments) {
        if (assignment->IsEnabled()) {
            ++attached;
            EXPECT_EQ(assignment->parameterIndex, value);
        }
    }
    EXPECT_EQ(attached, 1);
}

// Three modulator buttons and the arp button fill two rows of two. The arp button takes the second
// slot of the last row.
TEST_F(ModulationPanelsTest, ModulatorRowsTheLFOMenuAtTheEdgeAndTheArpInTheLastRow)
{
    testrune::Configuration configuration;
    configuration.modulators = 3;
    Open(configuration);
    EXPECT_EQ(ModulationPanelsRowSizes(panels->GetModulatorRows()), (std::vector<int32_t>{2, 2}));
    ASSERT_NE(panels->GetArpButton(), nullptr);
    EXPECT_EQ(panels->GetModulatorRows().back()->GetControl(1), panels->GetArpButton());
    MButton* menu = panels->GetLFOMenuButton();
    ASSERT_NE(menu, nullptr);
    // The LFO menu button is the first control of the first layout of its parent.
    MControl* lfos = menu->GetParent();
    ASSERT_GT(lfos->GetLayoutCount(), 0);
    EXPECT_EQ(lfos->GetLayout(0)->GetControl(0), menu);

    // The modulator menu holds four items in a fixed order. Choosing the enable item flips
    // fModulatorsEnabled, whatever it was before.
    panels->ShowModulatorMenu();
    EXPECT_EQ(ModulationPanelsMenuIds(panels->GetModulatorMenu()),
              (std::vector<int64_t>{MModulationPanels::kEnableModulatorsItem, MModulationPanels::kRandomizeItem,
                                    MModulationPanels::kRandomizeEnabledItem, MModulationPanels::kPresetsItem}));
    const uint8_t before = plugin->fModulatorsEnabled;
    panels->ChooseModulatorItem(MModulationPanels::kEnableModulatorsItem);
    EXPECT_NE(plugin->fModulatorsEnabled, before);

    // The check box switches its modulator.
    MCheckBox* enable = panels->GetModulatorEnable(2);
    ASSERT_NE(enable, nullptr);
    const bool was = plugin->GetModulationObjects()->IsModulatorEnabled(2);
    enable->Toggle();
    EXPECT_NE(plugin->GetModulationObjects()->IsModulatorEnabled(2), was);
}

// Two modulators target the same parameter. The enabled one holds a backup of 0.3. The disabled
// one holds 0.9 and must be ignored.
TEST_F(ModulationPanelsTest, SwitchingTheModulatorsOffRestoresTheModulatedParameters)
{
    Open({});
    MAutomationAdapter* adapter = plugin->GetStaticMap().Find(MTestruneEffect::kLow);
    ASSERT_NE(adapter, nullptr);
    const int32_t low = adapter->fFirstIndex;
    MLFO& active = *Engine().modulators[0];
    MLFO& idle = *Engine().modulators[1];
    active.FirstTarget().SetTargetParameter(low, *plugin);
    active.FirstTarget().parameterEnabled = true;
    active.FirstTarget().valueBackup = 0.3;
    active.enabledState = true;
    idle.FirstTarget().SetTargetParameter(low, *plugin);
    idle.FirstTarget().parameterEnabled = true;
    idle.FirstTarget().valueBackup = 0.9;
    idle.enabledState = false;
    // The parameter is set to 0.8, as if modulation had moved it.
    plugin->SetParameter(low, 1, 0.8);

    // Switching from 0 to 1 leaves the parameter at 0.8. Switching back to 0 restores 0.3, the
    // backup of the enabled modulator only, not 0.9.
    plugin->fModulatorsEnabled = 0;
    panels->ChooseModulatorItem(MModulationPanels::kEnableModulatorsItem);
    EXPECT_EQ(plugin->fModulatorsEnabled, 1);
    EXPECT_NEAR(plugin->GetParameter(low), 0.8, 1e-9);
    panels->ChooseModulatorItem(MModulationPanels::kEnableModulatorsItem);
    EXPECT_EQ(plugin->fModulatorsEnabled, 0);
    EXPECT_NEAR(plugin->GetParameter(low), 0.3, 1e-9);
}

// Two toggles check both directions. Each one flips the enabled flag, and the arpeggiator's
// running state follows it.
TEST_F(ModulationPanelsTest, TheArpEnableSwitchesTheArpeggiatorAndItsProcessing)
{
    Open({});
    MCheckBox* enable = panels->GetArpEnable();
    ASSERT_NE(enable, nullptr);
    ASSERT_NE(Engine().arp, nullptr);
    for (int32_t step = 0; step < 2; ++step) {
        const bool was = plugin->GetModulationObjects()->IsArpeggiatorEnabled();
        enable->Toggle();
        EXPECT_NE(plugin->GetModulationObjects()->IsArpeggiatorEnabled(), was) << step;
        EXPECT_EQ(Engine().arp->running != 0, !was) << step;
    }
}

// Without an arpeggiator the panels still exist, but the arp button is null.
TEST_F(ModulationPanelsTest, WithoutAnArpeggiatorThereIsNoArpButton)
{
    testrune::Configuration configuration;
    configuration.arpeggiator = false;
    Open(configuration);
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->GetArpButton(), nullptr);
}

// 0 and -3 each throw MException and leave the setting at 2, the value in this configuration. 1 is
// the smallest value accepted.
TEST_F(ModulationPanelsTest, ModulatorsPerRowBelow1IsRefused)
{
    Open({});
    for (int32_t bad : {0, -3}) {
        EXPECT_THROW(plugin->SetModulatorsPerRow(bad), MException) << bad;
        EXPECT_EQ(plugin->GetModulatorsPerRow(), 2);
    }
    plugin->SetModulatorsPerRow(1);
    EXPECT_EQ(plugin->GetModulatorsPerRow(), 1);
}

}  // namespace

namespace {

// Skips every item whose id is below kReorderFirstItem. For each remaining item it dumps the STML
// of its content, or an empty string if there is none. enabled is cleared first, so a reused
// vector describes only this menu.
std::vector<std::string> ModulationPanelsReorderTexts(MMenu* menu, std::vector<bool>& enabled)
{
    std::vector<std::string> texts;
    enabled.clear();
    for (int32_t i = 0; menu && i < menu->GetItemCount(); ++i) {
        MMenuItem* item = menu->GetItem(i);
        if (item->id < MModulationPanels::kReorderFirstItem)
            continue;
        MSTML* tree = GetContentSTML(item->content);
        texts.push_back(tree ? ToUTF8(DumpSTML(*tree)) : std::string());
        enabled.push_back((item->flags & MMenuItem::kEnabledFlag) != 0);
    }
    return texts;
}

// The menu is opened for multiparameter 2, which is named "Tone", and multiparameter 0 is named
// "Drive".
TEST_F(ModulationPanelsTest, TheReorderItemsNameEveryMultiparameterAndSkipTheOwnPlace)
{
    Open({});
    Engine().multiParameters[0]->name = "Drive";
    Engine().multiParameters[2]->name = "Tone";
    panels->ShowLearnMenu(true, 2, nullptr);
    MMenu* menu = panels->GetLearnMenu();
    ASSERT_NE(menu, nullptr);
    // The separator comes right after "Lock".
    ASSERT_GT(menu->GetItemCount(), 5);
    EXPECT_EQ(menu->GetItem(3)->id, MModulationPanels::kLockItem);
    std::vector<bool> enabled;
    const std::vector<std::string> rows = ModulationPanelsReorderTexts(menu, enabled);
    // The caption is the row's whole text run.
    const char* const captions[] = {"\"Reorder -> Multiparameter 1 ( Drive )\"", "\"Reorder -> Multiparameter 2\"",
                                    "\"Reorder -> Multiparameter 3 ( Tone )\"", "\"Reorder -> Multiparameter 4\""};
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(captions[i]), std::string::npos) << rows[i];
    // The row for the menu's own multiparameter, index 2, is disabled, so it cannot move onto
    // itself.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true}));

    // A modulator's menu has no reorder items.
    panels->ShowLearnMenu(false, 0, nullptr);
    EXPECT_TRUE(ModulationPanelsReorderTexts(panels->GetLearnMenu(), enabled).empty());
}

// Each multiparameter gets a name and a value so the reorders can be traced. The objects and host
// parameter indices are kept to prove they do not move.
TEST_F(ModulationPanelsTest, ReorderMovesTheSettingsAndTheOnesBetweenCloseUp)
{
    Open({});
    MModulationEngineImpl& engine = Engine();
    const std::vector<std::string> names{"A", "B", "C", "D"};
    const std::vector<double> values{0.1, 0.2, 0.3, 0.4};
    std::vector<MMultiParameter*> objects;
    std::vector<int32_t> hostParameters;
    for (int32_t i = 0; i < 4; ++i) {
        engine.multiParameters[i]->name = names[size_t(i)].c_str();
        engine.multiParameters[i]->valueRecord.value = values[size_t(i)];
        objects.push_back(engine.multiParameters[i]);
        hostParameters.push_back(engine.multiParameters[i]->valueParameter->fFirstIndex);
    }
    // "A" learns a target of its own, which must travel with it.
    MAutomationAdapter* adapter = plugin->GetStaticMap().Find(MTestruneEffect::kHigh);
    ASSERT_NE(adapter, nullptr);
    panels->ShowLearnMenu(true, 0, nullptr);
    panels->ChooseLearnItem(MModulationPanels::kClearAndLearnItem);
    plugin->SetParameter(adapter->fFirstIndex, 1, 0.2);
    plugin->SetParameter(adapter->fFirstIndex, 1, 0.7);
    panels->ClickMultiParameter(0);
    ASSERT_EQ(engine.multiParameters[0]->targets[0].parameterIndex, adapter->fFirstIndex);

    struct Case {
        int32_t from;
        int64_t id;
        std::vector<std::string> names;
    };
    // The cases trace as follows, starting from A B C D. Moving from 0 to slot 2 gives B C A D,
    // with B and C closing up. Moving 3 to the front gives D B C A. Slot 1 onto itself changes
    // nothing. Slot 4 lies past the four entries and also changes nothing.
    const Case cases[] = {
        {0, MModulationPanels::kReorderFirstItem + 2, {"B", "C", "A", "D"}},  // to the right
        {3, MModulationPanels::kReorderFirstItem + 0, {"D", "B", "C", "A"}},  // to the front
        {1, MModulationPanels::kReorderFirstItem + 1, {"D", "B", "C", "A"}},  // its own place
        {1, MModulationPanels::kReorderFirstItem + 4, {"D", "B", "C", "A"}},  // past the list
    };
    for (const Case& c : cases) {
        panels->ShowLearnMenu(true, c.from, nullptr);
        panels->ChooseLearnItem(c.id);
        std::vector<std::string> now, captions;
        for (int32_t i = 0; i < 4; ++i) {
            now.push_back(ToUTF8(engine.multiParameters[i]->name));
            captions.push_back(Caption(panels->GetMultiParameterButton(i)));
        }
        EXPECT_EQ(now, c.names) << c.from << " " << c.id;
        // The button captions must match the moved names, so the panels refresh after every
        // reorder.
        EXPECT_EQ(captions, c.names) << c.from << " " << c.id;
    }
    // Settings moved, objects and host parameters stayed.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(engine.multiParameters[i], objects[size_t(i)]);
        EXPECT_EQ(engine.multiParameters[i]->valueParameter->fFirstIndex, hostParameters[size_t(i)]);
    }
    // The values followed their names. D B C A carry 0.4, 0.2, 0.3 and 0.1.
    const double expected[] = {0.4, 0.2, 0.3, 0.1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(engine.multiParameters[i]->valueRecord.value, expected[i], 1e-9) << i;
    // A now sits at index 3, and its learned target travelled with it, with the same maximum of
    // 0.7.
    MMultiParameter& a = *engine.multiParameters[3];
    ASSERT_EQ(a.targets.GetCount(), 1);
    EXPECT_EQ(a.targets[0].parameterIndex, adapter->fFirstIndex);
    EXPECT_NEAR(a.targets[0].maxValueRecord.value, 0.7, 1e-12);
    EXPECT_NE(engine.multiParameters[0]->targets[0].parameterIndex, adapter->fFirstIndex);
}

// Learning is started and ended directly on the modulation objects, never through the panels. The
// captions must still follow.
TEST_F(ModulationPanelsTest, CaptionsFollowLearningAndLoadsStartedElsewhere)
{
    Open({});
    MModulationObjects* objects = plugin->GetModulationObjects();
    // Learning started and ended without the panels (a sub-editor, the engine).
    // "REC" stands out in bold; the other captions keep the button's font.
    auto font = [](MButton* button) { return button ? button->GetContent().Get().fontId : -99; };
    // The bold "REC" uses font 1. The check that the plain font differs from 1 keeps the font
    // comparisons meaningful.
    const int32_t plainFont = font(panels->GetMultiParameterButton(1));
    EXPECT_NE(plainFont, 1);
    objects->StartMultiParameterLearning(1, false);
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(1)), "REC");
    EXPECT_EQ(font(panels->GetMultiParameterButton(1)), 1);
    objects->EndMultiParameterLearning(1);
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(1)), "M 2");
    EXPECT_EQ(font(panels->GetMultiParameterButton(1)), plainFont);
    objects->StartModulatorLearning(1, true);
    EXPECT_EQ(Caption(panels->GetModulatorButton(1)), "REC");
    EXPECT_EQ(font(panels->GetModulatorButton(1)), 1);
    objects->EndModulatorLearning(1);
    EXPECT_EQ(Caption(panels->GetModulatorButton(1)), "Mod 2");
    EXPECT_EQ(font(panels->GetModulatorButton(1)), plainFont);

    // A state the host loads renames the buttons once the GUI catches up
    // (a multiparameter is stored once it drives a target).
    MAutomationAdapter* adapter = plugin->GetStaticMap().Find(MTestruneEffect::kHigh);
    ASSERT_NE(adapter, nullptr);
    // Learning one target makes multiparameter 0 in use, so its name is part of the saved state.
    objects->StartMultiParameterLearning(0, true);
    plugin->SetParameter(adapter->fFirstIndex, 1, 0.2);
    plugin->SetParameter(adapter->fFirstIndex, 1, 0.7);
    objects->EndMultiParameterLearning(0);
    ASSERT_TRUE(Engine().multiParameters[0]->IsInUse());
    Engine().multiParameters[0]->name = "Drive";
    MMemoryStream stream;
    plugin->SaveStateChunk(stream);
    // The name is cleared after saving, so the caption can only come back to "Drive" through the
    // load.
    Engine().multiParameters[0]->name = "";
    panels->UpdateCaptions();
    ASSERT_EQ(Caption(panels->GetMultiParameterButton(0)), "M 1");
    std::string bytes(size_t(stream.GetSize()), '\0');
    // The save left the stream at its end, so it is rewound before the bytes are read back.
    stream.Seek(0, 0);
    stream.Read(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(plugin->LoadStateChunk(bytes.data(), int32_t(bytes.size())));
    // The load's caption refresh arrives through the event queue, so the caption changes only
    // after the queue is processed.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(Caption(panels->GetMultiParameterButton(0)), "Drive");

    // Without an editor the refresh reaches nothing.
    session.plugin->DestroyEditor();
    EXPECT_EQ(plugin->GetEditorReferences().modulationButtons, nullptr);
    objects->StartMultiParameterLearning(0, false);
    objects->EndMultiParameterLearning(0);
}

// The modulator starts disabled, with the parameter at 0.3.
TEST_F(ModulationPanelsTest, TheEnableBoxBacksTheTargetsUpAndRestoresThem)
{
    Open({});
    MAutomationAdapter* adapter = plugin->GetStaticMap().Find(MTestruneEffect::kLow);
    ASSERT_NE(adapter, nullptr);
    const int32_t low = adapter->fFirstIndex;
    MLFO& modulator = *Engine().modulators[0];
    modulator.FirstTarget().SetTargetParameter(low, *plugin);
    modulator.FirstTarget().parameterEnabled = true;
    ASSERT_FALSE(modulator.enabledState);
    plugin->SetParameter(low, 1, 0.3);

    MCheckBox* enable = panels->GetModulatorEnable(0);
    ASSERT_NE(enable, nullptr);
    // SetChecked followed by firing OnChange plays a user's edit of the box. Enabling it copies
    // the current 0.3 into the target's backup.
    enable->SetChecked(1);
    enable->OnChange.Fire(MOnNotifyParams(nullptr, enable));
    EXPECT_TRUE(modulator.enabledState);
    EXPECT_NEAR(modulator.FirstTarget().valueBackup, 0.3, 1e-9);

    // The modulation moved the parameter; switching off puts it back.
    plugin->SetParameter(low, 1, 0.9);
    enable->SetChecked(0);
    enable->OnChange.Fire(MOnNotifyParams(nullptr, enable));
    EXPECT_FALSE(modulator.enabledState);
    EXPECT_NEAR(plugin->GetParameter(low), 0.3, 1e-9);
}

TEST_F(ModulationPanelsTest, AttachMIDIControllerOnlyWithControllerAssignments)
{
    // With four controllers, Attach Controller appears once. With none, it does not appear at all.
    // Lock appears once either way.
    for (const int controllers : {4, 0}) {
        testrune::Configuration configuration;
        configuration.controllers = controllers;
        Open(configuration);
        ASSERT_EQ(plugin->GetModulationObjects()->HasControllerAssignments(), controllers > 0);
        panels->ShowLearnMenu(true, 0, nullptr);
        const std::vector<int64_t> ids = ModulationPanelsMenuIds(panels->GetLearnMenu());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), int64_t(MModulationPanels::kAttachControllerItem)),
                  controllers > 0 ? 1 : 0)
            << controllers;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), int64_t(MModulationPanels::kLockItem)), 1) << controllers;
        // The session is closed between the two iterations, so the next Open starts a fresh plugin
        // and editor.
        session.Close();
    }
}

// Help texts given by key are the documentation's entries, read from the
// module's documentation folder, never the keys themselves.
TEST_F(ModulationPanelsTest, HelpTextsByKeyAreTheDocumentationsEntries)
{
    struct Case {
        const char* key;
        std::function<MControl*(MModulationPanels&)> control;
    };
    // Finds a control's child whose id is "Menu", the smart-learn button inside the multiparameter
    // and modulator buttons. It gives null if there is none.
    const auto menuOf = [](MControl* owner) -> MControl* {
        for (int32_t i = 0; owner && i < owner->GetChildCount(); ++i)
            if (ToUTF8(owner->GetChild(i)->GetId()) == "Menu")
                return owner->GetChild(i);
        return nullptr;
    };
    const Case cases[] = {
        {"F_MultiParameterButton", [](MModulationPanels& p) { return p.GetMultiParameterButton(0); }},
        {"F_MultiParameterSmartLearn",
         [&](MModulationPanels& p) { return menuOf(p.GetMultiParameterButton(1)); }},
        {"F_ModulatorButton", [](MModulationPanels& p) { return p.GetModulatorButton(1); }},
        {"F_ModulatorSmartLearn", [&](MModulationPanels& p) { return menuOf(p.GetModulatorButton(0)); }},
        {"F_ArpButton", [](MModulationPanels& p) { return p.GetArpButton(); }},
    };
    // The entry text differs from its key, so a help equal to it proves the lookup read the file
    // rather than echoing the key.
    const auto documented = [](const char* key) { return std::string("<b>Entry</b> of ") + key + "."; };
    // The entries go into the documentation folder of the instance's home
    // before its editor is built.
    const auto writeEntries = [&](MVantrelAudioEffectPlugin&) {
        const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
        std::filesystem::create_directories(folder);
        for (const Case& c : cases)
            std::ofstream(folder / (std::string(c.key) + ".txt")) << documented(c.key);
        for (const char* key : {"F_Panic", "F_ActivePresets"})
            std::ofstream(folder / (std::string(key) + ".txt")) << documented(key);
    };
    testrune::Configuration configuration;
    // One active preset is configured so that the active presets area and its edit button are
    // built.
    configuration.activePresets = {{"Soft", {"Drive"}}};
    testrune::TestruneSetUp setUp(configuration);
    ASSERT_TRUE(session.Open(configuration, writeEntries));
    panels = session.window->GetMainEditor()->GetModulationPanels();
    ASSERT_NE(panels, nullptr);
    for (const Case& c : cases) {
        // A null control would make the help check meaningless, so it stops the test for that key.
        MControl* control = c.control(*panels);
        ASSERT_NE(control, nullptr) << c.key;
        EXPECT_EQ(ToUTF8(control->GetHelp()), documented(c.key)) << c.key;
    }
    MCaptionButton* panic = session.window->GetMainEditor()->GetPanicButton();
    ASSERT_NE(panic, nullptr);
    EXPECT_EQ(ToUTF8(panic->GetHelp()), documented("F_Panic"));
    MActivePresetsArea* area = session.window->GetMainEditor()->GetActivePresetsArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->GetEditButton(), nullptr);
    EXPECT_EQ(ToUTF8(area->GetEditButton()->GetHelp()), documented("F_ActivePresets"));
    session.Close();
}

// No control of the editor, nor a caption button, shows a documentation
// key as its help.
TEST_F(ModulationPanelsTest, NoHelpOfTheEditorIsADocumentationKey)
{
    testrune::Configuration configuration;
    configuration.activePresets = {{"Soft", {"Drive"}}};
    testrune::TestruneSetUp setUp(configuration);
    ASSERT_TRUE(session.Open(configuration));
    std::vector<std::string> keys;
    int32_t walked = 0;
    // Walks the whole control tree. Any help that starts with "F_", on a control or on one of its
    // caption buttons, is recorded with the control's id or the button's name.
    std::function<void(MControl&)> walk = [&](MControl& control) {
        ++walked;
        const std::string help = ToUTF8(control.GetHelp());
        // rfind with position 0 only looks at index 0, so this is a starts-with test.
        if (help.rfind("F_", 0) == 0)
            keys.push_back(ToUTF8(control.GetId()) + ": " + help);
        for (int32_t i = 0; i < control.GetCaptionButtonCount(); ++i) {
            const std::string caption = ToUTF8(control.GetCaptionButton(i)->GetHelp());
            if (caption.rfind("F_", 0) == 0)
                keys.push_back(ToUTF8(control.GetCaptionButton(i)->GetName()) + ": " + caption);
        }
        for (int32_t i = 0; i < control.GetChildCount(); ++i)
            walk(*control.GetChild(i));
    };
    walk(session.window->GetRoot());
    // A walk that visits more than 20 controls shows that the empty key list comes from a real
    // tree, not an empty one.
    EXPECT_GT(walked, 20);
    EXPECT_EQ(keys, std::vector<std::string>{});
    session.Close();
}

}  // namespace
