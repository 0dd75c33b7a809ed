#pragma once
// The modulator editor: the floating window of one modulator. Its caption
// bar holds the Enable switch, Random (Shift undoes the last
// randomisation), the modulator's presets, Copy and Paste of the whole
// modulator ("VantrelModulator") and the automation read and write
// switches; beside the mode pages sits the "Parameters" panel with the
// target-list presets, "Restore original values when disabled" and the
// target list. One tab per mode: "Normal" is built here, the other four
// pages come from page makers (MSetLFOEditorPageMaker), each built with
// MPageBuilder. Every control edits the modulator in place. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/MWindow.h"
#include "modulation/editors/MPageBuilder.h"
#include "modulation/editors/MTargetListPanel.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MCaptionButton;
class MCaptionButtonEnable;
class MContainer;
class MContainerWithTabSet;
class MLFO;
class MMIDIResetProcessorEditor;
class MPanel;
class MPresetManagerBase;
class MSignalGeneratorEditor;
class MTabSet;
class MXMLItem;
class MLFOEditor;

// Builds the page of one mode (1 Follower .. 4 Pitch) into the window.
using MLFOEditorPageMaker = void (*)(MLFOEditor& window);
// Installs the maker of a mode's page (null removes it). Without one the
// mode's tab holds an empty page of the mode's name.
void MSetLFOEditorPageMaker(int32_t mode, MLFOEditorPageMaker maker) noexcept;

// The preset managers of a modulator, as its window reaches them: null
// until a provider is installed.
class MLFOEditorPresets {
public:
    virtual ~MLFOEditorPresets() = default;
    // The manager of the modulator's own settings, or null.
    virtual MPresetManagerBase* GetSettingsManager(MLFO& modulator) = 0;
    // The manager of the modulator's target list, or null.
    virtual MPresetManagerBase* GetTargetListManager(MLFO& modulator) = 0;
    // Random settings from the settings presets into the modulator (its
    // enabled flag and targets stay), announced by the manager's change
    // event; false when nothing was drawn. The base asks the settings
    // manager's randomiser.
    virtual bool GenerateRandomSettings(MLFO& modulator);
};
// Not owned; null removes it.
void MSetLFOEditorPresets(MLFOEditorPresets* presets) noexcept;
MLFOEditorPresets* MGetLFOEditorPresets() noexcept;

class MLFOEditor : public MWindow, public MPageOwner, private MTargetListSource {
public:
    static constexpr int32_t kModes = 5;

    // Builds the window for modulator index (from 0), laid out and brought
    // to the modulator's state; it is not shown.
    MLFOEditor(int32_t index, MLFO& modulator, MAudioEffectPluginToAudioPluginAdapter& plugin);
    ~MLFOEditor() override;

    // Re-reads the value controls, the enabled and switched-on states that
    // follow the modulator, and the rate tab.
    void Actualise() override;
    // After the modulator's settings were replaced as a whole.
    void ReloadSettings();
    // The modulator refers to the shape and ADSR editors (or to none).
    void AttachViews(bool attach);
    MControl* GetADSREditor() const { return fADSREditor; }
    void SetADSREditor(MControl* editor) { fADSREditor = editor; }

    MLFO& GetModulator() const { return fModulator; }
    MAudioEffectPluginToAudioPluginAdapter& GetPlugin() const { return fPlugin; }
    int32_t GetIndex() const { return fIndex; }
    MContainerWithTabSet* GetModeContainer() const { return fModeContainer; }
    MTabSet* GetModeTabs() const { return fModeTabs; }
    MContainer* GetModePage(int32_t mode) const { return mode >= 0 && mode < kModes ? fModePages[mode] : nullptr; }
    MTabSet* GetRateTabs() const { return fRateTabs; }
    MContainer* GetSyncPage() const { return fSyncPage; }
    MMIDIResetProcessorEditor* GetMIDIResetPanel() const { return fMIDIResetPanel; }
    MSignalGeneratorEditor* GetShapeEditor() const { return fShapeEditor; }
    MControl* GetFrequencyControl() const { return fFrequencyControl; }
    MPanel* GetParametersPanel() const { return fParametersPanel; }
    MTargetListPanel& GetTargets() const { return *fTargets; }
    MCaptionButtonEnable* GetEnableButton() const { return fEnableButton; }
    MCaptionButton* FindCaptionButton(const char* id) const;
    const std::vector<MControl*>& GetValueControls() const { return fValueControls; }
    bool IsBackupValid() const { return fBackupValid; }

