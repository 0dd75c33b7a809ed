// The textured style: choosing the style file, reading the definition into
// its elements and per-type frames, and our two shipped styles.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/controls/MTracker.h"
#include "gui/styles/MStyleArt.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using namespace MTexturedStyleDefinition;
using styles_test::StyleFile;
using styles_test::StyleText;
using styles_test::AddTexturedRequirements;
using styles_test::ComputeTextured;


// Gives each case a throwaway home with an empty "styles" folder inside it, so files and settings
// from one case never reach the next. The folder member's initializer reads home, which works only
// because members are built in declaration order and home is declared first.
struct StylesFolder {
    gui_test::TemporaryHome home;
    std::filesystem::path folder = home.GetRoot() / "styles";

    // create_directories also makes any missing parent folders under the temporary home.
    StylesFolder() { std::filesystem::create_directories(folder); }
    // A style file whose definition carries its name in "labelspace".
    void Add(const std::string& file, int32_t mark)
    {
        // Choosing reads the definition only: no font, no cursors.
        StyleFile style(false, false);
        // The mark is the only thing that tells the files apart after loading. Every case uses a
        // positive mark, so LoadedMark's 0 can only mean the definition had no positive
        // labelspace.
        style.Root().SetAttribute("labelspace", mark);
        const std::string bytes = style.Bytes();
        // Written in binary so the bytes land unchanged. The temporary stream is closed at the end
        // of this statement, so the file is complete before any Load reads it.
        std::ofstream((folder / file).string(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Text mode is enough for the XML. As in Add, the temporary stream flushes and closes before
    // the statement ends.
    void Settings(const std::string& text) { std::ofstream((folder / "settings.xml").string()) << text; }
};

// Loads with the record and tells which file was taken (by its mark).
int32_t LoadedMark(MTexturedStyle& style, MXMLItem& record)
{
    // Load makes the choice and reads the chosen definition; the mark is then read back from that
    // definition with "0" as its default.
    style.Load(record);
    // Any non-positive or missing labelspace yields 0, which never matches a case's expected mark.
    return style.GetDefinition().GetAttribute("labelspace", "0").ToInteger() > 0
               ? int32_t(style.GetDefinition().GetAttribute("labelspace", "0").ToInteger())
               : 0;
}

// Each case builds a folder of marked files, optional settings and an optional "Style" attribute.
// It then checks the mark that was loaded, the name the style reports, and the name Save writes
// back.
TEST(TexturedStyleChoice, NamedFileScreenSizeAndFirstFile)
{
    // One row of the choice table; the two expectations must agree with each other, because the
    // mark proves which file's bytes were actually read.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> files;
        const char* settingsXml; // null: none
        const char* styleName;   // null: absent
        int32_t expectedMark;
        // The name is compared without its extension, both from GetStyleName and from the saved
        // "Style" attribute.
        const char* expectedName;
    };
    // Traced: "../styles/A" fails the name check and falls back to A (mark 1). Small is limited to
    // 800 x 600, smaller than the 1024 x 748 test screen, so only Large (2) fits. With both
    // entries fitting, Small loads last and stays (1). Files are added b then a, yet a is
    // expected, so "first" follows the names, not the order of creation.
    const Case cases[] = {
        {"the named file", {{"A.mstyle", 1}, {"B.mstyle", 2}}, nullptr, "B", 2, "B"},
        {"a path in the name is refused", {{"A.mstyle", 1}}, nullptr, "../styles/A", 1, "A"},
        {"only the larger fits a 1024 x 748 screen",
         {{"Small.mstyle", 1}, {"Large.mstyle", 2}},
         "<Styles><Default MaxX=\"800\" MaxY=\"600\">Small</Default><Default>Large</Default></Styles>", nullptr, 2,
         "Large"},
        {"every fitting entry loads and the last stays",
         {{"Small.mstyle", 1}, {"Large.mstyle", 2}},
         "<Styles><Default>Large</Default><Default MaxX=\"1024\" MaxY=\"768\">Small</Default></Styles>", nullptr, 1,
         "Small"},
        {"a fitting entry that does not load: the first file",
         {{"b.mstyle", 2}, {"a.mstyle", 1}}, "<Styles><Default>Missing</Default></Styles>", "Gone", 1, "a"},
        {"a fitting entry with a path: the first file",
         {{"b.mstyle", 2}, {"a.mstyle", 1}}, "<Styles><Default>../b</Default></Styles>", nullptr, 1, "a"},
        {"mrf files when there is no mstyle", {{"b.mrf", 2}, {"a.mrf", 1}}, nullptr, nullptr, 1, "a"},
    };
    // A fresh StylesFolder per case: its destructor at the end of each iteration removes the
    // previous case's files.
    for (const Case& c : cases) {
        StylesFolder styles;
        for (const auto& [file, mark] : c.files)
            styles.Add(file, mark);
        if (c.settingsXml)
            styles.Settings(c.settingsXml);
        MTexturedStyle style;
        // The override points the chooser at the test folder; styles outlives style within the
        // iteration, so the path stays valid for Load.
        style.SetStylesFolderOverride(styles.folder.c_str());
        MXMLItem record;
        // Left unset when null, so the settings file or the first-file fallback decides.
        if (c.styleName)
            record.SetAttribute("Style", c.styleName);
        EXPECT_EQ(LoadedMark(style, record), c.expectedMark) << c.what;
        EXPECT_EQ(StyleText(style.GetStyleName()), c.expectedName) << c.what;
        MXMLItem saved;
        // Save must write the chosen name rather than the requested one: in the refused-path case
        // the record asked for "../styles/A" but "A" is saved.
        style.Save(saved);
        EXPECT_EQ(StyleText(saved.GetAttribute("Style", "")), c.expectedName) << c.what;
    }
}

// With no style file of either extension, Load throws rather than leaving the style empty; the
// message is checked word for word.
TEST(TexturedStyleChoice, AnEmptyFolderHasNoStyles)
{
    StylesFolder styles;
    MTexturedStyle style;
    style.SetStylesFolderOverride(styles.folder.c_str());
    MXMLItem record;
    EXPECT_EQ(styles_test::ThrownMessage([&] { style.Load(record); }), "No styles are available. Please reinstall the software.");
    // Spaces are allowed in names; either slash and ".." are refused, which is what keeps the
    // "Style" attribute inside the folder.
    EXPECT_TRUE(MTexturedStyle::IsSafeStyleName("Dark Blue"));
    EXPECT_FALSE(MTexturedStyle::IsSafeStyleName("a/b"));
    EXPECT_FALSE(MTexturedStyle::IsSafeStyleName("a\\b"));
    EXPECT_FALSE(MTexturedStyle::IsSafeStyleName(".."));
}

// A style computed from a definition that a test extends.
TEST(TexturedStyleDefinition, StatesInheritAndColoursAreInvertedOnce)
{
    // One colour case: the InvertColors flag, the element's colour, and an optional colour on the
    // normal state.
    struct Case {
        const char* invert;
        const char* elementColor;
        const char* stateColor; // null: inherited
        MColor expected;
    };
    // Traced: inverting 202020FF gives 0xFF - 0x20 = 0xDF on each colour channel, with alpha kept.
    // When the state's 202020FF overrides the element's 000000FF, the result is still DF, so
    // inversion happens once, not at both levels. FF000080 keeps alpha 128, and six digits get
    // alpha 255.
    const Case cases[] = {
        {"0", "202020FF", nullptr, {0x20, 0x20, 0x20, 0xFF}},
        {"1", "202020FF", nullptr, {0xDF, 0xDF, 0xDF, 0xFF}},
        {"1", "000000FF", "202020FF", {0xDF, 0xDF, 0xDF, 0xFF}},
        {"0", "", "FF000080", {255, 0, 0, 128}},
        {"0", "", "FF0000", {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        StyleFile file;
        file.Root().SetAttribute("InvertColors", c.invert);
        // GetOrCreateSubItem builds the panel/image chain on demand, so the case needs no other
        // definition.
        MXMLItem& image = *file.Root().GetOrCreateSubItem("panel")->GetOrCreateSubItem("image");
        image.SetAttribute("color", c.elementColor);
        if (c.stateColor)
            image.GetOrCreateSubItem("normal")->SetAttribute("color", c.stateColor);
        MTexturedStyle style;
        ComputeTextured(style, file);
        // The test reads the panel's image through window element 1.
        const Element& panel = style.GetWindowElement(1).image;
        EXPECT_EQ(panel.states[kNormal].shape.color, c.expected) << c.invert << " " << c.elementColor;
        // Only the normal state counts as defined; the loop checks that no other state is marked
        // defined just by inheriting from it.
        EXPECT_TRUE(panel.states[kNormal].defined);
        for (int32_t s = 1; s < kStateCount; ++s)
            EXPECT_FALSE(panel.states[s].defined);
    }
}

TEST(TexturedStyleDefinition, ImageLayersCornersAndAdjustments)
{
    StyleFile file;
    // Two TGA resources of different sizes, so each layer can be traced to its image.
    MBitmap grey({4, 3});
    grey.Fill(MColor(100, 100, 100, 255));
    file.writer.AddTGA("grey", grey);
    MBitmap red({2, 2});
    red.Fill(MColor(200, 40, 40, 255));
    file.writer.AddTGA("red", red);
    MXMLItem& normal = *file.Root().GetOrCreateSubItem("button")->GetOrCreateSubItem("image")->GetOrCreateSubItem("normal");
    // Layers are kept in the order given. The third names an id with no resource, so a missing
    // image must still produce a layer.
    MXMLItem& first = *normal.AddSubItem("image");
    first.SetAttribute("id", "grey");
    first.SetAttribute("changebrightness", "0.1");
    MXMLItem& second = *normal.AddSubItem("image");
    second.SetAttribute("id", "red");
    second.SetAttribute("hcorner", 3);
    second.SetAttribute("changesaturation", "20");
    MXMLItem& third = *normal.AddSubItem("image");
    third.SetAttribute("id", "not there");
    MTexturedStyle style;
    ComputeTextured(style, file);
    // Type 6 resolves to the button element defined above.
    const StateImage& state = style.GetTypeEntry(6).element->states[kNormal];
    ASSERT_EQ(state.layers.size(), 3u);
    // 0.1 x 255 truncated is 25.
    EXPECT_EQ(state.layers[0]->bitmap.GetPixel(0, 0), (MColor{125, 125, 125, 255}));
    // The grey layer has no corners and a minimum of 1 x 1. This is consistent with the red
    // layer's minimum width of 2 x 3 + 1 = 7 with hcorner 3.
    EXPECT_EQ(state.layers[0]->layout.minw, 1);
    EXPECT_EQ(state.layers[0]->layout.minh, 1);
    EXPECT_EQ(state.layers[1]->layout.minw, 7);
    uint8_t hue, before, after, value;
    // Only saturation is compared, with a tolerance of 2 for HSV rounding and a cap at 255 for the
    // increase.
    MColor::ToHSV(MColor(200, 40, 40, 255), hue, before, value);
    MColor::ToHSV(state.layers[1]->bitmap.GetPixel(0, 0), hue, after, value);
    EXPECT_NEAR(int(after), std::min(255, int(before) + 20), 2);
    // A missing id yields a 1 x 1 fully transparent bitmap instead of an error.
    EXPECT_EQ(state.layers[2]->bitmap.GetSize(), (MVector2DT<int>{1, 1}));
    EXPECT_EQ(state.layers[2]->bitmap.GetPixel(0, 0).alpha, 0);
    // The last layer's size raises the state's.
    EXPECT_EQ(state.shape.width, 1);
}

// Covers elements of several kinds and the per-type frames derived from them.
TEST(TexturedStyleDefinition, KindsScrollBarsKnobsAndTypeEntries)
{
    StyleFile file;
    MBitmap knob({40, 40});
    knob.Fill(MColor(1, 2, 3, 255));
    file.writer.AddTGA("knob", knob);
    MXMLItem& knobItem = *file.Root().GetOrCreateSubItem("knob");
    // The valuebutton sub-item is read only because enablevaluebutton is set.
    knobItem.SetAttribute("enablevaluebutton", 1);
    knobItem.GetOrCreateSubItem("valuebutton")->GetOrCreateSubItem("normal")->AddSubItem("image")->SetAttribute("id", "knob");
    MXMLItem& scroll = *file.Root().GetOrCreateSubItem("vscrollbar");
    scroll.GetOrCreateSubItem("image")->SetAttribute("color", "112233FF");
    MXMLItem& check = *file.Root().GetOrCreateSubItem("checkbox");
    check.GetOrCreateSubItem("image")->SetAttribute("borderx", 2);
    check.GetOrCreateSubItem("on")->GetOrCreateSubItem("normal")->SetAttribute("width", 13);
    check.SetAttribute("contentspace", 4);
    MXMLItem& panel = *file.Root().GetOrCreateSubItem("panel")->GetOrCreateSubItem("image");
    panel.SetAttribute("deflayoutborderx", 5);
    panel.SetAttribute("bordery", 3);
    MTexturedStyle style;
    ComputeTextured(style, file);

    const KnobElement& knobElement = style.GetKnobElement(true);
    // The layer's minimum width and the state's width come out as 60 from a 40-pixel image.
    EXPECT_EQ(knobElement.valueButton.states[kNormal].layers[0]->layout.minw, 60);
    EXPECT_EQ(knobElement.valueButton.states[kNormal].shape.width, 60);
    // Type 11's minimal size is the knob image's 40 x 40, and its entry points at the value button
    // element itself.
    EXPECT_EQ(style.GetTypeMinimalSize(11), (MVector2DT<int>{40, 40}));
    EXPECT_EQ(style.GetTypeEntry(11).element, &knobElement.valueButton);
    const ScrollBarElement& bar = style.GetScrollBarElement(true);
    // arrowsize is never set in this definition, so 12 comes from what StyleFile supplies.
    EXPECT_EQ(bar.arrowSize, 12);
    EXPECT_EQ(bar.imageDark.states[kNormal].shape.color, (MColor{0x11, 0x22, 0x33, 0xFF}));
    // The mark and its space widen the check box's frame: (13 + 4 + 1) / 2.
    EXPECT_EQ(style.GetBorders(8, 0), (MVector2DT<int>{2 + 9, 0}));
    // The same 9 becomes the content's horizontal offset, so the content starts after the mark.
    EXPECT_EQ(style.GetTypeEntry(8).contentOffsetX, 9);
    // Type 3 takes the panel's bordery of 3 and no horizontal border.
    EXPECT_EQ(style.GetBorders(3, 1), (MVector2DT<int>{0, 3}));
    // Type 5 has no element; its borders fall back to zero instead of failing.
    EXPECT_EQ(style.GetTypeEntry(5).element, nullptr);
    EXPECT_EQ(style.GetBorders(5, 0), (MVector2DT<int>{0, 0}));
    // The test windows must exist before an MControl can be built.
    gui_test::TestWindows test;
    MControl control(nullptr, "c");
    control.SetControlType(3);
    // Only deflayoutborderx is set, so the vertical part stays 0.
    EXPECT_EQ(style.GetDefaultLayoutBorder(&control), (MVector2DT<int>{5, 0}));
    EXPECT_EQ(style.GetCaptionHeight(2, MCaptionType::Normal, false), 16);
    EXPECT_EQ(style.GetCaptionHeight(2, MCaptionType::None, false), 0);
}

// Each case removes one attribute from a full definition and checks that the error names exactly
// that attribute.
TEST(TexturedStyleDefinition, RequiredAttributesAreNamed)
{
    struct Case {
        const char* item;
        const char* attribute;
    };
    const Case cases[] = {{"window", "captionheight"}, {"hscrollbar", "arrowsize"}, {"controlcheckbox", "iconon"}};
    for (const Case& c : cases) {
        StyleFile file;
        // AddTexturedRequirements fills in everything ComputeMetrics needs, so the one removal is
        // the only gap.
        AddTexturedRequirements(file.Root());
        MXMLItem* item = file.Root().FindFirstSubItem(c.item);
        // captionheight sits on the window's normalcaption child, not on the window item itself.
        if (MString(c.item) == "window")
            item = item->FindFirstSubItem("normalcaption");
        item->RemoveAttribute(c.attribute);
        MTexturedStyle style;
        // Loading still succeeds; the missing attribute is reported only when metrics are
        // computed.
        file.LoadInto(style);
        EXPECT_EQ(styles_test::ThrownMessage([&] { style.ComputeMetrics(nullptr); }),
                  std::string("Could not find required attribute (") + c.attribute + ").");
    }
}

// --- Our styles ---------------------------------------------------------------------

using styles_test::LoadShipped;
using styles_test::ShippedStyleBytes;

// A sheet of what the style drew: cursors, bitmaps, the first 40 icons and
// the button's, panel's and knob's images, on the style's background.
// The picture laid over the sheet at a place, by its alpha.
void BlendOnto(MBitmap& sheet, const MBitmap& picture, int32_t left, int32_t top)
{
    // Pixels past the right or bottom edge are clipped; offsets here are never negative.
    for (int32_t y = 0; y < picture.GetHeight() && top + y < sheet.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth() && left + x < sheet.GetWidth(); ++x) {
            const MColor over = picture.GetPixel(x, y), under = sheet.GetPixel(left + x, top + y);
            // Integer blend: alpha 128 with over 255 and under 0 gives 255 * 128 / 255 = 128. The
            // sheet's alpha is always set to 255.
            const auto mix = [&](uint8_t a, uint8_t b) { return uint8_t((a * over.alpha + b * (255 - over.alpha)) / 255); };
            sheet.SetPixel(left + x, top + y,
                           MColor(mix(over.red, under.red), mix(over.green, under.green), mix(over.blue, under.blue), 255));
        }
}

MBitmap StyleSheet(MTexturedStyle& style)
{
    // Layout: cursors 28 apart at y 2, bitmaps 36 apart at y 30, icons in two rows of 20 from y
    // 66, and element images side by side at y 110.
    MBitmap sheet({400, 150});
    sheet.Fill(style.GetMainColor(0));
    const auto blend = [&sheet](const MBitmap& picture, int32_t left, int32_t top) { BlendOnto(sheet, picture, left, top); };
    // Fourteen cursors at 28-pixel steps end near x 366, within the 400-pixel width.
    for (int32_t i = 0; i < 14; ++i)
        blend(*style.GetCursor(i, nullptr, 0)->GetPicture(), 2 + 28 * i, 2);
    for (int32_t i = 0; i < 5; ++i)
        blend(*style.GetBitmap(i, nullptr, 0), 2 + 36 * i, 30);
    for (int32_t i = 0; i < 40; ++i) {
        MAlphaMask& icon = *style.GetIcon(i, nullptr, 0);
        // Icon i goes to column i % 20 and row i / 20; icon 25, for example, lands at x 102, y 86.
        blend(*icon.ColoredBitmap(style.GetMainColor(2)), 2 + 20 * (i % 20), 66 + 20 * (i / 20));
    }
    int32_t left = 2;
    for (const Element* element : {style.GetTypeEntry(6).element, style.GetTypeEntry(3).element,
                                   style.GetTypeEntry(11).element}) {
        const StateImage& normal = element->states[kNormal];
        // An element without layers is skipped and leaves no gap.
        if (!normal.layers.empty()) {
            blend(normal.layers[0]->bitmap, left, 110);
            left += normal.layers[0]->bitmap.GetWidth() + 4;
        }
    }
    return sheet;
}

// Parameterised over the looks listed in INSTANTIATE_TEST_SUITE_P.
class ShippedStyle : public ::testing::TestWithParam<MStyleArt::Look> {};

TEST_P(ShippedStyle, LoadsComputesAndMatchesItsPicture)
{
    const MStyleArt::Look look = GetParam();
    MTexturedStyle style;
    LoadShipped(style, ShippedStyleBytes(look));
    // The knob type is looked up by name, so the test does not depend on its number.
    const int32_t knob = MControlType::EnumFromName("knob");
    // A knob is as tall as its disc; its plate for the caption and the
    // value sets the least width.
    EXPECT_EQ(style.GetTypeMinimalSize(knob), (MVector2DT<int>{60, 36}));
    EXPECT_GT(style.GetIcon(MStdIcon::EnumFromName("play"), nullptr, 0)->GetWidth(), 0);
    EXPECT_TRUE(style.GetStyleFont(0).IsOpen());
    // Font 7's height is expected to be exactly 28.
    EXPECT_EQ(style.GetStyleFont(7).GetSizeHeight(), 28.0);
    // The golden image's name carries the look's name, so each look has its own picture.
    gui_test::ExpectMatchesGolden(StyleSheet(style), std::string("style_") + MStyleArt::LookName(look));
}

// The icons a shipped style carries at one size, read the way the style
// reads them.
std::vector<MAlphaMask> ShippedIcons(MTexturedStyle& style, int32_t size)
{
    // One slot per icon name. A name with no resource keeps an empty mask, which the size
    // assertion then reports by name.
    std::vector<MAlphaMask> icons(static_cast<size_t>(MStdIcon::GetCount()));
    for (int32_t i = 0; i < MStdIcon::GetCount(); ++i) {
        // The id is built from the size and the icon's name, for example "icon16_" followed by the
        // name.
        const MString id = "icon" + MString::FromInteger(size) + "_" + MStdIcon::GetName(i);
        if (style.GetResources().Has(id))
            icons[size_t(i)].LoadFromStream(style.GetResources().Find(id).GetStream());
    }
    return icons;
}

// Pixels where two same-sized icons differ clearly (by more than a third of
// full coverage), so a glyph is not told apart by antialiasing alone.
int32_t ClearlyDifferingPixels(const MAlphaMask& a, const MAlphaMask& b)
{
    // Both masks must have the same size, because b is indexed with a's dimensions.
    int32_t differing = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            differing += std::abs(int32_t(a.GetRow(y)[x]) - int32_t(b.GetRow(y)[x])) > 85 ? 1 : 0;
    return differing;
}

// The ring with dots that once stood in for most icons: the ring at 0.36 of
// the side, a dot at 0.18 for each set bit of index * 37 + 11.
std::unique_ptr<MAlphaMask> RingStandIn(int32_t index, int32_t size)
{
    // The ring's thickness is an eighth of the side but at least 1: 2 at size 16, 1.25 at size 10.
    const double c = size / 2.0, width = std::max(1.0, size / 8.0);
    const auto inside = [&](double x, double y) {
        if (std::fabs(std::hypot(x - c, y - c) - 0.36 * size) <= width / 2)
            return true;
        for (int32_t bit = 0; bit < 8; ++bit) {
            const double angle = bit * 3.14159265358979 / 4;
            // Bit b of index * 37 + 11 places a dot at b × 45°. Index 0 gives 11 (binary 1011), so
            // there are dots at 0°, 45° and 135°.
            if ((index * 37 + 11) >> bit & 1 &&
                std::hypot(x - c - std::cos(angle) * 0.18 * size, y - c - std::sin(angle) * 0.18 * size) <= width * 0.6)
                return true;
        }
        return false;
    };
    auto mask = std::make_unique<MAlphaMask>();
    mask->SetSize({size, size});
    // Each pixel is sampled at 2 x 2 points, so its coverage is one of 0, 63, 127, 191 or 255.
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < 2; ++sy)
                for (int32_t sx = 0; sx < 2; ++sx)
                    hits += inside(x + (sx + 0.5) / 2.0, y + (sy + 0.5) / 2.0) ? 1 : 0;
            mask->GetRow(y)[x] = uint8_t(hits * 255 / 4);
        }
    return mask;
}

// Every icon name has a glyph of its own at both sizes the style carries: none
// empty, no two alike, none the ring with dots that once stood in for them.
TEST_P(ShippedStyle, EveryIconNameHasAGlyphOfItsOwn)
{
    MTexturedStyle style;
    LoadShipped(style, ShippedStyleBytes(GetParam()));
    // Both carried sizes are checked; SCOPED_TRACE tags each failure with the size.
    for (int32_t size : {16, 10}) {
        SCOPED_TRACE(size);
        const std::vector<MAlphaMask> icons = ShippedIcons(style, size);
        for (int32_t i = 0; i < MStdIcon::GetCount(); ++i) {
            const MAlphaMask& icon = icons[size_t(i)];
            const std::string name = MStdIcon::GetName(i);
            // ASSERT stops here, because the loops below index rows up to size and would read past
            // a smaller mask.
            ASSERT_EQ(icon.GetSize(), (MVector2DT<int>{size, size})) << name;
            int32_t covered = 0;
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    covered += icon.GetRow(y)[x] > 127 ? 1 : 0;
            EXPECT_GE(covered, 3) << name << " is empty";
            EXPECT_GE(ClearlyDifferingPixels(icon, *RingStandIn(i, size)), 2) << name << " is the ring stand-in";
            // Every icon is compared with each earlier one, so every pair is checked once.
            for (int32_t j = 0; j < i; ++j)
                EXPECT_GE(ClearlyDifferingPixels(icon, icons[size_t(j)]), 2)
                    << name << " looks like " << MStdIcon::GetName(j);
        }
    }
    // What a control gets at the style's zoom is the 16-pixel glyph.
    EXPECT_EQ(style.GetIcon(MStdIcon::EnumFromName("bypass"), nullptr, 0)->GetWidth(), 16);

    // All of them in the order of their names, 15 a row: the 16-pixel glyphs
    // above, the 10-pixel ones below, in the style's text colour.
    MBitmap sheet({15 * 20 + 4, 10 * 20 + 10 * 14 + 8});
    // The sheet is 15 × 20 + 4 = 304 wide and 10 × 20 + 10 × 14 + 8 = 348 tall, which leaves ten
    // rows of 15 icons for each size.
    sheet.Fill(style.GetMainColor(0));
    int32_t top = 2;
    for (int32_t size : {16, 10}) {
        std::vector<MAlphaMask> icons = ShippedIcons(style, size);
        for (int32_t i = 0; i < MStdIcon::GetCount(); ++i)
            BlendOnto(sheet, *icons[size_t(i)].ColoredBitmap(style.GetMainColor(2)), 4 + 20 * (i % 15),
                      top + (size + 4) * (i / 15));
        // Moves past ten rows of the current size plus a 4-pixel gap: after the 16-pixel glyphs,
        // top becomes 2 + 200 + 4 = 206.
        top += 10 * (size + 4) + 4;
    }
    gui_test::ExpectMatchesGolden(sheet, std::string("icons_") + MStyleArt::LookName(GetParam()));
}

// The name generator puts each look's name into the test names.
INSTANTIATE_TEST_SUITE_P(Looks, ShippedStyle,
                         ::testing::Values(MStyleArt::Look::Default, MStyleArt::Look::Minimalistic),
                         [](const ::testing::TestParamInfo<MStyleArt::Look>& info) {
                             return std::string(MStyleArt::LookName(info.param));
                         });

// The files carry marks only; the choice comes from the settings text that
// MStyleArt::ScreenSizeChoice produces.
TEST(ShippedStyles, ScreenSizeChoicePicksMinimalisticOnSmallScreens)
{
    StylesFolder styles;
    styles.Add("Default.mstyle", 1);
    styles.Add("Minimalistic.mstyle", 2);
    const MString choice = MStyleArt::ScreenSizeChoice();
    styles.Settings(StyleText(choice));
    MTexturedStyle style;
    style.SetStylesFolderOverride(styles.folder.c_str());
    MXMLItem record;
    style.Load(record); // no window manager: a 1024 x 748 screen
    EXPECT_EQ(StyleText(style.GetStyleName()), "Minimalistic");
}

TEST(ShippedStyles, ALibraryAloneWritesItsStylesToTheUsersFolder)
{
    gui_test::TemporaryHome home;
    // A resource blob that holds the two styles, standing for what the module carries.
    MStyleBlobWriter program;
    const std::string bytes = StyleFile(false, false).Bytes();
    for (const char* name : {"Default", "Minimalistic"})
        program.AddResource(MString("MTexturedStyles/") + name + ".mstyle", bytes.data(), int32_t(bytes.size()));
    // An entry whose name climbs out of the folder; the test checks that it is not written beside
    // the folder.
    program.AddResource("MTexturedStyles/../escape.mstyle", "x", 1);
    styles_test::StartModuleWith(program);
    MTexturedStyle style;
    // Asking for the folder is what writes the blob's styles under the temporary home's data
    // folder.
    const std::string folder = StyleText(style.GetStylesFolder());
    EXPECT_EQ(folder, (home.GetRoot() / "data" / "Vantrel" / "MTexturedStyles").string());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Default.mstyle"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/../escape.mstyle"));
    MXMLItem record;
    style.Load(record);
    EXPECT_EQ(StyleText(style.GetStyleName()), "Default");
    // Releases the module and clears the embedded resources, so later tests do not see this blob.
    ReleaseModuleInstance();
    MRegisterEmbeddedResources(nullptr, 0);
}

