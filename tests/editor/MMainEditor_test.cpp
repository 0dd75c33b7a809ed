// The main editor on the product's effect, on the offscreen window system:
// the caption's buttons, the bypass road to the host, an edit in the
// parameter panel as one host edit, host changes shown after one editor
// tick, and a closed editor that no later change reaches.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "core/MStringList.h"
#include "dsp/MMIDIProcessor.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MPluginPresets.h"
#include "editor/MVantrelEditorCompanion.h"
#include "editor/parameters/MPluginParameters.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MControlValue.h"
#include "values/MStorable.h"
#include "plugin/MPluginInstance.h"
#include "presets/MPresetManagerBase.h"
#include "values/MGUIEnumerations.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

struct MainEditorHostRecord : MAudioPluginAdapter {
    void SendAutomation(int32_t index, double value) override { automation.push_back({index, value}); }
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool bypass) override { bypasses.push_back(bypass); }
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return true; }

    std::vector<std::pair<int32_t, double>> automation;
    std::vector<bool> bypasses;
};

class MainEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editors created by CreateEditor below come from these two makers, so both are
        // installed before the plug-in instance is created.
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        plugin = CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        // The recorder becomes the adapter before the editor opens, so every automation or bypass
        // call made from the editor lands in its lists.
        plugin->SetAdapter(&host);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(44100.0);
        plugin->InitProcessing();
        // GetEffect's result is first cast to MPlugin and only then down to the product's class;
        // the tests read and compare the effect's own parameter fields through this pointer.
        effect = static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(plugin->GetEffect()));
        // An ASSERT failing in SetUp skips the test body, so each test can use window and panel
        // without checking them again.
        ASSERT_TRUE(plugin->CreateEditor());
        window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetMainEditor(), nullptr);
        panel = window->GetMainEditor()->GetParameterPanel();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        // Only the editor is closed here; the unique_ptr destroys the plug-in afterwards, along
        // with the other members.
        if (plugin)
            plugin->DestroyEditor();
    }

    // The global host index of one of the effect's declarations.
    int32_t HostIndexOf(int32_t declaration) const
    {
        // Looks the declaration up in the plug-in's static map and returns its first global index,
        // or -1 when the map has no adapter for it; tests assert the result is not negative before
        // using it as a host index.
        MAutomationAdapter* adapter = plugin->GetStaticMap().Find(declaration);
        return adapter ? adapter->fFirstIndex : -1;
    }
    MString ShownText(int32_t declaration) const
    {
        // A control that is not an MControlValue yields a placeholder text instead of a null
        // dereference, so a comparison against it fails visibly.
        auto* control = dynamic_cast<MControlValue*>(panel->GetParameterControl(declaration));
        return control ? control->GetContent().GetText() : MString("<no value control>");
    }

    // Members are destroyed in reverse order, so the plug-in is released before the host recorder
    // and the test window system it uses.
    gui_test::TestWindows gui;
    MainEditorHostRecord host;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    KestruneAudioEffectPlugin* effect = nullptr;
    MEditorWindow* window = nullptr;
    MPluginParameters* panel = nullptr;
};

// The caption's buttons in order; a gap follows the presets bar.
std::vector<std::string> MainEditorCaptionNames(MControl& root)
{
    // A bordered button gets " |" after its name, so "PresetRandom |" in an expected list marks
    // the gap after the presets bar.
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetCaptionButtonCount(); ++i)
        names.push_back(ToUTF8(root.GetCaptionButton(i)->GetName()) +
                        (root.GetCaptionButton(i)->HasFlag(MCaptionButton::Bordered) ? " |" : ""));
    return names;
}

