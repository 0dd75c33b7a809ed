/*
 * Builds the ADSR editor and keeps it in step with the ADSR it edits. The constructor binds one
 * value object to each of the fourteen settings listed by ValueSpecs and wraps some in position
 * scales. It then builds two panels inside a layout switch: a normal one with a preview graph over
 * a value grid, and a custom one with a selector over an editable envelope graph. Actualise picks
 * the panel from the ADSR's customShape flag and fills the graph that is shown. Every edit path
 * rebuilds the ADSR's envelope under its lock and reports through ExecuteOnChange.
 */
#include "gui/graphs/MADSREditor.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MADSRTremoloShapeSettings.h"
#include "gui/graphs/MGraphEditor.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueUnits.h"

namespace {

// The maker is shared by every editor and is null until SetPresetsMaker installs one. Only the
// constructor reads it, so an editor built before a maker is installed keeps no presets bar.
MADSREditorPresetsMaker gADSREditorPresetsMaker = nullptr;

MString ADSRTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// ValueSpec stores this as a plain int32_t, and the constructor's switch uses it to choose the
// value class.
enum ADSRValueKind : int32_t { kADSRTime, kADSRVolume, kADSRPercents, kADSRFrequencyLog };
// Power4 and Square wrap the value in MValueScalePower<4> or MValueScaleSqr, which then sets its
// control's position; None lets the control show the value directly.
enum ADSRScaleKind : int32_t { kADSRScaleNone, kADSRScalePower4, kADSRScaleSquare };

// A column heading: centred in its cell.
MStaticCentered* MakeADSRHeading(MControl* parent, const char* id, const char* text)
{
    // The heading text goes through the translation dictionary, but the id stays untranslated.
    auto* heading = new MStaticCentered(parent, id, MContent(ADSRTranslate(text)));
    heading->SetLayoutPlacement(0);
    return heading;
}

// This help text belongs to the normal panel's settings button; the custom panel's Tremolo button
// carries its own, almost identical text.
constexpr const char* kADSRTremoloHelp =
    "<name><img icon=settings> Settings button</name> displays additional tremolo settings, containing tremolo "
    "behaviour and shape.";

} // namespace

// One of the fourteen values: its setting, kind, range and position scale.
struct MADSREditor::ValueSpec {
    const char* id;
    // A pointer to a member of MADSR. The constructor applies it to fADSR, so each binding targets
    // whichever ADSR is edited, the editor's own copy or the caller's.
    double MADSR::*setting;
    int32_t kind; // ADSRValueKind (a file-local type cannot be a member's type)
    double minimum, maximum;
    int32_t scale; // ADSRScaleKind
};

double ScaleADSRPreview(MEnvelope& envelope, double timeScale)
{
    const double t = std::max(1.0, timeScale);
    const double length = envelope.maxX;
    // Worked example with T = 1000: L = 200 gives D = 300, and maxX becomes 0.667 before it is
    // raised to 1; L = 600 gives D = 1000; L = 2500 gives D = 2500.
    const double d = length <= 0.3 * t ? 0.3 * t : length <= t ? t : length;
    envelope.minX /= d;
    envelope.maxX /= d;
    for (MEnvelopePoint* point : envelope.points)
        point->x /= d;
    envelope.maxX = std::max(envelope.maxX, 1.0);
    return d;
}

