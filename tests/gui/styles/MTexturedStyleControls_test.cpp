// The textured style's control painting: the dispatch by control type, the
// window's caption strip and resize grip, check marks, scroll bars and the
// item painters, painted through a style read from a definition.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleControlGeometry.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

namespace Geometry = MTexturedStyleControlGeometry;

// White paper under every painted control, so a pixel that the style leaves alone reads FFFFFF, as
// the "empty", "nobackground" and "static" cases and the unselected list item expect.
const MColor kControlsPaper(255, 255, 255, 255);

// Packs 0xRRGGBB into an opaque colour, one byte per channel. For example, 0xFF8000 gives red 255,
// green 128, blue 0 and alpha 255; each uint8_t cast keeps only the low eight bits of its shift.
constexpr MColor ControlsRgb(uint32_t rgb) { return MColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255); }

// Colours a part of an element flat (no gradient), its normal state included.
void ColourElement(MXMLItem& root, const char* element, const char* part, const char* color)
{
    MXMLItem& item = *root.GetOrCreateSubItem(element)->GetOrCreateSubItem(part);
    item.SetAttribute("color", color);
    // A gradient of 0 makes the whole part one colour, so any pixel inside it can be compared
    // against the listed colour.
    item.SetAttribute("gradient", 0);
    item.GetOrCreateSubItem("normal");
}

// A textured style whose elements each paint their own flat colour.
struct ControlsStyleFixture {
    styles_test::StyleFile file;
    MTexturedStyle style;
    gui_test::TestWindows test;
    // The parent of every control that the tests make. The constructor enables it.
    MControl window{nullptr, "window"};

    // The extra callback gets the root after the flat colours are set and before the style is
    // computed. A test can therefore add attributes, such as borders or sizes, or recolour an
    // element, and the style sees them.
    explicit ControlsStyleFixture(const std::function<void(MXMLItem&)>& extra = nullptr)
    {
        MXMLItem& root = file.Root();
        struct Part {
            const char *element, *part, *color;
        };
        // Each element part gets its own grey or hue, so the colour of a painted pixel names the
        // element that painted it. Types that have no entry of their own borrow another element's
        // colour: listbox and treecontrol show "control", and switcher shows "edit".
        const Part elements[] = {
            {"window", "image", "101010FF"},       {"panel", "image", "202020FF"},      {"control", "image", "303030FF"},
            {"edit", "image", "404040FF"},         {"menu", "image", "505050FF"},       {"button", "image", "606060FF"},
            {"captionbutton", "image", "707070FF"}, {"tabset", "image", "808080FF"},     {"menubar", "image", "909090FF"},
            {"hscrollbar", "image", "A0A0A0FF"},   {"hscrollbar", "locator", "B0B0B0FF"}, {"hscrollbar", "imagedark", "C0C0C0FF"},
            {"checkbox", "image", "D0D0D0FF"},     {"radiobutton", "image", "D8D8D8FF"}, {"checkbox", "off", "E0E0E0FF"},
            {"checkbox", "on", "E8E8E8FF"},        {"radiobutton", "off", "F0F0F0FF"},  {"listcontrol", "selector", "112233FF"},
            {"listcontrol", "selecteditem", "445566FF"}, {"menu", "selecteditem", "778899FF"},
            {"window", "normalcaption", "AA0000FF"},
        };
        for (const Part& part : elements)
            ColourElement(root, part.element, part.part, part.color);
        if (extra)
            extra(root);
        // Computed only once every part and the extra edits are in the file. Later edits to the
        // file would not reach the style.
        styles_test::ComputeTextured(style, file);
        window.SetFlag(MControlFlag::Enabled, true);
    }

    // Paints the control's background on white paper.
    MBitmap Paint(MControl& control, MVector2DT<int> size, bool* painted = nullptr)
    {
        // The size is stored first so that the style paints to this size. The bitmap is made the
        // same size, so pixel (x, y) is the control's own point (x, y).
        control.StoreSize(size);
        MBitmap bitmap(size);
        bitmap.Fill(kControlsPaper);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, &style);
        drawer.SetTarget(&bitmap);
        // The returned flag is kept only when the caller asks for it. The pixels are returned
        // either way.
        const bool result = style.PaintControlBackground(&control, &drawer);
        if (painted)
            *painted = result;
        return bitmap;
    }
};

