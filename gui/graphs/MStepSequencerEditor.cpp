/*
 * Edits a sequence of step values in [-1, 1], the step count, a quantization and, when a signal
 * generator is given, a shape type for each step chosen from a palette. The window writes straight
 * into the caller's count and value arrays and into the generator's step types. It keeps copies
 * taken at construction, which OnCancel puts back. Edits run the change handlers, and count,
 * quantization and base changes also rebuild the axes through UpdateAxes. With a generator the
 * graph paints the generator's rendered steps; without one it paints bars. Presets store the same
 * state as XML attributes, which are clamped when loaded.
 */
#include "gui/graphs/MStepSequencerEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MTranslate.h"
#include "dsp/MSignalGenerator.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MRasterLines.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MRects.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "io/MXMLItem.h"
#include "values/MValueUnits.h"

namespace {

// Shared by all editors; only windows built after SetPresetsMaker get a presets bar.
MStepSequencerPresetsMaker gStepSequencerPresetsMaker = nullptr;

MString StepSequencerTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// Quantization runs from 1 to 100, and 1 is shown as "Off".
constexpr int32_t kStepSequencerMinimumCount = 2;
constexpr int32_t kStepSequencerMaximumQuantization = 100;

// Half rounds up.
int32_t StepSequencerRoundHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }

// The number of an attribute or of a sub-element of that name with a
// required "value"; the fallback when neither is there.
MString StepSequencerPresetText(const MXMLItem& settings, const MString& name, const MString& fallback)
{
    // A sub-element takes precedence over an attribute of the same name.
    if (const MXMLItem* element = settings.FindFirstSubItem(name))
        return element->GetRequiredAttribute("value");
    return settings.GetAttribute(name, fallback);
}

} // namespace

MStepSequencerEditor::MStepSequencerEditor(const MString& id, const MString& caption, int32_t* count, float* values,
                                           int32_t valueControlKind, MSignalGenerator* generator,
                                           MSignalGeneratorEditor* owner)
    : MWindow(nullptr, id, caption, 0), fCount(count), fValues(values), fGenerator(generator), fOwner(owner),
      fRender(std::make_unique<float[]>(kRenderSize))
{
    // The count control edits *count directly through this binding.
    fCountValue = std::make_unique<MValueInt>(MValueBinding<int>::Variable(*fCount), kStepSequencerMinimumCount,
                                              kMaxSteps);
    SetFlag(MControlFlag::SaveSubControlState, false);
    SetCaptionType(2);
    SetHelpFlags(8);
    fGraph.SetGenerator(generator, owner);
    fGraph.SetStorage(values, count);
    // The copies for OnCancel take as many values as fSavedValues holds, so values must point to
    // at least that many floats.
    std::memcpy(fSavedValues, values, sizeof fSavedValues);
    fSavedCount = *count;
    if (generator)
        std::memcpy(fSavedTypes, generator->stepTypes, sizeof fSavedTypes);
    fGraph.SetRange(-1.0, 1.0);
    fGraph.SetBaseValue(0.0);
    fGraph.OnChange.AddHandler(this, &MStepSequencerEditor::OnGraphChanged);

    if (generator) {
        fBaseButton = new MCaptionButton("StepBaseLowest", MContent(StepSequencerTranslate("Base on 0%")), true,
                                         MBoundBool::Referring(&generator->stepBaseLowest));
        fBaseButton->AddClickHandler(this, &MStepSequencerEditor::OnBaseChange);
        AddCaptionButton(fBaseButton);
    }

    fEditor = new MGraphEditor(this, "graph");
    fEditor->AddGraph(&fGraph, true);
    fEditor->SetMinimalSize({300, 200});
    fEditor->SetOption(MGraphEditor::ShowZoomerX | MGraphEditor::ShowZoomerY, false);
    fEditor->SetGridSubdivisions(0, 4);
    SetClientControl(fEditor);

    CreateOkCancelButtons(fButtons, this, true);
    fButtons.cancelButton->OnButtonClick.AddHandler(this, &MStepSequencerEditor::OnCancelClick);

    if (gStepSequencerPresetsMaker)
        fPresets = gStepSequencerPresetsMaker(*this);

    if (generator)
        BuildPalette();

    // The grid is wider with a generator, where the quantization control joins the count control.
    new MLayoutGrid(this, generator ? 4 : 2, 1);
    fCountControl = CreateValueControl(this, valueControlKind, StepSequencerTranslate("Number of steps"), "Count",
                                       fCountValue.get(), 0);
    if (fCountControl)
        fCountControl->OnChange.AddHandler(this, &MStepSequencerEditor::OnCountChange);

    // The value is bound to the generator's stepQuantization, or to the window's own field when
    // there is no generator.
    fQuantizationValue = std::make_unique<MValueIntWithSpecialValue0>(
        generator ? MValueBinding<int>::Variable(generator->stepQuantization)
                  : MValueBinding<int>::Variable(fOwnQuantization),
        1, kStepSequencerMaximumQuantization);
    fQuantizationValue->SetSpecialValue(1, StepSequencerTranslate("Off"));
    // Without a generator there is no quantization control, palette or random buttons, but the
    // axes are still built.
    if (!generator) {
        UpdateAxes();
        return;
    }
    fQuantizationControl = CreateValueControl(this, valueControlKind, StepSequencerTranslate("Quantization"),
                                              "Quantization", fQuantizationValue.get(), 0);
    if (fQuantizationControl)
        fQuantizationControl->OnChange.AddHandler(this, &MStepSequencerEditor::OnQuantizationChange);
    (new MLayoutOccupyBorder(this))->SetBands(0, 8, 0, 0);
    auto* top = new MLayoutTop(this);
    struct RandomButton {
        const char* id;
        const char* caption;
        const char* help;
        void (MStepSequencerEditor::*click)(MOnClickParams*);
    };
    static const RandomButton kRandomButtons[] = {
        {"RandomValues", "Random values",
         "<name><img icon=randomize> Random values button</name> generates random sequence of values, but keeps the "
         "shape of each step.",
         &MStepSequencerEditor::OnRandomValuesClick},
        {"RandomShapes", "Random shapes",
         "<name><img icon=randomize> Random shapes button</name> generates random sequence of shapes, but keeps the "
         "values of each step.",
         &MStepSequencerEditor::OnRandomShapesClick},
    };
    for (const RandomButton& r : kRandomButtons) {
        auto* button = new MButton(this, r.id, MContent(StepSequencerTranslate(r.caption), 119));
        button->SetHelp(StepSequencerTranslate(r.help));
        button->OnButtonClick.AddHandler(this, r.click);
        top->AddControl(button);
    }
    UpdateAxes();
}