// The editor uses fOwnADSR when copy is set or when adsr is null. A null adsr without copy
// therefore edits a default-constructed ADSR.
MADSREditor::MADSREditor(MControl* parent, const MString& id, MADSR* adsr, bool copy, int32_t editorMode,
                         MControl* captionHost)
    : MControlContainer(parent, id), fEditorMode(editorMode), fADSR(copy || !adsr ? &fOwnADSR : adsr)
{
    // A copy is made only when there is a source. UpdateEnvelope runs on the copy before any
    // control or graph reads it.
    if (copy && adsr) {
        fOwnADSR = *adsr;
        fOwnADSR.UpdateEnvelope();
    }
    // Index i is the same in fValues, fShown and ValueSpecs. MakeValueControl relies on this to
    // find the value a control shows.
    for (int32_t i = 0; i < 14; ++i) {
        const ValueSpec& spec = ValueSpecs()[i];
        const MValueBinding<double> binding = MValueBinding<double>::Variable(fADSR->*spec.setting);
        MValue* value = nullptr;
        switch (spec.kind) {
        case kADSRTime: value = new MValueTimeMS(binding, spec.minimum, spec.maximum); break;
        case kADSRVolume: value = new MValueVolume(binding, spec.minimum, spec.maximum); break;
        case kADSRPercents: value = new MValuePercents(binding, spec.minimum, spec.maximum); break;
        case kADSRFrequencyLog: value = new MValueFrequencyLog(binding, spec.minimum, spec.maximum); break;
        }
        // fValues owns the value objects and fScales owns only the wrappers. fShown keeps one
        // non-owning pointer per spec, either the wrapper or the value itself.
        fValues.Add(std::unique_ptr<MValue>(value));
        MValue* shown = value;
        if (spec.scale == kADSRScalePower4)
            shown = new MValueScalePower<4>(value, false);
        else if (spec.scale == kADSRScaleSquare)
            shown = new MValueScaleSqr(value, false);
        if (shown != value)
            fScales.Add(std::unique_ptr<MValue>(shown));
        fShown.Add(shown);
    }
    SetCaption(ADSRTranslate("ADSR"), GetCaptionType());
    // The caption buttons and the presets maker both receive captionHost when one is given, so
    // these controls can sit in an outer control's caption.
    MControl* host = captionHost ? captionHost : this;
    // The button toggles fCustomShapeSwitch, and OnCustomShapeClicked then pushes that value into
    // the ADSR.
    fCustomShapeButton = new MCaptionButton(MContent(ADSRTranslate("Custom shape")), true, &fCustomShapeSwitch);
    fCustomShapeButton->SetHelp(ADSRTranslate(
        "<name><img icon=graph> Custom shape button</name> enables custom shape mode, which lets you draw your own "
        "attack and release stages using the envelope system. Both parts are then automatically connected to form "
        "the resulting envelope."));
    fCustomShapeButton->OnClick.AddHandler(this, &MADSREditor::OnCustomShapeClicked);
    host->AddCaptionButton(fCustomShapeButton);
    // This button is bound straight to the ADSR's immediateRelease flag. No click handler is
    // attached here, so toggling it does not rebuild the envelope or call ExecuteOnChange from
    // this class.
    fImmediateReleaseButton =
        new MCaptionButton(MContent(ADSRTranslate("Immediate release")), true, &fADSR->immediateRelease);
    fImmediateReleaseButton->SetHelp(ADSRTranslate(
        "<name>Immediate release button</name> activates the immediate release mode in which case the note-off "
        "causes immediate switch to release stage. If this is disabled, the release stage won't occur until the "
        "whole attack/decay stage finishes."));
    host->AddCaptionButton(fImmediateReleaseButton);

    // Both panels are added to the switch, and Actualise chooses which one is active.
    fSwitch = new MLayoutSwitch(this);
    fNormalPanel = new MContainer(this, "EditorNormal");
    fSwitch->AddControl(fNormalPanel);
    fCustomPanel = new MContainer(this, "EditorCustom");
    fSwitch->AddControl(fCustomPanel);
    BuildNormalPanel();
    BuildCustomPanel();
    // The maker runs after both panels exist, so it receives a fully built editor.
    if (gADSREditorPresetsMaker)
        fPresets = gADSREditorPresetsMaker(*this, *host);
    // This first Actualise sets the switch, the active panel and the graph contents from the ADSR.
    Actualise();
}

void MADSREditor::SetPresetsMaker(MADSREditorPresetsMaker maker)
{
    gADSREditorPresetsMaker = maker;
}

MADSREditor::~MADSREditor()
{
    // The presets bar and the tremolo window go first because they hold the editor and its ADSR.
    fPresets.reset();
    delete fTremoloWindow;
    fTremoloWindow = nullptr;
    // The children would die after the values they show: they go first, the
    // graphs leaving their editors before that (editors already gone when a
    // parent deleted the tree from the leaves have let go of them).
    for (MEnvelopeGraph* graph : {&fPreviewGraph, &fCustomGraph})
        if (MGraphEditor* owner = graph->GetOwner())
            owner->RemoveGraph(graph);
    fValueControls.Clear(false, true);
    DeleteChildren(0);
}

MControl* MADSREditor::MakeValueControl(MControl* panel, const ValueSpec& spec)
{
    // The index comes from pointer arithmetic, so spec must be an element of the ValueSpecs array,
    // not a copy of one.
    const int32_t index = static_cast<int32_t>(&spec - ValueSpecs());
    // Editor mode 0 maps to control kind 0; modes 1 and 2 both map to kind 2.
    MControl* control = CreateValueControlOnly(panel, fEditorMode == 0 ? 0 : 2, spec.id, fShown[index], 0);
    control->OnChange.AddHandler(this, &MADSREditor::OnValueChanged);
    // fValueControls collects controls from both panels. Attack and Release each get one control
    // per panel, both showing the same fShown value, and Actualise refreshes them together.
    fValueControls.Add(control);
    return control;
}

