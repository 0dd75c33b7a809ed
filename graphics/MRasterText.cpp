/*
 * Paints laid-out text by passing each glyph's alpha mask to the operation's mask fill.
 * AlignedTextOut lays the string out in the rectangle through a plain-text iterator.
 * DrawTextGlyphs then wraps the kernels, target and colour in a painter, and PaintTextGlyphs calls
 * that painter once per glyph.
 */
#include "graphics/MRasterText.h"

#include "graphics/MRaster.h"

namespace {

// Holds references only, so it must not outlive the DrawTextGlyphs call that makes it.
class MaskFillPainter final : public MGlyphPainter {
public:
    MaskFillPainter(const MRowKernels& kernels, MBitmap& target, const MColor& color)
        : fKernels(kernels), fTarget(target), fColor(color)
    {
    }
    void PaintGlyph(const MRectT<int>& rect, const MAlphaMask& mask) override
    {
        AlphaMaskFill(fKernels, fTarget, rect, mask, {0, 0}, fColor);
    }

private:
    const MRowKernels& fKernels;
    MBitmap& fTarget;
    const MColor& fColor;
};

}  // namespace

void DrawTextGlyphs(const MRowKernels& kernels, MBitmap& target, const MColor& color, MTextLayout layout)
{
    MaskFillPainter painter(kernels, target, color);
    PaintTextGlyphs(layout, painter);
}

void AlignedTextOut(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MString& text, MFont& font,
                    uint8_t flags, const MColor& color)
{
    MPlainTextIterator iterator(text, font);
    MTextLayout layout;
    LayoutTextLines(layout, rect, iterator, flags);
    DrawTextGlyphs(kernels, target, color, layout);
}
