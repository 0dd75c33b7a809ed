/*
 * Draws part of an alpha mask into a cell in one colour. The inclusive source rectangle gives the
 * picture's size, and FitPictureInCell places it by the placement. An unchanged size is masked
 * straight from the source. Any other size is first scaled into a temporary mask by nearest
 * neighbour and then masked from that mask's origin, alphablended. An empty source or target draws
 * nothing.
 */
#include "gui/MDrawPictureFitted.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MDrawer.h"
#include "gui/MPictureFit.h"

void DrawPictureFitted(MDrawer& drawer, const MAlphaMask& picture, const MRectT<int>& cell,
                       const MRectT<int>& source, uint8_t placement, const MColor& color, bool)
{
    const MVector2DT<int> size{source.x2 + 1 - source.x1, source.y2 + 1 - source.y1};
    if (size.x <= 0 || size.y <= 0)
        return;
    const MRectT<int> target = FitPictureInCell(size, cell, placement);
    const MVector2DT<int> placed{target.x2 + 1 - target.x1, target.y2 + 1 - target.y1};
    if (placed.x <= 0 || placed.y <= 0)
        return;
    if (placed == size) {
        drawer.AlphaMask(target, picture, {source.x1, source.y1}, color, MColorOp::Alphablend);
        return;
    }
    // Masks have no stretching operation of their own: nearest neighbour.
    MAlphaMask scaled;
    scaled.SetSize(placed);
    for (int32_t y = 0; y < placed.y; ++y) {
        // The source row is y * size.y / placed.y, computed in 64 bits so the product cannot
        // overflow. Columns are picked the same way: 10 source columns scaled into 4 take columns
        // 0, 2, 5 and 7.
        const uint8_t* row = picture.GetRow(source.y1 + static_cast<int32_t>(int64_t(y) * size.y / placed.y));
        uint8_t* out = scaled.GetRow(y);
        for (int32_t x = 0; x < placed.x; ++x)
            out[x] = row[source.x1 + static_cast<int32_t>(int64_t(x) * size.x / placed.x)];
    }
    drawer.AlphaMask(target, scaled, {0, 0}, color, MColorOp::Alphablend);
}
