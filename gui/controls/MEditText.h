#pragma once
// The edit's text measuring over a font's advances: widths, how much fits
// in a width, the character at a pixel column, and the line table.

#include <cstdint>

#include "core/MArray.h"
#include "core/MString.h"

class MFont;

// One line of a multi-line edit: count characters of the text from start;
// the break that ends it is not counted.
struct MEditLine {
    int32_t start = 0;
    int32_t count = 0;
};

namespace MEditText {

// The sum of the advances of count characters from start (clamped to the
// text); control characters count with their glyph's advance.
int32_t Width(MFont& font, const MString& text, int32_t start, int32_t count);
// How many characters from start fit in the width: a line feed ends the
// walk and is counted; where the width is passed, the count ends just after
// the last character below 33 that was passed, else after the last one that
// fitted. Characters below 32 other than tab have no width.
int32_t FitCount(MFont& font, const MString& text, int32_t start, int32_t width);
// The index (from start, at most count) of the first character whose right
// edge lies beyond x, of a line feed reached before it, or count.
int32_t CharIndexAt(MFont& font, const MString& text, int32_t start, int32_t count, int32_t x);
// The lines of a wrapped text in a width of at least 1.
void WrapLines(MFont& font, const MString& text, int32_t width, MArray<MEditLine>& lines);
// The lines between line feeds; returns the widest line's width.
int32_t SplitLines(MFont& font, const MString& text, MArray<MEditLine>& lines);

} // namespace MEditText
