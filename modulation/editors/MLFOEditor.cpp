/*
 * Builds and drives one modulator's editor window. The window has a caption bar (enable, random,
 * presets, copy, paste, automation read and write), a parameters panel with the target list, and a
 * tab set with one tab per mode. This file builds the Normal page; registered makers build the
 * other mode pages. The editor also serves as the target list's source, so the list's edits reach
 * the modulator's targets through the methods below. Copy, paste and randomization take the
 * processing lock before the target lock, the same order ReadModulatorElement uses. After anything
 * replaces the modulator's settings, ReloadSettings pushes them back into the controls.
 */
#include "modulation/editors/MLFOEditor.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayouts.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/styles/MWindowsStyles.h"
#include "io/MClipboard.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "modulation/MLFO.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MControlAutomation.h"
#include "modulation/editors/MLFOClipboard.h"
#include "modulation/editors/MLFOSyncPanel.h"
#include "modulation/editors/MMIDIResetPanel.h"
#include "modulation/editors/MModulationSubEditorWindow.h"
#include "modulation/editors/MSpecialParameterViews.h"
#include "modulation/editors/MTargetEdits.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MSubEditors.h"
#include "presets/MPresetManagerBase.h"
#include "values/MGUIEnumerations.h"

namespace {

// The modifier bit that OnRandomize tests: when it is held, the last randomization is undone
// instead of new settings being drawn.
constexpr int32_t kLFOEditorShift = 0x40;

// Page makers by mode. Slot 0 is never filled, because MSetLFOEditorPageMaker refuses mode 0 and
// the Normal page is built here. A null slot gets an empty page of the mode's name.
MLFOEditorPageMaker gLFOEditorPageMakers[MLFOEditor::kModes] = {};
// Shared by all editors. When it is null, no preset buttons are made, and Random only takes its
// backup.
MLFOEditorPresets* gLFOEditorPresets = nullptr;

// The modes' page ids and tab captions, by mode.
const char* const kLFOEditorModeNames[MLFOEditor::kModes] = {"Normal", "Follower", "Envelope", "Random", "Pitch"};
// The sync group selector's items by index. BuildNormalPage translates only item 0.
const char* const kLFOEditorSyncGroups[] = {"Disabled", "1", "2", "3", "4"};

// A null text gives an icon-only caption, as the copy and paste buttons use.
MContent LFOEditorIconContent(const char* text, const char* icon)
{
    return MContent(text ? MPageBuilder::Text(text) : MString(), MStdIcon::EnumFromName(icon));
}

using LFOEditorSubWindow = MModulationSubEditorWindow<MLFOEditor>;
using LFOEditorFactory =
    MModulationSubEditorFactory<MLFOEditor, MSubEditorKind::kModulator, &MModulationEngineImpl::modulators>;

}  // namespace

// Mode 0 and modes out of range are ignored without error, so the Normal page cannot be replaced.
void MSetLFOEditorPageMaker(int32_t mode, MLFOEditorPageMaker maker) noexcept
{
    if (mode > 0 && mode < MLFOEditor::kModes)
        gLFOEditorPageMakers[mode] = maker;
}

void MSetLFOEditorPresets(MLFOEditorPresets* presets) noexcept
{
    gLFOEditorPresets = presets;
}

MLFOEditorPresets* MGetLFOEditorPresets() noexcept
{
    return gLFOEditorPresets;
}

// Returns false and draws nothing when the modulator has no settings manager.
bool MLFOEditorPresets::GenerateRandomSettings(MLFO& modulator)
{
    MPresetManagerBase* manager = GetSettingsManager(modulator);
    if (!manager)
        return false;
    manager->GenerateRandomSettings();
    return true;
}

// --- Construction --------------------------------------------------------------------------------

