#pragma once

// The clips of line segments to a rectangle (inclusive sides), for drawing
// code that wants the visible part of a segment. The rasteriser's own lines
// do not restart at a clipped end (see MRasterWalkers.h); these serve
// callers that need the cut segment itself.

#include "core/MGeometry.h"

// Cuts the segment to the rectangle in place and orders its ends by x; true
// when a part lies in the rectangle. Differences are formed in 64 bits,
// their products in 128, and quotients truncate toward zero, so the new ends
// are exact for every coordinate; both lie in the rectangle. The points may have changed also
// when the result is false.
bool ClipIntLineToRect(const MRectT<int>& rect, MVector2DT<int>& p1, MVector2DT<int>& p2) noexcept;

// The same for real points: single-pass Cohen-Sutherland, points on the
// border inside. A rectangle of one column or one row still holds what lies
// on it; a rectangle with a side reversed, or any value that is not finite,
// gives false. Where a product would leave the double range the quotient is
// taken first; a cut that is still not finite gives false.
bool ClipLineToRect(const MRectT<double>& rect, MVector2DT<double>& p1, MVector2DT<double>& p2) noexcept;
