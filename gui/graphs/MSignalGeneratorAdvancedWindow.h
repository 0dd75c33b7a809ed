#pragma once
// The "Advanced settings" window of a signal generator: the custom sample
// and its depth, the shape transformations, the fundamental and harmonics
// 2 to 8, and the two transformation curves with their enable switches. It
// edits the generator in place; Ok only closes it.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/graphs/MGeneratorWindowSupport.h"

class MEnvelopeEditorControl;
class MSignalGenerator;
class MSignalGeneratorEditor;

class MSignalGeneratorEditorAdvanced : public MWindow {
public:
    // The harmonic controls' attachment tag: 2·(n − 2) for the level of
    // harmonic n, one more for its phase.
    static constexpr uint32_t kHarmonicTag = 0;

    // valueControlKind as CreateValueControl takes it.
    MSignalGeneratorEditorAdvanced(MSignalGenerator* generator, MSignalGeneratorEditor* editor,
                                   int32_t valueControlKind);
    ~MSignalGeneratorEditorAdvanced() override;

    static void SetPresetsMaker(MGeneratorWindowPresetsHook<MSignalGeneratorEditorAdvanced>::Maker maker)
    {
        MGeneratorWindowPresetsHook<MSignalGeneratorEditorAdvanced>::maker = maker;
    }
    MGeneratorWindowPresets* GetPresets() const { return fPresets.get(); }

    MSignalGenerator& GetGenerator() const { return *fGenerator; }
    MEnvelopeEditorControl* GetTransform() const { return fTransform; }
    MEnvelopeEditorControl* GetAmplitudeTransform() const { return fAmplitudeTransform; }
    MControl* GetCustomSamplePanel() const { return fCustomSample; }
    MControl* GetTransformationsPanel() const { return fTransformations; }
    MButton* GetOkButton() const { return fButtons.okButton; }

    // The "Load sample" button's work after the dialog: the file's first
    // channel becomes the generator's custom sample. An MException passes on
    // and leaves the previous custom sample.
    void LoadCustomSample(const MString& path);
    // The "Custom sample" panel's contents are live exactly while the
    // generator holds a custom sample (after a preset or a loaded file).
    void UpdateCustomSampleView();

    // Fired with the harmonic control (levels and phases of 2 … 8) as sender.
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnHarmonic;

private:
    void OnValueChange(MOnNotifyParams* params) { OnChange.Fire(MOnNotifyParams(nullptr, params->sender)); }
    void OnShapeChange(MOnNotifyParams* params);
    void OnHarmonicChange(MOnNotifyParams* params) { OnHarmonic.Fire(MOnNotifyParams(nullptr, params->sender)); }
    void OnEnableClick(MOnItemParams<MCaptionButton*>* params);
    void OnLoadCustomSample(MOnItemParams<MCaptionButton*>*);

    MOkCancelButtons fButtons;
    MSignalGenerator* fGenerator;
    MSignalGeneratorEditor* fEditor;
    MEnvelopeEditorControl* fTransform = nullptr;
    MEnvelopeEditorControl* fAmplitudeTransform = nullptr;
    MControl* fCustomSample = nullptr;
    MControl* fTransformations = nullptr;
    std::unique_ptr<MGeneratorWindowPresets> fPresets;
};
