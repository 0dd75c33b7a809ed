// The base style's queries, geometry and metrics computation.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using styles_test::FlatStyle;
using styles_test::StyleFile;


// The style computed from the file after the settings record.
void ComputeBaseStyle(FlatStyle& style, const StyleFile& file, MXMLItem* record = nullptr)
{
    // Loading the file first gives the style its resource set; the resources test below shows that
    // Load throws without one. ComputeMetrics comes last so the optional record's settings are in
    // place before sizes, colours, fonts, icons and cursors are derived from them.
    file.LoadInto(style);
    if (record)
        style.Load(*record);
    style.ComputeMetrics(nullptr);
}

TEST(BaseStyleScale, TruncatesTowardZeroAndNeverOverflows)
{
    struct Case {
        int32_t value;
        double zoom;
        int32_t expected;
    };
    // The minimum is written as −big − 1 because −2^31 cannot be spelled as a negative literal of
    // type int32_t.
    const int32_t big = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {15, 1.004, 15}, {15, 1.5, 22},       {11, 0.8, 8},           {-15, 1.5, -22},
        {big, 4.0, big}, {-big - 1, 4.0, -big - 1}, {1 << 30, 2.5, big}, {7, 0.995, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MBaseStyle::Scale(c.value, c.zoom), c.expected) << c.value << " x " << c.zoom;
}

// The accepted zoom range is 0.5 to 4 with both ends included. Values just outside it (0.49,
// 4.01), NaN, the overflowing 1e400 and negatives all read as 1 on both axes.
TEST(BaseStyleZoom, SettingsOutsideTheRangeReadAsOne)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {{"1.5", 1.5}, {"0.5", 0.5}, {"4", 4.0},   {"0.49", 1.0},
                          {"4.01", 1.0}, {"nan", 1.0}, {"1e400", 1.0}, {"-2", 1.0}};
    // One file is reused; each case overwrites both Resize attributes before loading, so nothing
    // carries over from the previous case.
    StyleFile file;
    for (const Case& c : cases) {
        // A fresh style each time, so a zoom from the previous case cannot remain.
        FlatStyle style;
        file.Root().SetAttribute("ResizeX", c.text);
        file.Root().SetAttribute("ResizeY", c.text);
        ComputeBaseStyle(style, file);
        EXPECT_EQ(style.GetZoomX(), c.expected) << c.text;
        EXPECT_EQ(style.GetZoomY(), c.expected) << c.text;
    }
}

TEST(BaseStyleResources, MissingSetIsReportedAndAFailedLoadKeepsTheOldOne)
{
    FlatStyle style;
    MXMLItem record;
    const std::string missing = "Style resources have not been loaded.";
    // Before any resource set is loaded, reading settings, writing them and asking for the set all
    // fail with the same message.
    EXPECT_EQ(styles_test::ThrownMessage([&] { style.Load(record); }), missing);
    EXPECT_EQ(styles_test::ThrownMessage([&] { style.Save(record); }), missing);
    EXPECT_EQ(styles_test::ThrownMessage([&] { style.GetResources(); }), missing);

    StyleFile file;
    file.Root().SetAttribute("labelspace", 7);
    // A working set whose labelspace is 7 is loaded first, so the test can later see whether it
    // survived.
    file.LoadInto(style);
    MMemoryStream garbage;
    garbage.Write("not a blob at all", 17);
    // Rewound so LoadResources reads the 17 bytes from the start rather than from the end of what
    // was just written.
    garbage.Seek(0, MStream::kFromStart);
    EXPECT_NE(styles_test::ThrownMessage([&] { style.LoadResources(garbage); }), "");
    // After the failed load the earlier set is still present: the next line's metrics come from
    // it, with metric 7 still reading labelspace 7.
    ASSERT_TRUE(style.HasResources());
    style.ComputeMetrics(nullptr);
    EXPECT_EQ(style.GetMetric(7), 7);
}

