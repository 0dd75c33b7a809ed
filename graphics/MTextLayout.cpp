#include "graphics/MTextLayout.h"

#include <algorithm>

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "graphics/MHeldCoordinates.h"

namespace {

// Used to decide whether a glyph rectangle built in 64 bits can be passed on as ints; a glyph
// whose rectangle leaves that range is not painted.
bool FitsInt(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The running measures of a line.
struct LineMeasure {
    // Kept in 64 bits so a long run of advances cannot wrap while the line is still being read.
    int64_t width = 0;
    int32_t height = 0;
    int32_t textHeight = 0;
    int32_t ascent = 0;

    // Only characters call this; objects raise only height, so textHeight stays 0 on a line
    // without characters.
    void Raise(const MFont& font)
    {
        height = std::max(height, font.GetLineHeight());
        textHeight = std::max(textHeight, font.GetLineHeight());
        ascent = std::max(ascent, font.GetAscent());
    }
};

}  // namespace

bool MPlainTextIterator::Read(MTextItem& item)
{
    // A position outside the text, including a negative Seek, reads as the end.
    if (fIndex < 0 || fIndex >= fText.GetLength())
        return false;
    // Every item is a character in the iterator's one font; plain text never yields objects.
    item = {false, fText[fIndex++], fFont, {}};
    return true;
}

// Reads until the end, a line feed, or the first item that overflows, keeping the running measure
// and a snapshot at the last break point. For example, with "ab cd" where "c" does not fit, the
// space at index 2 sets breakCount to 3, so lineItems is 3 and remaining is 2, and the next line
// starts at "c".
void MTextLayout::MeasureParagraphLine(int32_t availableWidth)
{
    spaces = lineItems = 0;
    hardBreak = atEnd = false;
    glyphSpacing = justificationRemainder = 0;
    LineMeasure run, atBreak;
    int32_t count = 0, breakCount = 0;
    MTextItem item;
    for (;;) {
        if (!source->Read(item)) {
            hardBreak = atEnd = true;
            break;
        }
        // Objects are never break points and leave the font measures alone.
        if (item.isObject) {
            if (run.width + item.size.x > availableWidth)
                break;  // the object begins the next line
            run.width += item.size.x;
            run.height = std::max(run.height, item.size.y);
            ++count;
            continue;
        }
        if (!item.font)
            continue;
        const char16_t c = item.character;
        run.Raise(*item.font);  // also for a character that then does not fit
        if (c <= 32) {
            // A break point: the line as it would end here.
            atBreak = run;
            breakCount = count + 1;
            if (c == 10) {
                hardBreak = true;
                break;
            }
            // Controls other than tab take a place in the line but get no width and do not count
            // as spaces.
            if (c < 32 && c != 9) {
                ++count;
                continue;
            }
            ++spaces;
        }
        const int32_t advance = item.font->GetGlyph(c).advanceX;
        // A space or tab that overflows ends the line, and the line then breaks at that same
        // space, because breakCount was set just above.
        if (run.width + advance > availableWidth)
            break;
        run.width += advance;
        ++count;
    }
    // The snapshot is used only when the line stopped early after a break point; at the end of the
    // source, or with no break point, the run as read is the line.
    const LineMeasure& line = (!atEnd && breakCount > 0) ? atBreak : run;
    if (!atEnd && breakCount > 0) {
        // Broken at its last break point, which it takes but does not draw.
        lineItems = breakCount;
        remaining = breakCount - 1;
        --spaces;
    } else {
        lineItems = remaining = count;
    }
    lineWidth = Held(line.width);
    lineHeight = line.height;
    lineTextHeight = line.textHeight;
    // A line without characters puts its baseline on its last row.
    lineAscent = lineTextHeight == 0 ? lineHeight - 1 : line.ascent;
}

// Unlike MeasureParagraphLine, this never breaks on width: every item up to the first line feed or
// the end is added, and controls other than tab are counted but given no width.
void MTextLayout::MeasureParagraphSingleLine()
{
    spaces = lineItems = 0;
    hardBreak = atEnd = false;
    glyphSpacing = justificationRemainder = 0;
    LineMeasure run;
    int32_t count = 0;
    bool lastIsBlank = false;  // the last item taken is a character of code 1..32
    MTextItem item;
    for (;;) {
        if (!source->Read(item)) {
            hardBreak = atEnd = true;
            break;
        }
        if (item.isObject) {
            run.width += item.size.x;
            run.height = std::max(run.height, item.size.y);
            ++count;
            lastIsBlank = false;
            continue;
        }
        if (!item.font)
            continue;
        const char16_t c = item.character;
        run.Raise(*item.font);
        if (c == 10) {
            hardBreak = true;
            break;
        }
        if (c >= 32 || c == 9) {
            if (c == 32 || c == 9)
                ++spaces;
            run.width += item.font->GetGlyph(c).advanceX;
        }
        ++count;
        lastIsBlank = c >= 1 && c <= 32;
    }
    // A blank at the very end is not counted (its advance stays in the width).
    if (atEnd && lastIsBlank)
        --count;
    lineItems = remaining = count;
    lineWidth = Held(run.width);
    lineHeight = run.height;
    lineTextHeight = run.textHeight;
    lineAscent = lineTextHeight == 0 ? lineHeight - 1 : run.ascent;
}

// Must follow a measure of the same line. It moves nextLineStart past the line, sets the pen by
// the alignment, seeks the source back to the line's first item and moves nextLineTop down by the
// line height.
void MTextLayout::PlaceLine()
{
    const int32_t lineStart = nextLineStart;
    nextLineStart = Held(int64_t(nextLineStart) + lineItems);
    penY = nextLineTop;
    const int64_t left = rect.x1;
    switch (flags & kTextAlignMask) {
    // Example: width 100 and lineWidth 81 give (100 - 81 + 1) >> 1 = 10 pixels from the left.
    case kTextAlignCenter: penX = Held(left + ((int64_t(width) - lineWidth + 1) >> 1)); break;
    case kTextAlignRight: penX = Held(left + width - lineWidth); break;
    case kTextAlignJustify:
        penX = rect.x1;
        // Only a line broken by width is justified; the last line and lines ending at a line feed
        // keep the zero spacing that measuring set.
        if (!atEnd && !hardBreak && !(flags & kTextSingleLine)) {
            const int64_t free = int64_t(width) - lineWidth;
            // Example: 23 free pixels over 5 items give glyphSpacing 23 / 4 = 5 and a remainder of
            // 3, which PaintTextGlyphs shares among the spaces.
            glyphSpacing = lineItems < 2 ? 0 : Held(free / (lineItems - 1));
            justificationRemainder = Held(free - int64_t(lineItems - 1) * glyphSpacing);
        }
        break;
    default: penX = rect.x1; break;
    }
    source->Seek(lineStart);
    nextLineTop = Held(int64_t(nextLineTop) + lineHeight);
}

void MTextLayout::NextLine()
{
    source->Seek(nextLineStart);
    // In single-line mode nothing is measured and the counts from LayoutParagraph stand.
    if (!(flags & kTextSingleLine))
        MeasureParagraphLine(width);
    // An empty line leaves the pen and nextLineStart unmoved.
    if (lineItems == 0) {
        remaining = 0;
        return;
    }
    PlaceLine();
}

void MTextLayout::LayoutParagraph(MRectT<int> area, MTextSource& items, uint8_t layoutFlags)
{
    source = &items;
    rect = area;
    flags = layoutFlags;
    // Edges are inclusive: x1 10 and x2 19 give width 10.
    width = Held(int64_t(area.x2) + 1 - area.x1);
    height = Held(int64_t(area.y2) + 1 - area.y1);
    spaces = justificationRemainder = 0;
    const bool singleLine = (flags & kTextSingleLine) != 0;
    if (singleLine) {
        lineCount = 1;
        source->Seek(0);
        MeasureParagraphSingleLine();
        totalHeight = lineHeight;
        widestLine = lineWidth;
    } else {
        // First pass: measure each line from its start index until one takes no item, summing
        // heights and keeping the widest line.
        lineCount = totalHeight = widestLine = 0;
        int64_t start = 0;
        for (;;) {
            source->Seek(Held(start));
            MeasureParagraphLine(width);
            if (lineItems == 0)
                break;
            ++lineCount;
            totalHeight = Held(int64_t(totalHeight) + lineHeight);
            widestLine = std::max(widestLine, lineWidth);
            start += lineItems;
        }
    }
    int64_t offset = 0;
    // Vertical centre is tested first, so it wins over bottom; a block taller than the area is
    // clamped to start at the top.
    if (flags & kTextVerticalCenter)
        offset = (int64_t(height) - totalHeight) / 2;
    else if (flags & kTextBottom)
        offset = int64_t(height) - totalHeight;
    nextLineTop = Held(int64_t(area.y1) + std::max<int64_t>(offset, 0));
    nextLineStart = currentLine = 0;
    source->Seek(0);
    if (!singleLine)
        MeasureParagraphLine(width);
    if (lineItems > 0)
        PlaceLine();
}

void LayoutTextLines(MTextLayout& layout, MRectT<int> rect, MPlainTextIterator& iterator, uint8_t flags)
{
    layout.LayoutParagraph(rect, iterator, flags);
}

// Objects add to the current piece and any code of 32 or below closes it; advances 5 and 6, a
// space, then 4 give 11.
int32_t GetWidestParagraphWord(MTextSource& source)
{
    source.Seek(0);
    int64_t widest = 0, piece = 0;
    MTextItem item;
    while (source.Read(item)) {
        if (item.isObject) {
            piece += item.size.x;
        } else if (item.character <= 32) {
            widest = std::max(widest, piece);
            piece = 0;
        } else if (item.font) {
            piece += item.font->GetGlyph(item.character).advanceX;
        }
    }
    return Held(std::max(widest, piece));
}

// Takes the layout by value, so the caller's record keeps its placed first line, but the reading
// position of the shared source does move.
void PaintTextGlyphs(MTextLayout layout, MGlyphPainter& painter)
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
            // Lowers the glyph so its font's ascent meets the line's ascent, which puts mixed
            // fonts on one baseline.
            const int64_t top = int64_t(layout.penY) + glyph.top - font.GetAscent() + layout.lineAscent;
            int64_t advance = glyph.advanceX;
            // Each space or tab takes its share of what is left: a remainder of 3 over 2 spaces
            // gives 1, then 2.
            if (c <= 32 && layout.spaces > 0) {
                const int32_t share = layout.justificationRemainder / layout.spaces;
                advance += share;
                layout.justificationRemainder -= share;
                --layout.spaces;
            }
            // The pen moves even for a glyph without a mask, so spaces still advance.
            layout.penX = Held(int64_t(layout.penX) + advance + layout.glyphSpacing);
            layout.penY = Held(int64_t(layout.penY) + glyph.advanceY);
            if (!glyph.mask || glyph.mask->IsEmpty())
                continue;
            const int64_t right = left + glyph.mask->GetWidth() - 1, bottom = top + glyph.mask->GetHeight() - 1;
            if (FitsInt(left) && FitsInt(top) && FitsInt(right) && FitsInt(bottom))
                painter.PaintGlyph({int(left), int(top), int(right), int(bottom)}, *glyph.mask);
            continue;
        }
        // The line is used up: the next one, unless it starts below the rectangle.
        if (layout.nextLineTop > layout.rect.y2)
            return;
        layout.NextLine();
        // currentLine counts the lines placed, so painting stops after lineCount lines.
        if (++layout.currentLine >= layout.lineCount)
            return;
    }
}
