// The bar meter's segments read from a recording drawer (counts, rows,
// gradients, shades, the split of a range at its threshold), the empty and
// inverted scale, the text button's notification, and one painted bar
// against a PNG golden.

#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "gui/controls/MBarMeter.h"
#include "gui/controls/MButton.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/support/gui/GoldenImages.h"

namespace {

using basic_test::ControlsWindow;

// Every fill the bar makes, in order.
class BarRecorder : public MDrawer {
public:
    // One recorded fill. A plain fill stores its colour in both `first` and `second` with
    // direction -1, so the tests can read `first` whichever kind of fill it was.
    struct Fill {
        MRectT<int> rect;
        MColor first, second; // second: the gradient's end colour
        int32_t direction;    // -1: a plain fill
    };
    // Style colour 1 answers grey and every other id answers red (200, 0, 0). The range tests tell
    // which style colour a segment used by counting these two colours.
    MColor GetColor(int32_t id) override { return id == 1 ? MColor(100, 100, 100, 255) : MColor(200, 0, 0, 255); }
    void FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op) override
    {
        // Checked on every call, so any fill that does not alpha-blend fails the test that made
        // it.
        EXPECT_EQ(op, MColorOp::Alphablend);
        fills.push_back({rect, color, color, -1});
    }
    void FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second, int32_t direction,
                               MColorOp op) override
    {
        EXPECT_EQ(op, MColorOp::Alphablend);
        fills.push_back({rect, first, second, direction});
    }
    std::vector<Fill> fills;
};

struct BarFixture {
    ControlsWindow w;
    MBarMeter* bar;
    BarRecorder recorder;
    // The control is sized as the client size plus the style's frame on each side, so the client
    // rectangle comes out at `clientSize`. The segment size is set before `Show`, which does the
    // layout.
    explicit BarFixture(MVector2DT<int> clientSize, int32_t segmentSize = 3)
    {
        const int32_t frame = w.test.style.frame;
        bar = w.Place(new MBarMeter(&w.window, "bar", false, false, 0, 0, 0), {10, 10},
                      {clientSize.x + 2 * frame, clientSize.y + 2 * frame});
        bar->segmentSize = segmentSize;
        w.Show();
    }
    // The client rectangle's origin, so that expectations read from 0.
    MVector2DT<int> Offset() const { return {bar->GetClientRect().x1, bar->GetClientRect().y1}; }
    // Clears the recorder first, so the result holds only this call's fills. It is a reference to
    // the recorder's own vector, which the next call overwrites; tests that keep a result copy it.
    std::vector<BarRecorder::Fill>& Range(MColor colour, double from, double to)
    {
        recorder.fills.clear();
        bar->PaintRange(recorder, colour, from, to);
        return recorder.fills;
    }
};

// Differs from both recorder colours, so its fills are never counted as style colours.
const MColor kBarRed(200, 100, 0, 255);

