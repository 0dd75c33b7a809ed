#include "gui/graphs/MSignalGeneratorEditor.h"

#include <vector>

#include "core/MTranslate.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorViewer.h"
#include "io/MXMLItem.h"
#include "values/MValueUnits.h"

namespace {

MString GeneratorTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

enum : int32_t { kGeneratorShape, kGeneratorEnvelopeDepth, kGeneratorStepDepth, kGeneratorSmoothness,
                 kGeneratorHarmonics };

MButton* MakeGeneratorButton(MControl* parent, const char* id, const char* text, int32_t icon, const char* help)
{
    auto* button = new MButton(parent, id, MContent(GeneratorTranslate(text), icon));
    button->SetHelp(GeneratorTranslate(help));
    return button;
}

} // namespace

MSignalGeneratorEditor::MSignalGeneratorEditor(MControl* parent, const MString& id, MSignalGenerator* generator,
                                               bool copy, int32_t editorMode, int32_t layoutArgument)
    : MControl(parent, id), fEditorMode(editorMode), fHarmonicsAxis(std::make_unique<MAxisRendererList>(false))
{
    SetControlType(4);
    SetFlag(MControlFlag::TabStop, false);
    ApplyStyleDefaults();
    if (!generator || copy) {
        fOwnGenerator = generator ? std::make_unique<MSignalGenerator>(*generator) : std::make_unique<MSignalGenerator>();
        fGenerator = fOwnGenerator.get();
    } else {
        fGenerator = generator;
    }
    MSignalGenerator& g = *fGenerator;
    fValues.Add(std::make_unique<MValueSignalGeneratorShape>(MValueBinding<double>::Variable(g.shapePosition), 0.0,
                                                             15.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.envelopeDepth), 0.0, 1.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.stepDepth), 0.0, 1.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.smoothness), 0.0, 1.0));
    fValues.Add(std::make_unique<MValueInt>(MValueBinding<int>::Variable(g.harmonicCount), 1,
                                            MSignalGenerator::kMaxHarmonics));

    auto* left = new MLayoutLeft(this);
    left->AddControl(MakeGeneratorButton(this, "Randomize", "", 119,
                                         "<name><img icon=randomize> Randomize button</name> generates random "
                                         "settings."));
    static const char* const kModeIds[] = {"ModeShape", "ModeHarmonics"};
    static const char* const kModeTexts[] = {"Normal", "Harmonics"};
    static const char* const kModeHelp[] = {
        "<name>Normal button</name> switches the generator into the normal mode, which lets you edit the shape of "
        "the oscillator. This is especially advantageous for low-frequency oscillators, where the shape matters "
        "despite it doesn't have any physical meaning.",
        "<name>Harmonics button</name> switches the generator into the harmonics mode, which lets you edit the "
        "levels and phases of individual harmonics. This is especially advantageous for high-frequency oscillators, "
        "hence sound generators."};
    for (int32_t mode = 0; mode < 2; ++mode) {
        fModeButtons[mode] = MakeGeneratorButton(this, kModeIds[mode], kModeTexts[mode], -1, kModeHelp[mode]);
        fModeButtons[mode]->SetMode(MButton::kSwitchable, true);
        fModeButtons[mode]->SetAttachmentValue(0x4d6f6465, mode); // 'Mode': the button's mode index
        fModeButtons[mode]->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnModeClicked);
        left->AddControl(fModeButtons[mode]);
        if (mode == 0) {
            fConvert = MakeGeneratorButton(this, "ConvertToHarmonics", "", 7,
                                           "<name><img icon=downthick> Convert button</name> converts the current "
                                           "shape into harmonic-based representation. Note that since the number of "
                                           "harmonics is limited, the result will not perfectly resemble the "
                                           "original shape.");
            fConvert->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnConvertClicked);
            left->AddControl(fConvert);
        }
    }
    fSwitch = new MLayoutSwitch(this);
    fModePanels[0] = new MContainer(this, "ModeNormal");
    fModePanels[1] = new MContainer(this, "ModeHarmonics");
    fSwitch->AddControl(fModePanels[0]);
    fSwitch->AddControl(fModePanels[1]);
    BuildNormalPanel(layoutArgument);
    BuildHarmonicsPanel();
    RebuildHarmonicsAxis();
    Actualise();
}

