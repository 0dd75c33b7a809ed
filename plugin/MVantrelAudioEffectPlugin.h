#pragma once

#include <cstdint>
#include <memory>

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginEditorCompanion.h"
#include "plugin/MSettingsBackup.h"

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
    bool StoreSettings(XMLStoreContext& context) override;
    // With "ProgramChange" enabled the program picks a preset of the program
    // folder; otherwise an A-H slot (program modulo 8).
    void OnProgramChange(int32_t program) override;

    // Switches the live settings to the requested slot.
    void PerformChangeAHPreset();
    // The live settings become the current slot's stored ones.
    void StoreCurrentSlot();
    // The slot becomes the current and the requested one with the live
    // settings as they are: nothing is stored or loaded.
    void AdoptSlot(int32_t slot);
    void RequestSlot(int32_t slot) { fRequestedSlot = slot; }
    int32_t GetCurrentSlot() const noexcept { return fCurrentSlot; }
    int32_t GetPreviousSlot() const noexcept { return fPreviousSlot; }
    MXMLItem& GetSlot(int32_t slot) { return *fSlots[slot]; }
    MXMLItem& GetDefaultSlot() { return *fDefaultSlot; }
    static bool IsSlotEmpty(const MXMLItem& slot);

    // A state chunk is refused when it holds values out of range.
    bool IsStateUsable(const MXMLItem& settings) override;
    // The plug-in settings window first, then the bridge's sub-editors.
    void GenerateEditorsDocumentation(MSubEditorDocumentation& documentation) override;

    // --- Toolbar (MVantrelToolbarSettings.cpp; main thread) ---------------------
    // The settings store under the three plug-in locks; a read ends with
    // processing prepared again (clipboard, random undo).
    void StoreSettingsLocked(XMLStoreContext& context);
    // The random button: without Shift (0x40) the settings are kept for one
    // undo, then randomised by the modifiers; with Shift the kept settings
    // come back once. False when nothing changed.
    static constexpr uint8_t kRandomShift = 0x40;
    bool OnRandomButton(uint8_t modifiers);
    MSettingsBackup& GetRandomBackup() noexcept { return fRandomBackup; }
    // "OnlinePresetExchange" of the plug-in configuration (written as 0 when
    // missing); when on, the exchange goes to "PresetExchangeAddress" of the
    // same configuration. The address, empty while the exchange is off.
    void ReadOnlinePresetExchange();
    const MString& GetPresetExchangeAddress() const noexcept { return fPresetExchangeAddress; }
    // The slot index the A-H selector shows and sets.
    int32_t* GetRequestedSlotBinding() noexcept { return &fRequestedSlot; }
    // Whether the toolbar offers the random button.
    bool fRandomButtonEnabled = true;
    // Whether the caption leads with the bar of the plug-in's own presets.
    bool fEnablePresetsBar = true;

    // The editor library's objects that outlive one editor; null until the
    // first editor build makes them. Deleted before the editor.
    MPluginEditorCompanion* GetEditorCompanion() const noexcept { return fEditorCompanion.get(); }
    void SetEditorCompanion(std::unique_ptr<MPluginEditorCompanion> companion) noexcept
    {
        fEditorCompanion = std::move(companion);
    }

private:
    std::unique_ptr<MXMLItem> fSlots[kSlotCount];
    std::unique_ptr<MXMLItem> fDefaultSlot;
    std::unique_ptr<MXMLItem> fDefSettings;
    int32_t fCurrentSlot = 0;
    int32_t fRequestedSlot = 0;
    int32_t fPreviousSlot = -1;
    MSettingsBackup fRandomBackup;
    MString fPresetExchangeAddress;
    // Declared last: it goes first, while the editor its windows are owned
    // by still exists (the bridge's destructor closes the editor after).
    std::unique_ptr<MPluginEditorCompanion> fEditorCompanion;
};
