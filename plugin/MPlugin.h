#pragma once
// The effect's side of the road: code dispatch, parameter XML and
// randomisation (MPlugin) and the processing codes (MAudioEffectPlugin).

#include <atomic>
#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "core/MTryLock.h"
#include "plugin/MPluginArguments.h"
#include "plugin/MPluginDescription.h"

class MXMLItem;
struct XMLStoreContext;
struct MPluginParameterInfo;

// The base of every effect object. Its lock pointer (MLockable) points at
// its own lock after construction; the plug-in object points it at its
// processing lock.
class MPresetManagerBase;

// A group's presets live in the preset library, which this library does not
// link: that library registers what the effect does with a group's manager.
struct MGroupPresetOperations {
    // Two-way store of the manager's state in the element of the context.
    void (*store)(MPresetManagerBase& manager, XMLStoreContext& context);
    // The presets button shows the current preset again.
    void (*updateButton)(MPresetManagerBase& manager);
    // The manager reads its settings again.
    void (*loadSettings)(MPresetManagerBase& manager);
};
const MGroupPresetOperations* MGetGroupPresetOperations() noexcept;
// Not owned; null removes them.
void MSetGroupPresetOperations(const MGroupPresetOperations* operations) noexcept;

class MPlugin : public MEventTarget, public MLockable {
public:
    MPlugin();
    // Deletes the gain report, then the level-detector report.
    ~MPlugin() override;
    MPlugin(const MPlugin&) = delete;
    MPlugin& operator=(const MPlugin&) = delete;

    virtual int64_t Dispatch(int64_t code, MPluginArguments* arguments);
    virtual MPlugin* SetHost(void* hostObject, MPluginInterfaceFunction callback);
    virtual void Initialize();
    virtual void BackupParameterValues();
    virtual void ParameterChanged(int32_t index);
    virtual void ApplyParameterChanges();
    virtual void SetEditor(void** editor);
    virtual void ClearEditor(uint64_t argument);
    virtual bool SaveParameters(MXMLItem* element);
    virtual bool LoadParameters(MXMLItem* element);
    virtual void StoreSpecialParameters(XMLStoreContext& context);
    virtual void UpdateGroupPresetButtons();
    virtual int64_t SaveParameterGroup(int32_t index, MXMLItem* element);
    virtual void LoadParameterGroup(int32_t index, MXMLItem* element);
    virtual int64_t StoreParameterGroupExtra(int32_t index, XMLStoreContext& context);
    virtual void AfterParametersLoaded();
    virtual void HandleCode13();
    virtual int32_t HandleCode14(uint64_t argument);
    virtual int32_t RandomizeParameters(double amount);
    virtual void RandomizeSpecialParameters();
    virtual void LoadGroupPresetSettings();
    virtual int64_t HandleCode20(uint64_t argument0, uint64_t argument1);

    // The effect's own notifications to its host; -1 without host.
    int64_t CallHost(int64_t code, MPluginArguments* arguments);
    // Before each processed block: applies the changes a parameter marked.
    void ApplyPendingChanges();
    void SetChangePending() noexcept { fDescription.SetFlag(MPluginDescription::FlagChangePending, true); }

    MPluginDescription& GetDescription() noexcept { return fDescription; }
    MLock& GetOwnLock() noexcept { return fOwnLock; }
    void* GetEditor() const noexcept { return fEditor; }

    // One declaration's attributes in the element (group mode trims the
    // digits of numbered group copies from its name).
    static void SaveDeclaration(const MPluginParameterInfo& record, MXMLItem& element, bool groupMode);
    static void LoadDeclaration(MPluginParameterInfo& record, MXMLItem& element, bool groupMode);
    // Moves the value at random (amount 0..1; 1 the whole range); without
    // force only randomisable declarations move.
    static void RandomizeDeclaration(MPluginParameterInfo& record, bool force, double amount);
    static void ClampDeclaration(MPluginParameterInfo& record);
    // The attribute base name of a declaration.
    static MString AttributeName(const MPluginParameterInfo& record, bool groupMode);

protected:
    // End (exclusive) of the group that starts at index.
    int32_t GroupEnd(int32_t index) const;

    MPluginInterfaceFunction fHostCallback = nullptr;
    void* fHostObject = nullptr;
    MLock fOwnLock;
    void* fEditor = nullptr;
    MPluginDescription fDescription;
};

// The audio layer of an effect: the processing codes 100 to 106.
class MAudioEffectPlugin : public MPlugin {
public:
    int64_t Dispatch(int64_t code, MPluginArguments* arguments) override;

    virtual int32_t InitProcessing(uint32_t channels, double sampleRate);
    virtual void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples);
    virtual void ProcessUpdate();
    virtual int32_t QueryCode102();
    virtual int32_t GetTailSize();
    virtual int32_t GetLatency();
    virtual void NotifyCode104(uint32_t value);

    // Copies each channel prepared for processing from input to output; an
    // in-place channel (same buffer) is left alone. Audio thread.
    void CopyInputsToOutputs(const float* const* inputs, float* const* outputs, int32_t sampleCount) const noexcept;
    // InitProcessing, remembering the channel count for CopyInputsToOutputs:
    // the road of the InitProcessing request and of the bridge.
    int32_t PrepareProcessing(uint32_t channels, double sampleRate);
    uint32_t GetProcessingChannelCount() const noexcept { return fProcessingChannels.load(std::memory_order_relaxed); }
    // The longest block the host announced (0: it announced none). Set before
    // InitProcessing, so that block buffers get their room at set-up.
    void SetMaximumBlockSize(int32_t samples) noexcept { fMaximumBlockSize = samples > 0 ? samples : 0; }
    int32_t GetMaximumBlockSize() const noexcept { return fMaximumBlockSize; }

protected:
    // For an effect that prepares its channels on a road of its own.
    void SetProcessingChannelCount(uint32_t channels) noexcept
    {
        fProcessingChannels.store(channels, std::memory_order_relaxed);
    }

private:
    std::atomic<uint32_t> fProcessingChannels{0};
    int32_t fMaximumBlockSize = 0;
};
