/*
 * Checks how MOpenGLTexture::Get turns bitmaps, paletted bitmaps, sub-areas and alpha masks into
 * textures. The tests cover the chosen texture sizes and extents, padding by repeating the last
 * column and row, resampling when a texture must fill edge to edge, and the pixels read back from
 * the GL. The texture record is attached to its image. The image's modified flag decides when the
 * record is loaded again: a load clears the flag. Sub-textures hang off the bitmap's record.
 * MOpenGLTexture::SetAnySizeTextures and SetMaxTextureSize are process-wide, so each test sets the
 * ones it depends on.
 */
#include "graphics/opengl/MOpenGLTexture.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "tests/graphics/opengl/OpenGLTestSupport.h"

namespace {

using TextureTest = GLTest::ContextTest;

// Distinct pixels: every texel read back can be traced to its source pixel.
uint32_t PixelWord(int32_t x, int32_t y)
{
    // For example, pixel (2, 3) is the colour (15, 35, 1, 205).
    return MColor(uint8_t(x * 7 + 1), uint8_t(y * 11 + 2), uint8_t(x ^ y), uint8_t(200 + (x + y) % 50)).ToWord();
}

MBitmap PatternBitmap(MVector2DT<int> size)
{
    MBitmap bitmap(size);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            bitmap.GetRow(y)[x] = PixelWord(x, y);
    // Starting clear means the flag reflects only what a test does afterwards.
    bitmap.SetModified(false);
    return bitmap;
}

void FillPatternMask(MAlphaMask& mask, MVector2DT<int> size)
{
    // Each value is x * 16 + y * 3 + 1, so (1, 2) holds 23.
    mask.SetSize(size);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            mask.GetRow(y)[x] = uint8_t(x * 16 + y * 3 + 1);
}

// Every texel is the image's pixel, the last column and row repeated into
// the rest of the texture.
void ExpectPaddedCopy(const std::vector<uint32_t>& texels, MVector2DT<int> textureSize, MVector2DT<int> imageSize,
                      MVector2DT<int> origin = {})
{
    // The texels run row by row, textureSize.x to a row.
    ASSERT_EQ(texels.size(), size_t(textureSize.x) * size_t(textureSize.y));
    int32_t wrong = 0;
    for (int32_t y = 0; y < textureSize.y; ++y)
        for (int32_t x = 0; x < textureSize.x; ++x) {
            // Clamping reproduces the padding. For example, a 3 by 1 image in a 4 by 1 texture
            // expects PixelWord(2, 0) at x = 3.
            const uint32_t expected =
                PixelWord(origin.x + std::min(x, imageSize.x - 1), origin.y + std::min(y, imageSize.y - 1));
            // Every wrong texel is counted, but only the first three are reported.
            if (texels[size_t(y) * size_t(textureSize.x) + size_t(x)] != expected && wrong++ < 3)
                ADD_FAILURE() << "texel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureTest, BitmapUploadSizesAndExtents)
{
    struct Case {
        MVector2DT<int> image;
        bool anySize;
        bool stretch;
        MVector2DT<int> texture;
        MVector2DT<double> extent;
    };
    // Each extent is the share of the texture that the image covers: 100 / 128 = 0.78125 and 50 /
    // 64 = 0.78125. A stretched image fills its texture, so its extent is 1. A 2 by 2 image
    // already has power-of-two sides.
    const Case cases[] = {
        {{100, 50}, true, false, {100, 50}, {1.0, 1.0}},
        {{100, 50}, false, false, {128, 64}, {0.78125, 0.78125}},
        {{100, 50}, false, true, {128, 64}, {1.0, 1.0}},
        {{2, 2}, false, false, {2, 2}, {1.0, 1.0}},
        {{3, 1}, false, false, {4, 1}, {0.75, 1.0}},
        {{17, 33}, false, false, {32, 64}, {17.0 / 32, 33.0 / 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.x << "x" << c.image.y << (c.anySize ? " any size" : " powers")
                                        << (c.stretch ? " stretched" : ""));
        MOpenGLTexture::SetAnySizeTextures(c.anySize);
        const MBitmap bitmap = PatternBitmap(c.image);
        MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, c.stretch);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsValid());
        EXPECT_EQ(texture->GetImageSize(), c.image);
        EXPECT_EQ(texture->GetTextureSize(), c.texture);
        EXPECT_DOUBLE_EQ(texture->GetExtent().x, c.extent.x);
        EXPECT_DOUBLE_EQ(texture->GetExtent().y, c.extent.y);
        EXPECT_EQ(texture->GetArea(), bitmap.GetWholeRect());
        EXPECT_EQ(bitmap.GetAttachedTexture(), texture);
        // A stretched texture is resampled, not padded; the next test checks it.
        if (!c.stretch)
            ExpectPaddedCopy(GLTest::ReadTextureWords(*texture), c.texture, c.image);
    }
}

TEST_F(TextureTest, StretchedTextureIsTheResampledBitmap)
{
    MOpenGLTexture::SetAnySizeTextures(false);
    const MBitmap bitmap = PatternBitmap({100, 50});
    MBitmap expected;
    // The texels must match ResizeFrom's result exactly, so the upload uses the same resampling.
    expected.ResizeFrom(bitmap, {128, 64});
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, true);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> texels = GLTest::ReadTextureWords(*texture);
    ASSERT_EQ(texels.size(), size_t(128 * 64));
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), expected.GetPixels()));
}

