#pragma once
// The target list and target settings of a modulation object's editor, for
// any kind of target (a multiparameter's, a modulator's): the checkable list
// of targets with "add" and "delete", the "Parameter" button, and the range
// controls of the selected target ("RangeMode", "Value", "MaxValue",
// "Depth", "Invert", "UseFirstRange", "Shape"). Every control writes into
// the selected target; the owner's list is reached only through
// MTargetListSource. Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/lists/MListBox.h"

class MAudioPlugin;
class MButton;
class MCheckBox;
class MContainer;
class MControl;
class MControlValue;
class MLock;
class MModulationTarget;
class MPanel;
class MStorable;
class MSwitcher;
class MSynchronizer;
struct MOnClickParams;

// What the panel edits: the owner's ordered target list.
class MTargetListSource {
public:
    virtual ~MTargetListSource() = default;
    virtual MAudioPlugin& GetPlugin() = 0;
    // Guards the list and every target's settings; re-entrant.
    virtual MLock& GetTargetLock() = 0;
    // At least 1.
    virtual int32_t GetTargetCount() = 0;
    virtual MModulationTarget& GetTarget(int32_t row) = 0;
    // A new target driving the parameter, inserted at the row; the row it
    // landed on. Called with the target lock held and the driving stopped.
    virtual int32_t InsertTarget(int32_t row, int32_t parameterIndex) = 0;
    // Called as InsertTarget; never with a single target.
    virtual void DeleteTarget(int32_t row) = 0;
    virtual void SetTargetParameter(int32_t row, int32_t parameterIndex) = 0;
    // The host learns the new value of a published target value (0 Value,
    // 1 MaxValue, 2 Range).
    virtual void SendTargetAutomation(int32_t row, int32_t which) = 0;
    // The owner's driving, stopped while the list or a target's parameter
    // changes; the previous state.
    virtual bool SetDriving(bool on) = 0;
    // The whole owner window follows a change of the list or of a setting
    // that decides which controls apply (MTargetListPanel::Refresh among it).
    virtual void RefreshTargets() = 0;
    // Taken before the target lock while the list or a target's parameter
    // changes (the plug-in's processing lock), or none.
    virtual MSynchronizer* GetStructureLock() { return nullptr; }
    // The message shown when the user deletes the only target.
    virtual MString GetDeleteRefusal();
    // The help of the add button and of the "Parameter" button, untranslated:
    // they name the owner's own button and what it does to its targets.
    virtual const char* GetAddHelp();
    virtual const char* GetParameterHelp();
};

// The parameter selector: the chosen parameter's index, or -1 when the user
// cancelled. Until one is installed every choice counts as cancelled.
using MParameterChooser = int32_t (*)(MAudioPlugin& plugin, MControl* window, int32_t current);
void MSetParameterChooser(MParameterChooser chooser) noexcept;
int32_t MChooseParameter(MAudioPlugin& plugin, MControl* window, int32_t current);

// The handler of a parameter list whose checks live in the targets.
class MTargetListPanel : public MEventTarget {
public:
    // Key of the value kind (0 Value, 1 MaxValue, 2 Depth) in the control
    // data of the three range value controls.
    static constexpr uint32_t kValueKindKey = 0x68637041;

    // Builds the list and the "Parameter" button into the parent (a left
    // layout and a two-column grid) and the range controls into the page;
    // editorMode chooses sliders (0), knobs (1) or value buttons (2).
    MTargetListPanel(MControl& window, MPanel& parent, MContainer& page, MTargetListSource& source,
                     int32_t editorMode);
    ~MTargetListPanel() override;
    MTargetListPanel(const MTargetListPanel&) = delete;
    MTargetListPanel& operator=(const MTargetListPanel&) = delete;

    // Rows from the targets, the selection kept inside them, the range
    // controls aimed at the selected target and enabled as its range mode
    // and first-target range allow. Under the target lock.
    void Refresh();

    int32_t GetSelectedTarget() const { return fSelected; }
    void SetSelectedTarget(int32_t row) { fSelected = row; }
    // The selected row brought into the owner's list (0 .. count - 1).
    int32_t SelectedRow() const;
    MStringListBox* GetList() const { return fList; }
    MButton* GetParameterButton() const { return fParameterButton; }
    MSwitcher* GetRangeModeSwitcher() const { return fRangeMode; }
    MControlValue* GetValueControl(int32_t kind) const { return fValueControls[kind]; }
    MCheckBox* GetInvertBox() const { return fInvert; }
    MCheckBox* GetUseFirstRangeBox() const { return fUseFirstRange; }
    MButton* GetShapeButton() const { return fShapeButton; }
    // Re-reads the three value controls (after the host changed a value).
    void ActualiseValueControls();

    // The handlers, public so that tests and owners can drive them.
    void OnSelectParameter(MOnClickParams* params);
    void OnListSelection(MOnNotifyParams* params);
    void OnItemChecked(MOnItemParams<MStringListBoxItem*>* params);
    void OnAddClick(MOnClickParams* params);
    void OnDeleteClick(MOnClickParams* params);
    void OnRangeSettingChanged(MOnNotifyParams* params);
    void OnRangeValueChanged(MOnNotifyParams* params);
    void OnShapeClick(MOnClickParams* params);
    // A change in the open shape window: the target's curve follows at once.
    void OnShapeChanged(MOnNotifyParams* params);

    // The selected target's value text in its parameter's units (empty
    // input), or the value parsed from a typed text and clamped to 0 .. 1.
    static void ValueText(MString& output, MStorable& value, const MString& input);

    // The name of the transformation shape window.
    MString shapeWindowId{"TransformationShape"};

private:
    class ReaimableValues;

    MControl& fWindow;
    MTargetListSource& fSource;
    int32_t fSelected = 0;
    MStringListBox* fList = nullptr;
    MButton* fParameterButton = nullptr;
    MSwitcher* fRangeMode = nullptr;
    MControlValue* fValueControls[3] = {};
    MCheckBox* fInvert = nullptr;
    MCheckBox* fUseFirstRange = nullptr;
    MButton* fShapeButton = nullptr;
    // The target whose shape window is open, else null.
    MModulationTarget* fShapeTarget = nullptr;
    std::unique_ptr<ReaimableValues> fValues;
};
