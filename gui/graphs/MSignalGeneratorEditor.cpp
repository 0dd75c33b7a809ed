/*
 * Provides an editor control over one signal generator with two panels that a switch layout
 * alternates between: a normal panel, whose value controls are bound to the generator's fields and
 * which has a shape viewer, and a harmonics panel with a count control and two bar graphs bound to
 * the generator's magnitude and phase arrays. Most edit paths rebuild the wave table, redraw, run
 * ExecuteOnChange and then fire a notify or item code that names what changed. Buttons tagged with
 * a sub-window kind open one window per kind, kept in fSubWindows and rebuilt on each open; a
 * settable factory is tried before the built-in windows. A shape menu with cached icons, XML state
 * saving and loading, and documentation generation complete the control. The generator is either
 * the caller's, edited in place, or an owned copy or new default.
 */
#include "gui/graphs/MSignalGeneratorEditor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "dsp/MSignalGenerator.h"
#include "graphics/MBitmap.h"
#include "graphics/MRasterLines.h"
#include "gui/MControlBuilders.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MDocumentation.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MHarmonicsBarGraph.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"
#include "gui/graphs/MSignalGeneratorViewer.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "gui/lists/MMenu.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "values/MAudioDSPNames.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueUnits.h"

namespace {

// Looks up text in the global translation dictionary, so callers throughout this file pass
// untranslated English captions and help.
MString GeneratorTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// Indices into fValues, matching the order in which the constructor adds the values; kItems and
// BuildHarmonicsPanel index fValues with these, so that Add order must not change.
enum : int32_t { kGeneratorShape, kGeneratorEnvelopeDepth, kGeneratorStepDepth, kGeneratorSmoothness,
                 kGeneratorHarmonics };

// The tag of a sub-window button: the kind of window it opens.
constexpr uint32_t kGeneratorSubWindowTag = 0x57696e64; // 'Wind'

// Shared by all editors; MakeSubWindow tries it first, and when it is unset or returns null for a
// kind the built-in windows are used.
MSignalGeneratorEditor::SubWindowFactory gGeneratorSubWindowFactory = nullptr;

// A documentation text of the module the windows serve; nothing without one.
MString GeneratorDocumentation(const char* key)
{
    const MWindows* windows = MWindows::Get();
    const MModule* module = windows ? windows->GetModule() : nullptr;
    return module ? MModule::LoadDocumentation(module, key) : MString();
}

// The caption and the help both go through translation; the icon goes into the same MContent as
// the caption.
MButton* MakeGeneratorButton(MControl* parent, const char* id, const char* text, int32_t icon, const char* help)
{
    auto* button = new MButton(parent, id, MContent(GeneratorTranslate(text), icon));
    button->SetHelp(GeneratorTranslate(help));
    return button;
}

// Set through SetPresetsMaker and read only in the constructor, so editors built before it is set
// get no presets.
MSignalGeneratorEditorPresetsMaker gSignalGeneratorEditorPresetsMaker = nullptr;

} // namespace