MLFOEditor::MLFOEditor(int32_t index, MLFO& modulator, MAudioEffectPluginToAudioPluginAdapter& plugin)
    : MWindow(nullptr, MString("Modulator_Editor_") + MString::FromInteger(index + 1),
              MPageBuilder::Text("Modulator ") + MString::FromInteger(index + 1), 1),
      fIndex(index), fModulator(modulator), fPlugin(plugin), fBackup(std::make_unique<MXMLItem>())
{
    fBackup->name = "Modulator";
    SetCaption(MPageBuilder::Text("Modulator ") + MString::FromInteger(index + 1), 2);
    SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_Modulator")));
    // Read once here; the target list and the shape editor are built with this mode.
    fEditorMode = MPageBuilder::PageEditorMode(MWindows::GetEditorMode());
    SetMinimalClientSize({300, GetMinimalClientSize().y});
    SetFlag(MControlFlag::SaveSubControlState, false);

    // Order matters: BuildParametersPanel creates fTargets, and BuildModes creates fModeTabs. Both
    // must exist before SelectStoredMode, Refresh and Actualise below.
    BuildCaptionBar();
    BuildParametersPanel();
    BuildModes();

    auto* body = new MLayoutHorizontal(this);
    body->AddControl(fModeContainer);
    body->AddControl(fParametersPanel);
    // The panel was given a width ratio of 0 when it was built; here it is also made to take the
    // full height beside the mode tabs.
    fParametersPanel->SetLayoutRatio({fParametersPanel->GetLayoutRatio().x, 100});
    // The mode is selected only after every page exists, so that the tab index can stand for the
    // stored mode.
    SelectStoredMode();
    fTargets->Refresh();
    Actualise();
}

MLFOEditor::~MLFOEditor()
{
    // The modulator never keeps views that went with the window.
    if (fModulator.shapeView == fShapeEditor)
        fModulator.shapeView = nullptr;
    // Each view pointer is cleared only when it still refers to this window's editor, so a view
    // attached by another window stays in place.
    if (fADSREditor && fModulator.adsrView == fADSREditor)
        fModulator.adsrView = nullptr;
    // The target list is released here, while the window and its controls still exist, because the
    // base destructor runs only after this body.
    fTargets.reset();
}

void MLFOEditor::AddPresetBar(MControl& owner, MPresetManagerBase* manager,
                              void (MLFOEditor::*loaded)(MOnNotifyParams*))
{
    // With no manager there is no presets button and no handler, and the loaded callback never
    // fires.
    if (!manager)
        return;
    manager->CreatePresetsButton(&owner, 1, false);
    manager->GetChangeEvent().AddHandler(this, loaded);
}

void MLFOEditor::BuildCaptionBar()
{
    fEnableButton = new MCaptionButtonEnable(MBoundBool::Referring(&fModulator.enabledState), nullptr, 0,
                                             LFOEditorIconContent("Enable", "enable"));
    fEnableButton->SetName(MString("Enable"));
    // Tag 0 carries the modulator index. OnModulatorEnableChanged reads it back to pick which
    // value backup to update.
    fEnableButton->GetTags().GetItem(0).id = 0;
    fEnableButton->GetTags().GetItem(0).tag.SetValue(fIndex);
    fEnableButton->AddClickHandler(this, &MLFOEditor::OnModulatorEnableChanged);
    AddCaptionButton(fEnableButton);

    auto* random = new MCaptionButton(MString("random"), LFOEditorIconContent("Random", "randomize"), false,
                                      MBoundBool());
    random->SetHelp(MPageBuilder::Text(
        "<name><img icon=randomize/> Random button</name> generates random settings. Note that unlike copy & paste, "
        "presets & randomization does NOT affect the set of parameters being modified, hence it serves to optimize "
        "adjustment of modulator behaviour assuming you already specified set of parameters to control.<p>If you "
        "hold <control>Shift</control>, the plugin will undo previous randomization."));
    random->SetFlag(MCaptionButton::Bordered, true);
    random->AddClickHandler(this, &MLFOEditor::OnRandomize);
    AddCaptionButton(random);

    // Nothing has been backed up yet, so an undo with the modifier held does nothing until a first
    // randomization.
    fBackupValid = false;
    AddPresetBar(*this, gLFOEditorPresets ? gLFOEditorPresets->GetSettingsManager(fModulator) : nullptr,
                 &MLFOEditor::OnModulatorPresetLoaded);

    auto* copy = new MCaptionButton(MString("ModulatorCopy"), LFOEditorIconContent(nullptr, "clipboardcopy"), false,
                                    MBoundBool());
    copy->AddClickHandler(this, &MLFOEditor::OnModulatorCopy);
    AddCaptionButton(copy);
    auto* paste = new MCaptionButton(MString("ModulatorPaste"), LFOEditorIconContent(nullptr, "clipboardpaste"),
                                     false, MBoundBool());
    paste->SetFlag(MCaptionButton::Bordered, true);
    paste->AddClickHandler(this, &MLFOEditor::OnModulatorPaste);
    AddCaptionButton(paste);

    struct AutomationSwitch {
        const char* id;
        const char* text;
        bool* flag;
        const char* help;
    };
    const AutomationSwitch switches[] = {
        {"AutomationR", " R ", &fModulator.automationRead,
         "<name>R button</name> enables automation read. This way you can actually automate the modulation value. "
         "First you use <reference>W button</reference> to record the modulator value. After that you can modify "
         "it anyhow and enable automation read to override the normal modulator behaviour. Note that the results "
         "may be different when automation is used with potentially lower audio quality and slower respose."},
        {"AutomationW", " W ", &fModulator.automationWrite,
         "<name>W button</name> enables automation write. This way you can actually automate the modulation value. "
         "Use the button to record the modulator value. After that you can modify it anyhow and enable automation "
         "read to override the normal modulator behaviour. Note that the results may be different when automation "
         "is used with potentially lower audio quality and slower respose."},
    };
    // Each switch is a toggle bound straight to the modulator's flag, so a click changes the flag
    // with no handler.
    for (const AutomationSwitch& s : switches) {
        auto* button = new MCaptionButton(MString(s.id), MContent(MString(s.text)), true,
                                          MBoundBool::Referring(s.flag));
        button->SetHelp(MPageBuilder::Text(s.help));
        AddCaptionButton(button);
    }
}

