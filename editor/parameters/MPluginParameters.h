#pragma once
// The generic parameter panel: the effect declares its parameters and the
// panel generates a label and a control for each, keeps them in step with
// the user, the effect and the host, and hands the effect an area for
// controls of its own. Main thread, except the two effect notifications,
// which only post to the deferred event queue.

#include <cstdint>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "gui/controls/MStatic.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MPluginArguments.h"

class MLayoutGrid;
class MPluginHost;
class MPluginParameters;
struct MPluginParameterInfo;

// The areas the effect fills with controls of its own.
struct MPluginEffectAreas {
    MControl* userArea = nullptr;
    MControl* rightArea = nullptr;
    MControl* tabSet = nullptr;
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
    // The identifier under which the panel registers with its host.
    static constexpr int32_t kHostTag = 0x74506445; // "tPdE"

    MPluginParameters(MControl* parent, const MString& name, bool background);
    ~MPluginParameters() override;

    // Attaches to a host and (re)builds; null detaches.
    void SetPlugin(MPluginHost* host);
    MPluginHost* GetHost() const noexcept { return fHost; }
    // Removes everything generated; true when child controls were deleted.
    bool Detach();
    // The control under which the parameters are built.
    MControl* GetParameterParent() const noexcept { return fFillContainer; }
    // The generated control of a declaration, or null.
    MControl* GetParameterControl(int32_t index) const;
    const MPluginEffectAreas& GetEffectAreas() const noexcept { return fEffectAreas; }

    // A host change of one parameter: the control shows the value again.
    void UpdateParameterControl(int32_t index);
    // A parameter's value has changed through the panel.
    virtual void ParameterChanged(int32_t index);
    // With a host: tells the effect, then ParameterChanged and the change event.
    void NotifyParameterChanged(int32_t index);

    // MParameterPanel: the bridge's host-parameter objects call these.
    void RefreshParameter(int32_t parameterIndex) override { UpdateParameterControl(parameterIndex); }
    void Refresh() override { MControl::Refresh(); }

    // Fired at once when a parameter changed through the panel.
    MEvent<MOnPluginParameterChangeParams, MHandlerNoAdditionals> fChangeEvent;
    // Posted by the effect side (any thread) with a parameter index.
    MOnItemEvent<int32_t> fParameterChangedEvent;
    MOnNotifyEvent fStatesChangedEvent;

private:
    void Build(const MArray<MPluginParameterInfo*>& declarations, int32_t editorMode);
    void FileControl(MControl* control, int32_t index);

    void OnControlChanged(MOnNotifyParams* params);
    void OnEffectParameterChanged(MOnItemParams<int32_t>* params);
    void OnEffectStatesChanged(MOnNotifyParams* params);
    // The host callbacks of the effect's requests 2 and 3.
    static void PostParameterStatesChanged(MPluginHost* host, int64_t code, MPluginArguments* arguments);
    static void PostParameterChanged(MPluginHost* host, int64_t index, MPluginArguments* arguments);

    MPluginHost* fHost = nullptr;
    MContainer* fFillContainer = nullptr;
    MPluginEffectAreas fEffectAreas;
    // The generated control of each declaration, by parameter index.
    MArray<MControl*> fControls;
};
