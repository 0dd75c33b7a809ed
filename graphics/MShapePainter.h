#pragma once

// The painter the shape rasterisers share: runs and single pixels of one
// shape, clipped, through an operation's kernel table. Internal to them.

#include <algorithm>
#include <cstdint>

#include "graphics/MBitmap.h"
#include "graphics/MRaster.h"
#include "graphics/MRowKernels.h"

namespace raster_shapes {

// Runs and single pixels of one shape, clipped, through the kernel table;
// positions are 64-bit so shapes far outside the image cannot wrap.
class ShapePainter {
public:
    ShapePainter(const MRowKernels& kernels, MBitmap& target, const MColor& color)
        : fKernels(kernels), fTarget(target), fClip(target.GetClip()), fColor(color.ToWord())
    {
    }

    // Columns first..last of row y at full coverage.
    void Run(int64_t y, int64_t first, int64_t last) const
    {
        if (y < fClip.y1 || y > fClip.y2)
            return;
        first = std::max<int64_t>(first, fClip.x1);
        last = std::min<int64_t>(last, fClip.x2);
        if (first <= last)
            fKernels.fillRun(fTarget.GetRow(int32_t(y)) + first, int32_t(last - first + 1), fColor);
    }

    // One pixel with its coverage (the mask row's weight is (coverage *
    // (alpha + 1)) >> 8).
    void Pixel(int64_t x, int64_t y, uint8_t coverage) const
    {
        if (x >= fClip.x1 && x <= fClip.x2 && y >= fClip.y1 && y <= fClip.y2)
            fKernels.maskRow(fTarget.GetRow(int32_t(y)) + x, &coverage, 1, fColor, 0);
    }

    // Columns first..last of row y, each with coverageAt(x).
    template <typename Coverage>
    void CoverageRun(int64_t y, int64_t first, int64_t last, Coverage coverageAt) const
    {
        if (y < fClip.y1 || y > fClip.y2)
            return;
        first = std::max<int64_t>(first, fClip.x1);
        last = std::min<int64_t>(last, fClip.x2);
        constexpr int64_t kChunk = 256;
        uint8_t coverage[kChunk];
        for (int64_t x = first; x <= last; x += kChunk) {
            const int64_t count = std::min(kChunk, last - x + 1);
            for (int64_t k = 0; k < count; ++k)
                coverage[k] = coverageAt(x + k);
            fKernels.maskRow(fTarget.GetRow(int32_t(y)) + x, coverage, int32_t(count), fColor, 0);
        }
    }

    const MRectT<int>& Clip() const { return fClip; }

private:
    const MRowKernels& fKernels;
    MBitmap& fTarget;
    MRectT<int> fClip;
    uint32_t fColor;
};

inline bool CanPaint(MBitmap& target)
{
    return SurfaceOf(target).pixels != nullptr && !target.GetClip().IsEmpty();
}

}  // namespace raster_shapes