void MLFOEditor::BuildParametersPanel()
{
    fParametersPanel = new MPanel(this, MString("LFOParameters"), true);
    // A width ratio of 0 keeps the panel at its own width beside the mode tabs.
    fParametersPanel->SetLayoutRatio({0, fParametersPanel->GetLayoutRatio().y});
    fParametersPanel->SetCaption(MPageBuilder::Text("Parameters"), 2);
    fParametersPanel->SetHelp(MPageBuilder::Text(
        "<name>Parameters panel</name> configures how the modulator assignes values to the target parameters."));
    AddPresetBar(*fParametersPanel, gLFOEditorPresets ? gLFOEditorPresets->GetTargetListManager(fModulator) : nullptr,
                 &MLFOEditor::OnTargetListPresetLoaded);

    MPageBuilder panel(*this, *fParametersPanel);
    panel.Top();
    panel.Append(MPageRow::Check("RestoreWhenDisabled", "Restore original values when disabled",
                                 fModulator.restoreWhenDisabled)
                     .With(MPageRow::kUntranslated)
                     .Help("<name>Restore original values when disabled</name> makes the modulator restore the "
                           "original parameter values when disabled by automation or modulation. Normally when you "
                           "manually disable the modulator, the original values are restored as it is usually "
                           "desired. However when you control the modulator enable state by automation or "
                           "modulation, you may or may not want this to happen."));

    auto* settings = new MContainer(fParametersPanel, MString("ParameterSettings"));
    settings->SetLayoutRatio({settings->GetLayoutRatio().x, 0});
    // The editor passes itself as the list source, so the panel's inserts, deletes and retargets
    // go through the target methods below.
    fTargets = std::make_unique<MTargetListPanel>(*this, *fParametersPanel, *settings,
                                                  static_cast<MTargetListSource&>(*this), fEditorMode);
    fTargets->shapeWindowId = MString("Modulator_TransformationShape");
    (new MLayoutTop(fParametersPanel))->AddControl(settings);
    // The list's three value controls are registered so that Actualise refreshes them with the
    // other controls.
    for (int32_t kind = 0; kind < 3; ++kind)
        AppendValueControl(fTargets->GetValueControl(kind));
}

