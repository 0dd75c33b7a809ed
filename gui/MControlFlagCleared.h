#pragma once
// Clears one flag of a control for a scope and puts it back however the
// scope ends: a window's laid-out flag while changes are made that must not
// start a layout half-way, a control's upper-case flag while value texts
// are drawn.

#include "gui/MControl.h"

class MControlFlagCleared {
public:
    MControlFlagCleared(MControl* control, MControlFlag flag)
        : fControl(control), fFlag(flag), fWasSet(control->HasFlag(flag))
    {
        fControl->SetFlag(fFlag, false);
    }
    ~MControlFlagCleared() { fControl->SetFlag(fFlag, fWasSet); }
    MControlFlagCleared(const MControlFlagCleared&) = delete;
    MControlFlagCleared& operator=(const MControlFlagCleared&) = delete;

private:
    MControl* fControl;
    MControlFlag fFlag;
    bool fWasSet;
};
