#pragma once

// A software drawer that also tells where the texts it draws put their
// glyphs: each text is laid out as the drawer lays it out, and every glyph
// that is not wholly inside the clip the text is drawn under is counted, so
// a test sees a line the control's area cuts.

#include <cstdint>

#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"

namespace gui_test {

class TextFitDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
public:
    using MDrawerUsingStyle<MDrawerToMBitmap>::MDrawerUsingStyle;
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        MPlainTextIterator iterator(text, font);
        MTextLayout layout;
        LayoutTextLines(layout, rect, iterator, alignment);
        struct Painter : MGlyphPainter {
            MRectT<int> clip;
            int32_t outside = 0, inside = 0;
            void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask&) override
            {
                const bool in =
                    glyph.x1 >= clip.x1 && glyph.y1 >= clip.y1 && glyph.x2 <= clip.x2 && glyph.y2 <= clip.y2;
                (in ? inside : outside) += 1;
            }
        } painter;
        painter.clip = GetClipRect();
        PaintTextGlyphs(layout, painter);
        glyphsOutside += painter.outside;
        glyphsInside += painter.inside;
        lines += layout.lineCount;
        MDrawerUsingStyle<MDrawerToMBitmap>::DrawAlignedText(font, rect, text, alignment, color, op);
    }

    int32_t glyphsOutside = 0;
    int32_t glyphsInside = 0;
    int32_t lines = 0;
};

}  // namespace gui_test
