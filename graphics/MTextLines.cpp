#include "graphics/MTextLines.h"

#include <algorithm>

#include "graphics/MFont.h"

namespace {

// Sums are formed in 64 bits and held inside the 32-bit range, so no text
// or box can make them wrap.
int32_t Held(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// What a line has reached: width, ascent and height.
struct LineReach {
    int64_t width = 0;
    int32_t ascent = 0;
    int32_t height = 0;
};

// Tells the caller what was read: the end, an inline item, a character with a font, or a character
// without one, which the caller skips.
enum class Taken { End, Inline, Character, Nothing };

// Reads the next item of a line; a character raises the line's height and
// ascent to its font's (also one that then does not fit or breaks the line).
Taken TakeItem(MTextLinesSource& source, MTextLinesItem& item, LineReach& reach)
{
    if (!source.Read(item))
        return Taken::End;
    if (item.isInline)
        return Taken::Inline;
    if (!item.font)
        return Taken::Nothing;
    reach.height = std::max(reach.height, item.font->GetLineHeight());
    reach.ascent = std::max(reach.ascent, item.font->GetAscent());
    return Taken::Character;
}

}  // namespace

bool MTextLinesString::Read(MTextLinesItem& item)
{
    if (fPosition < 0 || fPosition >= fText.GetLength())
        return false;
    // Reset first so an earlier item's inline fields do not carry over.
    item = MTextLinesItem();
    item.character = fText[fPosition++];
    item.font = fFont;
    return true;
}

// Keeps the running reach and a snapshot at the last break candidate. For example, with "ab cd"
// where "c" overflows, the space sets breakAt to 3, so consumedCount is 3, drawCount is 2, and the
// next line starts at "c".
void MTextLines::MeasureLine(int32_t availableWidth)
{
    whitespaceCount = justifyPerCharacter = 0;
    endedByLineFeed = lastLine = false;
    LineReach reach, atBreak;
    int32_t taken = 0, breakAt = 0;
    MTextLinesItem item;
    for (;;) {
        const Taken step = TakeItem(*source, item, reach);
        if (step == Taken::End) {
            endedByLineFeed = lastLine = true;
            break;
        }
        if (step == Taken::Inline) {
            if (reach.width + item.width > availableWidth)
                break;  // the item begins the next line
            reach.width += item.width;
            reach.height = std::max(reach.height, item.height);
            ++taken;
            continue;
        }
        if (step == Taken::Nothing)
            continue;
        const char16_t c = item.character;
        // Codes below 33 are candidates; the snapshot is taken before this character's advance, so
        // the width leaves the break out.
        if (c < 33) {
            // A break candidate: the line as it would end here.
            breakAt = taken + 1;
            atBreak = reach;
            if (c == 10) {
                endedByLineFeed = true;
                break;
            }
            // Controls other than space and tab take a place in the line but no width.
            if (c != 32 && c != 9) {
                ++taken;
                continue;
            }
            ++whitespaceCount;
        }
        const int32_t advance = item.font->GetGlyph(c).advanceX;
        if (reach.width + advance > availableWidth)
            break;
        reach.width += advance;
        ++taken;
    }
    // The snapshot applies only when the line stopped early after a candidate; otherwise
    // everything taken is the line.
    const bool atCandidate = !lastLine && breakAt > 0;
    const LineReach& line = atCandidate ? atBreak : reach;
    if (atCandidate) {
        // Broken at its last candidate, which it takes but does not draw.
        consumedCount = breakAt;
        drawCount = breakAt - 1;
        // The break is not drawn, so it loses its share of the remainder; the count is kept at 0
        // or above.
        whitespaceCount = std::max(whitespaceCount - 1, 0);
    } else {
        consumedCount = drawCount = taken;
    }
    lineWidth = Held(line.width);
    lineAscent = line.ascent;
    lineHeight = line.height;
    lineHeightSeen = consumedCount > 0 ? lineHeight : 0;
}

// Never breaks on width: it adds every item up to the first line feed or the end.
void MTextLines::MeasureSingleLine()
{
    whitespaceCount = justifyPerCharacter = 0;
    endedByLineFeed = lastLine = false;
    LineReach reach;
    int32_t count = 0;
    bool lastIsBlank = false;  // the last item taken is a character from 1 to 32
    MTextLinesItem item;
    for (;;) {
        const Taken step = TakeItem(*source, item, reach);
        if (step == Taken::End) {
            endedByLineFeed = lastLine = true;
            break;
        }
        if (step == Taken::Inline) {
            reach.width += item.width;
            reach.height = std::max(reach.height, item.height);
            ++count;
            lastIsBlank = false;
            continue;
        }
        if (step == Taken::Nothing)
            continue;
        const char16_t c = item.character;
        if (c == 10) {
            endedByLineFeed = true;
            break;
        }
        if (c == 32 || c == 9)
            ++whitespaceCount;
        if (c >= 32 || c == 9)
            reach.width += item.font->GetGlyph(c).advanceX;
        ++count;
        lastIsBlank = c >= 1 && c <= 32;
    }
    // A trailing blank at the end of the source is not counted, though its advance stays in the
    // width.
    if (lastLine && lastIsBlank)
        --count;
    consumedCount = drawCount = count;
    lineWidth = Held(reach.width);
    lineAscent = reach.ascent;
    lineHeight = reach.height;
    lineHeightSeen = count > 0 ? lineHeight : 0;
}

// In single-line mode nothing is measured: lastLine is set, so justification is skipped, and the
// counts Layout found are reused.
bool MTextLines::Render()
{
    source->Seek(nextLineStart);
    if (flags & kSingleLine)
        lastLine = true;
    else
        MeasureLine(boxWidth);
    // Returns before any field or the pen moves.
    if (consumedCount == 0)
        return false;
    const int32_t lineStart = nextLineStart;
    nextLineStart = Held(int64_t(nextLineStart) + consumedCount);
    const int64_t left = boxTopLeft.x;
    justifyPerCharacter = 0;
    switch (flags & kAlignmentMask) {
    // Example: boxWidth 100 and lineWidth 81 give (100 + 1 - 81) >> 1 = 10.
    case kCentred: lineX = Held(left + ((int64_t(boxWidth) + 1 - lineWidth) >> 1)); break;
    case kRight: lineX = Held(left + boxWidth - lineWidth); break;
    case kJustified:
        lineX = boxTopLeft.x;
        justifyRemainder = 0;
        // Only a line broken by width is justified.
        if (!lastLine && !endedByLineFeed) {
            const int64_t free = int64_t(boxWidth) - lineWidth;
            justifyPerCharacter = consumedCount < 2 ? 0 : Held(free / (consumedCount - 1));
            // Example: 23 free pixels over 5 items give 5 per item and a remainder of 3 for the
            // whitespace to share.
            justifyRemainder = Held(free - int64_t(justifyPerCharacter) * std::max(consumedCount - 1, 0));
        }
        break;
    default: lineX = boxTopLeft.x; break;
    }
    lineY = nextLineY;
    source->Seek(lineStart);
    nextLineY = Held(int64_t(nextLineY) + lineHeight);
    return true;
}

void MTextLines::Layout(MVector2DT<int> topLeft, MVector2DT<int> bottomRight, MTextLinesSource& items,
                        uint8_t layoutFlags)
{
    source = &items;
    boxTopLeft = topLeft;
    boxBottomRight = bottomRight;
    flags = layoutFlags;
    // Box corners are inclusive, so x 10 to 19 gives boxWidth 10.
    boxWidth = Held(int64_t(bottomRight.x) + 1 - topLeft.x);
    boxHeight = Held(int64_t(bottomRight.y) + 1 - topLeft.y);
    justifyRemainder = whitespaceCount = 0;
    lineAscent = drawCount = -1;
    if (flags & kSingleLine) {
        lineCount = 1;
        source->Seek(0);
        MeasureSingleLine();
        totalHeight = lineHeight;
        widestLine = lineWidth;
    } else {
        lineCount = totalHeight = widestLine = 0;
        int64_t start = 0;
        for (;;) {
            source->Seek(Held(start));
            MeasureLine(boxWidth);
            if (consumedCount == 0)
                break;
            ++lineCount;
            totalHeight = Held(int64_t(totalHeight) + lineHeight);
            widestLine = std::max(widestLine, lineWidth);
            start += consumedCount;
        }
    }
    int64_t offset = 0;
    // Vertical centring wins over bottom; a block taller than the box starts at its top.
    if (flags & kCentredVertically)
        offset = (int64_t(boxHeight) - totalHeight) / 2;
    else if (flags & kBottom)
        offset = int64_t(boxHeight) - totalHeight;
    nextLineY = Held(int64_t(topLeft.y) + std::max<int64_t>(offset, 0));
    nextLineStart = lineIndex = 0;
    Render();
}

// Inline widths add to the current piece and codes below 33 close it; advances 5 and 6, a space,
// then 4 give 11.
int32_t MeasureWidestWord(MTextLinesSource& source)
{
    source.Seek(0);
    int64_t widest = 0, piece = 0;
    MTextLinesItem item;
    while (source.Read(item)) {
        if (item.isInline) {
            piece += item.width;
        } else if (item.character < 33) {
            widest = std::max(widest, piece);
            piece = 0;
        } else if (item.font) {
            piece += item.font->GetGlyph(item.character).advanceX;
        }
    }
    return Held(std::max(widest, piece));
}
