// Stands in for the macOS window server (NSScreen frames and visible frames, NSPanel frames, ordering and titles): screens and windows kept in memory for a window system that runs without a display; leaves out drawing to a screen, events, the pointer and keyboard, and window levels.
#pragma once

#include <cstdint>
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

private:
    std::vector<OffscreenScreen> fScreens;
    std::map<int32_t, OffscreenWindow> fWindows;
    std::vector<int32_t> fOrder;
    int32_t fNextWindow = 1;
};
