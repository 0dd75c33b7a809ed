// The pieces the modulator editor's mode pages share: the projection panel
// of the Follower, Envelope and Random pages, the panels switched by their
// Enable buttons, the side-chain check box, the follower update and the one
// advanced detector settings window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "modulation/MLFO.h"
#include "values/MStorable.h"
#include "modulation/editors/MControlAutomation.h"
#include "modulation/editors/MDetectorSettings.h"
#include "modulation/editors/MPageBuilder.h"
#include "modulation/editors/MProjectionPanel.h"
#include "plugin/MAutomationAdapter.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

// Sets a flag when the control it is attached to goes.
class DetectionTestGoneFlag : public MObject {
public:
    // Keeps a reference to the caller's bool. The tests read that bool after the window that
    // carries the flag has gone, so the bool must outlive the flag.
    explicit DetectionTestGoneFlag(bool& gone) : fGone(gone) {}
    // Setting the bool here lets a test see that the window was deleted without touching the freed
    // window.
    ~DetectionTestGoneFlag() override { fGone = true; }

private:
    bool& fGone;
};
// The key under which each test attaches its flag to an advanced window; each attachment goes on a
// different window, so one key serves both.
constexpr uint32_t kDetectionTestGoneTag = 0x656e6f47; // "Gone"

// Builds plain MWindow probes in which the pieces are built one at a time, apart from the full
// modulator editor.
class ModulatorPiecesTest : public modulation_editor_test::PluginWindowTest<MWindow> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        // One modulator is enough, and it makes modulators[0] in Modulator() valid.
        configuration.modulators = 1;
        return configuration;
    }
    MLFO& Modulator() { return *EngineOf(*plugin).modulators[0]; }
    // The window's side of a page: its editor mode, its value-control list
    // and the plug-in the host reports run for.
    class ProbeOwner : public MPageOwner {
    public:
        // Builders ask the owner for the editor mode; NewPage sets it, and 2 is used when no mode
        // is given.
        int32_t GetPageEditorMode() const override { return editorMode; }
        // Builders call this for every value control they make. It writes through controls, so
        // NewPage must run first to point it at the fixture's list.
        void AppendValueControl(MControl* control) override { controls->push_back(control); }
        MEventTarget* GetAutomationOwner() override { return automationOwner; }
        int32_t editorMode = 2;
        std::vector<MControl*>* controls = nullptr;
        MEventTarget* automationOwner = nullptr;
    };
    // A window with one page in a top layout, and the owner over them.
    MControl& NewPage(int32_t editorMode)
    {
        // Assigning a new window drops the previous one, so pointers kept from an earlier NewPage
        // call no longer hold.
        window = std::make_unique<MWindow>(nullptr, MString("LFOEditorProbe"), MString("Probe"), 1);
        // The page is created under the window; the fixture keeps only a raw pointer to it.
        page = new MPanel(window.get(), MString("Page"), false);
        (new MLayoutTop(window.get()))->AddControl(page);
        // Gives the page a layout of its own before any builder adds controls to it.
        new MLayoutTop(page);
        owner.editorMode = editorMode;
        owner.automationOwner = plugin.get();
        // Clearing the list before pointing the owner at it means controls[0] and controls[1]
        // always refer to the page just built.
        controls.clear();
        owner.controls = &controls;
        return *page;
    }
    // Gives the host index of a record, or -1 when its parameter is not an MAutomationAdapter;
    // callers assert on 0 or more, so -1 fails the test.
    int32_t HostIndexOf(const MPluginParameterInfo& record)
    {
        auto* adapter = dynamic_cast<MAutomationAdapter*>(record.parameter);
        return adapter ? adapter->fFirstIndex : -1;
    }

    MPanel* page = nullptr;
    ProbeOwner owner;
    std::vector<MControl*> controls;
};

