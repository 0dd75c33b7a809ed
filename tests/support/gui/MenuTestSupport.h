#pragma once
// Menu tests: choosing an item as a user would with the keys, and queueing
// input for a menu's window on the offscreen window system.

#include <cstdint>

#include "gui/MWindowSystemOffscreen.h"

// The item becomes the current one and is executed. True when the menu's
// chain chose it.
template <class Menu>
bool ChooseMenuItem(Menu& menu, int32_t index)
{
    menu.SetSelected(index, false);
    menu.ExecuteSelectedItem();
    return menu.GetRoot()->GetChosenItem() == menu.GetItem(index);
}

// Queues one input event for a window (pointer at a screen point, or a key).
inline void QueueMenuInput(MWindowSystemOffscreen& system, OffscreenInput::Kind kind, MControl* window,
                           MVector2DT<int> at = {0, 0}, uint32_t key = 0)
{
    OffscreenInput input;
    input.kind = kind;
    input.window = system.GetWindowNumber(window);
    input.x = at.x;
    input.y = at.y;
    input.key = key;
    system.GetDisplay().PostInput(input);
}
