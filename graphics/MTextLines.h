#pragma once

// The line layout of a text in a box: a source of items (characters in
// their fonts, inline items of a given width) is broken into lines that fit
// the box's width, each line placed by the alignment flags (justification
// included), the block of lines placed vertically. The record lives on the
// caller's stack for one drawing or measuring call and does not own its
// source. A plain text is one source (MTextLinesString); an STML paragraph
// is another. Nothing here allocates.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MString.h"

class MFont;

// One item of a source.
struct MTextLinesItem {
    bool isInline = false;  // an inline item (a picture, a box) rather than a character
    char16_t character = 0;
    MFont* font = nullptr;  // the character's font
    int32_t width = 0;      // an inline item's size
    int32_t height = 0;
};

class MTextLinesSource {
public:
    virtual ~MTextLinesSource() = default;
    // Stands on the item of this index, counted from the start.
    virtual void Seek(int32_t index) = 0;
    // The item at the reading position, moving past it; false at the end.
    virtual bool Read(MTextLinesItem& item) = 0;
};

// One text in one font.
class MTextLinesString final : public MTextLinesSource {
public:
    MTextLinesString(const MString& text, MFont& font) : fText(text), fFont(&font) {}
    void Seek(int32_t index) override { fPosition = index; }
    bool Read(MTextLinesItem& item) override;

private:
    MString fText;
    MFont* fFont;
    int32_t fPosition = 0;
};

struct MTextLines {
    // Layout flags: bits 0-1 the horizontal alignment.
    enum : uint8_t {
        kLeft = 0,
        kCentred = 1,
        kRight = 2,
        kJustified = 3,  // the last line and lines ending at a line feed start at the left
        kAlignmentMask = 3,
        kBottom = 4,
        kCentredVertically = 8,  // wins over kBottom
        kSingleLine = 16,        // the text up to its first line feed is one line, never broken
    };

    int32_t lineX = 0;  // the current line's left edge and top: the drawer's pen
    int32_t lineY = 0;
    int32_t lineAscent = -1;  // the largest ascender on the line
    int32_t lineWidth = 0;    // its drawn items, the break whitespace left out
    int32_t lineHeight = 0;   // the largest line height of its fonts (and items)
    int32_t lineHeightSeen = 0;  // the same, 0 for a line that took nothing
    int32_t drawCount = -1;      // items of the line to draw
    int32_t consumedCount = 0;   // items the line takes, the break included
    bool endedByLineFeed = false;
    bool lastLine = false;
    MTextLinesSource* source = nullptr;
    int32_t whitespaceCount = 0;      // spaces and tabs that share justifyRemainder
    int32_t justifyRemainder = 0;     // pixels still to share among them
    int32_t justifyPerCharacter = 0;  // pixels after every drawn item
    MVector2DT<int> boxTopLeft;
    MVector2DT<int> boxBottomRight;  // inclusive
    int32_t nextLineY = 0;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t nextLineStart = 0;
    int32_t totalHeight = 0;
    int32_t widestLine = 0;
    int32_t lineCount = 0;
    int32_t lineIndex = 0;  // counted by the drawer
    uint8_t flags = 0;

    // Measures every line (lineCount, totalHeight, widestLine), places the
    // block vertically and prepares line 0.
    void Layout(MVector2DT<int> topLeft, MVector2DT<int> bottomRight, MTextLinesSource& items, uint8_t layoutFlags);
    // Prepares the line at nextLineStart: measures it (in single-line mode
    // keeps the counts Layout found), places it and moves nextLineY on.
    // False, with nothing changed, when the line takes no item.
    bool Render();
    // Measures the line that starts at the source's reading position within
    // the width: it breaks at its last whitespace or control character, or
    // before the first item that does not fit.
    void MeasureLine(int32_t availableWidth);
    // Measures the source up to its first line feed as one line, unbroken.
    void MeasureSingleLine();
};

// The widest run of items between characters below 33 (inline items and
// advances add up); 0 for an empty source.
int32_t MeasureWidestWord(MTextLinesSource& source);
