#pragma once
// The time-graph settings window: the meters' time resolution, the two
// level scales, static mode, processing of hidden graphs, and per graph its
// visibility, colour and opacity, with group buttons that solo or toggle
// several graphs at once. Its controls are bound to the container's and the
// graphs' members, so every change takes effect at once. Main thread only;
// what touches the sources' rings goes through the container under the
// processing lock.

#include <cstdint>

#include "core/MList.h"
#include "core/MString.h"
#include "core/MStringList.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"

class MCaptionButton;
class MCheckBox;
struct MOnClickParams;

namespace MMeters {
class MMeters;
class MTimeGraph;
}  // namespace MMeters

class MMetersTimeGraphSettings : public MWindow {
public:
    MMetersTimeGraphSettings(MControl* parent, ::MMeters::MMeters& container);
    ~MMetersTimeGraphSettings() override;

    // The distinct group names of the offered graphs, in alphabetical order
    // (letter case ignored).
    const MStringList& GetGroupNames() const { return fGroupNames; }
    // The enabled graphs, in the container's order.
    int32_t GetRowCount() const { return fRows.GetCount(); }
    ::MMeters::MTimeGraph* GetRow(int32_t index) const { return fRows[index]; }
    MCheckBox* GetRowCheckBox(int32_t index) const { return fRowBoxes[index]; }
    MControl* GetResolutionControl() const { return fResolution; }
    // The group's "Solo" or "Show" button, or null.
    MButton* GetGroupButton(int32_t group, bool solo) const;
    MCaptionButton* GetStaticModeButton() const { return fStaticMode; }
    MCaptionButton* GetProcessHiddenButton() const { return fProcessHidden; }
    MControl* GetGroupsPanel() const { return fGroupsPanel; }
    MControl* GetGraphsPanel() const { return fGraphsPanel; }

    // The handlers, as the controls call them.
    void SoloGroup(int32_t group);
    void ToggleGroup(int32_t group);
    // After the row's visible flag changed (row -1: several rows changed).
    void ApplyGraphVisibility(int32_t row);

private:
    void BuildRowsAndGroups();
    void BuildGroupsPanel(MControl* parent, MLayout* layout);
    void BuildGraphsPanel(MControl* parent, MLayout* layout);
    void AddGraphRow(MControl* grid, int32_t row);
    bool RowInGroup(int32_t row, int32_t group) const;
    void SetRowVisible(int32_t row, bool visible);

    void OnResolutionChanged(MOnNotifyParams* params);
    void OnAxisChanged(MOnNotifyParams* params);
    void OnStaticModeClicked(MOnItemParams<MCaptionButton*>* params);
    void OnProcessHiddenClicked(MOnItemParams<MCaptionButton*>* params);
    void OnRowCheckChanged(MOnNotifyParams* params);
    void OnGroupButton(MOnClickParams* params);
    void OnOpacityChanged(MOnNotifyParams* params);

    ::MMeters::MMeters& fContainer;
    MControl* fResolution = nullptr;
    MCaptionButton* fStaticMode = nullptr;
    MCaptionButton* fProcessHidden = nullptr;
    MControl* fGroupsPanel = nullptr;
    MControl* fGraphsPanel = nullptr;
    MStringList fGroupNames;
    MPointerList<::MMeters::MTimeGraph> fRows;
    MPointerList<MCheckBox> fRowBoxes;
    MPointerList<MButton> fGroupButtons;
    MCloseButtonLayout fCloseRow;
};