MSignalGeneratorEditor::MSignalGeneratorEditor(MControl* parent, const MString& id, MSignalGenerator* generator,
                                               bool copy, int32_t editorMode, int32_t layoutArgument)
    : MControl(parent, id), fEditorMode(editorMode), fHarmonicsAxis(std::make_unique<MAxisRendererList>(false))
{
    SetControlType(4);
    SetFlag(MControlFlag::TabStop, false);
    ApplyStyleDefaults();
    // A null generator gets a fresh default one and copy gives a private copy, so edits never
    // reach the caller's object; otherwise fGenerator borrows the caller's generator, which must
    // outlive this editor.
    if (!generator || copy) {
        fOwnGenerator = generator ? std::make_unique<MSignalGenerator>(*generator) : std::make_unique<MSignalGenerator>();
        fGenerator = fOwnGenerator.get();
    } else {
        fGenerator = generator;
    }
    MSignalGenerator& g = *fGenerator;
    // Each value binds to a generator field by reference, so moving its control writes the
    // generator directly; ranges are 0 to 15 for the shape, 0 to 1 for the three percents and 1 to
    // kMaxHarmonics for the count.
    fValues.Add(std::make_unique<MValueSignalGeneratorShape>(MValueBinding<double>::Variable(g.shapePosition), 0.0,
                                                             15.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.envelopeDepth), 0.0, 1.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.stepDepth), 0.0, 1.0));
    fValues.Add(std::make_unique<MValuePercents>(MValueBinding<double>::Variable(g.smoothness), 0.0, 1.0));
    fValues.Add(std::make_unique<MValueInt>(MValueBinding<int>::Variable(g.harmonicCount), 1,
                                            MSignalGenerator::kMaxHarmonics));

    // A left column of buttons: Randomize, the Normal switch, Convert, then the Harmonics switch.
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
    // Each mode button stores its index, which OnModeClicked reads back, so the id, text and help
    // arrays must stay in mode order: 0 normal, 1 harmonics.
    for (int32_t mode = 0; mode < 2; ++mode) {
        fModeButtons[mode] = MakeGeneratorButton(this, kModeIds[mode], kModeTexts[mode], -1, kModeHelp[mode]);
        fModeButtons[mode]->SetMode(MButton::kSwitchable, true);
        fModeButtons[mode]->SetAttachmentValue(0x4d6f6465, mode); // 'Mode': the button's mode index
        fModeButtons[mode]->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnModeClicked);
        left->AddControl(fModeButtons[mode]);
        // Convert is inserted once, right after the Normal button; UpdateModeView enables it only
        // in mode 0.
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
    // The switch layout shows one panel at a time; UpdateModeView chooses it from the generator's
    // mode.
    fSwitch = new MLayoutSwitch(this);
    fModePanels[0] = new MContainer(this, "ModeNormal");
    fModePanels[1] = new MContainer(this, "ModeHarmonics");
    fModePanels[0]->SetHelp(GeneratorDocumentation("F_SignalGenerator_Normal"));
    fModePanels[1]->SetHelp(GeneratorDocumentation("F_SignalGenerator_Harmonics"));
    fSwitch->AddControl(fModePanels[0]);
    fSwitch->AddControl(fModePanels[1]);
    // Both panels must exist before RebuildHarmonicsAxis, which walks fHarmonicsEditors filled by
    // BuildHarmonicsPanel.
    BuildNormalPanel(layoutArgument);
    BuildHarmonicsPanel();
    RebuildHarmonicsAxis();
    // The maker is handed the finished editor, so it runs after every panel has been built.
    if (gSignalGeneratorEditorPresetsMaker)
        fPresets = gSignalGeneratorEditorPresetsMaker(*this);
    // Brings the presets, value controls, wave table and mode view in line with the generator's
    // current state.
    Actualise();
}

void MSignalGeneratorEditor::SetPresetsMaker(MSignalGeneratorEditorPresetsMaker maker)
{
    gSignalGeneratorEditorPresetsMaker = maker;
}

MSignalGeneratorEditor::~MSignalGeneratorEditor()
{
    // The presets go first, since they were made from this editor.
    fPresets.reset();
    // Each open sub-window is deleted and its slot cleared; a null slot makes delete a no-op.
    for (MControl*& window : fSubWindows) {
        delete window;
        window = nullptr;
    }
    fMenu.reset();
    // The children would die after the values, the generator and the axis they
    // use: they go first.
    fValueControls.Clear(false, true);
    DeleteChildren(0);
}

