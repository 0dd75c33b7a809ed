/*
 * Builds the Follower, Envelope, Random and Pitch pages of the modulator editor and installs their
 * makers. Each maker adds its page as the next tab of the window's mode container. It then drives
 * one MPageBuilder over the page, switching the builder between the page and the panels it adds;
 * every panel gets a new top band and gaps space the bands. Rows bind to the modulator's records
 * and fields, so edits land in place. The makers hand the window what its Actualise needs:
 * enumeration controls for the value list, projection panels, the auto-tune panel, the envelope's
 * level controls and the ADSR editor. The Follower page also owns a detection object, which
 * GetFollowerDetection finds again by tag.
 */
#include "modulation/editors/MModulatorPages.h"

#include <algorithm>

#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/MControlBuilders.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "gui/graphs/MADSREditor.h"
#include "modulation/MLFO.h"
#include "modulation/editors/MDetectorSettings.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MProjectionPanel.h"
#include "values/MGUIEnumerations.h"
#include "values/MModulationEnumerations.h"
#include "values/MValueEnum.h"

namespace {

// "Dtct": the Follower page keeps its detection under this tag and deletes
// it with itself.
constexpr uint32_t kModulatorPagesDetectionTag = 'D' | ('t' << 8) | ('c' << 16) | (uint32_t('t') << 24);

// An enumerated field of the modulator (stored unsigned) as the int an
// enumeration value edits in place.
template <class Enumeration>
MValueEnum<Enumeration>* ModulatorPagesEnum(uint32_t& field)
{
    // Treats the unsigned field's storage as an int32_t and binds a new enumeration value to it,
    // so a selection writes the modulator's field directly. The value is handed to the control
    // that shows it.
    return new MValueEnum<Enumeration>(MValueBinding<int32_t>::Variable(*reinterpret_cast<int32_t*>(&field)));
}

// A panel with background in a new top band of the page.
MPanel* ModulatorPagesPanel(MControl& page, const char* id, const char* caption, int32_t captionType,
                            const char* help)
{
    // Parented to the page, so the panel is deleted with it. Callers pass caption type 2 for
    // Dynamics and 1 for the other panels.
    auto* panel = new MPanel(&page, MString(id), true);
    // Panel captions stand as they are.
    panel->SetCaption(MString(caption), captionType);
    // Help is optional: Dynamics passes null and gets none.
    if (help)
        panel->SetHelp(MPageBuilder::Text(help));
    (new MLayoutTop(&page))->AddControl(panel);
    return panel;
}

// The envelope mode enables the audio-level controls: the window's
// Actualise applies it. Attached to the selector, it goes with it.
class ModulatorPagesModeFollower : public MEventTarget {
public:
    // Keeps a reference to the window. The follower itself is owned by the Envelope page's mode
    // selector, which sits inside that window.
    explicit ModulatorPagesModeFollower(MLFOEditor& window) : fWindow(window) {}
    // Any change of the envelope mode re-runs the whole window Actualise. That pass enables or
    // disables the threshold and RMS controls handed over through SetEnvelopeLevelControls.
    void OnEnvelopeModeChanged(MOnNotifyParams*) { fWindow.Actualise(); }

private:
    MLFOEditor& fWindow;
};
// Tag under which the Envelope page's mode selector keeps its follower. It differs from the
// Follower page's detection tag, so the two lookups never mix.
constexpr uint32_t kModulatorPagesModeTag = 'E' | ('n' << 8) | ('v' << 16) | (uint32_t('M') << 24);

// Adds an empty layout with 10 in the second of its four bands and 0 in the others. It spaces the
// section before it from the next.
void ModulatorPagesGap(MControl& page)
{
    (new MLayoutOccupyBorder(&page))->SetBands(0, 10, 0, 0);
}

// Shorthand for the plug-in object that the detection and the side-chain check boxes take.
MAudioEffectPluginToAudioPluginAdapter& PagesPlugin(const MLFOEditor& window)
{
    return window.GetPlugin();
}

// The mode's page as the next tab of the window's mode container.
MControl& ModulatorPagesPage(MLFOEditor& window, const char* id, const char* help)
{
    // The id serves as both the page name and its tab caption. The window's mode container must
    // exist when a maker runs, because it is dereferenced here.
    return *MPageBuilder::CreatePage(*window.GetModeContainer(), id, id, help);
}

}  // namespace

// --- Follower -------------------------------------------------------------------------------------------

