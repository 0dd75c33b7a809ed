#include "modulation/editors/MDetectorSettings.h"

#include <tuple>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "modulation/MLFO.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MValueList.h"

namespace {

MString DetectorText(const char* text)
{
    return MTranslateMessage(MString(text));
}

const char* const kDetectorShapeNames[] = {"Slowest", "Slow",   "Medium", "Fast",
                                           "Fastest", "Extreme", "Custom", "Custom logarithmic"};

}  // namespace

// --- The advanced window ---------------------------------------------------------------------------

MDetectorSettingsWindow::MDetectorSettingsWindow(MLFO& modulator, const MString& title, const MString& id)
    : MWindow(nullptr, id, title, 1), fModulator(modulator)
{
    SetCaption(title, 2);
    MAttackReleaseSettings& settings = modulator.followerSettings;
    fTrueRMS = settings.trueRMS ? 1 : 0;
    fTrueHold = settings.trueHold ? 1 : 0;

    auto* top = new MLayoutTop(this);
    auto* level = new MPanel(this, MString("SignalLevelDetector"), true);
    level->SetCaption(DetectorText("Signal level detector"), 2);
    top->AddControl(level);
    new MLayoutGrid(level, 2, 0);
    for (auto [id, text, state] : {std::tuple{"TrueRMS", "True RMS", &fTrueRMS},
                                   std::tuple{"TrueHold", "True hold", &fTrueHold}}) {
        auto* box = new MCheckBox(level, MString(id), MContent::FromText(DetectorText(text)),
                                  MCheckBoxBinding::External(state));
        level->GetLayout(0)->AddControl(box);
        box->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }

    auto* envelope = new MPanel(this, MString("EnvelopeDetector"), true);
    envelope->SetCaption(DetectorText("Envelope detector"), 2);
    top->AddControl(envelope);
    for (auto [id, text, mode] : {std::tuple{"AttackShape", "Attack shape", &settings.attackMode},
                                  std::tuple{"ReleaseShape", "Release shape", &settings.releaseMode}}) {
        auto* value = new MValueList<const char*, const char* const*, int>(MValueBinding<int32_t>::Variable(*mode),
                                                                          kDetectorShapeNames, 8);
        auto* switcher = new MSwitcher(envelope, MString(id), value, MControlValue::kOwnsValue, true);
        CreateLabeledControl(envelope, DetectorText(text), switcher);
        switcher->OnChange.AddHandler(this, &MDetectorSettingsWindow::OnControlChanged);
    }
    AddDialogButtons(this, false);
}

void MDetectorSettingsWindow::OnControlChanged(MOnNotifyParams*)
{
    fModulator.followerSettings.trueRMS = fTrueRMS != 0;
    fModulator.followerSettings.trueHold = fTrueHold != 0;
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
    MLockGuard processing(fPlugin.GetProcessingLock());
    fModulator.UpdateFollower();
}

void MModulatorDetection::OnAdvancedDetectorSettings(MOnClickParams*)
{
    auto window = std::make_unique<MDetectorSettingsWindow>(fModulator, DetectorText("Advanced settings"),
                                                            MString("AdvancedDetectorSettings"));
    window->OnChange.AddHandler(this, &MModulatorDetection::OnFollowerDynamicsChanged);
    fAdvanced = std::move(window);
    fAdvanced->ShowModalNonBlocking(fWindow);
}