TEST_F(MainEditorTest, CaptionHoldsThePresetsBarBypassPanicAndTheToolbarButtons)
{
    MControl& root = window->GetRoot();
    // An effect with inputs has no "Example"; the product's editor no "MIDI".
    // The maker's toolbar puts "random" first, "settings" and the
    // information button last.
    EXPECT_EQ(MainEditorCaptionNames(root),
              (std::vector<std::string>{"random", "PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom |",
                                        "Bypass", "Panic", "settings", "settingsinfo"}));
    // Index 0 is "random", 5 is "Bypass" and 6 is "Panic", as listed above: only the bypass button
    // toggles.
    EXPECT_FALSE(root.GetCaptionButton(0)->IsSwitch());
    EXPECT_TRUE(root.GetCaptionButton(5)->IsSwitch());
    EXPECT_FALSE(root.GetCaptionButton(6)->IsSwitch());
    // No preset loaded yet: "Presets" with its icon.
    const MContent& presets = root.GetCaptionButton(1)->GetContent();
    EXPECT_EQ(ToUTF8(presets.GetText()), "Presets");
    EXPECT_EQ(presets.Get().pictureId, MStdIcon::EnumFromName("presets"));
}

// With the word list the bar can name new presets: it ends with "PresetSave"
// and "PresetCreate"; a plug-in without the bar has none of its buttons.
TEST_F(MainEditorTest, ThePresetsBarFollowsTheWordListAndItsSwitch)
{
    // The preset manager gives the word list's path; its folder may not exist yet, so it is
    // created. The file is closed at the end of the inner block, before the editor is rebuilt and
    // reads it.
    const MString wordList = MVantrelEditorCompanion::Of(*plugin).GetPresets().GetManager().GetWordListPath();
    {
        std::filesystem::create_directories(std::filesystem::path(ToUTF8(wordList)).parent_path());
        std::ofstream file(ToUTF8(wordList));
        file << "amber\nbrook\n";
    }
    plugin->CreateEditor(true);
    std::vector<std::string> names = MainEditorCaptionNames(window->GetRoot());
    ASSERT_GE(names.size(), 7u);
    // Names 1 to 6 are compared, skipping the toolbar's "random" at index 0; the gap now follows
    // "PresetCreate" instead of "PresetRandom".
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 7),
              (std::vector<std::string>{"PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom",
                                        "PresetSave", "PresetCreate |"}));
    // The word list is removed so that later builds of the editor, and later tests, run without
    // it.
    std::filesystem::remove(ToUTF8(wordList));

    plugin->fEnablePresetsBar = false;
    plugin->CreateEditor(true);
    names = MainEditorCaptionNames(window->GetRoot());
    EXPECT_EQ(names, (std::vector<std::string>{"random", "Bypass", "Panic", "settings", "settingsinfo"}));
    // The switch is restored, as the fixture's plug-in is only rebuilt by tests that ask for it.
    plugin->fEnablePresetsBar = true;
}

// The bar's arrows walk the plug-in's own presets: each click loads the
// neighbouring one into the plug-in, and the presets button names it.
TEST_F(MainEditorTest, ThePresetArrowsLoadTheNeighbouringPresets)
{
    MPluginPresets& presets = MVantrelEditorCompanion::Of(*plugin).GetPresets();
    const int32_t delay = HostIndexOf(KestruneAudioEffectPlugin::kDelay);
    ASSERT_GE(delay, 0);
    // The two presets hold delays of 0.25 and 0.75; the plug-in is left at 0.5, which matches
    // neither, so each value read after a click identifies exactly one preset within 1e-3.
    const std::pair<const char*, double> stored[] = {{"Quarter", 0.25}, {"Three quarters", 0.75}};
    for (const auto& [name, value] : stored) {
        plugin->SetParameter(delay, 0, value);
        ASSERT_TRUE(presets.AddPreset(MString(name))) << name;
    }
    plugin->SetParameter(delay, 0, 0.5);
    MControl& root = window->GetRoot();
    MCaptionButton* next = nullptr;
    MCaptionButton* button = nullptr;
    for (int32_t i = 0; i < root.GetCaptionButtonCount(); ++i) {
        if (root.GetCaptionButton(i)->GetName() == MString("PresetNext"))
            next = root.GetCaptionButton(i);
        if (root.GetCaptionButton(i)->GetName() == MString("PresetsButton"))
            button = root.GetCaptionButton(i);
    }
    ASSERT_NE(next, nullptr);
    ASSERT_NE(button, nullptr);
    std::vector<std::string> loaded;
    for (int click = 0; click < 3; ++click) {
        next->Click(&root, false);
        // The click only queues its work; processing the global events runs the load before the
        // delay is read.
        MGetGlobalEventProcessor()->ProcessEvents();
        const double value = plugin->GetParameter(delay);
        const auto* match = std::find_if(std::begin(stored), std::end(stored),
                                         [&](const auto& preset) { return std::fabs(preset.second - value) < 1e-3; });
        ASSERT_NE(match, std::end(stored)) << "click " << click << " loaded " << value;
        loaded.push_back(match->first);
        EXPECT_EQ(ToUTF8(button->GetContent().GetText()), match->first) << click;
    }
    // Two presets: the clicks alternate between them.
    EXPECT_NE(loaded[0], loaded[1]);
    // With only two presets the third click wraps back to the first one loaded, whichever it was.
    EXPECT_EQ(loaded[0], loaded[2]);
}