void BuildFollowerPage(MLFOEditor& window)
{
    MLFO& lfo = window.GetModulator();
    MControl& page = ModulatorPagesPage(window, "Follower",
                                        "<name>Follower mode</name> makes the modulator follow the input level.");
    // The builder reports value controls and automation to the window, its MPageOwner, and places
    // rows on whichever page or panel SetPage last chose.
    MPageBuilder builder(window, page);
    const bool knobs = builder.IsKnobs();
    const int32_t mode = builder.GetEditorMode();
    // Knob mode opens a six-column grid, and the other modes a four-column one. The LFO modulation
    // row spans three cells outside knob mode.
    builder.Grid(knobs ? 6 : 4);
    // Level min and Level max share the range -120..0 dB, with defaults -50 and 0, and bound the
    // input window that maps onto 0%..100%.
    const MPageRow first[] = {
        MPageRow::Value("LFOAmount", "LFO modulation", lfo.records[FollowerLFOModulation], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0)
            .SpanOutsideKnobs(3)
            .Help("<name>LFO modulation</name> defines the amount of LFO modulation in addition to the follower. "
                  "With 0% the modulator uses only the follower, with 100% the modulator does the same job as being "
                  "in <value>Normal</value> mode. Switch to normal mode temporarily to set LFO features."),
        MPageRow::Value("LevelMin", "Level min", lfo.records[FollowerLevelMin])
            .Range(-120, 0)
            .Format("{+0.2} dB")
            .Default(-50)
            .Help("<name>Level min</name> defines the minimum input level transformed into 0%. For example when you "
                  "set the range to -50dB..-20dB, then input level of -50dB or lower results in value 0% and input "
                  "level at -20dB or above results in 100%."),
        MPageRow::Value("LevelMax", "Level max", lfo.records[FollowerLevelMax])
            .Range(-120, 0)
            .Format("{+0.2} dB")
            .Default(0)
            .Help("<name>Level max</name> defines the maximum input level transformed into 100%. For example when you "
                  "set the range to -50dB..-20dB, then input level of -50dB or lower results in value 0% and input "
                  "level at -20dB or above results in 100%."),
    };
    builder.Append(first);
    // The side-chain check box goes on the page itself, after the first rows and before any panel.
    AddSideChainCheckBox(PagesPlugin(window), lfo, page);

    // The detection goes with the page, and its advanced window with it.
    auto* detection = new MModulatorDetection(PagesPlugin(window), lfo, &window);
    // Passing true gives the page ownership. The detection must exist now, because the timing rows
    // and the Advanced button below connect to it.
    page.SetAttachment(kModulatorPagesDetectionTag, detection, true);

    ModulatorPagesGap(page);
    // Dynamics is the only panel on this page with caption type 2 and no help text.
    MPanel* dynamics = ModulatorPagesPanel(page, "Dynamics", "Dynamics", 2, nullptr);
    // From here rows land in the Dynamics panel until SetPage(page) switches back.
    builder.SetPage(*dynamics);
    // Editor mode 0 gives two columns; any other mode gives four.
    builder.Grid(mode == 0 ? 2 : 4);
    // Attack, Release, Peak hold and RMS length are times on a square scale. RMS length stops at
    // 0.1 while the others run to 1. Their help comes from documentation keys rather than inline
    // text.
    const MPageRow timing[] = {
        MPageRow::Value("Attack", "Attack", lfo.records[FollowerAttack], MPageUnit::TimeMS, MPageScale::Square)
            .Range(0, 1)
            .Default(0.01)
            .Documentation("D_Attack"),
        MPageRow::Value("Release", "Release", lfo.records[FollowerRelease], MPageUnit::TimeMS, MPageScale::Square)
            .Range(0, 1)
            .Default(0.1)
            .Documentation("D_Release"),
        MPageRow::Value("PeakHold", "Peak hold", lfo.records[FollowerHold], MPageUnit::TimeMS, MPageScale::Square)
            .Range(0, 1)
            .Default(0)
            .Documentation("D_PeakHold"),
        MPageRow::Value("RMSLength", "RMS length", lfo.records[FollowerRMSLength], MPageUnit::TimeMS,
                        MPageScale::Square)
            .Range(0, 0.1)
            .Default(0.01)
            .Documentation("D_RMSLength"),
    };
    // Zero-filled, so any slot Append leaves unset stays null and is skipped by the loop below.
    MControl* made[4] = {};
    builder.Append(timing, made);
    // Each timing control that was made also notifies the detection when it changes, on top of
    // writing its record.
    for (MControl* control : made)
        if (control)
            control->OnChange.AddHandler(detection, &MModulatorDetection::OnFollowerDynamicsChanged);
    // The Advanced button gets its own top band inside Dynamics, below the timing grid.
    auto* advancedButton =
        new MButton(dynamics, MString("Advanced"), MContent(MPageBuilder::Text("Advanced detector settings")));
    (new MLayoutTop(dynamics))->AddControl(advancedButton);
    // Clicks go to the detection, which opens the advanced detector settings.
    advancedButton->OnButtonClick.AddHandler(detection, &MModulatorDetection::OnAdvancedDetectorSettings);

    builder.SetPage(page);
    ModulatorPagesGap(page);
    MPanel* bandPass = ModulatorPagesPanel(
        page, "BandPass", "Bandpass", 1,
        "<name>Bandpass panel</name> contains parameters of the follower band-pass. Using this feature you can make "
        "the follower detect level of just part of the spectrum instead of the all frequencies. For example, when "
        "using band-pass from 20Hz to 100Hz the modulator will react mainly to bass-drum.");
    // The band rows fill the Bandpass panel: four columns in editor mode 0 and six otherwise.
    builder.SetPage(*bandPass);
    builder.Grid(mode == 0 ? 4 : 6);
    // Minimum and Maximum share one log-frequency range and default to its two ends. Per the help,
    // that is the setting that leaves the bandpass off. Q runs 0.05..10 on a fourth-power scale.
    const MPageRow band[] = {
        MPageRow::Value("Minimum", "Minimum", lfo.records[FollowerBandpassMin], MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(1.3010299956639813)
            .Help("<name>Minimum</name> defines the high-pass filter cutoff frequency. The bandpass is disabled if "
                  "both frequencies are set to their limits, thus from 20Hz to 20kHz."),
        MPageRow::Value("Maximum", "Maximum", lfo.records[FollowerBandpassMax], MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(4.301029995663981)
            .Help("<name>Maximum</name> defines the low-pass filter cutoff frequency.The bandpass is disabled if both "
                  "frequencies are set to their limits, thus from 20Hz to 20kHz."),
        MPageRow::Value("Q", "Q", lfo.records[FollowerBandpassQ], MPageUnit::Number, MPageScale::FourthPower)
            .Range(0.05, 10)
            .Format("{0}")
            .Default(0.7071067811865476)
            .Help("<name>Q</name> defines the bandwidth for the high-pass and low-pass filters."),
    };
    builder.Append(band);

    builder.SetPage(page);
    ModulatorPagesGap(page);
    MPanel* advanced = ModulatorPagesPanel(page, "Advanced", "Advanced", 1,
                                           "<name>Advanced panel</name> contains some more advanced features of the "
                                           "level follower.");
    // Advanced can collapse and starts collapsed, so its three rows stay hidden until it is
    // opened.
    advanced->SetFlag(MControlFlag::Collapsable, true);
    advanced->SetCollapsed(true);
    builder.SetPage(*advanced);
    // The Threshold row has no label of its own (ValueOnly) and no automation, and it follows the
    // Maximize check. Its kind is 2 in editor mode 2 and 0 in the others.
    const MPageRow more[] = {
        MPageRow::Switcher("Mode", "Mode", ModulatorPagesEnum<MLFOFollowerMode>(lfo.followerMode))
            .Help("<name>Mode</name> controls the way the audio level is treated. <value>Linear</value> mode takes the "
                  "audio level and uses it directly. This often tends to result in very low values. "
                  "<value>Squared</value> mode treats the squared levels. This is some kind of compromise between "
                  "linear and logarithmic modes. <value>Logarithmic</value> mode is the most aggressive one and "
                  "usually also the most natural as it emulates the human logarithmic audition system "
                  "behaviour.<p><value>Direct</value> mode is quite different as it doesn't really follow the level "
                  "but instead takes the audio directly without any attack/release processing. It always takes the "
                  "average value, (min + max)/2, from each audio block. This is mostly useful for control "
                  "signals.<p><example>For example, let's say your audio level is now -40dB. Then in linear mode it "
                  "is treated as 1%, because the value of -40dB equals 0.01. In squared mode it becomes 10%. And "
                  "finally in logarithmic mode it is 33%, because -40dB is in 33% from -60dB to 0dB.</example>"),
        MPageRow::Check("Maximize", "Maximize", lfo.maximize).With(MPageRow::kNoHorizontalRatio),
        MPageRow::ValueOnly("Threshold", lfo.records[FollowerThreshold], MPageUnit::Volume, MPageScale::Square)
            .Range(0, 1)
            .Kind(mode == 2 ? 2 : 0)
            .With(MPageRow::kNoAutomation)
            .Help("<name>Maximize</name> enables threshold-based maximization. Normally the input signal is used to "
                  "drive the level follower. In this mode however each input sample is treated as 0 or 1, depending "
                  "on if it is above the threshold. As a result you can get very fast and sharp transitions."),
    };
    // One slot for each of the three rows. Only the first, the mode switcher, goes to the window
    // below.
    MControl* advancedMade[3] = {};
    builder.Append(more, advancedMade);
    // The mode follows a preset, a paste or an undo as the values do.
    window.AppendValueControl(advancedMade[0]);

    builder.SetPage(page);
    // Back on the page, a fresh top band follows the Advanced panel before the projection panel is
    // made.
    new MLayoutTop(&page);
    // Stored in the LFOModeEnvelope slot, the mode this page is installed under, so Actualise
    // switches this panel by that mode's Project flag.
    window.SetProjectionPanel(LFOModeEnvelope,
                              CreateProjectionPanel(window, page, &lfo.followerProjection, lfo.records[FollowerPhase],
                                                    lfo.records[FollowerIntervalSize]));
}

MModulatorDetection* GetFollowerDetection(MLFOEditor& window)
{
    // Looks in the mode slot the Follower maker fills. Gives null when no page was built there, or
    // when the attachment under the tag is missing or is not a detection.
    MControl* page = window.GetModePage(LFOModeEnvelope);
    return page ? dynamic_cast<MModulatorDetection*>(page->GetAttachment(kModulatorPagesDetectionTag)) : nullptr;
}

// --- Envelope -------------------------------------------------------------------------------------------

void BuildEnvelopePage(MLFOEditor& window)
{
    MLFO& lfo = window.GetModulator();
    MControl& page = ModulatorPagesPage(window, "Envelope",
                                        "<name>Envelope mode</name> makes the modulator generate arbitrary envelopes "
                                        "from input MIDI or by analyzing audio input level.");
    MPageBuilder builder(window, page);
    const bool knobs = builder.IsKnobs();
    // Outside knob mode, a four-column grid holds the LFO row and the Mode selector. With knobs,
    // no grid is opened until after the selector.
    if (!knobs)
        builder.Grid(4);
    const MPageRow head[] = {
        MPageRow::Value("LFOAmount", "LFO modulation", lfo.records[EnvelopeLFOModulation], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0)
            .SpanOutsideKnobs(3)
            .Help("<name>LFO modulation</name> defines the amount of LFO modulation in addition to the envelope. With "
                  "0% the modulator uses only the envelope, with 100% the modulator does the same job as being in "
                  "<value>Normal</value> mode. Switch to normal mode temporarily to set LFO features."),
    };
    builder.Append(head);
    // The Mode selector is built by hand, not as a row, so that a follower can hang on its
    // OnChange. The selector owns its enumeration value.
    auto* modeSelector =
        new MSelector(&page, MString("Mode"), ModulatorPagesEnum<MLFOEnvelopeMode>(lfo.envelopeSource),
                      MControlValue::kOwnsValue);
    // The label text goes through MPageBuilder::Text like the rows' labels.
    CreateLabeledControl(&page, MPageBuilder::Text("Mode"), modeSelector);
    auto* follower = new ModulatorPagesModeFollower(window);
    // Passing true makes the selector own the follower, so the follower is deleted together with
    // the selector that calls it.
    modeSelector->SetAttachment(kModulatorPagesModeTag, follower, true);
    modeSelector->OnChange.AddHandler(follower, &ModulatorPagesModeFollower::OnEnvelopeModeChanged);
    // Added to the value list, so the selector re-reads the stored mode on each Actualise.
    window.AppendValueControl(modeSelector);
    // Outside knob mode, the selector spans 3 by 1 cells of the page's last layout. With knobs, a
    // six-column grid starts for the level rows.
    if (!knobs)
        page.GetLayout(page.GetLayoutCount() - 1)->SetControlSpan(modeSelector, 3, 1);
    else
        builder.Grid(6);
    // Threshold On, Threshold Off and RMS length set no defaults. The window enables them only in
    // the audio envelope mode.
    const MPageRow levels[] = {
        MPageRow::Value("Threshold On", "Threshold On", lfo.records[EnvelopeThresholdOn], MPageUnit::Volume,
                        MPageScale::Square)
            .Range(0, 1)
            .Help("<name>Threshold On</name> defines level which, when reached, starts the envelope, thus it reacts "
                  "like note-on event."),
        MPageRow::Value("Threshold Off", "Threshold Off", lfo.records[EnvelopeThresholdOff], MPageUnit::Volume,
                        MPageScale::Square)
            .Range(0, 1)
            .Help("<name>Threshold Off</name> defines note off level. When input level reaches <reference>Threshold "
                  "on</reference>, the envelope is started. Then it stays in sustain until the level goes below this "
                  "threshold off, when the release stage is initiated."),
        MPageRow::Value("RMSLength", "RMS length", lfo.records[EnvelopeRMSLength], MPageUnit::TimeMS,
                        MPageScale::Square)
            .Range(0, 0.1)
            .Help("<name>RMS length</name> defines window length used for smoothing the input. In most cases the "
                  "input waveform contains lots of separate peaks and short transients. All of them would generate "
                  "note-on events and spaces between them would similarly cause note-offs. Therefore RMS is used to "
                  "smoothen the input. The longer the window is, the longer interval it takes and the longer delay "
                  "it exhibits. If it is too short, an unpredictable behaviour can be expected."),
    };
    // The slot order of threshold on, threshold off and RMS length is the argument order
    // SetEnvelopeLevelControls expects.
    MControl* levelControls[3] = {};
    builder.Append(levels, levelControls);
    window.SetEnvelopeLevelControls(levelControls[0], levelControls[1], levelControls[2]);
    // When the last layout is a grid, a new row makes the action switchers start on a fresh line.
    // With any other layout nothing changes.
    if (auto* grid = dynamic_cast<MLayoutGrid*>(page.GetLayout(page.GetLayoutCount() - 1)))
        grid->NewRow();
    const MPageRow actions[] = {
        MPageRow::Switcher("ActionOn", "Action ON", ModulatorPagesEnum<MLFOEnvelopeAction>(lfo.actionOn))
            .Help("<name>Action ON</name> controls what happens when a note-on occurs (either via audio or MIDI)."
                  "<p><value>Start single</value> starts the envelope on a note-on, but only once: it does not start "
                  "again until all keys are released. This matters for MIDI triggering only."
                  "<p><value>Start</value> starts the envelope on every key, jumping to the point of the attack stage "
                  "that has the current value, so that nothing changes abruptly."
                  "<p><value>Start forced</value> starts the whole envelope over from its very beginning."
                  "<p><value>Ignore</value> ignores the event."
                  "<p>The remaining actions do the opposite: they start the release stage and stop the envelope "
                  "when a key is pressed."),
        MPageRow::Switcher("ActionOff", "Action OFF", ModulatorPagesEnum<MLFOEnvelopeAction>(lfo.actionOff))
            .Help("<name>Action OFF</name> controls what happens when a note-off occurs (either via audio or MIDI)."
                  "<p><value>Stop single</value> starts the release only once, at the moment the last held key is "
                  "released. This matters for MIDI triggering only."
                  "<p><value>Stop</value> enters the release stage on every key release, whatever other keys are "
                  "held."
                  "<p><value>Ignore</value> ignores the event."
                  "<p>The remaining actions do the opposite: they start the envelope when a key is released."),
    };
    MControl* actionControls[2] = {};
    // Both action switchers are filled from this array and then passed to the window one by one.
    builder.Append(actions, actionControls);
    // A preset, a paste or an undo shows in the selectors too.
    for (MControl* control : actionControls)
        window.AppendValueControl(control);
    // On this page the side-chain check box comes after the actions rather than after the first
    // rows.
    AddSideChainCheckBox(PagesPlugin(window), lfo, page);
    ModulatorPagesGap(page);

    // The ADSR editor edits lfo.envelope directly and uses the builder's editor mode.
    auto* adsr = new MADSREditor(&page, MString("Envelope.ADSR"), &lfo.envelope, false, builder.GetEditorMode(),
                                 nullptr);
    adsr->SetCaption(MPageBuilder::Text("Shape"), 2);
    // Handed to the window, which attaches and detaches it together with the shape editor in
    // AttachViews.
    window.SetADSREditor(adsr);
    // A vertical band holds the ADSR editor with a 10 by 10 spacer under it.
    auto* column = new MLayoutVertical(&page);
    column->AddControl(adsr);
    column->AddControl(new MSpacer(&page, MString("Spacer"), {10, 10}));
    // Stored in the LFOModeMIDIEnvelope slot, the mode this page is installed under.
    window.SetProjectionPanel(LFOModeMIDIEnvelope,
                              CreateProjectionPanel(window, page, &lfo.envelopeProjection, lfo.records[EnvelopePhase],
                                                    lfo.records[EnvelopeIntervalSize]));
}

// --- Random ---------------------------------------------------------------------------------------------

void BuildRandomPage(MLFOEditor& window)
{
    MLFO& lfo = window.GetModulator();
    MControl& page = ModulatorPagesPage(
        window, "Random",
        "<name>Random mode</name> makes the modulator generate pseudorandom sequence. Note that despite its name, it "
        "is created so that it generates the same sequence every time. However the generator is linked to the "
        "<reference>Speed</reference> parameter, so if you change it, the whole sequence changes.");
    MPageBuilder builder(window, page);
    // One four-column grid takes Mode, LFO modulation, Speed and Smoothness in that order.
    builder.Grid(4);
    // Percents treat 1 as 100%, so Speed's range of -10..10 reads -1000%..+1000% and 0 follows the
    // tempo. Smoothness defaults to 1, which per its help turns off step quantisation in Steps
    // mode.
    const MPageRow rows[] = {
        MPageRow::Switcher("Mode", "Mode", ModulatorPagesEnum<MLFORandomMode>(lfo.randomMode))
            .Help("<name>Mode</name> defines the behaviour of the randomizer.<p><value>Smooth</value> mode gives a "
                  "continuous random modulation. <reference>Smoothness</reference> sets how smooth it is: 0% joins "
                  "the random values by straight lines, 100% makes a completely smooth curve through them."
                  "<p><value>Steps</value> mode changes the value in steps at a fixed interval. "
                  "<reference>Smoothness</reference> can quantise the steps: 100% turns the quantisation off, "
                  "otherwise the number of possible values equals the number of percent (3% gives the three values "
                  "0%, 50% and 100%), never fewer than 2. Two values make the modulator jump between the minimum and "
                  "the maximum of all its targets."),
        MPageRow::Value("LFOAmount", "LFO modulation", lfo.records[RandomLFOModulation], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0)
            .Help("<name>LFO modulation</name> defines the amount of LFO modulation in addition to the random "
                  "generator. With 0% the modulator uses only the randomizer, with 100% the modulator does the same "
                  "job as being in <value>Normal</value> mode. Switch to normal mode temporarily to set LFO "
                  "features."),
        MPageRow::Value("Speed", "Speed", lfo.records[RandomSpeed], MPageUnit::Percents)
            .Range(-10, 10)
            .Default(0)
            .Help("<name>Speed</name> defines speed of the random changes proportional to the current tempo. 0% means "
                  "the speed is the same as your song's tempo."),
        MPageRow::Value("Smoothness", "Smoothness", lfo.records[RandomSmoothness], MPageUnit::Percents)
            .Range(0, 1)
            .Default(1)
            .Help("<name>Smoothness</name> defines amount of smoothing of the randomizer curve in order to minimize "
                  "abrupt edges."),
    };
    // Only made[0], the mode switcher, is used afterwards.
    MControl* made[4] = {};
    builder.Append(rows, made);
    // The mode follows a preset, a paste or an undo as the values do.
    window.AppendValueControl(made[0]);
    // Starts a new top band, so the Synchronize check sits below the grid.
    builder.Top();
    const MPageRow sync[] = {
        MPageRow::Check("SyncToLFO", "Synchronize to LFO", lfo.syncToLFO)
            .With(MPageRow::kUntranslated)
            .Help("<name>Synchronize to LFO</name> lets you synchronize the speed of the random sequence to LFO "
                  "(Normal mode), hence also to your host. Speed is still applicable then and +100% means 2x speed, "
                  "+200% means 4x the speed etc."),
    };
    builder.Append(sync);
    // A gap, then a fresh top band, then the projection panel in the LFOModeRandom slot.
    ModulatorPagesGap(page);
    new MLayoutTop(&page);
    window.SetProjectionPanel(LFOModeRandom,
                              CreateProjectionPanel(window, page, &lfo.randomProjection, lfo.records[RandomPhase],
                                                    lfo.records[RandomIntervalSize]));
}

// --- Pitch ----------------------------------------------------------------------------------------------

void BuildPitchPage(MLFOEditor& window)
{
    MLFO& lfo = window.GetModulator();
    MControl& page =
        ModulatorPagesPage(window, "Pitch", "<name>Pitch mode</name> makes the modulator detect input pitch.");
    MPageBuilder builder(window, page);
    const int32_t mode = builder.GetEditorMode();
    // Knob mode opens a six-column grid, the other modes a four-column one, as on the Follower
    // page.
    builder.Grid(builder.IsKnobs() ? 6 : 4);
    // Min and Max frequency share the log-frequency range and default to its two ends, so by
    // default the whole range maps onto the targets.
    const MPageRow first[] = {
        MPageRow::Value("LFOAmount", "LFO modulation", lfo.records[PitchLFOModulation], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0)
            .SpanOutsideKnobs(3)
            .Help("<name>LFO modulation</name> defines the amount of LFO modulation in addition to the pitch "
                  "detector. With 0% the modulator uses only the pitch detector, with 100% the modulator does the "
                  "same job as being in <value>Normal</value> mode. Switch to normal mode temporarily to set LFO "
                  "features."),
        MPageRow::Value("MinFrequency", "Min frequency", lfo.records[PitchMinFrequency], MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(1.3010299956639813)
            .Help("<name>Min frequency</name> defines the frequency, which will cause the modulated parameters to have "
                  "minimum value. This basically manipulates the range of the parameters, but it is based on "
                  "frequency rather than parameter values."),
        MPageRow::Value("MaxFrequency", "Max frequency", lfo.records[PitchMaxFrequency], MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(4.301029995663981)
            .Help("<name>Max frequency</name> defines the frequency, which will cause the modulated parameters to have "
                  "maximum value. This basically manipulates the range of the parameters, but it is based on "
                  "frequency rather than parameter values."),
    };
    builder.Append(first);
    AddSideChainCheckBox(PagesPlugin(window), lfo, page);

    ModulatorPagesGap(page);
    MPanel* shift = ModulatorPagesPanel(page, "Shift", "Shift", 1,
                                        "<name>Shift panel</name> lets you shift the detected frequency by specified "
                                        "different amounts. All parameters do basically the same thing, but in "
                                        "different units.");
    builder.SetPage(*shift);
    // Shifts use two columns in editor mode 0 and six in the others.
    builder.Grid(mode == 0 ? 2 : 6);
    // Octaves (±10) and Semitones (±24) are integers shown with a sign. Cents (±100) show one
    // decimal. All three default to 0.
    const MPageRow shifts[] = {
        MPageRow::Value("Octaves", "Octaves", lfo.records[PitchShiftOctaves], MPageUnit::Integer)
            .Range(-10, 10)
            .Format("{+0}")
            .Default(0)
            .Help("<name>Octaves</name> shifts the detected pitch by specified number of octaves."),
        MPageRow::Value("Semitones", "Semitones", lfo.records[PitchShiftSemitones], MPageUnit::Integer)
            .Range(-24, 24)
            .Format("{+0}")
            .Default(0)
            .Help("<name>Semitones</name> shifts the detected pitch by specified number of semitones."),
        MPageRow::Value("Cents", "Cents", lfo.records[PitchShiftCents])
            .Range(-100, 100)
            .Format("{+0.1}")
            .Default(0)
            .Help("<name>Cents</name> shifts the detected pitch by specified number of cents of a semitone."),
    };
    builder.Append(shifts);

    builder.SetPage(page);
    ModulatorPagesGap(page);
    MPanel* tuner = ModulatorPagesPanel(
        page, "Auto-tune", "Auto-tune", 1,
        "<name>Auto-tune panel</name> contains the automatic tuner parameters. Once the pitch detector has computed "
        "the pitch of the input signal, it can adjust this value further the way an automatic tuner plug-in does. "
        "Note that there are no modifications in the input signal, only the pitch is detected differently.");
    // The Enable caption button uses panel mode 1 and edits lfo.autoTuneEnable. It is added before
    // the tuner's rows.
    auto* enable = new MCaptionButtonEnable(MBoundBool::Referring(&lfo.autoTuneEnable), tuner, 1,
                                            MContent(MPageBuilder::Text("Enable"), MStdIcon::EnumFromName("enable")));
    tuner->AddCaptionButton(enable);
    enable->SetHelp(MPageBuilder::Text("<name><img icon=enable> button</name> enables or disables the auto-tuner."));
    // The window keeps the tuner panel, so its Actualise can switch the inner controls on or off
    // by the auto-tune flag.
    window.SetAutoTunePanel(tuner);
    builder.SetPage(*tuner);
    builder.Grid(4);
    const MPageRow tune[] = {
        MPageRow::Value("Speed", "Speed", lfo.records[PitchAutoTuneSpeed], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0.5)
            .Help("<name>Speed</name> defines how quickly the plugin adjusts, when a note has been changed. Higher "
                  "speed makes the results immediately in tune, but can cause less natural results."),
        MPageRow::Value("Depth", "Depth", lfo.records[PitchAutoTuneDepth], MPageUnit::Percents)
            .Range(0, 1)
            .Default(0.5)
            .Help("<name>Depth</name> defines how accurate the output should be. With 100% depth the output of the "
                  "dector shall be exactly in tune. With lower depth the plugin tolerates more deviations."),
    };
    builder.Append(tune);

    builder.SetPage(page);
    ModulatorPagesGap(page);
    MPanel* detector = ModulatorPagesPanel(page, "Detector", "Detector", 1,
                                           "<name>Detector panel</name> contains parameters affecting the pitch "
                                           "detection. These you can use to make the detector work well with your "
                                           "audio material.");
    builder.SetPage(*detector);
    builder.Grid(4);
    // Detector can collapse and starts collapsed, like the Follower page's Advanced panel.
    detector->SetFlag(MControlFlag::Collapsable, true);
    detector->SetCollapsed(true);
    // Taken before the rows, so the Stabilization range can come from the record's own limits.
    const MPluginParameterInfo& stabilization = lfo.records[PitchStabilization];
    // The recognised-frequency defaults sit inside the shared log range, between Min and Max
    // frequency's ends. Stabilization's range is ordered with min and max, so it ascends whichever
    // way the record stores its limits. Speed, Accuracy and Threshold set no defaults.
    const MPageRow detection[] = {
        MPageRow::Value("MinFrequencyRec", "Min frequency", lfo.records[PitchMinRecognizedFrequency],
                        MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(1.6989700043360187)
            .Help("<name>Min frequency</name> defines the minimum recognizable frequency. Any frequency below this "
                  "value will be considered an error an ignored. For example fundamental frequency of female vocals "
                  "rarely goes below 100 Hz, so it may be useful to set this value to this limit to ensure the "
                  "detector won't pick hum or vocal tract noises."),
        MPageRow::Value("MaxFrequencyRec", "Max frequency", lfo.records[PitchMaxRecognizedFrequency],
                        MPageUnit::FrequencyLog)
            .Range(1.3010299956639813, 4.301029995663981)
            .Default(3.3010299956639813)
            .Help("<name>Max frequency</name> defines the maximum recognizable frequency. Any frequency above this "
                  "value will be considered an error an ignored. For example fundamental frequency of any vocals "
                  "rarely goes above 1000 Hz, so it may be useful to set this value to this limit to ensure the "
                  "detector won't pick harmonics as fundamental. <p>The pitch detector uses a smart search for "
                  "fundamentals and avoids harmonics. However if you set this value higher than 2200Hz, it's "
                  "technically impossible to avoid picking harmonics, so this smart search is disabled. This may be "
                  "useful for scientific audio analysis, but is not desired for common audio processing."),
        MPageRow::Value("Stabilization", "Stabilization", lfo.records[PitchStabilization], MPageUnit::TimeMS)
            .Range(std::min(stabilization.minimum, stabilization.maximum),
                   std::max(stabilization.minimum, stabilization.maximum))
            .Help("<name>Stabilization</name> specifies how quickly can the pitch make bigger changes. This can be "
                  "useful for more complicated material, such as voice, which often contains short pieces of "
                  "inharmonic material, which would normally make the detector jump too quickly."),
        MPageRow::Value("Speed", "Speed", lfo.records[PitchSpeed], MPageUnit::Percents)
            .Range(0, 1)
            .Help("<name>Speed</name> specifies how quickly can the pitch change. By lowering this value the pitch "
                  "won't be able to change quickly, which can improve audio quality when modulating parameters, "
                  "which are not handling abrubt changes well. It can also be used creatively."),
        MPageRow::Value("Accuracy", "Accuracy", lfo.records[PitchDetectionAccuracy], MPageUnit::Percents)
            .Range(0, 1)
            .Help("<name>Accuracy</name> defines how quickly and accurately the detector will work at the the "
                  "expense of higher CPU usage."),
        MPageRow::Value("Threshold", "Threshold", lfo.records[PitchThreshold], MPageUnit::Volume)
            .Range(0, 1)
            .Help("<name>Threshold</name> controls the minimum input level for the pitch to change. This is provided "
                  "to minimize artifacts caused by beginning and ending sections of vocals for example, where the "
                  "pitch usually fluctuates a lot. It also makes the detector ignore noise in between actual "
                  "performances."),
    };
    builder.Append(detection);
}

// The Follower maker is installed under LFOModeEnvelope and the Envelope maker under
// LFOModeMIDIEnvelope. These are the same slots their projection panels and GetFollowerDetection
// use.
void MInstallModulatorPages() noexcept
{
    MSetLFOEditorPageMaker(LFOModeEnvelope, &BuildFollowerPage);
    MSetLFOEditorPageMaker(LFOModeMIDIEnvelope, &BuildEnvelopePage);
    MSetLFOEditorPageMaker(LFOModeRandom, &BuildRandomPage);
    MSetLFOEditorPageMaker(LFOModePitch, &BuildPitchPage);
}
