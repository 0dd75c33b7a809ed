/*
 * Exercises the MIDI controller editor window over a test plug-in. The areas covered are its name
 * table, the tabs per pool size, in-place editing of the selected slot, the layouts per editor
 * mode, the clamping of typed values, MIDI learning, the opener, the parameter selector, presets,
 * the enable switches, state round trips and a golden image. Most tests build an MControllerEditor
 * over a plug-in from MakeWithControllers, act on its controls and then run the global event
 * queue, because selection, learning and preset naming take effect only once it has run. The two
 * helpers find controls by id through the whole child tree. A separate fixture drives learning
 * through the VST3 adapter.
 */
#include "modulation/editors/MControllerEditor.h"

#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MTabSet.h"
#include "core/MException.h"
#include "io/MModule.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/editors/MControllerEditorWindow.h"
#include "modulation/editors/MStringListBoxWithTree.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/gui/ModalScript.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MStorable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Depth-first search in child order. Each child is checked before its subtree, so the first match
// wins. Returns null when no control has the id.
MControl* ControllerEditorFind(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (child->GetId() == MString(id))
            return child;
        if (MControl* found = ControllerEditorFind(*child, id))
            return found;
    }
    return nullptr;
}

// Finds the panel first and only then the id inside it, so an id used in several panels resolves
// within the first panel of that name. Returns null if either lookup fails or the control holds no
// value.
MValue* ControllerEditorValue(MControl& parent, const char* panel, const char* id)
{
    MControl* owner = ControllerEditorFind(parent, panel);
    auto* control = owner ? dynamic_cast<MControlValue*>(ControllerEditorFind(*owner, id)) : nullptr;
    return control ? control->GetValue() : nullptr;
}

// A plug-in object over the test effect with a modulation engine of three
// controller slots and two note slots, and a window manager.
class ControllerEditorFixture : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Three controller slots and two note slots. The controllers pointer is taken from the
        // engine of this plug-in.
        plugin = MakeWithControllers(3, 2);
        controllers = EngineOf(*plugin).controllers.get();
    }
    void TearDown() override
    {
        // The plug-in is released before the base teardown runs.
        plugin.reset();
        EngineTest::TearDown();
    }
    void Learn(MMIDILearnEvent& event, int32_t channel, int32_t number)
    {
        // Learning is posted to the plug-in and applied only when the queue runs, which is why the
        // queue is run right away.
        plugin->PostMIDILearn(event, channel, number);
        MGetGlobalEventProcessor()->ProcessEvents();
    }

    gui_test::TestWindows windows;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    MMIDIControllers* controllers = nullptr;
};

