/*
 * Implements the special-parameter editor binder. For each kind of special parameter, told apart
 * by dynamic_cast, Attach wires the editor control's events to the parameter's send handlers, and
 * Update tells the matching editor to redraw after the host changes a value. The parameter hands
 * out its editor control as an untyped pointer, which is cast to the editor type its kind implies.
 * One process-wide instance is registered through MSetSpecialParameterEditors.
 */
#include "modulation/editors/MSpecialParameterViews.h"

#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "plugin/MSpecialParameters.h"

namespace {

using Parameter = ParameterSpecialBaseCustom;
using NotifyHandler = void (Parameter::*)(MOnNotifyParams*);
using ItemHandler = void (Parameter::*)(MOnItemParams<int>*);

// Each call adds one handler: the events lose the parameter's older ones
// first, so attaching twice sends once.
template <class Event, class Handler>
void Connect(Event& event, Parameter& parameter, Handler handler)
{
    // Removing first leaves the parameter with one handler per event. A section that needs two
    // handlers therefore connects them to different events, as the harmonics section does.
    event.RemoveTarget(&parameter);
    event.AddHandler(&parameter, handler);
}

// Which editor events send which sub-parameters, by section.
void AttachGenerator(Parameter& parameter, MSignalGeneratorEditor& editor)
{
    // The parameter's concrete kind picks the section. A generator kind that matches none of the
    // sections is left without handlers.
    if (dynamic_cast<ParameterSignalGeneratorT*>(&parameter)) {
        // The whole generator parameter sends all of its values on any of these three
        // notifications.
        for (const int32_t kind : {MSignalGeneratorEditor::kNotifyValues, MSignalGeneratorEditor::kNotifyCustomShape,
                                   MSignalGeneratorEditor::kNotifyMode})
            Connect(editor.OnNotify[kind], parameter, NotifyHandler(&Parameter::OnEditorSendAll));
    } else if (dynamic_cast<ParameterSignalGeneratorTransformationsT*>(&parameter)) {
        // A value edit sends everything, while a phase edit sends only the first sub-parameter.
        Connect(editor.OnNotify[MSignalGeneratorEditor::kNotifyValues], parameter, NotifyHandler(&Parameter::OnEditorSendAll));
        Connect(editor.OnNotify[MSignalGeneratorEditor::kNotifyPhase], parameter,
                NotifyHandler(&Parameter::OnEditorSendFirst));
    } else if (dynamic_cast<ParameterSignalGeneratorStepSequencerT*>(&parameter)) {
        // Step edits arrive as item events carrying the step index, so the handler sends that one
        // item rather than the whole set.
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemStepValue], parameter, ItemHandler(&Parameter::OnEditorSendItem));
    } else if (dynamic_cast<ParameterSignalGeneratorStepSequencerTypesT*>(&parameter)) {
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemStepType], parameter,
                ItemHandler(&Parameter::OnEditorSendItemWithChange));
    } else if (dynamic_cast<ParameterSignalGeneratorHarmonicsT*>(&parameter)) {
        // The harmonics notification sends the first ten sub-parameters, while the per-harmonic
        // level and phase item events send the single harmonic edited.
        Connect(editor.OnNotify[MSignalGeneratorEditor::kNotifyHarmonics], parameter,
                NotifyHandler(&Parameter::OnEditorSendFirstTen));
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemHarmonicLevel], parameter,
                ItemHandler(&Parameter::OnEditorSendHarmonicLevel));
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemHarmonicPhase], parameter,
                ItemHandler(&Parameter::OnEditorSendHarmonicPhase));
    } else if (dynamic_cast<ParameterSignalGeneratorShapeHarmonicsT*>(&parameter)) {
        // The advanced window's shape harmonics: level j, phase j.
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemAdvancedEven], parameter, ItemHandler(&Parameter::OnEditorSendEven));
        Connect(editor.OnItem[MSignalGeneratorEditor::kItemAdvancedOdd], parameter, ItemHandler(&Parameter::OnEditorSendOdd));
    }
}

// Both step-sequencer kinds share one view refresh and harmonics have their own. Every other
// generator kind redraws the whole editor through Actualise.
void UpdateGenerator(Parameter& parameter, MSignalGeneratorEditor& editor)
{
    if (dynamic_cast<ParameterSignalGeneratorStepSequencerT*>(&parameter) ||
        dynamic_cast<ParameterSignalGeneratorStepSequencerTypesT*>(&parameter))
        editor.UpdateStepSequencerView();
    else if (dynamic_cast<ParameterSignalGeneratorHarmonicsT*>(&parameter))
        editor.UpdateHarmonicsGeneratorView();
    else
        editor.Actualise();
}

// The binder object. Attach and Update dispatch on the parameter's kind, and GraphEnvelope maps an
// envelope graph pointer to its envelope.
class SpecialParameterEditors final : public MSpecialParameterEditors {
public:
    void Attach(ParameterSpecialBaseCustom& parameter) override
    {
        // The control pointer is cast without a check. It must be an MADSREditor for ADSR
        // parameters and an MSignalGeneratorEditor for generator parameters.
        void* control = parameter.GetEditorControl();
        if (dynamic_cast<ParameterADSRBase*>(&parameter)) {
            Connect(static_cast<MADSREditor*>(control)->OnChange, parameter, NotifyHandler(&Parameter::OnEditorSendAll));
        } else if (auto* envelope = dynamic_cast<ParameterEnvelopeT*>(&parameter)) {
            // The envelope kind reaches its graph through the parameter instead. While no graph
            // exists, nothing is connected.
            if (auto* graph = static_cast<MEnvelopeGraph*>(envelope->GetGraph()))
                Connect(graph->OnChange, parameter, NotifyHandler(&Parameter::OnEditorSendAll));
        } else if (dynamic_cast<ParameterSignalGeneratorBaseT*>(&parameter)) {
            AttachGenerator(parameter, *static_cast<MSignalGeneratorEditor*>(control));
        }
    }

    // Brings the editor up to date from the parameter for the same three kinds Attach handles. Any
    // other kind is ignored.
    void Update(ParameterSpecialBaseCustom& parameter) override
    {
        void* control = parameter.GetEditorControl();
        if (dynamic_cast<ParameterADSRBase*>(&parameter)) {
            static_cast<MADSREditor*>(control)->Actualise();
        } else if (auto* envelope = dynamic_cast<ParameterEnvelopeT*>(&parameter)) {
            // The graph editor redraws the graph; the graph's own change
            // event is its edit event, which would send the host's set back.
            if (auto* editor = static_cast<MGraphEditor*>(envelope->GetGraphEditor()))
                editor->Actualise();
        } else if (dynamic_cast<ParameterSignalGeneratorBaseT*>(&parameter)) {
            UpdateGenerator(parameter, *static_cast<MSignalGeneratorEditor*>(control));
        }
    }

    // A null graph gives a null envelope instead of being dereferenced.
    MEnvelope* GraphEnvelope(void* graph) override
    {
        return graph ? static_cast<MEnvelopeGraph*>(graph)->GetEnvelope() : nullptr;
    }
};

}  // namespace

// The function-local static is built on the first call only. Later calls register the same object
// again, which is why repeating the call changes nothing.
void MInstallSpecialParameterViews() noexcept
{
    static SpecialParameterEditors editors;
    MSetSpecialParameterEditors(&editors);
}
