#include "graphics/MBaseBitmap.h"

#include <algorithm>

#include "core/MException.h"

MBaseBitmap::~MBaseBitmap() = default;

void MBaseBitmap::Reset() noexcept
{
    SetSizeAndWholeClip({0, 0});
}

void MBaseBitmap::SetSizeAndWholeClip(MVector2DT<int> size) noexcept
{
    if (size.x < 1 || size.y < 1)
        size = {0, 0};
    fSize = size;
    fClip = {0, 0, size.x - 1, size.y - 1};
}

bool MBaseBitmap::ClipRect(MRectT<int>& rect) const noexcept
{
    rect.x1 = std::max(rect.x1, fClip.x1);
    rect.y1 = std::max(rect.y1, fClip.y1);
    rect.x2 = std::min(rect.x2, fClip.x2);
    rect.y2 = std::min(rect.y2, fClip.y2);
    return rect.IsEmpty();
}

bool MBaseBitmap::ClipBlit(MRectT<int>& rect, const MBaseBitmap& source, MVector2DT<int>& position) const noexcept
{
    return MClipBlit(fClip, rect, source.GetSize(), position);
}

bool MClipBlit(const MRectT<int>& clip, MRectT<int>& rect, MVector2DT<int> sourceSize,
               MVector2DT<int>& position) noexcept
{
    if (rect.IsEmpty())
        return true;
    // Differences in 64 bits: far-off rectangles and positions cannot wrap.
    int64_t x1 = rect.x1, y1 = rect.y1, x2 = rect.x2, y2 = rect.y2;
    int64_t sx = position.x, sy = position.y;
    if (clip.x1 > x1) {
        sx += clip.x1 - x1;
        x1 = clip.x1;
    }
    if (clip.y1 > y1) {
        sy += clip.y1 - y1;
        y1 = clip.y1;
    }
    if (sx < 0) {
        x1 -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y1 -= sy;
        sy = 0;
    }
    x2 = std::min<int64_t>(x2, clip.x2);
    y2 = std::min<int64_t>(y2, clip.y2);
    if (x2 - x1 + sx >= sourceSize.x)
        x2 = x1 + sourceSize.x - 1 - sx;
    if (y2 - y1 + sy >= sourceSize.y)
        y2 = y1 + sourceSize.y - 1 - sy;
    if (x2 < x1 || y2 < y1)
        return true;
    // Everything left lies inside the clip and the source: it fits an int.
    rect = {int(x1), int(y1), int(x2), int(y2)};
    position = {int(sx), int(sy)};
    return false;
}

uint64_t MImageByteCount(MVector2DT<int> size, uint64_t cellSize)
{
    // At most 2^31 cells: pixel indices stay within what the drawing code
    // computes, and a corrupt header cannot ask for the whole address space.
    const uint64_t cells = uint64_t(std::max(size.x, 0)) * uint64_t(std::max(size.y, 0));
    if (cells > (uint64_t(1) << 31) / cellSize)
        MThrowUntranslated("Out of memory.");
    return cells * cellSize;
}