// The id and the control type both come from the same name, so a test that passes "edit" gets an
// enabled control of type edit whose id is also "edit".
MControl* NewTypedControl(MControl& parent, const char* type)
{
    MControl* control = new MControl(&parent, type);
    control->SetControlType(MControlType::EnumFromName(type));
    control->SetFlag(MControlFlag::Enabled, true);
    return control;
}

// Each grip case gives the line width, the borders, and then the expected leg and inset. A line
// width of 0 or -5 gives the same inset of 2 as a width of 1, and a width of 3 gives 4. Borders of
// 4 and 4 give a leg of 4, and so do borders of 0 and 0. Borders of 10 and 12 give a leg of 8.
TEST(TexturedControlGeometry, GripCheckMarkExpanderAndLuminance)
{
    struct GripCase {
        int32_t lineWidth, borderX, borderY, leg, inset; // leg d - g, inset g
    };
    const GripCase grips[] = {{1, 4, 4, 4, 2}, {0, 4, 4, 4, 2}, {3, 4, 4, 4, 4}, {1, 10, 12, 8, 2}, {-5, 0, 0, 4, 2}};
    for (const GripCase& c : grips) {
        const Geometry::GripTriangle grip = Geometry::ComputeGrip(c.lineWidth, c.borderX, c.borderY, {99, 49});
        // b is the right-angle corner: a shares its row and c shares its column. The inset moves b
        // in from the corner (99, 49) by the same amount on both axes.
        EXPECT_EQ(grip.b, (MVector2DT<int>{99 - c.inset, 49 - c.inset})) << c.lineWidth << " " << c.borderX;
        EXPECT_EQ(grip.b.x - grip.a.x, c.leg);
        EXPECT_EQ(grip.b.y - grip.c.y, c.leg);
        EXPECT_EQ(grip.a.y, grip.b.y);
        EXPECT_EQ(grip.c.x, grip.b.x);
    }

    struct MarkCase {
        int32_t onWidth, borderX, markWidth, markHeight, height;
        MRectT<int> expected;
    };
    // The rects are inclusive, so x2 - x1 + 1 equals the mark width in every case: 4..15 is 12
    // wide, 2..17 is 16 and -3..4 is 8. Heights follow the same rule: 0..15 is 16 and -2..5 is 8.
    const MarkCase marks[] = {
        {16, 2, 12, 12, 20, {4, 4, 15, 15}}, // (16 + 1 - 12 + 4) / 2 = 4
        {16, 2, 16, 16, 16, {2, 0, 17, 15}},
        {0, 0, 8, 8, 4, {-3, -2, 4, 5}},     // a mark taller than the box hangs over both edges
    };
    for (const MarkCase& c : marks)
        EXPECT_EQ(Geometry::CheckMarkRect(c.onWidth, c.borderX, {c.markWidth, c.markHeight}, c.height), c.expected);

    // 11 x 11 with a cross offset of 3: radius 3, a 5-pixel cross each way.
    const Geometry::ExpanderGeometry expander = Geometry::ComputeExpander({0, 0, 10, 10}, 3);
    // The rect {0, 0, 10, 10} is inclusive, so its centre is (5, 5).
    EXPECT_EQ(expander.centre, (MVector2DT<int>{5, 5}));
    EXPECT_EQ(expander.radius, 3);
    // Each arm holds an inclusive range, first in x and last in y, so y + 1 - x is its length in
    // pixels.
    EXPECT_EQ(expander.horizontal.y + 1 - expander.horizontal.x, 5);
    EXPECT_EQ(expander.vertical.y + 1 - expander.vertical.x, 5);

    // The weights add up to 65535, so a grey of g reads g - 1 (0 stays 0).
    struct LuminanceCase {
        MColor color;
        int32_t luminance;
    };
    // Pure green reads 149. The pure red case has alpha 0 and still reads 76, so alpha does not
    // enter the luminance.
    for (const LuminanceCase& c : {LuminanceCase{MColor(0x80, 0x80, 0x80, 255), 127},
                                   LuminanceCase{MColor(0x81, 0x81, 0x81, 255), 128},
                                   LuminanceCase{MColor(255, 255, 255, 255), 254}, LuminanceCase{MColor(0, 0, 0, 255), 0},
                                   LuminanceCase{MColor(0, 255, 0, 255), 149}, LuminanceCase{MColor(255, 0, 0, 0), 76}})
        EXPECT_EQ(Geometry::Luminance(c.color), c.luminance) << std::hex << c.color.ToWord();
}

