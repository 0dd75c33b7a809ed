#pragma once
// The rules every window system's view follows when it turns platform input
// into messages for its window: the state bits of buttons and modifier keys;
// a left press with the control key is a right press where control-click is
// a right click (not where Ctrl is the command key); the second press of a
// double click is offered as a double click first and, when nobody handles
// it, sent as a press; the wheel travels in 120ths of a line and a step below
// that is dropped; a typed character goes before its key down and, when
// handled, the key down is not sent; the platform's key characters become
// the framework's key codes (function keys, keypad); input to a window that
// a popup or modal window blocks is dropped, except releases (a press
// brings the popup to the front, or cancels it when it closes on an outside
// click); the window manager's close request closes as the caption's close
// button does; dropped files go to the control that accepts files. Positions
// are window coordinates.

#include <cstdint>

#include "core/MGeometry.h"

class MControl;
class MString;
template <class T>
class MArray;

namespace MWindowView {

// The state byte of an event: held buttons (1 left, 2 middle, 4 right) with
// the modifier bits (16 command, 32 option, 64 shift), the button of a press
// or double click (kind 0..2, 6..8) counted as held. With controlClick (the
// control key held where control-click is a right click) a held left button
// reports as right: modifier bits + 4 (+ 2 for a held middle), never 1.
uint8_t StateBits(uint8_t held, int32_t kind, bool controlClick);

// button: 0 left, 1 right, 2 middle; clicks: 2 for a double click's second
// press; held: the buttons and modifier keys held (StateBits' inputs);
// controlClick as for StateBits. Answers whether the window handled it.
int32_t MouseDown(MControl* window, MVector2DT<int> point, int32_t button, int32_t clicks, uint8_t held,
                  bool controlClick);
int32_t MouseUp(MControl* window, MVector2DT<int> point, int32_t button, uint8_t held, bool controlClick);
int32_t MouseMove(MControl* window, MVector2DT<int> point, uint8_t held);
// lines: the platform's scroll amount; nothing is sent (and 0 answered) when
// it is below 1/120.
int32_t Wheel(MControl* window, MVector2DT<int> point, double lines, uint8_t held);
// Keys already in the framework's codes. character 0: the key types nothing.
int32_t KeyDown(MControl* window, MVector2DT<int> point, uint32_t key, uint32_t character, uint8_t modifiers);
int32_t KeyUp(MControl* window, MVector2DT<int> point, uint32_t key, uint8_t modifiers);

// How a platform key character is sent.
enum class MKeyClass { Plain, Virtual, KeyOnly };
struct MTranslatedKey {
    MKeyClass keyClass = MKeyClass::Plain;
    uint32_t code = 0;       // the framework's key code
    uint32_t character = 0;  // the character message's character (Plain, Virtual)
};
// The framework's key for the platform's one character (function keys as
// 0xF700.. characters) and hardware key code (the keypad's).
MTranslatedKey TranslateKey(uint32_t character, int32_t hardwareKey);
// A platform key event of the given characters (kind 13 down, 14 up).
// Answers whether the window took it; no means the host gets the key (no
// window, a shown child window, more or fewer than one character, a key
// nobody handles - except a main-keyboard digit, which is kept).
bool PlatformKey(MControl* window, MVector2DT<int> point, uint32_t kind, const uint32_t* characters,
                 int32_t count, int32_t hardwareKey, uint8_t modifiers);

void Activate(MControl* window, bool active);
// The window manager's close button: what the caption's close button does
// (the window's own windows first, a modal run ends with cancel, a window
// that does not run modally is hidden). A window that a popup or modal
// window blocks stays; the blocking window comes to the front instead.
void CloseRequest(MControl* window);
// Refused while a popup or modal window blocks the window.
bool DropFiles(MControl* window, const MArray<MString>& paths);

}  // namespace MWindowView
