/*
 * Binds editor controls to the automation adapter behind their parameter record. Binding stores
 * the adapter on the control under kControlAutomationKey and adds one shared relay as a handler of
 * the control's OnChange. On each change the relay reads the adapter back from the sending control
 * and has it send all automation. The relay is created on first use.
 */
#include "modulation/editors/MControlAutomation.h"

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "plugin/MAutomationAdapter.h"
#include "values/MPluginParameterInfo.h"

namespace {

// Receives the change events of bound controls. It lives as long as the
// process: bound controls go away with their windows, the relay never.
class ControlAutomationRelay : public MEventTarget {
public:
    void OnAutomatedControlChanged(MOnNotifyParams* params)
    {
        // A null params, or a sender that carries no adapter attachment, leaves nothing to send.
        auto* control = params ? static_cast<MControl*>(params->sender) : nullptr;
        if (MAutomationAdapter* adapter = GetControlAutomation(control))
            adapter->SendAllAutomation();
    }
};

ControlAutomationRelay& ControlAutomationRelayInstance()
{
    static auto* relay = new ControlAutomationRelay;
    return *relay;
}

}  // namespace

bool BindControlAutomation(MEventTarget*, MControl* control, MPluginParameterInfo* record)
{
    if (!control || !record)
        return true;
    // A record whose parameter is not an automation adapter is left unbound, and this still counts
    // as success.
    auto* adapter = dynamic_cast<MAutomationAdapter*>(record->parameter);
    if (!adapter)
        return true;
    // The attachment is set before the handler is added, so a failed attach leaves no handler on
    // the control.
    if (!control->SetAttachment(kControlAutomationKey, adapter, false))
        return false;
    control->OnChange.AddHandler(&ControlAutomationRelayInstance(),
                                 &ControlAutomationRelay::OnAutomatedControlChanged);
    return true;
}

MAutomationAdapter* GetControlAutomation(const MControl* control)
{
    return control ? dynamic_cast<MAutomationAdapter*>(control->GetAttachment(kControlAutomationKey)) : nullptr;
}
