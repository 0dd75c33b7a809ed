/*
 * Builds and drives the easy-mode view of an effect plug-in's editor: a split face with an
 * active-preset selector, the preset's info text, author, picture and a panel of knobs and
 * buttons, each tied to one multi-parameter. Install creates the view, registers it in the
 * plug-in's editor references and calls the plug-in's RebuildUserControls. BuildUserControls turns
 * a plan of groups and rows into controls and records each binding. Knob changes and button clicks
 * are looked up in those bindings and forwarded to the modulation objects, and ShowEditMode swaps
 * the easy and full views, moving the meters between them.
 */
#include "editor/MUserControls.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "editor/MActivePresetLinks.h"
#include "editor/MMultiParameterValue.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MCategorizerEditors.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MContent.h"
#include "values/MValueNumber.h"

// Extension of the files the categorizer reads from the active-presets folder.
const char* const kActivePresetFileExtension = "activepreset";

namespace {

constexpr MVector2DT<int> kUserControlsBigButton{120, 80};
constexpr MVector2DT<int> kUserControlsSmallButton{80, 40};
constexpr int32_t kUserControlsNoEditorWidth = 150;
constexpr int32_t kUserControlsSpacerSize = 8;
constexpr int32_t kUserControlsSelectorRatio = 60;
constexpr int32_t kUserControlsFaceBorder = 8;
constexpr int32_t kUserControlsPanelType = 3; // MControlType "panel"

// The picture of the preset: its own ".png" beside it, else the folder's
// "image.png"; null when neither reads as a picture.
MBitmap* LoadUserControlsPicture(const MString& folder, const MString& presetName)
{
    // Example: preset "Warm.activepreset" in folder F tries F/Warm.png first, then F/image.png; an
    // empty name tries only image.png, and missing paths or folders are skipped.
    MStringList candidates;
    if (!presetName.IsEmpty())
        candidates.Add(JoinPath(folder, MFile::GetFileNameWithoutExtension(presetName) + ".png"));
    candidates.Add(JoinPath(folder, MString("image.png")));
    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
        const MString& path = candidates[i];
        if (!MFile::Exists(path) || MFile::IsDirectory(path))
            continue;
        auto bitmap = std::make_unique<MBitmap>();
        // The fallback false marks a failed read, after which the next candidate is tried and the
        // unique_ptr frees the unused bitmap.
        const bool loaded = MEntryPoint<bool>(
            "MUserControls::LoadPicture",
            [&] {
                MFileStream stream(path, MFileStream::kRead);
                LoadPNG(*bitmap, stream);
                return true;
            },
            false);
        // The caller takes ownership of the returned bitmap.
        if (loaded)
            return bitmap.release();
    }
    return nullptr;
}

MControl* NewUserControlsRow(MControl* parent, MLayout* layout)
{
    // Each row is an unnamed container with its own horizontal layout; AddControl later adds to
    // that layout as the row's layout 0.
    auto* row = new MContainer(parent, MString());
    new MLayoutHorizontal(row);
    layout->AddControl(row);
    return row;
}

}  // namespace

MUserControls::MUserControls(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* easyPanel,
                             MControl* fullPanel, MControl* container)
    : fPlugin(plugin), fEasyPanel(easyPanel), fFullPanel(fullPanel), fContainer(container)
{
}

// Clears the plug-in's reference only if it still points here, so an instance registered since is
// left alone.
MUserControls::~MUserControls()
{
    MEditorReferences& references = fPlugin.GetEditorReferences();
    if (references.userControls == this)
        references.userControls = nullptr;
}

MControl* MUserControls::CreateModesHolder(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* contents)
{
    if (!plugin.GetActivePresets().easyMode || !contents)
        return nullptr;
    auto* holder = new MContainer(contents, "EditorModes");
    new MLayoutVertical(holder);
    return holder;
}

