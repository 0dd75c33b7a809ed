#pragma once
// The editor of an ADSR envelope (dsp/MADSR.h). Two faces follow the ADSR's
// "CustomShape" setting: a preview of the resulting envelope above a grid of
// fourteen value controls, or a selector (Preview, Attack, Release) above an
// envelope graph in which the attack and release stages are drawn. Every
// change reaches the owner through ExecuteOnChange and rebuilds the ADSR's
// envelope; copies from and changes of the ADSR happen under its lock.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MList.h"
#include "dsp/MADSR.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MEnvelopeGraph.h"

class MCaptionButton;
class MGraphEditor;
class MLayoutSwitch;
class MSelector;
class MValue;
class MADSREditor;

// The presets bar of an ADSR editor, made by the preset engine that installs
// a maker; none without one. Update follows the ADSR's current preset.
class MADSREditorPresets {
public:
    virtual ~MADSREditorPresets() = default;
    virtual void Update() = 0;
};
using MADSREditorPresetsMaker = std::unique_ptr<MADSREditorPresets> (*)(MADSREditor& editor, MControl& captionHost);

class MADSREditor : public MControlContainer {
public:
    // The selector's items.
    enum Part : int32_t { kPartPreview = 0, kPartAttack = 1, kPartRelease = 2 };

    // With copy the editor works on its own copy of the ADSR, else on the
    // caller's. Editor mode 0 makes trackers, 1 and 2 value buttons. The
    // caption buttons go to the caption host when one is given.
    MADSREditor(MControl* parent, const MString& id, MADSR* adsr, bool copy, int32_t editorMode,
                MControl* captionHost);
    ~MADSREditor() override;

    void Actualise() override;

    static void SetPresetsMaker(MADSREditorPresetsMaker maker);
    MADSREditorPresets* GetPresets() const { return fPresets.get(); }

    MADSR& GetADSR() { return *fADSR; }
    MGraphEditor* GetPreviewEditor() const { return fPreviewEditor; }
    MGraphEditor* GetCustomEditor() const { return fCustomEditor; }
    MEnvelopeGraph& GetPreviewGraph() { return fPreviewGraph; }
    MEnvelopeGraph& GetCustomGraph() { return fCustomGraph; }
    MSelector* GetSelector() const { return fSelector; }
    MControl* GetNormalPanel() const { return fNormalPanel; }
    MControl* GetCustomPanel() const { return fCustomPanel; }
    int32_t GetValueControlCount() const { return fValueControls.GetCount(); }
    MControl* GetValueControl(int32_t index) const { return fValueControls[index]; }
    // The "Custom shape" caption button: the ADSR's custom shape follows it.
    void SetCustomShape(bool on);

    // The tremolo buttons open the "Tremolo settings" window (a new one
    // replaces the last) and fire this event.
    MOnNotifyEvent OnTremoloSettings;
    MControl* GetTremoloWindow() const { return fTremoloWindow; }
    void OpenTremoloWindow();
    // A value changed elsewhere (the tremolo window): reported, the envelope
    // rebuilt and the view brought up to date.
    void ApplyValueChange() { OnValueChanged(nullptr); }

private:
    struct ValueSpec;
    static const ValueSpec* ValueSpecs();
    MControl* MakeValueControl(MControl* panel, const ValueSpec& spec);
    void BuildNormalPanel();
    void BuildCustomPanel();
    // Copies the ADSR's resulting envelope into the graph and scales it.
    void ShowResult(MEnvelopeGraph& graph, MGraphEditor* editor);
    void OnValueChanged(MOnNotifyParams*);
    void OnCustomShapeClicked(MOnItemParams<MCaptionButton*>*);
    void OnSelectorChanged(MOnNotifyParams*);
    void OnCustomGraphChanged(MOnNotifyParams*);
    void OnTremoloClicked(MOnClickParams*);
    void ApplyCustomShapeSwitch();

    int32_t fEditorMode;
    MADSR fOwnADSR;
    MADSR* fADSR;
    MList<MValue> fValues;     // the fourteen values, bound to the ADSR's settings
    MList<MValue> fScales;     // the position scales some of them are shown through
    MPointerList<MValue> fShown; // by value: what its control shows (a scale or the value)
    MLayoutSwitch* fSwitch = nullptr;
    MControl* fNormalPanel = nullptr;
    MControl* fCustomPanel = nullptr;
    MEnvelopeGraph fPreviewGraph;
    MEnvelopeGraph fCustomGraph;
    MSelector* fSelector = nullptr;
    int32_t fPart = kPartPreview;
    MGraphEditor* fPreviewEditor = nullptr;
    MGraphEditor* fCustomEditor = nullptr;
    MCaptionButton* fCustomShapeButton = nullptr;
    MCaptionButton* fImmediateReleaseButton = nullptr;
    bool fCustomShapeSwitch = false;
    MPointerList<MControl> fValueControls;
    MControl* fTremoloWindow = nullptr;
    std::unique_ptr<MADSREditorPresets> fPresets;
};

// Scales an ADSR's resulting envelope for a preview over time scale T
// (envelope units per second, at least 1): with L its maximum X, D is 0.3 T
// while L is at most 0.3 T, T while L is at most T, else L; the range and
// every x are divided by D and the maximum X is raised to at least 1. D.
double ScaleADSRPreview(MEnvelope& envelope, double timeScale);
