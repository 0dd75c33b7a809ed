#pragma once
// The arpeggiator editor: the floating window over the plug-in's one
// arpeggiator. Its six parameter controls, its caption switches and its five
// step grids edit the arpeggiator's own records, flags and matrix bytes in
// place; the sounding step is highlighted in all five grids. Main thread.

#include <cstdint>
#include <vector>

#include "core/MTimer.h"
#include "gui/MWindow.h"

class MArp;
class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MCaptionButtonEnable;
class MCheckGrid;
class MLayoutGrid;
class MPresetManagerBase;
class MSubEditorWindow;
struct MOnClickParams;
struct MPluginParameterInfo;
template <class T>
struct MOnItemParams;

// The step count the window works with: the "Steps" record's effective
// value, read as 1 when it is below 1 and as 32 above 32.
int32_t ArpEditorStepCount(const MArp& arp);
// The column that sounds for the step counter c (the step that plays next)
// and n steps: (c + n - 1) mod n, within 0 .. n - 1 for any c; n below 1
// counts as 1.
int32_t ArpEditorMarkerColumn(int64_t counter, int32_t steps);

// Makes the control of a parameter declaration (with its label when the
// declaration wants one) in the parent's grid for an editor mode; the effect
// editor brings it.
using MArpParameterControlMaker = MControl* (*)(MPluginParameterInfo* declaration, MControl* parent,
                                                MLayoutGrid* grid, int32_t editorMode);

class MArpEditor : public MWindow {
public:
    enum Grid : int32_t { kNotes, kOctaves, kVelocities, kLengths, kProbabilities, kGridCount };

    // Builds the whole window over the arpeggiator, hidden. Without a
    // control maker the window has no parameter controls.
    MArpEditor(MArp& arp, MAudioEffectPluginToAudioPluginAdapter& plugin, MArpParameterControlMaker makeControl);
    ~MArpEditor() override;

    // Follows the arpeggiator: Enable, one note per step while Monophonic,
    // the active steps, the step marker and the six controls.
    void Actualise() override;
    // Highlights the sounding step in all five grids; only the old and the
    // new column repaint.
    void UpdateStepMarkers();
    // The main-thread tick: when the arpeggiator played steps since the
    // last look, the marker moves. True when it looked at new steps.
    bool PollSteps();

    // The matrix a grid edits and its row count.
    static uint8_t* MatrixOf(MArp& arp, Grid grid);
    static int32_t RowsOf(Grid grid);

    MArp& GetArp() const { return fArp; }
    MCheckGrid* GetGrid(Grid grid) const { return fGrids[grid]; }
    MButton* GetRandomizeButton(Grid grid) const { return fRandomize[grid]; }
    MButton* GetClearButton(Grid grid) const { return fClear[grid]; }
    MCaptionButtonEnable* GetEnableButton() const { return fEnable; }
    MCaptionButton* GetMonophonicButton() const { return fMonophonic; }
    MCaptionButton* GetIgnoreVelocityButton() const { return fIgnoreVelocity; }
    const std::vector<MControl*>& GetParameterControls() const { return fParameterControls; }
    // The column the marker was last placed on.
    int32_t GetMarkerColumn() const { return fMarkerColumn; }

    // Handlers.
    void OnArpChanged(MOnNotifyParams* params);
    void OnMonophonicClicked(MOnItemParams<MCaptionButton*>* params);
    void OnEnableClicked(MOnItemParams<MCaptionButton*>* params);
    void OnRandomizeClicked(MOnClickParams* params);
    void OnClearClicked(MOnClickParams* params);
    void OnStepTimer(MOnNotifyParams* params);

    // The main-thread tick that looks for played steps (the module timer's
    // period); the sub-window runs it while the window is shown.
    MTimer stepTimer;

private:
    void BuildGrid(Grid grid, MControl* parent);
    void BuildGridButtons(Grid grid);
    // The grid of a Randomize or Clear button (its parent).
    Grid GridOfButton(MOnClickParams* params) const;

    MArp& fArp;
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MCheckGrid* fGrids[kGridCount] = {};
    MButton* fRandomize[kGridCount] = {};
    MButton* fClear[kGridCount] = {};
    MCaptionButtonEnable* fEnable = nullptr;
    MCaptionButton* fMonophonic = nullptr;
    MCaptionButton* fIgnoreVelocity = nullptr;
    std::vector<MControl*> fParameterControls;
    // The Enable button's switch, a copy of the "Enabled" record.
    bool fEnableSwitch = false;
    int32_t fMarkerColumn = -1;
};

// Switches the arpeggiator as its Enable switch says: "Enabled" and the
// processing copy change together under the processing lock, and the host
// receives the new "Enabled" value. Nothing without an arpeggiator.
void SyncArpEnabled(MAudioEffectPluginToAudioPluginAdapter& plugin, bool on);

// Where the window finds the arpeggiator's preset manager; null (the
// default, or a source answering null) leaves the caption without the
// presets bar.
using MArpPresetManagerSource = MPresetManagerBase* (*)(MAudioEffectPluginToAudioPluginAdapter& plugin);
void MSetArpPresetManagerSource(MArpPresetManagerSource source) noexcept;

// Installs the factory that makes the arpeggiator editor for the plug-in's
// opener, its windows' parameter controls made by makeControl; the factory
// installed before serves the other kinds.
void MInstallArpEditor(MArpParameterControlMaker makeControl) noexcept;
// The editor behind an opener's window, or null for another kind.
MArpEditor* MGetArpEditor(MSubEditorWindow* window);
