#pragma once
// A GUI message handed straight to a control, its point in the control's
// own coordinates: the control's answer (1 handled).

#include <cstdint>

#include "core/MGeometry.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"

namespace gui_test {

inline int32_t SendMessage(MControl* control, uint32_t kind, MVector2DT<int> point = {0, 0}, uint32_t key = 0,
                           int32_t wheel = 0, uint8_t modifiers = 0)
{
    MGUIMessage message;
    message.kind = kind;
    message.key = key;
    message.x = control->GetOrigin().x + point.x;
    message.y = control->GetOrigin().y + point.y;
    message.wheel = wheel;
    message.modifiers = modifiers;
    return control->OnMessage(message);
}

}  // namespace gui_test
