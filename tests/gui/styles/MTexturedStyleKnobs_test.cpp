/*
 * Tests knob and tracker geometry and painting in MTexturedStyleKnobs by feeding small
 * solid-colour images to elements and checking the rectangles, sizes, values and pixels that come
 * back. SetKnobImage gives each element a one-layer image, and KnobTwoThirdsStyle changes only the
 * vertical zoom, so a test can show where ScaleY is applied. Painting tests draw onto tiny MBitmap
 * canvases and read single pixels or a whole row. TrackerColumns turns one row into a string so
 * that a selector run can be compared in a single assertion.
 */
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/styles/MTexturedStyleKnobs.h"
#include "gui/styles/MTexturedStylePainting.h"
#include "tests/gui/styles/StyleTestSupport.h"

namespace {

using namespace MTexturedStyleDefinition;
namespace Knobs = MTexturedStyleKnobs;

constexpr double kKnobTestPi = 3.14159265358979323846;

// A style whose vertical zoom is two thirds, exactly.
class KnobTwoThirdsStyle : public styles_test::FlatStyle {
public:
    // Integer division truncates, so a 60-pixel height becomes 40; values not divisible by three
    // lose their fraction.
    int32_t ScaleY(int32_t value) override { return value * 2 / 3; }
};

// Gives the element's normal state one layer of the size and colour.
void SetKnobImage(Element& element, MVector2DT<int> size, MColor color = MColor(255, 0, 0, 255))
{
    StateImage& normal = element.states[kNormal];
    normal.defined = true;
    // Clearing first means a second call replaces the image rather than stacking a new layer on
    // the old one.
    normal.layers.clear();
    normal.layers.push_back(std::make_unique<ImageLayer>());
    normal.layers.back()->bitmap.SetSize(size);
    // A zero width or height leaves an empty bitmap unfilled; the tracker's "pointer without an
    // image" case relies on this.
    if (size.x > 0 && size.y > 0)
        normal.layers.back()->bitmap.Fill(color);
    // Copy makes painted pixels overwrite the black canvas, so the tests can compare exact
    // colours.
    normal.shape.op = MColorOp::Copy;
}

TEST(TexturedKnobGeometry, PointerTurnsWithTheValue)
{
    styles_test::FlatStyle style;
    KnobElement knob;
    knob.baseAngle = kKnobTestPi / 4;
    knob.selectorRatio = 0.5;
    knob.enablePointer = 1;
    SetKnobImage(knob.image, {40, 40});
    SetKnobImage(knob.selector, {4, 4});
    struct Case {
        double value;
        int32_t dx, dy; // pointer centre from the knob's centre
    };
    // In these cases the pointer sits about 10 pixels from the centre, which is the 0.5 ratio of
    // the 20-pixel radius: lower left at 0, straight up at 0.5 and lower right at 1. For 0, 10 x
    // cos 45 degrees gives 7.07, which becomes 7.
    const Case cases[] = {{0.5, 0, -10}, {0.0, -7, 7}, {1.0, 7, 7}, {0.25, -9, -3}};
    for (const Case& c : cases) {
        const Knobs::KnobLayout layout = Knobs::ComputeKnobLayout(knob, style, {40, 40}, c.value);
        EXPECT_EQ(layout.square, (MRectT<int>{0, 0, 39, 39}));
        EXPECT_EQ(layout.fitted, (MVector2DT<int>{40, 40}));
        // The 40-pixel square runs over columns and rows 0..39, so its centre is 19.
        const int32_t centre = 19;
        // The pointer rectangle takes the 4-pixel width of the selector image, so x1 + 2 is its
        // centre.
        EXPECT_EQ(layout.pointer.x2 + 1 - layout.pointer.x1, 4);
        EXPECT_EQ(layout.pointer.x1 + 2 - centre, c.dx) << c.value;
        EXPECT_EQ(layout.pointer.y1 + 2 - centre, c.dy) << c.value;
    }
}

TEST(TexturedKnobGeometry, ImageFitValueButtonAndClientRect)
{
    // 30 x 60 in a 40-pixel square (60 zoomed by two thirds) keeps its proportions.
    KnobTwoThirdsStyle zoomed;
    KnobElement tall;
    SetKnobImage(tall.image, {30, 60});
    // The 40-pixel square is centred in the 50-pixel width, leaving 5 columns on each side, and
    // the 30 x 60 image shrinks to 20 x 40.
    const Knobs::KnobLayout fitted = Knobs::ComputeKnobLayout(tall, zoomed, {50, 40}, 0.0);
    EXPECT_EQ(fitted.square, (MRectT<int>{5, 0, 44, 39}));
    EXPECT_EQ(fitted.fitted, (MVector2DT<int>{20, 40}));
    EXPECT_EQ(fitted.image, (MRectT<int>{5, -1, 44, 38})); // centred on row 19 from its top
    // Neither enableValueButton nor enablePointer is set here, so both rectangles stay empty.
    EXPECT_TRUE(fitted.valueButton.IsEmpty());
    EXPECT_TRUE(fitted.pointer.IsEmpty());

    // With a value button the square moves to the left and the button fills the rest.
    styles_test::FlatStyle style;
    KnobElement knob;
    knob.enableValueButton = 1;
    knob.valueButtonOffsetX = 2;
    knob.valueButtonOffsetY = 1;
    SetKnobImage(knob.image, {20, 20});
    SetKnobImage(knob.valueButton, {30, 10});
    const Knobs::KnobLayout layout = Knobs::ComputeKnobLayout(knob, style, {60, 24}, 0.0);
    // The 20 x 20 image is centred in the 24-pixel height: (24 - 20) / 2 = 2.
    EXPECT_EQ(layout.square, (MRectT<int>{0, 2, 19, 21}));
    // The button starts at the square's right edge 19 plus offsetX 2, runs to the control's last
    // column 59, and is 10 rows high like its image.
    EXPECT_EQ(layout.valueButton, (MRectT<int>{21, 7, 59, 16}));

    struct Case {
        bool valueButton;
        MVector2DT<int> size, borders;
        MRectT<int> client;
        MVector2DT<int> content, computed;
    };
    // The first two rows show the 20 x 20 image acting as a floor: content of 10 x 4 with borders
    // comes back as 20 x 20, while 30 x 25 content without borders comes back unchanged.
    const Case cases[] = {
        {false, {40, 30}, {2, 3}, {2, 8, 37, 21}, {10, 4}, {20, 20}},
        {false, {40, 30}, {0, 0}, {0, 5, 39, 24}, {30, 25}, {30, 25}},
        {true, {60, 20}, {1, 1}, {20, 1, 58, 18}, {10, 4}, {32, 20}},
    };
    for (const Case& c : cases) {
        // The same knob is reused, so only the button flag changes between cases; the button
        // offsets set above stay in force.
        knob.enableValueButton = c.valueButton;
        EXPECT_EQ(Knobs::GetKnobClientRect(knob, style, c.size, c.borders), c.client) << c.valueButton;
        EXPECT_EQ(Knobs::ComputeKnobSize(knob, style, c.content, c.borders), c.computed) << c.valueButton;
    }
}

TEST(TexturedKnobGeometry, FilmStripKnobPaintsTheValuesFrame)
{
    styles_test::FlatStyle style;
    KnobElement knob;
    knob.enableMultiImage = 1;
    // The 4 x 12 image is a strip of three 4 x 4 frames stacked vertically.
    SetKnobImage(knob.image, {4, 12});
    StateImage& normal = knob.image.states[kNormal];
    // The state's value points at the knob's filmStripValue, which is what picks the frame.
    normal.value = &knob.filmStripValue;
    const MColor frames[3] = {MColor(255, 0, 0, 255), MColor(0, 255, 0, 255), MColor(0, 0, 255, 255)};
    for (int32_t i = 0; i < 3; ++i)
        normal.layers.front()->bitmap.FillRect({0, 4 * i, 3, 4 * i + 3}, frames[i]);
    for (int32_t i = 0; i < 3; ++i) {
        MBitmap target;
        target.SetSize({4, 4});
        target.Fill(MColor(0, 0, 0, 255));
        MDrawerToMBitmap drawer(&target);
        // A value of i / 2 gives 0, 0.5 and 1, which should select frames 0, 1 and 2; pixel (2, 2)
        // lies inside every frame.
        Knobs::PaintKnob(knob, style, drawer, {4, 4}, i / 2.0, MTexturedStylePainting::kPaintEnabled);
        EXPECT_EQ(MColor::FromWord(target.GetRow(2)[2]), frames[i]) << i;
    }
}

TEST(TexturedTrackerGeometry, ValueButtonBordersAndPointer)
{
    struct Case {
        const char* what;
        int32_t width;
        bool flag;
        int32_t border, valueBorder;
        MVector2DT<int> pointerImage;
        uint8_t resizeX, resizeY;
        MRectT<int> valueButton, track;
        MVector2DT<int> pointer;
        int32_t start, end;
    };
    // An inverted rectangle stands for "no value button"; the loop compares only whether the
    // rectangles are empty, so its exact corners do not matter.
    const MRectT<int> none{0, 0, -1, -1};
    const Case cases[] = {
        {"button at 100", 100, true, 0, 0, {0, 0}, 0, 0, {59, 0, 99, 14}, {0, 0, 58, 14}, {0, 0}, 0, 58},
        {"no button at 50", 50, true, 0, 0, {0, 0}, 0, 0, none, {0, 0, 49, 14}, {0, 0}, 0, 49},
        {"no button asked", 100, false, 0, 0, {0, 0}, 0, 0, none, {0, 0, 99, 14}, {0, 0}, 0, 99},
        {"borders", 100, false, 3, 2, {0, 0}, 0, 0, none, {3, 0, 96, 14}, {0, 0}, 5, 94},
        {"pointer", 100, false, 0, 0, {10, 10}, 0, 0, none, {0, 0, 99, 14}, {10, 10}, 5, 94},
        {"resized both ways", 100, false, 0, 0, {10, 10}, 1, 1, none, {0, 0, 99, 14}, {16, 15}, 8, 91},
        {"resized in height", 100, false, 0, 0, {10, 10}, 0, 1, none, {0, 0, 99, 14}, {10, 15}, 5, 94},
        {"taller than the track", 100, false, 0, 0, {10, 30}, 1, 1, none, {0, 0, 99, 14}, {10, 30}, 5, 94},
        {"pointer without an image", 100, false, 0, 0, {0, 0}, 1, 1, none, {0, 0, 99, 14}, {0, 0}, 0, 99},
    };
    for (const Case& c : cases) {
        TrackerElement tracker;
        tracker.enableValueButton = 1;
        SetKnobImage(tracker.valueButton, {40, 15});
        tracker.borderSize = c.border;
        tracker.valueBorderSize = c.valueBorder;
        // The pointer is enabled by an image width or by resizeY, so the last case has an enabled
        // pointer whose image is empty.
        tracker.enablePointer = c.pointerImage.x > 0 || c.resizeY;
        SetKnobImage(tracker.pointer, c.pointerImage);
        tracker.resizePointerX = c.resizeX;
        tracker.resizePointerY = c.resizeY;
        // The track rectangle is 15 rows high (0..14), which the resized pointer heights follow.
        const Knobs::TrackerGeometry geometry = Knobs::ComputeTrackerGeometry(tracker, c.flag, {0, 0, c.width - 1, 14});
        EXPECT_EQ(geometry.valueButton.IsEmpty(), c.valueButton.IsEmpty()) << c.what;
        if (!c.valueButton.IsEmpty()) {
            EXPECT_EQ(geometry.valueButton, c.valueButton) << c.what;
        }
        EXPECT_EQ(geometry.rect, c.track) << c.what;
        EXPECT_EQ(geometry.pointer, c.pointer) << c.what;
        EXPECT_EQ(geometry.start, c.start) << c.what;
        EXPECT_EQ(geometry.end, c.end) << c.what;
    }
}

TEST(TexturedTrackerGeometry, PositionToValue)
{
    TrackerElement tracker;
    tracker.borderSize = 5;
    struct Case {
        int32_t x;
        double value;
    };
    // With a border of 5 on a width of 100 the range is 5..94, and the value is (x - 5) / 89.
    // Positions outside the range extrapolate below 0 or above 1 instead of being clamped.
    const Case cases[] = {{5, 0.0}, {94, 1.0}, {50, 45.0 / 89}, {0, -5.0 / 89}, {99, 94.0 / 89}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Knobs::TrackerPositionToValue(tracker, false, {100, 10}, c.x), c.value) << c.x;

    // Borders that take the whole length: still finite, below 0 before and above 1 after.
    for (int32_t border : {50, 70}) {
        tracker.borderSize = border;
        const double before = Knobs::TrackerPositionToValue(tracker, false, {100, 10}, 0);
        const double after = Knobs::TrackerPositionToValue(tracker, false, {100, 10}, 99);
        EXPECT_TRUE(std::isfinite(before) && std::isfinite(after)) << border;
        EXPECT_LT(before, 0.0) << border;
        EXPECT_GT(after, 1.0) << border;
    }
}

// Which of the track's columns the selector covers (green) on a 24 x 4 canvas.
std::string TrackerColumns(const TrackerElement& tracker, double first, double second, int32_t valueObjects)
{
    MBitmap target;
    target.SetSize({24, 4});
    target.Fill(MColor(0, 0, 0, 255));
    MDrawerToMBitmap drawer(&target);
    // Each column of row 1 becomes one letter: s for green (selector), i for red (track image), p
    // for blue (pointer) and . for the untouched black canvas.
    Knobs::PaintTracker(tracker, drawer, false, {0, 0, 23, 3}, 1, first, second, valueObjects);
    std::string columns;
    for (int32_t x = 0; x < 24; ++x) {
        const MColor pixel = MColor::FromWord(target.GetRow(1)[x]);
        columns += pixel.green > 128 ? 's' : pixel.red > 128 ? 'i' : pixel.blue > 128 ? 'p' : '.';
    }
    return columns;
}

TEST(TexturedTrackerPainting, SelectorRunsBetweenTheValues)
{
    TrackerElement tracker;
    tracker.borderSize = 2;
    SetKnobImage(tracker.image, {1, 1}, MColor(255, 0, 0, 255));
    SetKnobImage(tracker.selector, {1, 1}, MColor(0, 255, 0, 255));
    // Track 2..21; a value v lies at 2 + trunc(18 v).
    EXPECT_EQ(TrackerColumns(tracker, Knobs::kNoValue, 0.5, 1), "..ssssssssssiiiiiiiiii.."); // one value
    EXPECT_EQ(TrackerColumns(tracker, 0.0, 0.25, 0), "..sssssiiiiiiiiiiiiiii..");         // progress at 0.25
    // With two values the selector covers 11..20 (2 + 18 x 1.0 = 20), and the image shows on
    // either side of it.
    EXPECT_EQ(TrackerColumns(tracker, 0.5, 1.0, 2), "..iiiiiiiiissssssssssi..");          // two values
    // With no values and no value objects the selector fills the whole track.
    EXPECT_EQ(TrackerColumns(tracker, Knobs::kNoValue, Knobs::kNoValue, 0), "..ssssssssssssssssssss..");

    // With a pointer it sits at the value, over the track.
    tracker.enablePointer = 1;
    tracker.resizePointerY = 1;
    SetKnobImage(tracker.pointer, {3, 4}, MColor(0, 0, 255, 255));
    // The pointer narrows the range by 1 at each end: 3..20, the value at 3 + trunc(16 x 0.5) = 11.
    EXPECT_EQ(TrackerColumns(tracker, Knobs::kNoValue, 0.5, 1), "..sssssssspppiiiiiiiii..");
}

}  // namespace