std::unique_ptr<MUserControls> MUserControls::Install(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                      MControl* holder, MControl* fullEditor,
                                                      MControl* editorMeters)
{
    if (!holder)
        return nullptr;
    // Added first, so the full editor precedes the easy container in the holder's first layout.
    if (fullEditor)
        holder->GetLayout(0)->AddControl(fullEditor);
    auto* easy = new MContainer(holder, "ActivePresets");
    holder->GetLayout(0)->AddControl(easy);
    // Unless withoutEditor is set, the easy container gets the selector face, and the preset
    // folder is read only after this object is registered in the editor references.
    if (!plugin.GetActivePresets().withoutEditor) {
        auto controls = std::make_unique<MUserControls>(plugin, easy, fullEditor, nullptr);
        // Set before BuildSelectorView, which uses it to decide whether the meters' place shows
        // and whether the editors container's width ratio starts at zero.
        controls->fEditorMeters = editorMeters;
        controls->BuildSelectorView(easy);
        plugin.GetEditorReferences().userControls = controls.get();
        controls->ReadActivePresetsFolder();
        plugin.RebuildUserControls();
        return controls;
    }
    // The controls, then the meters' place while the easy view shows.
    auto* container = new MContainer(easy, "Editors");
    auto* row = new MLayoutHorizontal(easy);
    row->AddControl(container);
    auto controls = std::make_unique<MUserControls>(plugin, easy, fullEditor, container);
    if (editorMeters) {
        // The controls' container keeps its height ratio but gets a zero width ratio, while the
        // meter place takes 100 by 100.
        container->SetLayoutRatio({0, container->GetLayoutRatio().y});
        auto* meters = new MControlContainer(easy, "Meters");
        meters->SetLayoutRatio({100, 100});
        row->AddControl(meters);
        controls->fEditorMeters = editorMeters;
        controls->fEasyMeters = meters;
    }
    plugin.GetEditorReferences().userControls = controls.get();
    plugin.RebuildUserControls();
    return controls;
}

void MUserControls::BuildSelectorView(MControl* easy)
{
    // Two cells: the selector at (0, 0) and the preset face at (0, 1).
    auto* splitter = new MSplitter(easy, "ActivePresetSplitter", false);
    easy->SetClientControl(splitter);
    splitter->SetGridSize(1, 2);
    fCategorizer = std::make_unique<MCategorizer>(fPlugin.GetActivePresetsFolder());
    auto* selector = new MCategorizerItemSelector(splitter, "Selector", fCategorizer.get(), &fSelectorFilter);
    selector->SetLayoutRatio({selector->GetLayoutRatio().x, kUserControlsSelectorRatio});
    fPresetSelector = selector;
    auto* face = new MContainer(splitter, "PresetContents");
    splitter->SetCellControl(0, 0, selector);
    splitter->SetCellControl(0, 1, face);
    fFace = face;

    // The meters' place while the easy view shows.
    auto* meters = new MControlContainer(face, "Meters");
    meters->SetLayoutRatio({100, 100});
    // Shown only when there are editor meters whose children can move here.
    meters->SetVisible(fEditorMeters != nullptr);
    fEasyMeters = meters;

    auto* imageBg = new MContainer(face, "ImageBg");
    (new MLayoutSide(face, MLayoutSide::Left))->AddControl(imageBg);
    auto* image = new MStatic(imageBg, "Image", MContent());
    imageBg->SetClientControl(image);
    fImageBg = imageBg;
    fImage = image;

    // Its height follows its wrapped text.
    auto* info = new MStatic(face, "Info", MContent());
    info->SetControlType(kUserControlsPanelType);
    info->SetFlag(MControlFlag::Plastic, true);
    info->SetLayoutRatio({100, info->GetLayoutRatio().y});
    (new MLayoutSide(face, MLayoutSide::Top))->AddControl(info);
    fInfo = info;
    auto* author = new MContainer(face, "Author");
    (new MLayoutSide(face, MLayoutSide::Top))->AddControl(author);
    fAuthor = author;
    (new MLayoutOccupyBorder(face))
        ->SetBands(kUserControlsFaceBorder, kUserControlsFaceBorder, kUserControlsFaceBorder, kUserControlsFaceBorder);

    // The meter place created above joins this row beside the editors container, and fContainer
    // now points at the editors, so BuildUserControls fills this face instead of the null given at
    // construction.
    auto* editors = new MContainer(face, "Editors");
    if (fEditorMeters)
        editors->SetLayoutRatio({0, editors->GetLayoutRatio().y});
    auto* row = new MLayoutHorizontal(face);
    row->AddControl(editors);
    row->AddControl(meters);
    fContainer = editors;
}

void MUserControls::ReadActivePresetsFolder()
{
    // Needs BuildSelectorView to have run; otherwise nothing happens.
    if (!fCategorizer || !fPresetSelector)
        return;
    // Reading the folder, refreshing the selector and reselecting the current preset run in that
    // order, so the selection is made among the freshly read items.
    MEntryPoint("MUserControls::ReadActivePresetsFolder", [&] {
        fCategorizer->ReadFolder(kActivePresetFileExtension);
        fPresetSelector->Actualise();
        ActualiseSelector();
    });
}

void MUserControls::ActualiseSelector()
{
    if (!fPresetSelector)
        return;
    const MString& name = fPlugin.GetActivePresets().currentName;
    // An empty current name leaves the selection as it is.
    if (!name.IsEmpty())
        fPresetSelector->SelectItem(name);
}