TEST_F(TextureTest, PalettedBitmapUploadsThroughItsPalette)
{
    MColor palette[256];
    for (int32_t i = 0; i < 256; ++i)
        palette[i] = MColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255);
    MBitmap bitmap;
    bitmap.SetSizePaletted({5, 3}, palette);
    for (int32_t i = 0; i < 15; ++i)
        bitmap.GetIndices()[i] = uint8_t(i * 17);
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, false);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> texels = GLTest::ReadTextureWords(*texture);
    ASSERT_EQ(texels.size(), 15u);
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(texels[size_t(i)], palette[i * 17].ToWord()) << i;
}

TEST_F(TextureTest, MaskTexturesArePowersOfTwoOfAtLeastFour)
{
    struct Case {
        MVector2DT<int> mask;
        MVector2DT<int> texture;
    };
    // Sides round up to a power of two of at least 4: 1 becomes 4, 3 becomes 4, 5 becomes 8 and 9
    // becomes 16.
    const Case cases[] = {{{1, 1}, {4, 4}}, {{3, 5}, {4, 8}}, {{9, 4}, {16, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask.x << "x" << c.mask.y);
        MAlphaMask mask;
        FillPatternMask(mask, c.mask);
        MOpenGLTexture* texture = MOpenGLTexture::Get(mask);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetTextureSize(), c.texture);
        EXPECT_DOUBLE_EQ(texture->GetExtent().x, double(c.mask.x) / c.texture.x);
        EXPECT_DOUBLE_EQ(texture->GetExtent().y, double(c.mask.y) / c.texture.y);
        // GL_ALPHA reads one byte per texel.
        const std::vector<uint8_t> texels = GLTest::ReadTexture(*texture, GL_ALPHA);
        ASSERT_EQ(texels.size(), size_t(c.texture.x * c.texture.y));
        for (int32_t y = 0; y < c.texture.y; ++y)
            for (int32_t x = 0; x < c.texture.x; ++x)
                ASSERT_EQ(texels[size_t(y * c.texture.x + x)],
                          mask.GetRow(std::min(y, c.mask.y - 1))[std::min(x, c.mask.x - 1)])
                    << x << ", " << y;
        // A mask with an attached texture and nothing marked gets the same record back.
        EXPECT_EQ(MOpenGLTexture::Get(mask), texture);
    }
}

TEST_F(TextureTest, ReusedUntilMarkedModified)
{
    MBitmap bitmap = PatternBitmap({6, 4});
    MOpenGLTexture* first = MOpenGLTexture::Get(bitmap, false);
    ASSERT_NE(first, nullptr);
    // Pixels changed behind the cache's back: the texture keeps the old ones.
    bitmap.GetRow(0)[0] = 0xFF112233u;
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, false), first);
    EXPECT_EQ(GLTest::ReadTextureWords(*first)[0], PixelWord(0, 0));
    // Marked: the same record (and name) is loaded again.
    const uint32_t name = first->GetName();
    bitmap.SetModified(true);
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, false), first);
    EXPECT_FALSE(bitmap.IsModified());
    // Reloading keeps the record's GL name.
    EXPECT_EQ(first->GetName(), name);
    EXPECT_EQ(GLTest::ReadTextureWords(*first)[0], 0xFF112233u);
    // A whole-image operation marks it.
    bitmap.Fill(MColor(9, 8, 7, 255));
    MOpenGLTexture::Get(bitmap, false);
    // Texel 5 is (5, 0), in the first row of the 6-wide image.
    EXPECT_EQ(GLTest::ReadTextureWords(*first)[5], MColor(9, 8, 7, 255).ToWord());
}

