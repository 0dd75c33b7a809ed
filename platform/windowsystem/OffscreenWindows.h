// Stands in for the macOS window server (NSScreen frames and visible frames, NSPanel frames, ordering and titles, the pointer, modifier keys, cursors, queued input events, native alerts and the keys a host receives): screens, windows and input kept in memory for a window system that runs without a display; leaves out drawing to a screen and window levels.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Pixels, origin at the top left of the main screen, y downwards, right and
// bottom inclusive.
struct OffscreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool operator==(const OffscreenRect&) const = default;
};

struct OffscreenScreen {
    OffscreenRect frame;
    // The frame less the menu bar and the dock.
    OffscreenRect workArea;
};

struct OffscreenWindow {
    OffscreenRect frame;
    std::string title;
    bool visible = false;
    bool minimized = false;
    bool captured = false;       // the window holds the mouse capture
    bool tracking = false;       // the window tracks the pointer
    bool hasOutline = false;     // the window has a shape other than its frame
    OffscreenRect resizeOutline; // shown while resized without live resizing; empty: none
    std::vector<int32_t> cursors; // every cursor id shown for the window, oldest first; -1: given back
    OffscreenRect nativeCursorHotSpot; // left, top: the hot spot of the last cursor made from a picture
};

// One queued input event, as a platform view would receive it.
struct OffscreenInput {
    // Close: the window server's close button of the window.
    enum Kind { Move, Press, Release, Wheel, Key, KeyRelease, Activate, Deactivate, Files, Close };
    Kind kind = Move;
    int32_t window = 0;       // the window number it is sent to
    int32_t x = 0, y = 0;     // screen position of the pointer
    int32_t button = 0;       // 0 left, 1 right, 2 middle
    int32_t clicks = 1;       // 2 for the second press of a double click
    uint8_t modifiers = 0;    // 16 command, 32 option, 64 shift
    bool controlKey = false;  // the control key, which turns a left press into a right press
    uint32_t key = 0;         // key code
    uint32_t character = 0;   // the typed character, 0 for none
    double wheel = 0;         // lines
    std::vector<std::string> files; // UTF-8 paths
    // A key as the platform gives it, in place of key and character: the
    // characters it types without modifiers (function keys as 0xF700..
    // characters) and the hardware key code (keypad keys).
    std::vector<uint32_t> platformCharacters;
    int32_t hardwareKey = -1;
};

class OffscreenDisplay {
public:
    // One main screen of 1920 x 1080 whose work area leaves a 25-pixel menu
    // bar at the top.
    OffscreenDisplay();

    // The screens; the first is the main screen. An empty list is refused
    // (the main screen stays).
    void SetScreens(const std::vector<OffscreenScreen>& screens);
    const std::vector<OffscreenScreen>& GetScreens() const { return fScreens; }
    // The work area of the screen whose frame holds the point; of the
    // nearest screen when none holds it.
    OffscreenRect WorkAreaAt(int32_t x, int32_t y) const;
    OffscreenRect MainWorkArea() const { return fScreens.front().workArea; }

    // Windows by number, from 1; 0 is never a window.
    int32_t CreateWindow(const OffscreenRect& frame);
    void DestroyWindow(int32_t window);
    // Null for a number that is no window.
    OffscreenWindow* Find(int32_t window);
    // The visible windows, front first.
    std::vector<int32_t> GetOrder() const;
    void BringToFront(int32_t window);

    // The pointer in screen coordinates, and the held buttons (1 left, 2
    // middle, 4 right) with the modifier keys.
    void SetPointer(int32_t x, int32_t y) { fPointerX = x, fPointerY = y; }
    int32_t GetPointerX() const { return fPointerX; }
    int32_t GetPointerY() const { return fPointerY; }
    void SetButtonsAndModifiers(uint8_t state) { fState = state; }
    uint8_t GetButtonsAndModifiers() const { return fState; }
    // Moves the pointer when warping is allowed; false otherwise.
    bool WarpPointer(int32_t x, int32_t y);
    void SetPointerWarping(bool allowed) { fWarping = allowed; }

    // The capability bits the window system reports (1 pointer exits
    // reported, 2 live resizing).
    void SetCapabilities(int32_t bits) { fCapabilities = bits; }
    int32_t GetCapabilities() const { return fCapabilities; }

    // Input, first in first out.
    void PostInput(const OffscreenInput& input) { fInput.push_back(input); }
    bool TakeInput(OffscreenInput& input);
    size_t GetPendingInputCount() const { return fInput.size(); }

    // Native alerts, shown where no framework window can be: kept as a log.
    void ShowAlert(const std::string& text) { fAlerts.push_back(text); }
    const std::vector<std::string>& GetAlerts() const { return fAlerts; }
    // Platform keys the windows did not take, which the host receives.
    void PassKeyToHost(uint32_t character) { fHostKeys.push_back(character); }
    const std::vector<uint32_t>& GetHostKeys() const { return fHostKeys; }

private:
    std::vector<OffscreenScreen> fScreens;
    std::map<int32_t, OffscreenWindow> fWindows;
    std::vector<int32_t> fOrder;
    int32_t fNextWindow = 1;
    int32_t fPointerX = 0, fPointerY = 0;
    uint8_t fState = 0;
    bool fWarping = true;
    int32_t fCapabilities = 3;
    std::deque<OffscreenInput> fInput;
    std::vector<std::string> fAlerts;
    std::vector<uint32_t> fHostKeys;
};
