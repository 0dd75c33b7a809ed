#pragma once
// The rules every window system's view follows when it turns platform input
// into messages for its window: a left press with the control key is a right
// press; the second press of a double click is sent as a double click and,
// when nobody handles it, as a press; a typed character goes before its key
// down and, when handled, the key down is not sent; input to a window that a
// modal window blocks is dropped (a press brings the modal window to the
// front, or cancels it when it closes on deactivation); dropped files go to
// the control that accepts files. Positions are window coordinates.

#include <cstdint>

#include "core/MGeometry.h"

class MControl;
class MString;
template <class T>
class MArray;

namespace MWindowView {

// button: 0 left, 1 right, 2 middle; clicks: 2 for a double click's second press.
int32_t MouseDown(MControl* window, MVector2DT<int> point, int32_t button, int32_t clicks, uint8_t modifiers,
                  bool controlKey);
int32_t MouseUp(MControl* window, MVector2DT<int> point, int32_t button, uint8_t modifiers);
int32_t MouseMove(MControl* window, MVector2DT<int> point, uint8_t modifiers);
// lines: the platform's scroll amount; nothing is sent when it is below 1/120.
int32_t Wheel(MControl* window, MVector2DT<int> point, double lines, uint8_t modifiers);
// character 0: the key types nothing.
int32_t KeyDown(MControl* window, MVector2DT<int> point, uint32_t key, uint32_t character, uint8_t modifiers);
int32_t KeyUp(MControl* window, MVector2DT<int> point, uint32_t key, uint8_t modifiers);
void Activate(MControl* window, bool active);
bool DropFiles(MControl* window, const MArray<MString>& paths);

}  // namespace MWindowView