// A style that never had a set loaded falls back, on ComputeMetrics, to the style stored as the
// module's "mstyle" resource. Labelspace 9 in that inner file proves the fallback was used.
TEST(BaseStyleResources, WithoutASetTheModulesBuiltInStyleIsLoaded)
{
    gui_test::TemporaryHome home;
    StyleFile inner;
    inner.Root().SetAttribute("labelspace", 9);
    const std::string innerBytes = inner.Bytes();
    MStyleBlobWriter program;
    // The size is narrowed to int32_t for AddResource; a test style file is far below that limit.
    program.AddResource("mstyle", innerBytes.data(), int32_t(innerBytes.size()));
    styles_test::StartModuleWith(program);
    FlatStyle style;
    style.ComputeMetrics(nullptr);
    EXPECT_TRUE(style.HasResources());
    EXPECT_EQ(style.GetMetric(7), 9);
    // The module is released and the embedded resources are cleared, so the next module starts
    // with no built-in style.
    ReleaseModuleInstance();
    MRegisterEmbeddedResources(nullptr, 0);

    // Without a built-in style the base style has nothing to load.
    EnsureModuleInstance();
    FlatStyle bare;
    // With neither a loaded set nor a built-in style, ComputeMetrics reports the same
    // missing-resources message as Load.
    EXPECT_EQ(styles_test::ThrownMessage([&] { bare.ComputeMetrics(nullptr); }), "Style resources have not been loaded.");
    ReleaseModuleInstance();
}

// The sizes combine generic values ("x") with per-type ones ("knoby", "edity"). The default width
// is 40 × ResizeX 1.5 = 60, and the edit's default height is 21 × ResizeY 2 = 42. The knob's
// default height of 60 equals its minimal 30 times 2. The window type has no entry in either item
// and gets {0, 0}.
TEST(BaseStyleMetrics, SizesFromGenericAndPerTypeValues)
{
    StyleFile file;
    file.Root().SetAttribute("ResizeX", "1.5");
    file.Root().SetAttribute("ResizeY", "2");
    MXMLItem& minimal = *file.Root().FindFirstSubItem("minimalcontrolsizes");
    MXMLItem& defaults = *file.Root().FindFirstSubItem("defaultcontrolsizes");
    minimal.SetAttribute("x", 5);
    defaults.SetAttribute("x", 40);
    minimal.SetAttribute("knoby", 30);
    defaults.SetAttribute("edity", 21);
    FlatStyle style;
    ComputeBaseStyle(style, file);

    // Type numbers are looked up by name, so the test does not depend on the order of the
    // enumeration.
    const int32_t button = MControlType::EnumFromName("button");
    const int32_t knob = MControlType::EnumFromName("knob");
    const int32_t edit = MControlType::EnumFromName("edit");
    const int32_t window = MControlType::EnumFromName("window");
    // Minimal widths come from the default item's generic value, unzoomed.
    EXPECT_EQ(style.GetTypeMinimalSize(button), (MVector2DT<int>{40, 12}));
    EXPECT_EQ(style.GetTypeDefaultSize(button), (MVector2DT<int>{60, 24}));
    EXPECT_EQ(style.GetTypeMinimalSize(knob), (MVector2DT<int>{40, 30}));
    EXPECT_EQ(style.GetTypeDefaultSize(knob), (MVector2DT<int>{60, 60}));
    EXPECT_EQ(style.GetTypeDefaultSize(edit), (MVector2DT<int>{60, 42}));
    EXPECT_EQ(style.GetTypeDefaultSize(window), (MVector2DT<int>{0, 0}));
}

// Every metric is set to 10 under ResizeX 1.5 and ResizeY 2. Only the listed indices follow an
// axis: 15 for those zoomed horizontally, 20 for those zoomed vertically. Every other index stays
// 10.
TEST(BaseStyleMetrics, MetricsTakeTheirZoomColumn)
{
    StyleFile file;
    file.Root().SetAttribute("ResizeX", "1.5");
    file.Root().SetAttribute("ResizeY", "2");
    // Indices 0 to 25 are each given the value 10 through their attribute name.
    for (int32_t k = 0; k < 26; ++k)
        file.Root().SetAttribute(MStdMetric::GetName(k), 10);
    FlatStyle style;
    ComputeBaseStyle(style, file);
    for (int32_t k = 0; k < 26; ++k) {
        // This list of which index scales with which axis is the rule under test; the indices are
        // used as they stand.
        const bool horizontal = k == 0 || k == 2 || k == 18 || k == 20 || k == 23 || k == 24;
        const bool vertical = k == 19 || k == 21 || k == 22;
        EXPECT_EQ(style.GetMetric(k), horizontal ? 15 : vertical ? 20 : 10) << MStdMetric::GetName(k);
    }
}

