#pragma once
// The generic parameter panel: the effect declares its parameters and the
// panel lays them out (groups, tabs, columns, an advanced window), generates
// a label and a control for each, keeps them in step with the user, the
// effect and the host, and hands the effect areas for controls of its own.
// Main thread, except the two effect notifications, which only post to the
// deferred event queue.

#include <cstdint>
#include <vector>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "gui/controls/MStatic.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MPluginArguments.h"

class MCaptionButton;
class MContainerWithTabSet;
class MDocumentationContext;
class MLayout;
class MLayoutGrid;
class MLayoutSwitch;
class MPluginHost;
class MPluginParameters;
class MScroller;
struct MPluginParameterInfo;

// The areas the effect fills with controls of its own.
struct MPluginEffectAreas {
    MControl* userArea = nullptr;
    MControl* rightArea = nullptr; // may be null
    MControl* tabSet = nullptr;    // the panel's tab set, or null
};

// A parameter changed through the panel.
struct MOnPluginParameterChangeParams : MEventParams {
    MOnPluginParameterChangeParams() = default;
    MOnPluginParameterChangeParams(MPluginParameters* from, MControl* changed, int32_t parameter)
        : panel(from), control(changed), index(parameter)
    {
    }
    MPluginParameters* panel = nullptr;
    MControl* control = nullptr; // null when no control made the change
    int32_t index = -1;
};

class MPluginParameters : public MPanel, public MParameterPanel {
public:
    // The four-character tag under which a control keeps its parameter index.
    static constexpr uint32_t kTagParameterIndex = 0x54495050; // "TIPP"
    // The tag under which a tab, and its "Randomizer" and "RandomPreset"
    // buttons, keep their declaration (the tab's, the group's after it) by
    // its parameter index.
    static constexpr uint32_t kTagTabParameterIndex = 0x54494150; // "TIAP"
    // The identifier under which the panel registers with its host.
    static constexpr int32_t kHostTag = 0x74506445; // "tPdE"
    // A group's minimal client width.
    static constexpr int32_t kGroupMinimalWidth = 195;

    // With scroller, the main panel scrolls its parameters unless the
    // effect's description asks for none.
    MPluginParameters(MControl* parent, const MString& name, bool background, bool scroller = false);
    ~MPluginParameters() override;

    // Attaches to a host and (re)builds; null detaches. The advanced role
    // shows the declarations meant for the "Advanced settings" window.
    void SetPlugin(MPluginHost* host, bool advanced = false);
    MPluginHost* GetHost() const noexcept { return fHost; }
    // Removes everything generated; true when child controls were deleted.
    bool Detach();
    // The control under which the parameters are built: the fill container,
    // or the scroller's container while the scroller is in use.
    MControl* GetParameterParent() const;
    // The container that holds the parameters ("standard" in a split panel).
    MControl* GetParameterContainer() const noexcept { return fParameterContainer; }
    // The generated control of a declaration (value control, button, group
    // panel), or null.
    MControl* GetParameterControl(int32_t index) const;
    // A switch declaration shown in a group's caption, or null.
    MCaptionButton* GetCaptionSwitch(int32_t index) const;
    MContainerWithTabSet* GetTabSet() const noexcept { return fTabSet; }
    MPluginParameters* GetAdvancedPanel() const noexcept { return fAdvancedPanel; }
    MPluginParameters* GetOwnerPanel() const noexcept { return fOwnerPanel; }
    MScroller* GetScroller() const noexcept { return fScroller; }
    bool IsAdvancedRole() const noexcept { return fAdvancedRole; }
    const MPluginEffectAreas& GetEffectAreas() const noexcept { return fEffectAreas; }

    // A host change of one parameter: the control shows the value again.
    void UpdateParameterControl(int32_t index);
    // A parameter's value has changed through the panel; the advanced
    // window passes it on to its owner panel.
    virtual void ParameterChanged(int32_t index);
    // With a host: tells the effect, then ParameterChanged and the change event.
    void NotifyParameterChanged(int32_t index);
    // Every group's enable switch shows on its group panel.
    void ApplyGroupSwitchLooks();
    // The user area and the right area show only when they hold controls.
    void UpdateEffectAreaVisibility();

