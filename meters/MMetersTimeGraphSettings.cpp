/*
 * Builds a settings window whose controls write straight into the meters container's members and
 * into each enabled time graph's fields. The constructor adds the resolution knob, the two axis
 * switchers and the caption buttons. BuildRowsAndGroups then collects the enabled graphs as rows
 * and splits each graph's fHelp on commas into a sorted set of group names. From these,
 * BuildGroupsPanel makes a Solo and a Show/Hide button pair per group, and BuildGraphsPanel makes
 * a checkbox, colour and opacity row per graph. Each checkbox and group button carries its index
 * as an attachment, which the shared handlers read back; every visibility change ends in
 * ApplyGraphVisibility.
 */
#include "meters/MMetersTimeGraphSettings.h"

#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "graphics/MColor.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MSTMLContent.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "io/MModule.h"
#include "meters/MMeterTimeGraph.h"
#include "meters/MMetersContainer.h"
#include "values/MValueEnum.h"
#include "values/MValueUnits.h"

namespace {

// The attachment that carries a row's or a group's index.
constexpr uint32_t kTimeGraphSettingsIndexTag = 0x54475369;  // 'TGSi'
// Panels with a caption bar.
constexpr int32_t kTimeGraphSettingsCaptionKind = 2;

// Every label and help text in the window passes through this lookup in the translation
// dictionary.
MString TimeGraphSettingsText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), MString(text), MString());
}

int32_t TimeGraphSettingsIndexOf(const MControl* control)
{
    // The -1 is the fallback when the control has no index attachment. Every caller rejects a
    // negative index by a range check.
    return static_cast<int32_t>(control->GetAttachmentValue(kTimeGraphSettingsIndexTag, -1));
}

}  // namespace

MMetersTimeGraphSettings::MMetersTimeGraphSettings(MControl* parent, MMeters::MMeters& container)
    : MWindow(parent, "TimeGraphSettings", TimeGraphSettingsText("Time graph settings"), 1), fContainer(container)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    AddCloseButtonLayout(fCloseRow, this);
    auto* settings = new MContainer(this, "Settings");
    (new MLayoutTop(this))->AddControl(settings);
    new MLayoutGrid(settings, 2, 0);

    // The resolution: the control's position p stands for the time value's
    // own position p^4, so the small resolutions get most of the travel.
    auto* seconds = new MValueTimeMS(MValueBinding<double>::Variable(container.fSecondsPerPixel),
                                     MMeters::MMeters::kMinimumSecondsPerPixel,
                                     MMeters::MMeters::kMaximumSecondsPerPixel);
    // This default is the resolution the control returns to on reset.
    seconds->SetDefault(MMeters::MMeters::kDefaultSecondsPerPixel);
    // Worked example: halfway along the control is 0.5^4 = 0.0625, one sixteenth of the way
    // through the time value's own range.
    auto* scaled = new MValueScalePower<4>(seconds, true);
    fResolution = CreateLabeledValueControl(settings, 0, TimeGraphSettingsText("Resolution"), "Resolution", scaled,
                                            MControlValue::kOwnsValue);
    fResolution->SetHelp(TimeGraphSettingsText(
        "<name>Resolution</name> controls the time it takes for the graph to move one pixel. Therefore this actually "
        "controls speed."));
    // The knob already wrote the bound member. The handler only pushes that value through the
    // container's setter.
    fResolution->OnChange.AddHandler(this, &MMetersTimeGraphSettings::OnResolutionChanged);
    // Automatic detection of the resolution is not offered: no "Detect"
    // button and no timer.

    const char* const axisNames[] = {"Axis1", "Axis2"};
    const char* const axisLabels[] = {"Left axis", "Right axis"};
    int32_t* const axes[] = {&container.fAxis1, &container.fAxis2};
    // There is one switcher per axis, bound directly to fAxis1 or fAxis2. OnAxisChanged then has
    // the container apply both.
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new MValueEnumBase(LevelGeneralizedTypeDescription(), MValueBinding<int32_t>::Variable(*axes[i]));
        auto* switcher = new MSwitcher(settings, axisNames[i], value, MControlValue::kOwnsValue);
        CreateLabeledControl(settings, TimeGraphSettingsText(axisLabels[i]), switcher);
        switcher->OnChange.AddHandler(this, &MMetersTimeGraphSettings::OnAxisChanged);
    }

    // The container's switches are relaxed atomics the audio thread reads:
    // the caption buttons keep their own state and the handlers write it.
    if (container.fStaticModeButtonAvailable) {
        // The button exists only when the container offers static mode. Otherwise fStaticMode
        // stays null, and its click handler is never registered.
        fStaticMode = new MCaptionButton("TimeGraphStatic", MContent(TimeGraphSettingsText("Static mode")), true,
                                         MBoundBool(container.fTimeGraphStatic.Get()));
        fStaticMode->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("FM_TimeGraphStatic")));
        fStaticMode->OnClick.AddHandler(this, &MMetersTimeGraphSettings::OnStaticModeClicked);
        AddCaptionButton(fStaticMode);
    }
    fProcessHidden = new MCaptionButton("ProcessHiddenGraphs", MContent(TimeGraphSettingsText("Process hidden graphs")),
                                        true, MBoundBool(container.fProcessHiddenGraphs.Get()));
    fProcessHidden->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("FM_ProcessHiddenGraphs")));
    fProcessHidden->OnClick.AddHandler(this, &MMetersTimeGraphSettings::OnProcessHiddenClicked);
    AddCaptionButton(fProcessHidden);

    // Rows and group names must exist before either panel: AddGraphRow indexes fRows, and the
    // groups panel depends on whether any name was found.
    BuildRowsAndGroups();
    auto* lists = new MContainer(this, "Lists");
    (new MLayoutTop(this))->AddControl(lists);
    auto* listsLayout = new MLayoutTop(lists);
    // If no enabled graph names a group, the window has no groups panel and fGroupsPanel stays
    // null.
    if (fGroupNames.GetCount() > 0)
        BuildGroupsPanel(lists, listsLayout);
    // The graphs panel goes into the same layout, after the groups panel when that exists.
    BuildGraphsPanel(lists, listsLayout);
}

