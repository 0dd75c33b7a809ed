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

// Panels and children of solid colours.
void X11GLFillPanels(MControl* window)
{
    auto* panel = new gui_test::FilledControl(window, "panel", {0, 0, 200, 255});
    gui_test::PlaceFixed(panel, {4, 4}, {50, 40});
    gui_test::PlaceFixed(new gui_test::FilledControl(panel, "inner", {200, 0, 0, 255}), {5, 5}, {20, 20});
    gui_test::PlaceFixed(new gui_test::FilledControl(window, "other", {0, 160, 0, 255}), {60, 10}, {25, 30});
}

// One image that every window draws: its texture is cached on the image
// by whichever window draws it first.
const MBitmap& X11GLSharedPicture()
{
    static const MBitmap picture = [] {
        MBitmap made;
        made.SetSize({32, 24});
        for (int32_t y = 0; y < made.GetHeight(); ++y)
            for (int32_t x = 0; x < made.GetWidth(); ++x)
                made.GetRow(y)[x] = MColor{uint8_t(x * 8), uint8_t(y * 10), uint8_t(x < 16 ? 230 : 40), 255}.ToWord();
        return made;
    }();
    return picture;
}

class X11GLPictureControl : public MControl {
public:
    using MControl::MControl;
    void Paint(MDrawer* drawer) override
    {
        const MBitmap& picture = X11GLSharedPicture();
        drawer->BitBlt({0, 0, picture.GetWidth() - 1, picture.GetHeight() - 1}, picture, {0, 0}, 255,
                       MColorOp::Copy);
    }
};

void X11GLFillPicture(MControl* window)
{
    gui_test::PlaceFixed(new X11GLPictureControl(window, "picture"), {10, 8}, {32, 24});
    gui_test::PlaceFixed(new gui_test::FilledControl(window, "beside", {0, 160, 0, 255}), {50, 10}, {30, 30});
}

// Floating windows on one X11 system, with the GPU level and the maker set
// before they are made (a window's view is chosen then); nothing without a
// display.
struct X11GLWindows {
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    std::unique_ptr<MWindows> windows;
    std::vector<std::unique_ptr<MControl>> opened;

    X11GLWindows(int32_t level, MWindowGPUViewMaker maker)
    {
        if (!system)
            return;
        windows = std::make_unique<MWindows>(system.get(), &style);
        MWindows::SetGPULevel(level);
        system->SetGPUViewMaker(maker);
    }
    ~X11GLWindows()
    {
        opened.clear();
        windows.reset();
        MWindows::SetGPULevel(0);
    }
    MControl* Open(void (*fill)(MControl*), MVector2DT<int> at = {30, 40})
    {
        auto window = std::make_unique<MControl>(nullptr, "w");
        window->InitAsWindow(nullptr, "", 0, at, {kX11GLWidth, kX11GLHeight}, false);
        window->SetFlag(MControlFlag::MoveToScreenCenter, false); // side by side, each fully on screen
        gui_test::PlaceFixed(window.get(), at, {kX11GLWidth, kX11GLHeight});
        fill(window.get());
        window->PrepareWindowForDisplay();
        system->Show(window.get());
        // Until the server has answered and the window is painted.
        for (int round = 0; round < 4; ++round) {
            system->GetDisplay().Sync();
            system->Pump();
        }
        system->GetDisplay().Sync();
        opened.push_back(std::move(window));
        return opened.back().get();
    }
    // Repainted whole (after the map, so a swap lands on a viewable window).
    void Repaint(MControl* window)
    {
        system->Invalidate(window, nullptr);
        system->Paint(window);
        system->GetDisplay().Sync();
    }
    // What the server shows in the window.
    MBitmap Shown(MControl* window)
    {
        std::vector<uint32_t> words;
        MBitmap bitmap;
        if (!system->GetDisplay().Read(system->GetWindowId(window), kX11GLWidth, kX11GLHeight, words))
            return bitmap;
        bitmap.SetSize({kX11GLWidth, kX11GLHeight});
        std::copy(words.begin(), words.end(), reinterpret_cast<uint32_t*>(bitmap.GetPixels()));
        return bitmap;
    }
};

