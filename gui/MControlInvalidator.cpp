/*
 * Lets any thread ask for a full repaint of a control, while sizing and invalidation happen in
 * Process. fLock guards the control pointer and the pending flag. Registration with MWindows
 * happens once, on the first non-null control, and the destructor undoes it.
 */
#include "gui/MControlInvalidator.h"

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"

MControlInvalidator::MControlInvalidator(MControl* control)
{
    MEntryPoint("MControlInvalidator::MControlInvalidator", [&] { SetControl(control); });
}

MControlInvalidator::~MControlInvalidator()
{
    MEntryPoint("MControlInvalidator::~MControlInvalidator", [&] {
        // Removes itself only if SetControl registered it, and only while the window manager still
        // exists.
        if (MWindows* windows = MWindows::Get(); windows && fRegistered)
            windows->RemoveInvalidator(this);
    });
}

void MControlInvalidator::SetControl(MControl* control)
{
    MEntryPoint("MControlInvalidator::SetControl", [&] {
        if (!fRegistered && control) {
            fRegistered = true;
            if (MWindows* windows = MWindows::Get())
                windows->AddInvalidator(this);
        }
        MLockGuard guard(fLock);
        fControl = control;
        // A new or cleared control drops any pending request, so a request made for the old
        // control never repaints the new one.
        fWholeWanted = false;
    });
}

MControl* MControlInvalidator::GetControl()
{
    MLockGuard guard(fLock);
    return fControl;
}

void MControlInvalidator::InvalidateAll()
{
    // Only the wish is recorded: the control's size belongs to the GUI thread.
    MLockGuard guard(fLock);
    if (fControl)
        fWholeWanted = true;
}

void MControlInvalidator::Process()
{
    MEntryPoint("MControlInvalidator::Process", [&] {
        MControl* control = nullptr;
        {
            MLockGuard guard(fLock);
            if (!fControl || !fWholeWanted)
                return;
            fWholeWanted = false;
            control = fControl;
        }
        // Outside the invalidator's lock: the invalidation lock is never taken under it.
        const MVector2DT<int> size = control->GetCurrentSize();
        control->InvalidateRect({0, 0, size.x - 1, size.y - 1});
    });
}
