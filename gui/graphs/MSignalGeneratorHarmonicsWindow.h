#pragma once
// The "Harmonics generator" window of a signal generator: the generator of
// harmonic series (shape parameters and a seed), the post-processor, and the
// sample analyser with its loaded sample, the analysed period and the
// position line. Every edit goes straight into the generator, which then
// recomputes its harmonics and wave table.

#include <cstdint>
#include <memory>

#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MAudioImageGraph.h"
#include "gui/graphs/MGeneratorWindowSupport.h"
#include "gui/graphs/MLineGraph.h"

class MGraphEditor;
class MSignalGenerator;
class MSignalGeneratorEditor;

class MSignalGeneratorEditorHarmonicsGenerator : public MWindow {
public:
    using PositionLine = MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;

    // valueControlKind as CreateValueControl takes it.
    MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator* generator, MSignalGeneratorEditor* editor,
                                             int32_t valueControlKind);
    ~MSignalGeneratorEditorHarmonicsGenerator() override;

    static void SetPresetsMaker(MGeneratorWindowPresetsHook<MSignalGeneratorEditorHarmonicsGenerator>::Maker maker)
    {
        MGeneratorWindowPresetsHook<MSignalGeneratorEditorHarmonicsGenerator>::maker = maker;
    }
    MGeneratorWindowPresets* GetPresets() const { return fPresets.get(); }

    MSignalGenerator& GetGenerator() const { return *fGenerator; }
    MSignalGeneratorEditor* GetGeneratorEditor() const { return fEditor; }
    MGraphEditor* GetSampleEditor() const { return fSampleEditor; }
    MGraphEditor* GetPeriodEditor() const { return fPeriodEditor; }
    MControl* GetLog() const { return fLog; }
    MControl* GetSampleRatioControl() const { return fRatioControl; }
    MControl* GetAveragingControl() const { return fAveragingControl; }
    MControl* GetDetectionModeControl() const { return fDetectionControl; }
    PositionLine& GetPositionLine() { return fPositionLine; }
    MAudioImageGraph& GetSampleImage() { return fSampleImage; }
    MAudioImageGraph& GetPeriodImage() { return fPeriodImage; }

    // The sample from "SampleFilePath": an empty path frees it; a path that
    // is not a readable sample file or does not load leaves it empty, silently.
    void ReloadSample();
    // The generator recomputes, the log and the period follow, the table is
    // rebuilt and the generator editor hears of it.
    void ApplyHarmonics();
    // Shows the analysis controls and pictures only with a loaded sample,
    // the ratio also while analysed harmonics are stored.
    void UpdateSampleControls();
    // The "Load file" button's work after the dialog: loads the file into
    // the generator's sample and stores its path. An MException passes on
    // and changes neither the path nor the stored harmonics.
    void LoadSampleFile(const MString& path);
    void OnNewSeed(MOnClickParams* = nullptr);
    void OnAnalysisChange(MOnNotifyParams* = nullptr);

private:
    void OnParameterChange(MOnNotifyParams*) { ApplyHarmonics(); }
    void OnForward(MOnNotifyParams* params);
    void OnLoadFile(MOnClickParams*);
    MControl* AddValueControl(MControl* panel, const char* label, const char* id, MValue* value, double reset,
                              const char* help, void (MSignalGeneratorEditorHarmonicsGenerator::*change)(MOnNotifyParams*));

    MSignalGenerator* fGenerator;
    MSignalGeneratorEditor* fEditor;
    int32_t fValueControlKind;
    MCloseButtonLayout fClose;
    MAudioImageGraph fSampleImage;
    MAudioImageGraph fPeriodImage;
    MGraphEditor* fSampleEditor = nullptr;
    MGraphEditor* fPeriodEditor = nullptr;
    MControl* fLog = nullptr;
    MControl* fRatioControl = nullptr;
    MControl* fAveragingControl = nullptr;
    MControl* fDetectionControl = nullptr;
    PositionLine fPositionLine;
    MAxisRendererPercents fPercentAxis{-100, 100, 50};
    std::unique_ptr<MGeneratorWindowPresets> fPresets;
};