void MUserControls::SetSaveButton(MCaptionButton* button)
{
    fSaveButton = button;
    // The new button shows or hides at once according to the current edit mode.
    ShowSaveButton(fPlugin.GetActivePresets().editMode);
}

void MUserControls::ShowSaveButton(bool shown)
{
    if (!fSaveButton)
        return;
    fSaveButton->SetFlag(MCaptionButton::Shown, shown);
    if (MControl* control = fSaveButton->GetCaptionControl())
        control->SetVisible(shown);
}

void MUserControls::FillFace()
{
    if (!fFace)
        return;
    // Each call fills the info text (hidden when empty), rebuilds the author row and reloads the
    // picture; BuildUserControls calls this before every rebuild.
    const MActivePresets& active = fPlugin.GetActivePresets();
    const MCategoryItemInfo& info = active.itemInfo;
    MContent text;
    SetContentSTML(text, info.info);
    fInfo->SetContent(text);
    fInfo->SetVisible(!info.info.IsEmpty());

    // Deleting children and layouts first keeps repeated calls from stacking author rows.
    fAuthor->DeleteChildren(0);
    fAuthor->DeleteLayouts();
    FillActivePresetAuthor(fAuthor, info.author, info.www, info.email);

    MContent picture;
    MBitmap* bitmap = LoadUserControlsPicture(fPlugin.GetActivePresetsFolder(), active.currentName);
    if (bitmap) {
        // The content keeps the picture for as long as it shows it.
        picture.Edit().SetBitmap(bitmap);
        picture.Edit().SetHeldObject(bitmap, true);
    }
    fImage->SetContent(picture);
    // The picture's background hides when no file loaded, so no empty frame shows.
    fImageBg->SetVisible(bitmap != nullptr);
}

void MUserControls::ShowEditMode(bool editMode)
{
    ShowSaveButton(editMode);
    if (fFullPanel)
        fFullPanel->SetVisible(editMode);
    if (fEasyPanel)
        fEasyPanel->SetVisible(!editMode);
    // The meter panel goes with the view that shows; the window is laid out
    // again afterwards, with the meters where they now are.
    if (fEditorMeters && fEasyMeters) {
        // Example: entering edit mode moves the meters' children from the easy place to the editor
        // meters, and leaving moves them back; an empty source is left alone.
        MControl* from = editMode ? fEasyMeters : fEditorMeters;
        MControl* to = editMode ? fEditorMeters : fEasyMeters;
        if (from->GetChildCount() > 0)
            from->ReparentChildren(to, false);
    }
}

void MUserControls::ClearMultiParameterControls()
{
    // Only the bindings are forgotten; the controls stay in the container until BuildUserControls
    // deletes them.
    fBound.clear();
}

MKnob* MUserControls::GetKnob(int32_t multiParameter) const
{
    // A linear search: a multi-parameter bound to a button, or not bound at all, gives null here.
    for (const Bound& bound : fBound) {
        if (bound.multiParameter == multiParameter)
            return bound.knob;
    }
    return nullptr;
}

MButton* MUserControls::GetButton(int32_t multiParameter) const
{
    for (const Bound& bound : fBound) {
        if (bound.multiParameter == multiParameter)
            return bound.button;
    }
    return nullptr;
}

void MUserControls::BuildUserControls(const MUserControlPlan& plan)
{
    // Without the controls container from Install or BuildSelectorView, nothing is built.
    if (!fContainer)
        return;
    FillFace();
    // Bindings are dropped before the controls are deleted, so no lookup returns a deleted
    // control.
    fBound.clear();
    fContainer->DeleteChildren(0);
    fContainer->DeleteLayouts();
    // An empty plan shows the no-editor text at a minimum width of 150, keeping the text's own
    // minimum height.
    if (plan.IsEmpty()) {
        MContent content;
        SetContentSTML(content, kNoEditorText);
        auto* text = new MStatic(fContainer, "NoEditor", content);
        text->SetMinimalClientSize({kUserControlsNoEditorWidth, text->GetMinimalClientSize().y});
        (new MLayoutVertical(fContainer))->AddControl(text);
        Relayout();
        return;
    }
    auto* outer = new MLayoutVertical(fContainer);
    for (const MUserControlPlan::Group& group : plan.groups) {
        MControl* parent = fContainer;
        MLayout* layout = outer;
        // A spacer of at least 8 by 8 precedes the group's panel or rows.
        if (group.spacerBefore) {
            auto* spacer = new MContainer(fContainer, "spacer");
            spacer->SetMinimalClientSize({kUserControlsSpacerSize, kUserControlsSpacerSize});
            outer->AddControl(spacer);
        }
        // A panel group nests its rows in a captioned panel with its own vertical layout;
        // otherwise rows go straight into the outer layout.
        if (group.panel) {
            auto* panel = new MPanel(fContainer, group.caption);
            panel->SetCaption(group.caption, 1);
            outer->AddControl(panel);
            parent = panel;
            layout = new MLayoutVertical(panel);
        }
        for (const MUserControlPlan::Row& row : group.rows) {
            MControl* rowControl = NewUserControlsRow(parent, layout);
            for (const MUserControlPlan::Control& control : row.controls)
                AddControl(rowControl, control);
        }
    }
    // Layout runs once, after all groups are added.
    Relayout();
}

