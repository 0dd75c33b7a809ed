// Aligned text output: where each glyph lands (lines, alignment,
// justification shares, control characters), which lines are drawn, the
// pixels under the operations that show the weight, and font failures.

#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "FakeFont.h"
#include "RasterTestSupport.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MRasterText.h"

namespace {

using FontTest::FakeFont;
using RasterTest::Recording;

// A glyph as found in the visits: its mask's top-left pixel and its
// character (the fake font's coverage is the character's code).
struct Placed {
    int32_t x, y;
    char character;
    friend bool operator==(const Placed&, const Placed&) = default;
    friend bool operator<(const Placed& a, const Placed& b)
    {
        return std::tie(a.y, a.x, a.character) < std::tie(b.y, b.x, b.character);
    }
};

std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << p.character << "@" << p.x << "," << p.y;
}

// The glyphs a text drew: visited pixels with no visit of the same
// character just left of or above them.
std::vector<Placed> GlyphsOf(const Recording& recording)
{
    std::set<std::tuple<int32_t, int32_t, uint32_t>> visited;
    for (const Recording::Visit& v : recording.Visits())
        visited.insert({v.x, v.y, v.coverage});
    std::set<Placed> glyphs;
    for (const auto& [x, y, code] : visited)
        if (!visited.count({x - 1, y, code}) && !visited.count({x, y - 1, code}))
            glyphs.insert({x, y, char(code)});
    return {glyphs.begin(), glyphs.end()};
}

std::vector<Placed> Draw(const char* text, MRectT<int> rect, uint8_t flags)
{
    MBitmap target({80, 60});
    const Recording recording(target);
    FakeFont font(5, 10, 8);  // masks 4 x 8, one row below the pen's line top
    AlignedTextOut(recording.Kernels(), target, rect, MString(text), font, flags, MColor(1, 2, 3, 255));
    return GlyphsOf(recording);
}

TEST(RasterTextOutput, GlyphPlaces)
{
    struct Case {
        const char* name;
        const char* text;
        MRectT<int> rect;
        uint8_t flags;
        std::vector<Placed> glyphs;
    };
    const Case cases[] = {
        {"empty", "", {0, 0, 79, 59}, 0, {}},
        // Lines of 3 letters: the first line and the second (top 10, not
        // below the bottom 12) are drawn whole, the third (top 20) is not.
        {"lines below the rectangle's bottom", "ab cd ef", {0, 0, 14, 12}, 0,
         {{0, 1, 'a'}, {5, 1, 'b'}, {0, 11, 'c'}, {5, 11, 'd'}}},
        {"bottom above top: the first line only", "ab cd", {0, 5, 14, 0}, 0, {{0, 6, 'a'}, {5, 6, 'b'}}},
        // The control character takes its place without moving the pen; the
        // tab moves it by its glyph's advance.
        {"control characters and tabs", "a\x01" "b\tc", {0, 0, 79, 59}, 0, {{0, 1, 'a'}, {5, 1, 'b'}, {15, 1, 'c'}}},
        // Spacing 1 and remainder 1 over two spaces: the first takes 1 / 2 =
        // 0, the second 1 / 1 = 1; every glyph adds the spacing after it.
        {"justification shares", "ab cd ef gh", {0, 0, 48, 59}, kTextAlignJustify,
         {{0, 1, 'a'}, {6, 1, 'b'}, {18, 1, 'c'}, {24, 1, 'd'}, {37, 1, 'e'}, {43, 1, 'f'}, {0, 11, 'g'},
          {5, 11, 'h'}}},
        {"centred block", "ab", {10, 10, 29, 39}, kTextAlignCenter | kTextVerticalCenter, {{15, 21, 'a'}, {20, 21, 'b'}}},
        {"wider than the rectangle, right aligned", "abcd", {20, 0, 29, 59}, kTextSingleLine | kTextAlignRight,
         {{10, 1, 'a'}, {15, 1, 'b'}, {20, 1, 'c'}, {25, 1, 'd'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(c.text, c.rect, c.flags), c.glyphs);
    }
}

// Overlay into transparent black leaves each covered pixel the colour with
// the glyph's weight as alpha (a text made into a mask); AddAndOverflow adds
// the colour to exactly the covered pixels.
TEST(RasterTextOutput, PixelsUnderOverlayAndAddAndOverflow)
{
    FakeFont font(5, 10, 8);
    MBitmap mask({20, 12});
    mask.Fill(MColor(0, 0, 0, 0));
    AlignedTextOutOp<MColorOp::Overlay>(mask, {0, 0, 19, 11}, "A", font, kTextSingleLine, MColor(10, 20, 30, 255));
    int32_t covered = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x < 4 && y >= 1 && y < 9;
            covered += inside ? 1 : 0;
            EXPECT_EQ(mask.GetPixel(x, y), inside ? MColor(10, 20, 30, 65) : MColor(0, 0, 0, 0)) << x << "," << y;
        }
    EXPECT_EQ(covered, 32);

    MBitmap added({20, 12});
    added.Fill(MColor(200, 0, 0, 7));
    AlignedTextOutOp<MColorOp::AddAndOverflow>(added, {0, 0, 19, 11}, "A A", font, 0, MColor(100, 1, 2, 0));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = (x < 4 || (x >= 10 && x < 14)) && y >= 1 && y < 9;
            EXPECT_EQ(added.GetPixel(x, y), inside ? MColor(44, 1, 2, 7) : MColor(200, 0, 0, 7)) << x << "," << y;
        }
}

// A failing font throws out of the primitive (after the text copy is
// released) and stops at the drawer, which stays usable; glyphs beyond the
// clip and far off the image write nothing outside it.
TEST(RasterTextOutput, FontFailuresAndFarText)
{
    FakeFont font(5, 10, 8);
    font.ThrowOn(u'c');
    MBitmap target({30, 20});
    EXPECT_THROW(AlignedTextOutOp<MColorOp::Copy>(target, {0, 0, 29, 19}, "abc", font, 0, MColor(1, 2, 3, 255)),
                 std::runtime_error);
    MDrawerToMBitmap drawer(&target);
    drawer.AlignedTextOut(font, {0, 0, 29, 19}, "abc", 0, MColor(1, 2, 3, 255), MColorOp::Copy);
    drawer.AlignedTextOut(font, {0, 0, 29, 19}, "ab", 0, MColor(1, 2, 3, 255), MColorOp::Copy);
    EXPECT_EQ(target.GetPixel(5, 1), MColor(1, 2, 3, 'b'));

    FakeFont wide(5, 10, 8);
    for (const MRectT<int> rect : {MRectT<int>{-7, -3, 40, 40}, MRectT<int>{INT32_MAX - 6, INT32_MAX - 3, INT32_MAX, INT32_MAX},
                                   MRectT<int>{INT32_MIN, INT32_MIN, INT32_MIN + 3, INT32_MIN + 3}}) {
        RasterTest::GuardedBitmap guarded(12, 9, 3, 0);
        for (const MColorOp op : RasterTest::DrawingOps())
            AlignedTextOut(*GetRowKernels(op), guarded.Bitmap(), rect, "ab\tcd ef\x01gh", wide,
                           kTextAlignCenter | kTextVerticalCenter, MColor(9, 9, 9, 200));
        guarded.ExpectGuardIntact();
    }
}

}  // namespace
