/*
 * Checks the OpenGL drawer by drawing the same Scene twice: through GLDrawerTest::DrawGL and
 * through the software drawer, both starting from kBackground, then compares the two images
 * channel by channel with a per-case tolerance. Compare counts the pixels beyond the tolerance,
 * and Keep writes both images of a failing pair as PNGs into the temporary folder. Further tests
 * cover frame-buffer texture sizes, the row order and alpha of screenshots, operations that must
 * draw the same pixels as another form of them, and a golden image. The texture sizing mode is
 * process-wide state, so each test sets MOpenGLTexture::SetAnySizeTextures before it draws.
 */
#include "graphics/opengl/MDrawerOpenGL.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MTextLayout.h"
#include "tests/graphics/FakeFont.h"
#include "tests/graphics/RasterTestSupport.h"
#include "tests/graphics/opengl/OpenGLTestSupport.h"

namespace {

using Scene = std::function<void(MDrawer&)>;

// Both drawers start from this colour, so a pixel that a scene leaves alone compares equal; it is
// opaque.
const MColor kBackground(235, 228, 210, 255);

// Each draw makes its own drawer, so nothing carries from one scene to the next except the
// process-wide texture settings and the textures attached to shared bitmaps.
class GLDrawerTest : public GLTest::ContextTest {
protected:
    // The scene drawn in one frame (through the frame buffer when asked),
    // read back after the frame.
    MBitmap DrawGL(const Scene& scene, bool framebuffer = true, MVector2DT<int> size = {kWidth, kHeight})
    {
        MDrawerOpenGL drawer;
        // Without a frame buffer the frame is drawn straight into the window's buffer;
        // ScreenShotsRunTopToBottomWithOpaqueAlpha runs both paths.
        if (framebuffer) {
            EXPECT_TRUE(drawer.CreateFramebuffer(size));
        }
        drawer.BeginFrame(size);
        // Rectangles are inclusive of both corners, so {0, 0, size.x - 1, size.y - 1} covers all
        // size.x by size.y pixels. Copy replaces what the buffer held instead of blending with it.
        drawer.FillRectangle({0, 0, size.x - 1, size.y - 1}, kBackground, MColorOp::Copy);
        scene(drawer);
        drawer.EndFrame();
        MBitmap shot;
        // The read back comes after EndFrame, so it sees the finished frame.
        drawer.GetScreenShot(shot);
        // Releasing the frame buffer before returning leaves none behind for the next draw.
        drawer.DeleteFramebuffer();
        return shot;
    }
    static MBitmap DrawSoftware(const Scene& scene, MVector2DT<int> size = {kWidth, kHeight})
    {
        // The target is filled with the background directly, matching the Copy fill that DrawGL
        // makes first.
        MBitmap target(size);
        target.Fill(kBackground);
        MDrawerToMBitmap drawer(&target);
        scene(drawer);
        return target;
    }
};

// The largest difference of one colour channel between the two images, and
// the number of pixels where it exceeds the tolerance.
struct Difference {
    int32_t largest = 0;
    int32_t beyond = 0;
};

// Walks only a's size, so callers check that the sizes are equal first. Alpha is not compared. For
// example, p = (10, 20, 30) and q = (13, 20, 25) give most = 5, which counts one pixel as beyond a
// tolerance of 3.
Difference Compare(const MBitmap& a, const MBitmap& b, int32_t tolerance)
{
    Difference d;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const MColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            const int32_t most = std::max({std::abs(p.red - q.red), std::abs(p.green - q.green),
                                           std::abs(p.blue - q.blue)});
            d.largest = std::max(d.largest, most);
            d.beyond += most > tolerance ? 1 : 0;
        }
    return d;
}

// Written to the temporary folder when a comparison fails.
std::string Keep(const MBitmap& image, const std::string& name)
{
    // The path is returned so that the failure message can name the file.
    const std::string path = (std::filesystem::temp_directory_path() / (name + ".png")).string();
    RasterTest::WriteFileBytes(path, RasterTest::EncodePNG(image));
    return path;
}