TEST(BarMeterSegments, CountsAndEndsOfVerticalAndHorizontalBars)
{
    struct Case {
        const char* what;
        MVector2DT<int> size;
        int32_t segmentSize;
        double from, to;
        size_t fills;
        MRectT<int> first; // relative to the client rectangle
    };
    // With 100 rows and segment size 3, n = 33 gives segments 0..33. In the horizontal part, 0.5 ×
    // 33 = 16.5 rounds up to 17, so segments 17..33 are drawn (17 fills), and the first starts at
    // 17 × 3 = 51 and is 2 columns wide. With size 2 over 21 pixels there are 11 one-pixel
    // segments. A 40 by 40 bar takes the vertical layout, with rows spanning the whole width
    // 0..39.
    const Case cases[] = {
        // n = 33: 34 segments, the top one starting one row above the top.
        {"full vertical scale", {10, 100}, 3, 0.0, 1.0, 34, {0, -1, 9, 0}},
        {"from = to draws one segment", {10, 100}, 3, 0.5, 0.5, 1, {0, 47, 9, 48}},
        {"to at the minimum draws nothing", {10, 100}, 3, 0.0, 0.0, 0, {}},
        {"from above to draws nothing", {10, 100}, 3, 0.6, 0.5, 0, {}},
        {"from above the maximum draws nothing", {10, 100}, 3, 1.5, 2.0, 0, {}},
        {"ends outside the scale are clamped", {10, 100}, 3, -5.0, 5.0, 34, {0, -1, 9, 0}},
        {"40 by 40 is vertical", {40, 40}, 3, 0.0, 1.0, 14, {0, -1, 39, 0}},
        {"horizontal fills to the right", {100, 10}, 3, 0.0, 1.0, 34, {0, 0, 1, 9}},
        {"horizontal part: 16.5 rounds up", {100, 10}, 3, 0.5, 1.0, 17, {51, 0, 52, 9}},
        {"segment size 2, vertical rows", {10, 21}, 2, 0.0, 1.0, 11, {0, 0, 9, 0}},
        {"segment size 2, horizontal columns", {21, 10}, 2, 0.0, 1.0, 11, {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        // A fresh window and bar for each case, so nothing carries over between cases.
        BarFixture f(c.size, c.segmentSize);
        const std::vector<BarRecorder::Fill>& fills = f.Range(kBarRed, c.from, c.to);
        ASSERT_EQ(fills.size(), c.fills) << c.what;
        if (fills.empty())
            continue;
        const MVector2DT<int> o = f.Offset();
        const MRectT<int> r = fills[0].rect;
        // The first fill is moved into client coordinates, so the expected rectangles do not
        // depend on the frame width or the bar's position.
        EXPECT_EQ((MRectT<int>{r.x1 - o.x, r.y1 - o.y, r.x2 - o.x, r.y2 - o.y}), c.first) << c.what;
    }
}

TEST(BarMeterSegments, SizeFourRowsVerticallyGradientsHorizontally)
{
    BarFixture vertical({10, 41}, 4);
    // Ends just above the minimum, so only the bottom segment is drawn. With size 4 that segment
    // is three one-row fills.
    const std::vector<BarRecorder::Fill> rows = vertical.Range(kBarRed, 0.0, 0.0 + 1e-3);
    // One segment at the bottom: shade, colour, shade, each one row.
    ASSERT_EQ(rows.size(), 3u);
    const MColor shade = MBarMeter::ShadeOf(kBarRed);
    const int32_t bottom = vertical.bar->GetClientRect().y2;
    const MColor expected[3] = {shade, kBarRed, shade};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].direction, -1);
        // Rectangles are inclusive (y1 == y2 is one row): the segment's rows are y2 - 2, y2 - 1
        // and y2 of the client rectangle.
        EXPECT_EQ(rows[i].rect.y1, bottom - 2 + i);
        EXPECT_EQ(rows[i].rect.y2, bottom - 2 + i);
        EXPECT_EQ(rows[i].first, expected[i]);
    }
    BarFixture horizontal({41, 10}, 4);
    // 41 columns with segment size 4 give 11 segments. Horizontally each segment is a single
    // gradient from the colour to its shade, not three rows.
    const std::vector<BarRecorder::Fill> columns = horizontal.Range(kBarRed, 0.0, 1.0);
    ASSERT_EQ(columns.size(), 11u);
    for (const BarRecorder::Fill& fill : columns) {
        EXPECT_EQ(fill.direction, 1);
        // An inclusive span of 2 is three columns, one less than the segment size.
        EXPECT_EQ(fill.rect.x2 - fill.rect.x1, 2) << "a gradient segment - 1 wide";
        EXPECT_EQ(fill.first, kBarRed);
        EXPECT_EQ(fill.second, shade);
    }
}

