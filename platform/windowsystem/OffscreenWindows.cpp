/*
 * Keeps screens, windows, their front-to-back order and queued input in memory, with no display
 * behind them. WorkAreaAt picks a screen by squared distance from its frame. Windows live in a map
 * keyed by numbers from a counter. The order list gains a window only through BringToFront, and
 * GetOrder filters it to visible windows that still exist. Input leaves the deque in the order it
 * was posted.
 */
#include "platform/windowsystem/OffscreenWindows.h"

#include <algorithm>
#include <cstdlib>

OffscreenDisplay::OffscreenDisplay()
{
    // Right and bottom are inclusive, so 0..1919 by 0..1079 is 1920 by 1080.
    fScreens.push_back({{0, 0, 1919, 1079}, {0, 25, 1919, 1079}});
}

void OffscreenDisplay::SetScreens(const std::vector<OffscreenScreen>& screens)
{
    // Refusing an empty list keeps fScreens.front() valid for WorkAreaAt and MainWorkArea.
    if (!screens.empty())
        fScreens = screens;
}

OffscreenRect OffscreenDisplay::WorkAreaAt(int32_t x, int32_t y) const
{
    int64_t nearest = -1;
    const OffscreenScreen* best = &fScreens.front();
    for (const OffscreenScreen& screen : fScreens) {
        const OffscreenRect& f = screen.frame;
        const int64_t dx = x < f.left ? int64_t(f.left) - x : x > f.right ? int64_t(x) - f.right : 0;
        const int64_t dy = y < f.top ? int64_t(f.top) - y : y > f.bottom ? int64_t(y) - f.bottom : 0;
        // A point inside a frame scores 0. A point at (2000, 500) against a frame of 0..1919
        // scores 81² = 6561. int64_t keeps the squares from overflowing, and on a tie the earlier
        // screen wins.
        const int64_t distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            best = &screen;
        }
    }
    return best->workArea;
}

int32_t OffscreenDisplay::CreateWindow(const OffscreenRect& frame)
{
    // The counter only grows, so a destroyed window's number is never reused.
    const int32_t number = fNextWindow++;
    fWindows[number].frame = frame;
    return number;
}

void OffscreenDisplay::DestroyWindow(int32_t window)
{
    fWindows.erase(window);
    fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), window), fOrder.end());
}

OffscreenWindow* OffscreenDisplay::Find(int32_t window)
{
    auto found = fWindows.find(window);
    return found == fWindows.end() ? nullptr : &found->second;
}

std::vector<int32_t> OffscreenDisplay::GetOrder() const
{
    std::vector<int32_t> visible;
    for (int32_t window : fOrder) {
        auto found = fWindows.find(window);
        if (found != fWindows.end() && found->second.visible)
            visible.push_back(window);
    }
    return visible;
}

void OffscreenDisplay::BringToFront(int32_t window)
{
    if (!Find(window))
        return;
    fOrder.erase(std::remove(fOrder.begin(), fOrder.end(), window), fOrder.end());
    // The erase just above means the window appears only once, even if it was already in the list.
    fOrder.insert(fOrder.begin(), window);
}

bool OffscreenDisplay::WarpPointer(int32_t x, int32_t y)
{
    if (!fWarping)
        return false;
    SetPointer(x, y);
    return true;
}

bool OffscreenDisplay::TakeInput(OffscreenInput& input)
{
    if (fInput.empty())
        return false;
    input = std::move(fInput.front());
    fInput.pop_front();
    return true;
}