TEST_F(MainEditorTest, BypassClickFlipsThePluginAndTellsTheHostOnce)
{
    MCaptionButton* bypass = window->GetMainEditor()->GetBypassButton();
    // The second argument is the state the button is given: true turns bypass on, false turns it
    // off.
    bypass->Click(&window->GetRoot(), true);
    EXPECT_EQ(plugin->fBypass, 1);
    ASSERT_EQ(host.bypasses.size(), 1u);
    EXPECT_TRUE(host.bypasses[0]);
    bypass->Click(&window->GetRoot(), false);
    EXPECT_EQ(plugin->fBypass, 0);
    EXPECT_EQ(host.bypasses, (std::vector<bool>{true, false}));
}

// The host bypasses the plug-in while the editor is open: the button
// follows, and a click on it, as the caption bar's control delivers it
// (the shown state flipped), un-bypasses and tells the host so.
TEST_F(MainEditorTest, HostBypassShowsOnTheButtonAndAClickTurnsItOff)
{
    MCaptionButton* bypass = window->GetMainEditor()->GetBypassButton();
    EXPECT_FALSE(bypass->GetState().Get());
    struct Case {
        int32_t hostBypass;
        int32_t afterClick;
    };
    // The cases go on, off, on, each followed by a click that flips it, so the host's value
    // sometimes differs from the state the previous click left and sometimes equals it.
    const Case cases[] = {{1, 0}, {0, 1}, {1, 0}};
    for (const Case& c : cases) {
        // Cleared per case, so each case checks only the host calls its own steps cause.
        host.bypasses.clear();
        // What every adapter calls with the host's bypass.
        plugin->SetBypass(c.hostBypass);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(bypass->GetState().Get(), c.hostBypass != 0) << "the button shows the host's bypass";
        EXPECT_TRUE(host.bypasses.empty()) << "the host's own change is not echoed";
        // The click carries the negation of the button's shown state, which is how the caption bar
        // reports it.
        bypass->Click(&window->GetRoot(), !bypass->GetState().Get());
        EXPECT_EQ(plugin->fBypass, c.afterClick);
        EXPECT_EQ(host.bypasses, std::vector<bool>{c.afterClick != 0});
        EXPECT_EQ(bypass->GetState().Get(), c.afterClick != 0);
    }
}

TEST_F(MainEditorTest, BypassWithoutHostOnlyFlipsTheFlag)
{
    // With no adapter the click still flips the flag but has nowhere to report; the recorder is
    // put back for the rest of the fixture.
    plugin->SetAdapter(nullptr);
    window->GetMainEditor()->GetBypassButton()->Click(&window->GetRoot(), true);
    EXPECT_EQ(plugin->fBypass, 1);
    EXPECT_TRUE(host.bypasses.empty());
    plugin->SetAdapter(&host);
}