MStepSequencerEditor::~MStepSequencerEditor()
{
    // The controls use the values, axes, graph and presets bar this window
    // holds: they go first (a graph editor leaves its graphs as it dies).
    fPresets.reset();
    DeleteChildren(0);
}

void MStepSequencerEditor::SetPresetsMaker(MStepSequencerPresetsMaker maker)
{
    gStepSequencerPresetsMaker = maker;
}

// The clamp keeps a bad stored count from indexing past the arrays; a negative count gives 0.
int32_t MStepSequencerEditor::StepCount() const { return std::clamp(*fCount, 0, kMaxSteps); }

int32_t MStepSequencerEditor::GetQuantization() const
{
    return std::clamp(fQuantizationValue->GetValue(), 1, kStepSequencerMaximumQuantization);
}

void MStepSequencerEditor::SetQuantization(int32_t levels)
{
    fQuantizationValue->SetValue(std::clamp(levels, 1, kStepSequencerMaximumQuantization));
}

// Each type gets a switchable button whose radio group is the graph's current type storage.
// Clicking a switched button again stores -1, which means no type. Type 0 sits alone on top, and
// the rest go into a 4 by 9 grid.
void MStepSequencerEditor::BuildPalette()
{
    auto* palette = new MContainer(this, "Types");
    (new MLayoutLeft(this))->AddControl(palette);
    auto* first = new MLayoutTop(palette);
    fGraph.SetCurrentType(-1);
    MLayoutGrid* grid = nullptr;
    for (int32_t type = 0; type < kTypeCount; ++type) {
        MContent content;
        content.Edit().SetBitmap(GetTypeIcon(type));
        auto* button = new MButton(palette, MString::Format("Type%d", type), content);
        button->SetMode(MButton::kSwitchable | MButton::kUnswitchable, true);
        button->SetSwitchedValue(type);
        button->SetUnswitchedValue(-1);
        button->SetRadioGroup(fGraph.GetCurrentTypeStorage());
        button->OnButtonClick.AddHandler(this, &MStepSequencerEditor::OnTypeClick);
        fTypeButtons[type] = button;
        if (type == 0) {
            first->AddControl(button);
            grid = new MLayoutGrid(palette, 4, 9);
        } else {
            grid->AddControl(button);
        }
    }
}