void MLFOEditor::BuildModes()
{
    fModeContainer = new MContainerWithTabSet(this, MString("LFOMode"), false, true);
    fModeTabs = fModeContainer->GetTabSet();
    fModeTabs->SetFont(4);
    // The five modes are always all in view: the window is never narrower.
    fModeTabs->SetFitAllButtons(true);
    fModeTabs->OnChange.AddHandler(this, &MLFOEditor::OnModeSelected);
    fModeTabs->SetHelp(MPageBuilder::Text(
        "<name>Mode</name> defines the way the modulator works. <value>Normal</value> mode uses a standard "
        "oscillator to drive the parameters. <value>Follower</value> mode uses level of input signal. "
        "<value>Envelope</value> generates an envelope using MIDI notes or following input signal level. "
        "<value>Random</value> generates randomized output which is however the same everytime you render the song. "
        "<value>Pitch</value> detects and follows pitch of the input."));
    BuildNormalPage();
    // The loop runs mode by mode, so that a mode without a maker, or a maker that added no tab, is
    // padded with an empty page. For example, with no Envelope maker the count goes from 2 to 3 at
    // mode 2. A page is recorded only when this mode added tabs, and it is the page container's
    // last child.
    for (int32_t mode = 1; mode < kModes; ++mode) {
        const int32_t before = fModeTabs->GetTabCount();
        if (gLFOEditorPageMakers[mode])
            gLFOEditorPageMakers[mode](*this);
        // Tab index = mode, whatever a maker did.
        while (fModeTabs->GetTabCount() <= mode)
            MPageBuilder::CreatePage(*fModeContainer, kLFOEditorModeNames[mode], kLFOEditorModeNames[mode], nullptr);
        if (fModeTabs->GetTabCount() > before) {
            MControl* pages = fModeContainer->GetPageContainer();
            // This is null when the last child is not an MContainer.
            fModePages[mode] = dynamic_cast<MContainer*>(pages->GetChild(pages->GetChildCount() - 1));
        }
    }
}

