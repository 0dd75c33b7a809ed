/*
 * Tests the STML box helpers: size strings parsed into a kind, value and metric id and then
 * resolved through a drawer; box attributes read from attribute lists; box painting, which draws
 * frames and a mirrored gradient fill and returns an inversion result; and paragraph measuring
 * plus the glyph-box walk over an MTextLayout. StyledDrawer gives fixed scaling and metrics, so
 * every resolved number can be worked out by hand. The painting cases compare the drawer's log
 * with one built by calling the gradient fill directly.
 */
#include "graphics/MSTMLBoxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/MBitmapLayout.h"
#include "graphics/MTextLayout.h"
#include "io/MXMLItem.h"
#include "tests/graphics/DrawerTestSupport.h"
#include "tests/graphics/TextSourceTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

namespace {

using graphics_test::FixedWidthFont;
using graphics_test::ItemSource;
using graphics_test::Owned;

// A logging drawer with a style: its text colour, metrics 100 + index, and a
// zoom of 2 across and 3 down.
class StyledDrawer : public DrawerTest::LoggingDrawer {
public:
    explicit StyledDrawer(MColor text) : LoggingDrawer(100, 100), fText(text) {}
    // Only colour id 0 answers with the text colour; every other id gives a default MColor.
    MColor GetColor(int32_t id) override { return id == 0 ? fText : MColor(); }
    // Metric ids map to 100 + id, so a resolved metric shows which id was asked for, e.g.
    // "labelspace" gives 107.
    int32_t GetMetric(int32_t id) override { return 100 + id; }
    // Across doubles and down triples, so a resolved absolute size shows which axis was used.
    int32_t ScaleX(int32_t value) override { return 2 * value; }
    int32_t ScaleY(int32_t value) override { return 3 * value; }

private:
    MColor fText;
};

// --- Image ids and sizes -----------------------------------------------------------

TEST(STMLSizes, ImageIdsTakeTheFirstFourLowBytes)
{
    // "ab" fills only the two low bytes, its first character in the lowest; "abcdef" keeps only
    // its first four characters.
    EXPECT_EQ(MakeImageId("ab"), 0x00006261u);
    EXPECT_EQ(MakeImageId("abcdef"), 0x64636261u);
    EXPECT_EQ(MakeImageId(""), 0u);
    // A character above 255 adds only its low byte.
    EXPECT_EQ(MakeImageId(MString(u"\u0141x")), 0x7841u);  // the low byte of a character above 255
}

TEST(STMLSizes, ParsedSizes)
{
    struct Case {
        const char* text;
        int32_t kind, value, metric;
    };
    // A "%" after the digits makes a percent even with other letters between ("12px%"). Empty text
    // is absolute 0. Metric names match in any case. Negative or unknown text falls back to
    // kMetric with id 0.
    const Case cases[] = {
        {"50%", MSTMLSize::kPercent, 50, 0},
        {"12", MSTMLSize::kAbsolute, 12, 0},
        {"12px%", MSTMLSize::kPercent, 12, 0},
        {"", MSTMLSize::kAbsolute, 0, 0},
        {"labelspace", MSTMLSize::kMetric, 0, 7},
        {"LabelSpace", MSTMLSize::kMetric, 0, 7},
        {"windowbordersizey", MSTMLSize::kMetric, 0, 25},
        {"-5", MSTMLSize::kMetric, 0, 0},
        {"nosuchmetric", MSTMLSize::kMetric, 0, 0},
    };
    for (const Case& c : cases) {
        const MSTMLSize size = ParseSTMLSize(c.text);
        EXPECT_EQ(size.kind, c.kind) << c.text;
        EXPECT_EQ(size.value, c.value) << c.text;
        EXPECT_EQ(size.metric, c.metric) << c.text;
    }
}

TEST(STMLSizes, ResolvedThroughTheDrawer)
{
    StyledDrawer drawer(MColor(0, 0, 0, 255));
    // Absolute 12 becomes 24 across and 36 down; the bool chooses the vertical scale.
    EXPECT_EQ(ResolveSTMLSize(ParseSTMLSize("12"), drawer, false), 24);
    EXPECT_EQ(ResolveSTMLSize(ParseSTMLSize("12"), drawer, true), 36);
    // A metric is taken from GetMetric without scaling: id 7 gives 107 even when vertical.
    EXPECT_EQ(ResolveSTMLSize(ParseSTMLSize("labelspace"), drawer, true), 107);
    // 50% of 201 gives 100, so a percentage is rounded down.
    EXPECT_EQ(ResolveSTMLSizeWithin(ParseSTMLSize("50%"), drawer, 201, false), 100);
    // Down, 12 scales to 36 and is capped at the 30 available; across, 24 fits and stays.
    EXPECT_EQ(ResolveSTMLSizeWithin(ParseSTMLSize("12"), drawer, 30, true), 30);
    EXPECT_EQ(ResolveSTMLSizeWithin(ParseSTMLSize("12"), drawer, 30, false), 24);
    // 10% of 200 is 20, raised to the minimum of 40; 30% gives 60, which is already inside the
    // range.
    EXPECT_EQ(ResolveSTMLSizeClamped(ParseSTMLSize("10%"), drawer, 40, 200, false), 40);
    EXPECT_EQ(ResolveSTMLSizeClamped(ParseSTMLSize("30%"), drawer, 40, 200, false), 60);
}

// --- Box attributes and painting -----------------------------------------------------

TEST(STMLBoxPainting, AttributesAreReadIgnoringCase)
{
    MList<MAttribute> attributes;
    // The mixed-case names are matched without regard to case; "width" is not among the fields
    // checked.
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"Invert", "1"}, {"FILLALPHA", "80"}, {"fill", "102030"}, {"width", "7"}}) {
        auto attribute = std::make_unique<MAttribute>();
        attribute->name = name;
        attribute->value = value;
        attributes.Add(std::move(attribute));
    }
    MSTMLBoxAttributes box;
    ParseSTMLBoxAttributes(box, attributes);
    EXPECT_TRUE(box.invert);
    // The alpha is read as hex, so "80" is 0x80.
    EXPECT_EQ(box.fillAlpha, 0x80);
    // The fill is read as hex red, green and blue, and alpha is set to full.
    EXPECT_EQ(box.fill, MColor(0x10, 0x20, 0x30, 0xFF));
}