void MSignalGeneratorEditor::SetSubWindowFactory(SubWindowFactory factory)
{
    gGeneratorSubWindowFactory = factory;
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
    advanced->SetAttachmentValue(kGeneratorSubWindowTag, kSubWindowAdvanced);
    advanced->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
    advanced->OnGenerateDoc.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowDocumentation);
    (new MLayoutRight(trackers))->AddControl(advanced);
    // Example: editor mode 0 with argument 0 is not compact and gets 3 columns; mode 2 with
    // argument 0, or mode 1 with argument 1, is compact and gets 5.
    const bool compact = (fEditorMode == 2 && layoutArgument >= 0) || layoutArgument > 0;
    fGridColumns = compact ? 5 : 3;
    auto* grid = new MLayoutGrid(trackers, fGridColumns, compact ? 1 : 3);
    // Editor modes 0 and 1 pass through; any other value, negative ones included, becomes kind 2.
    const int32_t kind = fEditorMode == 0 ? 0 : fEditorMode == 1 ? 1 : 2;
    struct Item {
        int32_t value;
        const char* id;
        const char* caption;
        const char* editId;
        int32_t editIcon;
        int32_t window;
    };
    // Each row gives the fValues index, the control id, the caption, the edit button's id and icon
    // (null and 0 for none) and the sub-window kind the button opens (-1 for none).
    static const Item kItems[] = {
        {kGeneratorShape, "Shape", "Main shape", nullptr, 0, -1},
        {kGeneratorEnvelopeDepth, "EnvelopeDepth", "Custom shape", "edit", 132, kSubWindowCustomShape},
        {kGeneratorStepDepth, "StepDepth", "Step sequencer", "edit", 124, kSubWindowStepSequencer},
        {kGeneratorSmoothness, "Smoothness", "Smoothness", nullptr, 0, -1},
    };
    for (const Item& item : kItems) {
        // In the compact form the controls without an edit button stand in
        // the panel's own column, so the panel is their parent.
        const bool inColumn = compact && !item.editId;
        // Column controls are added to the panel's top layout, the grid ones to the trackers grid.
        MControl* control = CreateValueControlOnly(inColumn ? panel : trackers, kind, item.id, fValues[item.value], 0);
        control->SetCaption(GeneratorTranslate(item.caption), control->GetCaptionType());
        control->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnValueControlChanged);
        // Only the shape control opens the shape menu on right-click, as the viewer does.
        if (item.value == kGeneratorShape)
            control->OnRightClick.AddHandler(this, &MSignalGeneratorEditor::OnShapeMenuClick);
        fValueControls.Add(control);
        if (!inColumn) {
            grid->AddControl(control);
            // SetSpans(2, 1) widens a control that has no edit button beside it.
            if (!item.editId)
                control->SetSpans(2, 1);
        } else {
            panel->GetLayout(0)->AddControl(control);
        }
        if (item.editId) {
            // The edit button carries the sub-window kind, which both the click and the
            // documentation handlers read back.
            auto* edit = new MButton(trackers, item.editId, MContent(GeneratorTranslate("Edit"), item.editIcon));
            edit->SetAttachmentValue(kGeneratorSubWindowTag, item.window);
            edit->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
            edit->OnGenerateDoc.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowDocumentation);
            grid->AddControl(edit);
        }
    }
    // The viewer draws the same generator; its phase drags land in OnViewerPhaseChanged, and its
    // right-click opens the shape menu.
    fViewer = new MSignalGeneratorViewer(panel, "Viewer", fGenerator);
    fViewer->OnPhaseChange.AddHandler(this, &MSignalGeneratorEditor::OnViewerPhaseChanged);
    fViewer->OnRightClick.AddHandler(this, &MSignalGeneratorEditor::OnShapeMenuClick);
    panel->SetClientControl(fViewer);
}

