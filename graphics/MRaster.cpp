#include "graphics/MRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBilinear.h"

namespace {

// A non-negative remainder, whatever the signs.
int32_t PositiveModulo(int64_t value, int32_t modulus)
{
    const int64_t r = value % modulus;
    return int32_t(r < 0 ? r + modulus : r);
}

bool CanDrawInto(const MBitmap& target)
{
    return !target.IsPaletted() && target.GetPixels() != nullptr;
}

}  // namespace

void PatBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& pattern,
            MRectT<int> area, const MColor& color, int32_t originX, int32_t originY)
{
    if (!CanDrawInto(target) || pattern.IsEmpty() || target.ClipRect(destination))
        return;
    // Only the part of the area that lies in the pattern can be read.
    area = {std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, pattern.GetWidth() - 1),
            std::min(area.y2, pattern.GetHeight() - 1)};
    if (area.IsEmpty())
        return;
    const int32_t tileWidth = area.x2 - area.x1 + 1;
    const int32_t tileHeight = area.y2 - area.y1 + 1;
    const int32_t width = destination.x2 - destination.x1 + 1;
    // The tiling is anchored at the origin, so clipping never shifts it.
    const int32_t phase = PositiveModulo(int64_t(destination.x1) - originX, tileWidth);
    int32_t tileRow = PositiveModulo(int64_t(destination.y1) - originY, tileHeight);
    // A tile row read through the palette (or copied when the pattern is the
    // target itself), and a row of repeated tiles when a row crosses tiles.
    const bool copyTileRows = pattern.IsPaletted() || &pattern == &target;
    std::vector<uint32_t> tileScratch(copyTileRows ? size_t(tileWidth) : 0);
    const bool crossesTiles = phase + width > tileWidth;
    std::vector<uint32_t> rowScratch(crossesTiles ? size_t(width) : 0);
    for (int32_t y = destination.y1; y <= destination.y2; ++y) {
        const uint32_t* tile = pattern.ReadRowRGBA(area.x1, area.y1 + tileRow, tileWidth, tileScratch.data());
        if (copyTileRows && !pattern.IsPaletted()) {
            std::memcpy(tileScratch.data(), tile, size_t(tileWidth) * 4);
            tile = tileScratch.data();
        }
        const uint32_t* source = tile + phase;
        if (crossesTiles) {
            int32_t filled = tileWidth - phase;
            std::memcpy(rowScratch.data(), tile + phase, size_t(filled) * 4);
            while (filled < width) {
                const int32_t n = std::min(tileWidth, width - filled);
                std::memcpy(rowScratch.data() + filled, tile, size_t(n) * 4);
                filled += n;
            }
            source = rowScratch.data();
        }
        kernels.blendRow(target.GetRow(y) + destination.x1, source, width, color.alpha);
        if (++tileRow == tileHeight)
            tileRow = 0;
    }
}

void BitBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
            MVector2DT<int> position, const MColor& color)
{
    if (!CanDrawInto(target) || target.ClipBlit(destination, source, position))
        return;
    const int32_t width = destination.x2 - destination.x1 + 1;
    const int32_t height = destination.y2 - destination.y1 + 1;
    // Within one image every source row is taken before it is written: rows
    // go bottom-up when the target lies below the source, and each row is
    // copied out first.
    const bool sameImage = &source == &target;
    const bool upwards = sameImage && destination.y1 > position.y;
    std::vector<uint32_t> scratch(sameImage || source.IsPaletted() ? size_t(width) : 0);
    for (int32_t i = 0; i < height; ++i) {
        const int32_t row = upwards ? height - 1 - i : i;
        const uint32_t* from = source.ReadRowRGBA(position.x, position.y + row, width, scratch.data());
        if (sameImage) {
            std::memcpy(scratch.data(), from, size_t(width) * 4);
            from = scratch.data();
        }
        kernels.blendRow(target.GetRow(destination.y1 + row) + destination.x1, from, width, color.alpha);
    }
}

