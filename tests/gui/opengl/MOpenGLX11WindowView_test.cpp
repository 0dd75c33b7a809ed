// A window of the X11 window system (Xvfb under ./test.sh) painting through
// an EGL window surface on its X11 window when the GPU level is not 0,
// against the same window put in software. Skipped, saying why, without a
// display or when EGL gives no window surface there.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/opengl/MOpenGLWindowView.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/x11/X11Display.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

constexpr int kX11GLWidth = 90;
constexpr int kX11GLHeight = 60;

// One floating window on the X11 system with the GPU level and the maker set
// before it is made (its view is chosen then); nothing without a display.
struct X11GLWindow {
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    std::unique_ptr<MWindows> windows;
    std::unique_ptr<MControl> window;

    X11GLWindow(int32_t level, MWindowGPUViewMaker maker)
    {
        if (!system)
            return;
        windows = std::make_unique<MWindows>(system.get(), &style);
        MWindows::SetGPULevel(level);
        system->SetGPUViewMaker(maker);
        window = std::make_unique<MControl>(nullptr, "w");
        window->InitAsWindow(nullptr, "", 0, {30, 40}, {kX11GLWidth, kX11GLHeight}, false);
        gui_test::PlaceFixed(window.get(), {0, 0}, {kX11GLWidth, kX11GLHeight});
        auto* panel = new gui_test::FilledControl(window.get(), "panel", {0, 0, 200, 255});
        gui_test::PlaceFixed(panel, {4, 4}, {50, 40});
        gui_test::PlaceFixed(new gui_test::FilledControl(panel, "inner", {200, 0, 0, 255}), {5, 5}, {20, 20});
        gui_test::PlaceFixed(new gui_test::FilledControl(window.get(), "other", {0, 160, 0, 255}), {60, 10},
                             {25, 30});
        window->PrepareWindowForDisplay();
        system->Show(window.get());
        // Until the server has answered and the window is painted.
        for (int round = 0; round < 4; ++round) {
            system->GetDisplay().Sync();
            system->Pump();
        }
        system->GetDisplay().Sync();
    }
    ~X11GLWindow()
    {
        window.reset();
        windows.reset();
        MWindows::SetGPULevel(0);
    }
    // What the server shows in the window.
    MBitmap Shown()
    {
        std::vector<uint32_t> words;
        MBitmap bitmap;
        if (!system->GetDisplay().Read(system->GetWindowId(window.get()), kX11GLWidth, kX11GLHeight, words))
            return bitmap;
        bitmap.SetSize({kX11GLWidth, kX11GLHeight});
        std::copy(words.begin(), words.end(), reinterpret_cast<uint32_t*>(bitmap.GetPixels()));
        return bitmap;
    }
};

TEST(OpenGLX11WindowView, SwappedFramesShowWhatSoftwarePainting)
{
    MBitmap software, shown, read;
    {
        X11GLWindow cpu(0, &MMakeOpenGLX11WindowView);
        if (!cpu.system)
            GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
        EXPECT_FALSE(cpu.system->HasGPUView(cpu.window.get()));
        software = cpu.Shown();
    }
    {
        X11GLWindow gpu(1, &MMakeOpenGLX11WindowView);
        if (!gpu.system->HasGPUView(gpu.window.get()))
            GTEST_SKIP() << "EGL gives no window surface on this display: " << MGetOpenGLX11WindowViewFailure();
        // Repainted after the map, so the swap lands on a viewable window.
        gpu.system->Invalidate(gpu.window.get(), nullptr);
        gpu.system->Paint(gpu.window.get());
        gpu.system->GetDisplay().Sync();
        shown = gpu.Shown();
        ASSERT_TRUE(gpu.system->GetScreenShot(gpu.window.get(), read));
        EXPECT_EQ(gpu.system->GetDroppedWindowCount(), 0);
    }
    ASSERT_EQ(software.GetSize(), MVector2DT<int>(kX11GLWidth, kX11GLHeight));
    ASSERT_EQ(shown.GetSize(), software.GetSize());
    ASSERT_EQ(read.GetSize(), software.GetSize());
    const int32_t total = kX11GLWidth * kX11GLHeight;
    EXPECT_LE(gui_test::CountDifferingPixels(software, shown, 24), 8) << "of " << total << " on the screen";
    EXPECT_LE(gui_test::CountDifferingPixels(software, read, 24), 8) << "of " << total << " read back";
}

// A window whose maker gives no view (EGL has no surface there) is put in
// software, shows the same pixels, and leaves the GPU level alone.
std::unique_ptr<MWindowGPUView> X11GLNoView(MControl*) { return nullptr; }

TEST(OpenGLX11WindowView, NoWindowSurfaceFallsBackToTheSoftwarePut)
{
    MBitmap software;
    {
        X11GLWindow cpu(0, &X11GLNoView);
        if (!cpu.system)
            GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
        software = cpu.Shown();
    }
    X11GLWindow fallback(1, &X11GLNoView);
    EXPECT_FALSE(fallback.system->HasGPUView(fallback.window.get()));
    EXPECT_EQ(MWindows::GetGPULevel(), 1);
    const MBitmap shown = fallback.Shown();
    ASSERT_EQ(shown.GetSize(), MVector2DT<int>(kX11GLWidth, kX11GLHeight));
    EXPECT_EQ(gui_test::CountDifferingPixels(software, shown, 0), 0);
}

}  // namespace
