#pragma once

// The block primitives of the software rasteriser: pattern fill, block
// transfer, the stretched transfers, the alpha-mask fill and the straight
// outlines. Each is written once against the
// row-kernel table of a colour operation (MRowKernels.h); the names of the
// form PatBltOp<MColorOp::Alphablend> are the per-operation entry points.
// All of them draw only inside the target's clip, read only pixels inside
// the source, never change the target's modified flag, and leave a paletted
// target alone (a paletted source is read through its palette).

#include "core/MGeometry.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

class MAlphaMask;

// Covers the destination with the pattern's area repeated both ways, its
// top-left pixel on (originX, originY); weight ((pixel alpha + 1) *
// color.alpha) >> 8. The area is first cut to the pattern bitmap; nothing is
// drawn when that leaves nothing.
void PatBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& pattern,
            MRectT<int> area, const MColor& color, int32_t originX, int32_t originY);

// The source pixels from position on, narrowed by ClipBlit, combined one to
// one; weight ((source alpha + 1) * color.alpha) >> 8. Overlapping areas of
// one image combine the source as it was before the call.
void BitBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
            MVector2DT<int> position, const MColor& color);

// Maps the destination linearly onto the source area (end points aligned)
// and combines the bilinear samples; weight ((sample alpha + 1) *
// color.alpha) >> 8. No sample lies past the last source column or row;
// non-finite areas draw nothing. A stretch of an image onto itself (here
// and in the two below) goes row by row, top to bottom: a row samples the
// rows written before it.
void StretchBlt(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                const MColor& color, float x1, float y1, float x2, float y2);

// Stretches the horizontal axis only: columns as StretchBlt, and each row
// takes one whole source row, rows top..bottom (cut to the source) repeated
// from the destination's top. A range holding no source row draws nothing.
void StretchBltH(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                 int32_t top, int32_t bottom, const MColor& color, float left, float right);
// The same turned through a right angle: rows scaled, columns repeated.
void StretchBltV(const MRowKernels& kernels, MBitmap& target, MRectT<int> destination, const MBitmap& source,
                 int32_t left, int32_t right, const MColor& color, float top, float bottom);

// Paints the colour through the mask from position on (narrowed by
// ClipBlit); weight (mask byte * (colour alpha + 1)) >> 8. A mask with a span
// list visits only the pixels under its spans; one without visits the whole
// window, bytes of 0 included.
void AlphaMaskFill(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MAlphaMask& mask,
                   MVector2DT<int> position, const MColor& color);

// The target as the walkers see it; no pixels (nothing drawn) for a
// paletted or empty image.
MRasterSurface SurfaceOf(MBitmap& target);

// The outline of a rectangle: rows y1 and y2 from the smaller to the larger
// of x1 and x2, and columns x1 and x2 over the rows strictly between,
// clipped. Each pixel is combined once: a rectangle of one row or one column
// is not painted twice.
void RectangleOutline(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MColor& color);
// Column x from the smaller to the larger of y1 and y2, clipped.
void VerticalLine(const MRowKernels& kernels, MBitmap& target, int32_t x, int32_t y1, int32_t y2, const MColor& color);

template <MColorOp Op>
inline void PatBltOp(MBitmap& target, MRectT<int> destination, const MBitmap& pattern, MRectT<int> area,
                     const MColor& color, int32_t originX, int32_t originY)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    PatBlt(*GetRowKernels(Op), target, destination, pattern, area, color, originX, originY);
}

// There is none for Copy: the drawer copies with MBitmap::CopyRect.
template <MColorOp Op>
inline void BitBltOp(MBitmap& target, MRectT<int> destination, const MBitmap& source, MVector2DT<int> position,
                     const MColor& color)
{
    static_assert(IsDrawingColorOp(Op) && Op != MColorOp::Copy, "one routine per operation 1..16 but Copy");
    BitBlt(*GetRowKernels(Op), target, destination, source, position, color);
}

template <MColorOp Op>
inline void StretchBltOp(MBitmap& target, MRectT<int> destination, const MBitmap& source, const MColor& color,
                         float x1, float y1, float x2, float y2)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    StretchBlt(*GetRowKernels(Op), target, destination, source, color, x1, y1, x2, y2);
}

template <MColorOp Op>
inline void RectangleOp(MBitmap& target, MRectT<int> rect, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    RectangleOutline(*GetRowKernels(Op), target, rect, color);
}

template <MColorOp Op>
inline void VLineOp(MBitmap& target, int32_t x, int32_t y1, int32_t y2, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    VerticalLine(*GetRowKernels(Op), target, x, y1, y2, color);
}

inline void VLineCopy(MBitmap& target, int32_t x, int32_t y1, int32_t y2, const MColor& color)
{
    VLineOp<MColorOp::Copy>(target, x, y1, y2, color);
}

template <MColorOp Op>
inline void StretchBltHOp(MBitmap& target, MRectT<int> destination, const MBitmap& source, int32_t top,
                          int32_t bottom, const MColor& color, float left, float right)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    StretchBltH(*GetRowKernels(Op), target, destination, source, top, bottom, color, left, right);
}

template <MColorOp Op>
inline void StretchBltVOp(MBitmap& target, MRectT<int> destination, const MBitmap& source, int32_t left,
                          int32_t right, const MColor& color, float top, float bottom)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    StretchBltV(*GetRowKernels(Op), target, destination, source, left, right, color, top, bottom);
}

template <MColorOp Op>
inline void AlphaMaskOp(MBitmap& target, MRectT<int> rect, const MAlphaMask& mask, MVector2DT<int> position,
                        const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    AlphaMaskFill(*GetRowKernels(Op), target, rect, mask, position, color);
}