// At 7 by 5 the sprite has no power-of-two side, so in power-of-two mode it needs an 8 by 8
// texture. Column 0 is opaque, and the other columns get alpha 120 + 20y. For example, pixel (2,
// 1) is (90, 165, 150, 140).
MBitmap Sprite()
{
    MBitmap sprite({7, 5});
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            sprite.SetPixel(x, y, MColor(uint8_t(30 + 30 * x), uint8_t(200 - 35 * y), uint8_t(90 + 20 * (x ^ y)),
                                         uint8_t(x == 0 ? 255 : 120 + 20 * y)));
    return sprite;
}

// At 9 by 6 the mask has no power-of-two side. Coverage grows by 31 per column and by 2 per row,
// so (1, 0) is 31 and (4, 2) is 128.
void FillRamp(MAlphaMask& mask)
{
    mask.SetSize({9, 6});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
            mask.GetRow(y)[x] = uint8_t(x * 31 + y * 2);
}

TEST_F(GLDrawerTest, IntegralEdgedScenesMatchTheSoftwareDrawer)
{
    MBitmap sprite = Sprite();
    MAlphaMask ramp;
    FillRamp(ramp);
    FontTest::FakeFont font(5, 9, 7);
    struct Case {
        const char* name;
        Scene scene;
        int32_t tolerance = 3;
        // Tiling needs a texture that holds the bitmap edge to edge: in
        // powers of two it is resampled and no longer the software's copy.
        bool tiles = false;
    };
    // The default tolerance is 3; only the gradients case raises it.
    const Case cases[] = {
        {"fills",
         [](MDrawer& d) {
             d.FillRectangle({3, 4, 40, 30}, MColor(200, 30, 40, 255), MColorOp::Alphablend);
             d.FillRectangle({20, 10, 70, 50}, MColor(20, 90, 220, 128), MColorOp::Alphablend);
             d.FillRectangle({50, 2, 90, 20}, MColor(10, 200, 10, 77), MColorOp::Copy);
             d.FillRectangle({60, 30, 94, 60}, MColor(60, 60, 60, 160), MColorOp::Add);
             d.FillRectangle({5, 40, 30, 62}, MColor(255, 255, 255, 255), MColorOp::Invert);
             // With x1 == x2 and y1 == y2 the rectangle is a single pixel; this one and the next
             // sit at opposite corners of the frame.
             d.FillRectangle({0, 0, 0, 0}, MColor(0, 0, 0, 255), MColorOp::Alphablend);
             d.FillRectangle({95, 63, 95, 63}, MColor(0, 0, 0, 255), MColorOp::Alphablend);
         }},
        {"modulate",
         [](MDrawer& d) { d.FillRectangle({10, 10, 80, 50}, MColor(128, 255, 64, 255), MColorOp::Modulate); }},
        {"clip",
         [](MDrawer& d) {
             d.SetClipRect({10, 12, 50, 40});
             d.FillRectangle({0, 0, 95, 63}, MColor(30, 30, 160, 255), MColorOp::Alphablend);
             d.SetClipRect({60, 40, 50, 50});  // inverted: nothing
             d.FillRectangle({0, 0, 95, 63}, MColor(160, 30, 30, 255), MColorOp::Alphablend);
         }},
        {"blits",
         [&](MDrawer& d) {
             d.BitBlt({4, 4, 40, 40}, sprite, {0, 0}, 255, MColorOp::Alphablend);
             // The destination is only 3 pixels wide, and the source starts at (2, 1) with an
             // alpha of 180.
             d.BitBlt({20, 4, 22, 40}, sprite, {2, 1}, 180, MColorOp::Alphablend);
             // This rectangle starts left of the frame, so both drawers have to clip its first
             // three columns.
             d.BitBlt({-3, 50, 40, 60}, sprite, {0, 0}, 255, MColorOp::Alphablend);
             d.BitBlt({50, 10, 90, 60}, sprite, {0, 0}, 255, MColorOp::Add);
         }},
        {"patterns",
         [&](MDrawer& d) {
             // The source rectangle {0, 0, 6, 4} is the whole sprite, inclusive; the next call
             // repeats only the inner part {2, 1, 5, 3}.
             d.PatBlt({30, 20, 90, 58}, sprite, {0, 0, 6, 4}, 200, MColorOp::Alphablend);
             d.PatBlt({5, 5, 60, 40}, sprite, {2, 1, 5, 3}, 255, MColorOp::Alphablend);
         },
         3, true},
        {"masks",
         [&](MDrawer& d) {
             d.AlphaMask({4, 4, 90, 60}, ramp, {0, 0}, MColor(20, 40, 200, 255), MColorOp::Alphablend);
             // The mask is read from (3, 2) onward into a rectangle 5 pixels wide.
             d.AlphaMask({30, 20, 34, 60}, ramp, {3, 2}, MColor(200, 40, 20, 150), MColorOp::Alphablend);
         }},
        {"text",
         [&](MDrawer& d) {
             // The newline splits the text into two lines, each centred on its own.
             d.AlignedTextOut(font, {2, 2, 93, 61}, "Kestrune aligns\ntracks", kTextAlignCenter,
                              MColor(10, 10, 60, 255), MColorOp::Alphablend);
             d.AlignedTextOut(font, {2, 30, 93, 61}, "right", kTextAlignRight | kTextBottom,
                              MColor(200, 10, 60, 180), MColorOp::Alphablend);
         }},
        {"gradients",
         [](MDrawer& d) {
             d.FillRectangleGradient({2, 2, 92, 28}, MColor(255, 0, 0, 255), MColor(0, 0, 255, 255), 1,
                                     MColorOp::Alphablend);
             d.FillRectangleGradient({2, 32, 92, 61}, MColor(0, 0, 0, 255), MColor(255, 255, 255, 255), 2,
                                     MColorOp::Alphablend);
         },
         // The software ramp puts the end colours on the first and last pixel
         // centres, OpenGL on the outer edges: about two steps of the ramp.
         7},
    };
    // Any-size mode runs first, then power-of-two mode.
    for (const bool anySize : {true, false})
        for (const Case& c : cases) {
            if (c.tiles && !anySize)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (anySize ? "" : ", power-of-two textures"));
            MOpenGLTexture::SetAnySizeTextures(anySize);
            // DrawGL is run before DrawSoftware. Marking the sprite lets the check below tell
            // whether the OpenGL drawer loaded it, because loading a texture clears the flag.
            sprite.SetModified(true);
            const MBitmap gl = DrawGL(c.scene), software = DrawSoftware(c.scene);
            ASSERT_EQ(gl.GetSize(), software.GetSize());
            if (!sprite.IsModified()) {  // the scene drew the sprite through its texture
                const auto* texture = static_cast<const MOpenGLTexture*>(sprite.GetAttachedTexture());
                ASSERT_NE(texture, nullptr);
                // In power-of-two mode each side rounds up, so 7 becomes 8 and 5 becomes 8.
                EXPECT_EQ(texture->GetTextureSize(), anySize ? MVector2DT<int>(7, 5) : MVector2DT<int>(8, 8));
            }
            const Difference d = Compare(gl, software, c.tolerance);
            // Both images are written out only when some pixel exceeds the tolerance.
            if (d.beyond > 0)
                ADD_FAILURE() << d.beyond << " pixels differ by more than " << c.tolerance << " (largest " << d.largest
                              << "); OpenGL: "
                              << Keep(gl, std::string("gl-") + c.name) << ", software: "
                              << Keep(software, std::string("software-") + c.name);
        }
}