void MLFOEditor::BuildNormalPage()
{
    MContainer* normal = MPageBuilder::CreatePage(
        *fModeContainer, "Normal", "Normal",
        "<name>Normal mode</name> makes the modulator work as a traditional low-frequency oscillator (LFO).");
    // Tab 0 is always the Normal page, since it is built before any maker runs.
    fModePages[0] = normal;
    MPageBuilder page(*this, *normal);

    fShapeEditor = new MSignalGeneratorEditor(normal, MString("SignalGenerator"), &fModulator.shape, false,
                                              fEditorMode, 1);
    fShapeEditor->SetCaption(MPageBuilder::Text("Modulator shape"), 2);
    fShapeEditor->SetLayoutRatio({fShapeEditor->GetLayoutRatio().x, 0});
    fShapeEditor->SetHelp(MPageBuilder::Text("<name>Signal generator</name> defines modulation LFO shape."));
    // A shape drawn past what a host's project can keep of the state is
    // refused as it is drawn, not when the host saves.
    MAudioPlugin& plugin = fPlugin;
    // The room is asked for on each check through the captured plug-in, so it follows the host's
    // current limit rather than a value fixed at build time.
    fShapeEditor->SetDocumentRoom([&plugin] { return plugin.GetStateRoom(); }, plugin.GetStateRoomRefusal());
    page.Top()->AddControl(fShapeEditor);
    page.Gap();

    fRateContainer = new MContainerWithTabSet(normal, MString("FrequencyMode"), true, false);
    fRateContainer->SetCaption(MPageBuilder::Text("Rate"), 2);
    page.Top()->AddControl(fRateContainer);
    fRateTabs = fRateContainer->GetTabSet();
    // The selection is bound to fRateTab, which Actualise sets from sync.enabled: 0 for Frequency,
    // 1 for Sync.
    fRateTabs->BindSelection(&fRateTab, false);
    fRateTabs->OnChange.AddHandler(this, &MLFOEditor::OnRateModeSelected);

    auto* frequency = new MContainer(fRateContainer->GetPageContainer(), MString("Frequency"));
    frequency->SetLayoutRatio({frequency->GetLayoutRatio().x, 0});
    frequency->SetHelp(MPageBuilder::Text("<name>Frequency panel</name> controls the LFO frequency and is available "
                                          "only when the to-host synchronization is off."));
    fRateContainer->AddTab(MContent(MString("Frequency")), frequency);
    MPageBuilder rate(*this, *frequency);
    rate.Grid(3);
    MControl* made[3] = {};
    const MPageRow rows[] = {
        MPageRow::Value("Frequency", "Frequency", fModulator.records[LFOFrequency], MPageUnit::Frequency)
            .Range(0.001, 1)
            .Default(0.1)
            .MinimalWidth(250)
            .Help("<name>Frequency</name> defines modulation speed."),
        MPageRow::Check("High-speed", "High-speed", fModulator.hiSpeed)
            .With(MPageRow::kNoHorizontalRatio)
            .Help("<name>High-speed</name> checkbox makes the modulator 10x faster."),
        MPageRow::Selector("PhaseSyncGroup", "Sync group", fModulator.phaseSyncGroup, kLFOEditorSyncGroups, 5)
            .With(MPageRow::kUntranslatedItems)
            .Span(2)
            .Help("<name>Sync group</name> lets you synchronize the modulators between each other and potentially "
                  "with other parts of the plugin. It can be controlled only when to-host synchronization is "
                  "disabled, because in that case it doesn't make sense to use it. By using the same group for all "
                  "modulators you ensure they will always be in-sync despite no other synchronization is used. This "
                  "can be useful, for example, when you want to modulate different parameters with different shapes "
                  "or using some more advanced method, such as using a follower. When the synchronization is "
                  "enabled, it works on the 'first is the leader' basis, hence the first modulator controls the rest "
                  "of them."),
    };
    // The controls made are filled in row order: the frequency value, the high-speed check and the
    // sync group selector.
    rate.Append(rows, made);
    fFrequencyControl = made[0];
    // "Disabled" is the one item that is translated.
    if (auto* selector = dynamic_cast<MSelector*>(made[2])) {
        selector->ClearItems();
        selector->AddItem(MContent(MPageBuilder::Text(kLFOEditorSyncGroups[0])));
        for (int32_t group = 1; group < 5; ++group)
            selector->AddItem(MContent(MString(kLFOEditorSyncGroups[group])));
        selector->SetSelectionRef(MSelectionBinding::External(&fModulator.phaseSyncGroup), false);
    }

    fSyncPage = new MContainer(fRateContainer->GetPageContainer(), MString("Sync"));
    fSyncPage->SetLayoutRatio({fSyncPage->GetLayoutRatio().x, 0});
    fRateContainer->AddTab(MContent(MString("Sync")), fSyncPage);
    CreateLFOSyncPanel(fModulator.sync, fSyncPage, false);
    fModulator.sync.OnChange.AddHandler(this, &MLFOEditor::OnSyncSettingsChanged);
    fSyncPage->SetCaptionType(1);
    const std::pair<const char*, MPluginParameterInfo*> syncControls[] = {
        {"synclength", fModulator.sync.length}, {"synctype", fModulator.sync.type}, {"syncphase", fModulator.sync.phase}};
    // Each sync record is bound to every child of the sync page whose id matches it. A control
    // that the panel does not create gets no automation.
    for (const auto& [id, record] : syncControls) {
        for (int32_t i = 0; i < fSyncPage->GetChildCount(); ++i) {
            MControl* child = fSyncPage->GetChild(i);
            if (child->GetId() == MString(id))
                BindControlAutomation(GetAutomationOwner(), child, record);
        }
    }

    fMIDIResetPanel = CreateMIDIResetProcessorEditor(fModulator.midiReset, normal, fEditorMode);
    fMIDIResetPanel->SetFlag(MControlFlag::Collapsable, true);
    // The MIDI reset panel opens collapsed when MIDI reset is off.
    fMIDIResetPanel->SetCollapsed(fModulator.midiReset.enabled == 0);
    page.Gap();
    page.Top()->AddControl(fMIDIResetPanel);
}

// --- Pages' parts ---------------------------------------------------------------------------------

