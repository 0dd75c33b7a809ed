#include "modulation/editors/MControlAutomation.h"

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "plugin/MAutomationAdapter.h"
#include "values/MPluginParameterInfo.h"

namespace {

// The handler's target: the adapter travels in the sender's tag, so one
// object serves every bound control.
class ControlAutomationSender : public MEventTarget {
public:
    void OnAutomatedControlChanged(MOnNotifyParams* params)
    {
        const auto* control = params ? static_cast<const MControl*>(params->sender) : nullptr;
        if (MAutomationAdapter* adapter = control ? GetControlAutomation(*control) : nullptr)
            adapter->SendAllAutomation();
    }
};

ControlAutomationSender& ControlAutomationTarget()
{
    static ControlAutomationSender* sender = new ControlAutomationSender;
    return *sender;
}

}  // namespace

void BindControlAutomation(MControl* control, const MPluginParameterInfo& declaration)
{
    auto* adapter = dynamic_cast<MAutomationAdapter*>(declaration.parameter);
    if (!control || !adapter)
        return;
    if (!control->SetAttachmentValue(kControlAutomationTag, static_cast<int64_t>(reinterpret_cast<intptr_t>(adapter))))
        return; // every tag taken: the control stays unbound
    control->OnChange.AddHandler(&ControlAutomationTarget(), &ControlAutomationSender::OnAutomatedControlChanged);
}

MAutomationAdapter* GetControlAutomation(const MControl& control)
{
    return reinterpret_cast<MAutomationAdapter*>(
        static_cast<intptr_t>(control.GetAttachmentValue(kControlAutomationTag, 0)));
}
