#pragma once

// Aligned text output of the software rasteriser: a text laid out in a
// rectangle (MTextLayout) and painted glyph by glyph through the alpha-mask
// fill of the operation. One function over the operation's kernel table;
// AlignedTextOutOp<MColorOp::Overlay> and the like are the per-operation
// entry points. The text is not clipped to the rectangle: the first line and
// every line whose top is not below the rectangle's bottom are drawn whole,
// as far as the target's clip allows.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MString.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"
#include "graphics/MTextLayout.h"

class MFont;

// Walks the placed lines of a started layout (its own copy) and paints each
// glyph's mask at whole-pixel positions; control characters other than tab
// take their place in the line without moving the pen.
void DrawTextGlyphs(const MRowKernels& kernels, MBitmap& target, const MColor& color, MTextLayout layout);

// Lays the text out in the rectangle by the flags (MTextLayoutFlags) and
// draws it. Exceptions of the font pass through.
void AlignedTextOut(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MString& text, MFont& font,
                    uint8_t flags, const MColor& color);

template <MColorOp Op>
inline void AlignedTextOutOp(MBitmap& target, MRectT<int> rect, const MString& text, MFont& font, uint8_t flags,
                             const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    AlignedTextOut(*GetRowKernels(Op), target, rect, text, font, flags, color);
}

template <MColorOp Op>
inline void DrawTextGlyphsOp(MBitmap& target, const MColor& color, const MTextLayout& layout)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawTextGlyphs(*GetRowKernels(Op), target, color, layout);
}