MSignalGeneratorEditor::~MSignalGeneratorEditor()
{
    // The children would die after the values, the generator and the axis they
    // use: they go first.
    fValueControls.Clear(false, true);
    DeleteChildren(0);
}

void MSignalGeneratorEditor::BuildNormalPanel(int32_t layoutArgument)
{
    MControl* panel = fModePanels[0];
    auto* trackers = new MContainer(panel, "Trackers");
    new MLayoutTop(panel);
    panel->GetLayout(0)->AddControl(trackers);
    auto* advanced = MakeGeneratorButton(trackers, "Advanced", "Advanced", -1,
                                         "<name>Advanced button</name> displays an additional window with more "
                                         "advanced settings for post-processing the signal shape, such as harmonics "
                                         "or custom transformations.");
    advanced->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
    (new MLayoutRight(trackers))->AddControl(advanced);
    const bool compact = (fEditorMode == 2 && layoutArgument >= 0) || layoutArgument > 0;
    fGridColumns = compact ? 5 : 3;
    auto* grid = new MLayoutGrid(trackers, fGridColumns, compact ? 1 : 3);
    const int32_t kind = fEditorMode == 0 ? 0 : fEditorMode == 1 ? 1 : 2;
    struct Item {
        int32_t value;
        const char* id;
        const char* caption;
        const char* editId;
        int32_t editIcon;
    };
    static const Item kItems[] = {
        {kGeneratorShape, "Shape", "Main shape", nullptr, 0},
        {kGeneratorEnvelopeDepth, "EnvelopeDepth", "Custom shape", "edit", 132},
        {kGeneratorStepDepth, "StepDepth", "Step sequencer", "edit", 124},
        {kGeneratorSmoothness, "Smoothness", "Smoothness", nullptr, 0},
    };
    for (const Item& item : kItems) {
        MControl* control = CreateValueControlOnly(trackers, kind, item.id, fValues[item.value], 0);
        control->SetCaption(GeneratorTranslate(item.caption), control->GetCaptionType());
        control->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnValuesChanged);
        fValueControls.Add(control);
        if (!compact || item.editId) {
            grid->AddControl(control);
            if (!item.editId)
                control->SetSpans(2, 1);
        } else {
            panel->GetLayout(0)->AddControl(control);
        }
        if (item.editId) {
            auto* edit = new MButton(trackers, item.editId, MContent(GeneratorTranslate("Edit"), item.editIcon));
            edit->SetAttachmentValue(0x45646974, item.value); // 'Edit': which window
            edit->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
            grid->AddControl(edit);
        }
    }
    fViewer = new MSignalGeneratorViewer(panel, "Viewer", fGenerator);
    fViewer->OnPhaseChange.AddHandler(this, &MSignalGeneratorEditor::OnValuesChanged);
    panel->SetClientControl(fViewer);
}

void MSignalGeneratorEditor::BuildHarmonicsPanel()
{
    MControl* panel = fModePanels[1];
    auto* left = new MLayoutLeft(panel);
    MControl* count = CreateValueControlOnly(panel, 2, "Harmonics", fValues[kGeneratorHarmonics], 0);
    count->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnHarmonicsCountControl);
    fValueControls.Add(count);
    left->AddControl(count);
    auto* generatorButton = MakeGeneratorButton(panel, "Generator", "Generator", 121,
                                                "<name><img icon=process> button</name> shows a powerful harmonics "
                                                "generator, which can create unlimited number of various timbres and "
                                                "even analyze a sample and extract harmonics from it.");
    generatorButton->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
    left->AddControl(generatorButton);
    auto* vertical = new MLayoutVertical(panel);
    static const char* const kIds[] = {"Magnitudes", "Phases"};
    static const char* const kHelp[] = {
        "<name>Magnitudes graph</name> contains levels of the individual harmonics. Highlighted bars are octaves, "
        "thus 1st, 2nd, 4th, 8th etc.",
        "<name>Phases graph</name> contains phases of the individual harmonics. Highlighted bars are octaves, thus "
        "1st, 2nd, 4th, 8th etc."};
    for (int32_t i = 0; i < 2; ++i) {
        auto* editor = new MGraphEditor(panel, kIds[i]);
        editor->SetControlType(1);
        editor->SetHelp(GeneratorTranslate(kHelp[i]));
        editor->SetOption(MGraphEditor::ShowZoomerX | MGraphEditor::ShowZoomerY | MGraphEditor::ShowLabelsX, false);
        editor->SetGridSubdivisions(0, 4);
        vertical->AddControl(editor);
        fHarmonicsEditors[i] = editor;
    }
}

