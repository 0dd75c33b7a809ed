#pragma once
// The one record in which input and the core's own notifications travel
// through a window's control tree (MControl::SendMessage).

#include <cstdint>

enum MGUIMessageKind : uint32_t {
    kMsgLeftDown = 0,
    kMsgRightDown = 1, // also a left press with the control key held
    kMsgMiddleDown = 2,
    kMsgLeftUp = 3,
    kMsgRightUp = 4,
    kMsgMiddleUp = 5,
    kMsgLeftDoubleClick = 6,
    kMsgRightDoubleClick = 7,
    kMsgMiddleDoubleClick = 8,
    kMsgMouseMove = 9,
    kMsgWheel = 10,
    kMsgMouseEnter = 11,
    kMsgMouseLeave = 12,
    kMsgKeyDown = 13,
    kMsgKeyUp = 14,
    kMsgCharacter = 15,
    kMsgFocusGained = 16,
    kMsgFocusLost = 17,
    kMsgActivation = 18,
    kMsgCollapsed = 19,
    kMsgHidden = 20,
    // Menus: a menu of a menu bar closed (pointer: the menu, parameter: its result).
    kMsgMenuClosed = 21,
};

// Modifier bits.
enum : uint8_t {
    kModLeftButton = 1,
    kModMiddleButton = 2,
    kModRightButton = 4,
    kModCommand = 16,
    kModOption = 32,
    kModShift = 64,
};

// Key codes; letters arrive as upper-case ASCII, other printable keys as
// their ASCII code.
enum MKeyCode : uint32_t {
    kKeyHome = 1,
    kKeyEnd = 4,
    kKeyInsert = 5,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyPageUp = 11,
    kKeyPageDown = 12,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyLeft = 28,
    kKeyRight = 29,
    kKeyUp = 30,
    kKeyDown = 31,
    kKeySpace = 32,
    kKeyHelp = 114,
    kKeyDelete = 127,
    kKeyF1 = 300,
    kKeyF12 = 311,
};

struct MGUIMessage {
    uint32_t kind = 0;
    int32_t x = 0, y = 0; // window coordinates
    uint8_t modifiers = 0;
    uint32_t key = 0;
    uint32_t character = 0;
    int32_t wheel = 0; // times 120
    uint8_t active = 0;
    // Menus: the menu that closed, or the window that became active on a
    // deactivation (null when the window system does not tell); a result.
    void* pointer = nullptr;
    int64_t parameter = 0;

    bool IsMouse() const { return kind <= kMsgMouseLeave; }
};