void MLFOEditor::SetProjectionPanel(int32_t mode, MControl* panel)
{
    // Only modes 1 to 3 have a projection panel, stored at mode - 1. This matches Actualise's
    // order of follower, envelope and random flags; other modes are ignored.
    if (mode >= 1 && mode <= 3)
        fProjectionPanels[mode - 1] = panel;
}

void MLFOEditor::SetEnvelopeLevelControls(MControl* thresholdOn, MControl* thresholdOff, MControl* rmsLength)
{
    // These controls are enabled only when envelopeSource is 1; any of them may be null.
    fEnvelopeLevelControls[0] = thresholdOn;
    fEnvelopeLevelControls[1] = thresholdOff;
    fEnvelopeLevelControls[2] = rmsLength;
}

MEventTarget* MLFOEditor::GetAutomationOwner()
{
    return &fPlugin;
}

// Searches the caption buttons by name and returns the first match, or null.
MCaptionButton* MLFOEditor::FindCaptionButton(const char* id) const
{
    const MString name(id);
    for (int32_t i = 0; i < GetCaptionButtonCount(); ++i)
        if (GetCaptionButton(i)->GetName() == name)
            return GetCaptionButton(i);
    return nullptr;
}

// --- Actualise and reload --------------------------------------------------------------------------

void MLFOEditor::Actualise()
{
    // Pushes the modulator's state into the controls: values, envelope level enabling, rate tab
    // and open panels. The pages are not rebuilt.
    for (MControl* control : fValueControls)
        control->Actualise();
    const bool audioEnvelope = fModulator.envelopeSource == 1;
    for (MControl* control : fEnvelopeLevelControls)
        if (control)
            control->SetEnabled(audioEnvelope);
    if (fRateTabs) {
        // Selecting the tab without notifying keeps OnRateModeSelected from writing sync.enabled
        // back while it is only being shown.
        fRateTab = fModulator.sync.enabled ? 1 : 0;
        fRateTabs->Select(fRateTab, false);
        fRateTabs->Actualise();
    }
    const bool projections[3] = {fModulator.followerProjection, fModulator.envelopeProjection,
                                 fModulator.randomProjection};
    for (int32_t i = 0; i < 3; ++i)
        if (fProjectionPanels[i])
            fProjectionPanels[i]->SetFlag(MControlFlag::Open, projections[i]);
    if (fAutoTunePanel)
        fAutoTunePanel->SetFlag(MControlFlag::Open, fModulator.autoTuneEnable);
}

void MLFOEditor::AttachViews(bool attach)
{
    // When detaching, both pointers are cleared without checking which window set them.
    fModulator.shapeView = attach ? fShapeEditor : nullptr;
    fModulator.adsrView = attach ? fADSREditor : nullptr;
}

void MLFOEditor::SelectStoredMode()
{
    // The stored mode is clamped as unsigned, so a mode of 7 shows tab 4.
    fModeTab = static_cast<int32_t>(std::min<uint32_t>(fModulator.mode, kModes - 1));
    // Selecting without notifying keeps OnModeSelected from writing the mode back.
    fModeTabs->Select(fModeTab, false);
}

void MLFOEditor::ReloadSettings()
{
    // The target list is refreshed first, then the value controls, the mode tab and finally a
    // repaint.
    fTargets->Refresh();
    Actualise();
    SelectStoredMode();
    Refresh();
}

// --- Handlers ----------------------------------------------------------------------------------------

int32_t MLFOEditor::KeyModifiers()
{
    // A non-negative fKeyModifiers takes the place of the live key state.
    return fKeyModifiers >= 0 ? fKeyModifiers : GetKeyModifiers();
}

