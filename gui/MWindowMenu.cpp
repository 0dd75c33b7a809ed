/*
 * Builds a fixed-size pop-up window that closes on Escape or when it loses activation.
 * ShowAtCursor reads the pointer from the window system, prepares the window, keeps it inside the
 * screen and returns the modal result.
 */
#include "gui/MWindowMenu.h"

#include "gui/MWindowSystem.h"

namespace {

constexpr int32_t kWindowMenuControlType = 20; // "menu"
constexpr uint8_t kWindowMenuHelpFlags = 1;

}  // namespace

MWindowMenu::MWindowMenu(const MString& id) : MWindow(nullptr, id, "", 1)
{
    SetFlag(MControlFlag::ResizableHorizontally, false);
    SetFlag(MControlFlag::ResizableVertically, false);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::MoveToScreenCenter, false);
    SetFlag(MControlFlag::CloseOnEscape);
    // The pop-up switch.
    SetFlag(MControlFlag::CloseWhenDeactivated);
    SetHelpFlags(kWindowMenuHelpFlags);
    SetControlType(kWindowMenuControlType);
    SetCaptionType(0);
    ApplyStyleDefaults();
}

int32_t MWindowMenu::ShowAtCursor(MControl* owner)
{
    MWindowSystem* system = GetWindowSystem();
    MVector2DT<int> pointer;
    if (system)
        system->GetMousePosition(pointer);
    // The window is prepared before it is placed, so MoveInsideScreen works with its laid-out
    // size.
    PrepareWindowForDisplay();
    MoveInsideScreen(pointer);
    return ShowModal(owner);
}