// The three modes with a projection: the switch and the two records.
struct DetectionTestProjection {
    const char* mode;
    // A pointer to the member of MLFO that holds this mode's projection switch, so one table row
    // serves any modulator.
    bool MLFO::*projection;
    MLFORecord phase, interval;
};
// One row per mode with a projection panel; the test loops use these rows in place of three
// near-copies.
const DetectionTestProjection kDetectionTestProjections[] = {
    {"Follower", &MLFO::followerProjection, FollowerPhase, FollowerIntervalSize},
    {"Envelope", &MLFO::envelopeProjection, EnvelopePhase, EnvelopeIntervalSize},
    {"Random", &MLFO::randomProjection, RandomPhase, RandomIntervalSize},
};

// --- The projection panel ----------------------------------------------------------------------------

TEST_F(ModulatorPiecesTest, ProjectionPanelIsBuiltCollapsedOverTheModesSettings)
{
    // Three modes times two switch states gives six cases, each on a fresh page.
    for (const DetectionTestProjection& c : kDetectionTestProjections) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.mode) + (on ? " on" : " off"));
            MLFO& modulator = Modulator();
            // The switch is set before the panel is built, because the panel reads it only when it
            // is made.
            modulator.*c.projection = on;
            MControl& parent = NewPage(2);
            MPanel* panel = CreateProjectionPanel(owner, parent, &(modulator.*c.projection),
                                                  modulator.records[c.phase], modulator.records[c.interval]);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(ToUTF8(panel->GetId()), "Project");
            EXPECT_EQ(ToUTF8(panel->GetCaption()), "Project onto the LFO shape");
            EXPECT_EQ(panel->GetCaptionType(), 1);
            EXPECT_EQ(panel->GetLayoutRatio().y, 0);
            // The panel is collapsed in both states; only the Open flag checked next follows the
            // switch.
            EXPECT_TRUE(panel->IsCollapsed()) << "collapsed whatever the switch";
            EXPECT_EQ(panel->HasFlag(MControlFlag::Open), on) << "switched on as the projection";
            ASSERT_EQ(panel->GetCaptionButtonCount(), 1);
            // The caption button is bound to the address of the switch itself, so clicking it
            // writes the modulator's bool directly.
            EXPECT_EQ(panel->GetCaptionButton(0)->GetBinding(), &(modulator.*c.projection));
            // Phase is appended before Interval, and the other tests index controls in that order.
            ASSERT_EQ(controls.size(), 2u) << "Phase and Interval join the window's list";
            EXPECT_EQ(ToUTF8(controls[0]->GetId()), "Phase");
            EXPECT_EQ(ToUTF8(controls[1]->GetId()), "Interval");
            // Each control automates its own record's parameter, which is how a change reaches the
            // host.
            EXPECT_EQ(GetControlAutomation(controls[0]), modulator.records[c.phase].parameter);
            EXPECT_EQ(GetControlAutomation(controls[1]), modulator.records[c.interval].parameter);
        }
    }
}

TEST_F(ModulatorPiecesTest, ProjectionGridFollowsTheEditorMode)
{
    struct Case {
        int32_t mode;
        // Label-and-value modes give two labels and two values (4). Knob mode gives two knobs,
        // which carry their own labels (2).
        int32_t children; // controls in the panel: labels and values, or knobs
        bool knobs;
    };
    // Modes 0 and 2 build labels and values, and mode 1 builds knobs. The grid stays 4 by 1 in all
    // three.
    const Case cases[] = {{0, 4, false}, {1, 2, true}, {2, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MControl& parent = NewPage(c.mode);
        MLFO& modulator = Modulator();
        MPanel* panel = CreateProjectionPanel(owner, parent, &modulator.followerProjection,
                                              modulator.records[FollowerPhase],
                                              modulator.records[FollowerIntervalSize]);
        auto* grid = dynamic_cast<MLayoutGrid*>(panel->GetLayout(0));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetColumns(), 4);
        EXPECT_EQ(grid->GetRows(), 1) << "Phase and Interval share one row";
        EXPECT_EQ(panel->GetChildCount(), c.children);
        // Only in mode 1 is the first appended control a knob.
        EXPECT_EQ(dynamic_cast<MKnob*>(controls[0]) != nullptr, c.knobs);
    }
}