// Paints each type on a 30 x 20 control and checks the returned flag and the centre pixel's colour
// together.
TEST(TexturedControlPainting, DispatchByControlType)
{
    ControlsStyleFixture fixture;
    struct Case {
        const char* type;
        bool painted;
        MColor centre; // the middle pixel's colour
    };
    const Case cases[] = {
        {"window", true, ControlsRgb(0x101010)},      {"panel", true, ControlsRgb(0x202020)},     {"control", true, ControlsRgb(0x303030)},
        {"listbox", true, ControlsRgb(0x303030)},     {"treecontrol", true, ControlsRgb(0x303030)}, {"edit", true, ControlsRgb(0x404040)},
        {"switcher", true, ControlsRgb(0x404040)},    {"menu", true, ControlsRgb(0x505050)},      {"button", true, ControlsRgb(0x606060)},
        {"captionbutton", true, ControlsRgb(0x707070)}, {"tabset", true, ControlsRgb(0x808080)},  {"menubar", true, ControlsRgb(0x909090)},
        // No background of their own, yet the content is painted after it:
        // a static's text depends on that answer.
        {"empty", true, ControlsRgb(0xFFFFFF)},      {"nobackground", true, ControlsRgb(0xFFFFFF)}, {"static", true, ControlsRgb(0xFFFFFF)},
    };
    for (const Case& c : cases) {
        MControl* control = NewTypedControl(fixture.window, c.type);
        // The flag starts as the opposite of the expected answer, so a paint that never writes it
        // fails the check.
        bool painted = !c.painted;
        const MBitmap bitmap = fixture.Paint(*control, {30, 20}, &painted);
        EXPECT_EQ(painted, c.painted) << c.type;
        // The centre pixel (15, 10) lies inside any border, so it shows the element's flat image
        // colour, or white paper where nothing is painted.
        EXPECT_EQ(bitmap.GetPixel(15, 10).ToWord(), c.centre.ToWord()) << c.type;
    }
}

