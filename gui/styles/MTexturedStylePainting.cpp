/*
 * For an element and a paint-state bit set, picks which of the seven state images to paint and
 * with what alpha, then draws it. The image is the first layer that fits the rectangle, laid out
 * by its corners and fill modes or as one film-strip frame, with the shape frame painted on top.
 * PaintElement is the entry point: it runs SelectStateImage and GetStateAlpha and passes both
 * results to PaintStateImage. The same state images also decide whether a control's text is drawn
 * inverted, through ApplyInversion and the brightness cached in each layer.
 */
#include "gui/styles/MTexturedStylePainting.h"

#include <algorithm>
#include <cmath>

#include "graphics/MBitmapLayout.h"
#include "gui/MControl.h"

namespace MTexturedStylePainting {

using namespace MTexturedStyleDefinition;

namespace {

bool StatePaintBit(uint8_t paintState, uint8_t bit) { return (paintState & bit) != 0; }

// Channel alpha scaled by the painting alpha.
uint8_t ScaledElementAlpha(uint8_t colorAlpha, uint8_t alpha)
{
    // (c + 1) · a >> 8 keeps 255 when both are 255, and gives 0 for a colour alpha of 0.
    return static_cast<uint8_t>(((colorAlpha + 1) * alpha) >> 8);
}

}  // namespace

const StateImage& SelectStateImage(const Element& element, uint8_t paintState)
{
    const auto defined = [&element](int32_t index) { return element.states[index].defined; };
    const bool highlighted = StatePaintBit(paintState, kPaintHighlighted);
    // Disabled ignores every other bit and falls back straight to normal, never to highlighted.
    if (!StatePaintBit(paintState, kPaintEnabled))
        return element.states[defined(kDisabled) ? kDisabled : kNormal];
    // Clicked outranks focused, and focused outranks highlighted. An undefined state falls through
    // to the next group, so clicked plus highlighted with only kHighlighted defined paints
    // kHighlighted.
    if (StatePaintBit(paintState, kPaintClicked)) {
        if (highlighted && defined(kClickedHighlighted))
            return element.states[kClickedHighlighted];
        if (defined(kClicked))
            return element.states[kClicked];
    }
    if (StatePaintBit(paintState, kPaintFocused)) {
        if (highlighted && defined(kFocusedHighlighted))
            return element.states[kFocusedHighlighted];
        if (defined(kFocused))
            return element.states[kFocused];
    }
    if (highlighted && defined(kHighlighted))
        return element.states[kHighlighted];
    return element.states[kNormal];
}

uint8_t GetStateAlpha(const Element& element, uint8_t paintState)
{
    const bool highlighted = StatePaintBit(paintState, kPaintHighlighted);
    // Unlike SelectStateImage, this has no fallback: the requested state's alpha is used even when
    // that state's image is undefined and the normal image is painted.
    if (!StatePaintBit(paintState, kPaintEnabled))
        return element.alphas[kDisabled];
    if (StatePaintBit(paintState, kPaintClicked))
        return element.alphas[highlighted ? kClickedHighlighted : kClicked];
    if (StatePaintBit(paintState, kPaintFocused))
        return element.alphas[highlighted ? kFocusedHighlighted : kFocused];
    return element.alphas[highlighted ? kHighlighted : kNormal];
}

const ImageLayer* ChooseLayer(const StateImage& state, int32_t width, int32_t height)
{
    // The first layer whose minimums both fit wins, so layers must be ordered from the largest
    // minimum down. If none fits, the result is null and only the shape is painted.
    for (const std::unique_ptr<ImageLayer>& layer : state.layers)
        if (layer->layout.minw <= width && layer->layout.minh <= height)
            return layer.get();
    return nullptr;
}

MRectT<int> FilmStripFrame(int32_t width, int32_t height, double value)
{
    // A bitmap shorter than it is wide, or with no width, is used whole.
    if (width <= 0 || height < width)
        return {0, 0, width - 1, height - 1};
    // frames is the last frame's index. A 32 x 320 strip has frames 0 to 9; value 0.5 gives
    // position 4.5, which rounds up to frame 5, rows 160 to 191.
    const int32_t frames = height / width - 1;
    const double position = frames * value;
    int32_t frame = 0;
    // NaN and values outside 0..1 land on the nearest end of the strip.
    if (position >= frames)
        frame = frames;
    else if (position > 0.0) {
        const double whole = std::floor(position);
        frame = static_cast<int32_t>(whole) + (position - whole >= 0.5 ? 1 : 0);
    }
    return {0, frame * width, width - 1, frame * width + width - 1};
}

MColor GradientPartner(const MColor& fill, int32_t gradient)
{
    if (gradient < 1)
        return fill;
    // Only the low byte of gradient is used. The brightest channel moves by that step toward black
    // when it is 128 or more, toward white otherwise, and the other channels scale with it: (200,
    // 100, 50) with step 16 gives (184, 92, 46), and black gives (16, 16, 16).
    const int32_t step = gradient & 0xFF;
    const int32_t largest = std::max({fill.red, fill.green, fill.blue});
    const int32_t target = largest >= 128 ? std::max(0, largest - step) : std::min(255, largest + step);
    const auto channel = [&](uint8_t value) {
        return static_cast<uint8_t>(largest == 0 ? target : value * target / largest);
    };
    return MColor(channel(fill.red), channel(fill.green), channel(fill.blue), fill.alpha);
}

bool BuildShape(const StateImage& state, const MRectT<int>& rect, uint8_t alpha, MFrameStyle& shape)
{
    const ShapeAttributes& attributes = state.shape;
    if (attributes.color.alpha == 0 && attributes.rectangleColor.alpha == 0)
        return false;
    MColor outline = attributes.rectangleColor;
    outline.alpha = ScaledElementAlpha(outline.alpha, alpha);
    MColor fill = attributes.color;
    fill.alpha = ScaledElementAlpha(fill.alpha, alpha);
    shape.borderColor = outline;
    shape.fillColor = fill;
    shape.fillColor2 = GradientPartner(fill, attributes.gradient);
    // The border insets both sides and the offset shifts the result; rect 0..99 with border 2 and
    // offset 1 gives 3..98.
    shape.rect = {rect.x1 + attributes.rectangleBorderX + attributes.rectangleOffsetX,
                  rect.y1 + attributes.rectangleBorderY + attributes.rectangleOffsetY,
                  rect.x2 - attributes.rectangleBorderX + attributes.rectangleOffsetX,
                  rect.y2 - attributes.rectangleBorderY + attributes.rectangleOffsetY};
    shape.cornerSize = attributes.cornerSize;
    shape.borderWidth = attributes.lineWidth;
    shape.gradientKind = attributes.gradientType;
    shape.shape = attributes.cornerType;
    shape.fillOp = shape.borderOp = attributes.op;
    // A copied shape over an image would erase it where it is translucent.
    if (attributes.op == MColorOp::Copy && !state.layers.empty()) {
        shape.fillOp = fill.alpha < 255 ? MColorOp::Alphablend : MColorOp::Copy;
        shape.borderOp = outline.alpha < 255 ? MColorOp::Alphablend : MColorOp::Copy;
    }
    return true;
}

void PaintStateImage(const StateImage& state, MDrawer& drawer, const MRectT<int>& rect, uint8_t alpha, bool useLayout)
{
    const ImageLayer* layer = ChooseLayer(state, rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1);
    // The shape's own alpha scales only the image; the frame built below uses the element alpha
    // alone.
    const uint8_t opacity = static_cast<uint8_t>((alpha * (std::clamp(state.shape.alpha, 0, 255) + 1)) >> 8);
    const MColorOp op = state.shape.op;
    if (layer) {
        const MBitmap& bitmap = layer->bitmap;
        const MRectT<int> whole{0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1};
        // Without layout the whole bitmap is stretched, ignoring film strips, corners and fill
        // modes.
        if (useLayout) {
            const MRectT<int> source =
                state.value ? FilmStripFrame(bitmap.GetWidth(), bitmap.GetHeight(), *state.value) : whole;
            const LayoutAttributes& layout = layer->layout;
            ProcessBitmapLayout(drawer, rect, bitmap, source, {layout.hcorner, layout.vcorner}, layout.fill,
                                layout.hfill, layout.vfill, opacity, op);
        } else {
            DrawBitmapWithFill(drawer, rect, bitmap, whole, MBitmapFill::Stretch, opacity, op);
        }
    }
    MFrameStyle shape;
    if (BuildShape(state, rect, alpha, shape))
        PaintFrame(drawer, shape);
}

void PaintElement(const Element& element, MDrawer& drawer, const MRectT<int>& rect, uint8_t paintState)
{
    PaintStateImage(SelectStateImage(element, paintState), drawer, rect, GetStateAlpha(element, paintState), true);
}

int32_t LayerBrightness(const ImageLayer& layer)
{
    // The value is cached in the layer; if the bitmap changes later, the old value stays.
    if (layer.brightness >= 0)
        return layer.brightness;
    const MBitmap& bitmap = layer.bitmap;
    uint64_t weighted = 0, weights = 0;
    if (bitmap.GetPixels() != nullptr) {
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
                const MColor pixel = bitmap.GetPixel(x, y);
                // For example, a white pixel at alpha 255 and a black pixel at alpha 85 give
                // 255·255 / 340 = 191.
                weighted += uint64_t(std::max({pixel.red, pixel.green, pixel.blue})) * pixel.alpha;
                weights += pixel.alpha;
            }
        }
    }
    // A bitmap with no pixels, or only transparent ones, gives 0, so it counts as dark.
    layer.brightness = weights > 0 ? int32_t(weighted / weights) : 0;
    return layer.brightness;
}