TEST_F(MainEditorTest, PanelShowsEveryDeclarationOfTheEffect)
{
    // Every declaration index, from 0 to the effect's count, has a control in the panel whose id
    // is that declaration's id.
    for (int32_t i = 0; i < KestruneAudioEffectPlugin::kParameterCount; ++i) {
        MControl* control = panel->GetParameterControl(i);
        ASSERT_NE(control, nullptr) << i;
        EXPECT_EQ(control->GetId(), effect->fParameters[i].id) << i;
    }
}

TEST_F(MainEditorTest, DelayEditIsOneHostEdit)
{
    auto* delay = dynamic_cast<MControlValue*>(panel->GetParameterControl(KestruneAudioEffectPlugin::kDelay));
    ASSERT_NE(delay, nullptr);
    // The integer value is read straight from the effect's parameter, so a single StepValue(1)
    // must raise it and send exactly one automation call.
    const int32_t before = effect->fParameters[KestruneAudioEffectPlugin::kDelay].integer.value;
    host.automation.clear();
    delay->StepValue(1);
    const int32_t after = effect->fParameters[KestruneAudioEffectPlugin::kDelay].integer.value;
    EXPECT_GT(after, before);
    ASSERT_EQ(host.automation.size(), 1u);
    EXPECT_EQ(host.automation[0].first, HostIndexOf(KestruneAudioEffectPlugin::kDelay));
    // The value sent to the host is the one the plug-in reports for that same global index.
    EXPECT_DOUBLE_EQ(host.automation[0].second, plugin->GetParameter(host.automation[0].first));
}

TEST_F(MainEditorTest, HostValueShowsAfterOneEditorTick)
{
    const int32_t index = HostIndexOf(KestruneAudioEffectPlugin::kDelay);
    ASSERT_GE(index, 0);
    // A first tick brings the shown text up to date, so the only later difference can come from
    // SetParameter; the new value stays unseen until the second tick.
    plugin->OnEditorTimer();
    const MString shown = ShownText(KestruneAudioEffectPlugin::kDelay);
    plugin->SetParameter(index, 0, 1.0);
    EXPECT_EQ(ShownText(KestruneAudioEffectPlugin::kDelay), shown) << "shown before the tick";
    plugin->OnEditorTimer();
    const MString now = ShownText(KestruneAudioEffectPlugin::kDelay);
    EXPECT_NE(now, shown);
    auto* control = dynamic_cast<MControlValue*>(panel->GetParameterControl(KestruneAudioEffectPlugin::kDelay));
    // After the tick the control shows its value's display content.
    EXPECT_EQ(now, control->GetValue()->GetDisplayContent().GetText());
}

TEST_F(MainEditorTest, ClosedEditorIsNeverReached)
{
    // After closing, both the panel and the editor pointer are null; the following change, tick
    // and event pass run with no editor and must touch no control.
    plugin->DestroyEditor();
    EXPECT_EQ(plugin->GetParametersPanel(), nullptr);
    EXPECT_EQ(plugin->GetEditor(), nullptr);
    // A host change and a tick after closing touch no control.
    plugin->SetParameter(HostIndexOf(KestruneAudioEffectPlugin::kDelay), 0, 0.25);
    plugin->OnEditorTimer();
    MGetGlobalEventProcessor()->ProcessEvents();
    // Opening again builds a fresh panel that shows the host's value.
    ASSERT_TRUE(plugin->CreateEditor());
    // The fixture's window is replaced by the reopened one, and the fresh panel is the one the
    // plug-in itself reports.
    window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(plugin->GetParametersPanel(), window->GetMainEditor()->GetParameterPanel());
}

// The notes that reach the plug-in's MIDI listeners.
struct ExampleNoteRecorder : MMIDIProcessorBase {
    struct Note {
        int kind;
        int note;
        double velocity;
    };
    // Keeps the kind, note number and velocity of each note in arrival order; the boolean argument
    // is ignored.
    void ProcessNote(MMIDINoteEvent& event, bool) override
    {
        notes.push_back({event.kind, event.note, event.velocity});
    }
    std::vector<Note> notes;
};

