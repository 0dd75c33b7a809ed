/*
 * Builds the signal generator's advanced settings window and reacts to its controls. The
 * constructor places the custom sample, shape and harmonics panels in two containers, and the two
 * envelope editors in a collapsible client panel; each value control edits a generator field
 * directly through a variable binding. Changes leave through OnValueChange, OnHarmonicChange,
 * OnEnableClick and OnShapeChange, which also notifies the main editor. Loading a sample runs from
 * the Load caption button through a file prompt into the generator, whose wave table is rebuilt
 * before the panel state and layout are refreshed.
 */
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"

#include "core/MException.h"
#include "dsp/MAudioFile.h"
#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueUnits.h"

namespace {

// Each entry pairs an id used below with its help text, which AdvancedWindowHelpText looks up.
const MGeneratorWindowHelp kAdvancedWindowHelp[] = {
    {"CustomSample", "<name>Custom sample panel</name> contains paramters of the custom sample you can load and mix with the other sources. Do NOT confuse this with a sampler, the custom sample is taken as one period of the waveform. It can be used for creative effects and it can be used to import a custom waveforms. The custom sample is then stored with limited precision within the settings, so the sample is not necessary to on the system, but note that these settings may be quite large. To limit space required by the settings, the sample is stored only if the detph is not 0%, meaning only it the sample is actually used."},
    {"Depth", "<name>Depth</name> controls the amount of custom sample mix. 0% means the sample is not used even if there actually is one loaded. 100% means the sample completely overrides the basic shape, custom shape, step sequencer... Transformations are still performed on the sample however."},
    {"Load", "<name>Load sample button</name> displays a file selection window, which lets you select the custom sample file."},
    {"Shape", "<name>Shape panel</name> contains parameters performing various transformations on the signal shape. Note that most transformation require significant amount of CPU resources, so you should not automate/modulate the signal shape if you are using them."},
    {"Harmonics", "<name>Harmonics panel</name> lets you add separate harmonics of the original signal."},
    {"Transform", "<name>Shape transformation graph</name> lets you perform arbitrary modification on the graph shape. Basically this graph lets you modify the shape \"in time\". Y axis represents position in the source signal attached to position in the target signal. The best way to check what it does is simply to try it."},
    {"AmplitudeTransform", "<name>Amplitude transformation graph</name> lets you perform arbitrary modification on the graph amplitude. Basically this graph lets you modify the shape's level, vertical axis. X axis represents original values, Y axis defines resulting values. The best way to check what it does is simply to try it."},
};

MString AdvancedWindowHelpText(const char* id) { return GeneratorWindowHelpText(kAdvancedWindowHelp, id); }

} // namespace