TEST_F(TextureTest, WrappedUseOfAPaddedTextureLoadsItResampled)
{
    MOpenGLTexture::SetAnySizeTextures(false);
    const MBitmap bitmap = PatternBitmap({100, 50});
    MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_DOUBLE_EQ(texture->GetExtent().x, 0.78125);
    // Asking for wrapping reloads the padded texture resampled, in the same record.
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, true), texture);
    EXPECT_DOUBLE_EQ(texture->GetExtent().x, 1.0);  // the padding would show between the tiles
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, false), texture);
    // Once resampled, the texture stays resampled for later unstretched requests.
    EXPECT_DOUBLE_EQ(texture->GetExtent().x, 1.0);
}

TEST_F(TextureTest, SubAreas)
{
    MBitmap bitmap = PatternBitmap({40, 30});
    struct Case {
        MRectT<int> area;
        bool repeat;
        int32_t largest;  // the largest texture size the GL reports
        bool whole;       // the bitmap's own texture is given
        MRectT<int> areaAfter;
    };
    // Each case gives what Get returns and where the area ends up. Without repeat and under the
    // GL's own limit, the bitmap's whole texture serves the area. With repeat, the area gets a
    // texture of its own. With a limit of 32, smaller than the 40-pixel width, the area gets its
    // own texture and is rewritten relative to it: {3, 4, 12, 9} becomes {0, 0, 9, 5}. The whole
    // bitmap, asked with repeat under that same limit, is served by its own texture.
    const Case cases[] = {
        {{3, 4, 12, 9}, false, 0, true, {3, 4, 12, 9}},
        {{3, 4, 12, 9}, true, 0, false, {3, 4, 12, 9}},
        {{3, 4, 12, 9}, false, 32, false, {0, 0, 9, 5}},
        {{0, 0, 39, 29}, true, 32, true, {0, 0, 39, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " largest " << c.largest);
        // A limit of 0 in a case means the fixture's fLargestTexture.
        MOpenGLTexture::SetMaxTextureSize(c.largest ? c.largest : fLargestTexture);
        MOpenGLTexture::SetAnySizeTextures(true);
        bitmap.SetModified(true);  // a fresh record for each case
        MRectT<int> area = c.area;
        MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, area, c.repeat);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(area, c.areaAfter);
        // The record attached to the bitmap is the whole-bitmap texture; sub-textures are counted
        // on it.
        auto* record = static_cast<MOpenGLTexture*>(bitmap.GetAttachedTexture());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(texture == record, c.whole);
        if (c.whole)
            continue;
        EXPECT_EQ(texture->GetArea(), c.area);
        EXPECT_EQ(record->GetSubTextureCount(), 1);
        // The origin is the area's corner, so texel (0, 0) is the bitmap's pixel (c.area.x1,
        // c.area.y1).
        ExpectPaddedCopy(GLTest::ReadTextureWords(*texture), texture->GetTextureSize(),
                         {c.area.x2 - c.area.x1 + 1, c.area.y2 - c.area.y1 + 1}, {c.area.x1, c.area.y1});
        // Asked again: the same texture; another area: a second one.
        area = c.area;
        EXPECT_EQ(MOpenGLTexture::Get(bitmap, area, c.repeat), texture);
        MRectT<int> other{1, 1, 5, 5};
        EXPECT_NE(MOpenGLTexture::Get(bitmap, other, c.repeat), texture);
        EXPECT_EQ(record->GetSubTextureCount(), 2);
        // Changed: the sub-textures go and the area is made again.
        bitmap.Fill(MColor(1, 2, 3, 255));
        area = c.area;
        MOpenGLTexture* again = MOpenGLTexture::Get(bitmap, area, c.repeat);
        ASSERT_NE(again, nullptr);
        // After the Fill only the area just asked for is made again, so the count falls back to 1.
        EXPECT_EQ(record->GetSubTextureCount(), 1);
        EXPECT_EQ(GLTest::ReadTextureWords(*again)[0], MColor(1, 2, 3, 255).ToWord());
        // Fill changed the pixels, so the next case gets a fresh pattern.
        bitmap = PatternBitmap({40, 30});
    }
}

TEST_F(TextureTest, EmptyImagesAndAreasGiveNoTexture)
{
    const MBitmap empty;
    MRectT<int> area{0, 0, 3, 3};
    EXPECT_EQ(MOpenGLTexture::Get(empty, false), nullptr);
    EXPECT_EQ(MOpenGLTexture::Get(empty, true), nullptr);
    EXPECT_EQ(MOpenGLTexture::Get(empty, area, true), nullptr);
    EXPECT_EQ(MOpenGLTexture::Get(MAlphaMask()), nullptr);
    EXPECT_EQ(empty.GetAttachedTexture(), nullptr);
    // An area reaching outside the bitmap would read past its pixels.
    const MBitmap bitmap = PatternBitmap({8, 8});
    // x2 = 8 is one column past the last column, 7, of the 8-wide bitmap.
    MRectT<int> outside{4, 4, 8, 6};
    EXPECT_EQ(MOpenGLTexture::Get(bitmap, outside, true), nullptr);
}

