#pragma once

// The text layout shared by the text drawers and the markup paragraphs: a
// source of items (characters in their fonts, inline objects) is broken
// into lines that fit a rectangle's width, each line measured and placed by
// the alignment flags, full justification included. A layout record lives
// for one drawing or measuring call, on the caller's stack; it does not own
// its source. Nothing here allocates.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MString.h"

class MAlphaMask;
class MFont;

// The layout flags: bits 0-1 the horizontal alignment, then the vertical
// placement of the block of lines and the single-line mode.
enum MTextLayoutFlags : uint8_t {
    kTextAlignLeft = 0,
    kTextAlignCenter = 1,
    kTextAlignRight = 2,
    kTextAlignJustify = 3,
    kTextAlignMask = 3,
    kTextBottom = 4,
    kTextVerticalCenter = 8,  // wins over kTextBottom
    kTextSingleLine = 16,     // the source up to its first line feed is one line, never broken
};

// One item of a source: a character in its font, or an inline object (a
// paragraph's picture, rule or box) of a given size.
struct MTextItem {
    bool isObject = false;
    char16_t character = 0;
    MFont* font = nullptr;
    MVector2DT<int> size;
};

// What the layout reads. The markup paragraphs implement it over their runs;
// plain text has MPlainTextIterator.
class MTextSource {
public:
    virtual ~MTextSource() = default;
    // Stands on the item with this index, counted from the start.
    virtual void Seek(int32_t index) = 0;
    // Gives the item at the reading position and moves past it; false when
    // none is left.
    virtual bool Read(MTextItem& item) = 0;
};

// One text in one font; its items are the characters.
class MPlainTextIterator final : public MTextSource {
public:
    MPlainTextIterator(const MString& text, MFont& font) : fText(text), fFont(&font) {}
    void Seek(int32_t index) override { fIndex = index; }
    bool Read(MTextItem& item) override;

private:
    MString fText;
    MFont* fFont;
    int32_t fIndex = 0;
};

// The layout record. Consumers draw the current line from pen x, pen y,
// counting remaining down and moving the pen by each item's advance plus
// the glyph spacing; spaces share the justification remainder.
struct MTextLayout {
    int32_t penX = 0;
    int32_t penY = 0;
    int32_t lineAscent = 0;      // line top to baseline; line height - 1 for a line without characters
    int32_t lineWidth = 0;       // the drawn items' advances, the break character left out
    int32_t lineHeight = 0;      // the tallest item
    int32_t lineTextHeight = 0;  // the tallest character; 0 without characters
    int32_t remaining = 0;       // items of the line not drawn yet
    int32_t lineItems = 0;       // items the line takes, its break character included
    bool hardBreak = false;      // ended at a line feed or at the end of the source
    bool atEnd = false;          // measuring reached the end of the source
    MTextSource* source = nullptr;
    int32_t spaces = 0;                  // spaces and tabs still taking a share of the remainder
    int32_t justificationRemainder = 0;  // pixels still to share among them
    int32_t glyphSpacing = 0;            // pixels after every drawn item of a justified line
    MRectT<int> rect;
    int32_t nextLineTop = 0;
    int32_t width = 0;   // right + 1 - left
    int32_t height = 0;  // bottom + 1 - top
    int32_t nextLineStart = 0;
    int32_t totalHeight = 0;
    int32_t widestLine = 0;
    int32_t lineCount = 0;
    int32_t currentLine = 0;
    uint8_t flags = 0;

    // Lays out a whole source: counts its lines, their total height and the
    // widest line, places the block vertically and places the first line.
    void LayoutParagraph(MRectT<int> area, MTextSource& items, uint8_t layoutFlags);
    // Measures and places the line at next line start; when it takes no item
    // nothing moves and remaining is 0.
    void NextLine();
    // Measures the line that starts at the source's reading position, broken
    // to the width (at its last space or control character, or before the
    // first character that does not fit).
    void MeasureParagraphLine(int32_t availableWidth);
    // Measures the whole source up to its first line feed as one line.
    void MeasureParagraphSingleLine();

private:
    void PlaceLine();
};

// Starts the layout of a plain text and places its first line.
void LayoutTextLines(MTextLayout& layout, MRectT<int> rect, MPlainTextIterator& iterator, uint8_t flags);

// The widest run of items without a character of code 32 or below.
int32_t GetWidestParagraphWord(MTextSource& source);

// Receives the glyphs of a laid-out text, one mask at a time, with the
// rectangle (whole pixels) it covers; each drawer paints them its own way.
class MGlyphPainter {
public:
    virtual void PaintGlyph(const MRectT<int>& rect, const MAlphaMask& mask) = 0;

protected:
    ~MGlyphPainter() = default;
};

// Walks the placed lines of a started layout (its own copy) and hands each
// glyph's mask to the painter; control characters other than tab take their
// place in the line without moving the pen. The text is not clipped to the
// rectangle: the first line and every line whose top is not below the
// rectangle's bottom are handed on whole. Exceptions of the font pass through.
void PaintTextGlyphs(MTextLayout layout, MGlyphPainter& painter);
