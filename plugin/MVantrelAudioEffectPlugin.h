#pragma once

#include <cstdint>
#include <memory>

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

class MXMLItem;

// The maker's plug-in class: the A-H settings slots over the bridge.
class MVantrelAudioEffectPlugin : public MAudioEffectPluginToAudioPluginAdapter {
public:
    static constexpr int32_t kSlotCount = 8;

    MVantrelAudioEffectPlugin();
    ~MVantrelAudioEffectPlugin() override;

    void Initialize(const MString& pluginName, const MString& secondName, const MString& presetNameBase,
                    const MString& makerName, MPluginInterfaceFunction interface,
                    const MEditorSize* defaultEditorSize) override;
    void Store(XMLStoreContext& context) override;
    void StoreSettings(XMLStoreContext& context) override;
    void OnProgramChange(int32_t program) override;

    // Switches the live settings to the requested slot.
    void PerformChangeAHPreset();
    void RequestSlot(int32_t slot) { fRequestedSlot = slot; }
    int32_t GetCurrentSlot() const noexcept { return fCurrentSlot; }
    int32_t GetPreviousSlot() const noexcept { return fPreviousSlot; }
    MXMLItem& GetSlot(int32_t slot) { return *fSlots[slot]; }
    MXMLItem& GetDefaultSlot() { return *fDefaultSlot; }
    static bool IsSlotEmpty(const MXMLItem& slot);

    // A state chunk is refused when it holds values out of range.
    bool IsStateUsable(const MXMLItem& settings) override;

private:
    std::unique_ptr<MXMLItem> fSlots[kSlotCount];
    std::unique_ptr<MXMLItem> fDefaultSlot;
    std::unique_ptr<MXMLItem> fDefSettings;
    int32_t fCurrentSlot = 0;
    int32_t fRequestedSlot = 0;
    int32_t fPreviousSlot = -1;
};
