// The headless window system's own slots: the native cursor cache, the GPU
// view with its fallback, the software back buffer, maximize and restore.

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MCursor.h"
#include "gui/MWindowGPUView.h"
#include "gui/MWindows.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// A 60 x 40 window at 10,40 with one filled control at 4,4, 30 x 20 in size. MoveToScreenCenter is
// cleared before preparing so the window stays put. It is then made resizable both ways and shown
// straight through the system. test is the first member, so it is built before the window and
// destroyed after it.
struct OffscreenSystemWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    FilledControl* filled;

    OffscreenSystemWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {10, 40}, {60, 40}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        filled = new FilledControl(&window, "f", {0, 0, 200, 255});
        PlaceFixed(filled, {4, 4}, {30, 20});
        window.PrepareWindowForDisplay();
        window.SetFlag(MControlFlag::ResizableHorizontally);
        window.SetFlag(MControlFlag::ResizableVertically);
        test.system.Show(&window);
    }
};

// The text thrown here must reappear in the alert, after the "Information:" part.
std::unique_ptr<MWindowGPUView> ThrowingGPUViewMaker(MControl*)
{
    MThrow("No context for you.");
}

// Returns no view without throwing; the system is expected to paint in software and raise no
// alert.
std::unique_ptr<MWindowGPUView> NoGPUViewMaker(MControl*)
{
    return nullptr;
}

}  // namespace

// Two SetCursor calls with the same cursor must make one native cursor, and the tag checked here
// appears on the cursor. A new picture removes the tag, and the next SetCursor makes a second
// native cursor.
TEST(OffscreenSystemSlots, NativeCursorIsMadeOncePerCursorAndDiesWithIt)
{
    OffscreenSystemWindow w;
    MCursor cursor;
    auto picture = std::make_unique<MBitmap>();
    picture->SetSize({16, 16});
    cursor.SetPicture(std::move(picture), {3, 5});
    w.test.system.SetCursor(&w.window, &cursor, 2);
    w.test.system.SetCursor(&w.window, &cursor, 2);
    EXPECT_EQ(w.test.system.GetNativeCursorsMade(), 1);
    EXPECT_GE(cursor.GetTags().Find(0x57334344u), 0);  // "W3CD"
    OffscreenWindow* record = w.test.system.GetRecord(&w.window);
    // With a picture, the record's last entry is kNativeCursorShown rather than the kind 2 that
    // was passed in.
    EXPECT_EQ(record->cursors.back(), MWindowSystemOffscreen::kNativeCursorShown);
    EXPECT_EQ(record->nativeCursorHotSpot.left, 3);
    EXPECT_EQ(record->nativeCursorHotSpot.top, 5);
    // A new picture drops the native cursor made from the old one.
    auto other = std::make_unique<MBitmap>();
    other->SetSize({8, 8});
    cursor.SetPicture(std::move(other), {1, 1});
    EXPECT_LT(cursor.GetTags().Find(0x57334344u), 0);
    w.test.system.SetCursor(&w.window, &cursor, 2);
    EXPECT_EQ(w.test.system.GetNativeCursorsMade(), 2);
}

TEST(OffscreenSystemSlots, StandardCursorKinds)
{
    OffscreenSystemWindow w;
    MCursor empty;  // no picture: the kind decides
    std::vector<int32_t>& cursors = w.test.system.GetRecord(&w.window)->cursors;
    cursors.clear();
    // Kinds 0, 3 and 13 are recorded; 14 and 99 leave the list unchanged. With no picture, no
    // native cursor is made.
    for (const int32_t kind : {0, 3, 13, 14, 99})
        w.test.system.SetCursor(&w.window, &empty, kind);
    EXPECT_EQ(cursors, (std::vector<int32_t>{0, 3, 13}));  // above 13: unchanged
    EXPECT_EQ(w.test.system.GetNativeCursorsMade(), 0);
}

// At GPU level 1 a GPU view is requested, and the maker throws. The system then drops to level 0,
// marks the software fallback, and shows one alert: a fixed text, then two newlines, then the
// exception's message.
TEST(OffscreenSystemSlots, GPUSetupThatThrowsFallsBackToSoftware)
{
    gui_test::TestWindows test;
    MWindows::SetGPULevel(1);
    test.system.SetGPUViewMaker(&ThrowingGPUViewMaker);
    MControl first(nullptr, "first");
    first.InitAsWindow(nullptr, "", 0, {0, 40}, {40, 30}, false);
    EXPECT_FALSE(test.system.HasGPUView(&first));
    EXPECT_EQ(MWindows::GetGPULevel(), 0);
    EXPECT_TRUE(MWindows::HasFallenBackToSoftware());
    ASSERT_EQ(test.system.GetDisplay().GetAlerts().size(), 1u);
    const std::string& alert = test.system.GetDisplay().GetAlerts()[0];
    EXPECT_EQ(alert.rfind("Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode.", 0),
              0u);
    EXPECT_NE(alert.find("\n\nInformation: No context for you."), std::string::npos) << alert;
    // Later windows paint in software without asking again, and GPU.xml is
    // no longer read.
    MControl second(nullptr, "second");
    second.InitAsWindow(nullptr, "", 0, {0, 40}, {40, 30}, false);
    EXPECT_EQ(test.system.GetDisplay().GetAlerts().size(), 1u);
    // While the fallback is marked, even a GPU.xml that enables the GPU leaves the level at 0.
    std::ofstream((test.home.GetRoot() / "GPU.xml").string()) << "<GPU Enable=\"1\"/>";
    test.windows.ReadGPUSettings(MString((test.home.GetRoot() / "GPU.xml").string().c_str()));
    EXPECT_EQ(MWindows::GetGPULevel(), 0);
    // The fallback lives in MWindows, outside this test's TestWindows, so it is cleared for the
    // tests that follow.
    MWindows::ClearSoftwareFallback();
}