// Covers the caption strip at the top of a window and the resize grip in its bottom-right corner.
TEST(TexturedControlPainting, CaptionStripAndResizeGrip)
{
    struct Case {
        const char* what;
        int32_t captionType;
        bool underCaption, resizable;
        MColor top, body;
    };
    const Case cases[] = {
        {"no caption", MCaptionType::None, false, false, ControlsRgb(0x101010), ControlsRgb(0x101010)},
        {"caption over the image", MCaptionType::Normal, false, false, ControlsRgb(0xAA0000), ControlsRgb(0x101010)},
        {"background under the caption", MCaptionType::Normal, true, false, ControlsRgb(0xAA0000), ControlsRgb(0x101010)},
        {"resizable", MCaptionType::None, false, true, ControlsRgb(0x101010), ControlsRgb(0x101010)},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture so that its backgroundundercaption setting is read by a
        // newly computed style. The caption strip is 6 rows tall and the window image has 4-pixel
        // borders.
        ControlsStyleFixture fixture([&c](MXMLItem& root) {
            MXMLItem& caption = *root.GetOrCreateSubItem("window")->GetOrCreateSubItem("normalcaption");
            caption.SetAttribute("captionimageheight", 6);
            caption.SetAttribute("backgroundundercaption", c.underCaption ? 1 : 0);
            MXMLItem& image = *root.GetOrCreateSubItem("window")->GetOrCreateSubItem("image");
            image.SetAttribute("borderx", 4);
            image.SetAttribute("bordery", 4);
        });
        MControl& window = fixture.window;
        window.SetControlType(MControlType::EnumFromName("window"));
        window.SetCaptionType(c.captionType);
        window.SetFlag(MControlFlag::ResizableHorizontally, c.resizable);
        // Only horizontal resizing is switched on, yet the "resizable" case expects the grip. One
        // resizable direction is enough to show it.
        window.SetFlag(MControlFlag::ResizableVertically, false);
        const MBitmap bitmap = fixture.Paint(window, {40, 30});
        // Row 2 lies inside the 6-row caption strip. Both caption cases expect the caption colour
        // there, whether or not the background goes under the caption. Row 15 is well below the
        // strip.
        EXPECT_EQ(bitmap.GetPixel(20, 2).ToWord(), c.top.ToWord()) << c.what;
        EXPECT_EQ(bitmap.GetPixel(20, 15).ToWord(), c.body.ToWord()) << c.what;
        // The grip: g = 2, d = 6 in the corner (39, 29); its inside is tinted.
        const MColor inside = bitmap.GetPixel(36, 26);
        // (32, 22) lies 7 pixels in from the corner on each axis, which is past the 6-pixel reach
        // of the grip, so it always shows the body. (36, 26) lies 3 pixels in, which is inside the
        // triangle.
        const MColor outside = bitmap.GetPixel(32, 22);
        EXPECT_EQ(outside.ToWord(), c.body.ToWord()) << c.what;
        EXPECT_EQ(inside.ToWord() != outside.ToWord(), c.resizable) << c.what;
        EXPECT_EQ(bitmap.GetPixel(38, 28).ToWord(), c.body.ToWord()) << c.what; // below the grip
    }
}

// The check box's mark is placed like the first CheckMarkRect case. With an on width of 16, a
// border of 2, a 12-pixel off mark and a height of 20, it covers columns 4..15. A checked box uses
// the 16-pixel on mark at columns 2..17.
TEST(TexturedControlPainting, CheckMarksSitUnderTheCheckBoxesOnMark)
{
    ControlsStyleFixture fixture([](MXMLItem& root) {
        MXMLItem& check = *root.GetOrCreateSubItem("checkbox");
        check.GetOrCreateSubItem("image")->SetAttribute("borderx", 2);
        check.GetOrCreateSubItem("on")->SetAttribute("width", 16);
        check.GetOrCreateSubItem("on")->SetAttribute("height", 16);
        check.GetOrCreateSubItem("off")->SetAttribute("width", 12);
        check.GetOrCreateSubItem("off")->SetAttribute("height", 12);
        MXMLItem& radio = *root.GetOrCreateSubItem("radiobutton");
        radio.GetOrCreateSubItem("image")->SetAttribute("borderx", 2);
        radio.GetOrCreateSubItem("on")->SetAttribute("width", 30); // not used for placing
        radio.GetOrCreateSubItem("off")->SetAttribute("width", 12);
        radio.GetOrCreateSubItem("off")->SetAttribute("height", 12);
    });
    struct Case {
        bool radio;
        int32_t state;
        MColor mark, box;
        int32_t left, right; // the mark's columns
    };
    const Case cases[] = {
        {false, 0, ControlsRgb(0xE0E0E0), ControlsRgb(0xD0D0D0), 4, 15},
        {false, 1, ControlsRgb(0xE8E8E8), ControlsRgb(0xD0D0D0), 2, 17},
        {true, 0, ControlsRgb(0xF0F0F0), ControlsRgb(0xD8D8D8), 4, 15},
    };
    for (const Case& c : cases) {
        MCheckBox* box = new MCheckBox(&fixture.window, "box");
        box->SetFlag(MControlFlag::Enabled, true);
        box->SetMode(MCheckBox::kRadioLook, c.radio);
        box->SetChecked(c.state);
        const MBitmap bitmap = fixture.Paint(*box, {40, 20});
        const std::string what = std::string(c.radio ? "radio " : "check ") + std::to_string(c.state);
        EXPECT_EQ(bitmap.GetPixel(c.left, 10).ToWord(), c.mark.ToWord()) << what;
        EXPECT_EQ(bitmap.GetPixel(c.right, 10).ToWord(), c.mark.ToWord()) << what;
        // The columns just outside the mark, and column 30 further right, show the box's image
        // colour. The mark therefore covers exactly the listed columns.
        EXPECT_EQ(bitmap.GetPixel(c.left - 1, 10).ToWord(), c.box.ToWord()) << what;
        EXPECT_EQ(bitmap.GetPixel(c.right + 1, 10).ToWord(), c.box.ToWord()) << what;
        EXPECT_EQ(bitmap.GetPixel(30, 10).ToWord(), c.box.ToWord()) << what;
    }
}

