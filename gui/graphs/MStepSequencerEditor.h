#pragma once
// The step sequencer window: up to 32 steps between -1 and 1 edited as bars
// in the caller's storage, the number of steps, presets and Ok/Cancel. With
// a signal generator it also has the palette of the 37 step shapes (the
// selected one is stamped onto every step the mouse sets), the "Base on 0%"
// switch, the quantisation, random values and shapes and a preview of the
// generator's steps over the bars. Every edit reaches the caller at once;
// Cancel puts back the values, count and types of the window's start.

#include <cstdint>
#include <memory>

#include "core/MArray.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MBarGraph.h"
#include "values/MValueUnits.h"

class MBitmap;
class MButton;
class MCaptionButton;
class MGraphEditor;
class MSignalGenerator;
class MSignalGeneratorEditor;
class MStepSequencerEditor;
class MXMLItem;

// The window's presets ("MStepSequence"), made by the preset engine that
// installs a maker; none without one.
class MStepSequencerPresets {
public:
    virtual ~MStepSequencerPresets() = default;
};
using MStepSequencerPresetsMaker = std::unique_ptr<MStepSequencerPresets> (*)(MStepSequencerEditor& editor);

class MStepSequencerEditor : public MWindow {
public:
    static constexpr int32_t kMaxSteps = MStepSequencerGraphBase::kMaxSteps;
    static constexpr int32_t kTypeCount = 37;
    static constexpr int32_t kIconSize = 32;
    static constexpr int32_t kRenderSize = 8192;

    // count and values (32) are the caller's; valueControlKind as
    // CreateValueControl takes it; generator and owner null in the plain form.
    MStepSequencerEditor(const MString& id, const MString& caption, int32_t* count, float* values,
                         int32_t valueControlKind, MSignalGenerator* generator, MSignalGeneratorEditor* owner);
    ~MStepSequencerEditor() override;

    static void SetPresetsMaker(MStepSequencerPresetsMaker maker);
    MStepSequencerPresets* GetPresets() const { return fPresets.get(); }

    // Axes, base level and quantisation from the current settings.
    void UpdateAxes();
    // Puts back what the window started with and reports the change.
    void OnCancel();
    // Its caption's close, the window manager's close and Escape are its
    // Cancel: the window shows without a modal run, and its edits have
    // reached the caller already.
    bool QueryClose() override;
    void OnRandomValues();
    // Nothing without a generator.
    void OnRandomShapes();
    // The preview of the generator's steps (the bars without a generator).
    void PaintGraph(MGraphEditor* editor, MDrawer* drawer);

    // The preset's content: "Count", "Quantization" (when not 1), "Item0"..
    // "Item31" and, with a generator, a "Types<i>" of every step whose type
    // is not 0.
    void SavePresetSettings(MXMLItem& preset);
    // Reads them back (the count within 2..32, the quantisation within
    // 1..100, missing items as 0), reports the change and updates the axes.
    // Throws "Could not find required attribute (value)." for an "Item"
    // element without its value; the values read before stay.
    void LoadPresetSettings(const MXMLItem& settings);

    MBarGraph<MStepSequencerGraphBase>& GetGraph() { return fGraph; }
    MGraphEditor* GetGraphEditor() const { return fEditor; }
    const MOkCancelButtons& GetButtons() const { return fButtons; }
    MControl* GetCountControl() const { return fCountControl; }
    MControl* GetQuantizationControl() const { return fQuantizationControl; }
    MAxisRendererList& GetStepAxis() { return fStepAxis; }
    MAxisRendererPercents& GetPercentAxis() { return fPercentAxis; }
    MAxisRendererList& GetQuantizationAxis() { return fQuantizationAxis; }
    MButton* GetTypeButton(int32_t type) const { return fTypeButtons[type]; }
    MCaptionButton* GetBaseButton() const { return fBaseButton; }
    int32_t GetQuantization() const;
    void SetQuantization(int32_t levels);
    // The palette's icon of a step shape, made on first use.
    MBitmap* GetTypeIcon(int32_t type);

private:
    class StepGraph : public MBarGraph<MStepSequencerGraphBase> {
    public:
        explicit StepGraph(MStepSequencerEditor& window) : fWindow(window) {}
        void Paint(MGraphEditor* editor, MDrawer* drawer) override { fWindow.PaintGraph(editor, drawer); }
        void PaintBarsOnly(MGraphEditor* editor, MDrawer* drawer) { PaintBars(editor, drawer); }

    private:
        MStepSequencerEditor& fWindow;
    };

    int32_t StepCount() const;
    void BuildPalette();
    void OnGraphChanged(MOnItemParams<int>* params);
    void OnCountChange(MOnNotifyParams*);
    void OnQuantizationChange(MOnNotifyParams*);
    void OnBaseChange(MOnItemParams<MCaptionButton*>*);
    void OnTypeClick(MOnClickParams*) { Invalidate(); }
    void OnCancelClick(MOnClickParams*) { OnCancel(); }
    void OnRandomValuesClick(MOnClickParams*) { OnRandomValues(); }
    void OnRandomShapesClick(MOnClickParams*) { OnRandomShapes(); }

    StepGraph fGraph{*this};
    MOkCancelButtons fButtons;
    std::unique_ptr<MStepSequencerPresets> fPresets;
    float fSavedValues[kMaxSteps] = {};
    uint8_t fSavedTypes[kMaxSteps] = {};
    int32_t fSavedCount = 0;
    int32_t* fCount;
    float* fValues;
    MSignalGenerator* fGenerator;
    MSignalGeneratorEditor* fOwner;
    MGraphEditor* fEditor = nullptr;
    MControl* fCountControl = nullptr;
    std::unique_ptr<MValueInt> fCountValue;
    MAxisRendererList fStepAxis{false};
    MAxisRendererPercents fPercentAxis{0, 100, 20};
    // Grid lines stay at every level, also where a label is left out.
    MAxisRendererList fQuantizationAxis{true};
    std::unique_ptr<MBitmap> fIcons[kTypeCount];
    MButton* fTypeButtons[kTypeCount] = {};
    MCaptionButton* fBaseButton = nullptr;
    std::unique_ptr<float[]> fRender;
    MArray<MVector2DT<double>> fCurve;
    int32_t fOwnQuantization = 1;
    std::unique_ptr<MValueIntWithSpecialValue0> fQuantizationValue;
    MControl* fQuantizationControl = nullptr;
};

// The signal generator's step sequencer window: the generator's steps, its
// editor's value-control kind, the generator's editor told of every step.
class MSignalGeneratorStepSequencerEditor : public MStepSequencerEditor {
public:
    explicit MSignalGeneratorStepSequencerEditor(MSignalGeneratorEditor& editor);
};
