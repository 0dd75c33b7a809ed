/*
 * Turns platform mouse, wheel, key, activation, close and file-drop events into MGUIMessage values
 * and sends them to a window control. Each entry point first checks for a popup or modal window
 * that blocks the window: mouse events go through TakenByPopup, and key events through
 * GetBlockingModalWindow. ViewMessage then builds the message, with its state byte from StateBits.
 * TranslateKey maps platform key characters to framework codes using the function-key and keypad
 * tables. PlatformKey then sends a character message before the key message.
 */
#include "gui/MWindowView.h"

#include "core/MArray.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindowSystem.h"

namespace {

// Fills only kind, position and state byte; callers set wheel, key, character or active on the
// result afterwards.
MGUIMessage ViewMessage(uint32_t kind, MVector2DT<int> point, uint8_t state)
{
    MGUIMessage message;
    message.kind = kind;
    message.x = point.x;
    message.y = point.y;
    message.modifiers = state;
    return message;
}

bool IsReleaseKind(uint32_t kind)
{
    // These are the only kinds TakenByPopup lets through, so a button already down when a popup
    // appears still gets its release in the window.
    return kind == kMsgLeftUp || kind == kMsgRightUp || kind == kMsgMiddleUp;
}

// A popup or modal window above blocks the window's mouse input except
// releases: a move is swallowed; any other event cancels a popup that closes
// on an outside click (then the popup or modal window left on top comes to
// the front) or brings the blocking window to the front. True when the event
// is taken here.
bool TakenByPopup(MControl* window, uint32_t kind)
{
    MControl* modal = window->GetBlockingModalWindow();
    if (!modal || IsReleaseKind(kind))
        return false;
    if (kind == kMsgMouseMove)
        return true;
    if (modal->HasFlag(MControlFlag::CloseWhenDeactivated)) {
        modal->CloseOwnedWindow();
        // Asked again because closing the popup can leave another blocking window on top, or none,
        // and only that one is brought forward.
        modal = window->GetBlockingModalWindow();
    }
    if (modal) {
        if (MWindowSystem* system = modal->GetWindowSystem())
            system->BringToFront(modal);
    }
    return true;
}

bool TypesCharacter(uint32_t key, uint32_t character, uint8_t modifiers)
{
    // A command or option chord never types. Below 32, only the return, tab and space keys type:
    // Return with character 13 types, while a key whose character is 27 does not.
    if (modifiers & (kModCommand | kModOption))
        return false;
    return character >= 32 || key == kKeyReturn || key == kKeyTab || key == kKeySpace;
}

// The platform's function-key characters and their framework codes.
struct ViewFunctionKey {
    uint32_t character;
    uint32_t code;
};
// Searched linearly by TranslateKey; home and print each have two characters mapping to one code.
constexpr ViewFunctionKey kViewFunctionKeys[] = {
    {0xF700, kKeyUp},     {0xF701, kKeyDown},     {0xF702, kKeyLeft},  {0xF703, kKeyRight},
    {0xF727, kKeyInsert}, {0xF728, kKeyDelete},   {0xF729, kKeyHome},  {0xF72A, kKeyHome},
    {0xF72B, kKeyEnd},    {0xF72C, kKeyPageUp},   {0xF72D, kKeyPageDown},
    {0xF72E, kKeyPrint},  {0xF738, kKeyPrint},    {0xF746, kKeyHelp},
};
constexpr uint32_t kViewFirstFunctionCharacter = 0xF700;
constexpr uint32_t kViewF1Character = 0xF704;
constexpr uint32_t kViewF12Character = 0xF70F;

// The keypad by hardware key code.
struct ViewKeypadKey {
    int32_t hardwareKey;
    uint32_t code;
};
// Checked before the plain-character case, so a keypad digit gets a keypad code even though its
// character is an ordinary digit.
constexpr ViewKeypadKey kViewKeypadKeys[] = {
    {65, kKeyPadDecimal}, {67, kKeyPadMultiply}, {69, kKeyPadPlus}, {75, kKeyPadDivide}, {76, kKeyReturn},
    {78, kKeyPadMinus},   {82, kKeyPad0},        {83, kKeyPad0 + 1}, {84, kKeyPad0 + 2}, {85, kKeyPad0 + 3},
    {86, kKeyPad0 + 4},   {87, kKeyPad0 + 5},    {88, kKeyPad0 + 6}, {89, kKeyPad0 + 7}, {91, kKeyPad0 + 8},
    {92, kKeyPad0 + 9},
};

}  // namespace

