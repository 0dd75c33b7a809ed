/*
 * Turns a knob or tracker element, the control's size and its values into rectangles, then paints
 * the element's parts into them through the shared element painter. Each paint and hit-test
 * function rebuilds its layout with ComputeKnobLayout or ComputeTrackerGeometry, so painting and
 * mapping a position back to a value use the same geometry. Knob sizes follow the zoomed height of
 * the normal image. Tracker geometry uses unzoomed element sizes inside the rectangle it is given.
 * Between calls only the knob's film-strip value is kept, and it is set while painting.
 */
#include "gui/styles/MTexturedStyleKnobs.h"

#include <algorithm>
#include <cmath>

#include "graphics/MDrawer.h"
#include "gui/MStyle.h"
#include "gui/styles/MTexturedStylePainting.h"

namespace MTexturedStyleKnobs {

using namespace MTexturedStyleDefinition;

namespace {

constexpr double kKnobPi = 3.14159265358979323846;

// Rectangles include both ends, so a size (w, h) placed at (x, y) ends at x + w - 1, y + h - 1.
MRectT<int> KnobRectOfSize(int32_t x, int32_t y, MVector2DT<int> size)
{
    return {x, y, x + size.x - 1, y + size.y - 1};
}

// The result is inverted (x1 > x2 or y1 > y2) when the two rectangles don't overlap.
MRectT<int> TrackerClipIntersection(const MRectT<int>& a, const MRectT<int>& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The image's side of the knob square: the image height, zoomed.
int32_t KnobSide(const KnobElement& element, MStyle& style)
{
    return style.ScaleY(NormalImageSize(element.image).y);
}

}  // namespace

// Only the first layer is measured, even when ChooseLayer would pick another layer at paint time.
MVector2DT<int> NormalImageSize(const Element& element)
{
    const StateImage& normal = element.states[kNormal];
    if (normal.layers.empty())
        return {0, 0};
    const MBitmap& bitmap = normal.layers.front()->bitmap;
    return {bitmap.GetWidth(), normal.value ? bitmap.GetWidth() : bitmap.GetHeight()};
}

KnobLayout ComputeKnobLayout(const KnobElement& element, MStyle& style, MVector2DT<int> size, double value)
{
    KnobLayout layout;
    const MVector2DT<int> image = NormalImageSize(element.image);
    // The square's side is the zoomed image height; for example, control height 40 and side 32
    // give y0 = 4, y1 = 35 and cy = 19.
    const int32_t side = style.ScaleY(image.y);
    const int32_t y0 = (size.y - side) / 2, y1 = y0 + side - 1;
    // With a value button the square sits at the left edge; otherwise it is centred horizontally.
    const int32_t x0 = element.enableValueButton ? 0 : (size.x - side) / 2;
    const int32_t xe = x0 + side, x1 = xe - 1;
    const int32_t cy = (y0 + y1) / 2, cx = (x0 + xe - 1) / 2;
    layout.square = {x0, y0, x1, y1};

    layout.valueButton = {0, 0, -1, -1};
    if (element.enableValueButton) {
        const int32_t h = style.ScaleY(NormalImageSize(element.valueButton).y);
        const int32_t top = cy - h / 2 + element.valueButtonOffsetY;
        // The button starts at the square's last column plus its offset, is as tall as its zoomed
        // normal image, is centred on cy, and reaches the control's right edge.
        layout.valueButton = {x1 + element.valueButtonOffsetX, top, size.x - 1, top + h - 1};
    }

    // The image keeps its proportions inside the square.
    const int32_t boxWidth = x1 + 1 - x0, boxHeight = y1 + 1 - y0;
    layout.fitted = image;
    if (image.x > 0 && image.y > 0 && boxWidth > 0 && boxHeight > 0) {
        // ratio is the larger of the two shrink factors, so both sides fit the box; the box is
        // zoomed and the image is not, so a ratio below 1 enlarges the image. For example, a 30 x
        // 40 image at zoom 1 gives a 40 x 40 box, ratio 1 and fitted size 30 x 40.
        const double ratio = std::max(double(image.x) / boxWidth, double(image.y) / boxHeight);
        layout.fitted = {int32_t(image.x / ratio), int32_t(image.y / ratio)};
    }
    const int32_t imageTop = cy - layout.fitted.y / 2;
    // The image rectangle takes the square's full width and the fitted height, centred on cy.
    layout.image = {x0, imageTop, x1, imageTop + layout.fitted.y - 1};

    layout.pointer = {0, 0, -1, -1};
    if (element.enablePointer) {
        const double base = element.baseAngle;
        // Values 0 to 1 sweep 2π − 2·base radians. With base π/4, value 0 gives −π/4 (lower left,
        // since y grows downward), 0.5 gives π/2 (top) and 1 gives 5π/4 (lower right).
        const double angle = (2 * kKnobPi - 2 * base) * value + base - kKnobPi / 2;
        const double ratio = element.selectorRatio;
        // Each offset is the fitted half-size times the direction, truncated and then scaled by
        // selectorRatio; fitted width 40 and ratio 0.5 at value 0.5 give px 0 and py cy − 10.
        const int32_t px = int32_t(std::trunc(-std::cos(angle) * (layout.fitted.x / 2.0)) * ratio);
        const int32_t py = int32_t(std::trunc(-std::sin(angle) * (layout.fitted.y / 2.0)) * ratio) + cy;
        const MVector2DT<int> pointer = NormalImageSize(element.selector);
        // The pointer keeps its unzoomed selector image size and is centred on (cx + px, py).
        layout.pointer = KnobRectOfSize(cx - pointer.x / 2 + px, py - pointer.y / 2, pointer);
    }
    return layout;
}

void PaintKnob(KnobElement& element, MStyle& style, MDrawer& drawer, MVector2DT<int> size, double value,
               uint8_t paintState)
{
    const KnobLayout layout = ComputeKnobLayout(element, style, size, value);
    // The parts are painted back to front: value button, knob image, then the pointer over it.
    if (element.enableValueButton)
        MTexturedStylePainting::PaintElement(element.valueButton, drawer, layout.valueButton, paintState);
    // The value is stored before the image is painted, so a state whose value pointer refers to
    // this field picks the frame for the current value.
    element.filmStripValue = value;
    MTexturedStylePainting::PaintElement(element.image, drawer, layout.image, paintState);
    if (element.enablePointer)
        MTexturedStylePainting::PaintElement(element.selector, drawer, layout.pointer, paintState);
}

MRectT<int> GetKnobClientRect(const KnobElement& element, MStyle& style, MVector2DT<int> size,
                              MVector2DT<int> borders)
{
    const int32_t side = KnobSide(element, style);
    const int32_t spare = size.y - side;
    // With a value button the content starts at the square's last column, where the button begins
    // when its offset is 0. Vertically the content is the square's rows inset by the borders, even
    // in a taller control.
    const int32_t left = element.enableValueButton ? side - 1 : 0;
    return {left + borders.x, spare / 2 + borders.y, size.x - 1 - borders.x, side - 1 + spare / 2 - borders.y};
}

MVector2DT<int> ComputeKnobSize(const KnobElement& element, MStyle& style, MVector2DT<int> content,
                                MVector2DT<int> borders)
{
    const int32_t side = KnobSide(element, style);
    const int32_t width = content.x + 2 * borders.x;
    // For example, side 32, content 50 x 10 and borders 2 x 2 give 86 x 32 with a value button and
    // 54 x 32 without one.
    return {element.enableValueButton ? width + side : std::max(side, width),
            std::max(side, content.y + 2 * borders.y)};
}

TrackerGeometry ComputeTrackerGeometry(const TrackerElement& element, bool valueButtonFlag, const MRectT<int>& rect)
{
    TrackerGeometry geometry;
    geometry.rect = rect;
    MRectT<int>& track = geometry.rect;
    geometry.valueButton = {0, 0, -1, -1};
    if (element.enableValueButton && valueButtonFlag) {
        const int32_t buttonWidth = NormalImageSize(element.valueButton).x;
        // The button is shown only when the track is at least 1.3 button widths wide; a button 20
        // wide needs 26 columns.
        if (track.x2 + 1 - track.x1 >= buttonWidth * 1.3) {
            geometry.valueButton = {track.x2 - buttonWidth, track.y1, track.x2, track.y2};
            // The button covers buttonWidth + 1 columns ending at x2, and the track loses the same
            // number of columns.
            track.x2 -= buttonWidth + 1;
        }
    }
    track.x1 += element.borderSize;
    track.x2 -= element.borderSize;
    geometry.start = track.x1;
    geometry.end = track.x2;
    geometry.pointer = {0, 0};
    if (element.enablePointer) {
        MVector2DT<int> pointer = NormalImageSize(element.pointer);
        const int32_t trackHeight = track.y2 + 1 - track.y1;
        // A pointer without an image has no proportions to keep.
        if (element.resizePointerY && pointer.y > 0 && pointer.y < trackHeight) {
            if (element.resizePointerX)
                pointer.x = (trackHeight * (1 + pointer.x) - 1) / pointer.y;
            pointer.y = trackHeight;
        }
        geometry.pointer = pointer;
        // The range is inset by half the pointer width, so a pointer centred on either end stays
        // inside the track.
        geometry.start += pointer.x / 2;
        geometry.end -= pointer.x / 2;
    }
    geometry.start += element.valueBorderSize;
    geometry.end -= element.valueBorderSize;
    return geometry;
}

double TrackerPositionToValue(const TrackerElement& element, bool valueButtonFlag, MVector2DT<int> size, int32_t x)
{
    const TrackerGeometry geometry = ComputeTrackerGeometry(element, valueButtonFlag, {0, 0, size.x - 1, size.y - 1});
    // x is relative to a rectangle at the origin; start 5, end 105 and x 55 give 0.5.
    const double offset = double(x) - geometry.start;
    const int32_t span = geometry.end - geometry.start;
    if (span > 0)
        return offset / span;
    // Borders that take the whole track leave one position: 0 there and
    // before it by the distance, above 1 after it.
    return offset <= 0 ? offset : 1.0 + offset;
}

void PaintTracker(const TrackerElement& element, MDrawer& drawer, bool valueButtonFlag, const MRectT<int>& rect,
                  uint8_t paintState, double first, double second, int32_t valueObjects,
                  void (*paintContent)(void* context), void* context)
{
    using MTexturedStylePainting::PaintElement;
    const MRectT<int> clip = drawer.GetClipRect();
    const TrackerGeometry geometry = ComputeTrackerGeometry(element, valueButtonFlag, rect);
    MRectT<int> track = geometry.rect;
    if (!geometry.valueButton.IsEmpty())
        PaintElement(element.valueButton, drawer, geometry.valueButton, paintState);

    // The span is one less than the range, so value 1 maps to end − 1; start 10 and end 110 at
    // value 0.5 give 10 + trunc(99 · 0.5) = 59.
    const int32_t span = geometry.end - geometry.start - 1;
    const auto position = [&](double value, int32_t fallback) {
        return value == kNoValue ? fallback : geometry.start + int32_t(std::trunc(span * value));
    };
    // A missing first value starts the selection at the track's left end, and a missing second
    // value ends it at the right end.
    const int32_t p1 = position(first, track.x1);
    const int32_t p2 = position(second, track.x2);

    if (element.enablePointer && !element.resizePointerY) {
        const int32_t h = NormalImageSize(element.image).y;
        // With fixed-size pointers the track is cut to the image height and centred; rows 0..29
        // and h 10 give rows 10..19.
        track.y1 = (track.y1 + track.y2 + 1 - h) / 2;
        track.y2 = track.y1 + h - 1;
    }

    // In overlay mode the background is painted whole and the selector goes over it. Otherwise the
    // background is painted only left of p1 and right of p2, so it never lies under the selector.
    if (element.selectorOverlay) {
        PaintElement(element.image, drawer, track, paintState);
    } else {
        if (p1 > clip.x1) {
            drawer.SetClipRect(TrackerClipIntersection(clip, {clip.x1, clip.y1, p1 - 1, clip.y2}));
            PaintElement(element.image, drawer, track, paintState);
        }
        if (p2 < clip.x2) {
            drawer.SetClipRect(TrackerClipIntersection(clip, {p2 + 1, clip.y1, clip.x2, clip.y2}));
            PaintElement(element.image, drawer, track, paintState);
        }
    }
    const MRectT<int> selected = TrackerClipIntersection(clip, {p1, track.y1, p2, track.y2});
    if (!selected.IsEmpty()) {
        drawer.SetClipRect(selected);
        // The selector is laid out over the whole track, and only the part between p1 and p2 shows
        // through the clip.
        PaintElement(element.selector, drawer, track, paintState);
    }
    // The clip is restored before paintContent and the pointers, so neither is limited to the
    // selection.
    drawer.SetClipRect(clip);

    if (element.enablePointer) {
        if (paintContent)
            paintContent(context);
        const MVector2DT<int> pointer = geometry.pointer;
        const int32_t top = (track.y1 + track.y2 + 1 - pointer.y) / 2;
        // The first pointer goes at p2 and a second one at p1, each centred on its position and
        // vertically on the track.
        if (valueObjects >= 1)
            PaintElement(element.pointer, drawer, KnobRectOfSize(p2 - pointer.x / 2, top, pointer), paintState);
        if (valueObjects >= 2)
            PaintElement(element.pointer, drawer, KnobRectOfSize(p1 - pointer.x / 2, top, pointer), paintState);
    }
}

}  // namespace MTexturedStyleKnobs
