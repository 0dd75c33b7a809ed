/*
 * Builds plain windows and drives the process-wide override cursor. Each change goes to the window
 * manager, and then the window under the pointer updates its cursor. Suspend saves the current
 * override and clears it, and Restore sets the saved one back.
 */
#include "gui/MWindow.h"

#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

MWindow::MWindow(MControl* owner, const MString& id, const MString& caption, int32_t kind) : MControl(nullptr, id)
{
    InitAsWindow(owner, caption, kind, {0, 0}, {1, 1}, false);
}

namespace {

constexpr int32_t kWaitCursor = 1; // MStdCursor "wait"

// Sets the override cursor and refreshes the window under the pointer.
void SetOverrideCursorEverywhere(int32_t cursor)
{
    MWindows* windows = MWindows::Get();
    if (!windows)
        return;
    windows->SetOverrideCursor(cursor);
    MWindowSystem* system = windows->GetWindowSystem();
    // Without a window system or a window under the pointer, only the override changes.
    if (MControl* window = system ? system->GetCursorWindow() : nullptr)
        window->UpdateMouseCursor();
}

}  // namespace

namespace CursorOverride {

void SetWait() { SetOverrideCursorEverywhere(kWaitCursor); }

void SetNone() { SetOverrideCursorEverywhere(-1); }

void Suspend(SavedState& saved)
{
    MWindows* windows = MWindows::Get();
    // With no window manager, -1 is saved, so Restore clears the override.
    saved.cursor = windows ? windows->GetOverrideCursor() : -1;
    SetOverrideCursorEverywhere(-1);
}

void Restore(const SavedState& saved) { SetOverrideCursorEverywhere(saved.cursor); }

}  // namespace CursorOverride
