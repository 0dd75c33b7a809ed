#pragma once
// The presets of the plug-in's complete settings: one manager per plug-in
// object, made by the plug-in's constructor through the maker that
// InstallPluginPresetManager registers. The plug-in's SavePreset and
// LoadPreset are its store and load hooks.

#include "plugin/MPluginPresetManagerLink.h"
#include "presets/MPresetManagerT.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;

template <>
struct MPresetOwnerTraits<MAudioEffectPluginToAudioPluginAdapter> {
    static bool SavePreset(MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& preset, int32_t index,
                           MControl* parent, bool silent);
    static bool LoadPreset(MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& settings, MControl* parent);
};

class MPluginPresetManager final : public MPluginPresetManagerLink {
public:
    // The open editor's window of a plug-in, or null.
    using EditorWindowFinder = MControl* (*)(MAudioEffectPluginToAudioPluginAdapter& plugin);

    MPluginPresetManager(MAudioEffectPluginToAudioPluginAdapter& plugin, EditorWindowFinder editorWindow);
    ~MPluginPresetManager() override;

    // The plug-in's manager, or null when it has none of this kind.
    static MPluginPresetManager* Of(MAudioEffectPluginToAudioPluginAdapter& plugin);

    MPresetManagerT<MAudioEffectPluginToAudioPluginAdapter>& GetManager() noexcept { return fManager; }
    // Until Setup named it the manager has no presets file: steps, programs
    // and random settings do nothing (a manager without a name has no file).
    bool IsSetUp() const { return !fManager.GetName().IsEmpty(); }

    void Setup(const MString& name, void* ownerWindow) override;
    void ForgetOwnerWindow() override;
    void LoadNeighbourPreset(int32_t step) override;
    bool LoadProgram(const MString& folder, int32_t program) override;
    void UpdateCaptionButton() override;
    void SetExchangeAddress(const MString& address) override { fManager.SetExchangeAddress(address); }
    const MString& GetExchangeAddress() const override { return fManager.GetExchangeAddress(); }
    // The manager's smart randomizer, with its result kept in settings for
    // the plug-in to load under its locks (its load hook is not called).
    // Answers the pool's odds, or 0 when nothing was mixed.
    int32_t MixRandomSettings(MXMLItem& settings) override;

    // Where the load hook puts its settings instead of applying them, or null.
    MXMLItem* GetCapture() const noexcept { return fCapture; }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    EditorWindowFinder fEditorWindow;
    MPresetManagerT<MAudioEffectPluginToAudioPluginAdapter> fManager;
    MXMLItem* fCapture = nullptr;
    bool fCaptured = false;

    friend struct MPresetOwnerTraits<MAudioEffectPluginToAudioPluginAdapter>;
};

// Every plug-in object made afterwards gets a plug-in preset manager whose
// windows and steps go to the editor window that finder names.
void InstallPluginPresetManager(MPluginPresetManager::EditorWindowFinder finder) noexcept;
