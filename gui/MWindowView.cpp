#include "gui/MWindowView.h"

#include "core/MArray.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindowSystem.h"

namespace {

MGUIMessage ViewMessage(uint32_t kind, MVector2DT<int> point, uint8_t modifiers)
{
    MGUIMessage message;
    message.kind = kind;
    message.x = point.x;
    message.y = point.y;
    message.modifiers = modifiers;
    return message;
}

// A modal window above blocks the window: a press brings it forward (or
// cancels it when it closes on deactivation); true when input is dropped.
bool BlockedByModal(MControl* window, bool press)
{
    MControl* modal = window->GetBlockingModalWindow();
    if (!modal)
        return false;
    if (press) {
        if (modal->HasFlag(MControlFlag::CloseWhenDeactivated))
            modal->CloseOwnedWindow();
        else if (MWindowSystem* system = modal->GetWindowSystem())
            system->BringToFront(modal);
    }
    return true;
}

bool TypesCharacter(uint32_t key, uint32_t character, uint8_t modifiers)
{
    if (modifiers & (kModCommand | kModOption))
        return false;
    return character >= 32 || key == kKeyReturn || key == kKeyTab || key == kKeySpace;
}

}  // namespace

namespace MWindowView {

int32_t MouseDown(MControl* window, MVector2DT<int> point, int32_t button, int32_t clicks, uint8_t modifiers,
                  bool controlKey)
{
    if (BlockedByModal(window, true))
        return 0;
    if (button == 0 && controlKey)
        button = 1;
    if (clicks == 2) {
        MGUIMessage doubleClick = ViewMessage(kMsgLeftDoubleClick + uint32_t(button), point, modifiers);
        if (const int32_t handled = window->SendMessage(doubleClick))
            return handled;
    }
    MGUIMessage press = ViewMessage(kMsgLeftDown + uint32_t(button), point, modifiers);
    return window->SendMessage(press);
}

int32_t MouseUp(MControl* window, MVector2DT<int> point, int32_t button, uint8_t modifiers)
{
    if (BlockedByModal(window, false))
        return 0;
    MGUIMessage release = ViewMessage(kMsgLeftUp + uint32_t(button), point, modifiers);
    return window->SendMessage(release);
}

int32_t MouseMove(MControl* window, MVector2DT<int> point, uint8_t modifiers)
{
    if (BlockedByModal(window, false))
        return 0;
    MGUIMessage move = ViewMessage(kMsgMouseMove, point, modifiers);
    return window->SendMessage(move);
}

int32_t Wheel(MControl* window, MVector2DT<int> point, double lines, uint8_t modifiers)
{
    const int32_t amount = static_cast<int32_t>(lines * 120.0);
    if (amount == 0 || BlockedByModal(window, false))
        return 0;
    MGUIMessage wheel = ViewMessage(kMsgWheel, point, modifiers);
    wheel.wheel = amount;
    return window->SendMessage(wheel);
}

int32_t KeyDown(MControl* window, MVector2DT<int> point, uint32_t key, uint32_t character, uint8_t modifiers)
{
    if (BlockedByModal(window, false))
        return 0;
    if (TypesCharacter(key, character, modifiers)) {
        MGUIMessage typed = ViewMessage(kMsgCharacter, point, modifiers);
        typed.character = character ? character : key;
        if (const int32_t handled = window->SendMessage(typed))
            return handled;
    }
    MGUIMessage down = ViewMessage(kMsgKeyDown, point, modifiers);
    down.key = key;
    return window->SendMessage(down);
}

int32_t KeyUp(MControl* window, MVector2DT<int> point, uint32_t key, uint8_t modifiers)
{
    if (BlockedByModal(window, false))
        return 0;
    MGUIMessage up = ViewMessage(kMsgKeyUp, point, modifiers);
    up.key = key;
    return window->SendMessage(up);
}

void Activate(MControl* window, bool active)
{
    MGUIMessage activation = ViewMessage(kMsgActivation, {0, 0}, 0);
    activation.active = active ? 1 : 0;
    window->SendMessage(activation);
}

bool DropFiles(MControl* window, const MArray<MString>& paths) { return window->DropFiles(paths); }

}  // namespace MWindowView