TEST(ControllerEditorNames, TheControllerTableNamesAllSources)
{
    const MStringList& names = MControllerEditor::GetControllerNames();
    // There are 128 controller numbers, indices 0..127, plus four specials at 128..131. Numbers
    // with a known use carry a group prefix and a name; the others show only their three-digit
    // number.
    ASSERT_EQ(names.GetCount(), 132);
    struct Case {
        int32_t index;
        const char* name;
    };
    const Case cases[] = {
        {0, "Global 000 Bank select"}, {3, "Global 003"},        {31, "User 031 Ctrl 10"},
        {32, "032"},                   {63, "063"},               {64, "Pedals 064 Sustain"},
        {84, "084"},                   {95, "Effects 095 Phaser"}, {96, "096"},
        {119, "119"},                  {127, "Action 127 Poly on"}, {128, "Special Aftertouch"},
        {129, "Special Pitch-bend"},   {130, "Special Velocity (on & off)"}, {131, "Special Velocity (on)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(names[c.index]), c.name) << c.index;
}

TEST_F(ControllerEditorFixture, TabsFollowThePools)
{
    struct Case {
        int32_t controllerSlots;
        int32_t noteSlots;
        uint8_t presetSwitch;
        int32_t tabs;
    };
    // Each of the controller pool, the note pool and the preset switch adds one tab. For example,
    // {0, 2, 1} gives a notes tab and a preset tab, 2 in all, while {0, 0, 0} gives none.
    const Case cases[] = {{3, 2, 1, 3}, {0, 2, 1, 2}, {3, 0, 1, 2}, {3, 2, 0, 2}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controllerSlots << " " << c.noteSlots << " " << int(c.presetSwitch));
        auto shaped = MakeWithControllers(c.controllerSlots, c.noteSlots);
        shaped->fPreviousNextPresetControllerOffered = c.presetSwitch;
        // A slot and a learning request without controller slots are ignored.
        MControllerEditor window(*shaped, 1, true);
        EXPECT_EQ(window.GetTabs()->GetTabSet()->GetTabCount(), c.tabs);
        EXPECT_EQ(window.GetControllerList() != nullptr, c.controllerSlots > 0);
        EXPECT_EQ(window.GetNoteList() != nullptr, c.noteSlots > 0);
        EXPECT_EQ(window.GetFolderEdit() != nullptr, c.presetSwitch != 0);
        // Learning is asked for on slot 1 but stays off when there are no controller slots.
        EXPECT_EQ(window.controllerLearning, c.controllerSlots > 0);
    }
}

TEST_F(ControllerEditorFixture, TheControlsEditTheSelectedSlotInPlace)
{
    // The name is emptied while the index points at Mix; constructing the window fills the name
    // back in.
    controllers->assignments[1]->parameterName = "";
    controllers->assignments[1]->parameterIndex = IndexOf(*plugin, "Mix");
    MControllerEditor window(*plugin, -1, true);
    EXPECT_FALSE(window.controllerLearning) << "learning needs a slot";
    EXPECT_EQ(window.GetSelectedController(), controllers->assignments[0]) << "-1 shows the first row";
    EXPECT_EQ(ToUTF8(controllers->assignments[1]->parameterName), "Mix") << "an empty name is filled in";

    struct Case {
        int32_t row;
        const char* panel;
        const char* id;
        const char* text;
        std::function<std::string(int32_t)> field;
        const char* expected;
    };
    // Each case selects a row, types into one control of a panel and reads one field. For example,
    // "Special Pitch-bend" stores controller 129, its index in the name table; "Interval" stores
    // range mode 4; a depth of "25" stores 0.25, read back as int(0.25 * 100 + 0.5) = 25.
    const Case cases[] = {
        {0, "MIDI", "Channel", "5", [&](int32_t i) { return std::to_string(controllers->assignments[i]->channel); }, "5"},
        {1, "MIDI", "Controller", "Special Pitch-bend",
         [&](int32_t i) { return std::to_string(controllers->assignments[i]->controller); }, "129"},
        {2, "Values", "Range mode", "Interval",
         [&](int32_t i) { return std::to_string(controllers->assignments[i]->fullRange); }, "4"},
        {1, "Values", "Depth", "25",
         [&](int32_t i) { return std::to_string(int(controllers->assignments[i]->rangeRecord.value * 100 + 0.5)); },
         "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        window.GetControllerList()->SetSelected(c.row, true);
        MGetGlobalEventProcessor()->ProcessEvents();
        ASSERT_EQ(window.GetSelectedController(), controllers->assignments[c.row]);
        // (row + 1) % 3 wraps around the three slots, so row 2 is checked against row 0.
        const std::string before = c.field((c.row + 1) % 3);
        MValue* value = ControllerEditorValue(window, c.panel, c.id);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->SetFromUserText(FromUTF8(c.text)));
        EXPECT_EQ(c.field(c.row), c.expected);
        EXPECT_EQ(c.field((c.row + 1) % 3), before) << "the other slots keep theirs";
    }
    // Reselecting row 1 shows the name that was filled in at construction on the parameter button.
    window.GetControllerList()->SetSelected(1, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(window.GetControllerParameterButton()->GetContent().GetText()), "Mix");
}

// The grids of the Values panels per editor mode: knobs share rows (a
// 6-column grid of three knobs two columns each, then the range mode in a
// grid of 2); sliders and value buttons are labelled rows of one grid.
TEST_F(ControllerEditorFixture, ValuePanelsFollowTheEditorMode)
{
    // The editor mode is global, so it is saved here and restored after the cases.
    const int32_t saved = MWindows::GetEditorMode();
    struct Case {
        int32_t mode;
        std::vector<int32_t> controllerGrids;
        std::vector<int32_t> noteGrids;
        const char* valueClass;
    };
    const Case cases[] = {
        {0, {2}, {2}, "MTracker"},
        {1, {6, 2}, {2, 4}, "MKnob"},
        {2, {2}, {2}, "MValueButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MWindows::SetEditorMode(c.mode);
        MControllerEditor window(*plugin, 0, false);
        // Collects the column count of each grid layout of the tab's Values panel, in layout
        // order.
        auto grids = [&](const char* tab) {
            std::vector<int32_t> columns;
            MControl* page = ControllerEditorFind(window, tab);
            MControl* values = page ? ControllerEditorFind(*page, "Values") : nullptr;
            for (int32_t i = 0; values && i < values->GetLayoutCount(); ++i) {
                if (auto* grid = dynamic_cast<MLayoutGrid*>(values->GetLayout(i)))
                    columns.push_back(grid->GetColumns());
            }
            return columns;
        };
        EXPECT_EQ(grids("Controllers"), c.controllerGrids);
        EXPECT_EQ(grids("Notes"), c.noteGrids);
        MControl* depth = ControllerEditorFind(*ControllerEditorFind(window, "Controllers"), "Depth");
        ASSERT_NE(depth, nullptr);
        // typeid names are implementation-defined, so only a substring of the class name is looked
        // for.
        EXPECT_NE(std::string(typeid(*depth).name()).find(c.valueClass), std::string::npos) << typeid(*depth).name();
    }
    MWindows::SetEditorMode(saved);
}

TEST_F(ControllerEditorFixture, TypedValuesAreTheTargetsOwnAndClamped)
{
    MControllerAssignment& slot = *controllers->assignments[0];
    slot.parameterIndex = IndexOf(*plugin, "Gain"); // -24 .. 24
    MControllerEditor window(*plugin, 0, false);
    MValue* value = ControllerEditorValue(window, "Values", "Value");
    ASSERT_NE(value, nullptr);
    struct Case {
        const char* typed;
        double position;
    };
    // Typed values are mapped onto the Gain range as 0..1 positions. For example, 0 gives 24/48 =
    // 0.5 and 12 gives (12 + 24)/48 = 0.75, while 1000 and -1000 are clamped to 1 and 0.
    const Case cases[] = {{"0", 0.5}, {"1000", 1.0}, {"-1000", 0.0}, {"12", 0.75}};
    for (const Case& c : cases) {
        value->SetFromUserText(c.typed);
        EXPECT_NEAR(slot.valueRecord.value, c.position, 1e-9) << c.typed;
        EXPECT_EQ(slot.valueRecord.secondaryValue, slot.valueRecord.value) << c.typed;
    }
    // After the last case, the display text matches the plug-in's own text for position 0.75.
    EXPECT_EQ(ToUTF8(value->GetDisplayText()), ToUTF8(plugin->GetParameterValueNameFrom01(slot.parameterIndex, 0.75)));
}

TEST_F(ControllerEditorFixture, LearningWritesEveryMessageWhileOn)
{
    MControllerEditor window(*plugin, 2, true);
    ASSERT_TRUE(window.controllerLearning);
    MControllerAssignment& slot = *controllers->assignments[2];
    struct Case {
        const char* what;
        bool controllerLearning;
        bool presetLearning;
        int32_t channel;
        int32_t number;
        int32_t slotChannel;
        int32_t slotController;
        int32_t triggerChannel;
        int32_t triggerController;
    };
    // The cases run in order on the same slot and build on each other. With both flags off, the
    // slot keeps 2/129 from the case before. With only the preset flag on, just the trigger moves
    // to 4/131.
    const Case cases[] = {
        {"a controller", true, false, 3, 20, 3, 20, 0, 0},
        {"another one overwrites it", true, false, 16, 7, 16, 7, 0, 0},
        {"both learn from one message", true, true, 2, 129, 2, 129, 2, 129},
        {"off: nothing changes", false, false, 9, 9, 2, 129, 2, 129},
        {"the trigger alone", false, true, 4, 131, 2, 129, 4, 131},
    };
    for (const Case& c : cases) {
        window.controllerLearning = c.controllerLearning;
        window.presetSwitchLearning = c.presetLearning;
        Learn(plugin->MIDIControllerEvent, c.channel, c.number);
        EXPECT_EQ(slot.channel, c.slotChannel) << c.what;
        EXPECT_EQ(slot.controller, c.slotController) << c.what;
        EXPECT_EQ(plugin->fPreviousNextPresetChannel, c.triggerChannel) << c.what;
        EXPECT_EQ(plugin->fPreviousNextPresetController, c.triggerController) << c.what;
    }
    EXPECT_EQ(controllers->assignments[0]->channel, 0) << "only the selected slot learns";

    // The note row is selected and the queue run before learning, so the note lands in note slot
    // 1. Note slot 0 keeps its starting note.
    window.noteLearning = true;
    window.GetNoteList()->SetSelected(1, true);
    MGetGlobalEventProcessor()->ProcessEvents();
    Learn(plugin->MIDINoteEvent, 5, 64);
    EXPECT_EQ(controllers->noteControllers[1]->channel, 5);
    EXPECT_EQ(controllers->noteControllers[1]->note, 64);
    EXPECT_EQ(controllers->noteControllers[0]->note, 48);
}

TEST_F(ControllerEditorFixture, HidingOrClosingTheWindowEndsLearning)
{
    struct Case {
        const char* what;
        std::function<void(MControllerEditor&)> close;
    };
    const Case cases[] = {
        {"hidden", [](MControllerEditor& w) { w.HideWindow(); }},
        {"closed", [](MControllerEditor& w) { w.Close(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MControllerEditor window(*plugin, 0, true);
        // All three learning flags are on and the window is shown before it is hidden or closed.
        // Each way of closing must clear every flag.
        window.noteLearning = window.presetSwitchLearning = true;
        window.Show();
        c.close(window);
        EXPECT_FALSE(window.controllerLearning);
        EXPECT_FALSE(window.noteLearning);
        EXPECT_FALSE(window.presetSwitchLearning);
        const int32_t before = controllers->assignments[0]->controller;
        Learn(plugin->MIDIControllerEvent, 1, 74);
        EXPECT_EQ(controllers->assignments[0]->controller, before) << "a hidden window learns nothing";
    }
}

TEST_F(ControllerEditorFixture, TheOpenerMakesTheWindowAndForgetsItWhenClosed)
{
    // Installs the factory the opener creates windows through. The factory is reset to null at the
    // end so other tests do not see it.
    MInstallControllerEditorFactory();
    MSubEditorWindow* opened = plugin->OpenControllerEditor(1, 1, false);
    ASSERT_NE(opened, nullptr);
    auto* window = dynamic_cast<MControllerEditorWindow*>(opened);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindow().GetSelectedController(), controllers->assignments[1]);
    EXPECT_TRUE(window->GetWindow().controllerLearning);
    // The toolbar's toggle hides it, and with it learning.
    EXPECT_EQ(plugin->OpenControllerEditor(-1, 0, true), nullptr);
    EXPECT_FALSE(window->GetWindow().controllerLearning);
    // After the queue runs, the controllers sub-editor slot no longer holds the closed window.
    MGetGlobalEventProcessor()->ProcessEvents();
    MSubEditors::Slot* slot = plugin->GetSubEditors().Find(MSubEditorKind::kControllers, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->open, nullptr);
    plugin->CloseSubEditors();
    MSetSubEditorFactory(nullptr);
}

TEST_F(ControllerEditorFixture, ChoosingAParameterUsesTheSelector)
{
    MControllerEditor window(*plugin, 0, false);
    MControllerAssignment& slot = *controllers->assignments[0];
    const int32_t before = slot.parameterIndex;
    // Kept as a std::function so later parts can swap in other ways of opening the selector.
    std::function<void()> open = [&] { window.SelectControllerParameter(); };
    auto choose = [&](std::function<void(MStringListBoxWithTreeWindow&)> act) {
        // The script runs while the selector's modal loop is active. It finds the selector among
        // the open windows and acts on it, and the test fails if no selector is open.
        gui_test::DuringModalRun script([&] {
            for (MControl* w : MWindows::Get()->GetWindows()) {
                if (auto* selector = dynamic_cast<MStringListBoxWithTreeWindow*>(w)) {
                    act(*selector);
                    return;
                }
            }
            ADD_FAILURE() << "no selector";
        });
        open();
    };
    // Closing with 2 leaves the slot unchanged. Closing with 1 after a selection applies it, as
    // the following part shows.
    choose([](MStringListBoxWithTreeWindow& w) { w.Close(2); });
    EXPECT_EQ(slot.parameterIndex, before) << "cancelled";

    const int32_t drive = IndexOf(*plugin, "Drive");
    choose([&](MStringListBoxWithTreeWindow& w) {
        // An exception from the selection is turned into a test failure inside the modal callback.
        try {
            w.SelectItemByTag(drive);
        } catch (const MException& e) {
            ADD_FAILURE() << ToUTF8(e.GetMessage());
        }
        EXPECT_EQ(w.GetSelectedTag(), drive);
        w.Close(1);
    });
    EXPECT_EQ(slot.parameterIndex, drive);
    // The slot's name becomes the plug-in's parameter ID of the chosen index.
    EXPECT_EQ(ToUTF8(slot.parameterName), ToUTF8(plugin->GetParameterID(drive)));
    EXPECT_EQ(ToUTF8(window.GetControllerParameterButton()->GetContent().GetText()), ToUTF8(slot.parameterName));

    // A double-click in the controller list and the Notes tab's button open
    // it too.
    const int32_t mix = IndexOf(*plugin, "Mix");
    auto pick = [&](int32_t index) {
        return [index](MStringListBoxWithTreeWindow& w) {
            w.SelectItemByTag(index);
            w.Close(1);
        };
    };
    // The double-click edits controller slot 0, and the Notes tab's button edits note slot 0.
    open = [&] { window.GetControllerList()->OnDoubleClick.Fire(MOnClickParams{}); };
    choose(pick(mix));
    EXPECT_EQ(slot.parameterIndex, mix);
    open = [&] { window.GetNoteParameterButton()->OnClick.Fire(MOnClickParams{}); };
    choose(pick(drive));
    EXPECT_EQ(controllers->noteControllers[0]->parameterIndex, drive);
    EXPECT_EQ(ToUTF8(window.GetNoteParameterButton()->GetContent().GetText()), "Drive");
}

TEST_F(ControllerEditorFixture, PresetsHoldTheSlotsAndReloadThem)
{
    MControllerEditor window(*plugin, 1, false);
    EXPECT_EQ(ToUTF8(window.GetPresets().GetName()), "TestruneControllers");
    MControllerAssignment& slot = *controllers->assignments[1];
    slot.channel = 12;
    slot.controller = 74;
    slot.SetEnabled(true);
    controllers->noteControllers[0]->note = 70;
    // The note slot's enabled byte is written directly.
    StoreEnabledByte(controllers->noteControllers[0]->enabledRecord.onOff.value, 1);
    MXMLItem preset;
    preset.name = "Preset";
    // The save captures slot 1 and note slot 0. Every field is then changed before the load, so
    // the checks that follow prove the load restored them.
    ASSERT_TRUE(MPresetOwnerTraits<MControllerEditor>::SavePreset(window, preset, 0, &window, true));

    slot.channel = 1;
    slot.controller = 1;
    slot.SetEnabled(false);
    controllers->noteControllers[0]->note = 48;
    // Loading through the editor restores the slots even with this flag set.
    controllers->doNotLoadFromPresets = true;
    ASSERT_TRUE(MPresetOwnerTraits<MControllerEditor>::LoadPreset(window, preset, &window));
    EXPECT_EQ(slot.channel, 12);
    EXPECT_EQ(slot.controller, 74);
    EXPECT_TRUE(slot.IsEnabled());
    EXPECT_EQ(controllers->noteControllers[0]->note, 70);
    // The switchers show the reloaded slot.
    EXPECT_EQ(ToUTF8(ControllerEditorValue(window, "MIDI", "Channel")->GetDisplayText()), "12");
}

TEST_F(ControllerEditorFixture, EnableSwitchesDisableTheirPanelsAndKeepTheSettings)
{
    MControllerEditor window(*plugin, 0, false);
    MControl* page = ControllerEditorFind(window, "Controllers");
    MControl* notes = ControllerEditorFind(window, "Notes");
    ASSERT_TRUE(page && notes);
    EXPECT_TRUE(page->IsEnabled());
    EXPECT_FALSE(notes->IsEnabled()) << "note controllers start switched off";
    controllers->assignments[0]->channel = 9;
    // A state or preset switched them: re-showing applies the flags.
    controllers->controllersEnabled = false;
    controllers->noteControllersEnabled = true;
    // Actualise re-reads the two enable flags and enables or disables the pages to match. The slot
    // settings stay as they are.
    window.Actualise();
    EXPECT_FALSE(page->IsEnabled());
    EXPECT_TRUE(notes->IsEnabled());
    EXPECT_EQ(controllers->assignments[0]->channel, 9);
}

// The on/off bytes of a restored state are read as bytes: 2 and 255 are on
// (read as a bool they are undefined), and a click writes 0 or 1.
TEST_F(ControllerEditorFixture, EnableSwitchesReadEveryNonZeroStoredByteAsOn)
{
    struct Case {
        const char* stored;
        bool on;
    };
    const Case cases[] = {{"0", false}, {"1", true}, {"2", true}, {"255", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MXMLItem state;
        // As used here, 1 writes the plug-in's state into the item and 0 reads it back.
        XMLStoreContext writing{1, &state};
        plugin->Store(writing);
        for (const char* element : {"PreviousNextPresetController", "ProgramChange"})
            state.GetOrCreateSubItem(element)->SetAttribute("Enabled", c.stored);
        XMLStoreContext reading{0, &state};
        plugin->Store(reading);
        // The byte is kept exactly as stored, e.g. 255 stays 255.
        ASSERT_EQ(plugin->fProgramChangeEnabled, uint8_t(std::stoi(c.stored)));
        MControllerEditor window(*plugin, -1, false);
        for (const char* id : {"PresetSwitchTrigger", "ProgramChange"}) {
            MControl* panel = ControllerEditorFind(window, id);
            ASSERT_NE(panel, nullptr) << id;
            ASSERT_GT(panel->GetCaptionButtonCount(), 0) << id;
            MCaptionButton* enable = panel->GetCaptionButton(0);
            EXPECT_EQ(enable->GetState().Get(), c.on) << id;
            // Each click sets the opposite state, so the flags become 0 when they were on and 1
            // when they were off.
            enable->Click(&window, !c.on);
        }
        EXPECT_EQ(plugin->fPreviousNextPresetEnabled, c.on ? 0 : 1);
        EXPECT_EQ(plugin->fProgramChangeEnabled, c.on ? 0 : 1);
    }
}

TEST_F(ControllerEditorFixture, TheCurrentPresetIsThePluginsRecord)
{
    controllers->presets.current.id = "Live~Pads";
    controllers->presets.current.name = "Pads";
    MControllerEditor window(*plugin, -1, false);
    EXPECT_EQ(ToUTF8(window.GetPresets().GetCurrentPreset().id), "Live~Pads");
    EXPECT_EQ(ToUTF8(window.GetPresets().GetCurrentPreset().name), "Pads");
    // A loaded preset: the manager tells of the change, then names it.
    window.GetPresets().GetChangeEvent().Fire(MOnNotifyParams(nullptr, &window));
    window.GetPresets().GetCurrentPreset().id = "Live~Keys";
    window.GetPresets().GetCurrentPreset().name = "Keys";
    EXPECT_EQ(ToUTF8(controllers->presets.current.name), "Pads");
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(controllers->presets.current.id), "Live~Keys");
    EXPECT_EQ(ToUTF8(controllers->presets.current.name), "Keys");

    // The plug-in keeps it through its state.
    MXMLItem state;
    XMLStoreContext writing{1, &state};
    plugin->Store(writing);
    // The name is emptied between writing and reading, so the later match proves that the state
    // carries the name.
    controllers->presets.current.name = "";
    XMLStoreContext reading{0, &state};
    plugin->Store(reading);
    EXPECT_EQ(ToUTF8(controllers->presets.current.name), "Keys");
}

TEST_F(ControllerEditorFixture, TheFolderEditWritesTheProgramFolder)
{
    plugin->fProgramFolder = "Programs";
    MControllerEditor window(*plugin, -1, false);
    ASSERT_NE(window.GetFolderEdit(), nullptr);
    EXPECT_EQ(ToUTF8(window.GetFolderEdit()->GetText()), "Programs");
    window.GetFolderEdit()->SetText("Live set");
    // Fires the edit's change event by hand; its handler copies the text into the program folder.
    window.GetFolderEdit()->OnChange.Fire(MOnNotifyParams{});
    EXPECT_EQ(ToUTF8(plugin->fProgramFolder), "Live set");
}

TEST_F(ControllerEditorFixture, TheTriggerKeepsChannel16ThroughTheState)
{
    for (int32_t channel : {0, 1, 16}) {
        plugin->fPreviousNextPresetChannel = channel;
        plugin->fPreviousNextPresetController = 131;
        MXMLItem state;
        XMLStoreContext writing{1, &state};
        plugin->Store(writing);
        // The channel is overwritten with 5 before reading, so each expected value must come from
        // the state. The cases include 0 and 16.
        plugin->fPreviousNextPresetChannel = 5;
        XMLStoreContext reading{0, &state};
        plugin->Store(reading);
        EXPECT_EQ(plugin->fPreviousNextPresetChannel, channel);
        EXPECT_EQ(plugin->fPreviousNextPresetController, 131);
    }
}

TEST_F(ControllerEditorFixture, LooksAsItShould)
{
    // The style metrics are set before the window is built, so its layout matches the one captured
    // in the golden image.
    windows.style.metrics[10] = 16;
    windows.style.metrics[11] = 10;
    controllers->assignments[0]->parameterName = "Gain";
    controllers->assignments[1]->parameterName = "Filter - Cutoff";
    controllers->assignments[0]->SetEnabled(true);
    controllers->assignments[0]->channel = 2;
    controllers->assignments[0]->controller = 74;
    MControllerEditor window(*plugin, 0, false);
    window.PrepareWindowForDisplay();
    windows.system.Show(&window);
    MGetGlobalEventProcessor()->ProcessEvents();
    // One timer tick of the test window manager runs before the screenshot is taken.
    windows.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(windows.system.GetScreenShot(&window, shot));
    gui_test::ExpectMatchesGolden(shot, "midi_settings");
}

// MIDI through the VST3 adapter reaches the window's learning through the
// deferred queue: a key assigns the note-on velocity, the pitch wheel (the
// adapter's controller parameter 129) assigns the pitch bend.
class ControllerEditorVST3
    : public format_test::InstalledInterfaceTest<&TestEffectInterface, &ModulatedTestDescription> {
protected:
    gui_test::TestWindows windows;
};

TEST_F(ControllerEditorVST3, LearnsFromVST3Events)
{
    using namespace Vst3;
    using namespace Vst3Test;
    EnsureModuleInstance();
    // The adapter is created with new and let go through release() at the end.
    auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Create());
    HostApplication host;
    ASSERT_EQ(adapter->initialize(&host), kResultOk);
    // Realtime mode, 32-bit samples, at most 4800 samples per block, at 48 kHz.
    ProcessSetup setup{kRealtime, kSample32, 4800, 48000.0};
    ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
    ASSERT_EQ(adapter->setActive(1), kResultOk);
    auto& plugin = static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*adapter->GetPlugin());
    auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
    ASSERT_NE(engine, nullptr);
    {
        // The window is scoped so that it is destroyed before the adapter is deactivated and
        // terminated.
        MControllerEditor window(plugin, 1, true);
        MControllerAssignment& slot = *engine->controllers->assignments[1];

        EventList notes;
        notes.AddNoteOn(10, 4, 60, 0.8f);
        StereoBlock key(64);
        key.data.inputEvents = &notes;
        // Processing only queues the learned message, so the slot keeps its old controller until
        // the queue runs.
        ASSERT_EQ(adapter->process(key.data), kResultOk);
        EXPECT_NE(slot.controller, 131) << "nothing before the queue runs";
        MGetGlobalEventProcessor()->ProcessEvents();
        // A note-on assigns 131, the name table's "Velocity (on)" entry, and channel 5.
        EXPECT_EQ(slot.controller, 131);
        EXPECT_EQ(slot.channel, 5);

        ParameterChanges wheel;
        wheel.Add(10129, 0, 0.75);
        StereoBlock bend(64);
        bend.data.inputParameterChanges = &wheel;
        ASSERT_EQ(adapter->process(bend.data), kResultOk);
        MGetGlobalEventProcessor()->ProcessEvents();
        // The wheel change assigns 129, the table's pitch bend, and channel 1.
        EXPECT_EQ(slot.controller, 129);
        EXPECT_EQ(slot.channel, 1);
    }
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
    // Runs whatever work is still queued after the adapter has been released.
    MGetGlobalEventProcessor()->ProcessEvents();
}

} // namespace