// Standard colours are derived from main colour 2. Against 404040 (dark) the text colour is white
// and its alternative is the grey itself. Against C0C0C0 (light) the text is the grey and the
// alternative is black. Red's strongest channel follows the text brightness (255 or 192), while
// its alternative stays at 128.
TEST(BaseStyleMetrics, StandardColoursFollowMainColourTwo)
{
    struct Case {
        const char* mainColor2;
        const char* invert;
        MColor text, textAlternative;
        uint8_t redValue;
    };
    const Case cases[] = {
        {"404040FF", "0", {255, 255, 255, 255}, {64, 64, 64, 255}, 255},
        {"C0C0C0FF", "0", {192, 192, 192, 255}, {0, 0, 0, 255}, 192},
        // Inverted: C0C0C0 shows as 3F3F3F, which is dark, so text turns white.
        {"C0C0C0FF", "1", {255, 255, 255, 255}, {63, 63, 63, 255}, 255},
    };
    for (const Case& c : cases) {
        StyleFile file;
        file.Root().SetAttribute("MainColor2", c.mainColor2);
        file.Root().SetAttribute("InvertColors", c.invert);
        // Only the red signal colour is configured; standard colour 2 is read back from it.
        file.Root().AddSubItem("colors")->SetAttribute("red", "FF0000FF");
        FlatStyle style;
        ComputeBaseStyle(style, file);
        EXPECT_EQ(style.GetStandardColor(0, false), c.text) << c.mainColor2 << " " << c.invert;
        EXPECT_EQ(style.GetStandardColor(1, true), c.textAlternative) << c.mainColor2 << " " << c.invert;
        const MColor red = style.GetStandardColor(2, false);
        // Only the brightest channel is compared, so the check holds however red is rescaled, as
        // long as it reaches the text's level.
        EXPECT_EQ(int(std::max({red.red, red.green, red.blue})), int(c.redValue));
        EXPECT_EQ(red.green, 0);
        EXPECT_EQ(style.GetStandardColor(2, true).red, 128);
        // The configured main colour is returned exactly as parsed from the hex text, even in the
        // inverted case where the colours in use differ from it.
        EXPECT_EQ(style.GetConfiguredMainColor(2), [&] {
            MColor configured;
            MColor::FromHexText(configured, c.mainColor2);
            return configured;
        }());
    }
}

// The signal colours' alternatives mark words on light grounds: on a light
// style's own ground each keeps 5:1, darkened from value 128 where it must
// (green and yellow are light at 128); on a dark style they stay at 128.
TEST(BaseStyleMetrics, SignalAlternativesKeepFiveToOneOnALightGround)
{
    struct Case {
        const char* ground;  // main colour 0
        int32_t index;       // the standard colour: 2 red, 3 green, 4 blue
        const char* color;
        MColor alternative;
    };
    const Case cases[] = {
        {"F5F5F5FF", 3, "3CB043FF", {0x29, 0x78, 0x2C, 255}},  // green: 4.55:1 at 128, now 5.05:1
        {"F5F5F5FF", 2, "E03C31FF", {0x80, 0x21, 0x1C, 255}},  // red: 8.95:1 at 128
        {"FFFFFFFF", 4, "FFFF00FF", {0x74, 0x73, 0x00, 255}},  // a yellow blue: 3.8:1 at 128
        {"202020FF", 3, "3CB043FF", {0x2B, 0x80, 0x2F, 255}},  // dark: for light fills, as before
    };
    // Signal standard colours 2, 3 and 4 map through index − 2 to the attribute names "red",
    // "green" and "blue".
    const char* const signals[] = {"red", "green", "blue"};
    for (const Case& c : cases) {
        StyleFile file;
        file.Root().SetAttribute("MainColor0", c.ground);
        file.Root().AddSubItem("colors")->SetAttribute(signals[c.index - 2], c.color);
        FlatStyle style;
        ComputeBaseStyle(style, file);
        EXPECT_EQ(style.GetStandardColor(c.index, true), c.alternative) << c.ground << " " << c.color;
    }
}

