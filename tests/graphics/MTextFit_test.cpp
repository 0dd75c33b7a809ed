// The text-fit recorder sees every text painted through AlignedTextOut on
// its thread and keeps the ones a user would not read whole.

#include <string>

#include <gtest/gtest.h>

#include "DrawerTestSupport.h"
#include "FakeFont.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextFit.h"
#include "graphics/MTextLayout.h"
#include "tests/support/Utf8Text.h"

namespace {

using DrawerTest::LoggingDrawer;

// Every character takes 10 pixels; its glyph covers 9 by 10 inside a
// 12-pixel line.
FontTest::FakeFont& TenPixelFont()
{
    static FontTest::FakeFont font(10, 12, 10);
    return font;
}

constexpr MRectT<int> kWholeClip{0, 0, 199, 99};

struct FitCase {
    const char* what;
    const char* text;
    MRectT<int> rect;
    uint8_t flags;
    MRectT<int> clip;
    int kind;  // -1: no finding
    MVector2DT<int> needed;
};

const FitCase kFitCases[] = {
    {"a line that fits exactly", "Bypass", {0, 0, 59, 11}, kTextSingleLine, kWholeClip, -1, {}},
    {"a single line past its right side", "Bypass", {0, 0, 49, 11}, kTextSingleLine, kWholeClip,
     MTextFitFinding::Cut, {60, 12}},
    {"a centred single line past both sides", "Presets", {10, 0, 59, 11}, kTextSingleLine | kTextAlignCenter,
     kWholeClip, MTextFitFinding::Cut, {70, 12}},
    {"a word broken inside", "Bypass", {0, 0, 49, 23}, 0, kWholeClip, MTextFitFinding::Cut, {60, 12}},
    {"words broken at their space", "two words", {0, 0, 49, 23}, 0, kWholeClip, -1, {}},
    {"a line left below the rectangle", "two words", {0, 0, 49, 11}, 0, kWholeClip, MTextFitFinding::Cut,
     {90, 12}},
    {"a line feed's two lines in room for two", "one\ntwo", {0, 0, 29, 23}, 0, kWholeClip, -1, {}},
    {"a line feed's second line without room", "one\ntwo", {0, 0, 29, 11}, 0, kWholeClip, MTextFitFinding::Cut,
     {30, 24}},
    {"a line higher than its rectangle, whole inside the clip", "Bypass", {0, 0, 59, 6}, kTextSingleLine,
     kWholeClip, -1, {}},
    {"a line higher than its rectangle, the clip at the rectangle", "Bypass", {0, 0, 59, 6}, kTextSingleLine,
     {0, 0, 59, 6}, MTextFitFinding::Clipped, {60, 12}},
    {"a text the clip cuts", "Bypass", {0, 0, 59, 11}, kTextSingleLine, {0, 0, 29, 11}, MTextFitFinding::Clipped,
     {60, 12}},
    {"a text wholly outside the clip", "Bypass", {0, 50, 59, 61}, kTextSingleLine, {0, 0, 99, 29}, -1, {}},
    {"an empty text", "", {0, 0, 0, 0}, 0, kWholeClip, -1, {}},
};

TEST(TextFit, RecordsTheTextsThatDoNotFit)
{
    for (const FitCase& c : kFitCases) {
        LoggingDrawer inner(200, 100);
        MDrawer view(&inner, {0, 0});
        view.SetClipRect(c.clip);
        MTextFitRecorder recorder;
        view.AlignedTextOut(TenPixelFont(), c.rect, MString(c.text), c.flags, MColor(0, 0, 0, 255),
                            MColorOp::Copy);
        if (c.kind < 0) {
            EXPECT_TRUE(recorder.GetFindings().empty()) << c.what << ": " << ToUTF8(recorder.Describe());
            continue;
        }
        ASSERT_EQ(recorder.GetFindings().size(), 1u) << c.what;
        const MTextFitFinding& finding = recorder.GetFindings()[0];
        EXPECT_EQ(int(finding.kind), c.kind) << c.what;
        EXPECT_EQ(finding.text, MString(c.text)) << c.what;
        EXPECT_EQ(finding.rect, c.rect) << c.what;
        EXPECT_EQ(finding.needed, c.needed) << c.what;
        EXPECT_EQ(finding.clip, c.clip) << c.what;
    }
}

// Rectangles and clip are the painting code's: an offset view's origin is
// not in them; the innermost owner names the finding; a nested recorder
// takes the findings while it lives, and none is recorded without one.
TEST(TextFit, NamesTheOwnerInThePaintersCoordinates)
{
    LoggingDrawer inner(200, 100);
    MDrawer view(&inner, {30, 40});
    view.SetClipRect({0, 0, 99, 49});
    const MColor black(0, 0, 0, 255);
    view.AlignedTextOut(TenPixelFont(), {0, 0, 9, 11}, MString("unseen"), kTextSingleLine, black, MColorOp::Copy);
    MTextFitRecorder outer;
    {
        MTextFitOwner window(MString("Window"), &inner);
        MTextFitOwner button(MString("Window/Bypass"), &view);
        MTextFitRecorder nested;
        view.AlignedTextOut(TenPixelFont(), {5, 6, 24, 17}, MString("Bypass"), kTextSingleLine, black,
                            MColorOp::Copy);
        ASSERT_EQ(nested.GetFindings().size(), 1u);
        const MTextFitFinding& finding = nested.GetFindings()[0];
        EXPECT_EQ(finding.owner, MString("Window/Bypass"));
        EXPECT_EQ(finding.ownerObject, &view);
        EXPECT_EQ(finding.rect, MRectT<int>(5, 6, 24, 17));
        EXPECT_EQ(finding.clip, MRectT<int>(0, 0, 99, 49));
        EXPECT_EQ(ToUTF8(DescribeTextFitFinding(finding)),
                  "cut [Window/Bypass] \"Bypass\" in 5,6,24,17 clip 0,0,99,49 needs 60x12");
    }
    EXPECT_TRUE(outer.GetFindings().empty());
    view.AlignedTextOut(TenPixelFont(), {0, 0, 9, 11}, MString("Presets"), kTextSingleLine, black, MColorOp::Copy);
    ASSERT_EQ(outer.GetFindings().size(), 1u);
    EXPECT_TRUE(outer.GetFindings()[0].owner.IsEmpty());
    // The text is drawn as before the check.
    EXPECT_EQ(inner.log.back(), "DrawAlignedText 30,40,39,51 16 #000000FF Copy");
}

// The relative-luminance contrast of the published reference pairs: grey
// 767676 is the lightest that keeps 4.5:1 on white, 777777 the first below.
TEST(TextContrast, RatioOfTheReferencePairs)
{
    const MColor white(255, 255, 255, 255);
    EXPECT_NEAR(GetContrastRatio(MColor(0, 0, 0, 255), white), 21.0, 1e-9);
    EXPECT_NEAR(GetContrastRatio(white, MColor(0, 0, 0, 255)), 21.0, 1e-9);
    EXPECT_NEAR(GetContrastRatio(MColor(0x76, 0x76, 0x76, 255), white), 4.54, 0.005);
    EXPECT_NEAR(GetContrastRatio(MColor(0x77, 0x77, 0x77, 255), white), 4.48, 0.005);
    EXPECT_NEAR(GetContrastRatio(white, white), 1.0, 1e-9);
}

// Glyphs of full coverage: the fake font's coverage is the character's code.
const char16_t kInkedText[] = u"\u00C4\u00D6\u00DC";

struct ContrastCase {
    const char* what;
    MColor ground;
    MColor text;
    bool disabled;
    bool faint;
    double contrast;  // of the pixel shown; 0 where nothing is recorded
    // Judged also as the font's smoothing paints it (these glyphs' coverage
    // is their code: 77 to 86 in 100 for the inked text).
    bool asPainted = false;
    const char16_t* characters = kInkedText;
};

const ContrastCase kContrastCases[] = {
    {"black on white", {255, 255, 255, 255}, {0, 0, 0, 255}, false, false, 0},
    {"the lightest grey that reads on white", {255, 255, 255, 255}, {0x76, 0x76, 0x76, 255}, false, false, 0},
    {"one step lighter", {255, 255, 255, 255}, {0x77, 0x77, 0x77, 255}, false, true, 4.48},
    {"white on near-white", {245, 245, 245, 255}, {255, 255, 255, 255}, false, true, 1.09},
    {"black at half opacity on white", {255, 255, 255, 255}, {0, 0, 0, 128}, false, true, 4.00},
    {"disabled dark text at the styles' opacity", {245, 245, 245, 255}, {30, 30, 30, 115}, true, false, 0},
    {"disabled text as bright as enabled", {245, 245, 245, 255}, {30, 30, 30, 255}, true, true, 15.29},
    {"disabled text nearly gone", {245, 245, 245, 255}, {30, 30, 30, 40}, true, true, 1.37},
    {"ground not painted yet", {245, 245, 245, 0}, {255, 255, 255, 255}, false, false, 0},
    // What the smoothing leaves of the lightest grey that reads on white:
    // strokes of full coverage keep it, thinner ones do not; a darker grey
    // keeps 4.5:1 in them.
    {"the lightest grey, strokes of full coverage, as painted", {255, 255, 255, 255}, {0x76, 0x76, 0x76, 255},
     false, false, 0, true, u"\u00FF\u00FF\u00FF"},
    {"the lightest grey, strokes inked 86 in 100, as painted", {255, 255, 255, 255}, {0x76, 0x76, 0x76, 255},
     false, true, 3.50, true},
    {"a darker grey, strokes inked 86 in 100, as painted", {255, 255, 255, 255}, {0x50, 0x50, 0x50, 255}, false,
     false, 0, true},
};

// The text is measured against the pixels under its glyphs before it is
// painted, through an offset view onto the bitmap and under its clip.
TEST(TextContrast, RecordsTextThatDoesNotStandOutFromItsGround)
{
    for (const ContrastCase& c : kContrastCases) {
        MBitmap picture({200, 100});
        picture.Fill(c.ground);
        MDrawerToMBitmap target(&picture);
        MDrawer view(&target, {30, 40});
        MTextFitRecorder recorder;
        recorder.SetJudgeAsPainted(c.asPainted);
        if (c.disabled) {
            recorder.CheckContrast(picture, {30, 40}, TenPixelFont(), {5, 6, 64, 17}, {0, 0, 99, 49},
                                   MString(c.characters), kTextSingleLine, c.text, true);
        } else {
            view.SetClipRect({0, 0, 99, 49});
            view.AlignedTextOut(TenPixelFont(), {5, 6, 64, 17}, MString(c.characters), kTextSingleLine, c.text,
                                MColorOp::Alphablend);
        }
        if (!c.faint) {
            EXPECT_TRUE(recorder.GetFindings().empty()) << c.what << ": " << ToUTF8(recorder.Describe());
            continue;
        }
        ASSERT_EQ(recorder.GetFindings().size(), 1u) << c.what;
        const MTextFitFinding& finding = recorder.GetFindings()[0];
        EXPECT_EQ(finding.kind, MTextFitFinding::Faint) << c.what;
        EXPECT_NEAR(finding.contrast, c.contrast, 0.01) << c.what;
        EXPECT_EQ(finding.ground, c.ground) << c.what;
        EXPECT_EQ(finding.disabled, c.disabled) << c.what;
        // Faint below the limit; disabled text as bright as enabled above
        // the most a disabled text may keep of its contrast.
        EXPECT_EQ(finding.contrast < finding.limit, finding.contrast < MTextContrast::kText) << c.what;
    }
}

// A control painted in a paint state; the style answers nothing.
class PaintStateControl : public MDrawerControl {
public:
    explicit PaintStateControl(uint8_t state) : fState(state) {}
    uint8_t GetPaintState() const override { return fState; }
    int32_t GetFontIndex() const override { return 0; }
    bool HasTextShadow() const override { return false; }

private:
    uint8_t fState;
};

class SilentStyle : public MDrawerStyle {
public:
    MCursor* GetCursor(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MBitmap* GetBitmap(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MFont* GetFont(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MColor GetColor(int32_t, MDrawerControl*, uint8_t) override { return MColor(); }
    MColor AdjustColor(const MColor& color, MDrawerControl*, uint8_t) override { return color; }
    int32_t GetMetric(int32_t) override { return 0; }
    int32_t ScaleX(int32_t value) override { return value; }
    int32_t ScaleY(int32_t value) override { return value; }
    uint8_t GetTextShadow(MDrawerControl*) override { return 0; }
};

// Whether a text is disabled is the paint state of the control it is
// painted for, through every view on its drawer: disabled text as bright as
// enabled text is found, the same text enabled is not, and a drawer without
// a control (no paint state) paints enabled text.
TEST(TextContrast, DisabledTextIsTheDisabledControlsText)
{
    struct Case {
        const char* what;
        int32_t paintState;  // -1: no control
        bool found;
    };
    const Case cases[] = {{"enabled control", 1, false}, {"disabled control", 0, true},
                          {"disabled and highlighted", 4, true}, {"no control", -1, false}};
    for (const Case& c : cases) {
        MBitmap picture({100, 30});
        picture.Fill(MColor(245, 245, 245, 255));
        SilentStyle style;
        PaintStateControl control(uint8_t(c.paintState < 0 ? 0 : c.paintState));
        MDrawerUsingStyle<MDrawerToMBitmap> target(c.paintState < 0 ? nullptr : &control, &style);
        target.SetTarget(&picture);
        MDrawer view(&target, {3, 4});
        MTextFitRecorder recorder;
        view.AlignedTextOut(TenPixelFont(), {0, 0, 29, 11}, MString(kInkedText), kTextSingleLine,
                            MColor(16, 16, 16, 255), MColorOp::Alphablend);
        ASSERT_EQ(recorder.GetFindings().size(), c.found ? 1u : 0u) << c.what << ": " << ToUTF8(recorder.Describe());
        if (c.found) {
            EXPECT_TRUE(recorder.GetFindings()[0].disabled) << c.what;
        }
    }
}

// Nine in ten inked pixels decide: a line across a tenth of the text does
// not make it faint, a ground light under half of it does; the description
// names the owner, the text, both colours and the limit.
TEST(TextContrast, TheGroundUnderMostOfTheTextDecides)
{
    for (const int32_t lightColumns : {2, 15}) {
        MBitmap picture({100, 30});
        picture.Fill(MColor(20, 20, 20, 255));
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < lightColumns; ++x)
                picture.SetPixel(x, y, MColor(240, 240, 240, 255));
        MDrawerToMBitmap target(&picture);
        MTextFitRecorder recorder;
        MTextFitOwner owner(MString("Window/Label"), &picture);
        target.AlignedTextOut(TenPixelFont(), {0, 0, 29, 11}, MString(kInkedText), kTextSingleLine,
                              MColor(255, 255, 255, 255), MColorOp::Alphablend);
        if (lightColumns == 2) {
            EXPECT_TRUE(recorder.GetFindings().empty()) << ToUTF8(recorder.Describe());
            continue;
        }
        ASSERT_EQ(recorder.GetFindings().size(), 1u);
        EXPECT_EQ(ToUTF8(recorder.Describe()), "faint [Window/Label] \"\u00C4\u00D6\u00DC\" in 0,0,29,11 clip "
                                               "0,0,99,29 contrast 1.14 below 4.50, FFFFFFFF on F0F0F0FF\n");
    }
}

// On a watched picture a text is read again once the painting is done:
// painting over more than a tenth of its ink is found and named, a line
// across a tenth and painting beside it are not; texts painted on other
// pictures are not watched.
TEST(TextPaintedOver, PaintingThatHidesATextAfterItIsFound)
{
    struct Case {
        const char* what;
        MRectT<int> cover;  // filled after the text; empty for none
        bool watched;
        bool found;
    };
    // The text's ink covers 0,1 .. 28,10 (three glyphs of 9 by 10, their
    // coverage the characters' codes: dark grey on the light ground).
    const Case cases[] = {
        {"nothing after it", {0, 0, -1, -1}, true, false},
        {"a box over its first glyph", {0, 0, 8, 9}, true, true},
        {"a line across it", {0, 5, 28, 5}, true, false},
        {"a box beside it", {40, 0, 60, 11}, true, false},
        {"a box over it on a picture not watched", {0, 0, 8, 9}, false, false},
    };
    for (const Case& c : cases) {
        MBitmap picture({100, 30});
        picture.Fill(MColor(240, 240, 240, 255));
        MDrawerToMBitmap target(&picture);
        MTextFitRecorder recorder;
        if (c.watched)
            recorder.WatchPicture(picture);
        MTextFitOwner owner(MString("Window/Pad"), &picture);
        target.AlignedTextOut(TenPixelFont(), {0, 0, 29, 11}, MString(kInkedText), kTextSingleLine,
                              MColor(0, 0, 0, 255), MColorOp::Alphablend);
        if (!c.cover.IsEmpty())
            target.FillRectangle(c.cover, MColor(200, 200, 200, 255), MColorOp::Copy);
        recorder.FindPaintedOver();
        if (!c.found) {
            EXPECT_TRUE(recorder.GetFindings().empty()) << c.what << ": " << ToUTF8(recorder.Describe());
            continue;
        }
        ASSERT_EQ(recorder.GetFindings().size(), 1u) << c.what;
        EXPECT_EQ(ToUTF8(recorder.Describe()),
                  "covered [Window/Pad] \"\u00C4\u00D6\u00DC\" in 0,0,29,11 clip 0,0,99,29 30% of its ink hidden, "
                  "C8C8C8FF over 373737FF\n")
            << c.what;
    }
}

}  // namespace
