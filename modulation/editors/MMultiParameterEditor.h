#pragma once
// The multiparameter editor: the floating window in which the user sets up
// one multiparameter: its behaviour ("Mode", "Speed", "SwitchTime",
// "ValueMode", the default value), its information ("Name", "Group", size
// hints, information text), its targets with their ranges (the target list
// panel) and, in the Banks mode, up to 32 banks of target values with their
// bank operations. The window keeps no settings of its own: every control
// writes into the multiparameter or its selected target. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/MWindow.h"
#include "modulation/editors/MTargetListPanel.h"
#include "values/MValueUnits.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCheckBox;
class MColorBox;
class MContainer;
class MControlValue;
class MDocumentationContext;
class MEdit;
class MEditTextDialog;
class MLayoutSwitch;
class MMenu;
class MMultiParameter;
class MScroller;
class MSwitcher;
class MTabSet;
struct MOnStringParams;

class MMultiParameterEditor : public MWindow, private MTargetListSource {
public:
    static constexpr int32_t kColumns = 32;
    // Key of a bank column button's bank, and of the sort direction.
    static constexpr uint32_t kBankKey = 0;

    // Builds the whole window for multiparameter index (from 0) and brings it
    // to the multiparameter's state; it is not shown.
    MMultiParameterEditor(int32_t index, MMultiParameter& multiParameter,
                          MAudioEffectPluginToAudioPluginAdapter& plugin);
    ~MMultiParameterEditor() override;

    // The controls from the multiparameter's targets: the list, the range
    // controls, the bank value buttons of all 32 columns, the bank headers.
    void RefreshParameters();
    // The controls from the mode: tab, enabled time controls, the page and
    // the bank columns in use, the bank headers.
    void RefreshMode();
    // Bank headers: opaque on the bank the value sits on, shared out between
    // the two banks it lies between.
    void UpdateBankHeaders();

    // MControl: host-automated target values taken over, the value controls
    // read again.
    void Actualise() override;
    // Documentation: the window is shown in the Normal mode, and the Bank
    // page is documented with four banks; the multiparameter keeps its own
    // mode and bank count.
    void ResetState() override;
    void GenerateDocCallback(MDocumentationContext* context) override;

    MMultiParameter& GetMultiParameter() const { return fMultiParameter; }
    MTargetListPanel& GetTargets() const { return *fTargets; }
    MTabSet* GetModeTabs() const { return fModeTabs; }
    MControlValue* GetSpeedControl() const { return fSpeedControl; }
    MControlValue* GetSwitchTimeControl() const { return fSwitchTimeControl; }
    MContainer* GetNormalPanel() const { return fNormalPanel; }
    MContainer* GetBankPanel() const { return fBankPanel; }
    MContainer* GetBankColumn(int32_t bank) const { return fBankColumns[bank]; }
    MColorBox* GetBankHeader(int32_t bank) const { return fBankHeaders[bank]; }
    MContainer* GetBankValuePanel(int32_t bank) const { return fBankValuePanels[bank]; }
    MButton* GetBankButton(int32_t bank, int32_t which) const { return fBankButtons[bank][which]; }
    MButton* GetAutoGainButton() const { return fAutoGainButton; }
    MCheckBox* GetInterpolateBox() const { return fInterpolate; }
    MMenu* GetProcessMenu() const { return fProcessMenu.get(); }
    MEditTextDialog* GetInfoDialog() const { return fInfoDialog.get(); }
    MEdit* GetNameEdit() const { return fNameEdit; }
    MEdit* GetGroupEdit() const { return fGroupEdit; }

    // Handlers.
    void OnModeSelected(MOnNotifyParams* params);
    void OnInfoEdited(MOnNotifyParams* params);
    void OnSetDefaultClick(MOnClickParams* params);
    void OnInfoClick(MOnClickParams* params);
    void OnInfoEntered(MOnStringParams* params);
    void OnBankCountChanged(MOnNotifyParams* params);
    void OnLoadBankClick(MOnClickParams* params);
    void OnSaveBankClick(MOnClickParams* params);
    void OnRandomBankClick(MOnClickParams* params);
    void OnBankMenuClick(MOnClickParams* params);
    void OnMoveToBankChosen(MOnNotifyParams* params);
    void OnSortBanksClick(MOnClickParams* params);
    void OnReverseBanksClick(MOnClickParams* params);
    void OnAutoGainClick(MOnClickParams* params);
    void OnPresetLoaded(MOnNotifyParams* params);
    // The multiparameter's value changed (host, easy controls, banks).
    void OnValueChanged(MOnNotifyParams* params);

