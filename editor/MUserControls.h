#pragma once
// The editor's half of the easy mode: builds the controls of the active
// preset's named multiparameters (big or small knobs and buttons in captioned
// group panels and rows) into the container it is given, and switches between
// the easy-mode panel and the full editor. The bridge decides what to build
// (plugin/MActivePresets.h). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MEvent.h"
#include "plugin/MActivePresets.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MCategorizer;
class MCategorizerItemSelector;
class MControl;
class MKnob;
class MStatic;
struct MOnClickParams;

// The extension of the active preset files in the full selector view's
// folder (beside them: their ".png" pictures and the folder's "image.png").
extern const char* const kActivePresetFileExtension;

class MUserControls final : public MUserControlsView, public MEventTarget {
public:
    static constexpr int32_t kBigFont = 4;

    // easyPanel and fullPanel may be null (nothing to switch); container
    // receives the controls.
    MUserControls(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* easyPanel, MControl* fullPanel,
                  MControl* container);
    ~MUserControls() override;

    // The main editor's road: for a plug-in with active presets, the holder
    // of the full editor and the easy mode (the contents' client control),
    // else null.
    static MControl* CreateModesHolder(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* contents);
    // Adds the easy-mode panel beside the full editor in the holder,
    // registers with the plug-in and shows the current mode. Without the
    // plug-in's "without editor" setting the easy view is the full selector
    // view: "ActivePresetSplitter" with the folder's "Selector" above the
    // face "PresetContents" ("Meters", "ImageBg"/"Image", "Info", "Author",
    // "Editors").
    // With editorMeters (the full editor's "Meters"), the easy view gets a
    // "Meters" of its own and the meter panel moves to the view shown.
    static std::unique_ptr<MUserControls> Install(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* holder,
                                                  MControl* fullEditor, MControl* editorMeters = nullptr);

    void ShowEditMode(bool editMode) override;
    void ClearMultiParameterControls() override;
    void BuildUserControls(const MUserControlPlan& plan) override;
    void ActualiseSelector() override;
    void ReadActivePresetsFolder() override;
    void Relayout() override;

    // The full selector view's parts (null in the simple view).
    MCategorizerItemSelector* GetPresetSelector() const noexcept { return fPresetSelector; }
    MCategorizer* GetCategorizer() const noexcept { return fCategorizer.get(); }
    MControl* GetFace() const noexcept { return fFace; }
    MStatic* GetInfo() const noexcept { return fInfo; }
    MControl* GetAuthor() const noexcept { return fAuthor; }
    MStatic* GetImage() const noexcept { return fImage; }
    // The caption's "SaveActivePreset": shown only in edit mode.
    void SetSaveButton(MCaptionButton* button);

    // The easy view's panel (null: none).
    MControl* GetEasyPanel() const noexcept { return fEasyPanel; }
    // The easy view's "Meters" (null: no meter panel to move).
    MControl* GetEasyMeters() const noexcept { return fEasyMeters; }
    // The control of a multiparameter, or null.
    MKnob* GetKnob(int32_t multiParameter) const;
    MButton* GetButton(int32_t multiParameter) const;

private:
    void BuildSelectorView(MControl* easy);
    // The picture, information and author of the current active preset.
    void FillFace();
    void ShowSaveButton(bool shown);
    void AddControl(MControl* row, const MUserControlPlan::Control& control);
    void OnKnobChanged(MOnNotifyParams* params);
    void OnButtonClicked(MOnClickParams* params);

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MControl* fEasyPanel;
    MControl* fFullPanel;
    MControl* fContainer;
    MControl* fEditorMeters = nullptr;
    MControl* fEasyMeters = nullptr;
    std::unique_ptr<MCategorizer> fCategorizer;
    // The selector's filter: no category chosen lists every file.
    MCategoryMasks fSelectorFilter{};
    MCategorizerItemSelector* fPresetSelector = nullptr;
    MControl* fFace = nullptr;
    MStatic* fInfo = nullptr;
    MControl* fAuthor = nullptr;
    MControl* fImageBg = nullptr;
    MStatic* fImage = nullptr;
    MCaptionButton* fSaveButton = nullptr;
    struct Bound {
        int32_t multiParameter;
        MKnob* knob;
        MButton* button;
    };
    std::vector<Bound> fBound;
    // The record of the control that sent an event, or null.
    const Bound* BoundOf(const void* sender) const;
};