TEST_F(ModulatorPiecesTest, ProjectionValuesClampResetAndShowDegrees)
{
    struct Case {
        int32_t which; // 0 phase, 1 interval
        double stored, opened;
        double reset;
        const char* resetText;
    };
    // Phase is clamped to 0 to 1, so 1.5 becomes 1.0 and -0.2 becomes 0.0; Interval is clamped to
    // at most 2.0, so 3.0 becomes 2.0 and 1.75 stays. Reset gives 0.75 for phase, shown as 270
    // (0.75 × 360), and 0.5 for interval, shown as 180.
    const Case cases[] = {{0, 1.5, 1.0, 0.75, "270"}, {0, -0.2, 0.0, 0.75, "270"},
                          {1, 3.0, 2.0, 0.5, "180"},  {1, 1.75, 1.75, 0.5, "180"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MLFO& modulator = Modulator();
        // Picks the phase or the interval record of the Random mode, whichever this case tests.
        MPluginParameterInfo& record = modulator.records[c.which == 0 ? RandomPhase : RandomIntervalSize];
        // Stored out of range before the panel is built, since clamping happens when the panel
        // opens.
        record.value = c.stored;
        MControl& parent = NewPage(2);
        CreateProjectionPanel(owner, parent, &modulator.randomProjection, modulator.records[RandomPhase],
                              modulator.records[RandomIntervalSize]);
        EXPECT_DOUBLE_EQ(record.value, c.opened) << "opening clamps and writes back";
        auto* control = dynamic_cast<MControlValue*>(controls[static_cast<size_t>(c.which)]);
        ASSERT_NE(control, nullptr);
        control->SetToDefault();
        EXPECT_DOUBLE_EQ(record.value, c.reset);
        // rfind with position 0 only checks that the display text begins with the number, so any
        // unit after it is allowed.
        EXPECT_EQ(ToUTF8(control->GetValue()->GetDisplayText()).rfind(c.resetText, 0), 0u)
            << ToUTF8(control->GetValue()->GetDisplayText());
    }
}

TEST_F(ModulatorPiecesTest, EnableGreysPhaseAndIntervalAndKeepsTheirValues)
{
    MLFO& modulator = Modulator();
    // Starts switched on, with a phase value that the disable must leave alone.
    modulator.envelopeProjection = true;
    modulator.records[EnvelopePhase].value = 0.3;
    MControl& parent = NewPage(2);
    MPanel* panel = CreateProjectionPanel(owner, parent, &modulator.envelopeProjection,
                                          modulator.records[EnvelopePhase], modulator.records[EnvelopeIntervalSize]);
    MCaptionButton* enable = panel->GetCaptionButton(0);
    EXPECT_TRUE(controls[0]->IsEnabledInTree());
    enable->Click(window.get(), false);
    // The click's effect is delivered through the event queue, so the checks come after Deliver.
    Deliver();
    EXPECT_FALSE(modulator.envelopeProjection);
    EXPECT_FALSE(controls[0]->IsEnabledInTree());
    EXPECT_FALSE(controls[1]->IsEnabledInTree());
    // The controls themselves stay enabled and are greyed only through their parent's state, which
    // is why IsEnabled and IsEnabledInTree differ.
    EXPECT_TRUE(controls[0]->IsEnabled()) << "only the panel's switched-on state changes";
    EXPECT_TRUE(panel->IsEnabledInTree()) << "the panel and its caption stay usable";
    EXPECT_DOUBLE_EQ(modulator.records[EnvelopePhase].value, 0.3);
    enable->Click(window.get(), true);
    Deliver();
    EXPECT_TRUE(modulator.envelopeProjection);
    EXPECT_TRUE(controls[1]->IsEnabledInTree());
}

TEST_F(ModulatorPiecesTest, ProjectionControlsSendTheirRecordToTheHost)
{
    MLFO& modulator = Modulator();
    // Mode 0 (labels and values) is used, so the controls are value controls.
    MControl& parent = NewPage(0);
    CreateProjectionPanel(owner, parent, &modulator.followerProjection, modulator.records[FollowerPhase],
                          modulator.records[FollowerIntervalSize]);
    const int32_t indices[] = {HostIndexOf(modulator.records[FollowerPhase]),
                               HostIndexOf(modulator.records[FollowerIntervalSize])};
    for (size_t i = 0; i < 2; ++i) {
        // A negative index means the record has no adapter, and the reporting check below would
        // mean nothing.
        ASSERT_GE(indices[i], 0);
        // Cleared for each control, so the single report seen belongs to that control.
        adapter.automation.clear();
        controls[i]->ExecuteOnChange();
        Deliver();
        // Exactly one report per change, carrying the host index of that control's own record.
        ASSERT_EQ(adapter.automation.size(), 1u);
        EXPECT_EQ(adapter.automation[0].index, indices[i]);
    }
}

TEST_F(ModulatorPiecesTest, TheProjectionCaptionStaysUntranslated)
{
    auto* dictionary = new MTranslationDictionary;
    // Maps each text to "T:" plus the text, so a translated string is easy to tell from the
    // original.
    for (const char* text : {"Project onto the LFO shape", "Enable", "Phase", "Interval"})
        dictionary->Add(MString(text), MString(), MString("T:") + MString(text));
    MInstallTranslationDictionary(dictionary);
    MLFO& modulator = Modulator();
    // Mode 1 builds knobs, whose own labels show whether value captions are translated.
    MControl& parent = NewPage(1);
    MPanel* panel = CreateProjectionPanel(owner, parent, &modulator.followerProjection,
                                          modulator.records[FollowerPhase], modulator.records[FollowerIntervalSize]);
    EXPECT_EQ(ToUTF8(panel->GetCaption()), "Project onto the LFO shape");
    // The Enable button is translated while the panel caption beside it keeps its English text.
    EXPECT_EQ(ToUTF8(panel->GetCaptionButton(0)->GetContent().GetText()), "T:Enable");
    auto* knob = dynamic_cast<MKnob*>(controls[0]);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(ToUTF8(knob->GetLabel().GetText()), "T:Phase");
    // The window goes first, and then the dictionary is released so the tests after this one see
    // untranslated text.
    window.reset();
    MReleaseTranslationDictionary();
}

// --- Follower update and the advanced window ------------------------------------------------------------

TEST_F(ModulatorPiecesTest, FollowerUpdateBringsTheDynamicsAndFreesBothLocks)
{
    // The detection needs the probe window, so a page is built first even though nothing is placed
    // on it.
    NewPage(2);
    MModulatorDetection detection(*plugin, Modulator(), window.get());
    MLFO& modulator = Modulator();
    modulator.records[FollowerAttack].value = 0.25;
    modulator.records[FollowerRelease].value = 0.5;
    modulator.records[FollowerHold].value = 0.125;
    modulator.records[FollowerRMSLength].value = 0.05;
    // Copies the four dynamics records into followerSettings; it is called directly, with no
    // control involved.
    detection.OnFollowerDynamicsChanged();
    EXPECT_DOUBLE_EQ(modulator.followerSettings.attack, 0.25);
    EXPECT_DOUBLE_EQ(modulator.followerSettings.release, 0.5);
    EXPECT_DOUBLE_EQ(modulator.followerSettings.peakHold, 0.125);
    EXPECT_DOUBLE_EQ(modulator.followerSettings.rmsLength, 0.05);
    // Another thread gets both locks at once afterwards.
    bool free = false;
    // The locks are tried from another thread after the update has returned. IsHeld is false for
    // any lock the update left taken.
    std::thread other([&] {
        MHeldLock editor(plugin->GetEditorLock(), 0);
        MHeldLock processing(plugin->GetProcessingLock(), 0);
        free = editor.IsHeld() && processing.IsHeld();
    });
    other.join();
    EXPECT_TRUE(free);
}

TEST_F(ModulatorPiecesTest, OneAdvancedWindowAtATimeAndItGoesWithTheEditor)
{
    NewPage(2);
    bool firstGone = false, secondGone = false;
    {
        MModulatorDetection detection(*plugin, Modulator(), window.get());
        detection.OnAdvancedDetectorSettings();
        MDetectorSettingsWindow* first = detection.GetAdvancedWindow();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ToUTF8(first->GetId()), "AdvancedDetectorSettings");
        EXPECT_EQ(ToUTF8(first->GetCaption()), "Advanced settings");
        // The flag is attached before the second call, so only that call can set it.
        first->SetAttachment(kDetectionTestGoneTag, new DetectionTestGoneFlag(firstGone), true);
        // A second call while a window is held replaces it and deletes the first window.
        detection.OnAdvancedDetectorSettings();
        EXPECT_TRUE(firstGone) << "the second click deletes the first window";
        MDetectorSettingsWindow* second = detection.GetAdvancedWindow();
        ASSERT_NE(second, nullptr);
        second->SetAttachment(kDetectionTestGoneTag, new DetectionTestGoneFlag(secondGone), true);

        // A change in the window reaches the running detector.
        Modulator().records[FollowerAttack].value = 0.75;
        second->ExecuteOnChange();
        EXPECT_DOUBLE_EQ(Modulator().followerSettings.attack, 0.75);
        EXPECT_FALSE(secondGone);
    }
    // The detection has gone at the end of the block, and it took the held window with it.
    EXPECT_TRUE(secondGone) << "closing the editor deletes the held window";
}