// One window filled so, as the software put shows it (GPU level 0); false
// without a display.
bool X11GLSoftwareShown(void (*fill)(MControl*), MWindowGPUViewMaker maker, MBitmap& shown)
{
    X11GLWindows cpu(0, maker);
    if (!cpu.system)
        return false;
    shown = cpu.Shown(cpu.Open(fill));
    return true;
}

TEST(OpenGLX11WindowView, SwappedFramesShowWhatSoftwarePainting)
{
    MBitmap software, shown, read;
    {
        X11GLWindows cpu(0, &MMakeOpenGLX11WindowView);
        if (!cpu.system)
            GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
        MControl* window = cpu.Open(&X11GLFillPanels);
        EXPECT_FALSE(cpu.system->HasGPUView(window));
        software = cpu.Shown(window);
    }
    {
        X11GLWindows gpu(1, &MMakeOpenGLX11WindowView);
        MControl* window = gpu.Open(&X11GLFillPanels);
        if (!gpu.system->HasGPUView(window))
            GTEST_SKIP() << "EGL gives no window surface on this display: " << MGetOpenGLX11WindowViewFailure();
        gpu.Repaint(window);
        shown = gpu.Shown(window);
        ASSERT_TRUE(gpu.system->GetScreenShot(window, read));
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
    if (!X11GLSoftwareShown(&X11GLFillPanels, &X11GLNoView, software))
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
    X11GLWindows fallback(1, &X11GLNoView);
    MControl* window = fallback.Open(&X11GLFillPanels);
    EXPECT_FALSE(fallback.system->HasGPUView(window));
    EXPECT_EQ(MWindows::GetGPULevel(), 1);
    const MBitmap shown = fallback.Shown(window);
    ASSERT_EQ(shown.GetSize(), MVector2DT<int>(kX11GLWidth, kX11GLHeight));
    EXPECT_EQ(gui_test::CountDifferingPixels(software, shown, 0), 0);
}

// Windows whose contexts did not share objects drew an image from a texture
// name cached by another window's context: wrong or empty pixels in every
// window but the first. Each window, repainted in turn, shows the image as
// software painting does.
TEST(OpenGLX11WindowView, WindowsDrawOneImageFromItsOneTexture)
{
    MBitmap software;
    if (!X11GLSoftwareShown(&X11GLFillPicture, &MMakeOpenGLX11WindowView, software))
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
    ASSERT_EQ(software.GetSize(), MVector2DT<int>(kX11GLWidth, kX11GLHeight));
    X11GLWindows gpu(1, &MMakeOpenGLX11WindowView);
    MControl* first = gpu.Open(&X11GLFillPicture, {30, 40});
    MControl* second = gpu.Open(&X11GLFillPicture, {140, 40});
    MControl* third = gpu.Open(&X11GLFillPicture, {250, 40});
    for (MControl* window : {first, second, third})
        if (!gpu.system->HasGPUView(window))
            GTEST_SKIP() << "EGL gives no window surface on this display: " << MGetOpenGLX11WindowViewFailure();
    const int32_t total = kX11GLWidth * kX11GLHeight;
    for (MControl* window : {second, first, third, second}) {
        gpu.Repaint(window);
        const MBitmap shown = gpu.Shown(window);
        ASSERT_EQ(shown.GetSize(), software.GetSize());
        EXPECT_LE(gui_test::CountDifferingPixels(software, shown, 24), 8) << "of " << total;
    }
}

// The window manager installs the X11 system's OpenGL view maker on the
// system it makes; the GPU level alone then decides.
TEST(OpenGLX11WindowView, WindowManagerInstallsTheMakerOnTheSystemItMakes)
{
    if (!MWindowSystemX11::Create())
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset?)";
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    MWindows windows(nullptr, nullptr);
    windows.Initialize(nullptr, nullptr, &style, nullptr);
    auto* system = dynamic_cast<MWindowSystemX11*>(windows.GetWindowSystem());
    ASSERT_NE(system, nullptr) << "a display opens, so the manager makes the X11 system";
    EXPECT_EQ(system->GetGPUViewMaker(), &MMakeOpenGLX11WindowView);
}

}  // namespace