void MADSREditor::BuildNormalPanel()
{
    // The preview has no zoomers, Y labels or axis lines. As the panel's client control it takes
    // the space above the grid.
    fPreviewEditor = new MGraphEditor(fNormalPanel, "ADSRGraphView");
    fPreviewEditor->SetLayoutRatio({fPreviewEditor->GetLayoutRatio().x, 100});
    fPreviewEditor->SetMinimalClientSize({250, 0});
    fPreviewEditor->SetOption(MGraphEditor::ShowZoomerX | MGraphEditor::ShowZoomerY | MGraphEditor::ShowLabelsY |
                                  MGraphEditor::ShowAxisLines,
                              false);
    fPreviewEditor->SetControlType(1);
    fPreviewEditor->AddGraph(&fPreviewGraph, true);
    fNormalPanel->SetClientControl(fPreviewEditor);
    // The grid has 7 columns and 4 rows: row 0 holds the headings and rows 1 to 3 hold values.
    auto* grid = new MLayoutGrid(fNormalPanel, 7, 4);
    static const char* const kLabels[] = {"Delay", "Attack", "Hold", "Decay", "Sustain", "Tremolo", "Release"};
    for (int32_t column = 0; column < 7; ++column) {
        if (column == 5) {
            // The settings button at the label's right, beside it rather
            // than over it.
            auto* tremolo = new MContainer(fNormalPanel, "TremoloLabel");
            MStaticCentered* label = MakeADSRHeading(tremolo, "Label", kLabels[column]);
            auto* settings =
                new MButton(tremolo, "Settings", MContent(MString(), MStdIcon::EnumFromName("settings")));
            settings->SetHelp(ADSRTranslate(kADSRTremoloHelp));
            settings->OnButtonClick.AddHandler(this, &MADSREditor::OnTremoloClicked);
            (new MLayoutRight(tremolo))->AddControl(settings);
            (new MLayoutHorizontal(tremolo))->AddControl(label);
            grid->SetCell(column, 0, tremolo);
        } else {
            grid->SetCell(column, 0, MakeADSRHeading(fNormalPanel, kLabels[column], kLabels[column]));
        }
    }
    // Value indices by cell, -1 an empty cell; the label "Smoothness" opens row 3.
    static const int32_t kCells[3][7] = {{0, 1, 2, 3, 6, 13, 4}, {-2, 8, 7, 9, -1, 12, 10}, {11, -1, -1, -1, -1, 5, -1}};
    // Rows are shifted down by one for the headings. For example, kCells[1][1] = 8 (AttackShape)
    // lands in cell (1, 2), under the Attack control.
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 7; ++column) {
            const int32_t index = kCells[row][column];
            if (index == -2)
                grid->SetCell(column, row + 1, MakeADSRHeading(fNormalPanel, "Smoothness", "Smoothness"));
            else if (index >= 0)
                grid->SetCell(column, row + 1, MakeValueControl(fNormalPanel, ValueSpecs()[index]));
        }
    }
}