namespace {

// One axis of a stretch: pixels first..last, each with its source
// coordinate. A scaled axis samples start + k * step at pixel first + k; a
// repeated axis samples sourceFirst + ((pixel - anchor) mod count).
struct StretchAxis {
    int32_t first = 0;
    int32_t last = -1;
    bool repeated = false;
    float start = 0;
    float step = 0;
    int64_t anchor = 0;
    int32_t sourceFirst = 0;
    int32_t count = 1;

    float At(int32_t pixel) const
    {
        if (repeated)
            return float(sourceFirst + PositiveModulo(int64_t(pixel) - anchor, count));
        return float(pixel - first) * step + start;
    }
};

// Destination d0..d1, clip c0..c1, source s0..s1 on an axis of n pixels:
// the end points align (d0 samples s0, d1 samples s1). Position arithmetic
// is single precision; every value is checked before it becomes an integer.
bool MapScaledAxis(int32_t d0, int32_t d1, int32_t c0, int32_t c1, float s0, float s1, int32_t n, StretchAxis& axis)
{
    const float step = d1 != d0 ? (s1 - s0) / float(int64_t(d1) - d0) : 0.0f;
    const float inverse = step != 0 ? 1.0f / step : 0.0f;
    if (!std::isfinite(step) || !std::isfinite(inverse))
        return false;
    int64_t first = d0;
    float start = s0;
    if (c0 > d0) {
        start = s0 + float(int64_t(c0) - d0) * step;
        first = c0;
    }
    int64_t last = d1;
    float end = s1;
    if (d1 > c1) {
        end = s1 - float(int64_t(d1) - c1) * step;
        last = c1;
    }
    if (start < 0) {
        // Skips the pixels that would sample below 0, counted toward zero.
        const float product = start * inverse;
        const double skipped = -std::trunc(double(product));
        if (!(skipped <= double(last - first)))
            return false;
        first += int64_t(skipped);
        start = 0;
    }
    if (last < first)
        return false;
    // The last sample stays on the last source pixel, not past it.
    const float lastSource = float(n - 1);
    if (end > lastSource) {
        const float product = inverse * (lastSource - start);
        const double reach = std::trunc(double(product));
        if (!(reach >= 0))
            return false;
        if (reach < double(last - first))
            last = first + int64_t(reach);
    }
    while (last >= first && float(last - first) * step + start > lastSource)
        --last;  // a rounding that would still reach past it
    if (last < first)
        return false;
    axis = {};
    axis.first = int32_t(first);
    axis.last = int32_t(last);
    axis.start = start;
    axis.step = step;
    return true;
}

// Destination d0..d1, clip c0..c1, source rows or columns r0..r1 of n,
// repeated from d0 on (clipping never shifts the pattern). A range that
// holds none of the source draws nothing.
bool MapRepeatedAxis(int32_t d0, int32_t d1, int32_t c0, int32_t c1, int32_t r0, int32_t r1, int32_t n,
                     StretchAxis& axis)
{
    const int32_t first = std::max(d0, c0), last = std::min(d1, c1);
    const int32_t sourceFirst = std::max(r0, 0), sourceLast = std::min(r1, n - 1);
    if (last < first || sourceLast < sourceFirst)
        return false;
    axis = {};
    axis.first = first;
    axis.last = last;
    axis.repeated = true;
    axis.anchor = d0;
    axis.sourceFirst = sourceFirst;
    axis.count = sourceLast - sourceFirst + 1;
    return true;
}

// The pixel loop of every stretch: the bilinear samples of a row are
// gathered in chunks and handed to the blend row, one call per chunk. The
// columns' taps are the same on every row, so they are found once.
void StretchAxes(const MRowKernels& kernels, MBitmap& target, const MBitmap& source, const MColor& color,
                 const StretchAxis& columns, const StretchAxis& rows)
{
    constexpr int32_t kChunk = 256;
    uint32_t samples[kChunk];
    const uint32_t* pixels = source.GetPixels();
    if (pixels == nullptr) {  // paletted: one sample at a time
        for (int32_t y = rows.first; y <= rows.last; ++y) {
            const float sourceY = rows.At(y);
            uint32_t* row = target.GetRow(y);
            for (int32_t x = columns.first; x <= columns.last; x += kChunk) {
                const int32_t count = std::min(kChunk, columns.last - x + 1);
                for (int32_t k = 0; k < count; ++k)
                    samples[k] = source.GetPixelBilinear(columns.At(x + k), sourceY).ToWord();
                kernels.blendRow(row + x, samples, count, color.alpha);
            }
        }
        return;
    }
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    MBilinearTap taps[kChunk];
    const auto blendChunk = [&](int32_t x, int32_t y, int32_t count) {
        const MBilinearTap tap = MBilinearTapAt(rows.At(y), height);
        const uint32_t* upper = pixels + ptrdiff_t(tap.index) * width;
        const uint32_t* lower = height < 2 ? nullptr : upper + width;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = taps[k].index;
            const uint32_t f = taps[k].weight;
            const uint32_t top = width < 2 ? upper[i] : MBilinearMix(upper[i], upper[i + 1], f);
            uint32_t bottom = top;
            if (lower != nullptr)
                bottom = width < 2 ? lower[i] : MBilinearMix(lower[i], lower[i + 1], f);
            samples[k] = MBilinearMix(top, bottom, tap.weight);
        }
        kernels.blendRow(target.GetRow(y) + x, samples, count, color.alpha);
    };
    const auto findTaps = [&](int32_t x, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            taps[k] = MBilinearTapAt(columns.At(x + k), width);
    };
    if (&source == &target) {
        // Onto itself, a later row samples the rows written before it, so
        // the walk keeps to whole rows, top to bottom, as the row-by-row
        // stretch always did: the taps are found again for every row.
        for (int32_t y = rows.first; y <= rows.last; ++y) {
            for (int32_t x = columns.first; x <= columns.last; x += kChunk) {
                const int32_t count = std::min(kChunk, columns.last - x + 1);
                findTaps(x, count);
                blendChunk(x, y, count);
            }
        }
        return;
    }
    // The picture is walked in strips one chunk wide: a strip's column taps
    // are found once, on the stack, and serve every row of it, so a stretch
    // allocates nothing.
    for (int32_t x = columns.first; x <= columns.last; x += kChunk) {
        const int32_t count = std::min(kChunk, columns.last - x + 1);
        findTaps(x, count);
        for (int32_t y = rows.first; y <= rows.last; ++y)
            blendChunk(x, y, count);
    }
}