// The selector covers the bar from its left edge up to the column that the progress gives.
TEST(TexturedControlPainting, ProgressBarSelectorFollowsTheProgress)
{
    ControlsStyleFixture fixture([](MXMLItem& root) {
        ColourElement(root, "progressbar", "image", "204080FF");
        ColourElement(root, "progressbar", "selector", "FF8000FF");
    });
    struct Case {
        double progress;
        int32_t lastSelectorColumn; // -1: none
    };
    // 100 wide, no borders: the range runs 0 to 99, span 98.
    for (const Case& c : {Case{25.0, 24}, Case{0.0, 0}, Case{100.0, 98}}) {
        MProgressBar* bar = new MProgressBar(&fixture.window, "progress", 0.0, 100.0);
        bar->SetFlag(MControlFlag::Enabled, true);
        bar->SetValue(c.progress);
        const MBitmap bitmap = fixture.Paint(*bar, {100, 10});
        EXPECT_EQ(bitmap.GetPixel(c.lastSelectorColumn, 5).ToWord(), ControlsRgb(0xFF8000).ToWord()) << c.progress;
        // Every case here has its last selector column below 99, so each one also checks that the
        // next column is back in the image colour.
        if (c.lastSelectorColumn < 99) {
            EXPECT_EQ(bitmap.GetPixel(c.lastSelectorColumn + 1, 5).ToWord(), ControlsRgb(0x204080).ToWord())
                << c.progress;
        }
    }
}

// A panel whose colours are dark or light.
class ControlsTintedPanel : public MControl {
public:
    // Lets a test choose the colour that the style sees for a scroll bar's parent, so the same bar
    // can be painted on a dark or a light panel.
    ControlsTintedPanel(MControl* parent, MColor tint) : MControl(parent, "panel"), fTint(tint) {}
    MColor GetColorOverride() const override { return fTint; }

private:
    MColor fTint;
};

TEST(TexturedControlPainting, ScrollBarLocatorAndDarkBackground)
{
    ControlsStyleFixture fixture;
    struct Case {
        MColor parent;
        MColor track;
    };
    // The near-black parent gives the "imagedark" track colour C0C0C0. The red parent gives the
    // plain "image" track colour A0A0A0.
    for (const Case& c : {Case{MColor(20, 20, 20, 255), ControlsRgb(0xC0C0C0)}, Case{MColor(200, 30, 30, 255), ControlsRgb(0xA0A0A0)}}) {
        ControlsTintedPanel* panel = new ControlsTintedPanel(&fixture.window, c.parent);
        MScrollBar* bar = new MScrollBar(panel, "bar", MScrollBar::kHorizontal, 0, 100, 0, 50);
        bar->SetFlag(MControlFlag::Enabled, true);
        bar->StoreSize({100, 10});
        // The thumb is computed from the style's own arrow size and minimal thumb before painting.
        // Without this step the thumb would not be placed, and the assertion below would not hold.
        bar->ComputeThumb(fixture.style.GetScrollBarArrowSize(bar), fixture.style.GetScrollBarMinimalThumb(bar));
        ASSERT_LT(bar->GetThumbStart(), bar->GetThumbEnd());
        const MBitmap bitmap = fixture.Paint(*bar, {100, 10});
        // Without "locatordark" the dark locator is a copy of the locator.
        EXPECT_EQ(bitmap.GetPixel((bar->GetThumbStart() + bar->GetThumbEnd()) / 2, 5).ToWord(), ControlsRgb(0xB0B0B0).ToWord());
        // Two pixels past the thumb's end is track, which shows the colour chosen by the parent's
        // tint.
        EXPECT_EQ(bitmap.GetPixel(bar->GetThumbEnd() + 2, 5).ToWord(), c.track.ToWord());
    }
    // With no control, the arrow size is 12.
    EXPECT_EQ(fixture.style.GetScrollBarArrowSize(nullptr), 12);
}