void MADSREditor::BuildCustomPanel()
{
    auto* top = new MLayoutTop(fCustomPanel);
    fSelector = new MSelector(fCustomPanel, "Selector");
    for (const char* item : {"Preview", "Attack", "Release"})
        fSelector->AddItem(MContent(ADSRTranslate(item)));
    // The selector writes its selection straight into fPart. Actualise reads fPart after
    // OnSelectorChanged.
    fSelector->SetSelectionRef(MSelectionBinding::External(&fPart), false);
    fSelector->SetHelp(ADSRTranslate(
        "<name>Selector</name> lets you select current part of the custom envelope. <value>Preview</value> displays "
        "the resulting envelope. <value>Attack</value> lets you edit attack part of the envelope and "
        "<value>Release</value> lets you edit the release part."));
    fSelector->OnChange.AddHandler(this, &MADSREditor::OnSelectorChanged);
    top->AddControl(fSelector);
    auto* grid = new MLayoutGrid(fCustomPanel, 5, 1);
    grid->SetCell(0, 0, MakeADSRHeading(fCustomPanel, "AttackLabel", "Attack"));
    // Specs 1 and 4 are Attack and Release; Actualise also uses their values as the X range of the
    // stage being edited.
    grid->SetCell(1, 0, MakeValueControl(fCustomPanel, ValueSpecs()[1]));
    grid->SetCell(2, 0, MakeADSRHeading(fCustomPanel, "ReleaseLabel", "Release"));
    grid->SetCell(3, 0, MakeValueControl(fCustomPanel, ValueSpecs()[4]));
    auto* tremolo = new MButton(fCustomPanel, "Tremolo", MContent(ADSRTranslate("Tremolo")));
    tremolo->SetHelp(ADSRTranslate("<name><img icon=settings> Tremolo button</name> displays additional tremolo "
                                   "settings, containing tremolo behaviour and shape."));
    tremolo->OnButtonClick.AddHandler(this, &MADSREditor::OnTremoloClicked);
    grid->SetCell(4, 0, tremolo);
    fCustomEditor = new MGraphEditor(fCustomPanel, "ADSRCustomEnvelope");
    fCustomEditor->SetLayoutRatio({fCustomEditor->GetLayoutRatio().x, 100});
    fCustomEditor->SetMinimalClientSize({250, 0});
    fCustomEditor->SetControlType(1);
    fCustomEditor->SetHelp(ADSRTranslate("<name>Envelope graph</name> contains the preview/attack/release stages. Use "
                                         "this to edit your custom ADSR envelope."));
    fCustomEditor->AddGraph(&fCustomGraph, true);
    fCustomPanel->SetClientControl(fCustomEditor);
    // Edits drawn in the custom graph arrive at OnCustomGraphChanged.
    fCustomGraph.OnChange.AddHandler(this, &MADSREditor::OnCustomGraphChanged);
}

void MADSREditor::ShowResult(MEnvelopeGraph& graph, MGraphEditor* editor)
{
    // The result is a computed copy, not an ADSR stage, so it is shown unlocked and cannot be
    // edited.
    graph.SetLock(nullptr);
    graph.SetFlag(MGraph::kInteractive, false);
    // After Actualise has pointed the custom graph at an ADSR stage, the graph does not own its
    // envelope. It gets its own envelope first so the copy below does not overwrite that stage.
    if (!graph.HasFlag(MEnvelopeGraph::kOwnsEnvelope))
        graph.CreateOwnEnvelope();
    MEnvelope& shown = *graph.GetEnvelope();
    double timeScale = 0;
    {
        // The envelope and the sample rate are read together under the ADSR's lock.
        MSynchronizerGuard guard(fADSR->GetLock());
        shown = fADSR->envelope;
        timeScale = fADSR->sampleRate;
    }
    const double d = ScaleADSRPreview(shown, timeScale);
    // Example: D = 300 with a time scale of 1000 gives an X range from 0 to 0.3.
    editor->SetRangeX(0, d / std::max(1.0, timeScale));
    editor->SetXTextFunction(&MGraphEditor::MillisecondText);
    graph.OnViewChanged(editor);
    editor->Invalidate();
}

void MADSREditor::Actualise()
{
    Invalidate();
    if (fPresets)
        fPresets->Update();
    // This brings the switch and its button back in line with the ADSR, so changes made elsewhere
    // reach them.
    fCustomShapeSwitch = fADSR->customShape;
    fCustomShapeButton->SetSwitchValue(fADSR->customShape);
    fSwitch->SetActiveControl(fADSR->customShape ? fCustomPanel : fNormalPanel, false);
    MLayoutGrid::ForEachControlActualise(fValueControls);
    if (!fADSR->customShape) {
        ShowResult(fPreviewGraph, fPreviewEditor);
        return;
    }
    if (fPart == kPartPreview) {
        ShowResult(fCustomGraph, fCustomEditor);
        return;
    }
    // When editing the Attack or Release part, the graph works on the ADSR's own stage envelope
    // under the ADSR's lock. Its X range spans the stage length.
    const bool attack = fPart == kPartAttack;
    fCustomGraph.SetEnvelope(attack ? &fADSR->attackEnvelope : &fADSR->releaseEnvelope, false);
    fCustomGraph.SetLock(fADSR->GetLock());
    fCustomGraph.SetFlag(MGraph::kInteractive, true);
    fCustomEditor->SetRangeX(0, attack ? fADSR->attack : fADSR->release);
    fCustomEditor->SetXTextFunction(&MGraphEditor::MillisecondText);
    fCustomGraph.OnViewChanged(fCustomEditor);
    fCustomEditor->Invalidate();
}

// This is the same path as a click on the Custom shape button, but the switch is set from the
// caller's value.
void MADSREditor::SetCustomShape(bool on)
{
    fCustomShapeSwitch = on;
    fCustomShapeButton->SetSwitchValue(on);
    ApplyCustomShapeSwitch();
}

