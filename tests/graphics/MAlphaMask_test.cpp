/*
 * Tests MAlphaMask's stream loading, where a failed load must leave the earlier contents in place
 * and a non-positive side yields an empty mask. It then tests the per-colour bitmap cache,
 * clockwise rotation and the span list built from non-zero coverage. MaskStream assembles each
 * stream, so a case varies one header field or the data length.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"

namespace {

// Appends the value as four bytes, least significant first.
void PutWord(std::vector<uint8_t>& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// Builds a 20-byte header (the four magic bytes, width, height and two more words) followed by the
// coverage bytes, whose count need not match width times height.
std::vector<uint8_t> MaskStream(const char* magic, int32_t width, int32_t height, std::vector<uint8_t> coverage)
{
    std::vector<uint8_t> bytes(magic, magic + 4);
    PutWord(bytes, width);
    PutWord(bytes, height);
    PutWord(bytes, 0x11111111);
    PutWord(bytes, -1);
    bytes.insert(bytes.end(), coverage.begin(), coverage.end());
    return bytes;
}

// A 2 x 1 mask holding 7 and 9, to see whether a failed load kept it.
void SetPrevious(MAlphaMask& mask)
{
    mask.SetSize({2, 1});
    mask.GetRow(0)[0] = 7;
    mask.GetRow(0)[1] = 9;
}

TEST(AlphaMaskStream, ReadsTheFormat)
{
    MAlphaMask mask;
    SetPrevious(mask);
    const std::vector<uint8_t> bytes = MaskStream("MASK", 3, 2, {1, 2, 3, 4, 5, 6});
    mask.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(mask.GetSize(), MVector2DT<int>(3, 2));
    // A successful load sets the clip to the whole new mask.
    EXPECT_EQ(mask.GetClip(), MRectT<int>(0, 0, 2, 1));
    // Coverage is stored row by row, so row 1 of a 3-wide mask begins at the fourth byte and holds
    // 4, 5, 6.
    EXPECT_EQ(mask.GetRow(1)[0], 4);
    EXPECT_EQ(mask.GetRow(1)[2], 6);
}

TEST(AlphaMaskStream, BadStreamsThrowAndKeepTheMask)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> shortHeader = MaskStream("MASK", 3, 2, {});
    // Cut to 14 bytes: the magic, the width and half of the height.
    shortHeader.resize(14);
    const Case cases[] = {
        {"wrong magic", MaskStream("MASQ", 1, 1, {1}), "Alphamask stream content is invalid."},
        {"short magic", {'M', 'A'}, "Could not read required data from stream."},
        {"short header", shortHeader, "Could not read required data from stream."},
        {"truncated coverage", MaskStream("MASK", 3, 2, {1, 2, 3}), "Alphamask stream content is invalid."},
        {"huge size", MaskStream("MASK", 0x7FFFFFFF, 0x7FFFFFFF, {1}), "Out of memory."},
        {"size past the data", MaskStream("MASK", 30000, 30000, {1, 2}), "Alphamask stream content is invalid."},
    };
    // Each case starts from a fresh mask holding 7 and 9, so the size and row checks after the
    // catch show that the failed load left it untouched.
    for (const Case& c : cases) {
        MAlphaMask mask;
        SetPrevious(mask);
        try {
            mask.LoadFromMemory(c.bytes.data(), int32_t(c.bytes.size()));
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const MException& exception) {
            EXPECT_EQ(exception.GetMessage(), MString(c.message)) << c.name;
        }
        ASSERT_EQ(mask.GetSize(), MVector2DT<int>(2, 1)) << c.name;
        EXPECT_EQ(mask.GetRow(0)[1], 9) << c.name;
    }
}

TEST(AlphaMaskStream, NonPositiveSidesGiveAnEmptyMask)
{
    // Coverage bytes follow the header, but they are ignored when either side is zero or negative.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{-2, -3}, std::pair{4, -1}}) {
        MAlphaMask mask;
        SetPrevious(mask);
        const std::vector<uint8_t> bytes = MaskStream("MASK", width, height, {1, 2, 3, 4, 5, 6});
        mask.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
        EXPECT_TRUE(mask.IsEmpty()) << width << "x" << height;
        EXPECT_EQ(mask.GetMask(), nullptr);
    }
}

TEST(AlphaMaskColored, CachedPerColourAndWeightedAlpha)
{
    MAlphaMask mask;
    mask.SetSize({2, 1});
    mask.GetRow(0)[0] = 255;
    mask.GetRow(0)[1] = 100;
    MBitmap* red = mask.ColoredBitmap(MColor(255, 0, 0, 127));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetPixel(0, 0), MColor(255, 0, 0, 127));  // (255 * 128) >> 8
    EXPECT_EQ(red->GetPixel(1, 0), MColor(255, 0, 0, 50));   // (100 * 128) >> 8
    // The same colour returns the same cached bitmap. A different colour gets its own bitmap, and
    // at alpha 255 coverage 100 stays 100, since (100 * 256) >> 8 = 100.
    EXPECT_EQ(mask.ColoredBitmap(MColor(255, 0, 0, 127)), red);
    MBitmap* blue = mask.ColoredBitmap(MColor(0, 0, 255, 255));
    EXPECT_EQ(blue->GetPixel(1, 0), MColor(0, 0, 255, 100));
    mask.Fill(3);  // the coverage changed: the next one is new
    EXPECT_EQ(mask.ColoredBitmap(MColor(0, 0, 255, 255))->GetPixel(1, 0), MColor(0, 0, 255, 3));
}

TEST(AlphaMaskShape, RotateAndSpans)
{
    MAlphaMask mask;
    mask.SetSize({3, 2});
    const uint8_t rows[2][3] = {{0, 5, 6}, {7, 0, 8}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(mask.GetRow(y), rows[y], 3);
    MAlphaMask turned;
    mask.RotateClockwise(turned);
    ASSERT_EQ(turned.GetSize(), MVector2DT<int>(2, 3));
    // Pixel (x, y) of the 3 x 2 source lands in row x, column 2 - 1 - y, so the 7 at (0, 1) goes
    // to row 0, column 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(turned.GetRow(x)[2 - 1 - y], rows[y][x]);
    mask.BuildSpans();
    ASSERT_EQ(mask.GetSpanCount(), 3);
    // There is one span per run of non-zero coverage in a row, given as row, first and last
    // column. Row 0 has one run over columns 1 to 2; row 1 has two runs, split by the zero at
    // column 1.
    const MAlphaMaskSpan expected[] = {{0, 1, 2}, {1, 0, 0}, {1, 2, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mask.GetSpans()[i].row, expected[i].row);
        EXPECT_EQ(mask.GetSpans()[i].first, expected[i].first);
        EXPECT_EQ(mask.GetSpans()[i].last, expected[i].last);
    }
    // With all coverage zero there are no spans, and the pointer is null.
    mask.Fill(0);
    EXPECT_EQ(mask.GetSpans(), nullptr);
}

}  // namespace