void MSignalGeneratorEditor::BuildHarmonicsPanel()
{
    MControl* panel = fModePanels[1];
    auto* left = new MLayoutLeft(panel);
    // Kind 2 is used here whatever the editor mode, unlike the normal panel's controls.
    MControl* count = CreateValueControlOnly(panel, 2, "Harmonics", fValues[kGeneratorHarmonics], 0);
    count->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnHarmonicsCountControl);
    fValueControls.Add(count);
    left->AddControl(count);
    auto* generatorButton = MakeGeneratorButton(panel, "Generator", "Generator", 121,
                                                "<name><img icon=process> button</name> shows a powerful harmonics "
                                                "generator, which can create unlimited number of various timbres and "
                                                "even analyze a sample and extract harmonics from it.");
    generatorButton->SetAttachmentValue(kGeneratorSubWindowTag, kSubWindowHarmonicsGenerator);
    generatorButton->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowClicked);
    generatorButton->OnGenerateDoc.AddHandler(this, &MSignalGeneratorEditor::OnSubWindowDocumentation);
    left->AddControl(new MSpacer(panel, "spacer", {8, 8}));
    left->AddControl(generatorButton);
    auto* random = MakeGeneratorButton(panel, "Random", "Randomize", 119,
                                       "<name>Randomize button</name> selects random parameters for the harmonics "
                                       "generator, so you can use it to instantly get a random sound character. "
                                       "Hold <control>Ctrl</control> to slightly modify existing generator settings "
                                       "instead of completely changing them.");
    random->OnButtonClick.AddHandler(this, &MSignalGeneratorEditor::OnRandomClicked);
    left->AddControl(random);
    auto* vertical = new MLayoutVertical(panel);
    static const char* const kIds[] = {"Magnitudes", "Phases"};
    static const char* const kHelp[] = {
        "<name>Magnitudes graph</name> contains levels of the individual harmonics. Highlighted bars are octaves, "
        "thus 1st, 2nd, 4th, 8th etc.",
        "<name>Phases graph</name> contains phases of the individual harmonics. Highlighted bars are octaves, thus "
        "1st, 2nd, 4th, 8th etc."};
    // Index 0 is the levels graph and 1 the phases graph, shared by fHarmonicsEditors,
    // fHarmonicsBars and fGraphNames.
    for (int32_t i = 0; i < 2; ++i) {
        auto* editor = new MGraphEditor(panel, kIds[i]);
        editor->SetControlType(1);
        editor->SetHelp(GeneratorTranslate(kHelp[i]));
        editor->SetOption(MGraphEditor::ShowZoomerX | MGraphEditor::ShowZoomerY | MGraphEditor::ShowLabelsX, false);
        editor->SetGridSubdivisions(0, 4);
        static const char* const kGraphNames[] = {"Level", "Phase"};
        fGraphNames[i] = new MStatic(editor, "GraphName", MContent(GeneratorTranslate(kGraphNames[i])));
        (new MLayoutLeft(editor))->AddControl(fGraphNames[i]);
        vertical->AddControl(editor);
        fHarmonicsEditors[i] = editor;
        // Levels and phases are both 0..1 (a phase of 1 is a whole turn).
        fHarmonicsBars[i] = std::make_unique<MHarmonicsBarGraph>();
        // The bars write the generator's arrays directly and read the count through a pointer, so
        // a count change reaches them without reattaching.
        fHarmonicsBars[i]->SetStorage(i == 0 ? fGenerator->magnitudes : fGenerator->phases,
                                      &fGenerator->harmonicCount);
        fHarmonicsBars[i]->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnHarmonicsBarChanged);
        editor->AddGraph(fHarmonicsBars[i].get(), true);
    }
}

// No bounds check: index must be 0 for levels or 1 for phases.
MHarmonicsBarGraph& MSignalGeneratorEditor::GetHarmonicsBars(int32_t index) { return *fHarmonicsBars[index]; }

void MSignalGeneratorEditor::OnHarmonicsBarChanged(MOnItemParams<int>* params)
{
    // The table is rebuilt before redrawing and before listeners run, so both see the new sound.
    fGenerator->UpdateWaveTable();
    Invalidate();
    ExecuteOnChange();
    // Only the harmonic the bar holds changed: the host hears that one.
    const bool phase = params->sender == static_cast<MBarGraphBaseClass*>(fHarmonicsBars[1].get());
    // Any sender other than the phases graph counts as a level change; params->item is the bar
    // index.
    FireItem(phase ? kItemHarmonicPhase : kItemHarmonicLevel, params->item);
}

// The axis is detached from both editors while BuildHarmonicsAxis refills it, then reattached and
// redrawn with one entry set per harmonic count.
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
    // Only the button whose index equals the mode is switched on; a mode other than 0 or 1
    // switches neither.
    for (int32_t mode = 0; mode < 2; ++mode)
        fModeButtons[mode]->SetSwitched(fGenerator->mode == mode);
    // Mode 1 shows the harmonics panel and any other value the normal one.
    fSwitch->SetActiveControl(fModePanels[fGenerator->mode == 1 ? 1 : 0], false);
    fConvert->SetEnabled(fGenerator->mode == 0);
}

// No check on mode; the generator is updated before the view, then the change event and
// kNotifyMode follow.
void MSignalGeneratorEditor::SetMode(int32_t mode)
{
    fGenerator->mode = mode;
    fGenerator->UpdateWaveTable();
    UpdateModeView();
    Refresh();
    ExecuteOnChange();
    FireNotify(kNotifyMode);
}

