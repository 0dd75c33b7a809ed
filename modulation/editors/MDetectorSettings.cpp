/*
 * Builds the advanced window of a modulator's level detector and turns its edits into a follower
 * update. Four check boxes edit int copies of boolean settings, two switchers edit the attack and
 * release modes directly, two envelope editors edit the custom shapes in place, and the side-chain
 * equaliser gets the GUI's editor and an enable button. Every control ends in the window's
 * OnChange, which MModulatorDetection handles by updating the follower under the editor and
 * processing locks. The side-chain check box exists only for plug-ins with more than one input
 * bus.
 */
#include "modulation/editors/MDetectorSettings.h"

#include <tuple>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/equaliser/MEqualizerEditorBuilder.h"
#include "io/MModule.h"
#include "modulation/MLFO.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueList.h"

namespace {

MString DetectorText(const char* text)
{
    return MTranslateMessage(MString(text));
}

// The eight labels for the mode values, passed with count 8 to each switcher's value list below.
const char* const kDetectorShapeNames[] = {"Slowest", "Slow",   "Medium", "Fast",
                                           "Fastest", "Extreme", "Custom", "Custom logarithmic"};

}  // namespace

// --- The advanced window ---------------------------------------------------------------------------

MDetectorSettingsWindow::MDetectorSettingsWindow(MLFO& modulator, const MString& title, const MString& id)
    : MWindow(nullptr, id, title, 1), fEqualizer(modulator.sideChain.equalizer)
{
    SetCaption(title, 2);
    SetHelp(DetectorText("<name>Advanced settings</name> contains more esoteric and advanced settings of the level "
                         "detector. These include various kinds of detector signal preprocessing, attack & release "
                         "responses and custom shapes, etc."));
    MAttackReleaseSettings& settings = modulator.followerSettings;
    MDynamicsProcessorFollower& follower = modulator.sideChain;

    auto* top = new MLayoutTop(this);
    auto* level = new MPanel(this, MString("SignalLevelDetector"), true);
    level->SetCaption(DetectorText("Signal level detector"), 2);
    top->AddControl(level);
    new MLayoutGrid(level, 2, 0);
    // Each entry gives the control name, the label, the setting it edits and the documentation
    // key.
    const std::tuple<const char*, const char*, bool*, const char*> switches[kSwitches] = {
        {"TrueRMS", "True RMS", &settings.trueRMS, "D_TrueRMS"},
        {"TrueHold", "True hold", &settings.trueHold, "D_TrueHold"},
        {"PsychoAcoustic", "Psycho-acoustic prefiltering", &follower.psychoAcoustic, "D_PsychoAcousticPrefiltering"},
        {"SpectralSmoothing", "Spectral smoothing", &follower.threePhase, "D_SpectralSmoothing"},
    };
    for (int32_t i = 0; i < kSwitches; ++i) {
        auto [name, text, state, documentation] = switches[i];
        // The pointer and the int copy are kept so that OnControlChanged can write the box back; a
        // true setting starts as 1.
        fSwitches[i] = state;
        fStates[i] = *state ? 1 : 0;
        auto* box = new MCheckBox(level, MString(name), MContent::FromText(DetectorText(text)),
                                  MCheckBoxBinding::External(&fStates[i]));
        level->GetLayout(0)->AddControl(box);
        box->SetHelp(MModule::LoadDocumentation(MGetModule(), MString(documentation)));
        box->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }

    auto* envelope = new MPanel(this, MString("EnvelopeDetector"), true);
    envelope->SetCaption(DetectorText("Envelope detector"), 2);
    top->AddControl(envelope);
    for (auto [name, text, mode, documentation] :
         {std::tuple{"AttackMode", "Attack shape", &settings.attackMode, "D_AttackShape"},
          std::tuple{"ReleaseMode", "Release shape", &settings.releaseMode, "D_ReleaseShape"}}) {
        // The value writes the mode variable directly, so no copy back is needed; the switcher
        // owns and deletes it.
        auto* value = new MValueList<const char*, const char* const*, int>(MValueBinding<int32_t>::Variable(*mode),
                                                                          kDetectorShapeNames, 8);
        auto* switcher = new MSwitcher(envelope, MString(name), value, MControlValue::kOwnsValue, true);
        CreateLabeledControl(envelope, DetectorText(text), switcher);
        switcher->SetHelp(MModule::LoadDocumentation(MGetModule(), MString(documentation)));
        switcher->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }
    // The shapes the "Custom" modes follow, edited in place.
    auto* shapes = new MLayoutHorizontal(envelope);
    MAttackReleaseProcessor& processor = modulator.followerProcessor;
    for (auto [name, text, shape] : {std::tuple{"AttackShape", "Custom attack shape", &processor.attackShape},
                                     std::tuple{"ReleaseShape", "Custom release shape", &processor.releaseShape}}) {
        auto* editor = new MEnvelopeEditorControl(envelope, MString(name), shape, kShapeEditorSize);
        // Sizing applies only when the control has a graph editor; otherwise it keeps its own
        // size.
        if (MGraphEditor* graph = editor->GetGraphEditor()) {
            graph->SetMinimalClientSize({kShapeEditorSize, kShapeEditorSize});
            graph->SetLabelColumnWidth(kLevelLabelColumn);
        }
        editor->SetCaption(DetectorText(text), 2);
        shapes->AddControl(editor);
        editor->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }

    auto* equalizer = new MPanel(this, MString("SideChainEqualizer"), true);
    equalizer->SetCaption(DetectorText("Side-chain equalizer"), 2);
    top->AddControl(equalizer);
    // The GUI's equaliser editor serves the side chain's equaliser.
    MEqualizerBase::SetEditorFactory(&BuildEqualizerEditor);
    // Without an editor, or with one that is not a control, the panel stays empty apart from its
    // enable button.
    if (auto* editor = dynamic_cast<MControl*>(fEqualizer.CreateEditor(equalizer))) {
        fEqualizerEditor = editor;
        editor->SetMinimalClientSize({kEqualizerEditorSize, kEqualizerEditorSize});
        if (auto* graph = dynamic_cast<MGraphEditor*>(editor))
            graph->SetLabelColumnWidth(kLevelLabelColumn);
        (new MLayoutTop(equalizer))->AddControl(editor);
        editor->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }
    // While the equaliser is off its panel is greyed; the panel and its
    // switch stay usable.
    auto* enable = new MCaptionButtonEnable(MBoundBool::Referring(&follower.eqEnabled), equalizer, 1,
                                            MContent(DetectorText("Enable"), MStdIcon::EnumFromName("enable")));
    enable->SetHelp(DetectorText("<name><img icon=enable> button</name> enables or disables the side-chain equalizer. "
                                 "It is disabled by default to lower CPU consumption."));
    equalizer->AddCaptionButton(enable);
    // The button writes eqEnabled through its binding; the click only has to raise OnChange.
    enable->AddClickHandler(this, &MDetectorSettingsWindow::OnEqualizerEnableClicked);
    AddDialogButtons(this, false);
}