// Paints the box over 0,0 to 9,9 with a drawer whose text colour is text. Returns what was drawn
// and stores PaintSTMLBox's result in result.
std::vector<std::string> PaintLog(const MSTMLBoxAttributes& box, MColor text, bool invert, int32_t frames,
                                  uint8_t frameAlpha, bool& result)
{
    StyledDrawer drawer(text);
    result = PaintSTMLBox(box, drawer, {0, 0}, {9, 9}, invert, frames, frameAlpha);
    return drawer.log;
}

// What the fill of a box from c to c2 draws, through the gradient itself.
std::vector<std::string> GradientLog(MRectT<int> rect, MColor c, MColor c2)
{
    StyledDrawer drawer(MColor(0, 0, 0, 255));
    FillRectangleGradientMirrored(drawer, rect, c, c2, 2, MColorOp::Alphablend);
    return drawer.log;
}

TEST(STMLBoxPainting, GradientPartners)
{
    struct Case {
        MColor color, partner;
    };
    // The largest channel decides. From 128 up it drops by 16, and below 128 it rises by 16. The
    // other channels scale by the same ratio, rounded down, and alpha is unchanged. For example,
    // 200,100,50 scales by 184/200 to 184,92,46. Black has no ratio, so each channel becomes 16.
    const Case cases[] = {
        {MColor(0, 0, 0, 255), MColor(16, 16, 16, 255)},        // all three equal to 16
        {MColor(200, 100, 50, 64), MColor(184, 92, 46, 64)},    // bright: 16 darker, in proportion
        {MColor(55, 155, 205, 9), MColor(50, 142, 189, 9)},
        {MColor(255, 255, 255, 255), MColor(239, 239, 239, 255)},
        {MColor(100, 50, 0, 255), MColor(116, 58, 0, 255)},     // dark: 16 lighter
        {MColor(127, 0, 0, 255), MColor(143, 0, 0, 255)},
        {MColor(128, 0, 0, 255), MColor(112, 0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSTMLGradientPartner(c.color), c.partner) << DrawerTest::Text(c.color);
}

TEST(STMLBoxPainting, FramesFillsAndTheInversionResult)
{
    const MColor text(200, 100, 50, 255);
    const MColor inverted(55, 155, 205, 255);
    struct Case {
        const char* what;
        MSTMLBoxAttributes box;
        bool invert;
        int32_t frames;
        uint8_t frameAlpha;
        bool result;
        std::vector<std::string> frameLog;
        bool filled;
        MRectT<int> fillRect;
        MColor fill;
    };
    // Default attributes have no fill, no alpha and no inversion.
    const MSTMLBoxAttributes none;
    MSTMLBoxAttributes black, textFill, invertedBox;
    black.fill = MColor(0, 0, 0, 255);
    textFill.fillAlpha = 0x40;
    invertedBox.invert = true;
    // The result is invert XOR box.invert. Frames are drawn in the text colour at frameAlpha, each
    // one pixel inside the last, and the fill sits inside them. An inverted box draws no frames
    // and fills with the text colour, or with its inverse under inversion.
    const std::vector<Case> cases = {
        {"nothing to paint", none, true, 0, 0, true, {}, false, {}, {}},
        {"a black fill", black, false, 0, 0, false, {}, true, {0, 0, 9, 9}, MColor(0, 0, 0, 255)},
        {"two frames, each one pixel inside the last, then no fill", none, false, 2, 128, false,
         {"Rectangle 0,0,9,9 #C8643280 Alphablend", "Rectangle 1,1,8,8 #C8643280 Alphablend"}, false, {}, {}},
        {"a fill in the text colour inside a frame", textFill, false, 1, 255, false,
         {"Rectangle 0,0,9,9 #C86432FF Alphablend"}, true, {1, 1, 8, 8}, MColor(200, 100, 50, 0x40)},
        {"the same inverted", textFill, true, 0, 0, true, {}, true, {0, 0, 9, 9}, MColor(55, 155, 205, 0x40)},
        {"an inverted box is a block of the text colour without frames", invertedBox, false, 3, 255, true, {}, true,
         {0, 0, 9, 9}, text},
        {"an inverted box inside inverted contents", invertedBox, true, 0, 0, false, {}, true, {0, 0, 9, 9},
         inverted},
    };
    for (const Case& c : cases) {
        // Frames come first in the log, then the gradient fill.
        std::vector<std::string> expected = c.frameLog;
        if (c.filled) {
            const std::vector<std::string> fill = GradientLog(c.fillRect, c.fill, MakeSTMLGradientPartner(c.fill));
            expected.insert(expected.end(), fill.begin(), fill.end());
        }
        // Seeding with the opposite value makes the check fail if PaintLog leaves result unset.
        bool result = !c.result;
        EXPECT_EQ(PaintLog(c.box, text, c.invert, c.frames, c.frameAlpha, result), expected) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(STMLBoxPainting, AFillColourUnderInversionTakesItsContrastingColour)
{
    MSTMLBoxAttributes box;
    box.fill = MColor(250, 250, 250, 255);
    MColor contrasting = box.fill;
    // MakeContrasting changes its argument in place; the assert guards against a colour that would
    // come back unchanged.
    MColor::MakeContrasting(contrasting);
    ASSERT_NE(contrasting, box.fill);
    bool result = true;
    // Under inversion an explicit fill takes its contrasting colour. The result is false because
    // the box itself is not inverted.
    EXPECT_EQ(PaintLog(box, MColor(0, 0, 0, 255), true, 0, 0, result),
              GradientLog({0, 0, 9, 9}, contrasting, MakeSTMLGradientPartner(contrasting)));
    EXPECT_FALSE(result);
}

// --- Paragraphs ------------------------------------------------------------------------

TEST(STMLParagraphs, MeasuredHeightAndWidth)
{
    // Each letter advances 10 pixels, a blank 5, and a line is 12 high, as the sums below show.
    FixedWidthFont font(9, 12);
    ItemSource paragraph;
    paragraph.Text("ab cd", font).Inline(8, 30).Text(" efg", font);
    int32_t widest = -1;
    // In 40 pixels: "ab" / "cd" and the item (28) / "efg".
    EXPECT_EQ(MeasureParagraphHeight(paragraph, 0, 40, &widest), 12 + 30 + 12);
    EXPECT_EQ(widest, 30);
    // A null pointer for the widest line is allowed and leaves the height unchanged.
    EXPECT_EQ(MeasureParagraphHeight(paragraph, 0, 40, nullptr), 54);
    EXPECT_EQ(MeasureParagraphWidth(paragraph, 0), 30);  // "efg" (the item in "cd" makes 28)
    // Flags 0 measure the widest piece that cannot be broken. Flag 16 keeps everything on one
    // line: 20 for "ab", 5 for the blank, 28 for "cd" with the item, 5 more, then 30 for "efg".
    EXPECT_EQ(MeasureParagraphWidth(paragraph, 16), 20 + 5 + 28 + 5 + 30);
}

// The boxes of a paragraph as text: kind, cell, glyph place.
std::vector<std::string> Boxes(MTextLayout& layout)
{
    std::vector<std::string> boxes;
    MSTMLGlyphBox box;
    for (int guard = 0; guard < 100 && NextParagraphBox(layout, box); ++guard) {
        std::string line = (box.kind == MSTMLGlyphBox::kInlineItem ? "item " : "char ") + DrawerTest::Text(box.box);
        if (box.mask)
            line += " at " + DrawerTest::Text(MVector2DT<int>{box.glyphX, box.glyphY});
        boxes.push_back(line);
    }
    return boxes;
}

TEST(STMLParagraphs, BoxesInReadingOrder)
{
    FixedWidthFont small(9, 12), large(15, 20);
    struct Case {
        const char* what;
        ItemSource paragraph;
        MRectT<int> area;
        uint8_t flags;
        std::vector<std::string> boxes;
    };
    std::vector<Case> cases;
    cases.push_back({"an empty paragraph", ItemSource(), {0, 0, 99, 99}, 0, {}});
    // Glyphs sit at left 2 and top 1 from the pen, moved down by the line's
    // ascent over their font's.
    cases.push_back({"one line: characters and an item, then the end",
                     ItemSource().Text("a", small).Text("B", large).Inline(7, 3).Text("c", small),
                     {5, 0, 99, 99},
                     0,
                     {"char 5,0,14,19 at 7,7", "char 15,0,24,19 at 17,1", "item 25,0,31,19",
                      "char 32,0,41,19 at 34,7"}});
    // The tab gets a 5-pixel box without a glyph; \x01 gets nothing.
    cases.push_back({"control characters other than tab give no box", ItemSource().Text("a\x01\tb", small),
                     {0, 0, 99, 99}, 0, {"char 0,0,9,11 at 2,1", "char 10,0,14,11", "char 15,0,24,11 at 17,1"}});
    // The area is 30 pixels wide, so "cd" goes to the next line at y 12.
    cases.push_back({"two lines; the break blank gives no box", ItemSource().Text("ab cd", small), {0, 0, 29, 99}, 0,
                     {"char 0,0,9,11 at 2,1", "char 10,0,19,11 at 12,1", "char 0,12,9,23 at 2,13",
                      "char 10,12,19,23 at 12,13"}});
    // The second line would start at y 12, below the area's bottom of 11, so the walk stops after
    // "a".
    cases.push_back({"a line below the box ends the paragraph", ItemSource().Text("a\nb", small), {0, 0, 99, 11}, 0,
                     {"char 0,0,9,11 at 2,1"}});
    // 11 free pixels: 2 after every character, and the remainder of 1 goes
    // to the blanks by the running division (the later blank takes it).
    cases.push_back({"justified blanks share the remainder", ItemSource().Text("A B C DDDDDDD", small),
                     {0, 0, 50, 11}, 3,
                     {"char 0,0,9,11 at 2,1", "char 12,0,16,11", "char 19,0,28,11 at 21,1", "char 31,0,36,11",
                      "char 39,0,48,11 at 41,1"}});
    // Flag 16 stops at the line feed and does not wrap, even though the area is narrower than
    // "ab".
    cases.push_back({"single line", ItemSource().Text("ab\nc", small), {0, 0, 9, 99}, 16,
                     {"char 0,0,9,11 at 2,1", "char 10,0,19,11 at 12,1"}});
    for (Case& c : cases) {
        MTextLayout layout;
        layout.LayoutParagraph(c.area, c.paragraph, c.flags);
        EXPECT_EQ(Boxes(layout), c.boxes) << c.what;
        MSTMLGlyphBox box;
        // Once the walk is over, further calls keep returning false.
        EXPECT_FALSE(NextParagraphBox(layout, box)) << c.what << ": finished stays finished";
    }
}

}  // namespace