// Searches the caption by UTF-8 name and returns the first match, or nullptr when no button has
// that name.
MCaptionButton* MainEditorCaptionButton(MControl& root, const char* name)
{
    for (int32_t i = 0; i < root.GetCaptionButtonCount(); ++i)
        if (ToUTF8(root.GetCaptionButton(i)->GetName()) == name)
            return root.GetCaptionButton(i);
    return nullptr;
}

// Without inputs (an instrument) the caption has "Example" between "Bypass"
// and "Panic"; each click asks the next block to start, then stop, note 48
// at full velocity. Clicks between blocks change nothing by themselves.
TEST_F(MainEditorTest, AnEffectWithoutInputsSoundsNote48FromItsExampleButton)
{
    EXPECT_EQ(MainEditorCaptionButton(window->GetRoot(), "Example"), nullptr) << "an effect with inputs";
    // Clearing the input channel names makes the plug-in one without inputs; the editor is then
    // rebuilt so the caption reflects it.
    plugin->fInputChannelNames = MStringList();
    plugin->CreateEditor(true);
    MControl& root = window->GetRoot();
    std::vector<std::string> names = MainEditorCaptionNames(root);
    const auto bypass = std::find(names.begin(), names.end(), "Bypass");
    ASSERT_NE(bypass, names.end());
    // At least three names from "Bypass" on, so the two names after it exist.
    ASSERT_GE(std::distance(bypass, names.end()), 3);
    EXPECT_EQ(*(bypass + 1), "Example");
    EXPECT_EQ(*(bypass + 2), "Panic");
    MCaptionButton* example = MainEditorCaptionButton(root, "Example");
    ASSERT_NE(example, nullptr);
    EXPECT_FALSE(example->IsSwitch());
    EXPECT_EQ(example->GetContent().Get().pictureId, MStdIcon::EnumFromName("sound"));
    // rfind with position 0 equals 0 only when the help text starts with this prefix.
    EXPECT_EQ(ToUTF8(example->GetHelp()).rfind("<name><img icon=sound> Sound button</name> generates a note", 0), 0u);

    ExampleNoteRecorder recorder;
    // The recorder receives notes as a child of the plug-in; it is removed at the end, before it
    // goes out of scope.
    plugin->AddChild(&recorder);
    // Sixteen zeroed channels of 64 frames each; the same pointers serve as input and output for
    // every block.
    std::vector<float> buffers(16 * 64, 0.0f);
    std::vector<float*> channels(16);
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = &buffers[c * 64];
    auto block = [&] { plugin->Process(channels.data(), channels.data(), 64, true); };
    block();
    EXPECT_TRUE(recorder.notes.empty()) << "no click, no note";
    struct Step {
        int kind;
        bool sounding;
    };
    // Clicks alternate between starting and stopping the note: on, off, then on again.
    const Step steps[] = {{MMIDINoteEvent::kNoteOn, true}, {MMIDINoteEvent::kNoteOff, false},
                          {MMIDINoteEvent::kNoteOn, true}};
    for (const Step& step : steps) {
        example->Click(&root, false);
        // &step - steps is the step's index; before any block runs, the count still equals it,
        // since the click only asks.
        EXPECT_EQ(recorder.notes.size(), size_t(&step - steps)) << "the request waits for the next block";
        block();
        block();
        // Two blocks add exactly one note, so the block after the one that delivers the request
        // adds nothing.
        ASSERT_EQ(recorder.notes.size(), size_t(&step - steps) + 1);
        const ExampleNoteRecorder::Note& note = recorder.notes.back();
        EXPECT_EQ(note.kind, step.kind);
        EXPECT_EQ(note.note, 48);
        EXPECT_DOUBLE_EQ(note.velocity, 1.0);
        // The plug-in's sounding flag follows the last note sent: true after a note-on, false
        // after a note-off.
        EXPECT_EQ(plugin->IsTestNoteSounding(), step.sounding);
    }
    plugin->RemoveChild(&recorder);
}

}  // namespace
