// Every preset manager of the product opens its real preset window from its
// owner's own presets button, on the window system the product's editor
// made (the headless one here, in the shipped style), and a preset applied in that window reaches
// the owner and refreshes the owner's window; the bar's save without a
// current preset shows its error box. No test view is installed: what opens
// is what a user gets.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MPluginPresets.h"
#include "editor/MSettingsMenu.h"
#include "editor/MVantrelEditorCompanion.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/controls/MColorEditor.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MStyleConfiguration.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Answers every host request with nothing, and grants each editor resize, so the plug-in runs
// without a real host behind it.
struct OwnersHost : MAudioPluginAdapter {
    void SendAutomation(int32_t, double) override {}
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return true; }
};

// Builds the product's plug-in and its editor once per case, plus a 500 by 400 owner window that
// the control cases put their editor into; the owned settings (adsr, generator, envelope, steps)
// outlive every control that points at them.
class PresetWindowsOfEveryOwner : public ::testing::Test {
public:
    // The home and headless members are made before SetUp runs, so the style settings land in the
    // temporary home and the editor finds the headless window system.
    void SetUp() override
    {
        // One instance of the product's module, which carries its shipped
        // styles, in a home with style settings (no first-run wizard).
        gui_test::WriteEarlierStyleSettings();
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        // A fatal assertion in SetUp skips the test body, so the cases may use plugin, editor and
        // system without checking them.
        instance = MPluginInstance::Create();
        plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(instance.Get());
        ASSERT_NE(plugin, nullptr);
        plugin->SetAdapter(&host);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(44100.0);
        // Processing is started only after the channel count and the sample rate are set.
        plugin->InitProcessing();
        // The product's editor makes the window manager and installs every
        // manager kind's presets into its owners' makers.
        ASSERT_TRUE(plugin->CreateEditor());
        // With the word list every bar has its save and create buttons.
        const MString wordList = MVantrelEditorCompanion::Of(*plugin).GetPresets().GetManager().GetWordListPath();
        // The parent folder is made first, since the ofstream below fails quietly when the folder
        // is missing.
        std::filesystem::create_directories(std::filesystem::path(ToUTF8(wordList)).parent_path());
        std::ofstream(ToUTF8(wordList)) << "amber\nbrook\n";
        // The editor is made again, with the flag, now that the word list exists, so the bars made
        // this time see it.
        ASSERT_TRUE(plugin->CreateEditor(true));
        presettest::ShowEditorAsAHostDoes(*plugin);
        editor = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(editor, nullptr);
        // The cases need the offscreen system to find and drive the preset windows that open.
        system = dynamic_cast<MWindowSystemOffscreen*>(editor->GetRoot().GetWindowSystem());
        ASSERT_NE(system, nullptr);
        holder = std::make_unique<MControl>(nullptr, "owner");
        // The owner window is at 10,10 with a 500 by 400 size and has no parent, so it stands as a
        // top-level window of its own.
        holder->InitAsWindow(nullptr, "", 0, {10, 10}, {500, 400}, false);
    }
    void TearDown() override
    {
        // Preset windows are closed first, then the owned windows and the holder, then the editor,
        // so every window goes before the owner it was opened from.
        presettest::ClosePresetWindows();
        owned.clear();
        holder.reset();
        // plugin stays null when SetUp stopped before the cast, and then there is no editor to
        // destroy.
        if (plugin)
            plugin->DestroyEditor();
        // Assigning an empty instance releases the plug-in after its editor is gone.
        instance = MPluginInstance();
    }
    // A control of the framework on the owner window, laid out and shown.
    template <class Control>
    Control* Place(Control* control)
    {
        // Each call replaces the holder's client control, so a case places only one control.
        holder->SetClientControl(control);
        holder->Show();
        return control;
    }
    // A window of the framework, shown as its opener shows it.
    template <class Window>
    Window* ShowOwned(std::unique_ptr<Window> window)
    {
        // The pointer is taken before the move, since the unique_ptr is empty afterwards.
        Window* shown = window.get();
        owned.push_back(std::move(window));
        shown->Show();
        return shown;
    }