    // A bank value button's text: the target parameter's own text at the
    // bank value (empty input), or the bank value parsed from a typed text
    // and clamped to 0 .. 1.
    static void GetBankValueText(MString& output, MStorable& value, const MString& input);

    // The modifier keys the random bank asks the randomiser with; the
    // window's own when none is set (tests set them).
    void SetRandomModifiers(int32_t modifiers) { fRandomModifiers = modifiers; }

private:
    // MTargetListSource
    MAudioPlugin& GetPlugin() override;
    MLock& GetTargetLock() override;
    int32_t GetTargetCount() override;
    MModulationTarget& GetTarget(int32_t row) override;
    int32_t InsertTarget(int32_t row, int32_t parameterIndex) override;
    void DeleteTarget(int32_t row) override;
    void SetTargetParameter(int32_t row, int32_t parameterIndex) override;
    void SendTargetAutomation(int32_t row, int32_t which) override;
    bool SetDriving(bool on) override;
    void RefreshTargets() override { RefreshParameters(); }

    void BuildBehaviour(MControl& global, int32_t editorMode);
    void BuildInformation(MControl& global);
    void BuildBankPage(int32_t editorMode);
    MContainer* BuildBankColumn(MContainer& row, int32_t bank);
    // The page and columns of a mode and bank count.
    void ShowMode(uint32_t mode, int32_t bankCount);
    // The bank value buttons: one per target in every column, each value
    // aimed at its target's bank; every column is left to be shown anew.
    void SyncBankValueRows();
    // Texts and sizes of the columns on screen that are not current; the
    // hidden ones follow when they are shown.
    void RefreshShownBankColumns();
    void RefreshBankColumn(int32_t bank);
    // The scroller follows new button sizes or columns shown or hidden.
    void LayOutBankColumns();
    // The bank of a clicked column button.
    static int32_t BankOf(MOnClickParams* params);

    MMultiParameter& fMultiParameter;
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MEdit* fNameEdit = nullptr;
    MEdit* fGroupEdit = nullptr;
    MTabSet* fModeTabs = nullptr;
    int32_t fModeTab = 0;
    MControlValue* fSwitchTimeControl = nullptr;
    MControlValue* fSpeedControl = nullptr;
    MPanel* fParametersPanel = nullptr;
    MContainer* fNormalPanel = nullptr;
    MContainer* fBankPanel = nullptr;
    MLayoutSwitch* fPageSwitch = nullptr;
    MCheckBox* fInterpolate = nullptr;
    MControlValue* fBankCountControl = nullptr;
    int32_t fBankCount = 4;
    MButton* fAutoGainButton = nullptr;
    MScroller* fBankScroller = nullptr;
    MContainer* fBankColumns[kColumns] = {};
    MColorBox* fBankHeaders[kColumns] = {};
    MButton* fBankButtons[kColumns][4] = {};
    MContainer* fBankValuePanels[kColumns] = {};
    class BankValue;
    // A bank value button, its value object and the text its minimal size
    // was measured for.
    struct BankValueSlot {
        MControlValue* button;
        BankValue* value;
        MString measured;
    };
    std::vector<BankValueSlot> fBankValues[kColumns];
    // The column's texts and sizes may be behind its values.
    bool fBankColumnStale[kColumns] = {};
    // Button sizes or shown columns changed since the scroller last followed.
    bool fBankLayoutChanged = false;
    // A whole-window reload runs: one layout at its end serves every step.
    bool fReloading = false;
    MValueTimeMS fSwitchTimeValue;
    MValueTimeMS fSpeedValue;
    int32_t fProcessMenuBank = 0;
    std::unique_ptr<MMenu> fProcessMenu;
    std::unique_ptr<MEditTextDialog> fInfoDialog;
    int32_t fRandomModifiers = -1;
    uint8_t fSpareInterpolate = 1;
    // Last: it refers to the controls and value objects above.
    std::unique_ptr<MTargetListPanel> fTargets;
};

// Installs the factory that makes the multiparameter editor windows for the
// plug-in's opener; the factory installed before serves the other kinds.
void MInstallMultiParameterEditor() noexcept;
class MSubEditorWindow;
// The editor window behind an opener's window, or null for another kind.
MMultiParameterEditor* MGetMultiParameterEditor(MSubEditorWindow* window);
