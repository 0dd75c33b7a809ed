/*
 * Exercises the software drawer MDrawerToMBitmap on MBitmap targets. Coverage includes clipping,
 * fills and blits under each colour operation, one-way stretches and alpha masks, and pen tracking
 * for joined lines. It also covers outline rectangles, the graph helpers that build fill polygons,
 * the style wrapper, gradients, the deferred background underlay, and composite scenes compared
 * with golden images. Most tests fill a target with a known colour, draw, then check pixels or the
 * modified flag against values worked from the kernels' formulas. GuardedBitmap wraps a drawable
 * area in a guard border, so any write outside the clip fails ExpectGuardIntact.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeFont.h"
#include "RasterTestSupport.h"
#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"

namespace {

using RasterTest::DrawingOps;
using RasterTest::GuardedBitmap;

const MColor kWhite(255, 255, 255, 255);

// Clip rectangles are inclusive, so a 100 by 50 target clamps any clip to (0, 0, 99, 49). The
// drawer stores the clip on the target itself.
TEST(SoftwareDrawerClip, SetClipRectCutsToTheTarget)
{
    MBitmap target({100, 50});
    MDrawerToMBitmap drawer(&target);
    drawer.SetClipRect({-10, -10, 1000, 1000});
    EXPECT_EQ(drawer.GetClipRect(), MRectT<int>(0, 0, 99, 49));
    drawer.SetClipRect({5, 6, 7, 8});
    EXPECT_EQ(target.GetClip(), MRectT<int>(5, 6, 7, 8));
    drawer.SetPixel({4, 6}, MColor(1, 2, 3, 4));
    drawer.SetPixel({5, 6}, MColor(1, 2, 3, 4));
    // The pixel left of the clip keeps the value a new bitmap reads back, and no write reaches it.
    EXPECT_EQ(target.GetPixel(4, 6), kWhite);
    EXPECT_EQ(target.GetPixel(5, 6), MColor(1, 2, 3, 4));
    EXPECT_EQ(drawer.GetWidth(), 100);
    EXPECT_EQ(drawer.GetHeight(), 50);
}

TEST(SoftwareDrawerFill, OpaqueAlphablendAndCopyAreExactFills)
{
    // At coordinates are offset by the guard width of 2 from the bitmap. That is why the Copy fill
    // at bitmap (2, 2) below shows at At(0, 0).
    GuardedBitmap target(6, 4, 2, MColor(10, 20, 30, 40).ToWord());
    MDrawerToMBitmap drawer(&target.Bitmap());
    // A fill reaching far past the bitmap is cut to the clip. An opaque Alphablend writes the
    // colour exactly and sets the modified flag.
    drawer.FillRectangle({-5, -5, 100, 100}, MColor(200, 100, 50, 255), MColorOp::Alphablend);
    EXPECT_EQ(MColor::FromWord(target.At(3, 3)), MColor(200, 100, 50, 255));
    EXPECT_TRUE(target.Bitmap().IsModified());
    drawer.FillRectangle({0, 0, 100, 100}, MColor(200, 100, 50, 254), MColorOp::Alphablend);
    EXPECT_EQ(MColor::FromWord(target.At(0, 0)), MColor(199, 99, 49, 255));  // blended, alpha kept
    // Copy writes the colour as it stands, alpha 0 included.
    drawer.FillRectangle({2, 2, 2, 2}, MColor(1, 2, 3, 0), MColorOp::Copy);  // the clip starts at the guard
    EXPECT_EQ(MColor::FromWord(target.At(0, 0)), MColor(1, 2, 3, 0));
    target.ExpectGuardIntact();
}

// Every operation through the drawer: the kernel's formula inside the clip,
// nothing outside it, and the modified flag untouched by the primitives.
TEST(SoftwareDrawerFill, EveryOperationInsideTheClipOnly)
{
    const MColor color(200, 100, 50, 180);
    const MColor start(60, 120, 180, 200);
    MBitmap pattern({3, 2});
    pattern.Fill(MColor(9, 99, 199, 120));
    // DrawingOps comes from the raster test support. SCOPED_TRACE names the operation in any
    // failure.
    for (const MColorOp op : DrawingOps()) {
        SCOPED_TRACE(GetColorOpName(op));
        GuardedBitmap target(7, 5, 2, start.ToWord());
        MDrawerToMBitmap drawer(&target.Bitmap());
        // The x range -3..3 is cut to clip column 0, and the fill runs from clip row 1 down.
        drawer.FillRectangle({-3, 3, 3, 40}, color, op);  // bitmap row 3 is clip row 1
        uint32_t expected = start.ToWord();
        // The expected word comes from running the operation's own row kernel on one copy of the
        // start colour, so each operation is held to its own formula.
        GetRowKernels(op)->fillRun(&expected, 1, color.ToWord());
        EXPECT_EQ(target.At(0, 1), expected);
        // The clip row above the fill must keep the start colour.
        EXPECT_EQ(target.At(0, 0), start.ToWord());
        // These draws cover areas well past the clip and are not checked pixel by pixel. Only the
        // intact guard afterwards shows that nothing escaped the clip.
        drawer.Rectangle({-1, -1, 100, 3}, color, op);
        drawer.PatBlt({-9, -9, 90, 90}, pattern, {0, 0, 2, 1}, 77, op);
        drawer.BitBlt({-9, -9, 90, 90}, pattern, {0, 0}, 77, op);
        drawer.StretchBlt({-9, -9, 90, 90}, pattern, {0, 0, 2, 1}, 77, op);
        target.ExpectGuardIntact();
    }
}

TEST(SoftwareDrawerFill, OperationsOutsideTheRangeDrawNothing)
{
    MBitmap pattern({2, 2});
    pattern.Fill(MColor(1, 2, 3, 4));
    // The values are 0, a negative value, values past 16, and the most negative int32_t. Every
    // primitive below must leave each pixel and the modified flag as they were.
    for (const int32_t value : {0, -1, 17, 255, int32_t(0x80000000)}) {
        const MColorOp op = MColorOp(value);
        MBitmap target({8, 8});
        target.Fill(MColor(5, 6, 7, 8));
        // Clearing the flag makes any write, even one of the same colour, detectable.
        target.SetModified(false);
        MDrawerToMBitmap drawer(&target);
        drawer.FillRectangle({0, 0, 7, 7}, kWhite, op);
        drawer.Rectangle({0, 0, 7, 7}, kWhite, op);
        drawer.FillRectangleGradient({0, 0, 7, 7}, kWhite, kWhite, 1, op);
        drawer.PatBlt({0, 0, 7, 7}, pattern, {0, 0, 1, 1}, 255, op);
        drawer.BitBlt({0, 0, 7, 7}, pattern, {0, 0}, 255, op);
        drawer.StretchBlt({0, 0, 7, 7}, pattern, {0, 0, 1, 1}, 255, op);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(target.GetPixel(x, y), MColor(5, 6, 7, 8)) << value;
        EXPECT_FALSE(target.IsModified());
    }
}

TEST(SoftwareDrawerBlit, CopyIsExactAtAnyOpacityAndAlphablendFollowsItsFormula)
{
    MBitmap source({2, 2});
    source.Fill(MColor(10, 20, 30, 40));
    MBitmap target({4, 4});
    target.Fill(MColor(200, 1, 0, 77));
    target.SetModified(false);
    MDrawerToMBitmap drawer(&target);
    // Alphablend at opacity 0: weight 0, each non-zero channel one lower.
    drawer.BitBlt({0, 0, 3, 3}, source, {0, 0}, 0, MColorOp::Alphablend);
    EXPECT_EQ(target.GetPixel(1, 1), MColor(199, 0, 0, 77));
    // The source is 2 by 2, so pixel (2, 2) lies outside what the blit copies, even though the
    // destination rectangle reaches it.
    EXPECT_EQ(target.GetPixel(2, 2), MColor(200, 1, 0, 77));
    // An Alphablend blit does not set the modified flag. The Copy blit below does.
    EXPECT_FALSE(target.IsModified());
    drawer.BitBlt({0, 0, 3, 3}, source, {0, 0}, 0, MColorOp::Copy);
    EXPECT_EQ(target.GetPixel(1, 1), MColor(10, 20, 30, 40));
    EXPECT_TRUE(target.IsModified());
    // Opacity 100 with source alpha 255: weight 100.
    source.SetAlpha(255);
    // The destination rectangle {0, 0, 0, 0} is the single pixel (0, 0). That pixel holds (10, 20,
    // 30, 40) after the copy, and its alpha 40 survives the blend.
    drawer.BitBlt({0, 0, 0, 0}, source, {0, 0}, 100, MColorOp::Alphablend);
    EXPECT_EQ(target.GetPixel(0, 0), MColor((10 * 100 + 10 * 155) >> 8, (20 * 100 + 20 * 155) >> 8,
                                           (30 * 100 + 30 * 155) >> 8, 40));
}

TEST(SoftwareDrawerBlit, EmptySourcesDrawNothing)
{
    MBitmap target({4, 4});
    target.Fill(MColor(5, 6, 7, 8));
    MDrawerToMBitmap drawer(&target);
    // Default-constructed bitmaps and masks have no pixels. Each primitive given one must leave
    // the target untouched.
    const MBitmap empty;
    drawer.PatBlt({0, 0, 3, 3}, empty, {0, 0, 0, 0}, 255, MColorOp::Copy);
    drawer.StretchBlt({0, 0, 3, 3}, empty, {0, 0, 0, 0}, 255, MColorOp::Copy);
    drawer.StretchBltH({0, 0, 3, 3}, empty, {0, 0, 0, 0}, 255, MColorOp::Copy);
    drawer.StretchBltV({0, 0, 3, 3}, empty, {0, 0, 0, 0}, 255, MColorOp::Copy);
    drawer.AlphaMask({0, 0, 3, 3}, MAlphaMask(), {0, 0}, kWhite, MColorOp::Copy);
    // The lambda is invoked at once to build a freshly filled comparison bitmap.
    EXPECT_EQ(RasterTest::CountDifferences(target, [] {
                  MBitmap untouched({4, 4});
                  untouched.Fill(MColor(5, 6, 7, 8));
                  return untouched;
              }()),
              0);
    // A drawer without a target ignores fills and reports width 0.
    MDrawerToMBitmap noTarget;
    noTarget.FillRectangle({0, 0, 3, 3}, kWhite, MColorOp::Copy);
    EXPECT_EQ(noTarget.GetWidth(), 0);
}

// The one-way stretches and the mask reach their primitives with the
// opacity as the colour's alpha; operation None draws nothing.
TEST(SoftwareDrawerBlit, OneWayStretchesAndMasksDraw)
{
    MBitmap source({2, 2});
    source.Fill(MColor(100, 150, 200, 255));
    MAlphaMask mask;
    mask.SetSize({2, 2});
    mask.Fill(255);
    // A sample at a source pixel: each channel c comes back as ((c * 255) >> 8) * 255 >> 8.
    const MColor sampled(98, 148, 198, 253);
    const struct Case {
        const char* name;
        void (*draw)(MDrawerToMBitmap&, const MBitmap&, const MAlphaMask&, MColorOp);
        MColor atOrigin;
        MColor atFar;  // pixel (3, 3)
    } cases[] = {
        {"StretchBltH", [](MDrawerToMBitmap& d, const MBitmap& s, const MAlphaMask&,
                           MColorOp op) { d.StretchBltH({0, 0, 3, 3}, s, {0, 0, 1, 1}, 255, op); },
         sampled, sampled},
        {"StretchBltV", [](MDrawerToMBitmap& d, const MBitmap& s, const MAlphaMask&,
                           MColorOp op) { d.StretchBltV({0, 0, 3, 3}, s, {0, 0, 1, 1}, 255, op); },
         sampled, sampled},
        {"AlphaMask", [](MDrawerToMBitmap& d, const MBitmap&, const MAlphaMask& m,
                         MColorOp op) { d.AlphaMask({0, 0, 3, 3}, m, {0, 0}, kWhite, op); },
         MColor(255, 255, 255, 255), MColor(5, 6, 7, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MBitmap target({4, 4});
        target.Fill(MColor(5, 6, 7, 8));
        MDrawerToMBitmap drawer(&target);
        // The None draw comes first, so the origin still holds the fill colour when it is checked.
        c.draw(drawer, source, mask, MColorOp::None);
        EXPECT_EQ(target.GetPixel(0, 0), MColor(5, 6, 7, 8));
        c.draw(drawer, source, mask, MColorOp::Copy);
        EXPECT_EQ(target.GetPixel(0, 0), c.atOrigin);
        EXPECT_EQ(target.GetPixel(3, 3), c.atFar);
    }
}

TEST(SoftwareDrawerLines, CountAndPens)
{
    MBitmap target({10, 10});
    // The pen starts at (7, 7) so that the first LineTo visibly moves it.
    target.SetPen({7, 7});
    MDrawerToMBitmap drawer(&target);
    const MDrawColor pen{kWhite, MColorOp::Alphablend, 1};
    const MDrawColor none{kWhite, MColorOp::None, 1};
    drawer.LineTo({1, 2}, pen);  // the first point only places the pen
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(1, 2));
    EXPECT_EQ(drawer.GetLineCount(), 1);
    drawer.LineTo({3, 4}, none);  // draws nothing, keeps the pen, counts
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(1, 2));
    EXPECT_EQ(drawer.GetLineCount(), 2);
    drawer.LineTo({5, 6}, pen);
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(5, 6));
    drawer.LineToF({0.5, 0.25}, none);  // the count is shared: not a first point
    // The float pen stays at (0, 0) because this was not a first point and None draws nothing.
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(0.0, 0.0));
    drawer.EndLineTo();
    EXPECT_EQ(drawer.GetLineCount(), 0);
    drawer.LineToF({0.5, 0.25}, none);  // a first point is placed whatever the operation
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(0.5, 0.25));
    // Line draws between its own endpoints and leaves the pen at (5, 6).
    drawer.Line({0, 0}, {9, 9}, pen);
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(5, 6));
}

TEST(SoftwareDrawerOutline, RectangleCases)
{
    struct Case {
        MRectT<int> rect;
        MColorOp op;
        std::vector<std::pair<int, int>> drawn;
    };
    const Case cases[] = {
        {{10, 10, 20, 10}, MColorOp::Copy, {}},  // row 10 from 10 to 20
        {{10, 10, 20, 12}, MColorOp::Copy, {{10, 11}, {20, 11}}},
        {{3, 3, 3, 6}, MColorOp::Invert, {{3, 3}, {3, 4}, {3, 5}, {3, 6}}},  // once: an inverted column shows
    };
    for (const Case& c : cases) {
        MBitmap target({30, 30});
        target.Fill(MColor(0, 0, 0, 255));
        MDrawerToMBitmap drawer(&target);
        drawer.Rectangle(c.rect, kWhite, c.op);
        std::vector<std::pair<int, int>> drawn;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x)
                if (target.GetPixel(x, y) != MColor(0, 0, 0, 255))
                    drawn.push_back({x, y});
        std::vector<std::pair<int, int>> expected = c.drawn;
        // Copy cases add row 10 from x 10 to 20 and, for the three-row rectangle, row 12 as well.
        if (c.op == MColorOp::Copy) {
            for (int32_t x = 10; x <= 20; ++x) {
                expected.push_back({x, 10});
                if (c.rect.y2 == 12)
                    expected.push_back({x, 12});
            }
        }
        // Sorting row-major matches the order in which the scan above collects drawn pixels.
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(drawn, expected);
    }
    // AddAndOverflow adds the colour modulo 256 and keeps the alpha.
    MBitmap target({3, 3});
    target.Fill(MColor(200, 0, 0, 9));
    // The red channel is 200 + 100 = 300, modulo 256 = 44. Green and blue add 1 and 2, alpha stays
    // 9, and the interior pixel (1, 1) is not drawn.
    MDrawerToMBitmap(&target).Rectangle({0, 0, 2, 2}, MColor(100, 1, 2, 0), MColorOp::AddAndOverflow);
    EXPECT_EQ(target.GetPixel(0, 1), MColor(44, 1, 2, 9));
    EXPECT_EQ(target.GetPixel(1, 1), MColor(200, 0, 0, 9));
}

// A software drawer whose polygon slot logs what it is given.
class PolygonLog : public MDrawerToMBitmap {
public:
    using MDrawerToMBitmap::MDrawerToMBitmap;
    // Records the point count of each FillPolygon call.
    std::vector<int32_t> counts;
    // Holds the points of the latest call.
    std::vector<MVector2DT<double>> last;
    // When set, FillPolygon throws an int so that the drawer's error path runs.
    bool fail = false;
    void FillPolygon(const MPointListF& points, const MColor&, MColorOp, const MVector2DT<int>&) override
    {
        counts.push_back(points.GetCount());
        last.assign(points.begin(), points.end());
        if (fail)
            throw 42;
    }
};

TEST(SoftwareDrawerGraphs, ListsEndAsTheyWere)
{
    MBitmap target({10, 10});
    PolygonLog drawer(&target);
    MPointListF points;
    points.Add({1, 5});
    // MColorOp::Add is used so that any fill would draw, but the polygon slot logs instead of
    // drawing.
    drawer.PaintHorizontalGraph(points, 9, kWhite, MColorOp::Add, {0, 0});
    EXPECT_TRUE(drawer.counts.empty());  // one point draws nothing
    points.Add({4, 2});
    drawer.PaintHorizontalGraph(points, 9, kWhite, MColorOp::Add, {0, 0});
    ASSERT_EQ(drawer.counts, std::vector<int32_t>{4});
    // The helper closes the graph down to baseline 9: from the last point's x back to the first
    // point's x.
    EXPECT_EQ(drawer.last[2], MVector2DT<double>(4, 9));
    EXPECT_EQ(drawer.last[3], MVector2DT<double>(1, 9));
    // The caller's list is back to its own two points after the call.
    EXPECT_EQ(points.GetCount(), 2);

    MPointListF lower;
    lower.Add({1, 8});
    lower.Add({2, 8});
    lower.Add({4, 8});
    drawer.PaintHorizontalIntervalGraph(points, lower, kWhite, MColorOp::Add, {0, 0});
    // Two upper points plus three lower points make 5.
    EXPECT_EQ(drawer.counts.back(), 5);
    EXPECT_EQ(drawer.last[2], MVector2DT<double>(4, 8));  // the lower list reversed
    EXPECT_EQ(points.GetCount(), 2);
    // With one list as both bounds, the polygon is the points followed by their reversed copy.
    drawer.PaintHorizontalIntervalGraph(points, points, kWhite, MColorOp::Add, {0, 0});
    EXPECT_EQ(drawer.last, (std::vector<MVector2DT<double>>{{1, 5}, {4, 2}, {4, 2}, {1, 5}}));
    EXPECT_EQ(points.GetCount(), 2);

    // A failing fill is reported and the list still ends as it was.
    drawer.fail = true;
    // Static so the captureless lambda, which converts to a hook function pointer, can still
    // append to it.
    static std::vector<MString> reports;
    const MDebugReportHook previous = SetDebugReportHook([](const MString& text) { reports.push_back(text); });
    drawer.PaintHorizontalGraph(points, 9, kWhite, MColorOp::Add, {0, 0});
    // The previous hook is restored before the assertions, so a failure does not leave this hook
    // installed.
    SetDebugReportHook(previous);
    EXPECT_EQ(points.GetCount(), 2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], MString("SYSTEM EXCEPTION! MDrawerToMBitmap::PaintHorizontalGraph"));
}

TEST(SoftwareDrawerStyle, StyleDrawerOverTheSoftwareDrawer)
{
    MBitmap target({20, 10});
    // Both constructor arguments are null, and the target is attached afterwards through
    // SetTarget.
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, nullptr);
    drawer.SetTarget(&target);
    EXPECT_EQ(drawer.GetWidth(), 20);
    EXPECT_EQ(drawer.GetLineCount(), 0);
    // The view offsets drawing by (5, 5), so the one-pixel rectangle at (0, 0) lands at (5, 5).
    MDrawer view(&drawer, {5, 5});
    view.FillRectangle({0, 0, 0, 0}, MColor(1, 2, 3, 4), MColorOp::Copy);
    EXPECT_EQ(target.GetPixel(5, 5), MColor(1, 2, 3, 4));
}

TEST(SoftwareDrawerGradient, FillRectangleGradientIsTheLinearGradient)
{
    MBitmap target({4, 256});
    MDrawerToMBitmap drawer(&target);
    drawer.FillRectangleGradient({0, 0, 3, 255}, MColor(0, 0, 0, 255), MColor(255, 255, 255, 255), 2,
                                 MColorOp::Copy);
    for (int32_t y = 0; y < 256; ++y) {
        const uint8_t v = uint8_t((255 * y) >> 8);
        // The expectations match (a * (255 - t) + b * t) >> 8 with t = y. Alpha 255 at both ends
        // gives 255 * 255 >> 8 = 254.
        ASSERT_EQ(target.GetPixel(2, y), MColor(v, v, v, 254)) << y;  // t = y
    }
}

// An underlay gives exactly what copying the background first gives,
// whatever is drawn first: a fill that covers it leaves it out, anything
// else (or nothing) gets it. The background and the target differ at every
// pixel, so a copy left out or made too late shows.
TEST(SoftwareDrawerUnderlay, SameAsCopyingTheBackgroundFirst)
{
    using First = void (*)(MDrawerToMBitmap&);
    struct Case {
        const char* what;
        First first;
    };
    // Static constexpr so the captureless lambdas below can use it.
    static constexpr MColor kInk(30, 200, 90, 255);
    const Case cases[] = {
        {"covering Copy fill", [](MDrawerToMBitmap& d) { d.FillRectangle({-3, -3, 40, 40}, kInk, MColorOp::Copy); }},
        {"covering Copy fill, transparent",
         [](MDrawerToMBitmap& d) { d.FillRectangle({2, 1, 13, 9}, MColor(1, 2, 3, 0), MColorOp::Copy); }},
        {"covering opaque Alphablend fill",
         [](MDrawerToMBitmap& d) { d.FillRectangle({2, 1, 13, 9}, kInk, MColorOp::Alphablend); }},
        {"fill one column short", [](MDrawerToMBitmap& d) { d.FillRectangle({3, 1, 13, 9}, kInk, MColorOp::Copy); }},
        {"fill one row short", [](MDrawerToMBitmap& d) { d.FillRectangle({2, 1, 13, 8}, kInk, MColorOp::Copy); }},
        {"covering translucent fill",
         [](MDrawerToMBitmap& d) { d.FillRectangle({0, 0, 20, 20}, MColor(30, 200, 90, 128), MColorOp::Alphablend); }},
        {"covering fill of another operation",
         [](MDrawerToMBitmap& d) { d.FillRectangle({0, 0, 20, 20}, kInk, MColorOp::Add); }},
        {"covering fill of no operation",
         [](MDrawerToMBitmap& d) { d.FillRectangle({0, 0, 20, 20}, kInk, MColorOp::None); }},
        {"covering fill after a narrower clip",
         [](MDrawerToMBitmap& d) {
             d.SetClipRect({4, 3, 9, 6});
             d.FillRectangle({0, 0, 20, 20}, kInk, MColorOp::Copy);
         }},
        {"covering fill after a pixel",
         [](MDrawerToMBitmap& d) {
             d.SetPixel({5, 5}, kInk);
             d.FillRectangle({0, 0, 20, 20}, MColor(9, 9, 9, 255), MColorOp::Copy);
         }},
        {"a pixel", [](MDrawerToMBitmap& d) { d.SetPixel({5, 5}, kInk); }},
        {"a line", [](MDrawerToMBitmap& d) { d.Line({2, 1}, {13, 9}, {kInk, MColorOp::Alphablend, 1}); }},
        {"a joined line",
         [](MDrawerToMBitmap& d) {
             d.LineTo({2, 9}, {kInk, MColorOp::Copy, 1});
             d.LineTo({13, 1}, {kInk, MColorOp::Copy, 1});
             d.EndLineTo();
         }},
        {"a blit of the target itself",
         [](MDrawerToMBitmap& d) { d.BitBlt({2, 1, 7, 5}, *d.GetTarget(), {8, 5}, 255, MColorOp::Copy); }},
        {"text",
         [](MDrawerToMBitmap& d) {
             FontTest::FakeFont font(4, 9, 7);
             d.AlignedTextOut(font, {2, 1, 13, 9}, "Ab", kTextAlignCenter, kInk, MColorOp::Alphablend);
         }},
        {"nothing", [](MDrawerToMBitmap&) {}},
    };
    // Every channel varies with position, and none matches the magenta target fill. A copy made at
    // the wrong place or time therefore changes pixels.
    MBitmap background({24, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            background.SetPixel(x, y, MColor(uint8_t(x * 9), uint8_t(y * 13), uint8_t(x * y), uint8_t(100 + x)));
    const MRectT<int> area{2, 1, 13, 9};
    // Background pixel (5, 4) maps to the area's top-left corner (2, 1).
    const MVector2DT<int> from{5, 4};
    for (const Case& c : cases) {
        MBitmap expected({16, 12}), actual({16, 12});
        expected.Fill(MColor(250, 0, 250, 255));
        actual.Fill(MColor(250, 0, 250, 255));
        {
            MDrawerToMBitmap reference(&expected);
            reference.SetClipRect(area);
            // The reference copies the background under the clip first, then draws the case.
            reference.BitBlt(area, background, from, 255, MColorOp::Copy);
            c.first(reference);
            MDrawerToMBitmap drawer(&actual);
            drawer.SetClipRect(area);
            // The drawer under test defers the copy through SetUnderlay, and FlushUnderlay forces
            // whatever is still pending.
            drawer.SetUnderlay(background, from, area);
            c.first(drawer);
            drawer.FlushUnderlay();
        }
        int32_t differing = 0;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                differing += actual.GetPixel(x, y) != expected.GetPixel(x, y);
        EXPECT_EQ(differing, 0) << c.what;
        // The clip stored on each target must also agree.
        EXPECT_EQ(actual.GetClip(), expected.GetClip()) << c.what;
    }
}

// A pending underlay reaches the target it was set for: when the drawer
// moves to another target, and when the drawer ends.
TEST(SoftwareDrawerUnderlay, PendingUnderlayLandsInItsOwnTarget)
{
    MBitmap background({8, 8});
    background.Fill(MColor(10, 20, 30, 255));
    MBitmap first({8, 8}), second({8, 8});
    first.Fill(MColor(0, 0, 0, 255));
    second.Fill(MColor(0, 0, 0, 255));
    {
        MDrawerToMBitmap drawer(&first);
        drawer.SetUnderlay(background, {0, 0}, {0, 0, 3, 3});
        // Switching targets writes the pending underlay into the first target before the switch.
        drawer.SetTarget(&second);
        EXPECT_EQ(first.GetPixel(3, 3), MColor(10, 20, 30, 255));
        drawer.FillRectangle({0, 0, 7, 7}, MColor(200, 0, 0, 255), MColorOp::Copy);
        EXPECT_EQ(first.GetPixel(3, 3), MColor(10, 20, 30, 255)) << "the fill is the new target's";
        EXPECT_EQ(second.GetPixel(3, 3), MColor(200, 0, 0, 255));
        // This underlay is left pending. It lands in the second target when the drawer goes out of
        // scope.
        drawer.SetUnderlay(background, {0, 0}, {4, 4, 7, 7});
    }
    EXPECT_EQ(second.GetPixel(5, 5), MColor(10, 20, 30, 255)) << "given when the drawer ends";
    EXPECT_EQ(second.GetPixel(3, 3), MColor(200, 0, 0, 255));
}

}  // namespace

namespace {

// Composite scenes through the drawer, against their golden images: a
// regression of any line, outline, text, stretch or mask primitive shows as
// changed pixels.
TEST(SoftwareDrawerGolden, LinesOutlinesAndPolylines)
{
    MBitmap scene({64, 48});
    scene.Fill(MColor(24, 32, 48, 255));
    MDrawerToMBitmap drawer(&scene);
    drawer.RoundRectangle({2, 2, 61, 45}, 9, MColor(240, 200, 80, 255), MColorOp::Alphablend);
    drawer.RoundRectangle({6, 6, 30, 20}, 4, MColor(255, 255, 255, 255), MColorOp::Invert);
    drawer.Rectangle({34, 6, 57, 20}, MColor(90, 200, 255, 160), MColorOp::Alphablend);
    for (int32_t i = 0; i < 8; ++i)
        drawer.Line({8, 40}, {8 + 6 * i, 24 + 2 * i}, MDrawColor{MColor(255, 120, 40, 220), MColorOp::Alphablend});
    drawer.LineF({33.25, 44.5}, {60.75, 23.25}, MDrawColor{MColor(120, 255, 120, 255), MColorOp::Add});
    drawer.LineF({40.5, 24.0}, {41.2, 44.0}, MDrawColor{MColor(200, 200, 255, 255), MColorOp::Alphablend});
    MPointList zigzag;
    for (int32_t i = 0; i < 7; ++i)
        zigzag.Add({36 + 3 * i, i % 2 ? 9 : 17});
    drawer.PolyLine(zigzag, MDrawColor{MColor(255, 255, 255, 255), MColorOp::Difference}, {0, 0});
    MPointListF wave;
    for (int32_t i = 0; i < 12; ++i)
        wave.Add({2.0 + 2.5 * i, 2.0 * std::sin(i * 0.9)});
    // The wave's y values lie within -2..2 and are drawn shifted by the offset (6, 13).
    drawer.PolyLineF(wave, MDrawColor{MColor(255, 80, 200, 200), MColorOp::Alphablend}, {6, 13});
    // The scene is compared with the stored image named raster_lines.
    RasterTest::ExpectMatchesGolden(scene, "raster_lines");
}

TEST(SoftwareDrawerGolden, TextMasksAndStretches)
{
    MBitmap scene({64, 48});
    scene.Fill(MColor(250, 250, 245, 255));
    MDrawerToMBitmap drawer(&scene);
    MBitmap source({3, 3});
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            source.SetPixel(x, y, MColor(uint8_t(60 + 90 * x), uint8_t(40 + 100 * y), 180, uint8_t(255 - 60 * x)));
    drawer.StretchBlt({2, 2, 25, 17}, source, {0, 0, 2, 2}, 255, MColorOp::Alphablend);
    drawer.StretchBltH({28, 2, 61, 9}, source, {0, 0, 2, 2}, 200, MColorOp::Copy);
    drawer.StretchBltV({28, 11, 61, 17}, source, {0, 0, 2, 2}, 255, MColorOp::Darken);
    MAlphaMask ring;
    ring.SetSize({12, 12});
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const double d = std::hypot(x - 5.5, y - 5.5);
            // Coverage is 0 farther than 6 from the centre (5.5, 5.5). Inside, it is 255 times
            // |cos(d / 2)|.
            ring.GetRow(y)[x] = uint8_t(d > 6 ? 0 : 255 * std::fabs(std::cos(d * 0.5)));
        }
    drawer.AlphaMask({2, 20, 13, 31}, ring, {0, 0}, MColor(20, 90, 200, 255), MColorOp::Alphablend);
    // The second mask draw runs after BuildSpans, so the same ring is drawn both before and after
    // its spans are built.
    ring.BuildSpans();
    drawer.AlphaMask({16, 20, 27, 31}, ring, {0, 0}, MColor(200, 30, 30, 200), MColorOp::Modulate);
    FontTest::FakeFont font(4, 9, 7);
    drawer.AlignedTextOut(font, {30, 20, 61, 45}, "Kest rune AA\x01" "B", kTextAlignJustify, MColor(10, 10, 60, 255),
                          MColorOp::Alphablend);
    // Invert over the pale background makes the centred text visible without depending on a text
    // colour.
    drawer.AlignedTextOut(font, {2, 34, 27, 45}, "mid", kTextAlignCenter | kTextVerticalCenter,
                          MColor(255, 255, 255, 255), MColorOp::Invert);
    RasterTest::ExpectMatchesGolden(scene, "raster_text_masks");
}

}  // namespace