    gui_test::TemporaryHome home;
    // Set for the fixture's whole life, so every window made during the test uses the headless
    // system.
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    OwnersHost host;
    MPluginInstance instance;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MEditorWindow* editor = nullptr;
    MWindowSystemOffscreen* system = nullptr;
    std::unique_ptr<MControl> holder;
    std::vector<std::unique_ptr<MControl>> owned;
    MADSR adsr;
    MSignalGenerator generator;
    MEnvelope envelope{0, 1, 0, 1};
    // All steps start at zero, so the step sequencer's first change sets step 0 to 0.75.
    float steps[32] = {};
    int32_t stepCount = 4;
};

// kind names the owner in failure messages and in the test name; build makes that owner on the
// given fixture.
struct Case {
    const char* kind;
    std::function<presettest::PresetOwner(PresetWindowsOfEveryOwner&)> build;
};

class PresetWindowsOfEveryOwnerCases : public PresetWindowsOfEveryOwner,
                                      public ::testing::WithParamInterface<Case> {};

TEST_P(PresetWindowsOfEveryOwnerCases, TheOwnersButtonOpensTheRealWindowAndAnAppliedPresetRefreshesTheOwner)
{
    const Case& c = GetParam();
    const presettest::PresetOwner owner = c.build(*this);
    // A case whose owner could not be found gives a null bar, and the test stops here with the
    // kind named.
    ASSERT_NE(owner.bar, nullptr) << c.kind;
    // The error box of a save without a current preset is checked first, before any preset window
    // opens.
    presettest::ExpectSaveWithoutAPresetShowsTheError(c.kind, *owner.bar);
    presettest::ExpectTheOwnersButtonOpensItsWindow(*system, c.kind, owner);
}