void MADSREditor::ApplyCustomShapeSwitch()
{
    {
        MSynchronizerGuard guard(fADSR->GetLock());
        // The flag is written only when it differs, but the envelope is always rebuilt. After that
        // the change is reported, the panels actualised and the editor refreshed, in that order.
        if (fADSR->customShape != fCustomShapeSwitch)
            fADSR->customShape = fCustomShapeSwitch;
        fADSR->UpdateEnvelope();
    }
    ExecuteOnChange();
    Actualise();
    Refresh();
}

// The parameters are ignored, which lets ApplyValueChange pass null. The change is reported before
// the envelope is rebuilt.
void MADSREditor::OnValueChanged(MOnNotifyParams*)
{
    ExecuteOnChange();
    {
        MSynchronizerGuard guard(fADSR->GetLock());
        fADSR->UpdateEnvelope();
    }
    Actualise();
}

void MADSREditor::OnCustomShapeClicked(MOnItemParams<MCaptionButton*>*) { ApplyCustomShapeSwitch(); }

// A selector change takes the same path as a click, and its closing Actualise shows the part now
// held in fPart.
void MADSREditor::OnSelectorChanged(MOnNotifyParams*) { ApplyCustomShapeSwitch(); }

// Graph edits rebuild the envelope but only invalidate the editor; they skip Actualise, which
// would reset the graph's X range while the user draws.
void MADSREditor::OnCustomGraphChanged(MOnNotifyParams*)
{
    ExecuteOnChange();
    {
        MSynchronizerGuard guard(fADSR->GetLock());
        fADSR->UpdateEnvelope();
    }
    Invalidate();
}

void MADSREditor::OnTremoloClicked(MOnClickParams*)
{
    // The window opens before the event fires, so handlers can already reach it through
    // GetTremoloWindow.
    OpenTremoloWindow();
    OnTremoloSettings.Fire(MOnNotifyParams(nullptr, this));
}

void MADSREditor::OpenTremoloWindow()
{
    // Any earlier window is deleted first, so at most one exists per editor.
    delete fTremoloWindow;
    // This uses the same mode mapping as MakeValueControl: 0 stays 0, anything else becomes 2.
    fTremoloWindow = new MADSRTremoloShapeSettings(this, fADSR, fEditorMode == 0 ? 0 : 2);
    fTremoloWindow->ShowModalNonBlocking(this);
}

// In the order of the value table; a grid cell names its value by index.
const MADSREditor::ValueSpec* MADSREditor::ValueSpecs()
{
    // The TremoloRate range of -2 to 2 equals the tremolo window's kRateMinimum and kRateMaximum.
    // Tremolo uses the square scale and TremoloFadeIn the fourth-power scale, the same ones that
    // window uses.
    static const MADSREditor::ValueSpec kSpecs[14] = {
        {"Delay", &MADSR::delay, kADSRTime, 0, 10, kADSRScalePower4},
        {"Attack", &MADSR::attack, kADSRTime, 0, 10, kADSRScalePower4},
        {"Hold", &MADSR::hold, kADSRTime, 0, 10, kADSRScalePower4},
        {"Decay", &MADSR::decay, kADSRTime, 0, 10, kADSRScalePower4},
        {"Release", &MADSR::release, kADSRTime, 0, 10, kADSRScalePower4},
        {"TremoloFadeIn", &MADSR::tremoloFadeIn, kADSRTime, 0, 10, kADSRScalePower4},
        {"Sustain", &MADSR::sustain, kADSRVolume, 0, 1, kADSRScaleNone},
        {"HoldLevel", &MADSR::holdLevel, kADSRVolume, 0, 1, kADSRScaleNone},
        {"AttackShape", &MADSR::attackShape, kADSRPercents, -1, 1, kADSRScaleNone},
        {"DecayShape", &MADSR::decayShape, kADSRPercents, -1, 1, kADSRScaleNone},
        {"ReleaseShape", &MADSR::releaseShape, kADSRPercents, -1, 1, kADSRScaleNone},
        {"Smoothing", &MADSR::smoothing, kADSRPercents, 0, 1, kADSRScaleNone},
        {"TremoloRate", &MADSR::tremoloRate, kADSRFrequencyLog, -2, 2, kADSRScaleNone},
        {"Tremolo", &MADSR::tremolo, kADSRPercents, 0, 1, kADSRScaleSquare},
    };
    return kSpecs;
}
