#pragma once
// Gives one flag of a control a value for a scope and puts the old one back
// however the scope ends: a window's laid-out flag cleared while changes are
// made that must not start a layout half-way, a control's upper-case flag
// while value texts are drawn, a window's pass flags while its layout runs.

#include "gui/MControl.h"

class MControlFlagScope {
public:
    MControlFlagScope(MControl* control, MControlFlag flag, bool value)
        : fControl(control), fFlag(flag), fWasSet(control->HasFlag(flag))
    {
        fControl->SetFlag(fFlag, value);
    }
    ~MControlFlagScope() { fControl->SetFlag(fFlag, fWasSet); }
    MControlFlagScope(const MControlFlagScope&) = delete;
    MControlFlagScope& operator=(const MControlFlagScope&) = delete;

private:
    MControl* fControl;
    MControlFlag fFlag;
    bool fWasSet;
};
