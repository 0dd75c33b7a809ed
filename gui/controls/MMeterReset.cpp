#include "gui/controls/MMeterReset.h"

#include "gui/MControl.h"
#include "gui/MGUIMessage.h"

void OnMeterResetClick(MControl* clicked, MMeterResetTarget& view)
{
    // GetKeyModifiers answers only inside a window with a native window of
    // its own, which is what "top-level" means here.
    const bool ctrl = clicked && (clicked->GetKeyModifiers() & kModCommand) != 0;
    if (ctrl || !view.HasMetersCollection())
        view.ResetView();
    else
        view.RefreshMeterViews();
}
