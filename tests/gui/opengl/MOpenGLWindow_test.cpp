/*
 * Checks an OpenGL drawer against the software path on one window of solid controls. The first
 * test paints the window through MDrawerOpenGL by hand and compares the read-back with the
 * system's software screenshot. It begins a frame, marks everything dirty, dispatches the paint
 * and ends the frame, in that order. The second test shows that a reported 4096-pixel texture
 * limit or GPU mode 2 puts the window in full repaints with no frame buffer. In that mode an
 * invalidated control keeps nothing pending, while the window is still marked dirty.
 */
#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/opengl/MOpenGLWindow.h"
#include "tests/graphics/opengl/OpenGLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// A window of nested and side-by-side controls that fits the test context.
struct GLWindow {
    gui_test::TestWindows test;
    // Built after test, as members are built in order, so the test windows exist when the window
    // is made and are destroyed after it.
    MControl window{nullptr, "w"};

    GLWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {0, 40}, {90, 60}, false);
        auto* panel = new FilledControl(&window, "panel", {0, 0, 200, 255});
        PlaceFixed(panel, {4, 4}, {50, 40});
        PlaceFixed(new FilledControl(panel, "inner", {200, 0, 0, 255}), {5, 5}, {20, 20});
        PlaceFixed(new FilledControl(&window, "other", {0, 160, 0, 255}), {60, 10}, {25, 30});
        window.PrepareWindowForDisplay();
    }
};

class OpenGLWindow : public GLTest::ContextTest {
protected:
    void TearDown() override
    {
        // Back to 0, the GL's own limit, even after a failed case, so no later test sees a
        // reported limit.
        MSetReportedTextureLimitForTesting(0);
        GLTest::ContextTest::TearDown();
    }
};

TEST_F(OpenGLWindow, DrawsWhatTheBitmapRendererDraws)
{
    GLWindow w;
    MBitmap cpu;
    // The software reference is taken before the GL drawer is attached.
    ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, cpu));
    MDrawerOpenGL drawer;
    w.test.system.SetWindowDrawer(&w.window, &drawer);
    MUseOpenGLRenderer(&w.window, &drawer);
    drawer.BeginFrame(w.window.GetCurrentSize());
    // Marked all dirty so the dispatch paints every control into the frame begun above.
    w.window.MarkAllDirty();
    w.window.PerformPaintDispatch();
    drawer.EndFrame();
    MBitmap gpu;
    // Read after EndFrame, so the frame is complete.
    drawer.GetScreenShot(gpu);
    // The frame buffer is deleted while the fixture's GL context still exists.
    drawer.DeleteFramebuffer();
    ASSERT_EQ(gpu.GetSize(), cpu.GetSize());
    EXPECT_LE(gui_test::CountDifferingPixels(cpu, gpu, 24), 8) << "of " << cpu.GetWidth() * cpu.GetHeight();
}

TEST_F(OpenGLWindow, SmallTextureLimitsAndBasicAccelerationRepaintWhole)
{
    struct Case {
        const char* what;
        int32_t textureLimit; // 0: the GL's own
        int32_t gpuMode;
        bool fullRepaint;
    };
    const Case cases[] = {
        {"full acceleration", 0, 1, false},
        {"4096-pixel textures", 4096, 1, true},
        {"basic acceleration", 0, 2, true},
    };
    for (const Case& c : cases) {
        // With the GL's own limit, a largest texture of 4096 or less cannot give the frame-buffer
        // case, as the 4096 case shows. So only that case is skipped, for example when
        // fLargestTexture is 4096.
        if (c.textureLimit == 0 && fLargestTexture < 4097 && !c.fullRepaint)
            continue; // this GL cannot show the frame-buffer case
        GLWindow w;
        w.test.windows.SetGPUMode(c.gpuMode);
        // The mode and limit are set before MUseOpenGLRenderer, and the repaint kind is checked
        // right after it.
        MSetReportedTextureLimitForTesting(c.textureLimit);
        MDrawerOpenGL drawer;
        w.test.system.SetWindowDrawer(&w.window, &drawer);
        MUseOpenGLRenderer(&w.window, &drawer);
        EXPECT_EQ(w.window.IsFullRepaint(), c.fullRepaint) << c.what;
        // A frame buffer exists exactly when repaints are partial.
        EXPECT_EQ(drawer.GetFramebuffer() != 0, !c.fullRepaint) << c.what;
        drawer.DeleteFramebuffer();
        // A full-repaint window collects no rectangles: it is repainted whole.
        MControl* inner = w.window.GetChild(0)->GetChild(0);
        inner->Invalidate();
        EXPECT_EQ(inner->GetPaintingInfo().hasPending, !c.fullRepaint) << c.what;
        EXPECT_TRUE(w.window.GetPaintingInfo().hasWindowDirty) << c.what;
    }
}

}  // namespace