    // What the pages give the window for its Actualise: the projection
    // panels of modes 1 .. 3 (switched on by the modes' "Project"), the
    // auto-tune panel (by "AutoTuneEnable"), and the envelope's audio-level
    // controls (enabled in the "Audio" envelope mode).
    void SetProjectionPanel(int32_t mode, MControl* panel);
    void SetAutoTunePanel(MControl* panel) { fAutoTunePanel = panel; }
    void SetEnvelopeLevelControls(MControl* thresholdOn, MControl* thresholdOff, MControl* rmsLength);

    // MPageOwner
    int32_t GetPageEditorMode() const override { return fEditorMode; }
    void AppendValueControl(MControl* control) override { fValueControls.push_back(control); }
    MEventTarget* GetAutomationOwner() override;

    // Handlers; the modifier keys are the window's own unless a test sets them.
    void OnRandomize(MOnItemParams<MCaptionButton*>* params);
    void OnModulatorCopy(MOnItemParams<MCaptionButton*>* params);
    void OnModulatorPaste(MOnItemParams<MCaptionButton*>* params);
    void OnModulatorEnableChanged(MOnItemParams<MCaptionButton*>* params);
    void OnModulatorPresetLoaded(MOnNotifyParams* params);
    void OnTargetListPresetLoaded(MOnNotifyParams* params);
    void OnModeSelected(MOnNotifyParams* params);
    void OnRateModeSelected(MOnNotifyParams* params);
    void OnSyncSettingsChanged(MOnNotifyParams* params);
    void SetKeyModifiers(int32_t modifiers) { fKeyModifiers = modifiers; }

private:
    // MTargetListSource
    MAudioPlugin& GetPlugin() override;
    MLock& GetTargetLock() override;
    MSynchronizer* GetStructureLock() override;
    int32_t GetTargetCount() override;
    MModulationTarget& GetTarget(int32_t row) override;
    int32_t InsertTarget(int32_t row, int32_t parameterIndex) override;
    void DeleteTarget(int32_t row) override;
    void SetTargetParameter(int32_t row, int32_t parameterIndex) override;
    void SendTargetAutomation(int32_t row, int32_t which) override;
    bool SetDriving(bool on) override;
    void RefreshTargets() override;
    MString GetDeleteRefusal() override;
    const char* GetAddHelp() override;
    const char* GetParameterHelp() override;

    void BuildCaptionBar();
    void BuildParametersPanel();
    void BuildModes();
    void BuildNormalPage();
    void AddPresetBar(MControl& owner, MPresetManagerBase* manager, void (MLFOEditor::*loaded)(MOnNotifyParams*));
    int32_t KeyModifiers();
    // The mode tab follows the stored mode; no handler runs.
    void SelectStoredMode();

    int32_t fIndex;
    MLFO& fModulator;
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    int32_t fEditorMode = 2;
    MCaptionButtonEnable* fEnableButton = nullptr;
    MContainerWithTabSet* fRateContainer = nullptr;
    MTabSet* fRateTabs = nullptr;
    int32_t fRateTab = 0;
    MContainer* fSyncPage = nullptr;
    MMIDIResetProcessorEditor* fMIDIResetPanel = nullptr;
    MSignalGeneratorEditor* fShapeEditor = nullptr;
    MControl* fADSREditor = nullptr;
    MControl* fProjectionPanels[3] = {};
    MControl* fAutoTunePanel = nullptr;
    MContainerWithTabSet* fModeContainer = nullptr;
    MTabSet* fModeTabs = nullptr;
    int32_t fModeTab = 0;
    MContainer* fModePages[kModes] = {};
    MPanel* fParametersPanel = nullptr;
    MControl* fFrequencyControl = nullptr;
    MControl* fEnvelopeLevelControls[3] = {};
    std::vector<MControl*> fValueControls;
    std::unique_ptr<MXMLItem> fBackup;
    bool fBackupValid = false;
    bool fDrivingBefore = false;
    int32_t fKeyModifiers = -1;
    // Last: it refers to the controls above.
    std::unique_ptr<MTargetListPanel> fTargets;
};

// Installs the factory that makes the modulator editor windows for the
// plug-in's opener; the factory installed before serves the other kinds.
void MInstallLFOEditor() noexcept;
class MSubEditorWindow;
// The editor window behind an opener's window, or null for another kind.
MLFOEditor* MGetLFOEditor(MSubEditorWindow* window);