// There are three factors: disabled 0.5, focused 0.5 and clicked 4. With alpha 255, one factor of
// 0.5 gives 127, and the factor of 4 gives 1020, which is held at 255. An override colour replaces
// the style colour, and the factors still apply, so 200 × 0.5 = 100.
TEST(BaseStyleColor, OverrideInversionAndOpacityFactors)
{
    gui_test::TestWindows test;
    StyleFile file;
    file.Root().SetAttribute("MainColor2", "C0C0C0FF");
    MXMLItem& colors = *file.Root().AddSubItem("colors");
    colors.SetAttribute("disabledalpha", "0.5");
    colors.SetAttribute("focusedalpha", "0.5");
    colors.SetAttribute("clickedalpha", "4");
    FlatStyle style;
    ComputeBaseStyle(style, file);

    // An MColor left at its default counts as no override, as the cases with {} show.
    struct OverrideControl : MControl {
        using MControl::MControl;
        MColor override;
        MColor GetColorOverride() const override { return override; }
    };
    // One control serves every case; the override and the Inverted flag are reset at the top of
    // each iteration.
    OverrideControl control(nullptr, "c");
    const MColor grey(192, 192, 192, 255);
    struct Case {
        const char* what;
        bool withControl;
        MColor override;
        bool inverted;
        uint8_t state;
        MColor expected;
    };
    const Case cases[] = {
        {"no control ignores the state", false, {}, false, 0, grey},
        {"enabled", true, {}, false, 1, grey},
        {"no bit: the disabled factor", true, {}, false, 0, {192, 192, 192, 127}},
        {"enabled and focused", true, {}, false, 3, {192, 192, 192, 127}},
        {"clicked stops at 255", true, {}, false, 9, grey},
        {"inverted: the alternative", true, {}, true, 1, {0, 0, 0, 255}},
        {"override beats inversion", true, {10, 20, 30, 200}, true, 3, {10, 20, 30, 100}},
    };
    for (const Case& c : cases) {
        control.override = c.override;
        control.SetFlag(MControlFlag::Inverted, c.inverted);
        // Without a control the state argument has no effect, which is why the first case gets
        // plain grey even with state 0.
        EXPECT_EQ(style.GetColor(0, c.withControl ? &control : nullptr, c.state), c.expected) << c.what;
    }
    // Text inverted and painting inverted cancel out.
    control.override = {};
    // Inverted is still set from the last case, so both flags are on here, and the result is the
    // plain grey.
    control.SetFlag(MControlFlag::InvertedPainting, true);
    EXPECT_EQ(style.GetColor(0, &control, 1), grey);
}

// AdjustColor moves a colour to the brightness of main colour 2 (200) and keeps its alpha. Black
// becomes 200 grey, and {100, 50, 0} has its strongest channel scaled from 100 to 200, doubling
// each channel to {200, 100, 0}. With Inverted set, black comes out as 128 instead.
TEST(BaseStyleColor, AdjustColorScalesToTheTargetBrightness)
{
    gui_test::TestWindows test;
    StyleFile file;
    file.Root().SetAttribute("MainColor2", "C8C8C8FF");
    FlatStyle style;
    ComputeBaseStyle(style, file);
    MControl control(nullptr, "c");
    EXPECT_EQ(style.AdjustColor({0, 0, 0, 77}, &control, 1), (MColor{200, 200, 200, 77}));
    EXPECT_EQ(style.AdjustColor({100, 50, 0, 255}, &control, 1), (MColor{200, 100, 0, 255}));
    control.SetFlag(MControlFlag::Inverted, true);
    EXPECT_EQ(style.AdjustColor({0, 0, 0, 255}, &control, 1), (MColor{128, 128, 128, 255}));
}

