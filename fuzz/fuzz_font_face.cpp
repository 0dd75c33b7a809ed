// Font files from anywhere (fonts handed over in memory): a face FreeType
// rejects is reported, one it opens is styled, sized and its glyphs are
// rendered into masks whose every coverage byte and span is read; no mask
// may be larger than a few em (a damaged glyph is refused, not drawn).
// Seeds: DejaVu faces cut down to a few glyphs (Debian's python3-fonttools:
// python3 -m fontTools.subset DejaVuSans.ttf --text="Ag é•"), faces with a
// strike of outsized glyphs, in one bit and in colour, one of outsized
// bitmaps alone (BDF) and one whose strike holds fewer rows than its metrics
// say (tests/graphics/data/fonts), and the damaged faces it found: one whose
// 'A' once asked for a mask of 20,059 x 18,358 pixels, one whose 'g' read as
// 3 x 83 from its strike's metrics and was drawn from its outline, 143 x 304,
// and a BDF face whose 'A' came with a size and no rows.

#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MFreeTypeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MFreeTypeFont font;
    try {
        font.LoadFromMemory(data, int32_t(size));
        font.SetStyle((size & 1) != 0, (size & 2) != 0);
        font.SetSize(-13, 0);
    } catch (const MException&) {
        return 0;
    }
    // 13 pixels an em, widened by a quarter and slanted by a quarter of the
    // height at most.
    constexpr int32_t kFewEms = 10 * 13;
    uint32_t sum = 0;
    for (const char16_t code : {u'A', u'g', u' ', u'\u00e9', u'\u2022', char16_t(0), char16_t(0xFFFF)}) {
        const MGlyph& glyph = font.GetGlyph(code);
        if (!glyph.valid)
            std::abort();
        if (!glyph.mask)
            continue;
        if (glyph.mask->GetWidth() > kFewEms * 3 / 2 || glyph.mask->GetHeight() > kFewEms)
            std::abort();
        for (int32_t y = 0; y < glyph.mask->GetHeight(); ++y)
            for (int32_t x = 0; x < glyph.mask->GetWidth(); ++x)
                sum += glyph.mask->GetRow(y)[x];
        for (int32_t i = 0; i < glyph.mask->GetSpanCount(); ++i) {
            const MAlphaMaskSpan& span = glyph.mask->GetSpans()[i];
            if (span.row < 0 || span.row >= glyph.mask->GetHeight() || span.first < 0 || span.last < span.first ||
                span.last >= glyph.mask->GetWidth() || glyph.mask->GetRow(span.row)[span.first] == 0)
                std::abort();
        }
    }
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