TEST_F(ModulatorPiecesTest, AdvancedWindowEditsTheDetectorInPlace)
{
    NewPage(2);
    MModulatorDetection detection(*plugin, Modulator(), window.get());
    detection.OnAdvancedDetectorSettings();
    MDetectorSettingsWindow* advanced = detection.GetAdvancedWindow();
    ASSERT_NE(advanced, nullptr);
    MLFO& modulator = Modulator();
    struct Case {
        const char* id;
        bool* setting;
    };
    // SpectralSmoothing is the box bound to sideChain.threePhase; the test follows these pairings
    // as they stand.
    const Case cases[] = {{"TrueRMS", &modulator.followerSettings.trueRMS},
                          {"TrueHold", &modulator.followerSettings.trueHold},
                          {"PsychoAcoustic", &modulator.sideChain.psychoAcoustic},
                          {"SpectralSmoothing", &modulator.sideChain.threePhase}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* box = dynamic_cast<MCheckBox*>(testrune::FindControl(*advanced, c.id));
        ASSERT_NE(box, nullptr);
        const bool before = *c.setting;
        // The attack record gets 0.125 or 0.25 depending on the setting's state, and the follower
        // update is expected to copy it after the toggle.
        modulator.records[FollowerAttack].value = before ? 0.125 : 0.25;
        box->Toggle();
        // The toggle's change is handled through the event queue, so the checks come after
        // Deliver.
        Deliver();
        EXPECT_EQ(*c.setting, !before);
        EXPECT_DOUBLE_EQ(modulator.followerSettings.attack, before ? 0.125 : 0.25) << "the update ran";
    }
    MControl* equalizer = testrune::FindControl(*advanced, "SideChainEqualizer");
    ASSERT_NE(equalizer, nullptr);
    const bool was = modulator.sideChain.eqEnabled;
    // The equaliser panel's caption button writes eqEnabled as soon as it is clicked; no Deliver
    // is needed before the check.
    equalizer->GetCaptionButton(0)->Click(advanced, !was);
    EXPECT_EQ(modulator.sideChain.eqEnabled, !was);
    EXPECT_NE(testrune::FindControl(*advanced, "AttackShape"), nullptr);
    EXPECT_NE(testrune::FindControl(*advanced, "ReleaseShape"), nullptr);
}