TEST(BarMeterSegments, ShadesOfBrightAndDarkColours)
{
    struct Case {
        MColor colour, shade;
    };
    // Alpha passes through unchanged in every case. The brighter colours get darker and the darker
    // ones lighter; black becomes (32, 32, 32) rather than staying black.
    const Case cases[] = {
        {{0, 0, 0, 77}, {32, 32, 32, 77}},
        {{200, 100, 0, 255}, {168, 84, 0, 255}},
        {{100, 50, 0, 9}, {132, 66, 0, 9}},
        {{128, 255, 64, 255}, {111, 223, 55, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MBarMeter::ShadeOf(c.colour), c.shade)
            << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
}

TEST(BarMeterRanges, TwoColoursSplitAtTheThreshold)
{
    struct Case {
        double to;
        size_t colourA, colourB; // segments in each colour
    };
    // A 10 by 31 bar: n = 10, so 0.2 is segment 2, 0.5 segment 5, 0.8 segment 8.
    const Case cases[] = {{0.8, 4, 4}, {0.4, 3, 0}, {0.5, 4, 0}};
    for (const Case& c : cases) {
        BarFixture f({10, 31});
        MBarMeter::Range2Colors range;
        range.colour1 = MColor(0, 0, 255, 255);
        range.fromSource.own = 0.2;
        double level = c.to;
        // The range's end is bound to `level` and read when the bar paints; the check at the end
        // of the loop shows it was copied into `range.to`.
        range.toSource.Bind(&level);
        f.bar->ranges.Add(&range);
        f.bar->Paint(&f.recorder);
        size_t a = 0, b = 0, dim = 0;
        for (const BarRecorder::Fill& fill : f.recorder.fills) {
            a += fill.first == range.colour1;
            b += fill.first == MColor(200, 0, 0, 255); // style colour 2
            // (255 + 1) × 32 >> 8 = 32: the alpha of the dim segments. The blue and red fills have
            // alpha 255, so they are not counted here.
            dim += fill.first.alpha == ((255 + 1) * 32 >> 8);
        }
        // n = 10 gives 11 segments, all drawn dim before any range colour.
        EXPECT_EQ(dim, 11u) << "the whole scale dim first";
        EXPECT_EQ(a, c.colourA) << c.to;
        EXPECT_EQ(b, c.colourB) << c.to;
        EXPECT_EQ(range.to, c.to) << "painted from the owner's value of the moment";
    }
}

TEST(BarMeterRanges, ThreeColoursAndDisabledRanges)
{
    BarFixture f({10, 31});
    MBarMeter::Range3Colors three;
    // Left at its defaults apart from the end, so its first colour is style colour 1 (grey) and
    // its last is style colour 2 (red).
    three.toSource.own = 1.0;
    three.colour2 = MColor(0, 255, 0, 255);
    MBarMeter::Range2Colors off;
    off.enabled = false;
    off.toSource.own = 1.0;
    off.colour1 = MColor(1, 2, 3, 255);
    f.bar->ranges.Add(&three);
    f.bar->ranges.Add(&off);
    // Counted by colour: grey, then the explicit green, then red.
    f.bar->Paint(&f.recorder);
    size_t first = 0, second = 0, third = 0;
    for (const BarRecorder::Fill& fill : f.recorder.fills) {
        EXPECT_NE(fill.first, off.colour1) << "a disabled range does not paint";
        first += fill.first == MColor(100, 100, 100, 255);
        second += fill.first == three.colour2;
        third += fill.first == MColor(200, 0, 0, 255);
    }
    // Thresholds 1/3 and 2/3 of n = 10: segments 0..3, 3..7, 7..10.
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(second, 5u);
    EXPECT_EQ(third, 4u);
    // The disabled range's bound end is never read, so `to` keeps its initial value.
    EXPECT_EQ(off.to, 0.0) << "a disabled range does not update";
}

TEST(BarMeterRanges, AnEmptyOrInvertedScaleDrawsOnlyTheDimScale)
{
    struct Case {
        double minimum, maximum;
    };
    // An equal, an inverted, and a zero against negative zero (equal under ==) scale: each leaves
    // no span to place a range on.
    const Case cases[] = {{1.0, 1.0}, {2.0, 1.0}, {0.0, -0.0}};
    for (const Case& c : cases) {
        BarFixture f({10, 31});
        f.bar->minimum = c.minimum;
        f.bar->maximum = c.maximum;
        MBarMeter::Range2Colors range;
        range.fromSource.own = c.minimum;
        range.toSource.own = c.maximum + 5;
        f.bar->ranges.Add(&range);
        f.bar->Paint(&f.recorder);
        // Only the 11 dim segments are drawn, even though the range reaches 5 past the maximum.
        ASSERT_EQ(f.recorder.fills.size(), 11u) << c.minimum << ".." << c.maximum;
        for (const BarRecorder::Fill& fill : f.recorder.fills)
            EXPECT_EQ(fill.first.alpha, 32) << "dim segments only";
        f.recorder.fills.clear();
        // Called directly as well, with an end beyond the maximum: it still draws nothing on such
        // a scale.
        f.bar->PaintRange(f.recorder, kBarRed, c.minimum, c.maximum + 5);
        EXPECT_TRUE(f.recorder.fills.empty());
    }
}

TEST(BarMeterText, AClickOnTheTextNotifies)
{
    ControlsWindow w;
    // Created with the text button. The size leaves room below the bar for the text, which the
    // layout checks below rely on.
    auto* bar = w.Place(new MBarMeter(&w.window, "bar", true, false, 0, 0, 16), {10, 10}, {30, 120});
    ASSERT_NE(bar->textButton, nullptr);
    EXPECT_EQ(bar->textButton->GetId(), MString("text"));
    basic_test::NotifyCounter notes;
    bar->onNotify.AddHandler(&notes, &basic_test::NotifyCounter::Count);
    bar->textButton->SetContent(MContent::FromText("-12"));
    w.Show();
    // At least 16 pixels high, the constructor's last argument.
    EXPECT_GE(bar->textButton->GetCurrentSize().y, 16);
    EXPECT_GT(bar->textButton->GetOrigin().y, bar->GetOrigin().y + 60) << "the text sits below the bar";
    EXPECT_LT(bar->GetOrigin().y + bar->GetClientRect().y2, bar->textButton->GetOrigin().y)
        << "the segments stay above the text";
    w.Click(bar->textButton);
    w.Run();
    // One click on the text button raises the bar's `onNotify` exactly once.
    EXPECT_EQ(notes.count, 1);
}

TEST(BarMeterPainting, MatchesGolden)
{
    ControlsWindow w;
    MBarMeter* bars[2];
    const MVector2DT<int> sizes[2] = {{16, 90}, {120, 14}};
    const int32_t segmentSizes[2] = {3, 4};
    MBarMeter::Range2Colors ranges[2];
    for (int32_t i = 0; i < 2; ++i) {
        // One vertical and one horizontal bar on a -60..0 scale. Each is lit from -60 to -9 and
        // split at -18, so both colours show in the golden.
        bars[i] = w.Place(new MBarMeter(&w.window, MString::FromInteger(i), false, false, 0, 0, 0),
                          i == 0 ? MVector2DT<int>{10, 10} : MVector2DT<int>{40, 10}, sizes[i]);
        bars[i]->segmentSize = segmentSizes[i];
        bars[i]->minimum = -60.0;
        bars[i]->maximum = 0.0;
        ranges[i].fromSource.own = -60.0;
        ranges[i].toSource.own = -9.0;
        ranges[i].threshold = -18.0;
        ranges[i].colour1 = MColor(0, 190, 60, 255);
        bars[i]->ranges.Add(&ranges[i]);
    }
    w.Show();
    MBitmap picture;
    ASSERT_TRUE(w.window.CaptureWindowImage(picture));
    MBitmap crop({170, 110});
    // The inclusive rectangle 0..169 by 0..109 fills the 170 by 110 crop, which covers both bars.
    crop.CopyRect({0, 0, 169, 109}, picture, {0, 0});
    gui_test::ExpectMatchesGolden(crop, "bar_meter", {0, 0});
}

} // namespace
