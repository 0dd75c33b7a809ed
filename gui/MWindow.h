#pragma once
// A plain window: a control without parent made a window at once (position
// 0, 0 and size 1 by 1 until it is laid out). Popup windows are built on it.

#include "gui/MControl.h"

class MWindow : public MControl {
public:
    MWindow(MControl* owner, const MString& id, const MString& caption, int32_t kind);
};

// The process-wide override cursor: the wait cursor over every window during
// a long operation, suspended while a dialog shows the normal cursor.
namespace CursorOverride {

struct SavedState {
    int32_t cursor = -1;
};

void SetWait();
void SetNone();
void Suspend(SavedState& saved);
void Restore(const SavedState& saved);

}  // namespace CursorOverride

// Dialogs: the override is suspended for the scope's life and restored
// however the scope ends.
class MCursorOverrideSuspension {
public:
    MCursorOverrideSuspension() { CursorOverride::Suspend(fSaved); }
    ~MCursorOverrideSuspension() { CursorOverride::Restore(fSaved); }
    MCursorOverrideSuspension(const MCursorOverrideSuspension&) = delete;
    MCursorOverrideSuspension& operator=(const MCursorOverrideSuspension&) = delete;

private:
    CursorOverride::SavedState fSaved;
};