TEST(OffscreenSystemSlots, NoContextMeansSoftwareSilently)
{
    OffscreenSystemWindow w;
    MWindows::SetGPULevel(1);
    w.test.system.SetGPUViewMaker(&NoGPUViewMaker);
    MControl window(nullptr, "x");
    window.InitAsWindow(nullptr, "", 0, {0, 40}, {40, 30}, false);
    EXPECT_FALSE(w.test.system.HasGPUView(&window));
    EXPECT_TRUE(w.test.system.GetDisplay().GetAlerts().empty());
    // The GPU level is also set through MWindows rather than this window system, so it is put back
    // to 0.
    MWindows::SetGPULevel(0);
}

// The window grows from 60 x 40 to 80 x 60, and only the 2 x 2 corner at 78,58 is invalidated.
// Even so, filled, far away at 4,4, is painted again, and the new area at 70,50 comes out white.
TEST(OffscreenSystemSlots, AResizedBackBufferIsRepaintedWhole)
{
    OffscreenSystemWindow w;
    MBitmap before;
    ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, before));
    const int32_t paintsBefore = w.filled->paints;
    // Grow the window, then ask for a tiny corner only: the control far from
    // it is painted all the same, and the new area starts white.
    w.window.StoreSize({80, 60});
    const MRectT<int> corner{78, 58, 79, 59};
    w.test.system.Invalidate(&w.window, &corner);
    w.test.system.Paint(&w.window);
    EXPECT_GT(w.filled->paints, paintsBefore);
    EXPECT_EQ(w.test.system.GetDisplay().GetAlerts().size(), 0u);
    MBitmap after;
    ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, after));
    EXPECT_EQ(after.GetSize(), (MVector2DT<int>{80, 60}));
    EXPECT_EQ(after.GetPixel(70, 50), (MColor{255, 255, 255, 255}));
    // Every pixel of the screenshot is opaque.
    for (int32_t y = 0; y < after.GetHeight(); ++y)
        for (int32_t x = 0; x < after.GetWidth(); ++x)
            ASSERT_EQ(after.GetRow(y)[x] >> 24, 0xFFu) << x << "," << y;
}

// Restore on a normal window changes nothing. A second Maximize must not replace the saved frame
// with the maximized one, so Restore still brings back the original frame.
TEST(OffscreenSystemSlots, MaximizeAndRestore)
{
    OffscreenSystemWindow w;
    const MRectT<int> frame = w.test.system.GetFrame(&w.window);
    // Neither minimized nor maximized: restore does nothing.
    w.test.system.Restore(&w.window);
    EXPECT_EQ(w.test.system.GetFrame(&w.window), frame);
    w.test.system.Maximize(&w.window);
    EXPECT_TRUE(w.test.system.IsMaximized(&w.window));
    const MRectT<int> area = w.window.GetScreenArea();
    EXPECT_EQ(w.test.system.GetFrame(&w.window).x1, area.x1);
    EXPECT_EQ(w.test.system.GetFrame(&w.window).y1, area.y1);
    w.test.system.Maximize(&w.window);  // a second time keeps the first restore frame
    w.test.system.Restore(&w.window);
    EXPECT_FALSE(w.test.system.IsMaximized(&w.window));
    EXPECT_EQ(w.test.system.GetFrame(&w.window), frame);
    // Restore leaves minimized first (and maximized with it), without
    // moving the window back.
    w.test.system.Maximize(&w.window);
    const MRectT<int> maximized = w.test.system.GetFrame(&w.window);
    w.test.system.Minimize(&w.window);
    w.test.system.Restore(&w.window);
    EXPECT_FALSE(w.test.system.IsMinimized(&w.window));
    EXPECT_FALSE(w.test.system.IsMaximized(&w.window));
    // Restoring from minimized clears both states but keeps the maximized frame.
    EXPECT_EQ(w.test.system.GetFrame(&w.window), maximized);
}

// A control's place on the screen follows its window's frame, wherever the
// pointer is; the pointer's screen position is the display's.
TEST(OffscreenSystemSlots, AControlsScreenPositionIsItsWindowsFramePlusItsOrigin)
{
    // Three pointer positions are tried: at the screen origin, inside the window, and far away.
    // The control's screen position must stay at the frame's corner plus its origin in all three,
    // while the reported mouse position follows the pointer.
    OffscreenSystemWindow w;
    const MRectT<int> frame = w.test.system.GetFrame(&w.window);
    for (const MVector2DT<int> pointer : {MVector2DT<int>{0, 0}, MVector2DT<int>{frame.x1 + 7, frame.y1 + 9},
                                          MVector2DT<int>{500, 300}}) {
        w.test.system.GetDisplay().SetPointer(pointer.x, pointer.y);
        EXPECT_EQ(w.filled->GetScreenMousePosition(), pointer);
        EXPECT_EQ(w.filled->GetScreenPosition(),
                  (MVector2DT<int>{frame.x1, frame.y1} + w.filled->GetOrigin()))
            << pointer.x << "," << pointer.y;
        EXPECT_EQ(w.window.GetScreenPosition(), (MVector2DT<int>{frame.x1, frame.y1}));
    }
}
