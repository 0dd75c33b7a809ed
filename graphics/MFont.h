#pragma once

// What text layout and text drawing need of a font: its line metrics and,
// for each character, the glyph's advances, offsets and coverage. The font
// subsystem (FreeType faces, styles, caches) implements it; layout and the
// rasterisers reach fonts only through it.

#include <cstdint>

class MAlphaMask;

// One rendered character. The glyph and its mask belong to the font, which
// keeps them as long as it lives.
struct MGlyph {
    bool valid = false;
    // Pen movement in whole pixels (the horizontal one with the font's
    // extra letter spacing).
    int32_t advanceX = 0;
    int32_t advanceY = 0;
    // From the pen to the mask's left column, and from the top of a line in
    // this font to the mask's top row.
    int32_t left = 0;
    int32_t top = 0;
    // The coverage, with its span list; null for a glyph without pixels
    // (a space).
    const MAlphaMask* mask = nullptr;
};

class MFont {
public:
    virtual ~MFont() = default;
    // Pixels from a line's top to its baseline.
    virtual int32_t GetAscent() const = 0;
    // The font's height plus its extra line spacing.
    virtual int32_t GetLineHeight() const = 0;
    // The glyph of a character (in capitals when the font is set to them).
    // May throw when its rendering runs out of memory.
    virtual const MGlyph& GetGlyph(char16_t character) = 0;
};