// Fills magnitudes and phases from the current wave table; it neither switches the mode nor
// rebuilds the table.
void MSignalGeneratorEditor::AnalyseShape()
{
    // The analysis reads one period while it writes the generator's arrays.
    const std::vector<float> period(fGenerator->GetTable(), fGenerator->GetTable() + MSignalGenerator::kTableSize);
    fGenerator->AnalyseTable(period.data(), fGenerator->magnitudes, fGenerator->phases);
}

// The analysis reads the normal-mode table, then mode 1 rebuilds the table from the extracted
// harmonics.
void MSignalGeneratorEditor::ConvertToHarmonics()
{
    AnalyseShape();
    SetMode(1);
}

// Fires no notify of its own; OnHarmonicsCountControl adds kNotifyHarmonics after it.
void MSignalGeneratorEditor::OnHarmonicsCountChanged()
{
    fGenerator->UpdateWaveTable();
    RebuildHarmonicsAxis();
    Invalidate();
    ExecuteOnChange();
}

// The common tail of value edits; it is also the OnChange handler of every sub-window except the
// custom shape one.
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

void MSignalGeneratorEditor::OnHarmonicsCountControl(MOnNotifyParams*)
{
    OnHarmonicsCountChanged();
    FireNotify(kNotifyHarmonics);
}

// amount is 1.0 for new settings and 0.1 for a slight change; Update runs before the wave table is
// rebuilt.
void MSignalGeneratorEditor::RandomizeHarmonics(double amount)
{
    fGenerator->Randomize(amount);
    fGenerator->Update();
    fGenerator->UpdateWaveTable();
    Invalidate();
    ExecuteOnChange();
    FireNotify(kNotifyHarmonics);
}

void MSignalGeneratorEditor::OnRandomClicked(MOnClickParams*)
{
    // Ctrl held moves the settings slightly instead of drawing new ones.
    RandomizeHarmonics((GetKeyModifiers() & kModCommand) ? 0.1 : 1.0);
}

// This handler and the two below share OnValuesChanged and differ only in the notify code, so
// listeners can tell the source apart.
void MSignalGeneratorEditor::OnValueControlChanged(MOnNotifyParams* params)
{
    OnValuesChanged(params);
    FireNotify(kNotifyValues);
}

void MSignalGeneratorEditor::OnViewerPhaseChanged(MOnNotifyParams* params)
{
    OnValuesChanged(params);
    FireNotify(kNotifyPhase);
}

void MSignalGeneratorEditor::OnCustomShapeChanged(MOnNotifyParams* params)
{
    OnValuesChanged(params);
    FireNotify(kNotifyCustomShape);
}

void MSignalGeneratorEditor::OnSubWindowClicked(MOnClickParams* params)
{
    auto* button = static_cast<MButton*>(params->sender);
    // OnSubWindow fires on every click, before the window opens and even for a button without a
    // valid kind.
    OnSubWindow.Fire(MOnItemParams<MButton*>(nullptr, this, button));
    // A button without the tag yields -1 and opens nothing.
    const int64_t kind = button->GetAttachmentValue(kGeneratorSubWindowTag, -1);
    if (kind >= 0 && kind < kSubWindowCount)
        OpenSubWindow(static_cast<int32_t>(kind));
}

// --- Sub-windows -------------------------------------------------------------------

MControl* MSignalGeneratorEditor::MakeSubWindow(int32_t kind)
{
    // A kind that neither the factory nor any built-in branch handles leaves window null.
    MControl* window = gGeneratorSubWindowFactory ? gGeneratorSubWindowFactory(kind, *this) : nullptr;
    if (!window && kind == kSubWindowStepSequencer)
        window = new MSignalGeneratorStepSequencerEditor(*this);
    if (!window && kind == kSubWindowCustomShape)
        window = new MSignalGeneratorEnvelopeEditor(&fGenerator->envelope);
    if (!window && kind == kSubWindowHarmonicsGenerator)
        window = new MSignalGeneratorEditorHarmonicsGenerator(fGenerator, this, GetValueControlKind());
    if (!window && kind == kSubWindowAdvanced) {
        auto* advanced = new MSignalGeneratorEditorAdvanced(fGenerator, this, GetValueControlKind());
        // The advanced window's harmonic controls are forwarded as item codes through
        // OnAdvancedHarmonic.
        advanced->OnHarmonic.AddHandler(this, &MSignalGeneratorEditor::OnAdvancedHarmonic);
        window = advanced;
    }
    // Every envelope the generator keeps grows within the room of its document.
    if (fDocumentRoom) {
        // The custom-shape window gets the room when it is an MEnvelopeEditor; the advanced
        // window's two transform graphs each get it when present, all with the same refusal text.
        if (auto* shape = dynamic_cast<MEnvelopeEditor*>(window))
            shape->GetGraph().SetDocumentRoom(fDocumentRoom, fRoomRefusal);
        if (auto* advanced = dynamic_cast<MSignalGeneratorEditorAdvanced*>(window)) {
            for (MEnvelopeEditorControl* transform : {advanced->GetTransform(), advanced->GetAmplitudeTransform()})
                if (transform)
                    transform->GetGraph().SetDocumentRoom(fDocumentRoom, fRoomRefusal);
        }
    }
    return window;
}