TEST_F(GLDrawerTest, FrameTextureSizes)
{
    struct Case {
        bool anySize;
        MVector2DT<int> frame;
        MVector2DT<int> texture;
    };
    // In power-of-two mode each side rounds up: 100 by 30 becomes 128 by 64, 65 by 129 becomes 128
    // by 256, and the small 10 by 3 frame still gets 64 by 64.
    const Case cases[] = {
        {true, {100, 30}, {100, 30}},
        {false, {100, 30}, {128, 64}},
        {false, {10, 3}, {64, 64}},
        {false, {65, 129}, {128, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.x << "x" << c.frame.y << (c.anySize ? " any size" : " powers"));
        MOpenGLTexture::SetAnySizeTextures(c.anySize);
        // The context is given the size of the frame, so the screenshot can be compared against
        // it.
        ASSERT_TRUE(fContext->SetSize(c.frame.x, c.frame.y));
        MDrawerOpenGL drawer;
        ASSERT_TRUE(drawer.CreateFramebuffer(c.frame));
        drawer.BeginFrame(c.frame);
        EXPECT_FALSE(drawer.IsFramebufferMissing());
        EXPECT_EQ(drawer.GetFrameTextureSize(), c.texture);
        EXPECT_EQ(drawer.GetWidth(), c.frame.x);
        EXPECT_EQ(drawer.GetHeight(), c.frame.y);
        EXPECT_EQ(drawer.GetClipRect(), MRectT<int>(0, 0, c.frame.x - 1, c.frame.y - 1));
        // The whole frame reaches the window, corner to corner.
        drawer.FillRectangle({0, 0, c.frame.x - 1, c.frame.y - 1}, MColor(10, 20, 30, 255), MColorOp::Copy);
        // A single red pixel in the far corner. Together with its left neighbour staying dark, it
        // shows that the frame maps onto the window without a shift.
        drawer.FillRectangle({c.frame.x - 1, c.frame.y - 1, c.frame.x - 1, c.frame.y - 1}, MColor(250, 0, 0, 255),
                             MColorOp::Copy);
        drawer.EndFrame();
        MBitmap shot;
        drawer.GetScreenShot(shot);
        ASSERT_EQ(shot.GetSize(), c.frame);
        EXPECT_EQ(shot.GetPixel(0, 0), MColor(10, 20, 30, 255));
        EXPECT_EQ(shot.GetPixel(c.frame.x - 1, c.frame.y - 1), MColor(250, 0, 0, 255));
        EXPECT_EQ(shot.GetPixel(c.frame.x - 2, c.frame.y - 1), MColor(10, 20, 30, 255));
        drawer.DeleteFramebuffer();
    }
    // A frame of another size reallocates the texture, an empty frame keeps
    // the frame buffer; without one the frame is drawn straight into the
    // window's buffer.
    MOpenGLTexture::SetAnySizeTextures(true);
    MDrawerOpenGL drawer;
    ASSERT_TRUE(drawer.CreateFramebuffer({40, 20}));
    // The frame is smaller than the frame buffer made above; in any-size mode the texture is
    // reallocated to match the frame exactly.
    drawer.BeginFrame({30, 20});
    EXPECT_EQ(drawer.GetFrameTextureSize(), MVector2DT<int>(30, 20));
    drawer.EndFrame();
    drawer.BeginFrame({0, 0});
    EXPECT_FALSE(drawer.IsFramebufferMissing());
    drawer.EndFrame();
    drawer.BeginFrame({30, 20});
    EXPECT_FALSE(drawer.IsFramebufferMissing());
    // The frame buffer's name is nonzero, so a real object is still bound after the empty frame.
    EXPECT_NE(drawer.GetFramebuffer(), 0u);
    drawer.EndFrame();
    drawer.DeleteFramebuffer();
    // After DeleteFramebuffer the drawer reports the frame buffer as missing instead of recreating
    // one.
    drawer.BeginFrame({30, 20});
    EXPECT_TRUE(drawer.IsFramebufferMissing());
    drawer.EndFrame();
}

TEST_F(GLDrawerTest, ScreenShotsRunTopToBottomWithOpaqueAlpha)
{
    // Marks the top-left corner, the bottom-right corner and one pixel near the top, so a vertical
    // flip or a one-pixel shift in the read back would show.
    const Scene corners = [](MDrawer& d) {
        d.FillRectangle({0, 0, 9, 4}, MColor(255, 0, 0, 255), MColorOp::Copy);
        d.FillRectangle({kWidth - 10, kHeight - 5, kWidth - 1, kHeight - 1}, MColor(0, 0, 255, 40), MColorOp::Copy);
        // Only green above the background is checked for this pixel, not an exact value.
        d.SetPixel({20, 1}, MColor(0, 255, 0, 255));
    };
    for (const bool framebuffer : {true, false}) {
        SCOPED_TRACE(framebuffer ? "frame buffer" : "window buffer");
        const MBitmap shot = DrawGL(corners, framebuffer);
        ASSERT_EQ(shot.GetSize(), MVector2DT<int>(kWidth, kHeight));
        EXPECT_EQ(shot.GetPixel(0, 0), MColor(255, 0, 0, 255));
        EXPECT_EQ(shot.GetPixel(9, 4), MColor(255, 0, 0, 255));
        EXPECT_EQ(shot.GetPixel(10, 4), kBackground);
        EXPECT_EQ(shot.GetPixel(9, 5), kBackground);
        EXPECT_EQ(shot.GetPixel(kWidth - 1, kHeight - 1), MColor(0, 0, 255, 255));  // alpha made opaque
        EXPECT_EQ(shot.GetPixel(kWidth - 11, kHeight - 1), kBackground);
        EXPECT_GT(shot.GetPixel(20, 1).green, kBackground.green);
        // Row kHeight - 2 mirrors row 1; it stays background only if the rows come back top to
        // bottom.
        EXPECT_EQ(shot.GetPixel(20, kHeight - 2), kBackground);
    }
}

// Operations that must draw what another form of them draws.
TEST_F(GLDrawerTest, EquivalentForms)
{
    const MColor ink(30, 60, 160, 255);
    // This pen blends and is 1 pixel wide.
    const MDrawColor pen{ink, MColorOp::Alphablend, 1};
    struct Case {
        const char* name;
        Scene scene;
        Scene same;
    };
    const Case cases[] = {
        {"round rectangle of radius 0",
         [&](MDrawer& d) { d.RoundRectangle({10, 10, 50, 40}, 0, ink, MColorOp::Alphablend); },
         [&](MDrawer& d) { d.Rectangle({10, 10, 50, 40}, ink, MColorOp::Alphablend); }},
        {"filled round rectangle of radius 0",
         [&](MDrawer& d) { d.FillRoundRectangle({10, 10, 50, 40}, 0, ink, MColorOp::Alphablend); },
         [&](MDrawer& d) { d.FillRectangle({10, 10, 50, 40}, ink, MColorOp::Alphablend); }},
        {"circle of radius 0",
         [&](MDrawer& d) { d.Circle({30, 30}, 0, ink, MColorOp::Alphablend); },
         [&](MDrawer& d) { d.SetPixel({30, 30}, ink); }},
        {"filled circle of radius 0",
         [&](MDrawer& d) { d.FillCircle({30, 30}, 0, ink, MColorOp::Add); },
         [&](MDrawer& d) { d.SetPixel({30, 30}, ink); }},
        {"two points of a strip",
         [&](MDrawer& d) {
             d.LineTo({5, 7}, pen);
             d.LineTo({60, 41}, pen);
             d.EndLineTo();
         },
         [&](MDrawer& d) { d.Line({5, 7}, {60, 41}, pen); }},
        {"real strip and real segment",
         [&](MDrawer& d) {
             d.LineToF({5.5, 7.25}, pen);
             d.LineToF({60.0, 41.5}, pen);
             d.EndLineTo();
         },
         [&](MDrawer& d) { d.LineF({5.5, 7.25}, {60.0, 41.5}, pen); }},
        {"thin real polyline",
         [&](MDrawer& d) {
             MPointListF points;
             points.Add({5.0, 7.0});
             points.Add({30.0, 20.0});
             points.Add({60.0, 9.0});
             // The offset {2, 3} shifts every point, so (5, 7), (30, 20) and (60, 9) become the
             // (7, 10), (32, 23) and (62, 12) of the other form.
             d.PolyLineF(points, pen, {2, 3});
         },
         [&](MDrawer& d) {
             d.LineToF({7.0, 10.0}, pen);
             d.LineToF({32.0, 23.0}, pen);
             d.LineToF({62.0, 12.0}, pen);
             d.EndLineTo();
         }},
        {"inverted gradient rectangle",
         [&](MDrawer& d) { d.FillRectangleGradient({50, 10, 10, 40}, ink, ink, 1, MColorOp::Alphablend); },
         [](MDrawer&) {}},
        {"mask outside the clip",
         [&](MDrawer& d) {
             MAlphaMask mask;
             FillRamp(mask);
             // The mask lies wholly outside the clip, so it must draw nothing.
             d.SetClipRect({0, 0, 20, 20});
             d.AlphaMask({30, 30, 60, 60}, mask, {0, 0}, ink, MColorOp::Alphablend);
         },
         [](MDrawer&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms are drawn by the OpenGL drawer; the software drawer takes no part here.
        const MBitmap a = DrawGL(c.scene), b = DrawGL(c.same);
        EXPECT_EQ(RasterTest::CountDifferences(a, b), 0);
    }
    // And the drawings above are not empty.
    EXPECT_GT(RasterTest::CountDifferences(DrawGL(cases[0].scene), DrawGL([](MDrawer&) {})), 100);
    EXPECT_GT(RasterTest::CountDifferences(DrawGL(cases[4].scene), DrawGL([](MDrawer&) {})), 50);
}

// Every primitive in one scene, compared with the goldens of the Mesa version
// that renders; a version without goldens skips (KESTRUNE_UPDATE_GOLDEN=1
// writes them to tests/graphics/opengl/data/golden/<version>/).
TEST_F(GLDrawerTest, EveryPrimitiveMatchesTheGoldenOfThisMesaVersion)
{
    const MBitmap sprite = Sprite();
    MAlphaMask ramp;
    FillRamp(ramp);
    FontTest::FakeFont font(4, 9, 7);
    const Scene scene = [&](MDrawer& d) {
        const MDrawColor thin{MColor(20, 20, 20, 255), MColorOp::Alphablend, 1};
        const MDrawColor thick{MColor(200, 40, 40, 220), MColorOp::Alphablend, 3};
        d.Rectangle({1, 1, 20, 14}, MColor(0, 0, 0, 255), MColorOp::Alphablend);
        d.RoundRectangle({23, 1, 44, 14}, 4, MColor(0, 80, 0, 255), MColorOp::Alphablend);
        d.FillRoundRectangle({47, 1, 68, 14}, 5, MColor(0, 0, 160, 200), MColorOp::Alphablend);
        d.Circle({78, 8}, 6, MColor(120, 0, 120, 255), MColorOp::Alphablend);
        d.FillCircle({90, 8}, 4, MColor(200, 120, 0, 255), MColorOp::Alphablend);
        d.FillTriangle({2, 30}, {18, 17}, {22, 32}, MColor(0, 120, 120, 255), MColorOp::Alphablend);
        d.Line({25, 17}, {45, 30}, thin);
        d.LineF({25.5, 30.0}, {45.0, 17.5}, thin);
        MPointList corners;
        corners.Add({48, 18});
        corners.Add({60, 17});
        corners.Add({66, 30});
        corners.Add({50, 31});
        d.FillPolygon(corners, MColor(90, 90, 200, 255), MColorOp::Alphablend, {0, 0});
        d.PolyLine(corners, thin, {22, 0});
        MPointListF wave;
        for (int32_t i = 0; i < 12; ++i)
            wave.Add({2.0 + i * 4, 44.0 + 6 * std::sin(i * 0.8)});
        d.PolyLineF(wave, thick, {0, 0});
        // The offset {48, 0} moves the horizontal polyline to the right of the plain one.
        d.PaintHorizontalPolyLine(wave, thick, {48, 0});
        MPointListF lower;
        for (int32_t i = 0; i < 12; ++i)
            lower.Add({2.0 + i * 4, 62.0});
        d.PaintHorizontalGraph(wave, 62, MColor(0, 160, 0, 90), MColorOp::Alphablend, {0, 8});
        // Lower is a flat line at y = 62, the same level as the base of the graph beside it.
        d.PaintHorizontalIntervalGraph(wave, lower, MColor(160, 0, 0, 90), MColorOp::Alphablend, {48, 8});
        d.StretchBlt({72, 18, 94, 34}, sprite, {1, 1, 5, 3}, 255, MColorOp::Alphablend);
        d.StretchBltH({72, 36, 94, 41}, sprite, {0, 0, 6, 4}, 255, MColorOp::Alphablend);
        d.StretchBltV({72, 43, 80, 62}, sprite, {0, 0, 6, 4}, 255, MColorOp::Alphablend);
        d.AlphaMask({82, 43, 94, 50}, ramp, {0, 0}, MColor(0, 0, 0, 255), MColorOp::Subtract);
        d.AlignedTextOut(font, {82, 52, 94, 62}, "Ke", kTextAlignLeft, MColor(0, 0, 90, 255), MColorOp::Alphablend);
    };
    const MBitmap shot = DrawGL(scene);
    const std::string name = GLTest::GoldenFolder() + "/every_primitive";
    const char* update = std::getenv("KESTRUNE_UPDATE_GOLDEN");
    // The test is skipped only when the golden file is missing and the variable is not exactly
    // "1".
    if (!std::filesystem::exists(RasterTest::GoldenPath(name)) && !(update && std::string(update) == "1")) {
        GTEST_SKIP() << "no goldens for " << GLTest::GoldenFolder()
                     << "; KESTRUNE_UPDATE_GOLDEN=1 makes them from this renderer (check them by eye first)";
    }
    RasterTest::ExpectMatchesGolden(shot, name);
}

}  // namespace