bool CanStretch(const MBitmap& target, const MRectT<int>& destination, const MBitmap& source)
{
    return CanDrawInto(target) && !source.IsEmpty() && !destination.IsEmpty();
}

bool IsOrdered(float low, float high)
{
    return std::isfinite(low) && std::isfinite(high) && low <= high;
}

}  // namespace

void StretchBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                const MColor& color, float x1, float y1, float x2, float y2)
{
    if (!CanStretch(target, destination, source) || !IsOrdered(x1, x2) || !IsOrdered(y1, y2))
        return;
    const MRectT<int>& clip = target.GetClip();
    StretchAxis columns, rows;
    if (MapScaledAxis(destination.x1, destination.x2, clip.x1, clip.x2, x1, x2, source.GetWidth(), columns) &&
        MapScaledAxis(destination.y1, destination.y2, clip.y1, clip.y2, y1, y2, source.GetHeight(), rows))
        StretchAxes(kernels, target, source, color, columns, rows);
}

void StretchBltH(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                 int32_t top, int32_t bottom, const MColor& color, float left, float right)
{
    if (!CanStretch(target, destination, source) || !IsOrdered(left, right) || top > bottom)
        return;
    const MRectT<int>& clip = target.GetClip();
    StretchAxis columns, rows;
    if (MapScaledAxis(destination.x1, destination.x2, clip.x1, clip.x2, left, right, source.GetWidth(), columns) &&
        MapRepeatedAxis(destination.y1, destination.y2, clip.y1, clip.y2, top, bottom, source.GetHeight(), rows))
        StretchAxes(kernels, target, source, color, columns, rows);
}

