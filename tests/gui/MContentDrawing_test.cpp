/*
 * Draws and measures contents through the test style's software drawer, and loads them from XML
 * attributes and markup. The Drawing fixture gives each test a fresh style, a 200 by 100 bitmap
 * and a drawer aimed at it. Recorder, an external object always 50 by 20, stores the rectangle it
 * is handed, so placement, borders and clipping can be read back without looking at pixels. Other
 * tests check copy-on-write: a content copied and then edited gets its own record, and what that
 * record shares or clones with the first one depends on ownership.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestStyle.h"
#include "values/MGUIEnumerations.h"

namespace {

using gui_test::TestStyle;

// The test style's drawer over a small bitmap; content borders are 2 across
// and 1 down, spaces 4 across and 2 down.
struct Drawing {
    TestStyle style;
    MBitmap bitmap{MVector2DT<int>{200, 100}};
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, &style};
    Drawing() { drawer.SetTarget(&bitmap); }
    // The line height of the drawer's default font, font -1; the expected heights below are built
    // from it.
    int32_t LineHeight() { return drawer.GetFont(-1)->GetLineHeight(); }
    // Measures the text's width by laying it out 100000 pixels wide, far wider than any text here,
    // so it stays on one line and the width written back is its unwrapped width.
    int32_t TextWidth(const char* text)
    {
        int32_t width = 0;
        MTextMeasure::HeightForWidth(text, *drawer.GetFont(-1), 100000, 16, &width);
        return width;
    }
};

// An external object of a fixed size that records where it was drawn.
class Recorder : public MContentObject {
public:
    // An empty rectangle (right below left) until Draw runs, so a test can tell whether anything
    // was drawn.
    MRectT<int> drawnAt{0, 0, -1, -1};
    MContentObject* Clone() const override { return new Recorder(*this); }
    void Draw(const MContent&, MDrawer&, const MRectT<int>& rect) override { drawnAt = rect; }
    void GetExtent(const MContent&, MDrawer&, int32_t& width, int32_t& height) override
    {
        width = 50;
        height = 20;
    }
    bool IsWrapping(MDrawer&) override { return false; }
    int32_t GetWidth(const MContent&, MDrawer&, int32_t) override { return 50; }
    // Reports that all 50 pixels of width are used, whatever width it is offered.
    int32_t GetHeight(const MContent&, MDrawer&, int32_t, int32_t* used) override
    {
        if (used)
            *used = 50;
        return 20;
    }
    int32_t GetMinimalWidth(const MContent&, MDrawer&) override { return 50; }
    int32_t GetUnwrappedHeight(const MContent&, MDrawer&) override { return 20; }
};

struct AlignCase {
    const char* alignment;
    MRectT<int> rect;
    MRectT<int> drawnAt;
};

// With borders set to 0, the 50 by 20 object is placed inside the rectangle by its alignment.
// Centre in 200 by 100: x = (200 - 50) / 2 = 75 to 124, y = (100 - 20) / 2 = 40 to 59. Right and
// bottom put it at 150..199 and 80..99. Left,top and left,center expect the whole rectangle back
// rather than a 50 by 20 box.
TEST(ContentDrawing, MeasuredContentIsPlacedByItsAlignment)
{
    const AlignCase cases[] = {
        {"left,top", {0, 0, 199, 99}, {0, 0, 199, 99}},
        {"center,center", {0, 0, 199, 99}, {75, 40, 124, 59}},
        {"right,bottom", {0, 0, 199, 99}, {150, 80, 199, 99}},
        {"left,center", {10, 10, 109, 19}, {10, 10, 109, 19}}, // left keeps both edges; clamped height
    };
    for (const AlignCase& c : cases) {
        Drawing d;
        MContent content;
        auto* recorder = new Recorder;
        // The content takes ownership of the new Recorder; the raw pointer is kept only to read
        // drawnAt afterwards.
        content.Edit().SetExternal(recorder, true);
        content.Edit().SetBorders({0, 0});
        content.Edit().alignment = static_cast<uint8_t>(MAlignment::EnumFromName(c.alignment));
        DrawContent(content, d.drawer, c.rect);
        EXPECT_EQ(recorder->drawnAt, c.drawnAt) << c.alignment;
    }
}

// The default borders of 2 across and 1 down take {0,0,99,49} down to {2,1,97,48}. After the draw,
// the clip the caller set must be back unchanged.
TEST(ContentDrawing, BordersShrinkTheRectangleAndTheClipIsRestored)
{
    Drawing d;
    MContent content;
    auto* recorder = new Recorder;
    content.Edit().SetExternal(recorder, true);
    d.drawer.SetClipRect({5, 5, 150, 90});
    DrawContent(content, d.drawer, {0, 0, 99, 49});
    EXPECT_EQ(recorder->drawnAt, (MRectT<int>{2, 1, 97, 48}));
    EXPECT_EQ(d.drawer.GetClipRect(), (MRectT<int>{5, 5, 150, 90}));
    // Left at 160 lies past the clip's right edge of 150, so nothing is drawn and drawnAt still
    // holds the first rectangle.
    DrawContent(content, d.drawer, {160, 0, 199, 49}); // outside the clip: nothing drawn
    EXPECT_EQ(recorder->drawnAt, (MRectT<int>{2, 1, 97, 48}));
}

void PaintNothing(const MContent&, MDrawer&, const MRectT<int>&) {}

// Each expected size adds the borders (4 across, 2 down) to the text and picture sizes, plus one
// spacing between them.
TEST(ContentMeasuring, TextAndPictureMeasures)
{
    Drawing d;
    const int32_t line = d.LineHeight();
    const int32_t tw = d.TextWidth("Kestrune");
    const int32_t pw = 8, ph = 8; // the style's icon 0
    MContent empty(MString(""));
    int32_t w = -1, h = -1;
    GetContentExtent(empty, d.drawer, w, h);
    EXPECT_EQ(w, 0);
    // An empty text still counts as one line high: line plus the 2 pixels of top and bottom
    // border.
    EXPECT_EQ(h, line + 2);

    MContent above(MString("Kestrune"), 0);
    // Picture position 3 stacks the picture above the text. Width is the wider of the two plus 4
    // of border; height is picture, line, the 2-pixel vertical spacing and 2 of border.
    above.Edit().picturePosition = 3;
    GetContentExtent(above, d.drawer, w, h);
    EXPECT_EQ(w, std::max(tw, pw) + 4);
    EXPECT_EQ(h, ph + line + 2 + 2);
    EXPECT_EQ(GetContentHeight(above, d.drawer, 1000, nullptr), ph + 2 + line + 2);

    MContent left(MString("Kestrune"), 0);
    GetContentExtent(left, d.drawer, w, h);
    // With the picture beside the text, the 4-pixel horizontal spacing lies between them: 8 + text
    // + 4 + 4 of border.
    EXPECT_EQ(w, pw + tw + 4 + 4);
    EXPECT_EQ(h, std::max(line, ph) + 2);
    EXPECT_EQ(GetContentMinimalWidth(left, d.drawer), tw + pw + 4 + 4);

    MContent painted;
    painted.Edit().SetExternal(new Recorder, true);
    // With a paint callback set, the external object's 50 by 20 is not used. Every measure is 0,
    // except that the extent's height keeps the 2 pixels of border.
    painted.Edit().paintCallback = &PaintNothing;
    GetContentExtent(painted, d.drawer, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(GetContentHeight(painted, d.drawer, 100, nullptr), 0);
    EXPECT_EQ(GetContentWidth(painted, d.drawer, 100), 0);
    EXPECT_EQ(GetContentMinimalWidth(painted, d.drawer), 0);
    EXPECT_EQ(GetContentUnwrappedHeight(painted, d.drawer), 0);
}

// The narrowest width for a height is found in a bounded number of layouts,
// and it is the narrowest: one pixel less needs more height.
TEST(ContentMeasuring, WidthForHeightIsTheNarrowestAndTakesFewPasses)
{
    Drawing d;
    MFont& font = *d.drawer.GetFont(-1);
    std::string words;
    // About 300 words (one in seven "alignment", then "of" on other multiples of three), long
    // enough to wrap into 200 lines.
    for (int i = 0; i < 300; ++i)
        words += (i % 7 == 0 ? "alignment " : i % 3 == 0 ? "of " : "tracks ");
    const MString text(words.c_str());
    for (int32_t lines : {1, 3, 10, 40, 200}) {
        const int32_t height = lines * d.LineHeight();
        int32_t passes = 0;
        // The measure writes back how many layouts it tried; 25 is the bound asserted for every
        // line count.
        const int32_t width = MTextMeasure::WidthForHeight(text, font, height, 0, &passes);
        EXPECT_LE(passes, 25) << lines << " lines";
        EXPECT_LE(MTextMeasure::HeightForWidth(text, font, width, 0, nullptr), height) << lines << " lines";
        // At the text's minimal width there is no narrower layout to compare with, so the
        // one-pixel-less check applies only above it.
        if (width > MTextMeasure::MinimalWidth(text, font, 0)) {
            EXPECT_GT(MTextMeasure::HeightForWidth(text, font, width - 1, 0, nullptr), height) << lines << " lines";
        }
    }
}

struct XmlCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> attributes;
    uint16_t flags;
    int32_t fontId;
    bool throws;
};

TEST(ContentXml, AttributesSetWhatTheyName)
{
    // In the last case the font comes before the alignment, and "left, top" with a space is
    // rejected with an exception. The font id 1 that was already read stays set, and no content
    // flags are set.
    const XmlCase cases[] = {
        {"text and icon", {{"text", "Open"}, {"icon", "load"}}, 3, -1, false},
        {"stml wins over text", {{"stml", "<b>x</b>"}, {"text", "t"}, {"icon", "ok"}}, 8, -1, false},
        {"horizontal border alone", {{"borderx", "7"}}, 32, -1, false},
        {"bitmap without icon", {{"bitmap", "question"}}, 2, -1, false},
        {"bad alignment after a font", {{"font", "bold"}, {"alignment", "left, top"}}, 0, 1, true},
    };
    for (const XmlCase& c : cases) {
        MXMLItem element;
        for (const auto& [name, value] : c.attributes)
            element.SetAttribute(name, value);
        MContent content;
        bool threw = false;
        try {
            LoadContentFromXml(content, element);
        } catch (const MException&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.what;
        EXPECT_EQ(content.Get().contentFlags, c.flags) << c.what;
        EXPECT_EQ(content.Get().fontId, c.fontId) << c.what;
    }
    // Names are matched without regard to case ("RIGHT,BOTTOM"), and the long attribute name sets
    // the spacing between picture and text.
    MXMLItem element;
    element.SetAttribute("icon", "book");
    element.SetAttribute("alignment", "RIGHT,BOTTOM");
    element.SetAttribute("spacebetweentextandbitmap", "9");
    MContent content;
    LoadContentFromXml(content, element);
    EXPECT_EQ(content.Get().pictureId, 144);
    EXPECT_EQ(content.Get().alignment, 10);
    EXPECT_EQ(content.Get().spacing, 9);
}

// The copy shares the original's record until it is changed. Loading XML into it must give it a
// record of its own first.
TEST(ContentXml, LoadingASharedContentChangesOnlyTheLoadedOne)
{
    MContent original(MString("before"));
    MContent shared = original;
    MXMLItem element;
    element.SetAttribute("text", "after");
    LoadContentFromXml(shared, element);
    EXPECT_EQ(shared.GetText(), MString("after"));
    EXPECT_EQ(original.GetText(), MString("before")) << "the other holder keeps its data";
}

TEST(ContentSTML, MarkupReplacesTextAndPictureAndTakesTheSingleLineBit)
{
    MContent content(MString("text"), 3);
    // Of the layout flags 16 and 8, the markup keeps only 8. Text and picture flags give way to
    // the STML flag alone.
    content.SetTextLayoutFlags(16 | 8);
    SetContentSTML(content, "<b>bold</b> plain");
    EXPECT_EQ(content.Get().contentFlags, MContentData::STMLFlag);
    EXPECT_EQ(content.Get().textLayoutFlags, 8);
    ASSERT_NE(GetContentSTML(content), nullptr);
    EXPECT_TRUE(GetContentSTML(content)->IsSingleLine());
    MContent copy = content;
    // Editing the copy makes it a private record, and its markup tree is a separate one, not null.
    copy.Edit().textOpacity = 7; // a private record with its own tree
    EXPECT_NE(GetContentSTML(copy), GetContentSTML(content));
    EXPECT_NE(GetContentSTML(copy), nullptr);
}

}  // namespace

namespace {

// An owned external object is cloned into the copy's own record. A borrowed one is shared by
// pointer, and only an owned one carries ExternalOwnedFlag in the copy.
TEST(ContentDrawing, OwnedExternalObjectsAreClonedWithTheRecordAndBorrowedOnesShared)
{
    for (bool owned : {true, false}) {
        Recorder borrowed;
        MContent content;
        MContentObject* object = owned ? new Recorder : &borrowed;
        content.Edit().SetExternal(object, owned);
        MContent copy = content;
        copy.Edit().textOpacity = 1; // the copy's own record
        EXPECT_EQ(copy.Get().external == object, !owned);
        EXPECT_EQ(content.Get().external, object);
        EXPECT_EQ((copy.Get().contentFlags & MContentData::ExternalOwnedFlag) != 0, owned);
    }
}

}  // namespace

namespace {

// Rectangles too small for their content still measure and draw.
TEST(ContentMeasuring, NarrowAndEmptyRectanglesAreSafe)
{
    Drawing d;
    MContent content(MString("Tracks of one source"), 1);
    content.SetTextLayoutFlags(0);
    // Widths of 0 and below give a rectangle whose right edge is left of its left edge; e.g. -20
    // gives right = 10 - 20 - 1 = -11. Measuring must still return no negative size, and drawing
    // must return.
    for (int32_t width : {-20, 0, 1, 3}) {
        int32_t used = -1;
        const int32_t height = GetContentHeight(content, d.drawer, width, &used);
        EXPECT_GE(height, 0) << width;
        EXPECT_GE(GetContentWidth(content, d.drawer, width), 0) << width;
        DrawContent(content, d.drawer, {10, 10, 10 + width - 1, 20});
    }
}

}  // namespace
