#include "editor/MUserControls.h"

#include "core/MException.h"
#include "editor/MMultiParameterValue.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MContent.h"
#include "values/MValueNumber.h"

namespace {

constexpr MVector2DT<int> kUserControlsBigButton{120, 80};
constexpr MVector2DT<int> kUserControlsSmallButton{80, 40};
constexpr int32_t kUserControlsNoEditorWidth = 150;
constexpr int32_t kUserControlsSpacerSize = 8;

MControl* NewUserControlsRow(MControl* parent, MLayout* layout)
{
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
    if (fullEditor)
        holder->GetLayout(0)->AddControl(fullEditor);
    auto* easy = new MContainer(holder, "EasyMode");
    holder->GetLayout(0)->AddControl(easy);
    // The controls, then the meters' place while the easy view shows.
    auto* container = new MContainer(easy, "MultiParameterControls");
    auto* row = new MLayoutHorizontal(easy);
    row->AddControl(container);
    auto controls = std::make_unique<MUserControls>(plugin, easy, fullEditor, container);
    if (editorMeters) {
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

void MUserControls::ShowEditMode(bool editMode)
{
    if (fFullPanel)
        fFullPanel->SetVisible(editMode);
    if (fEasyPanel)
        fEasyPanel->SetVisible(!editMode);
    // The meter panel goes with the view that shows; the window is laid out
    // again afterwards, with the meters where they now are.
    if (fEditorMeters && fEasyMeters) {
        MControl* from = editMode ? fEasyMeters : fEditorMeters;
        MControl* to = editMode ? fEditorMeters : fEasyMeters;
        if (from->GetChildCount() > 0)
            from->ReparentChildren(to, false);
    }
}

void MUserControls::ClearMultiParameterControls()
{
    fBound.clear();
}

MKnob* MUserControls::GetKnob(int32_t multiParameter) const
{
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
    if (!fContainer)
        return;
    fBound.clear();
    fContainer->DeleteChildren(0);
    fContainer->DeleteLayouts();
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
        if (group.spacerBefore) {
            auto* spacer = new MContainer(fContainer, "spacer");
            spacer->SetMinimalClientSize({kUserControlsSpacerSize, kUserControlsSpacerSize});
            outer->AddControl(spacer);
        }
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
    Relayout();
}

void MUserControls::AddControl(MControl* row, const MUserControlPlan::Control& control)
{
    const MMultiParameterFace& face = control.face;
    auto* holder = new MContainer(row, face.name);
    auto* holderLayout = new MLayoutVertical(holder);
    row->GetLayout(0)->AddControl(holder);
    Bound bound{control.multiParameter, nullptr, nullptr};
    if (face.mode == MMultiParameterFace::kSwitch || face.mode == MMultiParameterFace::kTrigger) {
        auto* button = new MButton(holder, face.name, MContent::FromText(face.name));
        button->SetHelp(face.help);
        if (face.bigControl) {
            button->SetMinimalClientSize(kUserControlsBigButton);
            button->SetFont(kBigFont);
        } else {
            button->SetMinimalClientSize(kUserControlsSmallButton);
        }
        if (face.mode == MMultiParameterFace::kSwitch) {
            button->SetMode(MButton::kSwitchable, true);
            button->SetSwitched(face.switchedOn);
        }
        button->OnButtonClick.AddHandler(this, &MUserControls::OnButtonClicked);
        holderLayout->AddControl(button);
        bound.button = button;
    } else {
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
        if (sender && (knob == sender || button == sender))
            return &bound;
    }
    return nullptr;
}

void MUserControls::OnKnobChanged(MOnNotifyParams* params)
{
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
    MEntryPoint("MUserControls::OnButtonClicked", [&] {
        MModulationObjects* objects = fPlugin.GetModulationObjects();
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        if (objects && bound && bound->button)
            objects->PressMultiParameter(bound->multiParameter);
    });
}