void StretchBltV(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                 int32_t left, int32_t right, const MColor& color, float top, float bottom)
{
    if (!CanStretch(target, destination, source) || !IsOrdered(top, bottom) || left > right)
        return;
    const MRectT<int>& clip = target.GetClip();
    StretchAxis columns, rows;
    if (MapRepeatedAxis(destination.x1, destination.x2, clip.x1, clip.x2, left, right, source.GetWidth(), columns) &&
        MapScaledAxis(destination.y1, destination.y2, clip.y1, clip.y2, top, bottom, source.GetHeight(), rows))
        StretchAxes(kernels, target, source, color, columns, rows);
}

void AlphaMaskFill(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MAlphaMask& mask,
                   MVector2DT<int> position, const MColor& color)
{
    if (!CanDrawInto(target) || !mask.GetMask() || target.ClipBlit(rect, mask, position))
        return;
    const uint32_t word = color.ToWord();
    const int32_t width = rect.x2 - rect.x1 + 1;
    const MAlphaMaskSpan* spans = mask.GetSpans();
    if (!spans) {
        for (int32_t y = rect.y1; y <= rect.y2; ++y)
            kernels.maskRow(target.GetRow(y) + rect.x1, mask.GetRow(position.y + (y - rect.y1)) + position.x, width,
                            word, 0);
        return;
    }
    // Only the covered runs of the window: the spans are in row order.
    const int32_t lastRow = position.y + (rect.y2 - rect.y1);
    const int32_t lastColumn = position.x + width - 1;
    const MAlphaMaskSpan* end = spans + mask.GetSpanCount();
    const MAlphaMaskSpan* span =
        std::partition_point(spans, end, [&](const MAlphaMaskSpan& s) { return s.row < position.y; });
    for (; span != end && span->row <= lastRow; ++span) {
        const int32_t first = std::max(span->first, position.x), last = std::min(span->last, lastColumn);
        if (first > last || span->row < position.y)
            continue;
        kernels.maskRow(target.GetRow(rect.y1 + (span->row - position.y)) + rect.x1 + (first - position.x),
                        mask.GetRow(span->row) + first, last - first + 1, word, 0);
    }
}

MRasterSurface SurfaceOf(MBitmap& target)
{
    if (!CanDrawInto(target))
        return {};
    return {target.GetPixels(), target.GetWidth(), target.GetClip()};
}

void VerticalLine(const MRowKernels& kernels, MBitmap& target, int32_t x, int32_t y1, int32_t y2, const MColor& color)
{
    const MRectT<int>& clip = target.GetClip();
    if (!CanDrawInto(target) || x < clip.x1 || x > clip.x2)
        return;
    const int32_t first = std::max(std::min(y1, y2), clip.y1);
    const int32_t last = std::min(std::max(y1, y2), clip.y2);
    for (int32_t y = first; y <= last; ++y)
        kernels.fillRun(target.GetRow(y) + x, 1, color.ToWord());
}

void RectangleOutline(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MColor& color)
{
    if (!CanDrawInto(target))
        return;
    const MRectT<int>& clip = target.GetClip();
    const int32_t left = std::min(rect.x1, rect.x2), right = std::max(rect.x1, rect.x2);
    const int32_t top = std::min(rect.y1, rect.y2), bottom = std::max(rect.y1, rect.y2);
    const int32_t first = std::max(left, clip.x1), last = std::min(right, clip.x2);
    for (const int32_t y : {top, bottom}) {
        if (first <= last && y >= clip.y1 && y <= clip.y2)
            kernels.fillRun(target.GetRow(y) + first, last - first + 1, color.ToWord());
        if (top == bottom)
            break;  // one row, painted once
    }
    // Differences in 64 bits: the rows between far-apart edges cannot wrap.
    if (int64_t(bottom) - top < 2)
        return;
    VerticalLine(kernels, target, left, top + 1, bottom - 1, color);
    if (right != left)
        VerticalLine(kernels, target, right, top + 1, bottom - 1, color);
}