// Icons are built on first use and cached for the life of the window. The shape is drawn as an
// opaque line in colour 1 over a transparent fill, with the columns under it in a contrasting
// colour.
MBitmap* MStepSequencerEditor::GetTypeIcon(int32_t type)
{
    if (type < 0 || type >= kTypeCount)
        return nullptr;
    if (fIcons[type])
        return fIcons[type].get();
    MColor shape = GetColor(1);
    shape.alpha = 255;
    MColor contrast = shape;
    MColor::MakeContrasting(contrast);
    auto icon = std::make_unique<MBitmap>(MVector2DT<int>{kIconSize, kIconSize});
    icon->Fill({shape.red, shape.green, shape.blue, 0});
    const float* table = GetStepShapeTable(type);
    MArray<MVector2DT<double>> points;
    // The points start and end on the bottom row, so the outline closes along it.
    points.Add({0.0, 31.0});
    for (int32_t x = 0; x < kIconSize; ++x) {
        // The table is sampled every 32 entries; x = 3 reads table[96], and a value of 0.5 gives h
        // = 15.5, which fills rows 15 to 31.
        const float h = 31.0f * table[32 * x];
        points.Add({double(x), 31.0 - h});
        LineOp<MColorOp::Overlay>(*icon, {x, 31 - static_cast<int32_t>(h)}, {x, 31}, contrast);
    }
    points.Add({31.0, 31.0});
    PolyLineFOp<MColorOp::Overlay>(*icon, points, {0, 0}, shape);
    fIcons[type] = std::move(icon);
    return fIcons[type].get();
}

void MStepSequencerEditor::UpdateAxes()
{
    // The renderer is detached before the list it points at is cleared.
    fEditor->SetXAxisRenderer(nullptr);
    fStepAxis.Clear();
    const int32_t n = StepCount();
    for (int32_t k = 0; n > 0 && k <= n; ++k)
        fStepAxis.AddTextItem(static_cast<double>(k) / n, MString::Format("%d", k + 1));
    fEditor->SetXAxisRenderer(&fStepAxis);
    fEditor->SetYAxisRenderer(nullptr);
    const bool lowest = fGenerator && fGenerator->stepBaseLowest;
    // With stepBaseLowest, bars grow from -1 and the visible range is 0 to 1; otherwise they grow
    // from 0 and the range is -1 to 1.
    fGraph.SetBaseValue(lowest ? -1.0 : 0.0);
    fEditor->SetRangeY(lowest ? 0.0 : -1.0, 1.0);
    const int32_t q = GetQuantization();
    fGraph.SetQuantisation(q);
    if (q < 2) {
        // Without quantization the percent axis is used; otherwise q = 5 gives labels "0" to "4"
        // at 0, 0.25, 0.5, 0.75 and 1.
        fPercentAxis.SetRange(lowest ? 0 : -100, 100, 20);
        fEditor->SetYAxisRenderer(&fPercentAxis);
    } else {
        fQuantizationAxis.Clear();
        for (int32_t k = 0; k < q; ++k)
            fQuantizationAxis.AddTextItem(static_cast<double>(k) / (q - 1), MString::Format("%d", k));
        fEditor->SetYAxisRenderer(&fQuantizationAxis);
    }
    fEditor->Invalidate();
}

// Forwards a graph edit to this window's OnChange and to the owner's step value event, together
// with the step index.
void MStepSequencerEditor::OnGraphChanged(MOnItemParams<int>* params)
{
    OnChange.Fire(MOnNotifyParams(nullptr, this));
    if (fOwner)
        fOwner->OnItem[MSignalGeneratorEditor::kItemStepValue].Fire(MOnItemParams<int>(nullptr, fOwner, params->item));
}

void MStepSequencerEditor::OnCountChange(MOnNotifyParams*)
{
    UpdateAxes();
    Invalidate();
    // Count changes run the change handlers; quantization changes only redraw.
    ExecuteOnChange();
}

void MStepSequencerEditor::OnQuantizationChange(MOnNotifyParams*)
{
    UpdateAxes();
    Invalidate();
}

void MStepSequencerEditor::OnBaseChange(MOnItemParams<MCaptionButton*>*)
{
    UpdateAxes();
    fEditor->Invalidate();
    ExecuteOnChange();
}

