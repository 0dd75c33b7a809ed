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
class MControl;
class MKnob;
struct MOnClickParams;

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
    // registers with the plug-in and shows the current mode.
    // With editorMeters (the full editor's "Meters"), the easy view gets a
    // "Meters" of its own and the meter panel moves to the view shown.
    static std::unique_ptr<MUserControls> Install(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* holder,
                                                  MControl* fullEditor, MControl* editorMeters = nullptr);

    void ShowEditMode(bool editMode) override;
    void ClearMultiParameterControls() override;
    void BuildUserControls(const MUserControlPlan& plan) override;
    void ActualiseSelector() override {}
    void Relayout() override;

    // The easy view's panel (null: none).
    MControl* GetEasyPanel() const noexcept { return fEasyPanel; }
    // The easy view's "Meters" (null: no meter panel to move).
    MControl* GetEasyMeters() const noexcept { return fEasyMeters; }
    // The control of a multiparameter, or null.
    MKnob* GetKnob(int32_t multiParameter) const;
    MButton* GetButton(int32_t multiParameter) const;

private:
    void AddControl(MControl* row, const MUserControlPlan::Control& control);
    void OnKnobChanged(MOnNotifyParams* params);
    void OnButtonClicked(MOnClickParams* params);

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MControl* fEasyPanel;
    MControl* fFullPanel;
    MControl* fContainer;
    MControl* fEditorMeters = nullptr;
    MControl* fEasyMeters = nullptr;
    struct Bound {
        int32_t multiParameter;
        MKnob* knob;
        MButton* button;
    };
    std::vector<Bound> fBound;
    // The record of the control that sent an event, or null.
    const Bound* BoundOf(const void* sender) const;
};