// Upper case needs both EnableUpperCase in the style and the control's UpperCase flag. When no
// control is passed, only the style setting decides, as the fourth and fifth cases show.
TEST(BaseStyleFont, UpperCaseNeedsTheStyleAndTheControl)
{
    gui_test::TestWindows test;
    MControl control(nullptr, "c");
    struct Case {
        const char* enableUpperCase;
        bool controlFlag;
        bool withControl;
        bool expected;
    };
    const Case cases[] = {{"1", true, true, true},   {"1", false, true, false}, {"0", true, true, false},
                          {"1", false, false, true}, {"0", false, false, false}};
    for (const Case& c : cases) {
        StyleFile file;
        file.Root().SetAttribute("EnableUpperCase", c.enableUpperCase);
        FlatStyle style;
        ComputeBaseStyle(style, file);
        control.SetFlag(MControlFlag::UpperCase, c.controlFlag);
        // The font returned in this setup is expected to be a FreeType font; the cast is what
        // gives access to GetUpperCase and glyphs.
        auto* font = static_cast<MFreeTypeFont*>(style.GetFont(0, c.withControl ? &control : nullptr, 1));
        EXPECT_EQ(font->GetUpperCase(), c.expected) << c.enableUpperCase << c.controlFlag << c.withControl;
        // The effect: a lower-case letter renders as its capital.
        const MGlyph& lower = font->GetGlyph(u'a');
        // The advance is copied before the second GetGlyph call, so the comparison does not rely
        // on the first reference staying valid.
        const int32_t lowerAdvance = lower.advanceX;
        EXPECT_EQ(lowerAdvance == font->GetGlyph(u'A').advanceX, c.expected);
    }
}

// With large4 removed, index 7 is expected to be three times the large3 height of 10, giving 30.
// With no height on "normal", index 0 gets 12. The italic spacing attributes are read into index 2
// as given.
TEST(BaseStyleFont, SizesLargeFourAndAnUnacceptableSize)
{
    StyleFile file;
    MXMLItem& fonts = *file.Root().FindFirstSubItem("fonts");
    fonts.RemoveSubItems("large4");
    fonts.FindFirstSubItem("large3")->SetAttribute("height", 10);
    fonts.FindFirstSubItem("normal")->RemoveAttribute("height");
    fonts.FindFirstSubItem("bold")->SetAttribute("height", "1e30");
    MXMLItem& italic = *fonts.FindFirstSubItem("italic");
    italic.SetAttribute("spacebetweenchars", "1.5");
    italic.SetAttribute("verticalshift", 2);
    italic.SetAttribute("verticalspace", 3);
    FlatStyle style;
    ComputeBaseStyle(style, file);
    EXPECT_EQ(style.GetStyleFont(7).GetSizeHeight(), 30.0);
    EXPECT_EQ(style.GetStyleFont(0).GetSizeHeight(), 12.0);
    EXPECT_EQ(style.GetStyleFont(2).GetCharSpacing(), 1.5f);
    EXPECT_EQ(style.GetStyleFont(2).GetVerticalShift(), 2);
    EXPECT_EQ(style.GetStyleFont(2).GetVerticalSpace(), 3);
    // The retry gives up within its bound: the font keeps a usable size.
    EXPECT_TRUE(style.GetStyleFont(1).IsOpen());
    EXPECT_LT(style.GetStyleFont(1).GetHeight(), 100000);
}

// Each required item's removal is reported by name when metrics are computed. Only LoadInto is
// called beforehand because ComputeMetrics is the call expected to throw.
TEST(BaseStyleMetrics, MissingRequiredItemsAreNamed)
{
    for (const char* item : {"defaultcontrolsizes", "minimalcontrolsizes", "fonts"}) {
        StyleFile file;
        file.Root().RemoveSubItems(item);
        FlatStyle style;
        file.LoadInto(style);
        EXPECT_EQ(styles_test::ThrownMessage([&] { style.ComputeMetrics(nullptr); }),
                  std::string("Could not find required subitem (") + item + ").");
    }
    StyleFile file;
    // A font entry is required too: removing "small" from "fonts" is named the same way.
    file.Root().FindFirstSubItem("fonts")->RemoveSubItems("small");
    FlatStyle style;
    file.LoadInto(style);
    EXPECT_EQ(styles_test::ThrownMessage([&] { style.ComputeMetrics(nullptr); }), "Could not find required subitem (small).");
}