TEST_F(ModulatorPiecesTest, AdvancedWindowHoldsTheCustomShapesAndTheSideChainEqualizer)
{
    NewPage(2);
    MLFO& modulator = Modulator();
    // Starts with the equaliser off, so its editor begins greyed.
    modulator.sideChain.eqEnabled = false;
    MModulatorDetection detection(*plugin, modulator, window.get());
    detection.OnAdvancedDetectorSettings();
    MDetectorSettingsWindow* advanced = detection.GetAdvancedWindow();
    ASSERT_NE(advanced, nullptr);
    EXPECT_NE(ToUTF8(advanced->GetHelp()).find("<name>Advanced settings</name> contains more esoteric"),
              std::string::npos);
    EXPECT_NE(dynamic_cast<MControlValue*>(testrune::FindControl(*advanced, "AttackMode")), nullptr);
    EXPECT_NE(dynamic_cast<MControlValue*>(testrune::FindControl(*advanced, "ReleaseMode")), nullptr);

    // The two custom shapes, 200 x 200, edit the detector's own shapes and
    // their edits reach the running detector.
    struct Shape {
        const char* id;
        const char* caption;
        MEnvelope* envelope;
    };
    const Shape shapes[] = {{"AttackShape", "Custom attack shape", &modulator.followerProcessor.attackShape},
                            {"ReleaseShape", "Custom release shape", &modulator.followerProcessor.releaseShape}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.id);
        auto* editor = dynamic_cast<MEnvelopeEditorControl*>(testrune::FindControl(*advanced, shape.id));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(ToUTF8(editor->GetCaption()), shape.caption);
        // Pointer equality: the editor works on the detector's own envelope, not on a copy.
        EXPECT_EQ(editor->GetGraph().GetEnvelope(), shape.envelope);
        ASSERT_NE(editor->GetGraphEditor(), nullptr);
        EXPECT_EQ(editor->GetGraphEditor()->GetMinimalClientSize().x, 200);
        EXPECT_EQ(editor->GetGraphEditor()->GetMinimalClientSize().y, 200);
        // Uses the id's first letter to pick a different attack value per shape: AttackShape gives
        // 0.375 and ReleaseShape gives 0.5.
        modulator.records[FollowerAttack].value = shape.id[0] == 'A' ? 0.375 : 0.5;
        // Fires the editor's change event the way an edit would, and expects the follower update
        // to run from it.
        editor->OnChange.Fire(MOnNotifyParams(nullptr, editor));
        Deliver();
        EXPECT_DOUBLE_EQ(modulator.followerSettings.attack, shape.id[0] == 'A' ? 0.375 : 0.5);
    }

    // The equaliser's editor, greyed while the equaliser is off.
    MControl* panel = testrune::FindControl(*advanced, "SideChainEqualizer");
    ASSERT_NE(panel, nullptr);
    MControl* equalizer = advanced->GetEqualizerEditor();
    ASSERT_NE(equalizer, nullptr);
    EXPECT_EQ(ToUTF8(equalizer->GetId()), "EqEditor");
    EXPECT_EQ(equalizer->GetParent(), panel);
    EXPECT_EQ(equalizer->GetMinimalClientSize().x, 300);
    EXPECT_EQ(equalizer->GetMinimalClientSize().y, 300);
    // The modulator's equaliser keeps a pointer to this window's editor.
    EXPECT_EQ(modulator.sideChain.equalizer.editor, equalizer);
    MCaptionButton* enable = panel->GetCaptionButton(0);
    ASSERT_NE(enable, nullptr);
    EXPECT_NE(ToUTF8(enable->GetHelp()).find("enables or disables the side-chain equalizer"), std::string::npos);
    EXPECT_FALSE(equalizer->IsEnabledInTree());
    enable->Click(advanced, true);
    EXPECT_TRUE(modulator.sideChain.eqEnabled);
    EXPECT_TRUE(equalizer->IsEnabledInTree());
    enable->Click(advanced, false);
    EXPECT_FALSE(equalizer->IsEnabledInTree());
    // The enable button greys only the editor inside; the panel stays enabled so it can be
    // switched back on.
    EXPECT_TRUE(panel->IsEnabled()) << "the panel and its switch stay usable";

    // The equaliser forgets the editor that goes with the window.
    detection.OnAdvancedDetectorSettings();
    EXPECT_NE(modulator.sideChain.equalizer.editor, equalizer);
    EXPECT_EQ(modulator.sideChain.equalizer.editor, detection.GetAdvancedWindow()->GetEqualizerEditor());
}

