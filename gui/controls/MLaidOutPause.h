#pragma once
// Clears a window's laid-out flag for a scope and restores it after, so that
// changes made meanwhile do not start a layout half-way.

#include "gui/MControl.h"

class MLaidOutPause {
public:
    explicit MLaidOutPause(MControl* window) : fWindow(window), fWasLaidOut(window->HasFlag(MControlFlag::LaidOut))
    {
        fWindow->SetFlag(MControlFlag::LaidOut, false);
    }
    ~MLaidOutPause() { fWindow->SetFlag(MControlFlag::LaidOut, fWasLaidOut); }
    MLaidOutPause(const MLaidOutPause&) = delete;
    MLaidOutPause& operator=(const MLaidOutPause&) = delete;

private:
    MControl* fWindow;
    bool fWasLaidOut;
};
