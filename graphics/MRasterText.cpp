#include "graphics/MRasterText.h"

#include <algorithm>

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "graphics/MRaster.h"
#include "graphics/MHeldCoordinates.h"

namespace {

bool FitsInt(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

void DrawTextGlyphs(const MRowKernels& kernels, MBitmap& target, const MColor& color, MTextLayout layout)
{
    if (layout.currentLine >= layout.lineCount || !layout.source)
        return;
    MTextItem item;
    for (;;) {
        if (layout.remaining > 0 && layout.source->Read(item)) {
            --layout.remaining;
            const char16_t c = item.character;
            if (item.isObject || !item.font || (c < 32 && c != 9))
                continue;  // objects are the paragraph's to paint; controls only take their place
            MFont& font = *item.font;
            const MGlyph& glyph = font.GetGlyph(c);
            const int64_t left = int64_t(layout.penX) + glyph.left;
            const int64_t top = int64_t(layout.penY) + glyph.top - font.GetAscent() + layout.lineAscent;
            int64_t advance = glyph.advanceX;
            if (c <= 32 && layout.spaces > 0) {
                const int32_t share = layout.justificationRemainder / layout.spaces;
                advance += share;
                layout.justificationRemainder -= share;
                --layout.spaces;
            }
            layout.penX = Held(int64_t(layout.penX) + advance + layout.glyphSpacing);
            layout.penY = Held(int64_t(layout.penY) + glyph.advanceY);
            if (!glyph.mask || glyph.mask->IsEmpty())
                continue;
            const int64_t right = left + glyph.mask->GetWidth() - 1, bottom = top + glyph.mask->GetHeight() - 1;
            if (FitsInt(left) && FitsInt(top) && FitsInt(right) && FitsInt(bottom))
                AlphaMaskFill(kernels, target, {int(left), int(top), int(right), int(bottom)}, *glyph.mask, {0, 0},
                              color);
            continue;
        }
        // The line is used up: the next one, unless it starts below the rectangle.
        if (layout.nextLineTop > layout.rect.y2)
            return;
        layout.NextLine();
        if (++layout.currentLine >= layout.lineCount)
            return;
    }
}

void AlignedTextOut(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, const MString& text, MFont& font,
                    uint8_t flags, const MColor& color)
{
    MPlainTextIterator iterator(text, font);
    MTextLayout layout;
    LayoutTextLines(layout, rect, iterator, flags);
    DrawTextGlyphs(kernels, target, color, layout);
}