// Only windows made after this call get the new room; open ones keep what they were given.
void MSignalGeneratorEditor::SetDocumentRoom(std::function<int64_t()> room, const MString& refusal)
{
    fDocumentRoom = std::move(room);
    fRoomRefusal = refusal;
}

MControl* MSignalGeneratorEditor::OpenSubWindow(int32_t kind)
{
    if (kind < 0 || kind >= kSubWindowCount)
        return nullptr;
    // The slot is cleared before the delete and before MakeSubWindow, so a null result leaves
    // nullptr there rather than a dangling pointer; only one window per kind exists.
    MControl* old = fSubWindows[kind];
    fSubWindows[kind] = nullptr;
    delete old;
    MControl* window = MakeSubWindow(kind);
    if (!window)
        return nullptr;
    fSubWindows[kind] = window;
    // Custom-shape edits go to OnCustomShapeChanged so listeners get kNotifyCustomShape.
    if (kind == kSubWindowCustomShape)
        window->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnCustomShapeChanged);
    else
        window->OnChange.AddHandler(this, &MSignalGeneratorEditor::OnValuesChanged);
    window->Show();
    // The item is fired once the window has been shown.
    FireItem(kItemSubWindow, kind);
    return window;
}

void MSignalGeneratorEditor::OnSubWindowDocumentation(MOnItemParams<MDocumentationContext*>* params)
{
    // The window is made for its documentation alone and gone afterwards.
    const auto* button = static_cast<const MButton*>(params->sender);
    const int64_t kind = button->GetAttachmentValue(kGeneratorSubWindowTag, -1);
    if (kind < 0 || kind >= kSubWindowCount)
        return;
    // The window is neither stored nor given handlers, and unique_ptr deletes it on return even
    // when documentation throws.
    const std::unique_ptr<MControl> window(MakeSubWindow(static_cast<int32_t>(kind)));
    if (window)
        window->ShowSubWindowForDocumentation(params->item, MString(), 0);
}

void MSignalGeneratorEditor::RefreshSubWindow(int32_t kind)
{
    // No bounds check: kind must lie in 0 to kSubWindowCount - 1.
    if (MControl* window = fSubWindows[kind])
        window->Refresh();
}

void MSignalGeneratorEditor::OnAdvancedHarmonic(MOnNotifyParams* params)
{
    const auto* control = static_cast<const MControl*>(params->sender);
    // A control without the tag yields -1, which ForwardAdvancedItem ignores.
    ForwardAdvancedItem(static_cast<int32_t>(control->GetAttachmentValue(MSignalGeneratorEditorAdvanced::kHarmonicTag, -1)));
}

void MSignalGeneratorEditor::ForwardAdvancedItem(int32_t k)
{
    if (k < 0)
        return;
    // Per the header's tag rule, even k is a level and odd k a phase, and k / 2 is n − 2; k = 5
    // fires kItemAdvancedOdd with 2, the phase of harmonic 4.
    FireItem(k % 2 == 0 ? kItemAdvancedEven : kItemAdvancedOdd, k / 2);
}

// --- Shape menu --------------------------------------------------------------------

