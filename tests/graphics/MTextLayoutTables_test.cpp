/*
 * Table-driven tests of the text layout on a fixed-width font. Each case lays a text out in a box
 * under alignment flags and then walks its lines the way a drawer does, comparing each line's pen
 * position, drawn and consumed counts and width, as well as the block's line count, total height
 * and widest line. Further tests follow the justification shares line by line, and check paragraph
 * lines that mix fonts with inline items, boxes near the int32 limits and the widest word.
 */
#include "graphics/MTextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graphics/TextSourceTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

namespace {

using graphics_test::FixedWidthFont;
using graphics_test::ItemSource;

// What a drawer sees of one line.
struct LineFacts {
    // drawCount is taken from remaining and consumedCount from lineItems, so a breaking blank
    // shows as the gap between them: in "AB CD" the first line draws 2 and consumes 3.
    int32_t x, y, drawCount, consumedCount, width;
    bool operator==(const LineFacts&) const = default;
};

// Lets gtest print a mismatched line as readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const LineFacts& l)
{
    return out << "{x " << l.x << ", y " << l.y << ", draw " << l.drawCount << ", consumed " << l.consumedCount
               << ", width " << l.width << "}";
}

// Walks the lines as every drawer does: a line is drawn, then the next one is
// prepared unless it starts below the box.
std::vector<LineFacts> DrawnLines(MTextLayout& layout)
{
    std::vector<LineFacts> lines;
    // The facts of the current line are recorded before the bottom check, so a line that starts
    // inside the box is kept whole. With the box from y 5 to 24 and 12-pixel lines, nextLineTop
    // becomes 17, then 29, and 29 > 24 stops the walk after two lines.
    while (layout.currentLine < layout.lineCount) {
        lines.push_back({layout.penX, layout.penY, layout.remaining, layout.lineItems, layout.lineWidth});
        if (layout.nextLineTop > layout.rect.y2)
            break;
        // NextLine prepares the following line but does not advance currentLine itself, so the
        // walk must increment it.
        layout.NextLine();
        ++layout.currentLine;
    }
    return lines;
}

struct LayoutCase {
    const char* what;
    const char* text;
    MRectT<int> box;
    uint8_t flags;
    int32_t lineCount, totalHeight, widestLine;
    std::vector<LineFacts> lines;
};

// Characters 10 pixels wide, blanks and tabs 5, lines 12 high.
TEST(TextLayoutTables, PlainTextCases)
{
    // Horizontal centring rounds the free space up, as (width + 1 - lineWidth) >> 1: a box of 15
    // and a line of 10 give 3. Vertical centring works the same way: a height of 100 and a line of
    // 12 give 44.
    const std::vector<LayoutCase> cases = {
        {"empty text", "", {0, 0, 99, 99}, 0, 0, 0, 0, {}},
        {"a letter and a trailing line feed", "A\n", {0, 0, 99, 99}, 0, 1, 12, 10, {{0, 0, 1, 2, 10}}},
        {"two lines", "A\nB", {0, 0, 99, 99}, 0, 2, 24, 10, {{0, 0, 1, 2, 10}, {0, 12, 1, 1, 10}}},
        {"an empty line between", "A\n\nB", {0, 0, 99, 99}, 0, 3, 36, 10,
         {{0, 0, 1, 2, 10}, {0, 12, 0, 1, 0}, {0, 24, 1, 1, 10}}},
        {"a word wider than the box is cut at its edge", "ABCDEF", {0, 0, 29, 99}, 0, 2, 24, 30,
         {{0, 0, 3, 3, 30}, {0, 12, 3, 3, 30}}},
        {"broken at a blank, which is neither drawn nor measured", "AB CD", {0, 0, 39, 99}, 0, 2, 24, 20,
         {{0, 0, 2, 3, 20}, {0, 12, 2, 2, 20}}},
        {"broken at the last blank that fits", "A B CD", {0, 0, 39, 99}, 0, 2, 24, 25,
         {{0, 0, 3, 4, 25}, {0, 12, 2, 2, 20}}},
        {"broken at a control character", "AAA\x01" "BBB", {0, 0, 49, 99}, 0, 2, 24, 30,
         {{0, 0, 3, 4, 30}, {0, 12, 3, 3, 30}}},
        {"control characters take no width", "A\x01" "B", {0, 0, 99, 99}, 0, 1, 12, 20, {{0, 0, 3, 3, 20}}},
        {"a box narrower than the first glyph ends the layout", "AB", {0, 0, 5, 99}, 0, 0, 0, 0, {}},
        {"centred: width 10 in a box of 15 starts 3 in", "A", {100, 0, 114, 99}, 1, 1, 12, 10,
         {{103, 0, 1, 1, 10}}},
        {"right-aligned", "AB", {100, 0, 149, 99}, 2, 1, 12, 20, {{130, 0, 2, 2, 20}}},
        {"justified lines start at the left", "A B C DDDDDDD", {0, 0, 50, 99}, 3, 3, 36, 50,
         {{0, 0, 5, 6, 40}, {0, 12, 5, 5, 50}, {0, 24, 2, 2, 20}}},
        {"centred vertically", "A", {0, 0, 99, 99}, 8, 1, 12, 10, {{0, 44, 1, 1, 10}}},
        {"at the bottom", "A", {0, 0, 99, 99}, 2 | 4, 1, 12, 10, {{90, 88, 1, 1, 10}}},
        {"vertical centring wins over the bottom", "A", {0, 10, 99, 109}, 4 | 8, 1, 12, 10, {{0, 54, 1, 1, 10}}},
        {"a block taller than the box starts at its top; a line starting inside is drawn whole",
         "A\nB\nC", {0, 5, 99, 24}, 8, 3, 36, 10, {{0, 5, 1, 2, 10}, {0, 17, 1, 2, 10}}},
        {"single line: up to the first line feed", "AB\nC", {0, 0, 99, 99}, 16, 1, 12, 20, {{0, 0, 2, 2, 20}}},
        {"single line: a last blank is not counted but measured", "AB ", {0, 0, 99, 99}, 16, 1, 12, 25,
         {{0, 0, 2, 2, 25}}},
        {"single line: never broken", "ABCDEF", {0, 0, 9, 99}, 16, 1, 12, 60, {{0, 0, 6, 6, 60}}},
        {"tabs are blanks", "A\tB", {0, 0, 19, 99}, 0, 2, 24, 10, {{0, 0, 1, 2, 10}, {0, 12, 1, 1, 10}}},
    };
    // A fresh font, source and layout for each case keep any state from carrying over between
    // cases.
    for (const LayoutCase& c : cases) {
        FixedWidthFont font(9, 12);
        MPlainTextIterator source(graphics_test::Owned(c.text), font);
        MTextLayout layout;
        LayoutTextLines(layout, c.box, source, c.flags);
        EXPECT_EQ(layout.lineCount, c.lineCount) << c.what;
        EXPECT_EQ(layout.totalHeight, c.totalHeight) << c.what;
        EXPECT_EQ(layout.widestLine, c.widestLine) << c.what;
        EXPECT_EQ(DrawnLines(layout), c.lines) << c.what;
    }
}

// The box is 51 wide. The first line measures 40, so 11 pixels are shared out. The cut line
// "DDDDD" is 50 wide, which leaves a remainder of 1 and no spacing. Lines ended by a line feed or
// by the text's end get no shares.
TEST(TextLayoutTables, JustificationSharesAreSetForFullLinesOnly)
{
    FixedWidthFont font(9, 12);
    MPlainTextIterator source("A B C DDDDDDD\nE F", font);
    MTextLayout layout;
    LayoutTextLines(layout, {0, 0, 50, 99}, source, 3);
    // 11 free pixels over 5 gaps: 2 after each character and 1 for the two blanks.
    EXPECT_EQ(layout.glyphSpacing, 2);
    EXPECT_EQ(layout.justificationRemainder, 1);
    EXPECT_EQ(layout.spaces, 2);
    layout.NextLine();  // DDDDD: cut, still justified
    EXPECT_EQ(layout.remaining, 5);
    EXPECT_EQ(layout.glyphSpacing, 0);
    EXPECT_EQ(layout.justificationRemainder, 1);
    layout.NextLine();  // DD, ended by the line feed
    EXPECT_EQ(layout.remaining, 2);
    EXPECT_TRUE(layout.hardBreak);
    EXPECT_EQ(layout.glyphSpacing, 0);
    EXPECT_EQ(layout.justificationRemainder, 0);
    layout.NextLine();  // the last line
    EXPECT_EQ(layout.remaining, 3);
    EXPECT_TRUE(layout.atEnd);
    EXPECT_EQ(layout.glyphSpacing, 0);
    EXPECT_EQ(layout.justificationRemainder, 0);
    // After the last line, NextLine leaves nothing to draw.
    layout.NextLine();
    EXPECT_EQ(layout.remaining, 0);
}

// The line height comes from the tallest thing on the line, here the 25-pixel item rather than the
// 20-pixel font. totalHeight is the sum of the line heights, and the second line's penY is the
// first line's height.
TEST(TextLayoutTables, ParagraphLinesTakeTheirTallestFontAndItems)
{
    FixedWidthFont small(9, 12), large(15, 20);
    ItemSource paragraph;
    paragraph.Text("ab", small).Text("C", large).Inline(7, 25).Text(" de", small);
    MTextLayout layout;
    layout.LayoutParagraph({0, 0, 39, 99}, paragraph, 0);
    // "abC" and the item (37 pixels) fit; the blank breaks; "de" follows.
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_EQ(layout.remaining, 4);
    EXPECT_EQ(layout.lineWidth, 37);
    EXPECT_EQ(layout.lineHeight, 25);
    EXPECT_EQ(layout.lineAscent, 15);
    EXPECT_EQ(layout.totalHeight, 25 + 12);
    layout.NextLine();
    EXPECT_EQ(layout.penY, 25);
    EXPECT_EQ(layout.lineAscent, 9);
}

// The 30-pixel item does not fit after "ab" (20 pixels) in the 40-pixel box, so it opens the
// second line. That item line is what sets widestLine.
TEST(TextLayoutTables, AnInlineItemThatDoesNotFitBeginsTheNextLine)
{
    FixedWidthFont font(9, 12);
    ItemSource paragraph;
    paragraph.Text("ab", font).Inline(30, 5);
    MTextLayout layout;
    layout.LayoutParagraph({0, 0, 39, 99}, paragraph, 0);
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_EQ(layout.lineItems, 2);
    EXPECT_EQ(layout.widestLine, 30);
}

TEST(TextLayoutTables, FarBoxesDoNotWrap)
{
    FixedWidthFont font(9, 12);
    MPlainTextIterator source("A B", font);
    MTextLayout layout;
    // The box spans nearly the whole int32 range, and its width of 0x7FFFFFFF must not wrap. The
    // flags centre horizontally and place the line at the bottom.
    LayoutTextLines(layout, {-0x7FFFFFFF, 0x7FFFFFF0, 0x7FFFFFFE, 0x7FFFFFFE}, source, 1 | 4);
    EXPECT_EQ(layout.lineCount, 1);
    EXPECT_EQ(layout.width, 0x7FFFFFFF);
    EXPECT_EQ(layout.penY, 0x7FFFFFF0 + 15 - 12);
    // Centring is computed in 64 bits; 25 is the width of "A B", two characters and a blank.
    EXPECT_EQ(layout.penX, -0x7FFFFFFF + int32_t((int64_t(0x7FFFFFFF) + 1 - 25) >> 1));
}

// Blanks, tabs and control characters end a word, while an inline item joins the word around it:
// "ab", a 17-pixel item and "c" give 47.
TEST(TextLayoutTables, WidestWordAddsItemsAndAdvances)
{
    FixedWidthFont font(9, 12);
    struct Case {
        const char* what;
        ItemSource source;
        int32_t widest;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ItemSource(), 0});
    cases.push_back({"words", ItemSource().Text("ab cde\tf", font), 30});
    cases.push_back({"an item inside a word", ItemSource().Text("ab", font).Inline(17, 3).Text("c x", font), 47});
    cases.push_back({"control characters split", ItemSource().Text("abc\x01" "abcd", font), 40});
    for (Case& c : cases)
        EXPECT_EQ(GetWidestParagraphWord(c.source), c.widest) << c.what;
}

}  // namespace
