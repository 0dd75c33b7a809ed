/*
 * Builds the two envelope hosts, a container control and a modal window, each wiring a graph
 * editor with percent axes around an envelope graph and forwarding the graph's change event to the
 * host's own OnChange. A process-wide presets maker, once installed, gives every host built
 * afterwards its presets object, which each destructor drops before detaching the graph from its
 * editor. The window keeps a copy of the envelope taken at construction and writes it back on
 * Cancel, on close, or when a modal run ends cancelled; fRestored keeps one run from restoring
 * twice.
 */
#include "gui/graphs/MEnvelopeEditor.h"

#include <cmath>

#include "core/MTranslate.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MGraphEditor.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr const char* kEnvelopeEditorHelp = "<name>Graph editor</name> lets you edit the envelope graph.";

MEnvelopeGraphPresetsMaker gEnvelopeGraphPresetsMaker = nullptr;

// A fraction as a whole percent, rounded by GraphPixelRounded: 0.25 becomes 25 and 1.0 becomes
// 100.
int32_t EnvelopeAxisPercent(double value) { return GraphPixelRounded(value * 100); }

MGraphEditor* MakeEnvelopeGraphEditor(MControl* parent)
{
    auto* editor = new MGraphEditor(parent, "EnvelopeEditorGraph");
    editor->SetHelp(MTranslate(MGetTranslationDictionary(), kEnvelopeEditorHelp, MString()));
    editor->SetControlType(1);
    return editor;
}

} // namespace

void SetPercentAxisRange(MAxisRendererPercents& axis, double minimum, double maximum)
{
    axis.SetRange(EnvelopeAxisPercent(minimum), EnvelopeAxisPercent(maximum), 20);
}

MEnvelopeEditorControl::MEnvelopeEditorControl(MControl* parent, const MString& id, MEnvelope* envelope,
                                               int32_t minimalSize)
    : MControlContainer(parent, id)
{
    // Without an envelope both axes span 0 to 100 percent, from the default range 0..1.
    SetPercentAxisRange(fXAxis, envelope ? envelope->minX : 0.0, envelope ? envelope->maxX : 1.0);
    SetPercentAxisRange(fYAxis, envelope ? envelope->minY : 0.0, envelope ? envelope->maxY : 1.0);
    fEditor = MakeEnvelopeGraphEditor(this);
    if (minimalSize > 0)
        fEditor->SetMinimalSize({minimalSize, minimalSize});
    // Axis renderers are attached only for a caller's envelope; the editor of a null envelope gets
    // none.
    if (envelope) {
        fEditor->SetXAxisRenderer(&fXAxis);
        fEditor->SetYAxisRenderer(&fYAxis);
    }
    SetClientControl(fEditor);
    // A null envelope makes the graph create one of its own and leaves this control disabled.
    SetEnvelope(envelope);
    fGraph.OnChange.AddHandler(this, &MEnvelopeEditorControl::OnGraphChanged);
    // No data lock is set, so the graph's GetLock returns null for this host.
    fGraph.SetLock(nullptr);
    fEditor->AddGraph(&fGraph, true);
    // The maker is read only here, so only hosts built after SetPresetsMaker get presets.
    if (gEnvelopeGraphPresetsMaker)
        fPresets = gEnvelopeGraphPresetsMaker(fGraph, *this, "menvelope");
}

void MEnvelopeEditorControl::SetPresetsMaker(MEnvelopeGraphPresetsMaker maker)
{
    gEnvelopeGraphPresetsMaker = maker;
}

MEnvelopeEditorControl::~MEnvelopeEditorControl()
{
    // The presets hold references to the graph and this control, so they are released before the
    // graph leaves its editor.
    fPresets.reset();
    // The editor is a child and dies after this body, or died already when a
    // parent deleted the tree from the leaves: the graph leaves its owner if any.
    if (MGraphEditor* owner = fGraph.GetOwner())
        owner->RemoveGraph(&fGraph);
}

void MEnvelopeEditorControl::SetEnvelope(MEnvelope* envelope)
{
    if (envelope)
        fGraph.SetEnvelope(envelope, false);
    else
        fGraph.CreateOwnEnvelope();
    // Enabled only while editing a caller's envelope.
    SetEnabled(envelope != nullptr);
}

MEnvelopeEditor::MEnvelopeEditor(const MString& id, const MString& caption, MEnvelope* envelope,
                                 const MString& presetsName)
    : MWindow(nullptr, id, caption, 0), fEnvelope(envelope)
{
    SetPercentAxisRange(fXAxis, envelope->minX, envelope->maxX);
    SetPercentAxisRange(fYAxis, envelope->minY, envelope->maxY);
    fGraph.SetEnvelope(envelope, false);
    SetCaptionType(2);
    SetHelpFlags(8);
    // The backup is taken once, so every Cancel returns to the envelope as it was at construction,
    // not at the start of each modal run.
    fBackup = *envelope;
    fGraph.OnChange.AddHandler(this, &MEnvelopeEditor::OnGraphChanged);
    fEditor = MakeEnvelopeGraphEditor(this);
    fEditor->AddGraph(&fGraph, true);
    fEditor->SetMinimalSize({400, 400});
    fEditor->SetXAxisRenderer(&fXAxis);
    fEditor->SetYAxisRenderer(&fYAxis);
    SetClientControl(fEditor);
    CreateOkCancelButtons(fButtons, this, true);
    // The Cancel button restores at once and sets fRestored, so ShowModal does not restore a
    // second time.
    fButtons.cancelButton->OnButtonClick.AddHandler(this, &MEnvelopeEditor::OnCancelClicked);
    if (gEnvelopeGraphPresetsMaker)
        fPresets = gEnvelopeGraphPresetsMaker(fGraph, *this, presetsName);
}

MEnvelopeEditor::~MEnvelopeEditor()
{
    fPresets.reset();
    if (MGraphEditor* owner = fGraph.GetOwner())
        owner->RemoveGraph(&fGraph);
}

int32_t MEnvelopeEditor::ShowModal(MControl* owner)
{
    // Cleared per run so that each run restores at most once.
    fRestored = false;
    const int32_t result = MWindow::ShowModal(owner);
    // A cancelled run that neither the button nor QueryClose already restored is restored here.
    if (result == MModalValue::Cancel && !fRestored)
        RestoreBackup();
    return result;
}

bool MEnvelopeEditor::QueryClose()
{
    if (!MWindow::QueryClose())
        return false;
    // Runs only after the base window agreed to close, with or without a modal run active.
    RestoreBackup();
    return true;
}

void MEnvelopeEditor::RestoreBackup()
{
    {
        // The copy is made under the graph's data lock so code taking the same lock sees the
        // envelope either before or after it.
        MSynchronizerGuard data(fGraph.GetLock());
        *fEnvelope = fBackup;
    }
    fRestored = true;
    // Posted through the global event processor, so handlers run from its queue rather than inside
    // this call.
    OnChange.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    fEditor->Invalidate();
}

MSignalGeneratorEnvelopeEditor::MSignalGeneratorEnvelopeEditor(MEnvelope* customShape)
    : MEnvelopeEditor("SignalGenerator_EnvelopeEditor",
                      MTranslate(MGetTranslationDictionary(), "Edit signal shape", MString()), customShape,
                      "MSignalGeneratorCustomShape")
{
    SetHelp(MTranslate(MGetTranslationDictionary(),
                       "<name>Signal generator custom shape editor</name> controls the custom shape. You can edit "
                       "virtual any shape you can imagine and then blend it with the standard shapes, step sequencer "
                       "etc.",
                       MString()));
}