    void UpdatePlacement() override;
    // Switches every group with an enable switch on.
    void ResetState() override;
    void GenerateDocCallback(MDocumentationContext* context) override;

    // MParameterPanel: the bridge's host-parameter objects call these.
    void RefreshParameter(int32_t parameterIndex) override { UpdateParameterControl(parameterIndex); }
    void Refresh() override { MControl::Refresh(); }

    // The user's actions on the generated pieces, as their handlers run them.
    void OnTabSelected(MOnNotifyParams* params);
    void OnAdvancedButtonClicked(MOnClickParams* params);

    // Fired at once when a parameter changed through the panel.
    MEvent<MOnPluginParameterChangeParams, MHandlerNoAdditionals> fChangeEvent;
    // Posted by the effect side (any thread) with a parameter index.
    MOnItemEvent<int32_t> fParameterChangedEvent;
    MOnNotifyEvent fStatesChangedEvent;

private:
    struct GroupSwitch {
        MControl* group;
        uint8_t* enable;
        MPluginParameterInfo* declaration;
    };
    struct CaptionButtonLink {
        MCaptionButton* button;
        int32_t index;           // parameter index
        MControl* group;         // the group panel ("enable" switches)
        MPluginParameterInfo* declaration; // the group with the preset manager (random buttons)
    };
    class BuildWalk;

    void Build(const MArray<MPluginParameterInfo*>& declarations, int32_t editorMode, bool advanced);
    MPluginParameterInfo* Declaration(int32_t index) const;
    void ForEachPanel(void (MPluginParameters::*step)(int32_t), int32_t index);
    void RefreshControl(int32_t index);
    void RefreshStates(int32_t);
    void RefreshAll(int32_t);
    void RefreshTwin(int32_t index);
    void RandomizeGroup(MPluginParameterInfo* group, bool preset);
    void RepaintAfterRandomize();
    const CaptionButtonLink* FindCaptionLink(const MCaptionButton* button) const;

    void OnControlChanged(MOnNotifyParams* params);
    void OnActionButtonClicked(MOnClickParams* params);
    void OnCaptionSwitchClicked(MOnItemParams<MCaptionButton*>* params);
    void OnGroupSwitchClicked(MOnItemParams<MCaptionButton*>* params);
    void OnGroupCollapsed(MOnNotifyParams* params);
    void OnRandomizeGroupClicked(MOnItemParams<MCaptionButton*>* params);
    void OnRandomizeTabClicked(MOnClickParams* params);
    void OnRandomPresetTabClicked(MOnClickParams* params);
    void OnAdvancedChange(MOnPluginParameterChangeParams* params);
    void OnEffectParameterChanged(MOnItemParams<int32_t>* params);
    void OnEffectStatesChanged(MOnNotifyParams* params);
    // The host callbacks of the effect's requests 2 and 3.
    static void PostParameterStatesChanged(MPluginHost* host, int64_t code, MPluginArguments* arguments);
    static void PostParameterChanged(MPluginHost* host, int64_t index, MPluginArguments* arguments);

    MPluginHost* fHost = nullptr;
    MContainerWithTabSet* fTabSet = nullptr;
    MScroller* fScroller = nullptr;
    MContainer* fFillContainer = nullptr;
    MControl* fParameterContainer = nullptr;
    MLayoutSwitch* fSwitchLayout = nullptr;
    MPluginParameters* fAdvancedPanel = nullptr;
    MPluginParameters* fOwnerPanel = nullptr;
    MPluginEffectAreas fEffectAreas;
    bool fAdvancedRole = false;
    // The generated control of each declaration, by parameter index.
    MArray<MControl*> fControls;
    std::vector<CaptionButtonLink> fCaptionSwitches;
    std::vector<CaptionButtonLink> fGroupButtons;
    std::vector<GroupSwitch> fGroupSwitches;
    // The groups of each row, as parameter indices, for the collapse state.
    std::vector<std::vector<int32_t>> fRows;
};
