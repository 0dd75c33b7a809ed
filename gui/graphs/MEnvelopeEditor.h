#pragma once
// Two ready-made hosts of an envelope graph: a container control that
// embeds a graph editor with the graph in any panel, and a window that
// edits an envelope modally with "Ok" and "Cancel", putting the envelope
// back as it was when cancelled. Both edit an envelope their creator owns;
// the graph's change event reaches the host's own OnChange.

#include "gui/MControl.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MEnvelopeGraph.h"

#include <memory>

class MGraphEditor;

// An envelope editor control's presets ("menvelope"), made by the preset
// engine that installs a maker; none without one.
class MEnvelopeGraphPresets {
public:
    virtual ~MEnvelopeGraphPresets() = default;
};
using MEnvelopeGraphPresetsMaker = std::unique_ptr<MEnvelopeGraphPresets> (*)(
    MEnvelopeGraph& graph, MControl& refreshControl, const MString& name);

class MEnvelopeEditorControl : public MControlContainer {
public:
    // The envelope may be null: the control is then disabled and edits an
    // envelope of its own. A minimal size above 0 is the editor's in both
    // directions.
    MEnvelopeEditorControl(MControl* parent, const MString& id, MEnvelope* envelope, int32_t minimalSize);
    ~MEnvelopeEditorControl() override;

    void SetEnvelope(MEnvelope* envelope);
    // The presets of the controls and windows made afterwards.
    static void SetPresetsMaker(MEnvelopeGraphPresetsMaker maker);
    MEnvelopeGraphPresets* GetPresets() const { return fPresets.get(); }
    MEnvelopeGraph& GetGraph() { return fGraph; }
    MGraphEditor* GetGraphEditor() const { return fEditor; }
    MAxisRendererPercents& GetXAxisRenderer() { return fXAxis; }
    MAxisRendererPercents& GetYAxisRenderer() { return fYAxis; }

private:
    void OnGraphChanged(MOnNotifyParams*) { OnChange.Fire(MOnNotifyParams(nullptr, this)); }

    MAxisRendererPercents fXAxis;
    MAxisRendererPercents fYAxis;
    MEnvelopeGraph fGraph;
    MGraphEditor* fEditor = nullptr;
    std::unique_ptr<MEnvelopeGraphPresets> fPresets;
};

class MEnvelopeEditor : public MWindow {
public:
    // The envelope must not be null; the creator shows the window with
    // ShowModal and destroys it afterwards.
    MEnvelopeEditor(const MString& id, const MString& caption, MEnvelope* envelope)
        : MEnvelopeEditor(id, caption, envelope, "menvelope")
    {
    }
    ~MEnvelopeEditor() override;

    // A cancelled run (the Cancel button, Escape or closing) puts the
    // envelope back as it was when the window was built.
    int32_t ShowModal(MControl* owner) override;
    // Copies the backup into the envelope and posts the window's OnChange.
    void RestoreBackup();
    // Its caption's close, the window manager's close and Escape are its
    // Cancel, with a modal run or without one (a sub-window whose edits
    // reach the envelope at once).
    bool QueryClose() override;

    MEnvelopeGraph& GetGraph() { return fGraph; }
    MGraphEditor* GetGraphEditor() const { return fEditor; }
    const MOkCancelButtons& GetButtons() const { return fButtons; }
    const MEnvelope& GetBackup() const { return fBackup; }
    MEnvelopeGraphPresets* GetPresets() const { return fPresets.get(); }

protected:
    // Presets under the name (the envelope editor controls' maker).
    MEnvelopeEditor(const MString& id, const MString& caption, MEnvelope* envelope, const MString& presetsName);

private:
    void OnGraphChanged(MOnNotifyParams*) { OnChange.Fire(MOnNotifyParams(nullptr, this)); }
    void OnCancelClicked(MOnClickParams*) { RestoreBackup(); }

    MOkCancelButtons fButtons;
    MEnvelope fBackup;
    MAxisRendererPercents fXAxis;
    MAxisRendererPercents fYAxis;
    MEnvelope* fEnvelope;
    MEnvelopeGraph fGraph;
    MGraphEditor* fEditor = nullptr;
    bool fRestored = false;
    std::unique_ptr<MEnvelopeGraphPresets> fPresets;
};

// The signal generator's custom shape window: its presets apart from the
// other envelopes' ("MSignalGeneratorCustomShape").
class MSignalGeneratorEnvelopeEditor : public MEnvelopeEditor {
public:
    explicit MSignalGeneratorEnvelopeEditor(MEnvelope* customShape);
};

// The percent axis of a range: round(minimum x 100) to round(maximum x 100) in steps of 20.
void SetPercentAxisRange(MAxisRendererPercents& axis, double minimum, double maximum);
