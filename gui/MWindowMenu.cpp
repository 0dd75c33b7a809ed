#include "gui/MWindowMenu.h"

#include "gui/MWindowSystem.h"

MWindowMenu::MWindowMenu(const MString& id) : MWindow(nullptr, id, "", 1)
{
    SetFlag(MControlFlag::ResizableHorizontally, false);
    SetFlag(MControlFlag::ResizableVertically, false);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::MoveToScreenCenter, false);
    SetFlag(MControlFlag::CloseOnEscape);
    SetFlag(MControlFlag::CloseWhenDeactivated);
}

int32_t MWindowMenu::ShowAtCursor()
{
    MWindowSystem* system = GetWindowSystem();
    MVector2DT<int> pointer;
    if (system)
        system->GetMousePosition(pointer);
    PrepareWindowForDisplay();
    MoveInsideScreen(pointer);
    return ShowModal(KeepOwner());
}