MDetectorSettingsWindow::~MDetectorSettingsWindow()
{
    // The equaliser never keeps an editor that went with the window.
    MLockGuard guard(fEqualizer.lock);
    // Cleared under the equaliser's lock, and only when it still points at this window's editor,
    // so an editor made later by another window stays in place.
    if (fEqualizerEditor && fEqualizer.editor == fEqualizerEditor)
        fEqualizer.editor = nullptr;
}

void MDetectorSettingsWindow::OnControlChanged(MOnNotifyParams*)
{
    // Every box is written back on any change, not only the one that changed; fStates[1] at 0 sets
    // trueHold false.
    for (int32_t i = 0; i < kSwitches; ++i)
        *fSwitches[i] = fStates[i] != 0;
    ExecuteOnChange();
}

void MDetectorSettingsWindow::OnEqualizerEnableClicked(MOnItemParams<MCaptionButton*>*)
{
    ExecuteOnChange();
}

// --- The modulator's detection ----------------------------------------------------------------------

MModulatorDetection::~MModulatorDetection() = default;

bool HasSideChainInput(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    // The rule the modulator's store uses for its "SideChain" attribute.
    return plugin.GetInputBusCount() > 1;
}

MCheckBox* AddSideChainCheckBox(MAudioEffectPluginToAudioPluginAdapter& plugin, MLFO& modulator, MControl& page)
{
    // Callers get null and no control when there is only one input bus.
    if (!HasSideChainInput(plugin))
        return nullptr;
    auto* box = new MCheckBox(&page, MString("SideChain"), MContent::FromText(DetectorText("Use side-chain")),
                              MCheckBoxBinding::External(&modulator.records[LFOSideChain].onOff.value));
    box->SetHelp(DetectorText("<name>Use side-chain</name> makes the any detection in follower or envelope modes use "
                              "side-chain instead of regular input."));
    (new MLayoutTop(&page))->AddControl(box);
    return box;
}

void MModulatorDetection::OnFollowerDynamicsChanged(MOnNotifyParams*)
{
    // Never while a block runs or the editor is made or destroyed.
    MLockGuard editor(fPlugin.GetEditorLock());
    // Both locks stay held while UpdateFollower rebuilds the follower from the settings the window
    // changed.
    MLockGuard processing(fPlugin.GetProcessingLock());
    fModulator.UpdateFollower();
}

void MModulatorDetection::OnAdvancedDetectorSettings(MOnClickParams*)
{
    auto window = std::make_unique<MDetectorSettingsWindow>(fModulator, DetectorText("Advanced settings"),
                                                            MString("AdvancedDetectorSettings"));
    window->OnChange.AddHandler(this, &MModulatorDetection::OnFollowerDynamicsChanged);
    // An earlier window still held here is destroyed now; its editor was replaced by the new
    // window's, so its destructor leaves the equaliser's editor alone.
    fAdvanced = std::move(window);
    // Returns at once; fAdvanced keeps the window alive until the next one replaces it or the
    // detection is destroyed.
    fAdvanced->ShowModalNonBlocking(fWindow);
}
