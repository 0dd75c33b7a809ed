#include "gui/MSTML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/MBitmap.h"
#include "tests/gui/STMLTestSupport.h"

namespace {

using stml_test::FixedStyle;
using stml_test::LoggingStyledDrawer;
using stml_test::Parse;

// The fake fonts: font 0 (the default) advances 7 and is 13 high, font i
// advances 7 + i and is 13 + i high.
struct Measured {
    std::unique_ptr<MSTML> tree;
    FixedStyle style;
    LoggingStyledDrawer drawer{style, 400, 400};
    stml_test::SquareIcons icons;
    MSTMLContext context;

    explicit Measured(const std::string& markup) : tree(Parse(markup))
    {
        context.tree = tree.get();
        context.drawer = &drawer;
        context.defaultColor = MColor(0, 0, 0, 255);
        context.icons = &icons;
    }
    MSTMLItem& Item(int32_t index) { return *tree->items[index]; }
    MSTMLTableRow& Row(int32_t index) { return dynamic_cast<MSTMLTableRow&>(Item(index)); }
    // Lays the tree out in the rectangle, paints it and returns the calls.
    std::vector<std::string> Paint(MRectT<int> rect, bool inverted = false)
    {
        tree->Layout(context, rect.x2 - rect.x1 + 1, rect.y2 - rect.y1 + 1);
        drawer.log.clear();
        tree->Paint(context, {rect.x1, rect.y1}, {rect.x2, rect.y2}, inverted);
        return drawer.log;
    }
};

std::vector<int32_t> ComputedWidths(const MSTMLTableRow& row)
{
    std::vector<int32_t> widths;
    for (const MSTMLTableCell* cell : row.cells)
        widths.push_back(cell->computedWidth);
    return widths;
}

std::vector<int32_t> Percents(const MSTMLTableRow& row)
{
    std::vector<int32_t> percents;
    for (const MSTMLTableCell* cell : row.cells)
        percents.push_back(cell->width.kind == MSTMLSize::kPercent ? cell->width.value : -1);
    return percents;
}

TEST(STMLRowWidths, CellsShareTheWidth)
{
    struct Case {
        const char* markup;
        int32_t width;
        std::vector<int32_t> widths;
        std::vector<int32_t> percents;  // -1: not a percent cell
    };
    const Case cases[] = {
        // Free cells share what the percent cells leave, once and for good.
        {"<tr><td width=\"30%\" padding=\"0\">a</td><td padding=\"0\">b</td><td padding=\"0\">c</td></tr>", 200,
         {60, 70, 70}, {30, 35, 35}},
        {"<tr><td width=\"50%\">a</td><td width=\"50%\">b</td><td>c</td></tr>", 200, {100, 100, 0}, {50, 50, 0}},
        // Absolute and metric cells (with their frames) come off first.
        {"<tr><td width=\"20\">a</td><td width=\"labelspace\">b</td><td width=\"50%\"></td><td></td></tr>", 335,
         {24, 111, 100, 100}, {-1, -1, 50, 50}},
        // An autosize cell with padding 2 is its content plus 8 wide.
        {"<tr><td autosize=\"1\">abc</td><td>d</td></tr>", 229, {29, 200}, {0, 100}},
        // The row's frame and the spaces between cells.
        {"<tr border=\"1\" padding=\"2\" cellspaces=\"5\"><td>a</td><td>b</td></tr>", 200, {94, 94}, {50, 50}},
        // More than 100 % leaves free cells nothing.
        {"<tr><td width=\"80%\"></td><td width=\"70%\"></td><td></td></tr>", 100, {80, 70, 0}, {80, 70, 0}},
    };
    for (const Case& c : cases) {
        Measured m(c.markup);
        m.tree->Layout(m.context, c.width, 300);
        EXPECT_EQ(ComputedWidths(m.Row(0)), c.widths) << c.markup;
        EXPECT_EQ(Percents(m.Row(0)), c.percents) << c.markup;
        // Laid out again, the shares stay.
        m.tree->Layout(m.context, c.width, 300);
        EXPECT_EQ(ComputedWidths(m.Row(0)), c.widths) << c.markup;
    }
}

TEST(STMLRowWidths, ZoomScalesAbsoluteCells)
{
    Measured m("<tr><td width=\"20\" padding=\"1\">a</td><td></td></tr>");
    m.style.zoomed = true;
    m.tree->Layout(m.context, 100, 50);
    EXPECT_EQ(ComputedWidths(m.Row(0)), (std::vector<int32_t>{42, 58}));
}

TEST(STMLMeasuring, HeightsAndWidths)
{
    struct Case {
        const char* markup;
        int32_t width;
        int32_t height;  // GetHeightForWidth
        int32_t used;
        int32_t minimal;
        int32_t unwrapped;
    };
    const Case cases[] = {
        {"aaa bbb", 30, 26, 21, 21, 13},
        {"aaa bbb", 100, 13, 49, 21, 13},
        {"<left singleline=\"1\">aaa bbb</left>", 30, 13, 49, 49, 13},
        // An empty paragraph is one line of its first run's font.
        {"<l1>", 100, 17, 0, 0, 17},
        {"a<l2>b</l2>", 100, 18, 19, 19, 18},
        // Two paragraphs stack; the minimal width is the widest word.
        {"<p>ab</p><p>abcd e</p>", 100, 26, 42, 28, 26},
        // A line is 13 x 13 with its defaults.
        {"<hline/>", 100, 13, 13, 13, 13},
        {"<hline size=\"3\" hspace=\"2\" vspace=\"1\"/>", 100, 5, 5, 5, 5},
        // A block object measures as high as it is laid out.
        {"<indicator height=\"8\" width=\"30\"/>", 100, 8, 1, 1, 8},
        // Percent cells ask for the width that gives them their content;
        // a cell of 0 % is left out.
        // (The third cell's frame of 2 x 2 makes it 17 high.)
        {"<tr><td width=\"50%\" padding=\"0\">abcd</td><td width=\"50%\" padding=\"0\">ab</td><td>x</td></tr>", 1000,
         17, 56, 56, 17},
        // Fixed cells: 10 wide (its text breaks inside the word), and the
        // autosize cell 21 + 4 + 4; the row's frame 2.
        {"<tr padding=\"1\"><td width=\"10\" padding=\"0\">ab</td><td autosize=\"1\">abc</td></tr>", 1000, 28, 41,
         41, 19},
        // A row of fixed height measures as that height.
        {"<tr height=\"9\"><td>a b c</td></tr>", 5, 9, 11, 11, 9},
        {"<tr height=\"labelspace\"><td>a</td></tr>", 5, 107, 11, 11, 107},
        {"<tr height=\"50%\"><td padding=\"0\">a</td></tr>", 100, 13, 7, 7, 13},
        // Inline objects take their natural size, at least their set size
        // (the icons are squares of 3 + id % 7).
        {"a<img icon=\"bullet3\"/>b", 100, 13, 17, 17, 13},
        {"a<img icon=\"bullet3\" width=\"9\" height=\"20\"/>", 100, 20, 16, 16, 13},
    };
    for (const Case& c : cases) {
        Measured m(c.markup);
        int32_t used = -1;
        EXPECT_EQ(m.tree->GetHeightForWidth(m.context, c.width, &used), c.height) << c.markup;
        EXPECT_EQ(used, c.used) << c.markup;
        EXPECT_EQ(m.tree->GetMinimalWidth(m.context), c.minimal) << c.markup;
        EXPECT_EQ(m.tree->GetUnwrappedHeight(m.context), c.unwrapped) << c.markup;
    }
}

TEST(STMLMeasuring, WrappingAndLayoutHeights)
{
    struct Case {
        const char* markup;
        bool wrapping;
        int32_t laidOut;  // Layout(100, 40)
    };
    const Case cases[] = {
        {"a", true, 13},
        {"<p singleline=\"1\">a</p>", false, 13},
        {"<hline/>", false, 13},
        {"<rectangle height=\"6\"/>", false, 6},
        {"<rectangle height=\"50%\"/>", false, 1},
        {"<tr><td><p singleline=\"1\">a</p></td></tr>", false, 17},
        {"<tr><td>a</td></tr>", true, 17},
        // The root keeps to the height it is given.
        {"<p>a</p><p>b</p><p>c</p><p>d</p>", true, 40},
        // A row with a set height is at least that high, at most the space.
        {"<tr height=\"30\"><td>a</td></tr>", true, 30},
        {"<tr height=\"90\"><td>a</td></tr>", true, 40},
        {"<tr height=\"25%\"><td>a</td></tr>", true, 17},
        {"<tr height=\"75%\"><td>a</td></tr>", true, 30},
    };
    for (const Case& c : cases) {
        Measured m(c.markup);
        EXPECT_EQ(m.tree->IsWrapping(), c.wrapping) << c.markup;
        EXPECT_EQ(m.tree->Layout(m.context, 100, 40), c.laidOut) << c.markup;
        EXPECT_EQ(m.tree->layoutHeight, c.laidOut) << c.markup;
    }
}

TEST(STMLPainting, LineIsCentredAndInset)
{
    Measured m("<hline/>");
    EXPECT_EQ(m.Paint({0, 0, 199, 12}), (std::vector<std::string>{"FillRectangle 6,6,193,6 #3C3C3CC8 Alphablend"}));
    Measured thick("<hline size=\"3\" color=\"red\" alpha=\"128\" hspace=\"0\"/>");
    EXPECT_EQ(thick.Paint({10, 0, 59, 9}, true),
              (std::vector<std::string>{"FillRectangle 10,6,59,8 #37FFFF80 Alphablend"}));
    Measured invisible("<hline alpha=\"0\"/>");
    EXPECT_TRUE(invisible.Paint({0, 0, 99, 12}).empty());
}

TEST(STMLPainting, ObjectsArePlacedByTheirAlignment)
{
    struct Case {
        const char* attributes;
        const char* fill;
    };
    // Rectangles in (10, 10)-(49, 29): 40 x 20 available.
    const Case cases[] = {
        // Vertically centred unless told otherwise.
        {"width=\"5\" height=\"6\"", "10,17,14,22"},
        {"width=\"5\" height=\"6\" align=\"right\" valign=\"bottom\"", "45,24,49,29"},
        {"width=\"5\" height=\"6\" align=\"center\" valign=\"center\"", "27,17,31,22"},
        {"width=\"50%\" height=\"100%\" align=\"right\"", "30,10,49,29"},
        {"width=\"labelspace\" height=\"2\" valign=\"top\"", "10,10,49,11"},
        {"", "10,19,10,19"},
    };
    for (const Case& c : cases) {
        Measured m(std::string("<tr height=\"20\"><td padding=\"0\"><rectangle ") + c.attributes +
                   "/></td></tr>");
        m.tree->Layout(m.context, 40, 20);
        m.drawer.log.clear();
        // The rectangle alone, at full height, as a cell gives it.
        dynamic_cast<MSTMLTableCell&>(*m.Row(0).cells[0]).items[0]->Paint(m.context, {10, 10}, {49, 29}, false);
        EXPECT_EQ(m.drawer.log,
                  (std::vector<std::string>{std::string("FillRectangle ") + c.fill + " #FF0000FF Alphablend"}))
            << c.attributes;
    }
}

TEST(STMLPainting, RectangleBorderGoesThroughTheStyle)
{
    Measured m("<rectangle color=\"00000000\" bordercolor=\"102030\" width=\"100%\" height=\"5\"/>");
    EXPECT_EQ(m.Paint({0, 0, 9, 4}), (std::vector<std::string>{"Rectangle 0,0,9,4 #1020307F Alphablend"}));
    Measured both("<rectangle color=\"40506070\" bordercolor=\"102030\" width=\"100%\" height=\"5\"/>");
    EXPECT_EQ(both.Paint({0, 0, 9, 4}), (std::vector<std::string>{"Rectangle 0,0,9,4 #1020307F Alphablend",
                                                                   "FillRectangle 1,1,8,3 #40506070 Alphablend"}));
}

TEST(STMLPainting, CellsAlignTheirContentsVertically)
{
    struct Case {
        const char* valign;
        const char* fill;
    };
    const Case cases[] = {
        {"top", "0,0,3,9"},
        {"center", "0,15,3,24"},
        {"bottom", "0,30,3,39"},
    };
    for (const Case& c : cases) {
        Measured m(std::string("<tr height=\"40\"><td padding=\"0\" valign=\"") + c.valign +
                   "\"><rectangle width=\"4\" height=\"10\" valign=\"top\"/></td></tr>");
        EXPECT_EQ(m.Paint({0, 0, 99, 39}),
                  (std::vector<std::string>{std::string("FillRectangle ") + c.fill + " #FF0000FF Alphablend"}))
            << c.valign;
    }
}

// The first row of an indicator's bar (its gradient is drawn row by row) and
// its marker.
std::vector<std::string> IndicatorCalls(const std::string& attributes)
{
    Measured m("<indicator width=\"100%\" height=\"10\" " + attributes + "/>");
    const std::vector<std::string> log = m.Paint({0, 0, 100, 9});
    std::vector<std::string> calls;
    if (!log.empty() && log[0].rfind("FillRectangle", 0) == 0)
        calls.push_back(log[0].substr(0, log[0].find(' ', 14)));
    for (const std::string& line : log)
        if (line.rfind("Rectangle", 0) == 0 || line.find("#0000007F") != std::string::npos)
            calls.push_back(line.substr(0, line.find(" #")));
    return calls;
}

TEST(STMLPainting, IndicatorBarsAndMarkers)
{
    struct Case {
        const char* attributes;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"value=\"0.25\"", {"FillRectangle 0,1,25,1", "Rectangle 1,1,99,8", "FillRectangle -1,2,1,7"}},
        {"value=\"0.75\" middle=\"0.5\"", {"FillRectangle 50,1,75,1", "Rectangle 1,1,99,8", "FillRectangle 49,2,51,7"}},
        {"value=\"0.2\" middle=\"0.5\"", {"FillRectangle 20,1,50,1", "Rectangle 1,1,99,8", "FillRectangle 49,2,51,7"}},
        // Outside the range the bar ends at the range's end.
        {"value=\"7\"", {"FillRectangle 0,1,100,1", "Rectangle 1,1,99,8", "FillRectangle -1,2,1,7"}},
        {"value=\"-3\" min=\"-1\" max=\"1\"", {"FillRectangle 0,1,50,1", "Rectangle 1,1,99,8", "FillRectangle 49,2,51,7"}},
        // An empty range puts bar and marker at the left edge.
        {"value=\"5\" min=\"2\" max=\"2\" middle=\"9\"",
         {"FillRectangle 0,1,0,1", "Rectangle 1,1,99,8", "FillRectangle -1,2,1,7"}},
        {"value=\"nan\" middle=\"inf\"", {"FillRectangle 0,1,0,1", "Rectangle 1,1,99,8", "FillRectangle -1,2,1,7"}},
        {"value=\"0.5\" color=\"00000000\"", {"Rectangle 1,1,99,8", "FillRectangle -1,2,1,7"}},
        {"value=\"0.5\" bordercolor=\"00000000\"", {"FillRectangle 0,1,50,1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndicatorCalls(c.attributes), c.calls) << c.attributes;
}

// Glyphs of the fake font are drawn as AlphaMask calls; the log keeps their
// colour.
std::vector<std::string> Without(const std::vector<std::string>& log, const char* part)
{
    std::vector<std::string> kept;
    for (const std::string& line : log)
        if (line.find(part) == std::string::npos)
            kept.push_back(line);
    return kept;
}

TEST(STMLPainting, HighlightAndInversion)
{
    struct Case {
        const char* markup;
        bool inverted;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a", false, {"AlphaMask 0,1,5,11 0,0 #000000FF Alphablend"}},
        // Highlighted text: a block of the text colour, the glyph contrasting.
        {"<ci>a</ci>", false,
         {"FillRectangle 0,0,6,12 #000000FF Alphablend", "AlphaMask 0,1,5,11 0,0 #FFFFFFFF Alphablend"}},
        {"<ci>a</ci>", true,
         {"FillRectangle 0,0,6,12 #FFFFFFFF Alphablend", "AlphaMask 0,1,5,11 0,0 #000000FF Alphablend"}},
        {"a", true, {"AlphaMask 0,1,5,11 0,0 #FFFFFFFF Alphablend"}},
        // Red keeps its colour on an inverted background.
        {"<cred>a</cred>", true, {"AlphaMask 0,1,5,11 0,0 #C80000FF Alphablend"}},
        {"<alpha value=\"128\">a</alpha>", false, {"AlphaMask 0,1,5,11 0,0 #00000080 Alphablend"}},
        {"<cd>a</cd>", true, {"AlphaMask 0,1,5,11 0,0 #FFFFFFFF Alphablend"}},
        // An inverting paragraph: a block of the text colour, text contrasting.
        {"<p invert=\"1\">a</p>", false, {"AlphaMask 0,1,5,11 0,0 #FFFFFFFF Alphablend"}},
        // An explicit fill cancels the inversion for the contents.
        {"<p fill=\"C0C0C0\">a</p>", true, {"AlphaMask 0,1,5,11 0,0 #000000FF Alphablend"}},
    };
    for (const Case& c : cases) {
        Measured m(c.markup);
        // Rows of box fills span the whole width; the rest is the text.
        EXPECT_EQ(Without(m.Paint({0, 0, 99, 12}, c.inverted), ",99,"), c.calls) << c.markup;
    }
}

TEST(STMLPainting, RowsPlaceTheirCells)
{
    // Inside the frame of 2: 96 pixels less 4 between the cells, 46 each.
    Measured m("<tr border=\"1\" padding=\"1\" cellspaces=\"4\"><td padding=\"0\"><rectangle width=\"100%\" "
               "height=\"16\"/></td><td padding=\"0\"><rectangle width=\"100%\" height=\"16\"/></td></tr>");
    EXPECT_EQ(m.Paint({0, 0, 99, 19}), (std::vector<std::string>{"Rectangle 0,0,99,19 #000000FF Alphablend",
                                                                 "FillRectangle 2,2,47,17 #FF0000FF Alphablend",
                                                                 "FillRectangle 52,2,97,17 #FF0000FF Alphablend"}));
}

TEST(STMLPainting, ImagesFromTheTableTheStyleAndTheIcons)
{
    MBitmap picture({3, 2});
    Measured m("a<img number=\"5\"/><img bitmap=\"question\"/><img icon=\"bullet2\"/><img number=\"6\"/>");
    m.style.bitmap = &picture;
    ASSERT_TRUE(m.tree->SetImage(5, &picture));
    // Inline pictures follow the text in its line, each centred in its
    // cell; the icon (9 x 9) in the shape colour; an unknown id shows nothing.
    const std::vector<std::string> expected = {
        "AlphaMask 0,1,5,11 0,0 #000000FF Alphablend",
        "StretchBlt 7,5,9,6 0,0,2,1 255 Alphablend",
        "StretchBlt 10,5,12,6 0,0,2,1 255 Alphablend",
        "AlphaMask 13,2,21,10 0,0 #3C3C3CFF Alphablend",
    };
    EXPECT_EQ(Without(m.Paint({0, 0, 99, 12}), ",99,"), expected);
    // An icon larger than its place is scaled down, keeping its proportions.
    Measured small("<rectangle/>");
    MSTMLImage icon;
    icon.pictureKind = MSTMLImage::kStdIcon;
    icon.pictureId = 97;  // 9 x 9
    icon.objectWidth = {MSTMLSize::kPercent, 100, 0};
    icon.objectHeight = {MSTMLSize::kPercent, 100, 0};
    icon.Paint(small.context, {0, 0}, {13, 2}, false);
    EXPECT_EQ(small.drawer.log, (std::vector<std::string>{"StretchBlt 5,0,7,2 0,0,8,8 255 Alphablend"}));
}

}  // namespace

namespace {

// Runs that change nothing (font 0 is the default font here) must not move a
// glyph: the same text cut into runs at many places lays out and paints as
// one run, justified lines and breaks at run ends included.
TEST(STMLPainting, RunBoundariesDoNotMoveGlyphs)
{
    const std::string text = "aaa bb cccc d eeeee ff ggg hhhh ii j kkk";
    const std::vector<std::string> whole = Measured(text).Paint({0, 0, 69, 99});
    ASSERT_EQ(whole.size(), 30u);  // one mask per letter, over five lines
    for (size_t every : {1u, 2u, 3u, 4u, 7u}) {
        std::string cut;
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % every == 0)
                cut += i % (2 * every) == 0 ? "<normal>" : "</normal>";
            cut += text[i];
        }
        Measured m(cut);
        EXPECT_EQ(m.Paint({0, 0, 69, 99}), whole) << cut;
        EXPECT_EQ(m.tree->GetMinimalWidth(m.context), 35) << cut;
    }
}

}  // namespace