MBitmap* MSignalGeneratorEditor::GetShapeIcon(int32_t shape)
{
    // Out-of-range shapes get no icon; each icon is drawn on first use and cached for the editor's
    // lifetime.
    if (shape < 0 || shape >= MSignalGenerator::kShapeCount)
        return nullptr;
    if (fShapeIcons[shape])
        return fShapeIcons[shape].get();
    auto icon = std::make_unique<MBitmap>(MVector2DT<int>{kShapeIconWidth, kShapeIconHeight});
    MColor colour = GetColor(1);
    MColor::MakeContrasting(colour);
    colour.alpha = 255;
    // The fill uses the line colour with alpha 0, giving a transparent background.
    icon->Fill({colour.red, colour.green, colour.blue, 0});
    const float* table = GetShapeTable(shape);
    constexpr int32_t middle = kShapeIconHeight / 2;
    MArray<MVector2DT<double>> points;
    for (int32_t x = 0; x < kShapeIconWidth; ++x) {
        // Column x samples the table at x · kTableSize / kShapeIconWidth, spreading the period
        // across the icon's width.
        const double v = table[x * MSignalGenerator::kTableSize / kShapeIconWidth];
        // v = 1 maps to y = 0 at the top, v = 0 to the middle and v = −1 to 2 · middle; v = 0.5
        // gives middle / 2.
        const double y = middle - middle * v;
        const int32_t row = std::clamp(static_cast<int32_t>(y), 0, kShapeIconHeight - 1);
        // A vertical bar from the middle to the clamped row fills the area under the curve in each
        // column.
        icon->FillRect({x, std::min(middle, row), x, std::max(middle, row)}, colour);
        points.Add({double(x), y});
    }
    // The outline is drawn over the bars from the unclamped points.
    PolyLineFOp<MColorOp::Overlay>(*icon, points, {0, 0}, colour);
    fShapeIcons[shape] = std::move(icon);
    return fShapeIcons[shape].get();
}

MMenu* MSignalGeneratorEditor::BuildShapeMenu()
{
    // The previous menu is dropped first; shape items use the shape index as id, so kMenuPresets
    // and the later ids must not fall within 0 to kShapeCount - 1.
    fMenu.reset();
    auto menu = std::make_unique<MMenu>(this, "SignalTypeMenu");
    for (int32_t shape = 0; shape < MSignalGenerator::kShapeCount; ++shape)
        menu->AddItem(new MMenuItem(GeneratorTranslate(SignalGeneratorShapeName(shape)), GetShapeIcon(shape), shape));
    menu->AddSeparator();
    menu->AddSeparator();
    menu->AddItem(new MMenuItem(GeneratorTranslate("Presets"), 118, kMenuPresets));
    menu->AddItem(new MMenuItem(GeneratorTranslate("Randomize"), 119, kMenuRandomize));
    // The Normalize icon follows the current normalize flag, which is why the menu is rebuilt each
    // time it is shown.
    menu->AddItem(new MMenuItem(GeneratorTranslate("Normalize"), fGenerator->normalize ? 100 : 99, kMenuNormalize));
    fMenu = std::move(menu);
    return fMenu.get();
}

void MSignalGeneratorEditor::RunShapeMenu()
{
    if (!fMenu)
        return;
    const int32_t result = fMenu->ShowModal(this);
    // A cancelled menu passes -1, which ExecuteShapeMenuChoice ignores.
    ExecuteShapeMenuChoice(result == MModalValue::Ok ? fMenu->GetChosenId() : -1);
}

void MSignalGeneratorEditor::ShowShapeMenu()
{
    BuildShapeMenu();
    RunShapeMenu();
}

void MSignalGeneratorEditor::ExecuteShapeMenuChoice(int64_t id)
{
    if (id < 0)
        return;
    // Ids below kMenuPresets are shapes; those at or above kShapeCount are ignored.
    if (id < kMenuPresets) {
        if (id >= MSignalGenerator::kShapeCount)
            return;
        // The position is set directly rather than through the shape value, so the controls are
        // re-actualised to show it.
        fGenerator->shapePosition = static_cast<double>(id);
        MLayoutGrid::ForEachControlActualise(fValueControls);
        FireItem(kItemShapeChosen, static_cast<int32_t>(id));
    } else if (id == kMenuNormalize) {
        // Normalize toggles, then fires both the command and the new state as 1 or 0.
        fGenerator->normalize = !fGenerator->normalize;
        FireItem(kItemMenuCommand, kMenuNormalize);
        FireItem(kItemNormalize, fGenerator->normalize ? 1 : 0);
    } else {
        // The presets window and random settings from presets belong to the
        // generator's preset manager, which listens here.
        if (id == kMenuPresets || id == kMenuRandomize)
            FireItem(kItemMenuCommand, static_cast<int32_t>(id));
        // These paths skip the table rebuild and change event, and ids above kMenuPresets other
        // than kMenuNormalize fire nothing.
        return;
    }
    // Only a chosen shape and the normalize toggle reach this.
    fGenerator->UpdateWaveTable();
    Invalidate();
    ExecuteOnChange();
}

