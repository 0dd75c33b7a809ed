// The text-fit recorder sees every text painted through AlignedTextOut on
// its thread and keeps the ones a user would not read whole.

#include <string>

#include <gtest/gtest.h>

#include "DrawerTestSupport.h"
#include "FakeFont.h"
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
    {"a line lower than its rectangle", "Bypass", {0, 0, 59, 6}, kTextSingleLine, kWholeClip,
     MTextFitFinding::Cut, {60, 12}},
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

}  // namespace