MMetersTimeGraphSettings::~MMetersTimeGraphSettings()
{
    fRows.Clear(false, true);
    fRowBoxes.Clear(false, true);
    fGroupButtons.Clear(false, true);
    fGroupNames.Clear(false, true);
}

void MMetersTimeGraphSettings::BuildRowsAndGroups()
{
    // Null or disabled graphs get no row, so row indices can differ from the container's indices.
    // For example, with graph 1 of 3 disabled, the container's graph 2 becomes row 1.
    for (int32_t i = 0; i < fContainer.GetGraphCount(); ++i) {
        MMeters::MTimeGraph* graph = fContainer.GetGraph(i);
        if (!graph || !graph->fEnabled)
            continue;
        fRows.ReservePow2(fRows.GetCount() + 1);
        fRows.Add(graph);
        MStringList parts;
        // fHelp is a comma-separated list such as "Global,Peak meter", which yields the groups
        // "Global" and "Peak meter".
        graph->fHelp.Split(u',', parts);
        for (const MString& part : parts) {
            // Empty parts are skipped. A name already in the sorted list is not added again, so
            // "Global", shared by many graphs, appears once.
            if (!part.IsEmpty() && fGroupNames.FindSorted(part) < 0)
                fGroupNames.InsertSorted(part);
        }
    }
}

void MMetersTimeGraphSettings::BuildGroupsPanel(MControl* parent, MLayout* layout)
{
    auto* panel = new MPanel(parent, "Groups");
    panel->SetCaption(TimeGraphSettingsText("Groups"), kTimeGraphSettingsCaptionKind);
    panel->SetHelp(TimeGraphSettingsText(
        "<name>Groups panel</name> lets you show or hide multiple graphs at once using provided groups."));
    layout->AddControl(panel);
    fGroupsPanel = panel;
    // The three columns are the group's name, its Solo button and its Show/Hide button.
    auto* grid = new MLayoutGrid(panel, 3, 0);
    for (int32_t group = 0; group < fGroupNames.GetCount(); ++group) {
        grid->AddControl(new MStatic(panel, MString(), MContent::FromText(fGroupNames[group])));
        // Solo is added before Show for each group, so fGroupButtons holds them at 2*group and
        // 2*group+1. GetGroupButton relies on that order.
        for (const bool solo : {true, false}) {
            auto* button = new MButton(panel, solo ? "Solo" : "Show",
                                       MContent::FromText(TimeGraphSettingsText(solo ? "Solo" : "Show/Hide")));
            // Both buttons share OnGroupButton. The attachment gives the group, and the id "Solo"
            // or "Show" gives the action.
            button->SetAttachmentValue(kTimeGraphSettingsIndexTag, group);
            button->OnButtonClick.AddHandler(this, &MMetersTimeGraphSettings::OnGroupButton);
            grid->AddControl(button);
            fGroupButtons.Add(button);
        }
    }
}