TEST(BaseStyleIcons, TheLargestPresentSizeUpToTheZoomedBase)
{
    struct Case {
        const char* base;
        const char* zoomY;
        std::vector<int32_t> present;
        int32_t expectedSide; // 0: no icon loaded
    };
    const Case cases[] = {
        {"16", "1.5", {16, 32}, 16},
        {"16", "1.5", {16, 24}, 24},
        {"1", "1", {1, 2}, 0},
        {"2147483647", "1", {512, 600}, 512},
        {"-5", "1", {2}, 0},
    };
    for (const Case& c : cases) {
        StyleFile file;
        file.Root().SetAttribute("IconSizeBase", c.base);
        file.Root().SetAttribute("ResizeY", c.zoomY);
        for (int32_t size : c.present) {
            // An empty IconSizeN attribute marks size N as present; the matching "iconN_left" mask
            // supplies its picture.
            file.Root().SetAttribute("IconSize" + MString::FromInteger(size), "");
            MAlphaMask mask;
            mask.SetSize({size, size});
            // A nonzero fill makes each mask a real picture rather than an empty one.
            mask.Fill(200);
            file.writer.AddMask("icon" + MString::FromInteger(size) + "_left", mask);
        }
        FlatStyle style;
        ComputeBaseStyle(style, file);
        // A side of 0 in the case table means the icon at index 0 came back with width 0.
        EXPECT_EQ(style.GetIcon(0, nullptr, 0)->GetWidth(), c.expectedSide) << c.base << " " << c.zoomY;
    }
}

// Icon 38 is the 3 × 2 collapse mask turned into a 2 × 3 mask. Source pixel (x, y) lands in row x,
// column 1 − y; for example the last pixel, 60 at (2, 1), ends up at row 2, column 0. Distinct
// values 10 to 60 make every position checkable.
TEST(BaseStyleIcons, CollapseHorizontalIsTurnedFromCollapse)
{
    StyleFile file;
    file.Root().SetAttribute("IconSize10", "");
    MAlphaMask collapse;
    collapse.SetSize({3, 2});
    for (int32_t i = 0; i < 6; ++i)
        collapse.GetMask()[i] = uint8_t(10 * (i + 1));
    file.writer.AddMask("icon10_collapse", collapse);
    FlatStyle style;
    ComputeBaseStyle(style, file);
    const MAlphaMask& turned = *style.GetIcon(38, nullptr, 0);
    ASSERT_EQ(turned.GetSize(), (MVector2DT<int>{2, 3}));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(turned.GetRow(x)[1 - y], collapse.GetRow(y)[x]);
}