const Case kOwners[] = {
    {"plug-in",
     [](PresetWindowsOfEveryOwner& t) {
         // Kestrune's own caption bar.
         MVantrelAudioEffectPlugin* plugin = t.plugin;
         // Flips parameter 0 across 0.5, so each change differs from the current value: 0.9
         // becomes 0.1, and 0.1 becomes 0.9.
         const auto change = [plugin] { plugin->SetParameter(0, 0, plugin->GetParameter(0) > 0.5 ? 0.1 : 0.9); };
         // The empty third field means the window is opened by the owner's presets button.
         return presettest::PresetOwner{&t.editor->GetRoot(), change, {}};
     }},
    {"colour",
     [](PresetWindowsOfEveryOwner& t) {
         auto* colors = t.Place(new MColorEditor(t.holder.get(), "colors"));
         const auto change = [colors] { colors->SetColor(MColor(0x12, 0x34, 0x56, 0xFF), true); };
         return presettest::PresetOwner{colors, change, {}};
     }},
    {"envelope",
     [](PresetWindowsOfEveryOwner& t) {
         // Two points are added before the editor is made, so it opens on a curve; the change adds
         // a third point at 0.5.
         t.envelope.AddPoint(MEnvelopePoint(0, 0.25, 12));
         t.envelope.AddPoint(MEnvelopePoint(1, 0.75, 12));
         auto* control = t.Place(new MEnvelopeEditorControl(t.holder.get(), "envelope", &t.envelope, 0));
         MEnvelope* envelope = &t.envelope;
         return presettest::PresetOwner{control, [envelope] { envelope->AddPoint(MEnvelopePoint(0.5, 0.9, 12)); }, {}};
     }},
    {"ADSR",
     [](PresetWindowsOfEveryOwner& t) {
         auto* adsr = t.Place(new MADSREditor(t.holder.get(), "ADSR", &t.adsr, false, 0, nullptr));
         MADSR* settings = &t.adsr;
         // Sustain flips between 0.25 and 0.75 around 0.5, so each change differs from the last.
         const auto change = [settings] { settings->sustain = settings->sustain > 0.5 ? 0.25 : 0.75; };
         return presettest::PresetOwner{adsr, change, {}};
     }},
    {"signal generator",
     [](PresetWindowsOfEveryOwner& t) {
         auto* editor = t.Place(new MSignalGeneratorEditor(t.holder.get(), "generator", &t.generator, false, 0, -1));
         MSignalGenerator* generator = &t.generator;
         // Skew flips between 0.0 and 0.5 around 0.25: 0.5 becomes 0.0, and 0.0 becomes 0.5.
         const auto change = [generator] { generator->skew = generator->skew > 0.25 ? 0.0 : 0.5; };
         return presettest::PresetOwner{editor, change, {}};
     }},
    {"signal generator menu",
     [](PresetWindowsOfEveryOwner& t) {
         auto* editor = t.Place(new MSignalGeneratorEditor(t.holder.get(), "generator", &t.generator, false, 0, -1));
         MSignalGenerator* generator = &t.generator;
         const auto change = [generator] { generator->skew = generator->skew > 0.25 ? 0.0 : 0.5; };
         // This case opens the same window through the shape menu's presets choice rather than
         // through the button.
         const auto open = [editor] { editor->ExecuteShapeMenuChoice(MSignalGeneratorEditor::kMenuPresets); };
         return presettest::PresetOwner{editor, change, open};
     }},
    {"style",
     [](PresetWindowsOfEveryOwner& t) {
         // The product's settings menu opens the style configuration.
         MSettingsMenu& menu = MVantrelEditorCompanion::Of(*t.plugin).GetSettingsMenu();
         menu.OnSettingsMenu(MSettingsMenu::kStyle);
         auto* window = dynamic_cast<MTexturedStyleConfiguration*>(menu.GetStyleWindow());
         // Without a style window, colors is null and the test stops at its assertion on the bar
         // before the change can run.
         MControl* colors = window ? window->FindPart("colors") : nullptr;
         MBaseStyle* style = window ? window->GetStyle() : nullptr;
         const auto change = [style] { style->ConfiguredMainColorRef(0) = MColor(0x12, 0x34, 0x56, 0xFF); };
         return presettest::PresetOwner{colors, change, {}};
     }},
    {"step sequencer",
     [](PresetWindowsOfEveryOwner& t) {
         // The step sequencer is a window of its own, shown as an owned window rather than placed
         // on the holder.
         auto* window = t.ShowOwned(std::make_unique<MStepSequencerEditor>(
             "EnvelopeStepSequencerEditor", "Step sequencer", &t.stepCount, t.steps, 2, nullptr, nullptr));
         float* steps = t.steps;
         return presettest::PresetOwner{window, [steps] { steps[0] = steps[0] > 0.5f ? 0.25f : 0.75f; }, {}};
     }},
    {"harmonics",
     [](PresetWindowsOfEveryOwner& t) {
         auto* window =
             t.ShowOwned(std::make_unique<MSignalGeneratorEditorHarmonicsGenerator>(&t.generator, nullptr, 0));
         MSignalGenerator* generator = &t.generator;
         // The seed flips between 77 and 5, so each change differs from the last.
         return presettest::PresetOwner{window, [generator] { generator->seed = generator->seed == 77 ? 5 : 77; }, {}};
     }},
    {"advanced",
     [](PresetWindowsOfEveryOwner& t) {
         auto* window = t.ShowOwned(std::make_unique<MSignalGeneratorEditorAdvanced>(&t.generator, nullptr, 0));
         MSignalGenerator* generator = &t.generator;
         const auto change = [generator] { generator->skew = generator->skew > 0.25 ? 0.0 : 0.5; };
         return presettest::PresetOwner{window, change, {}};
     }},
};

// The test names come from kind: each character that is not a letter or a digit becomes an
// underscore, so "plug-in" gives "plug_in" and "signal generator menu" gives
// "signal_generator_menu".
INSTANTIATE_TEST_SUITE_P(Owners, PresetWindowsOfEveryOwnerCases, ::testing::ValuesIn(kOwners),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.kind; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