void MStepSequencerEditor::OnCancel()
{
    // All saved values, the count and the types are restored, not only the first count steps.
    std::memcpy(fValues, fSavedValues, sizeof fSavedValues);
    *fCount = fSavedCount;
    if (fGenerator)
        std::memcpy(fGenerator->stepTypes, fSavedTypes, sizeof fSavedTypes);
    ExecuteOnChange();
}

bool MStepSequencerEditor::QueryClose()
{
    if (!MWindow::QueryClose())
        return false;
    // Closing with the window's close request also restores the values saved at construction.
    OnCancel();
    return true;
}

void MStepSequencerEditor::OnRandomValues()
{
    const int32_t q = GetQuantization();
    const int32_t n = StepCount();
    for (int32_t i = 0; i < n; ++i) {
        // d is a 15-bit number from 0 to 32767.
        const int32_t d = static_cast<int32_t>((MRandom::Next() >> 16) & 0x7fff);
        if (q < 2) {
            // Gives about -0.99994 for d = 0 and exactly 1.0 for d = 32767.
            fValues[i] = static_cast<float>((d - 16383) / 16384.0);
        } else {
            // Snaps to one of q evenly spaced levels; with q = 3, d = 16384 gives r = 1 and a
            // value of 0.0, and d = 32767 gives r = 2 and 1.0.
            const int32_t r = StepSequencerRoundHalfUp(d / 32767.0 * (q - 1));
            fValues[i] = static_cast<float>(2.0 * r / (q - 1) - 1.0);
        }
    }
    fEditor->Invalidate();
    ExecuteOnChange();
}

void MStepSequencerEditor::OnRandomShapes()
{
    if (!fGenerator)
        return;
    const int32_t n = StepCount();
    // Only the first count steps change, and their values stay as they are.
    for (int32_t i = 0; i < n; ++i)
        fGenerator->stepTypes[i] = static_cast<uint8_t>((MRandom::Next() >> 16) % kTypeCount);
    fEditor->Invalidate();
    ExecuteOnChange();
}

void MStepSequencerEditor::PaintGraph(MGraphEditor* editor, MDrawer* drawer)
{
    if (!fGenerator) {
        fGraph.PaintBarsOnly(editor, drawer);
        return;
    }
    // Renders kRenderSize samples at amplitude 1.0, and the curve is taken from them.
    fGenerator->RenderSteps(fRender.get(), 1.0);
    const MRectT<int>& rect = editor->GetGraphRect();
    const MRectT<int> previousClip = drawer->GetClipRect();
    const MRectT<int> clip = Intersect(previousClip, rect);
    const double ymin = editor->GetVisibleYFrom();
    const double yspan = editor->GetVisibleYTo() - ymin;
    // Nothing is drawn when the clip is empty or the visible span is zero or NaN, and the clip has
    // not been changed yet at that point.
    if (clip.IsEmpty() || !(yspan > 0))
        return;
    drawer->SetClipRect(clip);
    const double width = rect.x2 + 1.0 - rect.x1;
    const double height = rect.y2 - rect.y1;
    auto rowOf = [&](double u) { return rect.y2 - height * (u - ymin) / yspan; };
    fCurve.Clear(true, false);
    int32_t previous = -1;
    for (int32_t x = clip.x1; x <= clip.x2; ++x) {
        const int32_t j = std::clamp(static_cast<int32_t>(std::floor(kRenderSize * (x - rect.x1) / width)), 0,
                                     kRenderSize - 1);
        double s = 0.0;
        if (previous < 0) {
            s = fRender[j];
        } else if (j > previous) {
            // When several samples fall into one column, their maximum is drawn, so narrow peaks
            // stay visible.
            s = *std::max_element(fRender.get() + previous + 1, fRender.get() + j + 1);
        }
        previous = j;
        s = std::min(s, 1.0);
        // Samples are mapped from [-1, 1] to u = (s + 1) / 2; s = 0 gives 0.5, and anything below
        // -1 gives 0.
        const double u = s < -1.0 ? 0.0 : (s + 1.0) / 2.0;
        fCurve.Add({double(x), rowOf(u)});
    }
    const MColor color = fGraph.GetColor(editor, drawer);
    MColor area = color;
    area.alpha = static_cast<uint8_t>((color.alpha + 1) * 100 / 256);
    // Each column is filled from the curve down or up to the row of the graph's base value, mapped
    // the same way, and the curve is then drawn over the fill as a 2 pixel line.
    const int32_t baseRow = GraphPixelRounded(rowOf((fGraph.GetBaseValue() + 1.0) / 2.0));
    for (const MVector2DT<double>& point : fCurve) {
        const int32_t row = GraphPixelRounded(point.y);
        const int32_t x = static_cast<int32_t>(point.x);
        drawer->FillRectangle({x, std::min(row, baseRow), x, std::max(row, baseRow)}, area, MColorOp::Alphablend);
    }
    for (const MVector2DT<double>& point : fCurve)
        drawer->LineToF(point, MDrawColor{color, MColorOp::Alphablend, 2});
    drawer->EndLineTo();
    // The clip is put back so that later painting is not limited to the graph.
    drawer->SetClipRect(previousClip);
}