void MLFOEditor::OnRandomize(MOnItemParams<MCaptionButton*>*)
{
    if (KeyModifiers() & kLFOEditorShift) {
        // The backup is used once: it is marked invalid before the read, so it stays invalid even
        // when the read throws.
        if (!fBackupValid)
            return;
        fBackupValid = false;
        ReadModulatorElement(fModulator, *fBackup, &fPlugin.GetProcessingLock());
        ReloadSettings();
        return;
    }
    {
        // Learning may append targets meanwhile: the backup is read under the locks.
        MLockGuard processing(fPlugin.GetProcessingLock());
        MLockGuard targets(fModulator.targets.GetLock());
        WriteModulatorElement(fModulator, *fBackup);
    }
    // The backup counts as valid even when no presets provider exists and nothing is drawn.
    fBackupValid = true;
    if (!gLFOEditorPresets)
        return;
    const bool drawn = gLFOEditorPresets->GenerateRandomSettings(fModulator);
    // The editor reloads here only when settings were drawn and the modulator has no settings
    // manager. A manager's change event reaches OnModulatorPresetLoaded instead.
    if (drawn && !gLFOEditorPresets->GetSettingsManager(fModulator))
        ReloadSettings();
}

void MLFOEditor::OnModulatorCopy(MOnItemParams<MCaptionButton*>*)
{
    MXMLItem element;
    // The locks are held until the end of the scope, so the clipboard is written while they are
    // still taken.
    MLockGuard processing(fPlugin.GetProcessingLock());
    MLockGuard targets(fModulator.targets.GetLock());
    WriteModulatorElement(fModulator, element);
    MClipboard::SetXML(MString(kModulatorClipboardType), element);
}

void MLFOEditor::OnModulatorPaste(MOnItemParams<MCaptionButton*>*)
{
    MXMLItem element;
    MClipboard::GetXML(MString(kModulatorClipboardType), element);
    // This throws MException when the clipboard data does not read. The modulator is then
    // unchanged and no reload happens.
    ReadModulatorElement(fModulator, element, &fPlugin.GetProcessingLock());
    ReloadSettings();
}

void MLFOEditor::OnModulatorEnableChanged(MOnItemParams<MCaptionButton*>* params)
{
    int32_t index = fIndex;
    // The index comes from the clicked button's tag 0, and falls back to this editor's index when
    // the tag is missing.
    if (params && params->item) {
        const int32_t item = params->item->GetTags().Find(0);
        if (item >= 0)
            index = static_cast<int32_t>(params->item->GetTags().GetItem(item).tag.GetValue());
    }
    if (auto* engine = dynamic_cast<MModulationEngineImpl*>(fPlugin.GetModulationEngine()))
        engine->UpdateLFOValueBackup(index);
    if (auto* editor = dynamic_cast<MControl*>(fPlugin.GetEditor()))
        editor->Invalidate();
}

void MLFOEditor::OnModulatorPresetLoaded(MOnNotifyParams*)
{
    ReloadSettings();
}

void MLFOEditor::OnTargetListPresetLoaded(MOnNotifyParams*)
{
    ReloadSettings();
}

void MLFOEditor::OnModeSelected(MOnNotifyParams*)
{
    // Tabs beyond the modes are clamped onto the last mode.
    fModulator.mode = static_cast<uint32_t>(std::clamp(fModeTabs->GetSelected(), 0, kModes - 1));
}

void MLFOEditor::OnRateModeSelected(MOnNotifyParams*)
{
    // Any tab past Frequency turns sync on.
    fModulator.sync.enabled = fRateTabs->GetSelected() > 0;
}

void MLFOEditor::OnSyncSettingsChanged(MOnNotifyParams*)
{
    Actualise();
}

// --- The target list ------------------------------------------------------------------------------

MAudioPlugin& MLFOEditor::GetPlugin()
{
    return fPlugin;
}

MLock& MLFOEditor::GetTargetLock()
{
    return fModulator.targets.GetLock();
}

MSynchronizer* MLFOEditor::GetStructureLock()
{
    return &fPlugin.GetProcessingLock();
}

int32_t MLFOEditor::GetTargetCount()
{
    return fModulator.targets.GetCount();
}

MModulationTarget& MLFOEditor::GetTarget(int32_t row)
{
    // The row is clamped into the list: row 9 with 3 targets gives target 2, and row -1 gives
    // target 0.
    return fModulator.targets[std::max(0, std::min(row, fModulator.targets.GetCount() - 1))];
}

int32_t MLFOEditor::InsertTarget(int32_t row, int32_t parameterIndex)
{
    auto target = std::make_unique<MLFOParameter>();
    target->SetTargetParameter(parameterIndex, fPlugin);
    // The new target is bound to its parameter before it enters the list.
    return InsertContainerTarget(fModulator.targets, row, std::move(target));
}

