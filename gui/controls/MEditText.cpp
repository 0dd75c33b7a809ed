/*
 * Measures an edit's text in a font by summing glyph advances, and builds its line table.
 * WrapLines calls FitCount repeatedly to cut the text into pieces that fit a width, breaking after
 * a blank or control character when it can. SplitLines cuts only at line feeds and reports the
 * widest line through Width. CharIndexAt maps a pixel column inside one line back to a character
 * index. The functions keep no state, and both line builders append to lines without clearing it.
 */
#include "gui/controls/MEditText.h"

#include <algorithm>

#include "graphics/MFont.h"

namespace {

// Control characters other than tab take no room in an edit's line.
int32_t EditAdvance(MFont& font, char16_t character)
{
    return character < 32 && character != 9 ? 0 : font.GetGlyph(character).advanceX;
}

} // namespace

namespace MEditText {

// Unlike FitCount and CharIndexAt, this counts control characters at their glyph advance. The sum
// is kept in 64 bits and capped at INT32_MAX. For example, start 5 and count 10 on an 8-character
// text measure characters 5 to 7.
int32_t Width(MFont& font, const MString& text, int32_t start, int32_t count)
{
    start = std::clamp(start, 0, text.GetLength());
    const int32_t end = std::clamp(start + std::max(count, 0), start, text.GetLength());
    int64_t width = 0;
    for (int32_t i = start; i < end; ++i)
        width += font.GetGlyph(text[i]).advanceX;
    return int32_t(std::min<int64_t>(width, INT32_MAX));
}

// Example with advances of 8 and width 20. For "a bc", the blank at index 1 sets afterBreak to 2,
// and 'b' reaches 24, so 2 is returned. For "ab c", the blank overflows first, so 2 is returned
// from i.
int32_t FitCount(MFont& font, const MString& text, int32_t start, int32_t width)
{
    const int32_t length = text.GetLength();
    int64_t sum = 0;
    int32_t afterBreak = -1;
    for (int32_t i = start; i < length; ++i) {
        const char16_t c = text[i];
        if (c == 10)
            return i + 1 - start;
        sum += EditAdvance(font, c);
        if (sum > width)
            return (afterBreak >= 0 ? afterBreak : i) - start;
        if (c < 33)
            afterBreak = i + 1;
    }
    return length - start;
}

// Returns an index counted from start. For example, with advances of 8 and x = 20, the result is
// 2, because the third character's right edge at 24 is the first past 20.
int32_t CharIndexAt(MFont& font, const MString& text, int32_t start, int32_t count, int32_t x)
{
    int64_t right = 0;
    for (int32_t i = 0; i < count && start + i < text.GetLength(); ++i) {
        const char16_t c = text[start + i];
        if (c == 10)
            return i;
        right += EditAdvance(font, c);
        if (right > x)
            return i;
    }
    return count;
}

void WrapLines(MFont& font, const MString& text, int32_t width, MArray<MEditLine>& lines)
{
    const int32_t length = text.GetLength();
    int32_t position = 0, rest = length;
    while (rest > 0) {
        // Width - 1 keeps a line's advances below width. The floor of 1 ensures a glyph wider than
        // the width still moves position on.
        const int32_t n = std::max(FitCount(font, text, position, width - 1), 1);
        const int32_t after = rest - n;
        // The text's final line feed is dropped from its line and followed by an empty line. For
        // example, "ab\n" gives {0,2} and {3,0}.
        if (after == 0 && text[length - 1] == 10) {
            lines.Add({position, rest - 1});
            lines.Add({position + n, 0});
            return;
        }
        // The blank or line feed that ended a line is not shown.
        const bool brokenAtBlank = after > 0 && text[position + n - 1] < 33;
        lines.Add({position, brokenAtBlank ? n - 1 : n});
        position += n;
        rest = after;
    }
}

// For example, "ab\ncd" gives {0,2} and {3,2}, "ab\n" gives {0,2} and {3,0}, and an empty text
// gives the single line {0,0}.
int32_t SplitLines(MFont& font, const MString& text, MArray<MEditLine>& lines)
{
    int32_t widest = 0, start = 0;
    const int32_t length = text.GetLength();
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != 10)
            continue;
        if (i == length && start == length && length > 0 && text[length - 1] != 10)
            break;
        lines.Add({start, i - start});
        widest = std::max(widest, Width(font, text, start, i - start));
        start = i + 1;
    }
    return widest;
}

} // namespace MEditText