namespace MWindowView {

uint8_t StateBits(uint8_t held, int32_t kind, bool controlClick)
{
    const bool left = (held & kModLeftButton) || kind == kMsgLeftDown || kind == kMsgLeftDoubleClick;
    const bool right = (held & kModRightButton) || kind == kMsgRightDown || kind == kMsgRightDoubleClick;
    const bool middle =
        (held & kModMiddleButton) || kind == kMsgMiddleDown || kind == kMsgMiddleDoubleClick;
    const uint8_t keys = static_cast<uint8_t>(held & (kModCommand | kModOption | kModShift));
    // Example: held = 16 | 1 (command, left) with controlClick gives 16 | 4 = 20; the left bit is
    // dropped.
    if (controlClick && left)
        return static_cast<uint8_t>(keys | kModRightButton | (middle ? kModMiddleButton : 0));
    return static_cast<uint8_t>(keys | (left ? kModLeftButton : 0) | (middle ? kModMiddleButton : 0) |
                                (right ? kModRightButton : 0));
}

int32_t MouseDown(MControl* window, MVector2DT<int> point, int32_t button, int32_t clicks, uint8_t held,
                  bool controlClick)
{
    // Button 0 becomes 1, so the kind below is kMsgLeftDown + 1, the right press, and StateBits
    // reports the right button too.
    if (button == 0 && controlClick)
        button = 1;
    if (TakenByPopup(window, kMsgLeftDown + uint32_t(button)))
        return 1;
    // The double click is offered first; a zero answer falls through to an ordinary press at the
    // same point.
    if (clicks == 2) {
        const uint32_t kind = kMsgLeftDoubleClick + uint32_t(button);
        MGUIMessage doubleClick = ViewMessage(kind, point, StateBits(held, int32_t(kind), controlClick));
        if (const int32_t handled = window->SendMessage(doubleClick))
            return handled;
    }
    const uint32_t kind = kMsgLeftDown + uint32_t(button);
    MGUIMessage press = ViewMessage(kind, point, StateBits(held, int32_t(kind), controlClick));
    return window->SendMessage(press);
}

int32_t MouseUp(MControl* window, MVector2DT<int> point, int32_t button, uint8_t held, bool controlClick)
{
    // No popup check: releases always reach the window.
    if (button == 0 && controlClick)
        button = 1;
    const uint32_t kind = kMsgLeftUp + uint32_t(button);
    MGUIMessage release = ViewMessage(kind, point, StateBits(held, int32_t(kind), controlClick));
    return window->SendMessage(release);
}

int32_t MouseMove(MControl* window, MVector2DT<int> point, uint8_t held)
{
    if (TakenByPopup(window, kMsgMouseMove))
        return 1;
    MGUIMessage move = ViewMessage(kMsgMouseMove, point, StateBits(held, kMsgMouseMove, false));
    return window->SendMessage(move);
}

int32_t Wheel(MControl* window, MVector2DT<int> point, double lines, uint8_t held)
{
    if (TakenByPopup(window, kMsgWheel))
        return 1;
    // Truncates toward zero. For example, 0.5 lines gives 60, while 0.005 gives 0.6, which becomes
    // 0, so nothing is sent and 0 is returned.
    const int32_t amount = static_cast<int32_t>(lines * 120.0);
    if (amount == 0)
        return 0;
    MGUIMessage wheel = ViewMessage(kMsgWheel, point, StateBits(held, kMsgWheel, false));
    wheel.wheel = amount;
    return window->SendMessage(wheel);
}

int32_t KeyDown(MControl* window, MVector2DT<int> point, uint32_t key, uint32_t character, uint8_t modifiers)
{
    // Unlike mouse input, any blocking window drops key events entirely, releases included (see
    // KeyUp).
    if (window->GetBlockingModalWindow())
        return 0;
    if (TypesCharacter(key, character, modifiers)) {
        MGUIMessage typed = ViewMessage(kMsgCharacter, point, modifiers);
        // A character of 0 can only get here for return, tab or space, whose key code is then sent
        // as the character.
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
    if (window->GetBlockingModalWindow())
        return 0;
    MGUIMessage up = ViewMessage(kMsgKeyUp, point, modifiers);
    up.key = key;
    return window->SendMessage(up);
}

MTranslatedKey TranslateKey(uint32_t c, int32_t hardwareKey)
{
    // Control characters are settled before any table lookup; two characters each map to backspace
    // and to tab.
    switch (c) {
    case 8:
    case 127:
        return {MKeyClass::KeyOnly, kKeyBackspace, 0};
    case 27:
        return {MKeyClass::KeyOnly, kKeyEscape, 0};
    case 9:
    case 25:
        return {MKeyClass::Virtual, kKeyTab, 9};
    case 13:
        return {MKeyClass::Virtual, kKeyReturn, 13};
    case 32:
        return {MKeyClass::Virtual, kKeySpace, 32};
    default:
        break;
    }
    // Example: c = kViewF1Character + 3 yields kKeyF1 + 3.
    if (c >= kViewF1Character && c <= kViewF12Character)
        return {MKeyClass::KeyOnly, kKeyF1 + (c - kViewF1Character), 0};
    // Characters in this range that are not in the table fall through to the keypad and plain
    // cases.
    if (c >= kViewFirstFunctionCharacter) {
        for (const ViewFunctionKey& key : kViewFunctionKeys)
            if (key.character == c)
                return {MKeyClass::KeyOnly, key.code, 0};
    }
    // Virtual keeps c as the character, so a keypad key can still type in PlatformKey.
    for (const ViewKeypadKey& key : kViewKeypadKeys)
        if (key.hardwareKey == hardwareKey)
            return {MKeyClass::Virtual, key.code, c};
    // Only ASCII lowercase letters change: 'a' gives code 'A' but character 'a'.
    const uint32_t upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    return {MKeyClass::Plain, upper, c};
}

bool PlatformKey(MControl* window, MVector2DT<int> point, uint32_t kind, const uint32_t* characters,
                 int32_t count, int32_t hardwareKey, uint8_t modifiers)
{
    // Empty or multi-character sequences go back to the host untouched.
    if (!window || window->GetBlockingModalWindow() || count != 1)
        return false;
    const uint32_t c = characters[0];
    const MTranslatedKey key = TranslateKey(c, hardwareKey);
    // Kind -1 matches no press kind, so only the buttons and keys in modifiers are reported, with
    // no control-click conversion.
    const uint8_t state = StateBits(modifiers, -1, false);
    // Only key downs type, and KeyOnly keys never do; a handled character suppresses the key
    // message.
    if (key.keyClass != MKeyClass::KeyOnly && kind == kMsgKeyDown && !(state & (kModCommand | kModOption))) {
        MGUIMessage typed = ViewMessage(kMsgCharacter, point, state);
        typed.character = key.character;
        if (window->SendMessage(typed))
            return true;
    }
    MGUIMessage message = ViewMessage(kind, point, state);
    message.key = key.code;
    const bool handled = window->SendMessage(message) != 0;
    // A main-keyboard digit stays with the window even when nobody took it.
    return handled || (key.keyClass == MKeyClass::Plain && c >= '0' && c <= '9');
}

void Activate(MControl* window, bool active)
{
    // Activation carries no position or state.
    MGUIMessage activation = ViewMessage(kMsgActivation, {0, 0}, 0);
    activation.active = active ? 1 : 0;
    window->SendMessage(activation);
}

void CloseRequest(MControl* window)
{
    // Blocked: as a press there would (a popup that closes on an outside
    // click goes, the blocking window comes to the front).
    if (TakenByPopup(window, kMsgLeftDown))
        return;
    // Reached only when no blocking window took the event.
    window->CloseIfAllowed();
}

bool DropFiles(MControl* window, const MArray<MString>& paths) { return window->DropFiles(paths); }

}  // namespace MWindowView