void MSignalGeneratorEditor::RebuildHarmonicsAxis()
{
    for (MGraphEditor* editor : fHarmonicsEditors)
        editor->SetXAxisRenderer(nullptr);
    BuildHarmonicsAxis(*fHarmonicsAxis, fGenerator->harmonicCount);
    for (MGraphEditor* editor : fHarmonicsEditors) {
        editor->SetXAxisRenderer(fHarmonicsAxis.get());
        editor->Invalidate();
    }
}

void MSignalGeneratorEditor::UpdateModeView()
{
    for (int32_t mode = 0; mode < 2; ++mode)
        fModeButtons[mode]->SetSwitched(fGenerator->mode == mode);
    fSwitch->SetActiveControl(fModePanels[fGenerator->mode == 1 ? 1 : 0], false);
    fConvert->SetEnabled(fGenerator->mode == 0);
}

void MSignalGeneratorEditor::SetMode(int32_t mode)
{
    fGenerator->mode = mode;
    fGenerator->UpdateWaveTable();
    UpdateModeView();
    Refresh();
    ExecuteOnChange();
}

void MSignalGeneratorEditor::ConvertToHarmonics()
{
    // The analysis reads one period while it writes the generator's arrays.
    const std::vector<float> period(fGenerator->GetTable(), fGenerator->GetTable() + MSignalGenerator::kTableSize);
    fGenerator->AnalyseTable(period.data(), fGenerator->magnitudes, fGenerator->phases);
    SetMode(1);
}

void MSignalGeneratorEditor::OnHarmonicsCountChanged()
{
    fGenerator->UpdateWaveTable();
    RebuildHarmonicsAxis();
    Invalidate();
    ExecuteOnChange();
}

void MSignalGeneratorEditor::OnValuesChanged(MOnNotifyParams*)
{
    fGenerator->UpdateWaveTable();
    Invalidate();
    ExecuteOnChange();
}

void MSignalGeneratorEditor::OnModeClicked(MOnClickParams* params)
{
    auto* button = static_cast<MButton*>(params->sender);
    SetMode(static_cast<int32_t>(button->GetAttachmentValue(0x4d6f6465, 0)));
}

void MSignalGeneratorEditor::OnSubWindowClicked(MOnClickParams* params)
{
    OnSubWindow.Fire(MOnItemParams<MButton*>(nullptr, this, static_cast<MButton*>(params->sender)));
}

void MSignalGeneratorEditor::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    if (const MAttribute* type = element.FindAttribute("type")) {
        fValues[kGeneratorShape]->ParseText(type->value);
        fGenerator->UpdateWaveTable();
    }
}

void MSignalGeneratorEditor::UpdatePlacement()
{
    MControl::UpdatePlacement();
    Actualise();
}

void MSignalGeneratorEditor::Actualise()
{
    Invalidate();
    MLayoutGrid::ForEachControlActualise(fValueControls);
    fGenerator->UpdateWaveTable();
    UpdateModeView();
}

void MSignalGeneratorEditor::ResetState()
{
    MControl::ResetState();
    fGenerator->SetDefaults();
    fGenerator->envelopeDepth = 0.25;
    fGenerator->stepDepth = 0.25;
    fGenerator->smoothness = 0.5;
    fGenerator->UpdateWaveTable();
    RebuildHarmonicsAxis();
    Actualise();
}

bool MSignalGeneratorEditor::SaveState(MXMLItem& item)
{
    MControl::SaveState(item);
    item.RemoveSubItems("value");
    fGenerator->Save(*item.AddSubItem("value"));
    return true;
}

void MSignalGeneratorEditor::LoadState(MXMLItem& item)
{
    MControl::LoadState(item);
    if (MXMLItem* value = item.FindFirstSubItem("value")) {
        fGenerator->Load(*value);
        RebuildHarmonicsAxis();
        Actualise();
    }
}