TEST_F(TextureTest, FailedUploadIsRetriedOnTheNextRequest)
{
    struct Case {
        const char* name;
        bool mask;
        bool subArea;
    };
    const Case cases[] = {{"bitmap", false, false}, {"sub-area", false, true}, {"mask", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MBitmap bitmap = PatternBitmap({5, 3});
        MAlphaMask mask;
        FillPatternMask(mask, {5, 3});
        MRectT<int> area{1, 1, 3, 2};
        auto request = [&]() -> MOpenGLTexture* {
            if (c.mask)
                return MOpenGLTexture::Get(mask);
            if (c.subArea) {
                area = {1, 1, 3, 2};
                return MOpenGLTexture::Get(bitmap, area, true);
            }
            return MOpenGLTexture::Get(bitmap, false);
        };
        // Only the next single upload fails, so the second request below succeeds.
        MOpenGLTexture::FailNextUploadsForTesting(1);
        EXPECT_EQ(request(), nullptr);
        const MBaseBitmap& image = c.mask ? static_cast<const MBaseBitmap&>(mask) : bitmap;
        // Even the failed request leaves a record attached to the image.
        const auto* record = static_cast<const MOpenGLTexture*>(image.GetAttachedTexture());
        ASSERT_NE(record, nullptr);
        if (!c.subArea) {
            EXPECT_FALSE(record->IsValid());
        }
        // Nothing marked the image modified: the record is loaded again anyway.
        MOpenGLTexture* texture = request();
        ASSERT_NE(texture, nullptr);
        // The sub-area case keeps one sub-texture after the retry; the others have none.
        EXPECT_EQ(record->GetSubTextureCount(), c.subArea ? 1 : 0);
        EXPECT_TRUE(texture->IsValid());
        if (c.mask) {
            EXPECT_EQ(GLTest::ReadTexture(*texture, GL_ALPHA)[0], mask.GetRow(0)[0]);
        } else {
            // The sub-area starts at (1, 1), so its first texel is that pixel.
            EXPECT_EQ(GLTest::ReadTextureWords(*texture)[0], c.subArea ? PixelWord(1, 1) : PixelWord(0, 0));
        }
    }
}

TEST_F(TextureTest, RefusedExactSizeSwitchesToPowersOfTwo)
{
    // Wider than the GL allows: both the exact size and its power of two are
    // refused; the process keeps to powers of two from then on.
    const MBitmap wide = PatternBitmap({fLargestTexture + 1, 1});
    // Once the exact size is refused, the process-wide mode switches to powers of two.
    EXPECT_EQ(MOpenGLTexture::Get(wide, false), nullptr);
    EXPECT_FALSE(MOpenGLTexture::GetAnySizeTextures());
    const MBitmap odd = PatternBitmap({5, 3});
    MOpenGLTexture* texture = MOpenGLTexture::Get(odd, false);
    ASSERT_NE(texture, nullptr);
    // In power-of-two mode 5 rounds up to 8 and 3 rounds up to 4.
    EXPECT_EQ(texture->GetTextureSize(), MVector2DT<int>(8, 4));
}

TEST_F(TextureTest, SetUpLimitsAndPowerOfTwoSides)
{
    // The limit set here decides the mode: 4096 turns any-size textures on and 2048 turns them
    // off.
    MOpenGLTexture::SetMaxTextureSize(4096);
    EXPECT_TRUE(MOpenGLTexture::GetAnySizeTextures());
    MOpenGLTexture::SetMaxTextureSize(2048);
    EXPECT_FALSE(MOpenGLTexture::GetAnySizeTextures());
    struct Case {
        int32_t side, minimum, expected;
    };
    // Each result is the smallest power of two that is at least both the side and the minimum. For
    // example, 100 gives 128, 30 with a minimum of 64 gives 64, and 1 << 30 stays as it is.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 4}, {4, 1, 4}, {5, 1, 8}, {100, 1, 128},
                          {1, 4, 4}, {30, 64, 64}, {65, 64, 128}, {1 << 30, 1, 1 << 30}};
    for (const Case& c : cases)
        EXPECT_EQ(MPowerOfTwoTextureSide(c.side, c.minimum), c.expected) << c.side << " min " << c.minimum;
}

}  // namespace
