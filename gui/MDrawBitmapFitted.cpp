/*
 * Draws part of a bitmap into a cell. The inclusive source rectangle gives the picture's size
 * (source {0, 0, 31, 15} is 32x16), and FitPictureInCell places it by the placement. The drawer
 * copies it one to one when the size is unchanged and stretches it otherwise, alphablended at the
 * opacity. An empty source or target draws nothing.
 */
#include "gui/MDrawBitmapFitted.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "gui/MPictureFit.h"

void DrawBitmapFitted(MDrawer& drawer, const MBitmap& picture, const MRectT<int>& cell, const MRectT<int>& source,
                      uint8_t placement, uint8_t opacity, bool)
{
    const MVector2DT<int> size{source.x2 + 1 - source.x1, source.y2 + 1 - source.y1};
    if (size.x <= 0 || size.y <= 0)
        return;
    const MRectT<int> target = FitPictureInCell(size, cell, placement);
    const MVector2DT<int> placed{target.x2 + 1 - target.x1, target.y2 + 1 - target.y1};
    if (placed.x <= 0 || placed.y <= 0)
        return;
    if (placed == size)
        drawer.BitBlt(target, picture, {source.x1, source.y1}, opacity, MColorOp::Alphablend);
    else
        drawer.StretchBlt(target, picture, source, opacity, MColorOp::Alphablend);
}
