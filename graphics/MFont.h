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
    MFont() noexcept : fIdentity(NewIdentity()) {}
    // A copy is another font: it measures under an identity of its own.
    MFont(const MFont&) noexcept : fIdentity(NewIdentity()) {}
    MFont& operator=(const MFont&) noexcept
    {
        MeasuresChanged();
        return *this;
    }
    virtual ~MFont() = default;

    // Names what the font measures now, so that measures can be kept across
    // layouts: never the identity of another font (alive or gone), and
    // changed by everything that can change an advance or a line metric.
    // Never 0.
    uint64_t GetMeasureIdentity() const noexcept { return fIdentity; }

    // Pixels from a line's top to its baseline.
    virtual int32_t GetAscent() const = 0;
    // The font's height plus its extra line spacing.
    virtual int32_t GetLineHeight() const = 0;
    // The glyph of a character (in capitals when the font is set to them).
    // May throw when its rendering runs out of memory.
    virtual const MGlyph& GetGlyph(char16_t character) = 0;

protected:
    // Every change that can alter a measure calls this (a font whose glyphs
    // change without it would be measured as it was).
    void MeasuresChanged() noexcept { fIdentity = NewIdentity() | (fIdentity & 1); }
    // A switch the font flips often (capitals or not): each side keeps an
    // identity of its own, so switching back finds what was measured.
    void SetMeasureVariant(bool second) noexcept { fIdentity = (fIdentity & ~uint64_t(1)) | (second ? 1 : 0); }

private:
    // Even, from 2 up, process-wide and never handed out twice.
    static uint64_t NewIdentity() noexcept;

    uint64_t fIdentity;
};
