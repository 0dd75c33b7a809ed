// The Follower, Envelope, Random and Pitch pages in the real modulator
// editor window: their grids in the three editor modes, the values clamped
// and written back when the window opens, the reset values, the enabling
// cases, the follower update, the host reports and the pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "modulation/MLFO.h"
#include "modulation/editors/MDetectorSettings.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MModulatorPages.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/testplugin/TestruneEditor.h"
#include "values/MStorable.h"

namespace {

// The first control with the id under root, depth first.
MControl* PagesTestFind(MControl* root, const char* id)
{
    // Returns null for a null root, so a lookup on a panel that was not found fails the assertion
    // that follows instead of dereferencing null.
    return root ? testrune::FindControl(*root, id) : nullptr;
}

// The grids of a control, in the order they were made: columns and rows.
std::vector<std::pair<int32_t, int32_t>> PagesTestGrids(MControl* control)
{
    std::vector<std::pair<int32_t, int32_t>> grids;
    // Keeps only the MLayoutGrid layouts, in creation order, so pages with several grids can be
    // compared as a whole list.
    for (int32_t i = 0; i < control->GetLayoutCount(); ++i)
        if (auto* grid = dynamic_cast<MLayoutGrid*>(control->GetLayout(i)))
            grids.push_back({grid->GetColumns(), grid->GetRows()});
    return grids;
}

// Sets a flag when the control it is attached to goes.
class PagesTestGoneFlag : public MObject {
public:
    // Keeps a reference to the caller's bool, which must outlive the window the flag is attached
    // to.
    explicit PagesTestGoneFlag(bool& gone) : fGone(gone) {}
    // Setting the bool on destruction lets the test see the window go without touching it
    // afterwards.
    ~PagesTestGoneFlag() override { fGone = true; }

private:
    bool& fGone;
};

// Runs the real MLFOEditor, so the pages come from the installed page makers.
class ModulatorPagesTest : public modulation_editor_test::PluginWindowTest<MLFOEditor> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = 1;
        return configuration;
    }
    void SetUp() override
    {
        // The base setup runs first; the modulator pages are installed after it.
        PluginWindowTest::SetUp();
        MInstallModulatorPages();
    }
    void TearDown() override
    {
        // After the base teardown, the page makers for modes 1 to kModes-1 are reset to null so no
        // later test inherits them.
        PluginWindowTest::TearDown();
        for (int32_t mode = 1; mode < MLFOEditor::kModes; ++mode)
            MSetLFOEditorPageMaker(mode, nullptr);
    }
    MLFO& Modulator() { return *EngineOf(*plugin).modulators[0]; }
    MLFOEditor& Open(int32_t editorMode = 2)
    {
        // The old editor is destroyed before the editor mode changes and a new one is built, so
        // the two never exist at once.
        window.reset();
        // The editor mode is global, and the pages read it when they are built, so it must be set
        // before the editor is made.
        MWindows::SetEditorMode(editorMode);
        window = std::make_unique<MLFOEditor>(0, Modulator(), *plugin);
        return *window;
    }
    MControl* Page(int32_t mode) { return window->GetModePage(mode); }
    MControl* Find(int32_t mode, const char* id) { return PagesTestFind(Page(mode), id); }
    // A panel of the page (a direct child: two controls of the Follower
    // page are named "Advanced").
    MControl* Panel(int32_t mode, const char* id)
    {
        MControl* page = Page(mode);
        for (int32_t i = 0; i < page->GetChildCount(); ++i)
            if (ToUTF8(page->GetChild(i)->GetId()) == id)
                return page->GetChild(i);
        return nullptr;
    }
    MControlValue* ValueControl(int32_t mode, const char* id)
    {
        // Null when the control is missing or is not a value control.
        return dynamic_cast<MControlValue*>(Find(mode, id));
    }
    bool Listed(MControl* control)
    {
        // A linear search of the window's value-control list, the same list that Actualise
        // re-reads.
        for (MControl* listed : window->GetValueControls())
            if (listed == control)
                return true;
        return false;
    }
};