void MMetersTimeGraphSettings::BuildGraphsPanel(MControl* parent, MLayout* layout)
{
    auto* panel = new MPanel(parent, "Graphs");
    panel->SetCaption(TimeGraphSettingsText("Graphs"), kTimeGraphSettingsCaptionKind);
    panel->SetHelp(TimeGraphSettingsText("<name>Graphs panel</name> contains all available graphs and lets you show "
                                         "or hide each of them, and change visual properties."));
    layout->AddControl(panel);
    fGraphsPanel = panel;
    // Rows without a description go into the global grid; each new
    // description opens a sub-panel of its own in a two-column grid.
    MLayoutGrid* subPanels = nullptr;
    // Rows go into this container until the first row with a non-empty description. The current
    // target changes only when a new non-empty description appears.
    auto* global = new MContainer(panel, "GlobalGraphs");
    new MLayoutGrid(global, 3, 0);
    MControl* current = global;
    MString previous;
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        MMeters::MTimeGraph* graph = fRows[row];
        // Consecutive rows with the same description share one sub-panel. For example,
        // descriptions "", "A", "A", "B" give the global grid, one A sub-panel with two rows, and
        // a B sub-panel.
        if (!graph->fDescription.IsEmpty() && graph->fDescription != previous) {
            // This runs once, on the first described row: the global container is placed in a top
            // layout above the two-column grid of sub-panels.
            if (!subPanels) {
                auto* top = new MLayoutTop(panel);
                top->AddControl(global);
                subPanels = new MLayoutGrid(panel, 2, 0);
            }
            auto* sub = new MPanel(panel, graph->fDescription);
            sub->SetCaption(graph->fDescription, kTimeGraphSettingsCaptionKind);
            MContent caption;
            // The caption is a 12-pixel square in the graph's colour followed by the description.
            // {0} is the description and {1} is the colour as hex text.
            SetContentSTML(caption, (MStringFormatter("<tr><td width=16 valign=center><rectangle color={1} width=12 "
                                                      "height=12 /></td><td>{0}</td>")
                                     << graph->fDescription << MColor::ToHexText(graph->fColor))
                                        .GetText());
            sub->SetCaptionContent(caption);
            subPanels->AddControl(sub);
            new MLayoutGrid(sub, 3, 0);
            current = sub;
        }
        previous = graph->fDescription;
        AddGraphRow(current, row);
    }
    // If no row had a description, the global container still needs a layout to place it in the
    // panel.
    if (!subPanels)
        (new MLayoutTop(panel))->AddControl(global);
}

void MMetersTimeGraphSettings::AddGraphRow(MControl* grid, int32_t row)
{
    MMeters::MTimeGraph* graph = fRows[row];
    // The last layout is the three-column grid created for the global container or the sub-panel.
    // It receives the checkbox, the colour button and the opacity button in that order.
    MLayout* layout = grid->GetLayout(grid->GetLayoutCount() - 1);
    auto* box = new MCheckBox(grid, graph->fName, MContent::FromText(graph->fName),
                              MCheckBoxBinding::Set(graph->fVisible ? 1 : 0));
    // Rows are added with increasing row numbers, so fRowBoxes[row] is this row's box.
    // SetRowVisible depends on that.
    box->SetAttachmentValue(kTimeGraphSettingsIndexTag, row);
    box->OnChange.AddHandler(this, &MMetersTimeGraphSettings::OnRowCheckChanged);
    layout->AddControl(box);
    fRowBoxes.Add(box);
    // The colour button writes graph->fColor directly through the external binding, and no change
    // handler is attached.
    layout->AddControl(new MColorSelectButton(grid, "Color", MColorBinding::External(&graph->fColor)));
    // Opacity runs from 0 to 1 and is shown as a percentage. The default of 0.8 reads as 80%.
    auto* opacity = new MValuePercentsF(MValueBinding<float>::Variable(graph->fAlpha), 0.0f, 1.0f);
    opacity->SetDefault(0.8f);
    auto* button = new MValueButton(grid, "Opacity", opacity, MControlValue::kOwnsValue);
    button->OnChange.AddHandler(this, &MMetersTimeGraphSettings::OnOpacityChanged);
    layout->AddControl(button);
}

MButton* MMetersTimeGraphSettings::GetGroupButton(int32_t group, bool solo) const
{
    // Worked example: for group 3, Solo is index 6 and Show is index 7. A negative group, or an
    // index past the list, returns null.
    const int32_t index = group * 2 + (solo ? 0 : 1);
    return group >= 0 && index < fGroupButtons.GetCount() ? fGroupButtons[index] : nullptr;
}

// --- Handlers ------------------------------------------------------------------------------------

void MMetersTimeGraphSettings::OnResolutionChanged(MOnNotifyParams*)
{
    // The bound value moved; the container clamps it, recomputes the samples
    // per pixel and resizes the sources' buffers (swapped under the lock).
    fContainer.SetSecondsPerPixel(fContainer.GetSecondsPerPixel());
}

