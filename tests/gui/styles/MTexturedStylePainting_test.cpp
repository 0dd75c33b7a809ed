/*
 * Tests the per-element painting helpers of MTexturedStylePainting. It checks state and alpha
 * selection from paint-state bits, layer choice by minimum layout size, film-strip frame picking,
 * gradient partner colours, shape descriptors, pixel output and the control inversion rules.
 * AddPaintingLayer builds solid layers on a StateImage. PaintingCanvas gives an 8 x 8 black target
 * with a drawer bound to it, and PaintingNear allows for the small colour loss of stretched
 * drawing. Most tests are tables of cases, and each failure message names its case.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MBitmapLayout.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MControl.h"
#include "gui/styles/MTexturedStylePainting.h"

namespace {

using namespace MTexturedStyleDefinition;
namespace Painting = MTexturedStylePainting;

MTexturedStyleDefinition::ImageLayer& AddPaintingLayer(StateImage& state, int32_t width, int32_t height,
                                                       MColor color = MColor(255, 0, 0, 255))
{
    // Layers are appended, not replaced, so repeated calls build a list in document order; the
    // state is also marked defined, and the layer is returned so the caller can set its layout.
    state.layers.push_back(std::make_unique<ImageLayer>());
    ImageLayer& layer = *state.layers.back();
    layer.bitmap.SetSize({width, height});
    if (width > 0 && height > 0)
        layer.bitmap.Fill(color);
    state.defined = true;
    return layer;
}

MColor PaintingPixel(const MBitmap& bitmap, int32_t x, int32_t y)
{
    return MColor::FromWord(bitmap.GetRow(y)[x]);
}

// The drawer's stretching loses a little in each channel.
::testing::AssertionResult PaintingNear(const MColor& actual, const MColor& expected)
{
    // A tolerance of 4 per channel, alpha included, absorbs the rounding of stretched bitmaps.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
    if (near(actual.red, expected.red) && near(actual.green, expected.green) && near(actual.blue, expected.blue) &&
        near(actual.alpha, expected.alpha))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << std::hex << actual.ToWord() << " is not near "
                                         << expected.ToWord();
}

// Short names for the paint-state bits keep the case table readable; kOn is the enabled bit.
constexpr uint8_t kOn = Painting::kPaintEnabled, kFoc = Painting::kPaintFocused, kHl = Painting::kPaintHighlighted,
                  kClk = Painting::kPaintClicked;

TEST(TexturedElementPainting, StateAndAlphaFollowThePaintState)
{
    struct Case {
        const char* what;
        std::initializer_list<int32_t> defined; // besides "normal"
        uint8_t paintState;
        int32_t state;
        int32_t alpha; // index into the alphas
    };
    // Without kOn the disabled image is used if it is defined and normal is used otherwise, even
    // when highlight and click bits are set. When enabled, the image falls back through the
    // defined states, for example clicked-highlighted to clicked, or clicked to focused or
    // highlighted. The alpha index always follows the paint state, whichever image was found.
    const Case cases[] = {
        {"disabled defined", {kDisabled}, 0, kDisabled, kDisabled},
        {"disabled missing", {}, kHl | kClk, kNormal, kDisabled},
        {"clicked and highlighted", {kClicked, kClickedHighlighted}, kOn | kClk | kHl, kClickedHighlighted,
         kClickedHighlighted},
        {"clicked, no clickedhl", {kClicked}, kOn | kClk | kHl, kClicked, kClickedHighlighted},
        {"clicked falls to focused", {kFocused}, kOn | kClk | kFoc, kFocused, kClicked},
        {"focusedhl missing", {kFocused}, kOn | kFoc | kHl, kFocused, kFocusedHighlighted},
        {"focusedhl defined", {kFocused, kFocusedHighlighted}, kOn | kFoc | kHl, kFocusedHighlighted,
         kFocusedHighlighted},
        {"clicked falls to hl", {kHighlighted}, kOn | kClk | kHl, kHighlighted, kClickedHighlighted},
        {"hl missing", {}, kOn | kHl, kNormal, kHighlighted},
        {"plain", {kHighlighted, kFocused}, kOn, kNormal, kNormal},
    };
    for (const Case& c : cases) {
        Element element;
        for (int32_t i = 0; i < kStateCount; ++i)
            element.alphas[i] = uint8_t(10 * (i + 1));
        element.states[kNormal].defined = true;
        for (int32_t index : c.defined)
            element.states[index].defined = true;
        EXPECT_EQ(&Painting::SelectStateImage(element, c.paintState), &element.states[c.state]) << c.what;
        EXPECT_EQ(Painting::GetStateAlpha(element, c.paintState), 10 * (c.alpha + 1)) << c.what;
    }
}

TEST(TexturedElementPainting, FirstLayerThatFitsInDocumentOrder)
{
    StateImage state;
    AddPaintingLayer(state, 4, 4).layout = {.minw = 100, .minh = 20};
    AddPaintingLayer(state, 4, 4).layout = {.minw = 20, .minh = 20};
    struct Case {
        int32_t width, height, layer; // -1: none
    };
    // Layer 0 needs 100 x 20 and layer 1 needs 20 x 20. At 100 x 20 both fit and the earlier one
    // wins. A minimum that is met exactly counts as fitting, and 60 x 19 fails both layers on
    // height.
    const Case cases[] = {{60, 20, 1}, {10, 20, -1}, {100, 20, 0}, {150, 40, 0}, {60, 19, -1}, {20, 20, 1}};
    for (const Case& c : cases) {
        const ImageLayer* expected = c.layer < 0 ? nullptr : state.layers[size_t(c.layer)].get();
        EXPECT_EQ(Painting::ChooseLayer(state, c.width, c.height), expected) << c.width << " x " << c.height;
    }
}

TEST(TexturedElementPainting, FilmStripFrames)
{
    struct Case {
        int32_t width, height;
        double value;
        MRectT<int> frame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frames are square at the bitmap's width, so 320 / 32 gives 10 frames, and value x 9 rounds
    // half up to the frame index. NaN and out-of-range values go to the first or last frame. A
    // bitmap shorter than one frame, or 0 wide, is returned whole.
    const Case cases[] = {
        {32, 320, 0.0, {0, 0, 31, 31}},
        {32, 320, 1.0, {0, 288, 31, 319}},
        {32, 320, 0.5, {0, 160, 31, 191}},  // p = 4.5 rounds up
        {32, 320, 0.44, {0, 128, 31, 159}}, // p = 3.96
        {32, 320, 0.4, {0, 128, 31, 159}},  // p = 3.6 rounds up
        {32, 320, 0.38, {0, 96, 31, 127}},  // p = 3.42 rounds down
        {32, 320, 7.0, {0, 288, 31, 319}},  // clamped to the last frame
        {32, 320, -3.0, {0, 0, 31, 31}},    // clamped to the first
        {32, 320, nan, {0, 0, 31, 31}},
        {32, 335, 1.0, {0, 288, 31, 319}},  // a partial frame at the end is not a frame
        {32, 16, 1.0, {0, 0, 31, 15}},      // shorter than one frame: the whole bitmap
        {0, 320, 1.0, {0, 0, -1, 319}},     // 0 wide: the whole (empty) bitmap
        {32, 32, 1.0, {0, 0, 31, 31}},      // one frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(Painting::FilmStripFrame(c.width, c.height, c.value), c.frame)
            << c.width << " x " << c.height << " at " << c.value;
}

TEST(TexturedElementPainting, GradientPartners)
{
    struct Case {
        MColor fill;
        int32_t gradient;
        MColor partner;
    };
    // The cases expect the brightest channel to move by the gradient's low byte: dark colours get
    // lighter and light ones darker. That channel is clamped to 0..255, the other channels scale
    // by the same ratio and are truncated, and alpha is kept. For 255, 128, 0 darkened by 16, 255
    // becomes 239 and 128 x 239 / 255 = 119.97 becomes 119. A gradient of zero or less leaves the
    // colour unchanged.
    const Case cases[] = {
        {MColor(0x20, 0x20, 0x20, 255), 16, MColor(0x30, 0x30, 0x30, 255)},
        {MColor(0xE0, 0xE0, 0xE0, 255), 16, MColor(0xD0, 0xD0, 0xD0, 255)},
        {MColor(0xE0, 0xE0, 0xE0, 90), 0x110, MColor(0xD0, 0xD0, 0xD0, 90)}, // low byte only
        {MColor(255, 128, 0, 200), 16, MColor(239, 119, 0, 200)},            // proportions kept
        {MColor(0, 0, 0, 255), 16, MColor(16, 16, 16, 255)},                 // black: all channels k
        {MColor(250, 250, 250, 255), 255, MColor(0, 0, 0, 255)},             // not below 0
        {MColor(100, 50, 10, 255), 200, MColor(255, 127, 25, 255)},          // not above 255
        {MColor(0x20, 0x40, 0x60, 255), 0, MColor(0x20, 0x40, 0x60, 255)},   // no gradient
        {MColor(0x20, 0x40, 0x60, 255), -5, MColor(0x20, 0x40, 0x60, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Painting::GradientPartner(c.fill, c.gradient), c.partner) << c.gradient;
}

TEST(TexturedElementPainting, ShapeDescriptor)
{
    StateImage state;
    ShapeAttributes& shape = state.shape;
    shape.color = MColor(0x20, 0x20, 0x20, 0);
    shape.rectangleColor = MColor(1, 2, 3, 0);
    shape.gradient = 16;
    shape.cornerSize = 5;
    MFrameStyle frame;
    // When the fill and rectangle colours are both transparent there is nothing to draw, and
    // BuildShape returns false.
    EXPECT_FALSE(Painting::BuildShape(state, {0, 0, 9, 9}, 255, frame)) << "both colours transparent";

    shape.color.alpha = 255;
    shape.rectangleColor.alpha = 127;
    shape.rectangleBorderX = 2;
    shape.rectangleBorderY = 1;
    shape.rectangleOffsetX = 3;
    shape.rectangleOffsetY = -1;
    shape.lineWidth = 2;
    shape.gradientType = 4;
    shape.cornerType = 2;
    shape.op = MColorOp::Copy;
    ASSERT_TRUE(Painting::BuildShape(state, {10, 20, 49, 39}, 128, frame));
    // The rectangle is inset by the borders and shifted by the offsets: x1 = 10 + 2 + 3 = 15, x2 =
    // 49 - 2 + 3 = 50, y1 = 20 + 1 - 1 = 20, y2 = 39 - 1 - 1 = 37.
    EXPECT_EQ(frame.rect, (MRectT<int>{15, 20, 50, 37}));
    EXPECT_EQ(frame.fillColor, MColor(0x20, 0x20, 0x20, 128));      // (255 + 1) * 128 >> 8
    // The second fill colour is the gradient partner of 0x20 with gradient 16, with the scaled
    // alpha applied.
    EXPECT_EQ(frame.fillColor2, MColor(0x30, 0x30, 0x30, 128));
    EXPECT_EQ(frame.borderColor, MColor(1, 2, 3, 64));              // (127 + 1) * 128 >> 8
    EXPECT_EQ(frame.cornerSize, 5);
    EXPECT_EQ(frame.borderWidth, 2);
    EXPECT_EQ(frame.gradientKind, 4);
    EXPECT_EQ(frame.shape, 2);
    EXPECT_EQ(frame.fillOp, MColorOp::Copy) << "no layers: the state's op";
    EXPECT_EQ(frame.borderOp, MColorOp::Copy);

    // Copy over an image blends what is translucent.
    AddPaintingLayer(state, 2, 2);
    struct Case {
        uint8_t alpha;
        MColorOp fill, border;
    };
    // Once a layer lies beneath, Copy stays Copy only for an opaque result. At painting alpha 255
    // the opaque fill copies while the 200-alpha border blends; at 128 both blend.
    const Case cases[] = {{255, MColorOp::Copy, MColorOp::Alphablend}, {128, MColorOp::Alphablend, MColorOp::Alphablend}};
    shape.rectangleColor.alpha = 200;
    for (const Case& c : cases) {
        ASSERT_TRUE(Painting::BuildShape(state, {0, 0, 9, 9}, c.alpha, frame));
        EXPECT_EQ(frame.fillOp, c.fill) << int(c.alpha);
        EXPECT_EQ(frame.borderOp, c.border) << int(c.alpha);
    }
    // An Alphablend op on the state is kept for the fill as it is.
    shape.op = MColorOp::Alphablend;
    ASSERT_TRUE(Painting::BuildShape(state, {0, 0, 9, 9}, 255, frame));
    EXPECT_EQ(frame.fillOp, MColorOp::Alphablend);
}

// A strip of four 4 x 4 frames, each its own colour.
const MColor kPaintingFrameColors[4] = {MColor(255, 0, 0, 255), MColor(0, 255, 0, 255), MColor(0, 0, 255, 255),
                                        MColor(255, 255, 0, 255)};

struct PaintingCanvas {
    MBitmap target;
    MDrawerToMBitmap drawer{&target};
    PaintingCanvas()
    {
        target.SetSize({8, 8});
        target.Fill(MColor(0, 0, 0, 255));
    }
};

TEST(TexturedElementPainting, FilmStripFramePixels)
{
    StateImage state;
    // A 4 x 16 layer holds four 4 x 4 frames, which are recoloured one by one below.
    ImageLayer& layer = AddPaintingLayer(state, 4, 16);
    for (int32_t frame = 0; frame < 4; ++frame)
        layer.bitmap.FillRect({0, frame * 4, 3, frame * 4 + 3}, kPaintingFrameColors[frame]);
    state.shape.op = MColorOp::Copy;
    double value = 0.0;
    // The state reads its value through this pointer, so changing the local inside the loop
    // changes the frame that gets painted.
    state.value = &value;
    struct Case {
        double value;
        int32_t frame;
    };
    // With four frames the index is value x 3 rounded: 1/3 gives 1, 0.5 gives 1.5 and rounds up to
    // 2, and 5 is clamped to 3.
    const Case cases[] = {{0.0, 0}, {1.0 / 3, 1}, {0.5, 2}, {1.0, 3}, {5.0, 3}};
    for (const Case& c : cases) {
        PaintingCanvas canvas;
        value = c.value;
        // The final true paints the chosen frame into the rectangle 2..5; the pixel at (1, 1)
        // outside it must stay black.
        Painting::PaintStateImage(state, canvas.drawer, {2, 2, 5, 5}, 255, true);
        EXPECT_EQ(PaintingPixel(canvas.target, 3, 3), kPaintingFrameColors[c.frame]) << c.value;
        EXPECT_EQ(PaintingPixel(canvas.target, 1, 1), MColor(0, 0, 0, 255)) << "outside the rectangle";
    }
    // Without layout the whole strip is stretched: the top quarter is frame 0, the bottom frame 3.
    PaintingCanvas canvas;
    Painting::PaintStateImage(state, canvas.drawer, {0, 0, 7, 7}, 255, false);
    EXPECT_TRUE(PaintingNear(PaintingPixel(canvas.target, 4, 0), kPaintingFrameColors[0]));
    EXPECT_TRUE(PaintingNear(PaintingPixel(canvas.target, 4, 7), kPaintingFrameColors[3]));
}

TEST(TexturedElementPainting, DegenerateStripsPaintOneFrame)
{
    struct Case {
        int32_t width, height;
        bool painted;
    };
    // A 4 x 2 strip is shorter than one frame and so paints whole; a width or height of 0 paints
    // nothing.
    const Case cases[] = {{4, 2, true}, {0, 16, false}, {4, 0, false}};
    for (const Case& c : cases) {
        StateImage state;
        AddPaintingLayer(state, c.width, c.height, MColor(9, 99, 199, 255));
        state.shape.op = MColorOp::Copy;
        double value = 1.0;
        state.value = &value;
        PaintingCanvas canvas;
        Painting::PaintStateImage(state, canvas.drawer, {0, 0, 3, 3}, 255, true);
        const MColor expected = c.painted ? MColor(9, 99, 199, 255) : MColor(0, 0, 0, 255);
        // Pixel (1, 3) lies in the last row of the 0..3 target rectangle.
        EXPECT_TRUE(PaintingNear(PaintingPixel(canvas.target, 1, 3), expected)) << c.width << " x " << c.height;
    }
}

TEST(TexturedElementPainting, ShapeOverImageAndOpacity)
{
    StateImage state;
    AddPaintingLayer(state, 2, 2, MColor(200, 0, 0, 255));
    state.shape.op = MColorOp::Copy;
    state.shape.color = MColor(0, 0, 200, 255);
    state.shape.rectangleColor = MColor(0, 0, 0, 0);
    state.shape.gradient = 0;
    // Borders of 2 inset the shape to 2..5 inside the 0..7 rectangle, so (0, 0) shows only the
    // image and (4, 4) shows the shape.
    state.shape.rectangleBorderX = state.shape.rectangleBorderY = 2;
    PaintingCanvas canvas;
    Painting::PaintStateImage(state, canvas.drawer, {0, 0, 7, 7}, 255, true);
    EXPECT_TRUE(PaintingNear(PaintingPixel(canvas.target, 0, 0), MColor(200, 0, 0, 255))) << "image";
    EXPECT_EQ(PaintingPixel(canvas.target, 4, 4), MColor(0, 0, 200, 255)) << "shape painted over it";

    // The state's alpha and the painting alpha multiply: half-transparent image over black.
    state.shape.color.alpha = 0;
    state.shape.alpha = 127;
    state.shape.op = MColorOp::Alphablend;
    PaintingCanvas faded;
    Painting::PaintStateImage(state, faded.drawer, {0, 0, 7, 7}, 255, true);
    const MColor pixel = PaintingPixel(faded.target, 4, 4);
    EXPECT_NEAR(pixel.red, 100, 4);
    EXPECT_EQ(pixel.blue, 0);
}

TEST(TexturedElementPainting, InversionModes)
{
    struct Case {
        int32_t mode;
        MColor color;
        bool parentInverted, before, after, reported;
    };
    // Mode 0 clears the flag, 1 sets it, and 2 copies the parent's flag and is the only mode that
    // returns true. Mode 3 inverts when any channel of the shape colour is at least 0x80; a fully
    // transparent colour takes the parent's flag instead. Any other mode leaves the flag as it
    // was.
    const Case cases[] = {
        {0, MColor(), false, true, false, false},
        {1, MColor(), false, false, true, false},
        {2, MColor(), true, false, true, true},
        {2, MColor(), false, true, false, true},
        {3, MColor(0x80, 0x80, 0x80, 255), false, false, true, false},
        {3, MColor(0x7F, 0x7F, 0x7F, 255), false, true, false, false},
        {3, MColor(0x10, 0x10, 0x80, 255), false, false, true, false}, // one light channel suffices
        // A state that paints nothing leaves the text on the parent's ground.
        {3, MColor(0xF0, 0xF0, 0xF0, 0), true, false, true, false},
        {3, MColor(0xF0, 0xF0, 0xF0, 0), false, true, false, false},
        {9, MColor(), false, true, true, false},                     // unknown: unchanged
    };
    for (const Case& c : cases) {
        MControl window(nullptr, "window");
        MControl* child = new MControl(&window, "child");
        window.SetFlag(MControlFlag::Inverted, c.parentInverted);
        child->SetFlag(MControlFlag::Inverted, c.before);
        StateImage state;
        state.shape.inversion = c.mode;
        state.shape.color = c.color;
        EXPECT_EQ(Painting::ApplyInversion(state, *child), c.reported) << c.mode;
        EXPECT_EQ(child->HasFlag(MControlFlag::Inverted), c.after) << c.mode;
    }
    // Without a colour, an image is the ground: its alpha-weighted brightest
    // channel decides, the transparent pixels not counting.
    for (const bool light : {true, false}) {
        MControl window(nullptr, "window");
        MControl* child = new MControl(&window, "child");
        // The parent's flag is set opposite to the expected result, so a pass cannot come from
        // copying the parent.
        window.SetFlag(MControlFlag::Inverted, !light);
        StateImage state;
        state.shape.inversion = 3;
        auto layer = std::make_unique<MTexturedStyleDefinition::ImageLayer>();
        layer->bitmap.SetSize({4, 2});
        const uint8_t value = light ? 0xC0 : 0x50;
        layer->bitmap.Fill(MColor(value, value / 2, 0, 255));
        // The single transparent pixel holds the opposite extreme of brightness; if it were
        // counted, the result would flip.
        layer->bitmap.SetPixel(0, 0, MColor(light ? 0 : 255, light ? 0 : 255, light ? 0 : 255, 0));
        state.layers.push_back(std::move(layer));
        EXPECT_FALSE(Painting::ApplyInversion(state, *child));
        EXPECT_EQ(child->HasFlag(MControlFlag::Inverted), light);
        // The fill's brightest channel is the red value, so the brightness should equal it
        // exactly.
        EXPECT_EQ(Painting::LayerBrightness(*state.layers[0]), value);
    }
    // "By the parent" without a parent clears the flag.
    MControl alone(nullptr, "alone");
    alone.SetFlag(MControlFlag::Inverted, true);
    StateImage byParent;
    byParent.shape.inversion = 2;
    // Mode 2 on a control without a parent still reports true, and it clears the flag.
    EXPECT_TRUE(Painting::ApplyInversion(byParent, alone));
    EXPECT_FALSE(alone.HasFlag(MControlFlag::Inverted));
}

}  // namespace