TEST(TexturedItemPainting, ListAndMenuItems)
{
    ControlsStyleFixture fixture;
    struct Case {
        const char* type;
        uint8_t flags;
        bool current;
        MColor centre;
    };
    // Flag 8 marks a selected item, and `current` marks the cursor. The cursor's selector wins
    // over the selection. An item with neither paints nothing.
    const Case cases[] = {
        {"listbox", 4 | 8, false, ControlsRgb(0x445566)}, // selected
        {"listbox", 4, true, ControlsRgb(0x112233)},      // under the cursor
        {"listbox", 4 | 8, true, ControlsRgb(0x112233)},  // the cursor over the selection
        {"listbox", 4, false, ControlsRgb(0xFFFFFF)},     // neither: nothing
        {"menu", 4 | 8, false, ControlsRgb(0x778899)},
    };
    for (const Case& c : cases) {
        MControl* control = NewTypedControl(fixture.window, c.type);
        MBitmap bitmap({20, 10});
        bitmap.Fill(kControlsPaper);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, &fixture.style);
        drawer.SetTarget(&bitmap);
        // The inclusive rect {0, 0, 19, 9} covers the whole 20 x 10 bitmap, so the centre (10, 5)
        // is inside it.
        fixture.style.PaintItemBackground(control, &drawer, {0, 0, 19, 9}, c.flags, c.current);
        EXPECT_EQ(bitmap.GetPixel(10, 5).ToWord(), c.centre.ToWord())
            << c.type << " " << int(c.flags) << " " << c.current;
    }
}

TEST(TexturedItemPainting, ItemInversionFollowsThePaintedState)
{
    ControlsStyleFixture fixture([](MXMLItem& root) {
        // Only the selected item's part is marked "Inverted". The bitmap is never checked in this
        // test; only the list's Inverted flag is.
        root.GetOrCreateSubItem("listcontrol")->GetOrCreateSubItem("selecteditem")->SetAttribute("inversion", MString("Inverted"));
    });
    MControl* list = NewTypedControl(fixture.window, "listbox");
    MBitmap bitmap({20, 10});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(list, &fixture.style);
    drawer.SetTarget(&bitmap);
    // A selected item (flags 4 | 8) paints the inverted part, and painting it sets the Inverted
    // flag on the list itself.
    fixture.style.PaintItemBackground(list, &drawer, {0, 0, 19, 9}, 4 | 8, false);
    EXPECT_TRUE(list->HasFlag(MControlFlag::Inverted));
    // An item that paints nothing gives the list its own inversion back (a dark "control" element: not inverted).
    fixture.style.PaintItemBackground(list, &drawer, {0, 0, 19, 9}, 4, false);
    EXPECT_FALSE(list->HasFlag(MControlFlag::Inverted));
}

