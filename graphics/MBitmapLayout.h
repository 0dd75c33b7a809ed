#pragma once

// Drawer-independent painting of skins: a bitmap area by its fill mode, the
// nine-part bitmap layout, linear and mirrored gradients and frames. All of
// it goes through the MDrawer interface.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"

class MBitmap;
class MDrawer;

// One frame as the style describes it.
struct MFrameStyle {
    MRectT<int> rect;                        // outer rectangle, inclusive
    MColorOp borderOp = MColorOp::Alphablend;
    MColorOp fillOp = MColorOp::Alphablend;
    MColor borderColor;                      // alpha 0: no border
    int32_t borderWidth = 1;
    int32_t cornerSize = 0;                  // radius or chamfer length
    MColor fillColor;                        // alpha 0: no fill
    MColor fillColor2;                       // a gradient when it differs from fillColor
    int32_t gradientKind = 0;                // 0..7, see FillRectangleGradientByKind
    int32_t shape = 0;                       // 0 rounded, 1 round border corners, 2 chamfered, 3 bevelled
};

// Stretch, tiled one way or both ways; nothing for an empty bitmap or the
// Disabled bit. A fill above 3 without that bit throws "Invalid bitmap
// layout flags specified for processing.".
void DrawBitmapWithFill(MDrawer& drawer, const MRectT<int>& destination, const MBitmap& bitmap,
                        const MRectT<int>& area, MBitmapFill fill, uint8_t opacity, MColorOp op);

// Four fixed corners of corner's size, edges and centre with their fills.
void ProcessBitmapLayout(MDrawer& drawer, const MRectT<int>& destination, const MBitmap& bitmap,
                         const MRectT<int>& area, const MVector2DT<int>& corner, MBitmapFill fill, MBitmapFill hfill,
                         MBitmapFill vfill, uint8_t opacity, MColorOp op);

// direction 1: left to right; any other: top to bottom. Each column or row is
// filled with (second * t + first * (255 - t)) >> 8, t running 0..255.
void PaintLinearGradient(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                         int32_t direction, MColorOp op);
// First colour at the edges, second in the middle.
void FillRectangleGradientMirrored(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                                   int32_t direction, MColorOp op);
// The eight gradient kinds of the style files; others paint nothing.
void FillRectangleGradientByKind(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                                 int32_t kind, MColorOp op);

void PaintFrame(MDrawer& drawer, const MFrameStyle& frame);
void PaintFrameSideBars(MDrawer& drawer, const MFrameStyle& frame, int32_t inset);
void PaintFrameTopBottomBars(MDrawer& drawer, const MFrameStyle& frame, int32_t inset);
