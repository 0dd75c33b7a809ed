// Windows of the headless system painting through their GPU view (EGL) when
// the GPU level is not 0, against the same window painted in software.

#include <gtest/gtest.h>

#include <memory>

#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/opengl/MOpenGLWindowView.h"
#include "tests/graphics/opengl/OpenGLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// The window is made after the level and the maker are set: its view is
// chosen when it is created.
struct GPUViewWindow {
    gui_test::TestWindows test;
    // Made in the constructor once the level and the maker are in place, and released in the
    // destructor before test is torn down.
    std::unique_ptr<MControl> window;

    explicit GPUViewWindow(int32_t level)
    {
        MWindows::SetGPULevel(level);
        test.system.SetGPUViewMaker(&MMakeOpenGLWindowView);
        window = std::make_unique<MControl>(nullptr, "w");
        window->InitAsWindow(nullptr, "", 0, {0, 40}, {90, 60}, false);
        // Three solid colours in two levels of nesting; GetChild(0)->GetChild(0) in the tests
        // below reaches inner.
        auto* panel = new FilledControl(window.get(), "panel", {0, 0, 200, 255});
        PlaceFixed(panel, {4, 4}, {50, 40});
        PlaceFixed(new FilledControl(panel, "inner", {200, 0, 0, 255}), {5, 5}, {20, 20});
        PlaceFixed(new FilledControl(window.get(), "other", {0, 160, 0, 255}), {60, 10}, {25, 30});
        window->PrepareWindowForDisplay();
    }
    ~GPUViewWindow()
    {
        window.reset();
        // SetGPULevel is static, so it is put back to 0 once the window is gone, and windows made
        // by later tests are painted in software.
        MWindows::SetGPULevel(0);
    }
};

// The fixture's context is shared for the length of each test. It is set after the base SetUp and
// cleared before the base TearDown, so the shared pointer never outlives the fixture's context.
class OpenGLWindowView : public GLTest::ContextTest {
protected:
    void SetUp() override
    {
        GLTest::ContextTest::SetUp();
        MSetSharedOpenGLContext(fContext);
    }
    void TearDown() override
    {
        MSetSharedOpenGLContext(nullptr);
        GLTest::ContextTest::TearDown();
    }
};

TEST_F(OpenGLWindowView, GPUPaintingMatchesSoftwarePainting)
{
    // Each window lives in its own block, so the software window and its level are gone before the
    // accelerated one is made; the bitmaps outlive both.
    MBitmap cpu, gpu;
    {
        GPUViewWindow software(0);
        EXPECT_FALSE(software.test.system.HasGPUView(software.window.get()));
        // Level 0 gives no GPU view, so this shot is the software reference.
        ASSERT_TRUE(software.test.system.GetScreenShot(software.window.get(), cpu));
    }
    {
        GPUViewWindow accelerated(1);
        ASSERT_TRUE(accelerated.test.system.HasGPUView(accelerated.window.get()));
        ASSERT_TRUE(accelerated.test.system.GetScreenShot(accelerated.window.get(), gpu));
        // The accelerated paint must raise no display alerts.
        EXPECT_TRUE(accelerated.test.system.GetDisplay().GetAlerts().empty());
    }
    ASSERT_EQ(gpu.GetSize(), cpu.GetSize());
    // Up to 8 pixels may differ beyond the tolerance of 24; the message gives the total pixel
    // count for scale.
    EXPECT_LE(gui_test::CountDifferingPixels(cpu, gpu, 24), 8) << "of " << cpu.GetWidth() * cpu.GetHeight();
}

TEST_F(OpenGLWindowView, AGPUViewRepaintsWhatWasInvalidated)
{
    GPUViewWindow w(2);  // basic acceleration: whole repaints
    ASSERT_TRUE(w.test.system.HasGPUView(w.window.get()));
    EXPECT_TRUE(w.window->IsFullRepaint());
    MBitmap first, second;
    ASSERT_TRUE(w.test.system.GetScreenShot(w.window.get(), first));
    auto* inner = static_cast<FilledControl*>(w.window->GetChild(0)->GetChild(0));
    // The count before the invalidation, so the later check shows that inner was painted again.
    const int32_t paints = inner->paints;
    inner->Invalidate();
    w.test.windows.OnTimer();
    w.test.system.Paint(w.window.get());
    EXPECT_GT(inner->paints, paints);
    ASSERT_TRUE(w.test.system.GetScreenShot(w.window.get(), second));
    // The repaint draws the same solid colours, so the same pixel must read the same before and
    // after.
    EXPECT_EQ(second.GetPixel(20, 20), first.GetPixel(20, 20));
}

}  // namespace
