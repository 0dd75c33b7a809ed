#pragma once

// A font with fixed metrics for the text tests: every character advances the
// same number of pixels; a printable character's glyph is a block one pixel
// narrower than the advance whose coverage is the character's own code, so a
// text drawn with Copy at alpha 255 can be read back from the alpha bytes.
// Spaces and tabs have no mask, nor has any glyph of a font whose advance is
// above 256 (such fonts serve layouts that only measure). A character can be
// made to throw.

#include <map>
#include <memory>
#include <stdexcept>

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"

namespace FontTest {

class FakeFont : public MFont {
public:
    FakeFont(int32_t advance, int32_t lineHeight, int32_t ascent) : fAdvance(advance), fLineHeight(lineHeight), fAscent(ascent)
    {
    }

    int32_t GetAscent() const override { return fAscent; }
    int32_t GetLineHeight() const override { return fLineHeight; }
    const MGlyph& GetGlyph(char16_t character) override
    {
        if (character == fThrowing)
            throw std::runtime_error("no glyph");
        ++requests;
        auto found = fGlyphs.find(character);
        if (found != fGlyphs.end())
            return found->second->glyph;
        auto entry = std::make_unique<Entry>();
        entry->glyph.valid = true;
        entry->glyph.advanceX = fAdvance;
        entry->glyph.top = 1;
        if (character > 32 && fAdvance <= 256) {
            entry->mask.SetSize({fAdvance - 1, fLineHeight - 2});
            entry->mask.Fill(uint8_t(character));
            entry->mask.BuildSpans();
            entry->glyph.mask = &entry->mask;
        }
        return fGlyphs.emplace(character, std::move(entry)).first->second->glyph;
    }

    void ThrowOn(char16_t character)
    {
        fThrowing = character;
        MeasuresChanged();
    }
    int32_t requests = 0;

private:
    struct Entry {
        MGlyph glyph;
        MAlphaMask mask;
    };
    int32_t fAdvance, fLineHeight, fAscent;
    char16_t fThrowing = 0xFFFF;
    std::map<char16_t, std::unique_ptr<Entry>> fGlyphs;
};

}  // namespace FontTest