void MUserControls::AddControl(MControl* row, const MUserControlPlan::Control& control)
{
    const MMultiParameterFace& face = control.face;
    auto* holder = new MContainer(row, face.name);
    auto* holderLayout = new MLayoutVertical(holder);
    row->GetLayout(0)->AddControl(holder);
    // Each binding gets either a knob or a button, never both, according to the face's mode.
    Bound bound{control.multiParameter, nullptr, nullptr};
    // Switch and trigger faces become buttons; every other mode becomes a knob.
    if (face.mode == MMultiParameterFace::kSwitch || face.mode == MMultiParameterFace::kTrigger) {
        auto* button = new MButton(holder, face.name, MContent::FromText(face.name));
        button->SetHelp(face.help);
        if (face.bigControl) {
            button->SetMinimalClientSize(kUserControlsBigButton);
            button->SetFont(kBigFont);
        } else {
            button->SetMinimalClientSize(kUserControlsSmallButton);
        }
        // Only switch buttons are switchable, starting from the face's switchedOn; trigger buttons
        // stay non-switchable.
        if (face.mode == MMultiParameterFace::kSwitch) {
            button->SetMode(MButton::kSwitchable, true);
            button->SetSwitched(face.switchedOn);
        }
        button->OnButtonClick.AddHandler(this, &MUserControls::OnButtonClicked);
        holderLayout->AddControl(button);
        bound.button = button;
    } else {
        // Big faces get a rotator, the others a plain knob, both over this multi-parameter value
        // with the face's default.
        auto* value = new MMultiParameterValue(fPlugin, control.multiParameter, face.value);
        value->SetDefault(face.defaultValue);
        MKnob* knob = face.bigControl ? new MRotator(holder, face.name, value, MControlValue::kOwnsValue)
                                      : new MKnob(holder, face.name, value, MControlValue::kOwnsValue);
        knob->SetLabel(MContent::FromText(face.name));
        knob->SetHelp(face.help);
        knob->OnChange.AddHandler(this, &MUserControls::OnKnobChanged);
        holderLayout->AddControl(knob);
        bound.knob = knob;
    }
    fBound.push_back(bound);
}

void MUserControls::Relayout()
{
    // With an open editor the whole editor is laid out again; otherwise only the container is
    // refreshed.
    if (MAudioPluginEditor* editor = fPlugin.GetEditor())
        editor->Relayout();
    else if (fContainer)
        fContainer->Refresh();
}

const MUserControls::Bound* MUserControls::BoundOf(const void* sender) const
{
    for (const Bound& bound : fBound) {
        const void* knob = bound.knob;
        const void* button = bound.button;
        // Senders are compared by address with both pointers; the null check stops a null sender
        // from matching a binding's unset pointer.
        if (sender && (knob == sender || button == sender))
            return &bound;
    }
    return nullptr;
}

void MUserControls::OnKnobChanged(MOnNotifyParams* params)
{
    // The knob's value is passed on as a double; with no modulation objects, no matching sender,
    // or a button binding, nothing is sent.
    MEntryPoint("MUserControls::OnKnobChanged", [&] {
        MModulationObjects* objects = fPlugin.GetModulationObjects();
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        if (objects && bound && bound->knob) {
            auto* value = static_cast<MValueDouble*>(bound->knob->GetValue());
            objects->SetMultiParameterValue(bound->multiParameter, value->GetValue());
        }
    });
}

void MUserControls::OnButtonClicked(MOnClickParams* params)
{
    // A click passes only the multi-parameter index, not the button's switched state.
    MEntryPoint("MUserControls::OnButtonClicked", [&] {
        MModulationObjects* objects = fPlugin.GetModulationObjects();
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        if (objects && bound && bound->button)
            objects->PressMultiParameter(bound->multiParameter);
    });
}
