// The value menu and the text entry of the value controls.

#include "core/MSynchronizationObject.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MValueStepList.h"
#include "values/MStorable.h"

void MControlValue::ShowValueMenu()
{
    if (!IsStepped() || !(fMode & kMenuOfSteps))
        return;
    std::vector<MValueStep> steps = MBuildValueSteps(*fValue);
    (void)steps;
}

void MControlValue::EditValueAsText(bool maximum)
{
    (void)maximum;
}