// --- The side-chain check box on the test plug-in ---------------------------------------------------------

class SideChainBoxTest : public ::testing::Test {
protected:
    // gui is declared before session, so it is built before the session and destroyed after it.
    gui_test::TestWindows gui;
    testrune::EditorSession session;
};

TEST_F(SideChainBoxTest, OnlyAPlugInWithASideChainInputHasTheBox)
{
    struct Case {
        bool effectSideChain;
        int modulators;
        bool box;
    };
    // Modulators bring a side chain of their own; only a plug-in without
    // any (its modulator made apart) has none.
    const Case cases[] = {{true, 1, true}, {false, 1, true}, {false, 0, false}};
    for (const Case& c : cases) {
        // Shown as 0/1 and a count, so a failing case can be told apart.
        SCOPED_TRACE(std::to_string(c.effectSideChain) + " " + std::to_string(c.modulators));
        testrune::Configuration configuration;
        configuration.sideChain = c.effectSideChain;
        configuration.modulators = c.modulators;
        ASSERT_TRUE(session.Open(configuration));
        auto* engine = dynamic_cast<MModulationEngineImpl*>(session.plugin->GetModulationEngine());
        ASSERT_NE(engine, nullptr);
        // With no modulators the engine has none to offer, so an MLFO is built apart here and
        // owned by this loop iteration.
        std::unique_ptr<MLFO> apart = c.modulators == 0 ? std::make_unique<MLFO>(*session.plugin) : nullptr;
        MLFO& modulator = apart ? *apart : *engine->modulators[0];
        // Switched on before the box is built, so the box's initial state of 1 can be checked.
        modulator.records[LFOSideChain].onOff.value = 1;
        MWindow probe(nullptr, MString("Probe"), MString("Probe"), 1);
        auto* page = new MPanel(&probe, MString("Page"), false);
        MCheckBox* box = AddSideChainCheckBox(*session.plugin, modulator, *page);
        EXPECT_EQ(box != nullptr, c.box);
        // Building the box, or failing to, never changes the flag.
        EXPECT_EQ(modulator.records[LFOSideChain].onOff.value, 1) << "the flag keeps its value";
        if (box) {
            EXPECT_EQ(ToUTF8(box->GetId()), "SideChain");
            EXPECT_EQ(box->GetState(), 1);
            EXPECT_EQ(GetControlAutomation(box), nullptr) << "the box sends nothing to the host";
            box->Toggle();
            // The toggle writes straight to the record, turning the flag from 1 to 0.
            EXPECT_EQ(modulator.records[LFOSideChain].onOff.value, 0);
        } else {
            // When there is no box, the function adds no layout to the page either.
            EXPECT_EQ(page->GetLayoutCount(), 0) << "no layout either";
        }
        // The session is closed in each case so the next Open starts from a fresh plug-in.
        session.Close();
    }
}

}  // namespace
