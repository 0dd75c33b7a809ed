#include "modulation/editors/MSpecialParameterViews.h"

#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "plugin/MSpecialParameters.h"

namespace {

class SpecialParameterViews : public MSpecialParameterEditorBinding {
public:
    void Attach(ParameterSpecialBaseCustom& parameter, MObject& editor) override
    {
        using Editor = MSignalGeneratorEditor;
        if (auto* adsr = dynamic_cast<MADSREditor*>(&editor)) {
            if (dynamic_cast<ParameterADSRBase*>(&parameter))
                Bind(adsr->OnChange, parameter, &ParameterSpecialBaseCustom::OnEditorEdited);
            return;
        }
        auto* generator = dynamic_cast<Editor*>(&editor);
        if (!generator)
            return;
        if (dynamic_cast<ParameterSignalGeneratorT*>(&parameter)) {
            for (int32_t kind : {Editor::kNotifyValues, Editor::kNotifyCustomShape, Editor::kNotifyMode})
                Bind(generator->OnNotify[kind], parameter, &ParameterSpecialBaseCustom::OnEditorEdited);
        } else if (dynamic_cast<ParameterSignalGeneratorTransformationsT*>(&parameter)) {
            Bind(generator->OnNotify[Editor::kNotifyValues], parameter, &ParameterSpecialBaseCustom::OnEditorEdited);
            Bind(generator->OnNotify[Editor::kNotifyPhase], parameter,
                 &ParameterSpecialBaseCustom::OnEditorFirstEdited);
        } else if (dynamic_cast<ParameterSignalGeneratorStepSequencerT*>(&parameter)) {
            Bind(generator->OnItem[Editor::kItemStepValue], parameter,
                 &ParameterSpecialBaseCustom::OnEditorItemEdited);
        } else if (dynamic_cast<ParameterSignalGeneratorStepSequencerTypesT*>(&parameter)) {
            Bind(generator->OnItem[Editor::kItemStepType], parameter,
                 &ParameterSpecialBaseCustom::OnEditorItemStamped);
        }
    }
    void Update(ParameterSpecialBaseCustom& parameter, MObject& editor) override
    {
        if (auto* adsr = dynamic_cast<MADSREditor*>(&editor)) {
            adsr->Actualise();
            return;
        }
        auto* generator = dynamic_cast<MSignalGeneratorEditor*>(&editor);
        if (!generator)
            return;
        if (dynamic_cast<ParameterSignalGeneratorStepSequencerT*>(&parameter) ||
            dynamic_cast<ParameterSignalGeneratorStepSequencerTypesT*>(&parameter))
            generator->UpdateStepSequencerView();
        else
            generator->Actualise();
    }

private:
    // Once per event however often the editor is attached.
    template <class Event, class Handler>
    static void Bind(Event& event, ParameterSpecialBaseCustom& parameter, Handler handler)
    {
        event.RemoveTarget(&parameter);
        event.AddHandler(&parameter, handler);
    }
};

}  // namespace

void MInstallSpecialParameterViews() noexcept
{
    static SpecialParameterViews views;
    MSetSpecialParameterEditorBinding(&views);
}
