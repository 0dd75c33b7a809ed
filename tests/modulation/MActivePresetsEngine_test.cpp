/*
 * Tests how the plug-in object reads the machine-wide "Testrunepresets.active" file of named
 * entries and loads an entry's multiparameter settings into the modulation engine. They also cover
 * how it drives the editor's easy-mode view, keeps edit mode and the current entry in its state,
 * gives named multiparameters default MIDI controller slots, and saves presets through an
 * installed dialog. The fixture writes the file before making each plug-in, because a fresh
 * instance has already read it once Make returns. A recording view stands in for the editor and is
 * taken out of the editor references before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MAutomationAdapter.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MActivePresets.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

using engine_test::ParseXML;
using engine_test::XMLText;

// One entry of the file: its name and its multiparameters' names.
struct ActivePresetsEngineEntry {
    // The entry's name, without the file's NamePrefix.
    const char* name;
    // Written in order as MultiParameter0, MultiParameter1 and so on, each carrying a Name
    // attribute.
    std::vector<const char*> multiParameters;
};

// Records what the bridge asks of the editor's easy mode.
struct ActivePresetsEngineView : MUserControlsView {
    // Each override counts or records its call, so a test can check what a rebuild asked of the
    // editor.
    void ShowEditMode(bool editMode) override { shown.push_back(editMode); }
    void ClearMultiParameterControls() override { ++cleared; }
    void BuildUserControls(const MUserControlPlan& plan) override
    {
        ++builds;
        lastControls = plan.GetControlCount();
        // The plan is copied, so its groups and rows can still be inspected after
        // RebuildUserControls returns.
        lastPlan = plan;
    }
    void ActualiseSelector() override { ++selectorUpdates; }
    void Relayout() override { ++relayouts; }

    std::vector<bool> shown;
    int cleared = 0;
    int builds = 0;
    int lastControls = -1;
    MUserControlPlan lastPlan;
    int selectorUpdates = 0;
    int relayouts = 0;
};

class ActivePresetsEngine : public engine_test::EngineTest {
protected:
    // Points VANTREL_MACHINE_DATA at the fixture's "machine" folder, which WriteFile and
    // WriteRawEntry fill.
    void SetUp() override
    {
        EngineTest::SetUp();
        MakeFolder("machine");
        machineData.emplace("VANTREL_MACHINE_DATA", Path("machine").c_str());
    }

    // Writes "Testrunepresets.active" into the machine-wide data folder.
    void WriteFile(const char* prefix, const std::vector<ActivePresetsEngineEntry>& entries)
    {
        // Each entry becomes a "preset" element whose text is a whole serialised settings element.
        // The prefix is stored once on the root; for example, "Kit " with "Soft" later reads as
        // "Kit Soft". Each call overwrites the file.
        MXMLItem root;
        root.name = "ActivePresets";
        root.SetAttribute("NamePrefix", prefix);
        for (const ActivePresetsEngineEntry& entry : entries) {
            MXMLItem settings;
            settings.name = "settings";
            MXMLItem* list = settings.AddSubItem("MultiParameters");
            for (size_t i = 0; i < entry.multiParameters.size(); ++i) {
                MXMLItem* multi = list->AddSubItem(MString("MultiParameter") + MString::FromInteger(int64_t(i)));
                multi->SetAttribute("Name", entry.multiParameters[i]);
            }
            MXMLItem* preset = root.AddSubItem("preset");
            preset->SetAttribute("Name", entry.name);
            preset->text = FromUTF8(XMLText(settings));
        }
        root.SaveToFile(FromUTF8(Path("machine/Testrunepresets.active")), false, "utf-8");
    }
    // Writes a single entry with its settings text taken as given and no NamePrefix. This lets
    // tests feed hand-written or malformed settings.
    void WriteRawEntry(const char* name, const char* settings)
    {
        MXMLItem root;
        root.name = "ActivePresets";
        MXMLItem* preset = root.AddSubItem("preset");
        preset->SetAttribute("Name", name);
        preset->text = settings;
        root.SaveToFile(FromUTF8(Path("machine/Testrunepresets.active")), false, "utf-8");
    }

    std::unique_ptr<MVantrelAudioEffectPlugin> MakeWith(int32_t multiParameters, int32_t controllers)
    {
        MModulationEngineConfiguration configuration;
        configuration.multiParameters = multiParameters;
        configuration.controllerAssignments = controllers;
        return Make(configuration);
    }
    // The name of engine multiparameter i, read straight from the engine.
    static std::string MultiName(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t i)
    {
        return ToUTF8(EngineOf(plugin).multiParameters[i]->name);
    }
    // The global parameter index of the multiparameter's value parameter; controller slots are
    // compared against it.
    static int32_t ValueIndexOf(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t multiParameter)
    {
        return EngineOf(plugin).multiParameters[multiParameter]->valueParameter->fFirstIndex;
    }
    // A comma follows every name, so an empty name shows as ",". For example, "Punch,," means the
    // second name is empty.
    static std::string Names(MAudioEffectPluginToAudioPluginAdapter& plugin)
    {
        std::string names;
        for (MMultiParameter* multi : EngineOf(plugin).multiParameters)
            names += ToUTF8(multi->name) + ",";
        return names;
    }
};

TEST_F(ActivePresetsEngine, AFreshInstanceLoadsTheFirstEntryAndTheSelectorSwitchesEntries)
{
    WriteFile("Kit ", {{"Soft", {"Air", "Body"}}, {"Hard", {"Punch"}}});
    auto plugin = MakeWith(2, 0);
    MActivePresets& active = plugin->GetActivePresets();
    // The file exists, so the instance starts in easy mode with entry 0 loaded.
    ASSERT_TRUE(active.easyMode);
    ASSERT_EQ(active.entries.size(), 2u);
    EXPECT_EQ(active.currentIndex, 0);
    EXPECT_EQ(ToUTF8(active.currentName), "Kit Soft");
    EXPECT_FALSE(active.editMode);
    EXPECT_EQ(Names(*plugin), "Air,Body,");

    plugin->SelectActivePreset(1);
    EXPECT_EQ(active.currentIndex, 1);
    EXPECT_EQ(ToUTF8(active.currentName), "Kit Hard");
    // The second multiparameter has no element in this entry: its defaults.
    EXPECT_EQ(Names(*plugin), "Punch,,");
}

TEST_F(ActivePresetsEngine, TheRandomButtonMovesOnlyTheMultiParametersOutsideEditMode)
{
    struct Case {
        const char* what;
        bool file, easyModeFirst, editMode, multiParametersOnly;
    };
    const Case cases[] = {
        {"active presets shown", true, true, false, true},
        {"editing them", true, true, true, false},
        {"the full editor first", true, false, false, false},
        {"no file", false, true, false, false},
    };
    // The file is written or removed before each plug-in is made, because it is read at creation.
    for (const Case& c : cases) {
        if (c.file)
            WriteFile("Kit ", {{"Soft", {"Air", "Body"}}});
        else
            std::remove(Path("machine/Testrunepresets.active").c_str());
        auto plugin = MakeWith(2, 0);
        MActivePresets& active = plugin->GetActivePresets();
        active.easyModeFirst = c.easyModeFirst;
        active.editMode = c.editMode;
        // Randomisation is limited to multiparameters only when a file exists, easy mode comes
        // first and edit mode is off.
        EXPECT_EQ(plugin->IsActivePresetRandomization(), c.multiParametersOnly) << c.what;
    }
}

TEST_F(ActivePresetsEngine, AnIndexOutsideTheListLoadsNothing)
{
    WriteFile("", {{"Soft", {"Air"}}, {"Hard", {"Punch"}}});
    auto plugin = MakeWith(1, 0);
    MActivePresets& active = plugin->GetActivePresets();
    // -1, 2 and 1000 all fall outside the two entries. Index, name and multiparameter stay as
    // entry 0 left them.
    for (int32_t index : {-1, 2, 1000}) {
        plugin->SelectActivePreset(index);
        EXPECT_EQ(active.currentIndex, 0) << index;
        EXPECT_EQ(ToUTF8(active.currentName), "Soft") << index;
        EXPECT_EQ(MultiName(*plugin, 0), "Air") << index;
    }
    // A current index that no longer fits the list loads nothing either.
    for (int32_t index : {-1, 2}) {
        // The index is set directly, bypassing SelectActivePreset. Edit mode is set to true, so
        // seeing it still true shows that LoadActivePreset changed nothing.
        active.currentIndex = index;
        active.editMode = true;
        plugin->LoadActivePreset();
        EXPECT_EQ(MultiName(*plugin, 0), "Air") << index;
        EXPECT_TRUE(active.editMode) << index;
    }
}

TEST_F(ActivePresetsEngine, SettingsTextThatIsNoXMLLeavesTheLiveSettings)
{
    WriteRawEntry("Broken", "neither compressed nor markup");
    auto plugin = MakeWith(1, 0);
    // A name no entry would give, so finding it unchanged proves nothing was loaded.
    EngineOf(*plugin).multiParameters[0]->name = "Live";
    plugin->GetActivePresets().editMode = true;
    plugin->SelectActivePreset(0);
    EXPECT_EQ(MultiName(*plugin, 0), "Live");
    EXPECT_TRUE(plugin->GetActivePresets().editMode);
}

TEST_F(ActivePresetsEngine, WithoutTheFileTheEditorIsTheFullEditorAndTheStateHasNoActivePreset)
{
    auto plugin = MakeWith(2, 0);
    MActivePresets& active = plugin->GetActivePresets();
    EXPECT_FALSE(active.easyMode);
    EXPECT_TRUE(active.entries.empty());
    ActivePresetsEngineView view;
    plugin->GetEditorReferences().userControls = &view;
    // With no entries neither the rebuild nor the selection calls the view at all.
    plugin->RebuildUserControls();
    plugin->SelectActivePreset(0);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.builds, 0);
    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext context{1, &settings};
    plugin->StoreSettings(context);
    // Without a file the stored state gets no ActivePreset element.
    EXPECT_EQ(settings.FindFirstSubItem("ActivePreset"), nullptr);
    // The view is a local, so the reference is cleared before it is destroyed.
    plugin->GetEditorReferences().userControls = nullptr;
}

TEST_F(ActivePresetsEngine, AFileThatIsNoXMLCountsAsNone)
{
    // Plain text instead of XML: the plug-in must read it as no file at all.
    std::FILE* file = std::fopen(Path("machine/Testrunepresets.active").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not an active presets file", file);
    std::fclose(file);
    auto plugin = MakeWith(2, 0);
    EXPECT_FALSE(plugin->GetActivePresets().easyMode);
    EXPECT_TRUE(plugin->GetActivePresets().entries.empty());
}

TEST_F(ActivePresetsEngine, NamedMultiParametersTakeTheDefaultControllerSlots)
{
    // Three slots, five named multiparameters ('*' counts as named here).
    WriteFile("", {{"Five", {"A", "*B", "C", "D", "E"}}});
    // Five multiparameters against three controller slots, so the slots run out first.
    auto plugin = MakeWith(5, 3);
    MMIDIControllers& controllers = *EngineOf(*plugin).controllers;
    // Each slot's parameter is the value of the multiparameter it drives
    // (its name becomes the parameter's identifier).
    struct Expected {
        int32_t slot;
        int32_t multiParameter;
        int32_t controller; // -1: left as it was
    };
    // Slots 0 and 1 both take multiparameter 0. Slots 1 and 2 get controllers 21 and 22; slot 0's
    // controller is not checked.
    const Expected expected[] = {{0, 0, -1}, {1, 0, 21}, {2, 1, 22}};
    for (const Expected& e : expected) {
        MControllerAssignment& slot = *controllers.assignments[e.slot];
        EXPECT_EQ(slot.parameterIndex, ValueIndexOf(*plugin, e.multiParameter)) << e.slot;
        // rfind with position 0 tests for a prefix. The name starts with "MultiParameter " and the
        // one-based number.
        EXPECT_EQ(ToUTF8(slot.parameterName).rfind("MultiParameter " + std::to_string(e.multiParameter + 1), 0), 0u)
            << ToUTF8(slot.parameterName);
        if (e.controller >= 0) {
            EXPECT_EQ(slot.controller, e.controller) << e.slot;
        }
        EXPECT_DOUBLE_EQ(slot.maxValueRecord.value, 1.0) << e.slot;
    }

    // An enabled slot keeps its assignment but uses up its place.
    MControllerAssignment& kept = *controllers.assignments[1];
    // Slot 1 is enabled and renamed, so the next assignment must leave it alone.
    kept.SetEnabled(true);
    kept.parameterName = "Gain";
    kept.controller = 7;
    controllers.assignments[2]->parameterName = "Drive";
    plugin->AssignMultiParameterControllers();
    EXPECT_EQ(ToUTF8(kept.parameterName), "Gain");
    EXPECT_EQ(kept.controller, 7);
    // Slot 2 still receives multiparameter 1 and controller 22, even though its name was changed
    // to "Drive".
    EXPECT_EQ(controllers.assignments[2]->parameterIndex, ValueIndexOf(*plugin, 1));
    EXPECT_EQ(controllers.assignments[2]->controller, 22);
}

TEST_F(ActivePresetsEngine, TheStateKeepsTheEditModeAndTheCurrentEntry)
{
    WriteFile("", {{"Soft", {"Air"}}, {"Hard", {"Punch"}}});
    auto plugin = MakeWith(1, 0);
    MActivePresets& active = plugin->GetActivePresets();
    struct Case {
        const char* state;
        bool editMode;
        int32_t index;
        const char* name;
    };
    // "<settings/>" turns edit mode on and keeps index and name. "hard" finds "Hard" whatever the
    // case but keeps its own spelling. An unknown name such as "Plate", or an ActivePreset with no
    // name, gives index -1. When Edit is absent, edit mode is off.
    const Case cases[] = {
        {"<settings/>", true, 0, "Soft"},
        {"<settings><ActivePreset CurrentActivePresetName=\"hard\"/></settings>", false, 1, "hard"},
        {"<settings><ActivePreset Edit=\"1\" CurrentActivePresetName=\"Soft\"/></settings>", true, 0, "Soft"},
        {"<settings><ActivePreset Edit=\"0\" CurrentActivePresetName=\"Plate\"/></settings>", false, -1, "Plate"},
        {"<settings><ActivePreset/></settings>", false, -1, "Soft"},
    };
    for (const Case& c : cases) {
        // Each case starts from entry 0. Edit mode starts opposite to the expected value, so every
        // expectation shows the read actually set it.
        active.currentIndex = 0;
        active.currentName = "Soft";
        active.editMode = !c.editMode;
        auto state = ParseXML(c.state);
        XMLStoreContext context{0, state.get()};
        // A context with direction 0 reads the state from the parsed element.
        plugin->StoreActivePresets(context);
        EXPECT_EQ(active.editMode, c.editMode) << c.state;
        EXPECT_EQ(active.currentIndex, c.index) << c.state;
        EXPECT_EQ(ToUTF8(active.currentName), c.name) << c.state;
    }
}

TEST_F(ActivePresetsEngine, AStateChunkCarriesTheActivePresetToAnotherInstance)
{
    WriteFile("", {{"Soft", {"Air"}}, {"Hard", {"Punch"}}});
    auto plugin = MakeWith(1, 0);
    plugin->SelectActivePreset(1);
    MMemoryStream chunk;
    plugin->SaveStateChunk(chunk);
    std::vector<char> bytes(static_cast<size_t>(chunk.GetSize()));
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), static_cast<int32_t>(bytes.size()));

    auto copy = MakeWith(1, 0);
    // A fresh instance sits on entry 0 until the chunk is loaded.
    EXPECT_EQ(copy->GetActivePresets().currentIndex, 0);
    ASSERT_TRUE(copy->LoadStateChunk(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(copy->GetActivePresets().currentIndex, 1);
    EXPECT_EQ(ToUTF8(copy->GetActivePresets().currentName), "Hard");
    EXPECT_FALSE(copy->GetActivePresets().editMode);
    // The multiparameter name shows that the chunk also loaded the entry's settings, not just its
    // index.
    EXPECT_EQ(MultiName(*copy, 0), "Punch");
}

TEST_F(ActivePresetsEngine, RebuildingShowsTheModeAndBuildsTheEasyControlsOnlyOutsideEditMode)
{
    WriteFile("", {{"Soft", {"Air", "*Hidden", "Body"}}});
    auto plugin = MakeWith(3, 0);
    ActivePresetsEngineView view;
    plugin->GetEditorReferences().userControls = &view;
    plugin->RebuildUserControls();
    // One rebuild outside edit mode shows the mode, clears the old controls once, builds once and
    // relays out once. "*Hidden" is left out, so three multiparameters give two controls.
    ASSERT_EQ(view.shown, std::vector<bool>{false});
    EXPECT_EQ(view.builds, 1);
    EXPECT_EQ(view.lastControls, 2);
    EXPECT_EQ(view.cleared, 1);
    EXPECT_EQ(view.relayouts, 1);

    // Entering edit mode shows the mode again and clears the controls without building new ones.
    plugin->SetEditMode(true);
    EXPECT_EQ(view.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.builds, 1);
    EXPECT_EQ(view.cleared, 2);
    plugin->GetEditorReferences().userControls = nullptr;
}

TEST_F(ActivePresetsEngine, TheEasyModeShowsTheEntrysMultiParametersByGroupAndRow)
{
    // Groups differing only in case, a '*' name, a fifth same-row control.
    WriteRawEntry("Kit",
                  "<settings><MultiParameters>"
                  "<MultiParameter0 Name=\"A\" Group=\"Drums\"/>"
                  "<MultiParameter1 Name=\"B\" Group=\"drums\" GUISameRow=\"1\"/>"
                  "<MultiParameter2 Name=\"*C\" Group=\"drums\" GUISameRow=\"1\"/>"
                  "<MultiParameter3 Name=\"D\" Group=\"DRUMS\" GUISameRow=\"1\" GUISize=\"0\" Mode=\"Switch\"/>"
                  "<MultiParameter4 Name=\"E\" Group=\"Drums\" GUISameRow=\"1\" Mode=\"Trigger\"/>"
                  "<MultiParameter5 Name=\"F\" Group=\"Drums\" GUISameRow=\"1\"/>"
                  "</MultiParameters></settings>");
    auto plugin = MakeWith(6, 0);
    ActivePresetsEngineView view;
    plugin->GetEditorReferences().userControls = &view;
    plugin->RebuildUserControls();
    plugin->GetEditorReferences().userControls = nullptr;
    const MUserControlPlan& plan = view.lastPlan;
    ASSERT_EQ(plan.groups.size(), 1u);
    EXPECT_EQ(ToUTF8(plan.groups[0].caption), "Drums");
    std::vector<std::vector<int32_t>> rows;
    for (const MUserControlPlan::Row& row : plan.groups[0].rows) {
        rows.emplace_back();
        for (const MUserControlPlan::Control& control : row.controls)
            rows.back().push_back(control.multiParameter);
    }
    // Groups are matched without regard to case, and the caption comes from the first "Drums".
    // "*C" (2) gets no control. The fifth same-row control, F, starts a second row.
    EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{0, 1, 3, 4}, {5}}));
    // Index 2 in the row is D, because C was skipped.
    const MMultiParameterFace& d = plan.groups[0].rows[0].controls[2].face;
    EXPECT_EQ(ToUTF8(d.name), "D");
    // GUISize="0" gives a small control; the other controls are big when GUISize is absent.
    EXPECT_FALSE(d.bigControl);
    EXPECT_EQ(d.mode, MMultiParameterFace::kSwitch);
    EXPECT_EQ(plan.groups[0].rows[0].controls[3].face.mode, MMultiParameterFace::kTrigger);
    EXPECT_TRUE(plan.groups[0].rows[0].controls[0].face.bigControl);
}

TEST_F(ActivePresetsEngine, AnEntryWithoutNamedMultiParametersAsksForTheNoEditorText)
{
    WriteRawEntry("Bare",
                  "<settings><MultiParameters><MultiParameter0 Name=\"*Hidden\"/></MultiParameters></settings>");
    auto plugin = MakeWith(2, 0);
    ActivePresetsEngineView view;
    plugin->GetEditorReferences().userControls = &view;
    plugin->RebuildUserControls();
    plugin->GetEditorReferences().userControls = nullptr;
    // An entry with no named multiparameters still triggers one build, with an empty plan.
    EXPECT_EQ(view.builds, 1);
    EXPECT_TRUE(view.lastPlan.IsEmpty());
}

TEST_F(ActivePresetsEngine, TheEditorReferencesAreClearedWithTheEditor)
{
    auto plugin = MakeWith(1, 0);
    ActivePresetsEngineView view;
    MEditorReferences& references = plugin->GetEditorReferences();
    int selector = 0;
    int button = 0;
    references.userControls = &view;
    references.slotSelector = reinterpret_cast<MControl*>(&selector);
    references.channelModeButton = reinterpret_cast<MControl*>(&button);
    plugin->DestroyEditorContents();
    EXPECT_EQ(references.userControls, nullptr);
    EXPECT_EQ(references.slotSelector, nullptr);
    EXPECT_EQ(references.channelModeButton, nullptr);
}

// The new-preset dialog the tests install: answers with its settings.
struct ActivePresetsEngineDialog {
    // Records each request. When declining, it returns false and leaves name and info untouched;
    // when accepting, it overwrites both.
    static bool Ask(void* window, MString& name, MString& info)
    {
        ++calls;
        seenWindow = window;
        seenName = ToUTF8(name);
        seenInfo = ToUTF8(info);
        if (!accept)
            return false;
        name = "Chosen";
        info = "About it";
        return true;
    }
    // Static, so the values carry over between tests; each test resets them before use.
    static inline int calls = 0;
    static inline bool accept = false;
    static inline void* seenWindow = nullptr;
    static inline std::string seenName;
    static inline std::string seenInfo;
};

TEST_F(ActivePresetsEngine, SavePresetAsksForTheNameAndSavesNothingWhenCancelled)
{
    auto plugin = MakeWith(1, 0);
    MSetNewPresetDialog(&ActivePresetsEngineDialog::Ask);
    ActivePresetsEngineDialog::calls = 0;
    int window = 0;

    ActivePresetsEngineDialog::accept = false;
    MXMLItem cancelled;
    cancelled.name = "preset";
    cancelled.SetAttribute("info", "old words");
    // Index 2 proposes "Preset 3", the index plus one. The dialog also receives the element's
    // existing info and the window given.
    EXPECT_FALSE(plugin->SavePreset(&cancelled, 2, &window, false));
    EXPECT_EQ(ActivePresetsEngineDialog::calls, 1);
    EXPECT_EQ(ActivePresetsEngineDialog::seenWindow, &window);
    EXPECT_EQ(ActivePresetsEngineDialog::seenName, "Preset 3");
    EXPECT_EQ(ActivePresetsEngineDialog::seenInfo, "old words");
    EXPECT_EQ(plugin->fLoadingPreset, 0);
    // A cancelled save writes no name, no version and no children into the element.
    EXPECT_EQ(cancelled.FindAttribute("name"), nullptr);
    EXPECT_EQ(cancelled.FindAttribute("Version"), nullptr);
    EXPECT_EQ(cancelled.GetSubItemCount(), 0);

    ActivePresetsEngineDialog::accept = true;
    MXMLItem saved;
    saved.name = "preset";
    EXPECT_TRUE(plugin->SavePreset(&saved, 0, &window, false));
    EXPECT_EQ(ToUTF8(saved.GetAttribute("name", MString())), "Chosen");
    EXPECT_EQ(ToUTF8(saved.GetAttribute("info", MString())), "About it");
    // The loading counter is back at 0 after both a cancelled save and an accepted one.
    EXPECT_EQ(plugin->fLoadingPreset, 0);
    EXPECT_GT(saved.GetSubItemCount(), 0);

    MXMLItem quiet;
    quiet.name = "preset";
    // With the last argument true the dialog is not called, and no name is written, but the
    // settings still are.
    EXPECT_TRUE(plugin->SavePreset(&quiet, 0, nullptr, true));
    EXPECT_EQ(ActivePresetsEngineDialog::calls, 2);
    EXPECT_EQ(quiet.FindAttribute("name"), nullptr);
    EXPECT_GT(quiet.GetSubItemCount(), 0);

    // Without a dialog the proposed name is taken.
    MSetNewPresetDialog(nullptr);
    MXMLItem headless;
    headless.name = "preset";
    EXPECT_TRUE(plugin->SavePreset(&headless, 4, nullptr, false));
    // Index 4 gives "Preset 5". The call count stays at 2, which shows no dialog was asked.
    EXPECT_EQ(ToUTF8(headless.GetAttribute("name", MString())), "Preset 5");
    EXPECT_EQ(ActivePresetsEngineDialog::calls, 2);
}

}  // namespace
