#pragma once

// A font of fixed metrics for the layout tests, and a paragraph source of
// characters in several fonts and inline items.

#include <map>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"

namespace graphics_test {

// Every character advances by its width (10 by default, spaces 5), lines
// are of the given height and ascent; no masks.
class FixedWidthFont : public MFont {
public:
    FixedWidthFont(int32_t ascent, int32_t lineHeight, int32_t width = 10, int32_t spaceWidth = 5)
        : fAscent(ascent), fLineHeight(lineHeight), fWidth(width), fSpaceWidth(spaceWidth)
    {
    }
    int32_t GetAscent() const override { return fAscent; }
    int32_t GetLineHeight() const override { return fLineHeight; }
    const MGlyph& GetGlyph(char16_t c) override
    {
        ++glyphRequests;
        MGlyph& glyph = fGlyphs[c];
        glyph.valid = true;
        glyph.advanceX = (c == 32 || c == 9) ? fSpaceWidth : (c < 32 ? 0 : fWidth);
        glyph.top = 1;
        glyph.left = 2;
        glyph.mask = c > 32 ? &fMask : nullptr;
        return glyph;
    }
    int32_t glyphRequests = 0;

private:
    int32_t fAscent, fLineHeight, fWidth, fSpaceWidth;
    std::map<char16_t, MGlyph> fGlyphs;
    MAlphaMask fMask;  // the coverage of every character above 32 (no pixels needed)
};

// A paragraph: items in order.
class ItemSource : public MTextSource {
public:
    ItemSource& Text(const char* text, MFont& font)
    {
        for (; *text; ++text) {
            MTextItem item;
            item.character = char16_t(*text);
            item.font = &font;
            fItems.push_back(item);
        }
        return *this;
    }
    ItemSource& Inline(int32_t width, int32_t height)
    {
        MTextItem item;
        item.isObject = true;
        item.size = {width, height};
        fItems.push_back(item);
        return *this;
    }
    void Seek(int32_t index) override { fPosition = index; }
    bool Read(MTextItem& item) override
    {
        if (fPosition < 0 || fPosition >= int32_t(fItems.size()))
            return false;
        item = fItems[size_t(fPosition++)];
        return true;
    }

private:
    std::vector<MTextItem> fItems;
    int32_t fPosition = 0;
};

}  // namespace graphics_test
