/*
 * Geometry and colour helpers with no shared state. They place a size inside an area by alignment
 * bits, choose black or white text for a background, scale a size into a limit, and apply a
 * per-channel contrast curve to a bitmap's clip.
 */
#include "gui/MGUIUtilities.h"

#include "graphics/MBitmap.h"

#include <algorithm>

namespace {

// One axis of AlignRectInRect: low and high are the side bits.
void AlignSpan(bool low, bool high, int32_t areaLow, int32_t areaHigh, int32_t extent, int32_t& from, int32_t& to)
{
    // Example: area 0..99 and extent 30. Left gives 0..29, right gives 70..99, and centred gives
    // 35..64, since (100 - 30) / 2 is 35.
    if (low)
        from = areaLow;
    else if (high)
        from = areaHigh + 1 - extent;
    else
        from = areaLow + (areaHigh - areaLow + 1 - extent) / 2;
    to = from + extent - 1;
}

} // namespace

MRectT<int> AlignRectInRect(int32_t flags, const MRectT<int>& area, MVector2DT<int> size)
{
    MRectT<int> placed;
    AlignSpan((flags & 1) != 0, (flags & 2) != 0, area.x1, area.x2, size.x, placed.x1, placed.x2);
    AlignSpan((flags & 4) != 0, (flags & 8) != 0, area.y1, area.y2, size.y, placed.y1, placed.y2);
    return placed;
}

MColor ContrastingTextColor(MColor color)
{
    // The weights add up to 65535, so the shifted sum stays within 0..254. White gives 254 and so
    // black text; pure blue gives 29 and so white text.
    const uint32_t luminance = (uint32_t(color.red) * 19595 + uint32_t(color.green) * 38469 + uint32_t(color.blue) * 7471) >> 16;
    return luminance >= 128 ? MColor(0, 0, 0, 255) : MColor(255, 255, 255, 255);
}

MVector2DT<int> FitSizeKeepingAspect(MVector2DT<int> size, MVector2DT<int> limit)
{
    if (limit.x < 1 || limit.y < 1 || size.x == 0 || size.y == 0)
        return size;
    // Enlarges as well as shrinks. 400x200 into 100x100 gives k = 0.25 and 100x50; 50x20 gives k =
    // 2 and 100x40.
    const double k = 1.0 / std::max(double(size.x) / limit.x, double(size.y) / limit.y);
    return {int(size.x * k), int(size.y * k)};
}

void AdjustBitmapContrast(MBitmap& bitmap, int32_t contrast, int32_t brightness)
{
    if (bitmap.IsPaletted() || !bitmap.GetPixels())
        return;
    // The curve depends on the channel value alone.
    uint8_t curve[256];
    // Example: contrast 0 maps every channel to 127 + brightness, and contrast 255 with brightness
    // 0 keeps every value.
    for (int32_t c = 0; c < 256; ++c)
        curve[c] = uint8_t(std::clamp((c - 127) * contrast / 255 + 127 + brightness, 0, 255));
    const MRectT<int> clip = bitmap.GetClip();
    // The clip is clamped to the bitmap, so a clip larger than the bitmap touches only existing
    // rows and columns.
    const int32_t x1 = std::max(clip.x1, 0), x2 = std::min(clip.x2, bitmap.GetWidth() - 1);
    const int32_t y1 = std::max(clip.y1, 0), y2 = std::min(clip.y2, bitmap.GetHeight() - 1);
    for (int32_t y = y1; y <= y2; ++y) {
        uint32_t* row = bitmap.GetRow(y);
        for (int32_t x = x1; x <= x2; ++x) {
            MColor pixel = MColor::FromWord(row[x]);
            pixel.red = curve[pixel.red];
            pixel.green = curve[pixel.green];
            pixel.blue = curve[pixel.blue];
            row[x] = pixel.ToWord();
        }
    }
}