TEST(BaseStyleCursors, PicturesHotSpotsAndTheirRelease)
{
    StyleFile file;
    FlatStyle style;
    ComputeBaseStyle(style, file);
    for (int32_t i = 0; i < 14; ++i) {
        // Each cursor i is expected to have a picture 2 + i wide, red channel i at the origin, hot
        // spot (i, 0) and minimal alpha 50, matching what the test file supplies.
        MCursor& cursor = *style.GetCursor(i, nullptr, 0);
        ASSERT_NE(cursor.GetPicture(), nullptr);
        EXPECT_EQ(cursor.GetPicture()->GetWidth(), 2 + i);
        EXPECT_EQ(cursor.GetPicture()->GetPixel(0, 0).red, i);
        EXPECT_EQ(cursor.GetHotSpot(), (MVector2DT<int>{i, 0}));
        EXPECT_EQ(cursor.GetMinimalAlpha(), 50);
    }
    // A platform cursor kept under a tag goes when the metrics are computed again.
    struct Counted : MObject {
        int32_t* deaths;
        explicit Counted(int32_t* counter) : deaths(counter) {}
        ~Counted() override { ++*deaths; }
    };
    int32_t deaths = 0;
    MTagSet<8>::Item& item = style.GetCursor(3, nullptr, 0)->GetTags().GetItem(0);
    item.id = 42;
    // The object is attached as owned (true), so clearing the cursor is expected to delete it.
    item.tag.SetObject(new Counted(&deaths), true);
    // Computing metrics again rebuilds the cursors. This deletes the owned object once and removes
    // id 42 from the cursor's tags.
    style.ComputeMetrics(nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(style.GetCursor(3, nullptr, 0)->GetTags().Find(42), -1);

    // Judging by the expected message, a StyleFile built with false lacks the cursor pictures; the
    // arrow cursor is the one reported missing.
    StyleFile missing(false);
    FlatStyle bare;
    missing.LoadInto(bare);
    EXPECT_EQ(styles_test::ThrownMessage([&] { bare.ComputeMetrics(nullptr); }), "Cannot find requested resource (cursorarrow).");
}

// Borders are 6 horizontally and 7 vertically. Without WindowBorder, ComputeControlSize adds 4 by
// 6 in mode 0 and 8 by 10 in mode 1. With the border it adds twice each size: 10 + 12 = 22 and 10
// + 14 = 24. A Normal caption adds 13 more in height: 24 + 13 = 37.
TEST(BaseStyleGeometry, FramesCaptionsAndSizes)
{
    gui_test::TestWindows test;
    StyleFile file;
    file.Root().SetAttribute("windowbordersizex", 6);
    file.Root().SetAttribute("windowbordersizey", 7);
    MXMLItem& minimal = *file.Root().FindFirstSubItem("minimalcontrolsizes");
    minimal.SetAttribute("buttonx", 3);
    minimal.SetAttribute("buttony", 50);
    file.Root().FindFirstSubItem("defaultcontrolsizes")->SetAttribute("buttonx", 30);
    FlatStyle style;
    ComputeBaseStyle(style, file);
    MControl control(nullptr, "c");
    control.SetControlType(MControlType::EnumFromName("button"));

    // The default width is 30, and the height is the minimal 50, which is above the default
    // height.
    EXPECT_EQ(style.GetDefaultSize(&control), (MVector2DT<int>{30, 50}));
    // The minimal client size is the minimal size minus the mode-0 frame: 50 − 6 = 44 high. The
    // width 3 − 4 falls below zero and is given as 0.
    EXPECT_EQ(style.GetMinimalClientSize(&control), (MVector2DT<int>{0, 44}));
    EXPECT_EQ(style.ComputeControlSize(&control, {10, 10}, 0), (MVector2DT<int>{14, 16}));
    EXPECT_EQ(style.ComputeControlSize(&control, {10, 10}, 1), (MVector2DT<int>{18, 20}));
    EXPECT_EQ(style.GetNonClientSize(&control), (MVector2DT<int>{0, 10}));
    EXPECT_FALSE(style.IsInCaptionArea(&control, {0, 5}));

    control.SetFlag(MControlFlag::WindowBorder, true);
    EXPECT_EQ(style.ComputeControlSize(&control, {10, 10}, 0), (MVector2DT<int>{22, 24}));
    // true selects the vertical axis (10 + 2 × 7 = 24) and false the horizontal one (30 − 2 × 6 =
    // 18).
    EXPECT_EQ(style.AddBorders(&control, true, 10), 24);
    EXPECT_EQ(style.RemoveBorders(&control, false, 30), 18);

    control.SetCaptionType(MCaptionType::Normal);
    EXPECT_EQ(style.ComputeControlSize(&control, {10, 10}, 0), (MVector2DT<int>{22, 37}));
    // The non-client height of 20 is the 7 border plus the 13 caption. The caption area therefore
    // covers y 0 to 19, and y = 20 is already outside it.
    EXPECT_EQ(style.GetNonClientSize(&control), (MVector2DT<int>{0, 20}));
    EXPECT_TRUE(style.IsInCaptionArea(&control, {0, 19}));
    EXPECT_FALSE(style.IsInCaptionArea(&control, {0, 20}));
    control.StoreSize({100, 80});
    MRectT<int> outer, inner;
    style.GetClientRects(&control, outer, inner);
    // The rects use inclusive corners. For a 100 × 80 control the client area runs from x 6 to 99
    // − 6 = 93 and from y 20 (border plus caption) to 79 − 7 = 72.
    EXPECT_EQ(outer, (MRectT<int>{6, 20, 93, 72}));
    EXPECT_EQ(inner, (MRectT<int>{6, 20, 93, 72}));

    // A type with no size entries gives {0, 0} for both the default and the minimal client size.
    control.SetControlType(40);
    EXPECT_EQ(style.GetDefaultSize(&control), (MVector2DT<int>{0, 0}));
    EXPECT_EQ(style.GetMinimalClientSize(&control), (MVector2DT<int>{0, 0}));
}

}  // namespace