// Python's zlib and XML parser read our resource blob back: the header, the
// index and every resource's place in the data.
TEST(ShippedStyles, BlobReadByPython)
{
    gui_test::TemporaryHome home;
    const std::string path = (home.GetRoot() / "Default.mstyle").string();
    MTexturedStyle style;
    LoadShipped(style, ShippedStyleBytes(MStyleArt::Look::Minimalistic));
    {
        // The inner scope closes the file before Python reads it.
        MFileStream file(path.c_str(), MFileStream::kCreate | MFileStream::kWrite);
        style.SaveResources(file);
    }
    // The header is three little-endian 32-bit values: a zero, the compressed index length and the
    // data length, whose sum with 12 must equal the file size. Offsets are relative to the data
    // section, and the arrow cursor's width and height sit at bytes 12 to 16 of its resource.
    const std::string script =
        "import struct, sys, zlib, xml.etree.ElementTree as E\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "z, l, d = struct.unpack('<III', b[:12])\n"
        "assert z == 0 and 12 + l + d == len(b)\n"
        "root = E.fromstring(zlib.decompress(b[12:12 + l]))\n"
        "data = b[12 + l:]\n"
        "entries = root.find('resources').findall('resource')\n"
        "for e in entries:\n"
        "    o, s = int(e.get('offset')), int(e.get('size'))\n"
        "    assert o + s <= len(data)\n"
        "c = [e for e in entries if e.get('id') == 'cursorarrow'][0]\n"
        "o = int(c.get('offset'))\n"
        "w, h = struct.unpack('<HH', data[o + 12:o + 16])\n"
        "print(len(entries), root.get('MainColor2'), root.find('fonts').find('large4').get('height'), w, h)\n";
    const std::string scriptPath = (home.GetRoot() / "read.py").string();
    std::ofstream(scriptPath) << script;
    // The script's exit status is checked through pclose, so a failed Python assert fails the test
    // even if a line was printed.
    FILE* pipe = popen((KESTRUNE_PYTHON3 " " + scriptPath + " " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // Only the first line is read; the script prints exactly one.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(read);
    const MResources& resources = style.GetResources();
    // Expected: the resource count and MainColor2 from the style's own index, then 28 for large4's
    // height and the arrow cursor as 24 x 24.
    const std::string expected = std::to_string(resources.GetCount()) + " " +
                                 StyleText(resources.GetIndex().GetAttribute("MainColor2", "")) + " 28 24 24\n";
    EXPECT_EQ(std::string(line), expected);
}

TEST(TexturedStyleValueControls, KnobAndTrackerGeometryThroughTheStyle)
{
    StyleFile file;
    MBitmap square({40, 40}), small({20, 20});
    square.Fill(MColor(1, 2, 3, 255));
    small.Fill(MColor(3, 2, 1, 255));
    file.writer.AddTGA("knobimage", square);
    file.writer.AddTGA("rotatorimage", small);
    const auto setImage = [&file](const char* element, const char* id) {
        file.Root().GetOrCreateSubItem(element)->GetOrCreateSubItem("image")->GetOrCreateSubItem("normal")
            ->AddSubItem("image")->SetAttribute("id", id);
    };
    setImage("knob", "knobimage");
    setImage("rotator", "rotatorimage");
    // A 10-pixel border is set at each end of the tracker's track.
    file.Root().GetOrCreateSubItem("tracker")->SetAttribute("bordersize", 10);
    MTexturedStyle style;
    ComputeTextured(style, file);

    gui_test::TestWindows test;
    struct Case {
        int32_t type;
        MVector2DT<int> size;
        MRectT<int> client;
        MVector2DT<int> computed; // for a content of 10 x 4
    };
    // Rectangles include their right and bottom edges. The knob centres 40 in 50: (50 - 40) / 2 =
    // 5, giving y 5 to 44. The rotator centres 20: (50 - 20) / 2 = 15, giving 15 to 34. Both span
    // the full width of 0 to 59.
    const Case cases[] = {
        {11, {60, 50}, {0, 5, 59, 44}, {40, 40}}, // knob: its 40-pixel square, centred
        {10, {60, 50}, {0, 15, 59, 34}, {20, 20}}, // rotator: its own 20-pixel image
    };
    for (const Case& c : cases) {
        MControl control(nullptr, "knob");
        control.SetControlType(c.type);
        control.StoreSize(c.size);
        MRectT<int> outer, inner;
        style.GetClientRects(&control, outer, inner);
        EXPECT_EQ(outer, c.client) << c.type;
        EXPECT_EQ(inner, c.client) << c.type;
        EXPECT_EQ(style.ComputeControlSize(&control, {10, 4}, 0), c.computed) << c.type;
    }

    MControl tracker(nullptr, "tracker");
    tracker.SetControlType(9);
    tracker.StoreSize({100, 20});
    // With the border of 10 on a 100-wide tracker, x 10 maps to 0 and x 89 (100 - 1 - 10) maps to
    // 1.
    EXPECT_DOUBLE_EQ(style.GetTrackerPosition(&tracker, 10), 0.0);
    EXPECT_DOUBLE_EQ(style.GetTrackerPosition(&tracker, 89), 1.0);
    // Positions are not clamped, so x 0 before the track gives a negative value.
    EXPECT_LT(style.GetTrackerPosition(&tracker, 0), 0.0);
}

// A tracker that asks for the style's value button gets it at the right end
// of its track, with the value text in it; the track ends before it. One
// that does not ask keeps the whole width.
TEST(TexturedStyleValueControls, TheTrackersValueButtonShowsWhenTheTrackerAsks)
{
    StyleFile file;
    MBitmap button({40, 15});
    button.Fill(MColor(9, 8, 7, 255));
    file.writer.AddTGA("valuebutton", button);
    MXMLItem& trackerItem = *file.Root().GetOrCreateSubItem("tracker");
    // Without enablevaluebutton the valuebutton item would not be read.
    trackerItem.SetAttribute("enablevaluebutton", 1);
    trackerItem.GetOrCreateSubItem("valuebutton")->GetOrCreateSubItem("normal")->AddSubItem("image")->SetAttribute(
        "id", "valuebutton");
    MTexturedStyle style;
    ComputeTextured(style, file);
    const int32_t buttonWidth = 40; // the button image's own width

    gui_test::TestWindows test;
    struct Case {
        const char* what;
        bool asks;
        int32_t width;
        bool shown;
    };
    // Wide is 120 pixels; too narrow is 40 + 10 = 50, where the button does not show.
    const int32_t wide = buttonWidth * 3;
    const Case cases[] = {
        {"asked, room enough", true, wide, true},
        {"asked, too narrow", true, buttonWidth + buttonWidth / 4, false},
        {"not asked", false, wide, false},
    };
    for (const Case& c : cases) {
        MTracker tracker(nullptr, "tracker");
        tracker.SetValueButton(c.asks);
        tracker.StoreSize({c.width, 20});
        const MRectT<int> rect = style.GetTrackerValueButtonRect(&tracker);
        EXPECT_EQ(!rect.IsEmpty(), c.shown) << c.what;
        MRectT<int> outer, inner;
        style.GetClientRects(&tracker, outer, inner);
        if (c.shown) {
            // At width 120 the button spans x 79 to 119 and the full height of 0 to 19.
            EXPECT_EQ(rect, (MRectT<int>{c.width - 1 - buttonWidth, 0, c.width - 1, 19})) << c.what;
            // The value text stands in the button, and a click there types.
            EXPECT_EQ(inner, rect) << c.what;
            EXPECT_EQ(style.GetTrackerTextRect(&tracker), rect) << c.what;
            // The track's end is where the button begins.
            EXPECT_DOUBLE_EQ(style.GetTrackerPosition(&tracker, rect.x1 - 1), 1.0) << c.what;
        } else {
            // No bordersize is set here, so without a button the last pixel is the track's end.
            EXPECT_DOUBLE_EQ(style.GetTrackerPosition(&tracker, c.width - 1), 1.0) << c.what;
            EXPECT_TRUE(style.GetTrackerTextRect(&tracker).IsEmpty()) << c.what;
        }
    }
}

TEST(TexturedStyleValueControls, InversionFromTheTypesElement)
{
    StyleFile file;
    MXMLItem& button = *file.Root().GetOrCreateSubItem("button")->GetOrCreateSubItem("image");
    button.SetAttribute("invertclicked", 1);
    // The two colours sit just on either side of mid grey; the cases expect the enabled button
    // inverted and the disabled one not.
    button.GetOrCreateSubItem("normal")->SetAttribute("color", "808080FF");
    button.GetOrCreateSubItem("disabled")->SetAttribute("color", "7F7F7FFF");
    MTexturedStyle style;
    ComputeTextured(style, file);

    gui_test::TestWindows test;
    MControl window(nullptr, "window");
    MControl* control = new MControl(&window, "button");
    control->SetControlType(6);
    struct Case {
        bool enabled, inverted;
    };
    // ApplyControlInversion sets the Inverted flag from the enabled state, for the type's element.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        control->SetFlag(MControlFlag::Enabled, c.enabled);
        style.ApplyControlInversion(control);
        EXPECT_EQ(control->HasFlag(MControlFlag::Inverted), c.inverted) << c.enabled;
    }
    // Clicked flips the result once more for a type with invertclicked; others keep it.
    control->SetFlag(MControlFlag::Inverted, true);
    // Adding 8 to the state flips the answer for the button, whose element has invertclicked.
    EXPECT_TRUE(style.IsControlInverted(control, 1));
    EXPECT_FALSE(style.IsControlInverted(control, 1 | 8));
    MControl* plain = new MControl(&window, "plain");
    plain->SetControlType(5);
    plain->SetFlag(MControlFlag::Inverted, true);
    // Type 5 has no element, so the same state leaves the flag as it is.
    EXPECT_TRUE(style.IsControlInverted(plain, 1 | 8));
    // A type without an element takes the parent's flag.
    window.SetFlag(MControlFlag::Inverted, false);
    // The parent window's flag is false, so plain's true flag is replaced by false.
    style.ApplyControlInversion(plain);
    EXPECT_FALSE(plain->HasFlag(MControlFlag::Inverted));
}

}  // namespace
