// The text layout: breaking, measuring, aligning and justifying lines, the
// vertical placement of the block, single-line mode and the widest word, on
// a font whose characters all advance the same.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeFont.h"
#include "graphics/MTextLayout.h"

namespace {

using FontTest::FakeFont;

// Every placed line of a plain text: where it starts, what it takes and
// draws, and its measures.
struct PlacedLine {
    int32_t penX, penY, items, drawn, width, spacing, remainder;
    friend bool operator==(const PlacedLine&, const PlacedLine&) = default;
};

std::ostream& operator<<(std::ostream& out, const PlacedLine& l)
{
    return out << "{" << l.penX << ", " << l.penY << ", " << l.items << ", " << l.drawn << ", " << l.width << ", "
               << l.spacing << ", " << l.remainder << "}";
}

struct Laid {
    int32_t lineCount, totalHeight, widestLine;
    std::vector<PlacedLine> lines;
};

Laid LayOut(const char* text, MRectT<int> rect, uint8_t flags, FakeFont& font)
{
    MPlainTextIterator iterator(MString(text), font);
    MTextLayout layout;
    LayoutTextLines(layout, rect, iterator, flags);
    Laid laid{layout.lineCount, layout.totalHeight, layout.widestLine, {}};
    for (int32_t line = 0; line < layout.lineCount && layout.lineItems > 0; ++line) {
        laid.lines.push_back({layout.penX, layout.penY, layout.lineItems, layout.remaining, layout.lineWidth,
                              layout.glyphSpacing, layout.justificationRemainder});
        if (line + 1 < layout.lineCount)
            layout.NextLine();
    }
    return laid;
}

// Advance 5, line height 10, ascent 8.
TEST(TextLayoutLines, BreakingAndPlacing)
{
    struct Case {
        const char* name;
        const char* text;
        MRectT<int> rect;
        uint8_t flags;
        int32_t lineCount, totalHeight, widestLine;
        std::vector<PlacedLine> lines;
    };
    const Case cases[] = {
        {"empty", "", {0, 0, 99, 99}, 0, 0, 0, 0, {}},
        {"empty, single line", "", {0, 0, 99, 99}, kTextSingleLine, 1, 0, 0, {}},
        // "abc def" fits in 40 pixels, the third word does not: the first
        // line takes the space after "def" (8 items) and draws 7.
        {"three words", "abc def ghijk", {0, 0, 39, 99}, 0, 2, 20, 35,
         {{0, 0, 8, 7, 35, 0, 0}, {0, 10, 5, 5, 25, 0, 0}}},
        {"a word cut where it stops fitting", "abcdefgh", {0, 0, 21, 99}, 0, 2, 20, 20,
         {{0, 0, 4, 4, 20, 0, 0}, {0, 10, 4, 4, 20, 0, 0}}},
        {"narrower than a letter", "ab", {0, 0, 3, 99}, 0, 0, 0, 0, {}},
        {"a line feed ends the line", "ab\ncd", {0, 0, 99, 99}, kTextAlignJustify, 2, 20, 10,
         {{0, 0, 3, 2, 10, 0, 0}, {0, 10, 2, 2, 10, 0, 0}}},
        {"a control character breaks without width", "ab\x01" "cd", {0, 0, 13, 99}, 0, 2, 20, 10,
         {{0, 0, 3, 2, 10, 0, 0}, {0, 10, 2, 2, 10, 0, 0}}},
        {"a full line takes its breaking space", "abcd ef", {0, 0, 19, 99}, 0, 2, 20, 20,
         {{0, 0, 5, 4, 20, 0, 0}, {0, 10, 2, 2, 10, 0, 0}}},
        {"a space that does not fit makes a line of its own", " ab", {0, 0, 3, 99}, 0, 1, 10, 0,
         {{0, 0, 1, 0, 0, 0, 0}}},
        {"centre, 3 pixels short", "ab", {10, 0, 22, 99}, kTextAlignCenter, 1, 10, 10, {{12, 0, 2, 2, 10, 0, 0}}},
        {"centre, 4 pixels short", "ab", {10, 0, 23, 99}, kTextAlignCenter, 1, 10, 10, {{12, 0, 2, 2, 10, 0, 0}}},
        {"right", "ab", {10, 0, 23, 99}, kTextAlignRight, 1, 10, 10, {{14, 0, 2, 2, 10, 0, 0}}},
        // 17 pixels short with 6 items (5 letters and the breaking space):
        // spacing 17 / 5 = 3, remainder 2; the last line is not justified.
        {"justified", "abcde fgh", {0, 0, 41, 99}, kTextAlignJustify, 2, 20, 25,
         {{0, 0, 6, 5, 25, 3, 2}, {0, 10, 3, 3, 15, 0, 0}}},
        {"bottom", "ab", {0, 0, 99, 29}, kTextBottom, 1, 10, 10, {{0, 20, 2, 2, 10, 0, 0}}},
        {"vertical centre, 5 free", "ab", {0, 0, 99, 14}, kTextVerticalCenter | kTextBottom, 1, 10, 10,
         {{0, 2, 2, 2, 10, 0, 0}}},
        {"taller than the rectangle", "ab\ncd\nef", {0, 3, 99, 14}, kTextVerticalCenter, 3, 30, 10,
         {{0, 3, 3, 2, 10, 0, 0}, {0, 13, 3, 2, 10, 0, 0}, {0, 23, 2, 2, 10, 0, 0}}},
        {"single line stops at the line feed", "ab\ncd ef", {0, 0, 99, 99}, kTextSingleLine, 1, 10, 10,
         {{0, 0, 2, 2, 10, 0, 0}}},
        {"single line: a blank at the end is not counted", "ab ", {0, 0, 99, 99}, kTextSingleLine, 1, 10, 15,
         {{0, 0, 2, 2, 15, 0, 0}}},
        {"single line wider than the rectangle, centred", "abcdef", {0, 0, 9, 99},
         kTextSingleLine | kTextAlignCenter, 1, 10, 30, {{-10, 0, 6, 6, 30, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFont font(5, 10, 8);
        const Laid laid = LayOut(c.text, c.rect, c.flags, font);
        EXPECT_EQ(laid.lineCount, c.lineCount);
        EXPECT_EQ(laid.totalHeight, c.totalHeight);
        EXPECT_EQ(laid.widestLine, c.widestLine);
        EXPECT_EQ(laid.lines, c.lines);
    }
}

// A source of characters and inline objects, for the paragraph rules.
class TextLayoutItemSource : public MTextSource {
public:
    explicit TextLayoutItemSource(std::vector<MTextItem> items) : fItems(std::move(items)) {}
    void Seek(int32_t index) override { fIndex = index; }
    bool Read(MTextItem& item) override
    {
        if (fIndex < 0 || size_t(fIndex) >= fItems.size())
            return false;
        item = fItems[size_t(fIndex++)];
        return true;
    }

private:
    std::vector<MTextItem> fItems;
    int32_t fIndex = 0;
};

TEST(TextLayoutLines, ParagraphObjectsAndWidestWord)
{
    FakeFont font(5, 10, 8);
    const auto character = [&](char16_t c) { return MTextItem{false, c, &font, {}}; };
    const MTextItem object{true, 0, nullptr, {7, 14}};
    // A line of only an object: its baseline at the bottom of the line.
    TextLayoutItemSource only({object});
    MTextLayout layout;
    layout.LayoutParagraph({0, 0, 99, 99}, only, 0);
    EXPECT_EQ(layout.lineHeight, 14);
    EXPECT_EQ(layout.lineTextHeight, 0);
    EXPECT_EQ(layout.lineAscent, 13);
    EXPECT_EQ(layout.lineWidth, 7);
    // An object that does not fit begins the next line; it is no break point.
    TextLayoutItemSource mixed({character('a'), object, character('b')});
    layout.LayoutParagraph({0, 0, 9, 99}, mixed, 0);
    EXPECT_EQ(layout.lineCount, 3);
    EXPECT_EQ(layout.lineItems, 1);
    EXPECT_EQ(layout.totalHeight, 10 + 14 + 10);
    // Widest word: "a bb ccc" is the three-letter word; an object between
    // letters adds to its word.
    TextLayoutItemSource words({character('a'), character(' '), character('b'), character('b'), character(' '),
                      character('c'), character('c'), character('c')});
    EXPECT_EQ(GetWidestParagraphWord(words), 15);
    TextLayoutItemSource joined({character('a'), object, character('b'), character(' '), character('c')});
    EXPECT_EQ(GetWidestParagraphWord(joined), 17);
    TextLayoutItemSource empty({});
    EXPECT_EQ(GetWidestParagraphWord(empty), 0);
}

// Rectangles at the ends of the integer range and huge advances neither
// wrap nor loop: every line takes at least one item.
TEST(TextLayoutLines, ExtremeRectanglesAndAdvances)
{
    const MRectT<int> rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                 {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                                 {0, 0, 2147483645, 2147483646}};
    for (const MRectT<int>& rect : rects)
        for (const uint8_t flags : {uint8_t(0), uint8_t(kTextAlignCenter | kTextVerticalCenter),
                                    uint8_t(kTextAlignJustify), uint8_t(kTextSingleLine | kTextAlignRight)}) {
            FakeFont font(1 << 30, 1 << 30, 1 << 29);
            const Laid laid = LayOut("ab cd\nef gh", rect, flags, font);
            EXPECT_LE(laid.lineCount, 11);
            for (const PlacedLine& line : laid.lines)
                EXPECT_GE(line.items, 1);
        }
}

}  // namespace