// --- Grids in the three editor modes -----------------------------------------------------------------------

TEST_F(ModulatorPagesTest, GridsFollowTheEditorMode)
{
    using Grids = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t editorMode;
        // Each entry lists the (columns, rows) of every grid in creation order; for example, the
        // Envelope page in mode 1 has two grids, 2 by 2 and then 6 by 2.
        Grids follower, dynamics, bandPass, envelope, random, pitch, shift, tuner, detector;
    };
    const Case cases[] = {
        {0, {{4, 2}}, {{2, 4}}, {{4, 2}}, {{4, 5}}, {{4, 2}}, {{4, 2}}, {{2, 3}}, {{4, 1}}, {{4, 3}}},
        {1, {{6, 1}}, {{4, 2}}, {{6, 1}}, {{2, 2}, {6, 2}}, {{4, 2}}, {{6, 1}}, {{6, 1}}, {{4, 1}}, {{4, 3}}},
        {2, {{4, 2}}, {{4, 2}}, {{6, 1}}, {{4, 5}}, {{4, 2}}, {{4, 2}}, {{6, 1}}, {{4, 1}}, {{4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editorMode);
        Open(c.editorMode);
        // The page for LFOModeEnvelope has the id Follower, and LFOModeMIDIEnvelope has the id
        // Envelope, as the next test checks.
        EXPECT_EQ(PagesTestGrids(Page(LFOModeEnvelope)), c.follower);
        EXPECT_EQ(PagesTestGrids(Panel(LFOModeEnvelope, "Dynamics")), c.dynamics);
        EXPECT_EQ(PagesTestGrids(Panel(LFOModeEnvelope, "BandPass")), c.bandPass);
        EXPECT_EQ(PagesTestGrids(Page(LFOModeMIDIEnvelope)), c.envelope);
        EXPECT_EQ(PagesTestGrids(Page(LFOModeRandom)), c.random);
        EXPECT_EQ(PagesTestGrids(Page(LFOModePitch)), c.pitch);
        EXPECT_EQ(PagesTestGrids(Panel(LFOModePitch, "Shift")), c.shift);
        EXPECT_EQ(PagesTestGrids(Panel(LFOModePitch, "Auto-tune")), c.tuner);
        EXPECT_EQ(PagesTestGrids(Panel(LFOModePitch, "Detector")), c.detector);
        // The follower's Threshold is a value button in "Buttons", else a slider.
        MControl* threshold = Find(LFOModeEnvelope, "Threshold");
        ASSERT_NE(threshold, nullptr);
        // Threshold is a tracker in modes 0 and 1 but not in mode 2.
        EXPECT_EQ(dynamic_cast<MTracker*>(threshold) != nullptr, c.editorMode != 2);
        // Random's Speed is a knob only in mode 1.
        EXPECT_EQ(dynamic_cast<MKnob*>(Find(LFOModeRandom, "Speed")) != nullptr, c.editorMode == 1);
    }
}

TEST_F(ModulatorPagesTest, PagesAreTheModeTabsWithTheirPanels)
{
    MLFOEditor& editor = Open();
    // Indexed by mode. Entry 0 is never read, because the loop starts at 1.
    const char* ids[] = {"Normal", "Follower", "Envelope", "Random", "Pitch"};
    for (int32_t mode = 1; mode < MLFOEditor::kModes; ++mode)
        EXPECT_EQ(ToUTF8(editor.GetModePage(mode)->GetId()), ids[mode]);
    auto* advanced = dynamic_cast<MPanel*>(Panel(LFOModeEnvelope, "Advanced"));
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(advanced->IsCollapsed());
    EXPECT_TRUE(dynamic_cast<MButton*>(PagesTestFind(Panel(LFOModeEnvelope, "Dynamics"), "Advanced")) != nullptr);
    EXPECT_TRUE(Panel(LFOModePitch, "Detector")->IsCollapsed());
    // Modes 1 to 3 are Follower, Envelope and Random, the three pages with a projection panel.
    for (int32_t mode : {1, 2, 3}) {
        MControl* project = Find(mode, "Project");
        ASSERT_NE(project, nullptr) << mode;
        EXPECT_TRUE(project->IsCollapsed());
    }
    EXPECT_EQ(Find(LFOModePitch, "Project"), nullptr) << "no projection for the pitch";
    EXPECT_NE(Find(LFOModeMIDIEnvelope, "Envelope.ADSR"), nullptr);
    EXPECT_EQ(ToUTF8(Find(LFOModeRandom, "SyncToLFO")->GetId()), "SyncToLFO");
}

// --- Opening clamps and writes back; reset values ------------------------------------------------------------

TEST_F(ModulatorPagesTest, OpeningClampsAndWritesBack)
{
    struct Case {
        const char* what;
        std::function<void(MLFO&)> store;
        std::function<double(MLFO&)> read;
        double opened;
    };
    // Each case stores one value outside its range and expects the clamped value after opening:
    // octaves 12 becomes 10, envelope mode 7 becomes 1, and RMS length 0.5 becomes 0.1.
    const Case cases[] = {
        {"octaves 12", [](MLFO& m) { m.records[PitchShiftOctaves].integer.value = 12; },
         [](MLFO& m) { return double(m.records[PitchShiftOctaves].integer.value); }, 10},
        {"maximum frequency 5", [](MLFO& m) { m.records[PitchMaxFrequency].value = 5; },
         [](MLFO& m) { return m.records[PitchMaxFrequency].value; }, 4.301029995663981},
        {"envelope mode 7", [](MLFO& m) { m.envelopeSource = 7; }, [](MLFO& m) { return double(m.envelopeSource); },
         1},
        {"envelope mode -3", [](MLFO& m) { m.envelopeSource = uint32_t(-3); },
         [](MLFO& m) { return double(int32_t(m.envelopeSource)); }, 0},
        {"random mode 5", [](MLFO& m) { m.randomMode = 5; }, [](MLFO& m) { return double(m.randomMode); }, 1},
        {"RMS length 0.5", [](MLFO& m) { m.records[FollowerRMSLength].value = 0.5; },
         [](MLFO& m) { return m.records[FollowerRMSLength].value; }, 0.1},
        {"speed 12", [](MLFO& m) { m.records[RandomSpeed].value = 12; },
         [](MLFO& m) { return m.records[RandomSpeed].value; }, 10},
        {"follower mode 9", [](MLFO& m) { m.followerMode = 9; }, [](MLFO& m) { return double(m.followerMode); }, 3},
        {"action on 8", [](MLFO& m) { m.actionOn = 8; }, [](MLFO& m) { return double(m.actionOn); }, 5},
        {"action off -1", [](MLFO& m) { m.actionOff = uint32_t(-1); },
         [](MLFO& m) { return double(int32_t(m.actionOff)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defaults first, so only the one field in each case is out of range.
        Modulator().SetDefaults();
        c.store(Modulator());
        // Opening the window is what clamps and writes the values back to the model.
        Open();
        EXPECT_DOUBLE_EQ(c.read(Modulator()), c.opened);
    }
}

TEST_F(ModulatorPagesTest, ResetGivesTheDefaults)
{
    struct Case {
        int32_t mode;
        const char* panel; // null: the page
        const char* id;
        MLFORecord record;
        double reset;
    };
    const Case cases[] = {
        {LFOModeMIDIEnvelope, nullptr, "Threshold On", EnvelopeThresholdOn, 0.1778279410038923},
        {LFOModeMIDIEnvelope, nullptr, "Threshold Off", EnvelopeThresholdOff, 0.05623413251903491},
        {LFOModeEnvelope, "Dynamics", "RMSLength", FollowerRMSLength, 0.01},
        {LFOModeEnvelope, "Project", "Phase", FollowerPhase, 0.75},
        {LFOModeRandom, "Project", "Interval", RandomIntervalSize, 0.5},
        {LFOModePitch, nullptr, "MinFrequency", PitchMinFrequency, 1.3010299956639813},
        {LFOModePitch, nullptr, "MaxFrequency", PitchMaxFrequency, 4.301029995663981},
        {LFOModePitch, "Detector", "MinFrequencyRec", PitchMinRecognizedFrequency, 1.6989700043360187},
        {LFOModePitch, "Detector", "MaxFrequencyRec", PitchMaxRecognizedFrequency, 3.3010299956639813},
        {LFOModePitch, "Detector", "Stabilization", PitchStabilization, 0.01},
        {LFOModePitch, "Detector", "Speed", PitchSpeed, 0.75},
        {LFOModePitch, "Detector", "Accuracy", PitchDetectionAccuracy, 0.8},
        {LFOModePitch, "Detector", "Threshold", PitchThreshold, 0.1},
        {LFOModePitch, "Auto-tune", "Speed", PitchAutoTuneSpeed, 0.5},
        {LFOModeRandom, nullptr, "Smoothness", RandomSmoothness, 1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MControl* parent = c.panel ? Panel(c.mode, c.panel) : Page(c.mode);
        ASSERT_NE(parent, nullptr);
        auto* control = dynamic_cast<MControlValue*>(PagesTestFind(parent, c.id));
        ASSERT_NE(control, nullptr);
        // 0.3 is not one of the reset values listed, so a reset that did nothing would fail.
        Modulator().records[c.record].value = 0.3;
        control->SetToDefault();
        // The tolerance allows rounding differences in the computed defaults.
        EXPECT_NEAR(Modulator().records[c.record].value, c.reset, 1e-12);
        EXPECT_TRUE(Listed(control)) << "re-read by the window's Actualise";
    }
}

// --- The faults: selectors and switchers follow the model ----------------------------------------------------

TEST_F(ModulatorPagesTest, ModeAndActionControlsFollowAReload)
{
    MLFOEditor& editor = Open();
    auto* mode = dynamic_cast<MSelector*>(Find(LFOModeMIDIEnvelope, "Mode"));
    ASSERT_NE(mode, nullptr);
    // The model starts with envelopeSource 1, shown as selection 1.
    EXPECT_EQ(mode->GetSelection(), 1) << "Audio";
    // A preset, a paste or an undo changes the model behind the window.
    Modulator().envelopeSource = 0;
    Modulator().actionOn = 2;
    Modulator().randomMode = 1;
    Modulator().followerMode = 0;
    // The model changed without any control event, so only Actualise can bring the selector up to
    // date.
    editor.Actualise();
    EXPECT_EQ(mode->GetSelection(), 0);
    for (auto [page, id] : {std::pair{LFOModeMIDIEnvelope, "ActionOn"}, std::pair{LFOModeMIDIEnvelope, "ActionOff"},
                            std::pair{LFOModeRandom, "Mode"}, std::pair{LFOModeEnvelope, "Mode"}}) {
        MControl* control = Find(page, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(Listed(control)) << id;
    }
    // actionOn was set to 2, and its value control shows that as "Start forced".
    EXPECT_EQ(ToUTF8(ValueControl(LFOModeMIDIEnvelope, "ActionOn")->GetValue()->GetDisplayText()), "Start forced");
}

// --- Enabling -------------------------------------------------------------------------------------------------

TEST_F(ModulatorPagesTest, AudioAndMIDISwitchTheThresholds)
{
    struct Case {
        int32_t selection;
        bool enabled;
    };
    // Off, on and off again, so both switching on and switching back off are checked.
    const Case cases[] = {{0, false}, {1, true}, {0, false}};
    Open();
    auto* mode = dynamic_cast<MSelector*>(Find(LFOModeMIDIEnvelope, "Mode"));
    ASSERT_NE(mode, nullptr);
    for (const Case& c : cases) {
        // The model is set first; ExecuteOnChange then runs the selector's handler, which enables
        // or disables the thresholds.
        Modulator().envelopeSource = static_cast<uint32_t>(c.selection);
        mode->ExecuteOnChange();
        Deliver();
        for (const char* id : {"Threshold On", "Threshold Off", "RMSLength"})
            EXPECT_EQ(Find(LFOModeMIDIEnvelope, id)->IsEnabled(), c.enabled) << id << " " << c.selection;
    }
}

TEST_F(ModulatorPagesTest, EnableButtonsGreyTheirPanelsAndActualiseRestoresThem)
{
    MLFOEditor& editor = Open();
    struct Case {
        int32_t mode;
        const char* panel;
        const char* control;
        bool* flag;
    };
    MLFO& lfo = Modulator();
    // Three projection panels and the pitch Auto-tune panel, each paired with a control inside it
    // and the bool its Enable button writes.
    const Case cases[] = {{LFOModeEnvelope, "Project", "Phase", &lfo.followerProjection},
                          {LFOModeMIDIEnvelope, "Project", "Interval", &lfo.envelopeProjection},
                          {LFOModeRandom, "Project", "Phase", &lfo.randomProjection},
                          {LFOModePitch, "Auto-tune", "Depth", &lfo.autoTuneEnable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        MControl* panel = Panel(c.mode, c.panel);
        ASSERT_NE(panel, nullptr);
        MControl* inner = PagesTestFind(panel, c.control);
        ASSERT_NE(inner, nullptr);
        MCaptionButton* enable = panel->GetCaptionButton(0);
        enable->Click(&editor, true);
        EXPECT_TRUE(*c.flag);
        EXPECT_TRUE(inner->IsEnabledInTree());
        enable->Click(&editor, false);
        EXPECT_FALSE(*c.flag);
        EXPECT_FALSE(inner->IsEnabledInTree());
        // A reload switches it on behind the window: Actualise shows it.
        *c.flag = true;
        editor.Actualise();
        EXPECT_TRUE(inner->IsEnabledInTree());
    }
}

TEST_F(ModulatorPagesTest, OnlyTheFourDynamicsRunTheFollowerUpdate)
{
    struct Case {
        const char* panel;
        const char* id;
        bool updates;
    };
    const Case cases[] = {{"Dynamics", "Attack", true},    {"Dynamics", "Release", true},
                          {"Dynamics", "PeakHold", true},  {"Dynamics", "RMSLength", true},
                          {nullptr, "LFOAmount", false},   {nullptr, "LevelMin", false},
                          {"BandPass", "Minimum", false},  {"BandPass", "Q", false},
                          {"Advanced", "Threshold", false}, {"Advanced", "Mode", false},
                          {"Advanced", "Maximize", false}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MControl* parent = c.panel ? Panel(LFOModeEnvelope, c.panel) : Page(LFOModeEnvelope);
        MControl* control = PagesTestFind(parent, c.id);
        ASSERT_NE(control, nullptr);
        // A value of -1 marks followerSettings.attack as untouched, so an update is seen when it
        // equals the record's 0.2.
        Modulator().followerSettings.attack = -1;
        Modulator().records[FollowerAttack].value = 0.2;
        control->ExecuteOnChange();
        Deliver();
        // Only Attack, Release, PeakHold and RMSLength copy the records in; every other control
        // leaves the marker at -1.
        EXPECT_EQ(Modulator().followerSettings.attack == 0.2, c.updates);
    }
}

TEST_F(ModulatorPagesTest, TheHostSeesBoundControlsOnly)
{
    struct Case {
        int32_t mode;
        const char* panel;
        const char* id;
        bool reported;
    };
    // Controls bound to a record report to the host. Selectors, action controls, the check box and
    // the Advanced panel's controls do not.
    const Case cases[] = {
        {LFOModeEnvelope, nullptr, "LFOAmount", true},       {LFOModeEnvelope, "Dynamics", "Attack", true},
        {LFOModeEnvelope, "BandPass", "Q", true},            {LFOModeEnvelope, "Advanced", "Threshold", false},
        {LFOModeEnvelope, "Advanced", "Mode", false},        {LFOModeEnvelope, "Advanced", "Maximize", false},
        {LFOModeMIDIEnvelope, nullptr, "Threshold On", true}, {LFOModeMIDIEnvelope, nullptr, "Mode", false},
        {LFOModeMIDIEnvelope, nullptr, "ActionOn", false},   {LFOModeRandom, nullptr, "SyncToLFO", false},
        {LFOModeRandom, nullptr, "Mode", false},             {LFOModeRandom, nullptr, "Speed", true},
        {LFOModePitch, "Shift", "Octaves", true},            {LFOModePitch, "Detector", "Threshold", true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MControl* parent = c.panel ? Panel(c.mode, c.panel) : Page(c.mode);
        MControl* control = PagesTestFind(parent, c.id);
        ASSERT_NE(control, nullptr);
        // Cleared for each control, so a report can only come from that control's change.
        adapter.automation.clear();
        control->ExecuteOnChange();
        Deliver();
        EXPECT_EQ(!adapter.automation.empty(), c.reported);
    }
}

TEST_F(ModulatorPagesTest, AdvancedDetectorSettingsTwiceLeavesOneWindow)
{
    MLFOEditor& editor = Open();
    auto* button = dynamic_cast<MButton*>(PagesTestFind(Panel(LFOModeEnvelope, "Dynamics"), "Advanced"));
    ASSERT_NE(button, nullptr);
    // The Advanced button works through this detection object, which holds the one advanced
    // window.
    MModulatorDetection* detection = GetFollowerDetection(editor);
    ASSERT_NE(detection, nullptr);
    // Clicking the button, followed by Deliver, opens the window through the event queue.
    button->Click(0, 0);
    Deliver();
    MDetectorSettingsWindow* first = detection->GetAdvancedWindow();
    ASSERT_NE(first, nullptr);
    bool firstGone = false, secondGone = false;
    // Each window gets its own tag and its own flag, so the two deletions are seen separately.
    first->SetAttachment(0x31746e47, new PagesTestGoneFlag(firstGone), true);
    button->Click(0, 0);
    Deliver();
    EXPECT_TRUE(firstGone) << "the second click deletes the first window";
    MDetectorSettingsWindow* second = detection->GetAdvancedWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ToUTF8(second->GetId()), "AdvancedDetectorSettings");
    second->SetAttachment(0x32746e47, new PagesTestGoneFlag(secondGone), true);
    // Destroying the editor must also delete the advanced window that the detection holds.
    window.reset(); // the editor takes its page, the detection and the window with it
    EXPECT_TRUE(secondGone) << "closing the editor deletes the advanced window";
}

TEST_F(ModulatorPagesTest, HelpTextsNameTheModulatorAndTheRandomModesAsTheyWork)
{
    MLFOEditor& editor = Open();
    struct Case {
        MControl* control;
        std::vector<const char*> says;
        std::vector<const char*> not_says;
    };
    // Each case lists phrases the help must contain and phrases it must not contain, checked by
    // substring search.
    const Case cases[] = {
        {PagesTestFind(editor.GetParametersPanel(), "add"),
         {"right clicking the modulator button"},
         {"multiparameter"}},
        {editor.GetTargets().GetParameterButton(), {"target parameter being modulated."}, {"controlled"}},
        {Find(LFOModeRandom, "Mode"),
         {"<value>Smooth</value>", "0% joins the random values by straight lines", "<value>Steps</value>",
          "<reference>Smoothness</reference> can quantise the steps: 100% turns the quantisation off",
          "(3% gives the three values 0%, 50% and 100%), never fewer than 2",
          "jump between the minimum and the maximum of all its targets"},
         {"glides", "pace of"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.control, nullptr);
        const std::string help = ToUTF8(c.control->GetHelp());
        for (const char* text : c.says)
            EXPECT_NE(help.find(text), std::string::npos) << text << " in " << help;
        for (const char* text : c.not_says)
            EXPECT_EQ(help.find(text), std::string::npos) << text << " in " << help;
    }
}

TEST_F(ModulatorPagesTest, CaptionsKeptAsTheyStandUnderADictionary)
{
    auto* dictionary = new MTranslationDictionary;
    // Every caption is mapped to "T:" plus the text, so any caption that was translated would show
    // the prefix.
    for (const char* text : {"Dynamics", "Bandpass", "Advanced", "Shift", "Auto-tune", "Detector",
                             "Project onto the LFO shape", "Synchronize to LFO", "LFO modulation", "Enable"})
        dictionary->Add(MString(text), MString(), MString("T:") + MString(text));
    MInstallTranslationDictionary(dictionary);
    Open();
    struct Case {
        int32_t mode;
        const char* panel;
        const char* caption;
    };
    // Panel captions keep their English text even though the dictionary has entries for them.
    const Case kept[] = {{LFOModeEnvelope, "Dynamics", "Dynamics"},   {LFOModeEnvelope, "BandPass", "Bandpass"},
                         {LFOModeEnvelope, "Advanced", "Advanced"},   {LFOModePitch, "Shift", "Shift"},
                         {LFOModePitch, "Auto-tune", "Auto-tune"},    {LFOModePitch, "Detector", "Detector"},
                         {LFOModeRandom, "Project", "Project onto the LFO shape"}};
    for (const Case& c : kept)
        EXPECT_EQ(ToUTF8(Panel(c.mode, c.panel)->GetCaption()), c.caption);
    auto* sync = dynamic_cast<MControlContent*>(Find(LFOModeRandom, "SyncToLFO"));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(ToUTF8(sync->GetContent().GetText()), "Synchronize to LFO");
    auto* label = dynamic_cast<MControlContent*>(Find(LFOModeRandom, "LFOAmountLabel"));
    ASSERT_NE(label, nullptr);
    // Value captions, unlike panel captions, go through the dictionary.
    EXPECT_EQ(ToUTF8(label->GetContent().GetText()), "T:LFO modulation") << "the value captions are translated";
    EXPECT_EQ(ToUTF8(Panel(LFOModePitch, "Auto-tune")->GetCaptionButton(0)->GetContent().GetText()), "T:Enable");
    // The window is dropped before the dictionary is released, and the release leaves later tests
    // untranslated.
    window.reset();
    MReleaseTranslationDictionary();
}

// --- Pictures --------------------------------------------------------------------------------------------------

TEST_F(ModulatorPagesTest, GoldenPicturesOfEveryPageInTheThreeModes)
{
    // Indexed by editor mode: 0 sliders, 1 knobs, 2 buttons.
    const char* modes[] = {"sliders", "knobs", "buttons"};
    // Indexed by page mode; entry 0 is never used because the loop starts at 1.
    const char* pages[] = {"", "follower", "envelope", "random", "pitch"};
    for (int32_t editorMode = 0; editorMode < 3; ++editorMode) {
        for (int32_t mode = 1; mode < MLFOEditor::kModes; ++mode) {
            // For example, mode 1 in editor mode 1 gives "lfo_page_follower_knobs". That makes
            // twelve pictures, four pages in three modes.
            const std::string name = std::string("lfo_page_") + pages[mode] + "_" + modes[editorMode];
            SCOPED_TRACE(name);
            Modulator().SetDefaults();
            // Setting the model's mode makes the editor open on the page being pictured.
            Modulator().mode = static_cast<uint32_t>(mode);
            MLFOEditor& editor = Open(editorMode);
            // The window is prepared, shown, sent its events and given a timer tick before the
            // shot is taken.
            editor.PrepareWindowForDisplay();
            gui->system.Show(&editor);
            Deliver();
            gui->windows.OnTimer();
            MBitmap shot;
            ASSERT_TRUE(gui->system.GetScreenShot(&editor, shot));
            gui_test::ExpectMatchesGolden(shot, name.c_str());
            // Each picture uses a new editor, so no state carries over from one shot to the next.
            window.reset();
        }
    }
}

}  // namespace