bool ApplyInversion(const StateImage& state, MControl& control)
{
    const ShapeAttributes& shape = state.shape;
    // Mode 0 forces the flag off, mode 1 forces it on, mode 2 copies the parent's flag, and mode 3
    // decides from the state's colour or image; other values leave the flag unchanged. Only mode 2
    // returns true.
    switch (shape.inversion) {
    case 0:
        control.SetFlag(MControlFlag::Inverted, false);
        return false;
    case 1:
        control.SetFlag(MControlFlag::Inverted, true);
        return false;
    case 2:
        CopyInversionFromParent(control);
        return true;
    case 3:
        // Without a colour of its own the state's image is the ground the
        // text stands on; a state that paints nothing leaves the text on
        // its parent's ground.
        if (shape.color.alpha == 0) {
            if (state.layers.empty())
                CopyInversionFromParent(control);
            else
                control.SetFlag(MControlFlag::Inverted, LayerBrightness(*state.layers[0]) >= 128);
            return false;
        }
        // A largest channel of 128 or more counts as a light ground and sets the flag.
        control.SetFlag(MControlFlag::Inverted, std::max({shape.color.red, shape.color.green, shape.color.blue}) >= 128);
        return false;
    default:
        return false;
    }
}

void CopyInversionFromParent(MControl& control)
{
    const MControl* parent = control.GetParent();
    // A control without a parent is not inverted.
    control.SetFlag(MControlFlag::Inverted, parent && parent->HasFlag(MControlFlag::Inverted));
}

}  // namespace MTexturedStylePainting