void MStepSequencerEditor::SavePresetSettings(MXMLItem& preset)
{
    preset.SetAttribute("Count", *fCount);
    const int32_t q = GetQuantization();
    // A quantization of 1 (off) leaves no attribute, which matches loading, where a missing
    // attribute means 1.
    if (q != 1)
        preset.SetAttribute("Quantization", q);
    else
        preset.RemoveAttribute("Quantization");
    // All kMaxSteps values are written, with six decimals each.
    for (int32_t i = 0; i < kMaxSteps; ++i)
        preset.SetAttribute(MString::Format("Item%d", i), MString::Format("%.06f", static_cast<double>(fValues[i])));
    if (!fGenerator)
        return;
    const int32_t n = StepCount();
    for (int32_t i = 0; i < n; ++i) {
        const MString name = MString::Format("Types%d", i);
        // The stored byte is read as signed, so 255 is saved as -1.
        const int32_t type = static_cast<int8_t>(fGenerator->stepTypes[i]);
        // Only the first count steps are written, and type 0 removes the attribute so a reused
        // preset item keeps no stale type.
        if (type != 0)
            preset.SetAttribute(name, type);
        else
            preset.RemoveAttribute(name);
    }
}

void MStepSequencerEditor::LoadPresetSettings(const MXMLItem& settings)
{
    // Whatever a preset holds, the count stays one the arrays can take.
    if (settings.FindAttribute("Count"))
        *fCount = static_cast<int32_t>(
            std::clamp<int64_t>(settings.GetAttribute("Count", MString()).ToInteger(), kStepSequencerMinimumCount,
                                kMaxSteps));
    const MString quantization = settings.GetAttribute("Quantization", MString());
    SetQuantization(quantization.IsEmpty()
                        ? 1
                        : static_cast<int32_t>(std::clamp<int64_t>(quantization.ToInteger(), 1,
                                                                   kStepSequencerMaximumQuantization)));
    for (int32_t i = 0; i < kMaxSteps; ++i) {
        // A missing value loads as 0, a non-finite one becomes 0, and any other value is clamped
        // to [-1, 1].
        const double value = StepSequencerPresetText(settings, MString::Format("Item%d", i), "0").ToDouble();
        fValues[i] = std::isfinite(value) ? static_cast<float>(std::clamp(value, -1.0, 1.0)) : 0.0f;
    }
    if (fGenerator) {
        const int32_t n = StepCount();
        for (int32_t i = 0; i < n; ++i) {
            const int64_t type = StepSequencerPresetText(settings, MString::Format("Types%d", i), "0").ToInteger();
            fGenerator->stepTypes[i] = StepTypeFromInteger(type);
        }
    }
    // The change handlers run before UpdateAxes rebuilds the axes for the new count and
    // quantization.
    ExecuteOnChange();
    UpdateAxes();
    if (fCountControl)
        fCountControl->Invalidate();
    fEditor->Invalidate();
}

// Binds the editor to the generator's stepItemCount and stepValues, with the generator and its
// editor as the owner, so this variant always has the palette, quantization control and random
// buttons.
MSignalGeneratorStepSequencerEditor::MSignalGeneratorStepSequencerEditor(MSignalGeneratorEditor& editor)
    : MStepSequencerEditor("SignalGenerator_StepSequencer", StepSequencerTranslate("Step sequencer"),
                           &editor.GetGenerator().stepItemCount, editor.GetGenerator().stepValues,
                           editor.GetValueControlKind(), &editor.GetGenerator(), &editor)
{
    SetHelp(StepSequencerTranslate(
        "<name>Signal generator step sequencer editor</name> controls the step sequencer shape. You can have various "
        "number of steps each with different value and shape. Note that for classic rectangular shapes the output "
        "can be very rough, hence it may be worth considering using <reference>Smoothness</reference> parameter to "
        "smooth the resulting shape out. This will cost additional CPU power of course, but it should be negligible "
        "unless you modulate any of the signal generator parameters."));
}