MSignalGeneratorEditorAdvanced::MSignalGeneratorEditorAdvanced(MSignalGenerator* generator,
                                                               MSignalGeneratorEditor* editor,
                                                               int32_t valueControlKind)
    : MWindow(nullptr, "SignalGenerator_AdvancedSettings", GeneratorWindowTranslate("Advanced settings"), 0),
      fGenerator(generator), fEditor(editor)
{
    // Fixes the minimal width at 300 and keeps the current minimal height.
    SetMinimalSize({300, GetMinimalSize().y});
    SetFlag(MControlFlag::SaveSubControlState, false);
    CreateOkCancelButtons(fButtons, this, false);
    // Made from this window after the OK and Cancel buttons are created.
    fPresets = MGeneratorWindowPresetsHook<MSignalGeneratorEditorAdvanced>::Make(*this);

    // Two containers, Left and Right, hold the panels: custom sample and shape go in Left,
    // harmonics in Right.
    auto* top = new MLayoutTop(this);
    auto* left = new MContainer(this, "Left", false);
    auto* right = new MContainer(this, "Right", false);
    top->AddControl(left);
    top->AddControl(right);

    // Sets the value's reset default, then builds a labelled control when asked, a bare value
    // control created as kind 0 when kind is negative, and otherwise a plain control with the
    // label. Each receives kOwnsValue. When creation fails, the value is deleted here and null is
    // returned, so callers must check the result. Every created control reports to OnValueChange.
    const auto makeValue = [&](MControl* parent, int32_t kind, bool labelled, const MString& label,
                               const MString& id, MValueDouble* value, double reset) -> MControl* {
        value->SetDefault(reset);
        MControl* control = labelled ? CreateLabeledValueControl(parent, kind, label, id, value, MControlValue::kOwnsValue)
                            : kind < 0 ? CreateValueControlOnly(parent, 0, id, value, MControlValue::kOwnsValue)
                                       : CreateValueControl(parent, kind, label, id, value, MControlValue::kOwnsValue);
        if (!control) {
            delete value;
            return nullptr;
        }
        control->OnChange.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnValueChange);
        return control;
    };

    auto* custom = new MPanel(left, "CustomSample", true);
    custom->SetCaption(GeneratorWindowTranslate("Custom sample"), 2);
    custom->SetHelp(AdvancedWindowHelpText("CustomSample"));
    (new MLayoutTop(left))->AddControl(custom);
    fCustomSample = custom;
    // Depth is bound straight to customSampleDepth as a percentage over 0..1 that resets to 0.
    if (MControl* depth = makeValue(custom, valueControlKind, false, GeneratorWindowTranslate("Depth"), "Depth",
                                    new MValuePercents(MValueBinding<double>::Variable(generator->customSampleDepth), 0, 1),
                                    0))
        depth->SetHelp(AdvancedWindowHelpText("Depth"));
    auto* load = new MCaptionButton("Load", MContent(GeneratorWindowTranslate("Load sample")), false,
                                    MBoundBool::Referring(nullptr));
    load->SetHelp(AdvancedWindowHelpText("Load"));
    load->AddClickHandler(this, &MSignalGeneratorEditorAdvanced::OnLoadCustomSample);
    custom->AddCaptionButton(load);

    auto* shape = new MPanel(left, "Shape", true);
    shape->SetCaption(GeneratorWindowTranslate("Shape"), 2);
    shape->SetHelp(AdvancedWindowHelpText("Shape"));
    (new MLayoutTop(left))->AddControl(shape);
    new MLayoutGrid(shape, valueControlKind != 0 ? 4 : 2, 1);
    struct ShapeControl {
        const char* label;
        const char* id;
        double* setting;
        bool degrees;
    };
    // Each entry binds one generator field; Phase shows degrees and the others percentages, all
    // over -1..1 and reset to 0.
    const ShapeControl shapeControls[] = {
        {"Phase", "Phase", &generator->phase, true},
        {"Skew", "Skew", &generator->skew, false},
        {"Full skew", "FullSkew", &generator->fullSkew, false},
        {"Halve", "Halve", &generator->halve, false},
    };
    for (const ShapeControl& s : shapeControls) {
        const auto binding = MValueBinding<double>::Variable(*s.setting);
        MValueDouble* value = s.degrees ? static_cast<MValueDouble*>(new MValueDegreesFrom01(binding, -1, 1))
                                        : new MValuePercents(binding, -1, 1);
        // These controls report to OnValueChange through makeValue, and also to OnShapeChange,
        // which passes the change on to the main editor.
        if (MControl* control = makeValue(shape, valueControlKind, false, GeneratorWindowTranslate(s.label), s.id, value, 0))
            control->OnChange.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnShapeChange);
    }

    auto* harmonics = new MPanel(right, "Harmonics", true);
    harmonics->SetCaption(GeneratorWindowTranslate("Harmonics"), 2);
    harmonics->SetHelp(AdvancedWindowHelpText("Harmonics"));
    (new MLayoutTop(right))->AddControl(harmonics);
    auto* grid = new MLayoutGrid(harmonics, 3, 1);
    // The fundamental alone resets to 1; the harmonics below reset to 0. Kind 0 stays 0, and any
    // other kind becomes 2.
    makeValue(harmonics, valueControlKind == 0 ? 0 : 2, true, "1", "1",
              new MValuePercents(MValueBinding<double>::Variable(generator->fundamental), -1, 1), 1.0);
    // The fundamental has no phase control, so a null entry takes that place in the grid.
    grid->AddControl(nullptr);
    // Harmonics 2 to 8 use slots 0 to 6 of harmonicLevels and harmonicPhases.
    for (int32_t n = 2; n <= 8; ++n) {
        const MString number = MString::FromInteger(n);
        MControl* level = makeValue(harmonics, valueControlKind == 0 ? 0 : 2, true, number, number,
                                    new MValuePercents(MValueBinding<double>::Variable(generator->harmonicLevels[n - 2]), -1, 1),
                                    0);
        // The phase control is built without makeValue and ranges over 0..1, so it sets its own
        // default, handler and cleanup.
        MValueDouble* phaseValue =
            new MValueDegreesFrom01(MValueBinding<double>::Variable(generator->harmonicPhases[n - 2]), 0, 1);
        phaseValue->SetDefault(0);
        MControl* phase = CreateValueControlOnly(harmonics, valueControlKind == 0 ? 0 : 2, number + "phase", phaseValue,
                                                 MControlValue::kOwnsValue);
        if (phase) {
            phase->OnChange.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnValueChange);
            grid->AddControl(phase);
        } else {
            // Creation failed and the control did not take the value, so it is deleted here.
            delete phaseValue;
        }
        MControl* pair[] = {level, phase};
        for (int32_t k = 0; k < 2; ++k) {
            // A control whose creation failed is skipped.
            if (!pair[k])
                continue;
            // Tags number each pair: the level gets 2(n-2) and the phase 2(n-2)+1, so harmonic 3
            // gets 2 and 3, and harmonic 8 gets 12 and 13.
            pair[k]->SetAttachmentValue(kHarmonicTag, 2 * (n - 2) + k);
            pair[k]->OnChange.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnHarmonicChange);
        }
    }

    // The transformations panel is the window's client control and holds the two envelope editors
    // in a horizontal layout.
    auto* transformations = new MPanel(this, "Transformations", true);
    transformations->SetCaption(GeneratorWindowTranslate("Transformations"), 2);
    SetClientControl(transformations);
    fTransformations = transformations;
    auto* curves = new MLayoutHorizontal(transformations);
    struct Curve {
        const char* id;
        const char* caption;
        MEnvelope* envelope;
        bool* enabled;
        MEnvelopeEditorControl** control;
    };
    // Each entry ties an envelope to its enable flag and to the member that receives its editor.
    const Curve curveList[] = {
        {"Transform", "Shape", &generator->transform, &generator->transformEnabled, &fTransform},
        {"AmplitudeTransform", "Amplitude", &generator->amplitudeTransform, &generator->amplitudeTransformEnabled,
         &fAmplitudeTransform},
    };
    for (const Curve& c : curveList) {
        auto* control = new MEnvelopeEditorControl(transformations, c.id, c.envelope, 0);
        control->SetCaption(GeneratorWindowTranslate(c.caption), 1);
        control->SetHelp(AdvancedWindowHelpText(c.id));
        control->OnChange.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnValueChange);
        auto* enable = new MCaptionButtonEnable(MBoundBool::Referring(c.enabled), control, 0,
                                                MContent(GeneratorWindowTranslate("Enable"), MStdIcon::EnumFromName("enable")));
        enable->SetName("Enable");
        enable->AddClickHandler(this, &MSignalGeneratorEditorAdvanced::OnEnableClick);
        control->AddCaptionButton(enable);
        enable->Update();
        curves->AddControl(control);
        *c.control = control;
    }
    transformations->SetFlag(MControlFlag::Collapsable, true);
    // The panel starts collapsed only when both transformations are off.
    if (!generator->transformEnabled && !generator->amplitudeTransformEnabled)
        transformations->SetCollapsed(true);

    // Gives the custom sample panel its starting enabled state.
    UpdateCustomSampleView();
}