// --- Documentation -----------------------------------------------------------------

void MSignalGeneratorEditor::GenerateDoc(MXMLItem* item)
{
    // A read lock on the control is held for the whole generation.
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    // An editor without help keeps only the base documentation; otherwise its help and the
    // module's text are joined.
    if (GetHelp().IsEmpty())
        return;
    item->SetAttribute(MDocumentationNames::kInfo, GetHelp() + GeneratorDocumentation("F_SignalGenerator"));
}

void MSignalGeneratorEditor::GenerateDocCallback(MDocumentationContext* context)
{
    // The harmonics panel shows only in the harmonics mode: the editor
    // switches there for the documentation and back to the normal mode.
    AnalyseShape();
    fGenerator->mode = 1;
    fGenerator->UpdateWaveTable();
    UpdateModeView();
    try {
        ShowWindowDocumentation(fModePanels[1], context, "#", 1);
    } catch (...) {
        fGenerator->mode = 0;
        UpdateModeView();
        throw;
    }
    fGenerator->mode = 0;
    UpdateModeView();
}

// A type attribute starting with a digit, '.', '-' or '+' is parsed by the shape value, such as
// "2.5"; anything else, an empty one included, is looked up as a shape name.
void MSignalGeneratorEditor::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    if (const MAttribute* type = element.FindAttribute("type")) {
        // A shape name, or a stored morph position between the shapes.
        const MString& text = type->value;
        const char16_t first = text.IsEmpty() ? u'\0' : text[0];
        if ((first >= u'0' && first <= u'9') || first == u'.' || first == u'-' || first == u'+')
            fValues[kGeneratorShape]->ParseText(text);
        else
            fGenerator->shapePosition = static_cast<double>(SignalGeneratorShapeFromName(text));
        fGenerator->UpdateWaveTable();
    }
}

// Every placement update also re-synchronises the controls with the generator.
void MSignalGeneratorEditor::UpdatePlacement()
{
    MControl::UpdatePlacement();
    Actualise();
}

// Presets and value controls are refreshed before the table is rebuilt and the mode view updated.
void MSignalGeneratorEditor::Actualise()
{
    Invalidate();
    if (fPresets)
        fPresets->Update();
    MLayoutGrid::ForEachControlActualise(fValueControls);
    fGenerator->UpdateWaveTable();
    UpdateModeView();
}

void MSignalGeneratorEditor::ResetState()
{
    MControl::ResetState();
    // Defaults first, then this editor's own depths and smoothness; the axis is rebuilt since the
    // harmonic count may change.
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
    // Earlier value items are removed so only one stays; the result is always true.
    item.RemoveSubItems("value");
    fGenerator->Save(*item.AddSubItem("value"));
    return true;
}

void MSignalGeneratorEditor::LoadState(MXMLItem& item)
{
    MControl::LoadState(item);
    // Without a value item the generator is left as it was.
    if (MXMLItem* value = item.FindFirstSubItem("value")) {
        fGenerator->Load(*value);
        RebuildHarmonicsAxis();
        Actualise();
    }
}

// The element of the XML GUI dialect, added by this library: the dialect's
// core sits below the graph editors.
namespace {
// The registration runs when this variable is initialised; the flag itself is never read.
[[maybe_unused]] const bool gSignalGeneratorEditorXmlElement =
    MControl::MXmlLoader::AddRegistrar([](MControl::MXmlLoader& loader) {
        loader.RegisterControl("signalgeneratoreditor", MMakeControl<MSignalGeneratorEditor>);
    });
} // namespace