void MLFOEditor::DeleteTarget(int32_t row)
{
    auto& targets = fModulator.targets;
    // The last target is never deleted, as GetDeleteRefusal states, and an out-of-range row is
    // ignored.
    if (targets.GetCount() < 2 || row < 0 || row >= targets.GetCount())
        return;
    MLFOParameter& target = targets[row];
    // The parameter gets back its value from before the modulation.
    if (fDrivingBefore && target.valueBackup >= 0 && target.parameterIndex >= 0)
        fPlugin.SetParameter(target.parameterIndex, 0, target.valueBackup);
    DeleteContainerTarget(targets, row);
}

void MLFOEditor::SetTargetParameter(int32_t row, int32_t parameterIndex)
{
    if (fModulator.targets.GetCount() == 0)
        return;
    // The old parameter gets its value back before the target moves to the new one, and the slot
    // records are then rebuilt to match.
    MLFOParameter& target = fModulator.targets[std::max(0, std::min(row, fModulator.targets.GetCount() - 1))];
    if (fDrivingBefore && target.valueBackup >= 0 && target.parameterIndex >= 0)
        fPlugin.SetParameter(target.parameterIndex, 0, target.valueBackup);
    target.SetTargetParameter(parameterIndex, fPlugin);
    fModulator.targets.UpdateSlotRecords();
}

void MLFOEditor::SendTargetAutomation(int32_t row, int32_t which)
{
    // Only the first four targets have records. Row 0 uses the first target's records. Rows 1 to 3
    // use slotRecords[row - 1]; for example, row 2 and which 1 give slotRecords[1][1]. A which of
    // 0, 1 or 2 picks value, maximum or range.
    if (row < 0 || row > 3 || which < 0 || which > 2 || row >= fModulator.targets.GetCount())
        return;
    // The slot records are rebuilt first, so that the row reads the current targets.
    fModulator.targets.UpdateSlotRecords();
    MModulationTarget& first = fModulator.FirstTarget();
    MPluginParameterInfo* record = row == 0 ? (which == 0   ? &first.valueRecord
                                               : which == 1 ? &first.maxValueRecord
                                                            : &first.rangeRecord)
                                            : &fModulator.targets.slotRecords[row - 1][which];
    // Only records whose parameter is an automation adapter send anything.
    if (auto* adapter = dynamic_cast<MAutomationAdapter*>(record->parameter))
        adapter->SendAllAutomation();
}

bool MLFOEditor::SetDriving(bool on)
{
    // The enabled state is recorded only when turning off. DeleteTarget and SetTargetParameter use
    // it to decide whether to restore values. The call returns the state from before the change.
    const bool was = fModulator.IsEnabled();
    if (!on)
        fDrivingBefore = was;
    fModulator.SetEnabledValue(on);
    return was;
}

void MLFOEditor::RefreshTargets()
{
    fTargets->Refresh();
    fParametersPanel->Refresh();
}

MString MLFOEditor::GetDeleteRefusal()
{
    return MPageBuilder::Text("There must be at least one parameter for each modulator.");
}

const char* MLFOEditor::GetAddHelp()
{
    return "<name><img icon=add> button</name> adds a parameter to the list of controlled parameters. Alternativelly "
           "you can use the learn feature available by right clicking the modulator button for example.";
}

const char* MLFOEditor::GetParameterHelp()
{
    return "<name>Parameter</name> defines target parameter being modulated. The set contains all automatable "
           "parameters.";
}

// --- Opener ---------------------------------------------------------------------------------------

MLFOEditor* MGetLFOEditor(MSubEditorWindow* window)
{
    // Gives null for any window that is not a modulator editor window.
    auto* lfo = dynamic_cast<LFOEditorSubWindow*>(window);
    return lfo ? &lfo->GetEditor() : nullptr;
}

void MInstallLFOEditor() noexcept
{
    // A function-local static, so the factory lives until the program ends.
    static LFOEditorFactory factory;
    factory.Install();
    MInstallSpecialParameterViews();
}
