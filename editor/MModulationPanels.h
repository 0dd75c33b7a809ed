#pragma once
// The modulation panels of the main editor: one button per multiparameter
// and per modulator, each with its small learn-menu button, and the
// arpeggiator's button, in "MultiLFOContainer" (nine or more
// multiparameters get a panel of their own at the contents' right edge).
// A click opens or closes the object's editor, or ends its learning; the
// learn menu starts learning, with or without clearing the targets; the
// "LFOMenu" button acts on all modulators. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MEvent.h"
#include "core/MString.h"
#include "plugin/MEditorReferences.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCheckBox;
class MControl;
class MLayout;
class MLayoutSwitch;
class MMenu;
class MValueButton;
struct MOnClickParams;

// The count of buttons in each row: rows of perRow buttons; perRow 0 or
// below puts them all into one grid.
std::vector<int32_t> MModulationButtonRows(int32_t count, int32_t perRow);
// A multiparameter button's caption: "REC" while it learns, else its name,
// else "M " and its number.
MString MultiParameterButtonCaption(const MString& name, int32_t index, bool learning);
// "MultiLFOContainer"'s caption by the kinds of object there are.
MString MultiLFOContainerCaption(int32_t multiParameters, int32_t modulators);

class MModulationPanels final : public MEventTarget, public MModulationButtonsView {
public:
    // Multiparameters up to this count stay in "MultiLFOContainer".
    static constexpr int32_t kMultiParametersInContainer = 8;
    // Learn-menu ids.
    enum : int32_t {
        kLearnItem = 0,
        kClearAndLearnItem = 1,
        kAttachControllerItem = 10,
        kLockItem = 11,
        // "Reorder -> Multiparameter k+1" is kReorderFirstItem + k.
        kReorderFirstItem = 20,
    };
    // Modulator-menu ids.
    enum : int32_t {
        kPresetsItem = 0,
        kRandomizeItem = 2,
        kRandomizeEnabledItem = 3,
        kEnableModulatorsItem = 5,
    };

    // Null for a plug-in with neither multiparameters nor modulators.
    // "MultiLFOContainer" goes into parent and its layout; nine or more
    // multiparameters get their panel at the right edge of contents.
    static std::unique_ptr<MModulationPanels> Create(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                     MControl* contents, MControl* parent, MLayout* layout);
    MModulationPanels(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* contents, MControl* parent,
                      MLayout* layout);
    ~MModulationPanels() override;

    // The plug-in object's refreshes.
    void UpdateMultiParameterButtons() override { UpdateCaptions(); }
    void UpdateModulatorCaptions() override { UpdateCaptions(); }
    void ShowMultiParameterValue(int32_t index) override;
    bool IsContainerCollapsed() const;

    // Captions of every button ("REC" while learning) and the shown value
    // or switch control of each multiparameter.
    void UpdateCaptions();

    MControl* GetContainer() const noexcept { return fContainer; }
    // The multiparameter buttons' parent: "MultiParameters" in the container
    // or the separate panel's inner container.
    MControl* GetMultiParameterParent() const noexcept { return fMultiParameterParent; }
    bool HasSeparateMultiParameterPanel() const noexcept { return fSeparatePanel != nullptr; }
    const std::vector<MLayout*>& GetMultiParameterRows() const noexcept { return fMultiParameterRows; }
    const std::vector<MLayout*>& GetModulatorRows() const noexcept { return fModulatorRows; }
    MButton* GetMultiParameterButton(int32_t index) const;
    MButton* GetModulatorButton(int32_t index) const;
    MCheckBox* GetModulatorEnable(int32_t index) const;
    // A multiparameter's "value" and "switch" controls; null outside the list.
    MValueButton* GetMultiParameterValue(int32_t index) const;
    MButton* GetMultiParameterSwitch(int32_t index) const;
    MButton* GetArpButton() const noexcept { return fArp; }
    MCheckBox* GetArpEnable() const noexcept { return fArpEnable; }
    MButton* GetLFOMenuButton() const noexcept { return fLFOMenu; }
    MMenu* GetLearnMenu() const noexcept { return fLearnMenu.get(); }
    MMenu* GetModulatorMenu() const noexcept { return fModulatorMenu.get(); }

    // What the controls' handlers do.
    void ClickMultiParameter(int32_t index);
    void ClickModulator(int32_t index);
    void ClickArp();
    // Ends the object's learning, or shows its learn menu at the control.
    void ShowLearnMenu(bool multiParameter, int32_t index, MControl* at);
    // The learn menu's close: the chosen id, -1 for none.
    void ChooseLearnItem(int64_t id);
    void ShowModulatorMenu();
    void ChooseModulatorItem(int64_t id);

private:
    struct Bound {
        MControl* control;
        int32_t kind;  // see ModulationPanelsKind
        int32_t index;
    };
    void CreateMultiParameterButtons(MControl* parent, int32_t perRow);
    void CreateModulatorButtons(MControl* parent, int32_t perRow);
    void CreateArpeggiatorButton(MControl* parent);
    MButton* AddMenuButton(MControl* owner, const MString& help, int32_t kind, int32_t index);
    const Bound* BoundOf(const void* sender) const;
    void OnClicked(MOnClickParams* params);
    void OnRightClicked(MOnClickParams* params);
    void OnEnableChanged(MOnNotifyParams* params);
    void OnValueChanged(MOnNotifyParams* params);
    void OnLearnMenuClosed(MOnNotifyParams* params);
    void OnModulatorMenuClosed(MOnNotifyParams* params);
    void OnLFOMenuClicked(MOnClickParams* params);
    void OnArpClicked(MOnClickParams* params);
    void OnArpEnableChanged(MOnNotifyParams* params);
    void OnArpRandomizeClicked(MOnClickParams* params);

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MControl* fContainer = nullptr;
    MControl* fSeparatePanel = nullptr;
    MControl* fMultiParameterParent = nullptr;
    std::vector<MLayout*> fMultiParameterRows;
    std::vector<MLayout*> fModulatorRows;
    std::vector<MButton*> fMultiParameterButtons;
    std::vector<MButton*> fModulatorButtons;
    std::vector<MCheckBox*> fModulatorEnables;
    struct Editors {
        MValueButton* value;
        MButton* onOff;
        MLayoutSwitch* layout;
    };
    std::vector<Editors> fMultiParameterEditors;
    MButton* fArp = nullptr;
    MCheckBox* fArpEnable = nullptr;
    MButton* fLFOMenu = nullptr;
    std::vector<Bound> fBound;
    std::unique_ptr<MMenu> fLearnMenu;
    bool fLearnMenuForMultiParameter = false;
    int32_t fLearnMenuIndex = -1;
    std::unique_ptr<MMenu> fModulatorMenu;
};