void MMetersTimeGraphSettings::OnAxisChanged(MOnNotifyParams*)
{
    // The switcher has already written fAxis1 or fAxis2. The container re-reads both.
    fContainer.ApplyAxes();
}

void MMetersTimeGraphSettings::OnStaticModeClicked(MOnItemParams<MCaptionButton*>*)
{
    // The button keeps its own state, which is copied into the container's flag here.
    fContainer.fTimeGraphStatic = fStaticMode->GetState().Get();
    // The panel's "StaticMode" button shows the same flag.
    fContainer.UpdateControls();
    // The histories are cleared on every change of mode, in either direction.
    fContainer.ResetHistories();
}

void MMetersTimeGraphSettings::OnProcessHiddenClicked(MOnItemParams<MCaptionButton*>*)
{
    const bool on = fProcessHidden->GetState().Get();
    fContainer.fProcessHiddenGraphs = on;
    // Only switching on calls AlignSourceHistories. It passes null, the same value
    // ApplyGraphVisibility passes when it names no single graph.
    if (on)
        fContainer.AlignSourceHistories(nullptr);
}

void MMetersTimeGraphSettings::OnRowCheckChanged(MOnNotifyParams* params)
{
    auto* box = static_cast<MCheckBox*>(params->sender);
    const int32_t row = TimeGraphSettingsIndexOf(box);
    // This rejects a box without an index attachment (-1) or one beyond the rows.
    if (row < 0 || row >= fRows.GetCount())
        return;
    // Only state 1 shows the graph; any other checkbox state hides it.
    fRows[row]->SetVisible(box->GetState() == 1);
    ApplyGraphVisibility(row);
}

void MMetersTimeGraphSettings::OnGroupButton(MOnClickParams* params)
{
    auto* button = static_cast<MButton*>(params->sender);
    const int32_t group = TimeGraphSettingsIndexOf(button);
    // The button's id, set at creation to "Solo" or "Show", chooses the action.
    if (button->GetId() == MString("Solo"))
        SoloGroup(group);
    else
        ToggleGroup(group);
}

void MMetersTimeGraphSettings::OnOpacityChanged(MOnNotifyParams*)
{
    // The opacity value is bound to graph->fAlpha, so the only thing left to do is refresh the
    // container's layouts.
    fContainer.UpdateLayouts();
}

bool MMetersTimeGraphSettings::RowInGroup(int32_t row, int32_t group) const
{
    // Membership tests whether the group name occurs anywhere in the graph's whole fHelp text, not
    // in the split parts.
    return fRows[row]->fHelp.Find(fGroupNames[group]) >= 0;
}

void MMetersTimeGraphSettings::SetRowVisible(int32_t row, bool visible)
{
    fRows[row]->SetVisible(visible);
    // The checkbox is kept in step with the flag, so the two never disagree after a group action.
    fRowBoxes[row]->SetChecked(visible ? 1 : 0);
}

void MMetersTimeGraphSettings::SoloGroup(int32_t group)
{
    if (group < 0 || group >= fGroupNames.GetCount())
        return;
    // Every row is touched: members are shown and all other rows are hidden, including rows that
    // belong to no group.
    for (int32_t row = 0; row < fRows.GetCount(); ++row)
        SetRowVisible(row, RowInGroup(row, group));
    // Row -1 tells ApplyGraphVisibility that several rows changed.
    ApplyGraphVisibility(-1);
    // The repaint shows the checkboxes' new states.
    Invalidate();
}

void MMetersTimeGraphSettings::ToggleGroup(int32_t group)
{
    if (group < 0 || group >= fGroupNames.GetCount())
        return;
    // The group's first member decides the direction. For example, if member A is shown and member
    // B hidden, one click hides both and the next click shows both.
    int32_t first = -1;
    for (int32_t row = 0; row < fRows.GetCount() && first < 0; ++row) {
        if (RowInGroup(row, group))
            first = row;
    }
    // A group that matches no row leaves every row unchanged.
    if (first < 0)
        return;
    const MMeters::MTimeGraph* decider = fRows[first];
    const bool shown = decider->fEnabled && decider->fVisible;
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        if (RowInGroup(row, group))
            SetRowVisible(row, !shown);
    }
    ApplyGraphVisibility(-1);
    Invalidate();
}

void MMetersTimeGraphSettings::ApplyGraphVisibility(int32_t row)
{
    // When hidden graphs are processed, their histories stay current, so only the layouts need
    // refreshing.
    if (fContainer.fProcessHiddenGraphs) {
        fContainer.UpdateLayouts();
        return;
    }
    // A graph that was hidden was not processed: its old history goes.
    fContainer.AlignSourceHistories(row >= 0 && row < fRows.GetCount() ? fRows[row] : nullptr);
    fContainer.UpdateLayouts();
}