TEST(TexturedItemPainting, TreeExpanderOpenAndClosed)
{
    ControlsStyleFixture fixture; // colour 1 is white: the main colours are white
    MControl* tree = NewTypedControl(fixture.window, "treecontrol");
    struct Case {
        bool open;
        bool centreLight, offCrossLight; // (5, 5) and (6, 6)
    };
    // Light lines (white) with a black contrast colour: closed, a white disc
    // with a black cross; open, a black disc in a white ring.
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}}) {
        MBitmap bitmap({11, 11});
        // The grey background has a luminance of 127. That is neither above 240 nor below 16, so a
        // pixel the mark leaves unpainted passes neither `light` nor `dark`.
        bitmap.Fill(MColor(128, 128, 128, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(tree, &fixture.style);
        drawer.SetTarget(&bitmap);
        // The rect {0, 0, 10, 10} matches the 11 x 11 expander geometry checked above, with its
        // centre at (5, 5).
        fixture.style.PaintTreeMark(tree, &drawer, {0, 0, 10, 10}, 5, 5, c.open);
        const auto light = [&bitmap](int32_t x, int32_t y) { return Geometry::Luminance(bitmap.GetPixel(x, y)) > 240; };
        const auto dark = [&bitmap](int32_t x, int32_t y) { return Geometry::Luminance(bitmap.GetPixel(x, y)) < 16; };
        EXPECT_TRUE(c.centreLight ? light(5, 5) : dark(5, 5)) << c.open;
        EXPECT_TRUE(c.offCrossLight ? light(6, 6) : dark(6, 6)) << c.open;
        // The point (8, 5) lies 3 pixels right of the centre, on the ring. It is light whether the
        // expander is open or closed.
        EXPECT_TRUE(light(8, 5)) << c.open; // the outline at radius 3
        // The corner (0, 0) lies outside the disc and keeps the grey fill.
        EXPECT_EQ(bitmap.GetPixel(0, 0).ToWord(), ControlsRgb(0x808080).ToWord()) << c.open;
    }
}

TEST(TexturedItemPainting, ClickedButtonContentMoves)
{
    // Only the "button" element gets a content move of 1 across and 2 down. A panel has no move,
    // even when it is clicked.
    ControlsStyleFixture fixture([](MXMLItem& root) {
        root.GetOrCreateSubItem("button")->SetAttribute("contentmovex", 1);
        root.GetOrCreateSubItem("button")->SetAttribute("contentmovey", 2);
    });
    struct Case {
        const char* type;
        bool clicked;
        MRectT<int> expected;
    };
    const Case cases[] = {
        {"button", true, {11, 12, 21, 22}},
        {"button", false, {10, 10, 20, 20}},
        {"panel", true, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        MControl* control = NewTypedControl(fixture.window, c.type);
        // A click is modelled by setting both PressRedraw and LeftButtonHeld.
        control->SetFlag(MControlFlag::PressRedraw, c.clicked);
        control->SetFlag(MControlFlag::LeftButtonHeld, c.clicked);
        MRectT<int> rect{10, 10, 20, 20};
        // The rect moves in place. {10, 10, 20, 20} becomes {11, 12, 21, 22} for a clicked button.
        // The returned state has bit 8 set exactly when the control is clicked.
        const uint8_t state = fixture.style.AdjustContentRect(control, rect);
        EXPECT_EQ(rect, c.expected) << c.type << " " << c.clicked;
        EXPECT_EQ((state & 8) != 0, c.clicked);
    }
}

// Our shipped styles' controls in their paint states, one sheet per look.
class ShippedControlsSheet : public ::testing::TestWithParam<MStyleArt::Look> {};

TEST_P(ShippedControlsSheet, ControlsInTheirPaintStates)
{
    MTexturedStyle style;
    // The style here is loaded from the shipped bytes for the look, not from the flat test file.
    styles_test::LoadShipped(style, styles_test::ShippedStyleBytes(GetParam()));
    gui_test::TestWindows test;
    MControl window(nullptr, "window");
    window.SetFlag(MControlFlag::Enabled, true);
    MBitmap sheet({400, 150});
    // The sheet and each cell start in main colour 0, so the gaps between cells and any unpainted
    // pixels match the look's own background.
    sheet.Fill(style.GetMainColor(0));
    struct Cell {
        const char* type;
        MVector2DT<int> at, size;
        int32_t state;            // check state, caption type or progress in percent
        bool disabled, clicked;   // clicked: held and highlighted
    };
    // Every cell fits inside the 400 x 150 sheet. For example, the panel reaches x 196 + 120 = 316
    // and y 64 + 80 = 144, and the window reaches y 92 + 54 = 146.
    const Cell cells[] = {
        {"button", {4, 4}, {60, 24}, 0, false, false},     {"button", {68, 4}, {60, 24}, 0, false, true},
        {"button", {132, 4}, {60, 24}, 0, true, false},    {"checkbox", {196, 4}, {60, 20}, 0, false, false},
        {"checkbox", {260, 4}, {60, 20}, 1, false, false}, {"checkbox", {324, 4}, {60, 20}, 2, false, false},
        {"hscrollbar", {4, 36}, {120, 16}, 0, false, false}, {"progressbar", {132, 36}, {120, 16}, 25, false, false},
        {"tabset", {260, 36}, {80, 24}, 0, false, false},  {"edit", {4, 64}, {90, 24}, 0, false, false},
        {"menubar", {100, 64}, {90, 20}, 0, false, false}, {"panel", {196, 64}, {120, 80}, MCaptionType::Normal, false, false},
        {"window", {4, 92}, {90, 54}, 0, false, false},
    };
    for (const Cell& c : cells) {
        const int32_t type = MControlType::EnumFromName(c.type);
        MControl* control = nullptr;
        if (type == MControlType::EnumFromName("checkbox")) {
            MCheckBox* box = new MCheckBox(&window, "box");
            box->SetChecked(c.state);
            control = box;
        } else if (type == MControlType::EnumFromName("hscrollbar")) {
            // The scroll bar's size is stored before its thumb is computed with the style's arrow
            // size and minimal thumb, so the thumb fits this cell.
            MScrollBar* bar = new MScrollBar(&window, "bar", MScrollBar::kHorizontal, 0, 100, 30, 30);
            bar->StoreSize(c.size);
            bar->ComputeThumb(style.GetScrollBarArrowSize(bar), style.GetScrollBarMinimalThumb(bar));
            control = bar;
        } else if (type == MControlType::EnumFromName("progressbar")) {
            MProgressBar* bar = new MProgressBar(&window, "progress", 0.0, 100.0);
            bar->SetValue(c.state);
            control = bar;
        } else {
            control = NewTypedControl(window, c.type);
        }
        // Every cell sets its control type from its name, including the check box, scroll bar and
        // progress bar made above.
        control->SetControlType(type);
        control->SetFlag(MControlFlag::Enabled, !c.disabled);
        control->SetFlag(MControlFlag::PressRedraw, c.clicked);
        control->SetFlag(MControlFlag::LeftButtonHeld, c.clicked);
        control->SetFlag(MControlFlag::HoverHighlight, c.clicked);
        control->SetFlag(MControlFlag::MouseInside, c.clicked);
        // A panel gets its caption, the caption type taken from the state field, and its size
        // before SetUpControl. Its caption bar is therefore built at the cell's size before
        // painting.
        if (type == MControlType::EnumFromName("panel")) {
            control->SetCaption("Panel", c.state);
            control->StoreSize(c.size);
            style.SetUpControl(control);
        }
        // The window is resizable both ways, so its cell shows the resize grip.
        if (type == MControlType::EnumFromName("window")) {
            control->SetFlag(MControlFlag::ResizableHorizontally, true);
            control->SetFlag(MControlFlag::ResizableVertically, true);
        }
        control->StoreSize(c.size);
        // Each control is painted into its own bitmap and then copied pixel by pixel into the
        // sheet at the cell's position. A paint therefore cannot reach outside its own cell.
        MBitmap cell(c.size);
        cell.Fill(style.GetMainColor(0));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, &style);
        drawer.SetTarget(&cell);
        style.PaintControlBackground(control, &drawer);
        for (int32_t y = 0; y < c.size.y; ++y)
            for (int32_t x = 0; x < c.size.x; ++x)
                sheet.SetPixel(c.at.x + x, c.at.y + y, cell.GetPixel(x, y));
    }
    // One golden picture per look, named from the look, so the two looks are compared separately.
    gui_test::ExpectMatchesGolden(sheet, std::string("controls_") + MStyleArt::LookName(GetParam()));
}

// Runs the sheet for both shipped looks, and each test name ends with the look's name.
INSTANTIATE_TEST_SUITE_P(Looks, ShippedControlsSheet,
                         ::testing::Values(MStyleArt::Look::Default, MStyleArt::Look::Minimalistic),
                         [](const ::testing::TestParamInfo<MStyleArt::Look>& info) {
                             return std::string(MStyleArt::LookName(info.param));
                         });

}  // namespace