MSignalGeneratorEditorAdvanced::~MSignalGeneratorEditorAdvanced()
{
    // Released while the child controls still exist; DeleteChildren then removes them.
    fPresets.reset();
    DeleteChildren(0);
}

void MSignalGeneratorEditorAdvanced::OnShapeChange(MOnNotifyParams* params)
{
    // Skipped without a main editor; otherwise the changed control is passed on as the sender of
    // kNotifyValues.
    if (fEditor)
        fEditor->OnNotify[MSignalGeneratorEditor::kNotifyValues].Fire(MOnNotifyParams(nullptr, params->sender));
}

void MSignalGeneratorEditorAdvanced::OnEnableClick(MOnItemParams<MCaptionButton*>* params)
{
    // The clicked Enable button is the sender of the window's OnChange.
    OnChange.Fire(MOnNotifyParams(nullptr, params->item));
}

void MSignalGeneratorEditorAdvanced::LoadCustomSample(const MString& path)
{
    MAudioSample sample;
    // If LoadAudioFile throws, nothing below runs, the generator keeps its sample, and
    // OnLoadCustomSample shows the message.
    LoadAudioFile(sample, path);
    fGenerator->SetCustomSample(sample);
    // The wave table is rebuilt from the new sample before the view is refreshed and listeners are
    // told.
    fGenerator->UpdateWaveTable();
    UpdateCustomSampleView();
    UpdatePlacement();
    Invalidate();
    PostOnChange();
}

void MSignalGeneratorEditorAdvanced::UpdateCustomSampleView()
{
    fCustomSample->SetEnabled(fGenerator->customSampleEnabled);
}

void MSignalGeneratorEditorAdvanced::OnLoadCustomSample(MOnItemParams<MCaptionButton*>*)
{
    try {
        // An empty path ends the handler without loading anything.
        const MString path = AskGeneratorAudioFile(this, "Load custom sample");
        if (!path.IsEmpty())
            LoadCustomSample(path);
    } catch (const MException& error) {
        // Errors from asking for the file or loading it are shown in a message box over this
        // window.
        ShowErrorMessage(MContent(error.GetMessage()), this);
    }
}
