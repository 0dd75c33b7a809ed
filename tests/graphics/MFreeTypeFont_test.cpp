/*
 * Tests MFreeTypeFont on DejaVu faces and on generated fixture fonts. It covers loading from
 * memory, from descriptors and by family name; setting sizes; caching and rendering glyphs;
 * synthetic bold and italic; measure identities; and measuring and wrapping text. Fonts are loaded
 * from bytes that live beside them in MemoryFont or FixtureFont, and metrics stay at 0 until a
 * size is set. The Rendered helper draws text from the layout's paragraph boxes on its own, which
 * gives golden images and a reference to compare with the rasteriser's text output.
 */
#include "graphics/MFreeTypeFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRasterText.h"
#include "graphics/MSTMLBoxes.h"
#include "graphics/MTextLayout.h"
#include "tests/graphics/FontTestSupport.h"
#include "tests/graphics/RasterTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

namespace {

using graphics_test::DejaVuBytes;
using graphics_test::Owned;
using graphics_test::Text;

// A font opened from the bytes of a DejaVu file (kept alive with it).
struct MemoryFont {
    // Negative sizes are pixel heights and positive ones points; the default is 16 pixels.
    explicit MemoryFont(const std::string& file, double size = -16) : bytes(DejaVuBytes(file))
    {
        font.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
        font.SetSize(size, 0);
    }
    // Declared before font, so the bytes are built first and destroyed after the font that reads
    // them.
    std::vector<uint8_t> bytes;
    MFreeTypeFont font;
};

MFontDescriptor DejaVuDescriptor(const std::string& file)
{
    MFontDescriptor descriptor;
    // Only a path is set. The file need not exist, as the NoSuchFile load shows.
    descriptor.path = Owned(std::string(graphics_test::kDejaVuFolder) + "/" + file);
    return descriptor;
}

// Returns the MException's message and stores its code, after checking that the failed load left
// the font closed. It returns "(loaded)" when nothing is thrown, so a comparison with an expected
// message fails visibly.
std::string LoadFailure(const std::vector<uint8_t>& bytes, int32_t* code)
{
    MFreeTypeFont font;
    try {
        font.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
    } catch (const MException& e) {
        *code = e.GetCode();
        EXPECT_FALSE(font.IsOpen());
        return Text(e.GetMessage());
    }
    return "(loaded)";
}

// --- Faces ------------------------------------------------------------------------

TEST(FreeTypeFontFaces, NamesAndStylesFromTheFace)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* name;
        uint8_t style;
    };
    const std::vector<Case> cases = {
        {DejaVuBytes("DejaVuSans.ttf"), "DejaVu Sans", 0},  // style name "Book"
        {DejaVuBytes("DejaVuSans-Bold.ttf"), "DejaVu Sans", MFontDescriptor::kBold},
        {DejaVuBytes("DejaVuSerif-Bold.ttf"), "DejaVu Serif", MFontDescriptor::kBold},
        {graphics_test::WithStyleName(DejaVuBytes("DejaVuSansMono.ttf"), "Semi"), "DejaVu Sans Mono Semi", 0},
    };
    for (const Case& c : cases) {
        MFreeTypeFont font;
        font.style = 0x80;  // a bit of its own, which the face leaves alone
        font.LoadFromMemory(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(Text(font.name), c.name);
        // The expected style is the face's bits ORed with the 0x80 set before loading.
        EXPECT_EQ(font.style, c.style | 0x80) << c.name;
        EXPECT_EQ(font.GetAscender(), 0) << "no size yet";
    }
}

TEST(FreeTypeFontFaces, BadFontDataIsReportedAndLeavesTheFontClosed)
{
    const std::vector<uint8_t> sans = DejaVuBytes("DejaVuSans.ttf");
    int32_t code = 0;
    // 400 identical bytes match no font format.
    EXPECT_EQ(LoadFailure(std::vector<uint8_t>(400, 0x42), &code), "Invalid file contents. Unknown font file format.");
    EXPECT_EQ(code, MException::kStreamData);
    code = 0;
    // The first 200 bytes of a real face fail as well, but only the message's prefix is checked.
    const std::string truncated = LoadFailure(std::vector<uint8_t>(sans.begin(), sans.begin() + 200), &code);
    EXPECT_EQ(truncated.rfind("Invalid file contents. ", 0), 0u) << truncated;
    EXPECT_EQ(code, MException::kStreamData);

    MFreeTypeFont font;
    // A good load comes first, so the check at the end shows a failed load leaves the font closed
    // instead of keeping the previous face.
    font.LoadFromDescriptor(DejaVuDescriptor("DejaVuSans.ttf"));
    try {
        font.LoadFromDescriptor(DejaVuDescriptor("NoSuchFile.ttf"));
        FAIL() << "loaded a missing file";
    } catch (const MException& e) {
        EXPECT_EQ(Text(e.GetMessage()), "Invalid file contents. Invalid font file format.");
    }
    EXPECT_FALSE(font.IsOpen());
}

TEST(FreeTypeFontFaces, ADescriptorGivesItsPath)
{
    MFreeTypeFont font;
    font.LoadFromDescriptor(DejaVuDescriptor("DejaVuSerif.ttf"));
    EXPECT_EQ(Text(font.path), std::string(graphics_test::kDejaVuFolder) + "/DejaVuSerif.ttf");
    EXPECT_EQ(Text(font.name), "DejaVu Serif");
}

// --- Sizes --------------------------------------------------------------------------

TEST(FreeTypeFontSizes, PointsArePixelsAt72DotsPerInch)
{
    // 12 pixels and 12 points give the same metrics, which makes a point one pixel; the 24-point
    // font checks scaling.
    MemoryFont pixels("DejaVuSans.ttf", -12), points("DejaVuSans.ttf", 12), large("DejaVuSans.ttf", 24);
    EXPECT_EQ(pixels.font.GetAscender(), points.font.GetAscender());
    EXPECT_EQ(pixels.font.GetDescender(), points.font.GetDescender());
    EXPECT_EQ(pixels.font.GetHeight(), points.font.GetHeight());
    // DejaVu Sans: ascender 1901/2048 and descender 483/2048 of the size,
    // line gap 0.
    for (const MemoryFont* f : {&pixels, &large}) {
        // This takes the absolute size, so pixel and point sizes are treated alike.
        const double size = -f->font.GetSizeHeight() > 0 ? -f->font.GetSizeHeight() : f->font.GetSizeHeight();
        // At 12 pixels, 12 * 1901 / 2048 is about 11.14, so an ascender of 11 or 12 passes.
        EXPECT_NEAR(f->font.GetAscender(), size * 1901 / 2048, 1.0) << size;
        EXPECT_NEAR(f->font.GetDescender(), size * 483 / 2048, 1.0) << size;
        EXPECT_GE(f->font.GetHeight(), f->font.GetAscender() + f->font.GetDescender()) << size;
        EXPECT_EQ(f->font.GetLineHeight(), f->font.GetHeight());
        EXPECT_EQ(f->font.GetAscent(), f->font.GetAscender());
    }
    EXPECT_EQ(pixels.font.GetSizeHeight(), -12);
    // The width given as 0 is reported back as 0.
    EXPECT_EQ(large.font.GetSizeWidth(), 0);
}

TEST(FreeTypeFontSizes, UnacceptableSizesKeepTheOldMetrics)
{
    MemoryFont sans("DejaVuSans.ttf", -16);
    const int32_t height = sans.font.GetHeight();
    // Refused pairs: a NaN height, an infinite width, heights and widths of mixed signs, and sizes
    // far too large. After each refusal the previous height must still hold.
    for (const auto& [h, w] : std::vector<std::pair<double, double>>{
             {NAN, 0}, {12, INFINITY}, {12, -5}, {-12, 5}, {1e9, 0}, {-1e12, 0}}) {
        EXPECT_THROW(sans.font.SetSize(h, w), MException) << h << " " << w;
        EXPECT_EQ(sans.font.GetHeight(), height);
    }
    // A font with no face refuses any size, with the same message.
    MFreeTypeFont closed;
    try {
        closed.SetSize(12, 0);
        FAIL() << "a closed font took a size";
    } catch (const MException& e) {
        EXPECT_EQ(Text(e.GetMessage()), "Unable to accept required font size.");
    }
}

// --- Glyphs -------------------------------------------------------------------------

TEST(FreeTypeFontGlyphs, LettersHaveMasksWithSpansAndBlanksHaveNone)
{
    MemoryFont sans("DejaVuSans.ttf", -20);
    const MGlyph& a = sans.font.GetGlyph(u'A');
    ASSERT_TRUE(a.valid);
    ASSERT_NE(a.mask, nullptr);
    EXPECT_GT(a.mask->GetSpanCount(), 0);
    EXPECT_GT(a.advanceX, 8);
    EXPECT_EQ(a.advanceY, 0);
    // The mask's top sits below the line's top by the ascender less the
    // glyph's height above the baseline: within the line.
    EXPECT_GE(a.top, 0);
    EXPECT_LE(a.top + a.mask->GetHeight(), sans.font.GetAscender() + 1);
    // Every span covers non-zero coverage only, and all of it.
    int32_t covered = 0, spanned = 0;
    // Counts every pixel of the mask with non-zero coverage.
    for (int32_t y = 0; y < a.mask->GetHeight(); ++y)
        for (int32_t x = 0; x < a.mask->GetWidth(); ++x)
            covered += a.mask->GetRow(y)[x] != 0;
    // A span covers columns first to last inclusive on one row. Each of its pixels must be
    // non-zero, and the two counts must match.
    for (int32_t i = 0; i < a.mask->GetSpanCount(); ++i) {
        const MAlphaMaskSpan& span = a.mask->GetSpans()[i];
        for (int32_t x = span.first; x <= span.last; ++x) {
            EXPECT_NE(a.mask->GetRow(span.row)[x], 0);
            ++spanned;
        }
    }
    EXPECT_EQ(spanned, covered);

    const MGlyph& space = sans.font.GetGlyph(u' ');
    EXPECT_TRUE(space.valid);
    // A blank is valid and advances, but has no mask to draw.
    EXPECT_EQ(space.mask, nullptr);
    EXPECT_GT(space.advanceX, 0);
}

TEST(FreeTypeFontGlyphs, EachCodeHasOneRecordRenderedOnce)
{
    MemoryFont sans("DejaVuSans.ttf");
    // Asking for the same code twice returns the same record, so glyphs are cached rather than
    // rendered again.
    EXPECT_EQ(&sans.font.GetGlyph(0), &sans.font.GetGlyph(0));
    EXPECT_NE(&sans.font.GetGlyph(0), &sans.font.GetGlyph(256));
    // GetBucketGlyphCount is 1 here. The six new codes below raise it to 7, repeat lookups leave
    // it at 7, and ClearGlyphCache brings it to 0.
    EXPECT_EQ(sans.font.GetBucketGlyphCount(), 1);
    // Codes of one bucket, asked in falling order, each keep their record.
    const char16_t codes[] = {0x2240, 0x2200, 0x0540, 0x0500, 0x0440, 0x0140};
    std::vector<const MGlyph*> records;
    for (const char16_t code : codes)
        records.push_back(&sans.font.GetGlyph(code));
    EXPECT_EQ(sans.font.GetBucketGlyphCount(), 7);
    MemoryFont fresh("DejaVuSans.ttf");
    // Records asked for earlier keep their addresses after later insertions. Their advances match
    // a fresh font's, so the falling order did not mix records up.
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(&sans.font.GetGlyph(codes[i]), records[i]) << int(codes[i]);
        EXPECT_EQ(records[i]->advanceX, fresh.font.GetGlyph(codes[i]).advanceX) << int(codes[i]);
    }
    EXPECT_EQ(sans.font.GetBucketGlyphCount(), 7);
    sans.font.ClearGlyphCache();
    EXPECT_EQ(sans.font.GetBucketGlyphCount(), 0);
}

TEST(FreeTypeFontGlyphs, CapitalsShareTheRecordsOfTheUpperCase)
{
    MemoryFont sans("DejaVuSans.ttf");
    // Lower and upper case differ until capitals are switched on.
    EXPECT_NE(sans.font.GetTextWidth("abc"), sans.font.GetTextWidth("ABC"));
    sans.font.SetUpperCase(true);
    // With capitals, 'a' shares the 'A' record. '{' and '[' differ by only 0x20 in ASCII, yet stay
    // apart, so only letters are mapped.
    EXPECT_EQ(&sans.font.GetGlyph(u'a'), &sans.font.GetGlyph(u'A'));
    EXPECT_EQ(sans.font.GetTextWidth("abc"), sans.font.GetTextWidth("ABC"));
    EXPECT_NE(&sans.font.GetGlyph(u'{'), &sans.font.GetGlyph(u'['));
}

TEST(FreeTypeFontGlyphs, SpacingShiftsAndWidensGlyphs)
{
    MemoryFont plain("DejaVuSans.ttf"), spaced("DejaVuSans.ttf");
    // A copy, so the values from before the spacing changes survive the glyph being asked for
    // again.
    const MGlyph before = spaced.font.GetGlyph(u'H');
    spaced.font.SetCharSpacing(2.5f);
    spaced.font.SetVerticalShift(3);
    spaced.font.SetVerticalSpace(4);
    const MGlyph& after = spaced.font.GetGlyph(u'H');
    // Hinted advances are whole pixels: 2.5 more rounds up to 3.
    EXPECT_EQ(after.advanceX, before.advanceX + 3);
    EXPECT_EQ(after.top, before.top - 3 + 2);
    // The line height grows by exactly the vertical space.
    EXPECT_EQ(spaced.font.GetLineHeight(), plain.font.GetLineHeight() + 4);
}

// --- Outsized glyphs ------------------------------------------------------------------

// A font of data/fonts (make-fonts.py there tells each), kept alive with it.
struct FixtureFont {
    FixtureFont(const std::string& file, double pixels, bool bold = false, bool italic = false)
    {
        // The whole file is read as bytes from the fonts folder under the test data path.
        std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/fonts/" + file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
        // Style is set before size here; the other order is used in
        // SyntheticStylesAndTheirUndoing.
        font.SetStyle(bold, italic);
        font.SetSize(-pixels, 0);
    }
    std::vector<uint8_t> bytes;
    MFreeTypeFont font;
};

// What a glyph's mask may cost: a few em each way, as far as the synthetic
// styles widen (by a quarter) and slant (a quarter of the height) it.
void ExpectWithinAFewEms(const MGlyph& glyph, double pixels, bool bold, bool italic, const std::string& what)
{
    constexpr double kFewEms = 10;
    if (!glyph.mask)
        return;
    // For 13 pixels, bold and italic, the width limit is 10 * 13 * (1.25 + 0.25) = 195.
    EXPECT_LE(glyph.mask->GetWidth(), kFewEms * pixels * ((bold ? 1.25 : 1) + (italic ? 0.25 : 0))) << what;
    EXPECT_LE(glyph.mask->GetHeight(), kFewEms * pixels) << what;
}

// A glyph larger than its size can need is refused, like one that cannot be
// loaded (no mask, no advance); the face's other glyphs render as before,
// and glyphs as wide or tall as real fonts have (ligatures, symbols, stacked
// marks: a few em) are drawn whole.
TEST(FreeTypeFontGlyphs, OutsizedGlyphsAreRefusedAndTheRestOfTheFaceDraws)
{
    // kRefused: valid, but with no mask and no advance. kAsInTheSubset: the same glyph as in the
    // subset font, pixel for pixel. kWhole: a mask at least the designed size less one pixel.
    enum Expect { kRefused, kAsInTheSubset, kWhole };
    struct Case {
        const char* file;
        double pixels;
        bool bold, italic;
        char16_t code;
        Expect expect;
        double emsWide, emsTall;  // kWhole: the glyph's designed size
    };
    const Case cases[] = {
        // Outlines: 'A' 15 em across, the bullet 6 em wide, e-acute 5 em tall.
        {"outsized-outlines.ttf", 13, false, false, u'A', kRefused, 0, 0},
        {"outsized-outlines.ttf", 13, false, false, u'g', kAsInTheSubset, 0, 0},
        {"outsized-outlines.ttf", 13, false, false, u'\u2022', kWhole, 6, 0},
        {"outsized-outlines.ttf", 13, false, false, u'\u00e9', kWhole, 0, 5},
        {"outsized-outlines.ttf", 40, false, false, u'A', kRefused, 0, 0},
        {"outsized-outlines.ttf", 40, false, false, u'g', kAsInTheSubset, 0, 0},
        {"outsized-outlines.ttf", 40, false, false, u'\u2022', kWhole, 6, 0},
        {"outsized-outlines.ttf", 40, false, false, u'\u00e9', kWhole, 0, 5},
        {"outsized-outlines.ttf", 2, false, false, u'A', kRefused, 0, 0},
        {"outsized-outlines.ttf", 2, false, false, u'\u2022', kWhole, 6, 0},
        {"outsized-outlines.ttf", 16, true, true, u'A', kRefused, 0, 0},
        {"outsized-outlines.ttf", 16, true, true, u'g', kAsInTheSubset, 0, 0},
        {"outsized-outlines.ttf", 16, true, true, u'\u2022', kWhole, 6 * 1.25, 0},
        {"outsized-outlines.ttf", 16, true, true, u'\u00e9', kWhole, 0, 5},
        // A one-bit strike for 13 pixels: 'A' 200 x 200, the bullet 78 x 8,
        // 'g' 7 x 10; the outlines at other sizes.
        {"outsized-strike.ttf", 13, false, false, u'A', kRefused, 0, 0},
        {"outsized-strike.ttf", 13, false, false, u'\u2022', kWhole, 6, 0},
        {"outsized-strike.ttf", 13, false, false, u'g', kWhole, 7.0 / 13, 10.0 / 13},
        {"outsized-strike.ttf", 20, false, false, u'A', kAsInTheSubset, 0, 0},
        // The same strike in colour, which FreeType flattens to coverage, and
        // as a face of bitmaps alone, beside an e-acute whose bitmap is
        // missing.
        {"colour-strike.ttf", 13, false, false, u'A', kRefused, 0, 0},
        {"colour-strike.ttf", 13, false, false, u'g', kWhole, 7.0 / 13, 10.0 / 13},
        {"outsized-bitmaps.bdf", 13, false, false, u'A', kRefused, 0, 0},
        {"outsized-bitmaps.bdf", 13, false, false, u'g', kWhole, 7.0 / 13, 10.0 / 13},
        {"outsized-bitmaps.bdf", 13, false, false, u'\u00e9', kRefused, 0, 0},
        // A strike for 13 pixels whose 'A' and 'g' hold fewer rows than their
        // metrics say, so that FreeType draws their outlines instead: 'A' as
        // in the subset, 'g' 15 em tall; the bullet's 78 x 8 bitmap is whole.
        {"short-strike.ttf", 13, false, false, u'g', kRefused, 0, 0},
        {"short-strike.ttf", 13, true, true, u'g', kRefused, 0, 0},
        {"short-strike.ttf", 13, false, false, u'A', kAsInTheSubset, 0, 0},
        {"short-strike.ttf", 13, false, false, u'\u2022', kWhole, 6, 0},
        // A fuzzer's find: a damaged face whose 'A' asked for 20,059 x 18,358
        // pixels at 13 (its other glyphs are outsized too).
        {"font-face-huge-glyph.ttf", 13, true, false, u'A', kRefused, 0, 0},
        {"font-face-huge-glyph.ttf", 13, false, false, u'A', kRefused, 0, 0},
        {"font-face-huge-glyph.ttf", 13, true, false, u'g', kRefused, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.file) + " " + std::to_string(int(c.pixels)) + " px" +
                                 (c.bold ? " bold" : "") + (c.italic ? " italic" : "") + " U+" +
                                 std::to_string(int(c.code));
        FixtureFont fixture(c.file, c.pixels, c.bold, c.italic);
        // The outsized 'A' first: the face goes on working after it.
        fixture.font.GetGlyph(u'A');
        const MGlyph& glyph = fixture.font.GetGlyph(c.code);
        ASSERT_TRUE(glyph.valid) << what;
        ExpectWithinAFewEms(glyph, c.pixels, c.bold, c.italic, what);
        switch (c.expect) {
        case kRefused:
            EXPECT_EQ(glyph.mask, nullptr) << what;
            EXPECT_EQ(glyph.advanceX, 0) << what;
            break;
        case kAsInTheSubset: {
            // The subset is opened with the same pixel size and styles, so its glyph is directly
            // comparable.
            FixtureFont subset("dejavu-sans-subset.ttf", c.pixels, c.bold, c.italic);
            const MGlyph& reference = subset.font.GetGlyph(c.code);
            ASSERT_NE(glyph.mask, nullptr) << what;
            ASSERT_NE(reference.mask, nullptr) << what;
            EXPECT_EQ(glyph.advanceX, reference.advanceX) << what;
            EXPECT_EQ(glyph.left, reference.left) << what;
            EXPECT_EQ(glyph.top, reference.top) << what;
            // Sizes must match before the rows are compared byte by byte over the mask's width.
            ASSERT_EQ(glyph.mask->GetSize(), reference.mask->GetSize()) << what;
            for (int32_t y = 0; y < glyph.mask->GetHeight(); ++y)
                EXPECT_EQ(std::memcmp(glyph.mask->GetRow(y), reference.mask->GetRow(y), size_t(glyph.mask->GetWidth())), 0)
                    << what << " row " << y;
            break;
        }
        case kWhole:
            ASSERT_NE(glyph.mask, nullptr) << what;
            // At 13 pixels the bullet needs 6 * 13 - 1 = 77 columns. The strike's 'g' needs 7 - 1
            // = 6 columns and 10 - 1 = 9 rows, and the bold italic bullet at 16 pixels needs 6 *
            // 1.25 * 16 - 1 = 119.
            EXPECT_GE(glyph.mask->GetWidth(), c.emsWide * c.pixels - 1) << what;
            EXPECT_GE(glyph.mask->GetHeight(), c.emsTall * c.pixels - 1) << what;
            EXPECT_GT(glyph.advanceX, 0) << what;
            break;
        }
    }
}

// --- Measure identity ---------------------------------------------------------------

TEST(FreeTypeFontIdentity, ChangesThatCanAlterMeasuresGiveANewIdentity)
{
    struct Change {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*apply)(MemoryFont&);
        bool newIdentity;
    };
    // Any change that can alter measures gives a new identity, even setting the same size again or
    // a size that is refused. Setting spacing or capitals to their current values, or clearing the
    // glyph cache, keeps the identity.
    const Change changes[] = {
        {"size", [](MemoryFont& f) { f.font.SetSize(-20, 0); }, true},
        {"same size again", [](MemoryFont& f) { f.font.SetSize(-16, 0); }, true},
        {"refused size", [](MemoryFont& f) { EXPECT_THROW(f.font.SetSize(1e9, 0), MException); }, true},
        {"style", [](MemoryFont& f) { f.font.SetStyle(false, true); }, true},
        {"face", [](MemoryFont& f) { f.font.LoadFromMemory(f.bytes.data(), int32_t(f.bytes.size())); }, true},
        {"face from a file", [](MemoryFont& f) { f.font.LoadFromDescriptor(DejaVuDescriptor("DejaVuSerif.ttf")); },
         true},
        {"closed", [](MemoryFont& f) { f.font.Close(); }, true},
        {"letter spacing", [](MemoryFont& f) { f.font.SetCharSpacing(1.5f); }, true},
        {"vertical shift", [](MemoryFont& f) { f.font.SetVerticalShift(2); }, true},
        {"line spacing", [](MemoryFont& f) { f.font.SetVerticalSpace(3); }, true},
        {"capitals", [](MemoryFont& f) { f.font.SetUpperCase(true); }, true},
        {"the same letter spacing", [](MemoryFont& f) { f.font.SetCharSpacing(0); }, false},
        {"the same line spacing", [](MemoryFont& f) { f.font.SetVerticalSpace(0); }, false},
        {"no capitals again", [](MemoryFont& f) { f.font.SetUpperCase(false); }, false},
        {"glyphs rendered and forgotten", [](MemoryFont& f) {
             f.font.GetGlyph(u'x');
             f.font.ClearGlyphCache();
         }, false},
    };
    for (const Change& change : changes) {
        MemoryFont sans("DejaVuSans.ttf");
        const uint64_t before = sans.font.GetMeasureIdentity();
        // An opened font's identity is never 0.
        EXPECT_NE(before, 0u);
        change.apply(sans);
        EXPECT_EQ(sans.font.GetMeasureIdentity() != before, change.newIdentity) << change.name;
    }
}

TEST(FreeTypeFontIdentity, IdentitiesAreNeverHandedOutTwice)
{
    std::vector<uint64_t> seen;
    // Fonts made one after another in the same storage, and changes of one font.
    alignas(MFreeTypeFont) unsigned char storage[sizeof(MFreeTypeFont)];
    for (int i = 0; i < 4; ++i) {
        auto* font = new (storage) MFreeTypeFont;
        seen.push_back(font->GetMeasureIdentity());
        // Each round records three identities: plain, with capitals, and after Close.
        font->SetUpperCase(true);
        seen.push_back(font->GetMeasureIdentity());
        font->SetUpperCase(false);
        font->Close();
        seen.push_back(font->GetMeasureIdentity());
        // Needed because the font was made with placement new.
        font->~MFreeTypeFont();
    }
    // Capitals switched back give back the identity of the plain case.
    MFreeTypeFont font;
    const uint64_t plain = font.GetMeasureIdentity();
    font.SetUpperCase(true);
    font.SetUpperCase(false);
    // Capitals switched off give back the plain identity exactly.
    EXPECT_EQ(font.GetMeasureIdentity(), plain);
    // Another font's identity is never reached by switching capitals.
    MFreeTypeFont next;
    next.SetUpperCase(true);
    EXPECT_NE(next.GetMeasureIdentity(), plain);
    seen.push_back(plain);
    seen.push_back(next.GetMeasureIdentity());
    // Pairwise check over all 14 identities: 4 rounds of 3, plus 2.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(FreeTypeFontGlyphs, SyntheticStylesAndTheirUndoing)
{
    MFreeTypeFont font;
    font.LoadFromDescriptor(DejaVuDescriptor("DejaVuSans.ttf"));
    font.SetSize(-20, 0);
    const MGlyph plainM = font.GetGlyph(u'M');
    const int32_t plainWidth = plainM.mask->GetWidth();
    const int32_t plainL = font.GetGlyph(u'l').mask->GetWidth();

    font.SetStyle(true, false);
    EXPECT_EQ(font.style, MFontDescriptor::kBold);
    const MGlyph& boldM = font.GetGlyph(u'M');
    // Synthetic bold widens the advance and the mask by about a quarter, within 1.5 and 2 pixels.
    EXPECT_NEAR(boldM.advanceX, plainM.advanceX * 1.25, 1.5);
    EXPECT_NEAR(boldM.mask->GetWidth(), plainWidth * 1.25, 2.0);

    font.SetStyle(false, true);
    EXPECT_EQ(font.style, MFontDescriptor::kItalic);
    // A quarter of the height of an "l" leans it across.
    const MGlyph& italicL = font.GetGlyph(u'l');
    // The italic slant adds about a quarter of the mask's height to its width, less one pixel for
    // rounding.
    EXPECT_GE(italicL.mask->GetWidth(), plainL + italicL.mask->GetHeight() / 4 - 1);

    font.SetStyle(false, false);
    EXPECT_EQ(font.style, 0);
    // Clearing both styles gives back the plain advance and mask width, so the synthetic styles
    // are fully undone.
    EXPECT_EQ(font.GetGlyph(u'M').advanceX, plainM.advanceX);
    EXPECT_EQ(font.GetGlyph(u'M').mask->GetWidth(), plainWidth);

    // A face that is bold already is not widened.
    MFreeTypeFont bold, reference;
    bold.LoadFromDescriptor(DejaVuDescriptor("DejaVuSans-Bold.ttf"));
    reference.LoadFromDescriptor(DejaVuDescriptor("DejaVuSans-Bold.ttf"));
    // Bold is asked for on a face that is already bold; the advance must equal that of the same
    // face with no style set.
    bold.SetStyle(true, false);
    bold.SetSize(-20, 0);
    reference.SetSize(-20, 0);
    EXPECT_EQ(bold.GetGlyph(u'M').advanceX, reference.GetGlyph(u'M').advanceX);
}

TEST(FreeTypeFontGlyphs, LoadingFindsTheFamilyAndAddsTheMissingStyle)
{
    // A font root holding only the regular serif face, so no italic face can be found.
    graphics_test::FontRoot root("fontload");
    root.Add("DejaVuSerif.ttf", "DejaVuSerif.ttf");
    MFreeTypeFont font;
    try {
        // With the last flag false the missing italic is refused; set to true at the next load,
        // italic is added to the regular face.
        font.Load("DejaVu Serif", false, true, false);
        FAIL() << "found an italic face";
    } catch (const MException& e) {
        EXPECT_EQ(Text(e.GetMessage()), "Font DejaVu Serif was not found in the system with correct styles.");
    }
    font.Load("DejaVu Serif", false, true, true);
    EXPECT_EQ(font.style, MFontDescriptor::kItalic);
    EXPECT_TRUE(font.IsOpen());
}

// --- Measuring -------------------------------------------------------------------------

TEST(FreeTypeFontMeasuring, TextSizes)
{
    MemoryFont sans("DejaVuSans.ttf");
    const int32_t a = sans.font.GetGlyph(u'A').advanceX, b = sans.font.GetGlyph(u'W').advanceX;
    const int32_t line = sans.font.GetLineHeight();
    struct Case {
        const char* text;
        MVector2DT<int> size;
    };
    // A trailing line feed adds no line. Two lines take the wider width and twice the line height.
    const Case cases[] = {
        {"", {0, 0}},
        {"A", {a, line}},
        {"A\n", {a, line}},
        {"A\nW", {std::max(a, b), 2 * line}},
        {"AW AW", {2 * (a + b) + sans.font.GetGlyph(u' ').advanceX, line}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sans.font.GetTextSize(c.text), c.size) << c.text;
    // GetTextWidth counts the advance of code 1's glyph rather than skipping it.
    EXPECT_EQ(sans.font.GetTextWidth("A\x01W"), a + b + sans.font.GetGlyph(1).advanceX);
}

TEST(FreeTypeFontMeasuring, WrapLengthsAndCharactersInWidth)
{
    MemoryFont sans("DejaVuSans.ttf");
    MFreeTypeFont& f = sans.font;
    const int32_t one = f.GetTextWidth("one"), oneT = f.GetTextWidth("one t");
    struct Case {
        const char* text;
        int32_t maximum;
        int32_t length, width;
    };
    // Example: a maximum of the width of "one t" gives length 4, counting the blank after "one",
    // but the width of "one" alone.
    const Case wraps[] = {
        {"one two", oneT, 4, one},                                           // the blank counts, not its width
        {"one two", f.GetTextWidth("one two"), 7, f.GetTextWidth("one two")},  // all of it
        {"abcdefgh", f.GetTextWidth("abc"), 3, f.GetTextWidth("abc")},       // a single long word: what fits
        {"ab\ncd", 1000, 3, f.GetTextWidth("ab")},                           // ends at the line feed
        {"", 100, 0, 0},
        {"x", 0, 0, 0},
    };
    for (const Case& c : wraps) {
        int32_t width = -1;
        EXPECT_EQ(f.GetWordWrapLength(c.text, c.maximum, &width), c.length) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        // A null width pointer is accepted and gives the same length.
        EXPECT_EQ(f.GetWordWrapLength(c.text, c.maximum, nullptr), c.length) << c.text;
    }
    // GetCharactersInWidth stops at a line feed, and counts \x01 in the length but not in the
    // width (3 characters, width of "ab"), unlike GetTextWidth above.
    const Case fits[] = {
        {"abc\ndef", 1000, 3, f.GetTextWidth("abc")},
        {"a\x01" "b", 1000, 3, f.GetTextWidth("ab")},
        {"abcdef", f.GetTextWidth("abcd") + 1, 4, f.GetTextWidth("abcd")},
        {"a\tb", 1000, 3, f.GetTextWidth("a\tb")},
    };
    for (const Case& c : fits) {
        int32_t width = -1;
        EXPECT_EQ(f.GetCharactersInWidth(c.text, c.maximum, &width), c.length) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
    }
}

// --- Rendered text ------------------------------------------------------------------------

// Lays the text out in a white bitmap of the box's size and darkens it by
// each glyph's coverage, through the paragraph boxes.
MBitmap Rendered(MFreeTypeFont& font, const char* text, MVector2DT<int> size, uint8_t flags)
{
    // The image starts white, so any pixel below 255 in red was covered by a glyph.
    MBitmap bitmap(size);
    bitmap.Fill(MColor(255, 255, 255, 255));
    MPlainTextIterator source(Owned(text), font);
    MTextLayout layout;
    // The layout rectangle is inclusive, hence size less one on each axis.
    LayoutTextLines(layout, {0, 0, size.x - 1, size.y - 1}, source, flags);
    MSTMLGlyphBox box;
    while (NextParagraphBox(layout, box)) {
        // Boxes with no mask, such as blanks, are skipped.
        if (!box.mask)
            continue;
        for (int32_t y = 0; y < box.mask->GetHeight(); ++y)
            for (int32_t x = 0; x < box.mask->GetWidth(); ++x) {
                const int32_t px = box.glyphX + x, py = box.glyphY + y;
                // Glyph pixels outside the image are dropped.
                if (px < 0 || py < 0 || px >= size.x || py >= size.y)
                    continue;
                const uint8_t grey = uint8_t(255 - box.mask->GetRow(y)[x]);
                // The darker value is kept where glyphs overlap, so coverage is never lightened.
                if (grey < bitmap.GetPixel(px, py).red)
                    bitmap.SetPixel(px, py, MColor(grey, grey, grey, 255));
            }
    }
    return bitmap;
}

TEST(FreeTypeFontRendering, Goldens)
{
    {
        MemoryFont sans("DejaVuSans.ttf", -16);
        RasterTest::ExpectMatchesGolden(
            Rendered(sans.font, "Kestrune: fonts & layout 23\nThe second line, centred.", {260, 48}, 1 | 8),
            "font_sans16_centred");
    }
    {
        MFreeTypeFont font;
        font.LoadFromDescriptor(DejaVuDescriptor("DejaVuSans.ttf"));
        font.SetStyle(true, true);
        // A positive size here, so 14 points.
        font.SetSize(14, 0);
        RasterTest::ExpectMatchesGolden(Rendered(font, "Synthetic bold italic", {200, 24}, 0),
                                        "font_sans14_synthetic_bold_italic");
    }
    {
        MemoryFont serif("DejaVuSerif.ttf", -12);
        RasterTest::ExpectMatchesGolden(
            Rendered(serif.font,
                     "Justified lines share the free pixels among their characters and blanks, except the last "
                     "line.\nAnd lines that end at a line feed.",
                     {170, 86}, 3),
            "font_serif12_justified");
    }
    {
        MemoryFont mono("DejaVuSansMono.ttf", -13);
        mono.font.SetUpperCase(true);
        mono.font.SetCharSpacing(1.5f);
        mono.font.SetVerticalSpace(4);
        RasterTest::ExpectMatchesGolden(Rendered(mono.font, "upper case, spaced\nright", {200, 40}, 2 | 4),
                                        "font_mono13_upper_spaced_right");
    }
}

// The rasteriser's text output with a FreeType font: the glyphs land where
// the paragraph boxes put them (each glyph pixel covered there is drawn, and
// nothing else is).
TEST(FreeTypeFontRendering, TheRasterisersTextOutputPlacesTheSameGlyphs)
{
    MemoryFont sans("DejaVuSans.ttf", -16);
    const char* text = "Kestrune: fonts & layout 23\nThe second line, centred.";
    const MVector2DT<int> size{260, 48};
    // The reference comes from the boxes, and the compared image from AlignedTextOutOp drawing
    // black with Alphablend on white.
    const MBitmap composite = Rendered(sans.font, text, size, 1 | 8);
    MBitmap drawn(size);
    drawn.Fill(MColor(255, 255, 255, 255));
    AlignedTextOutOp<MColorOp::Alphablend>(drawn, {0, 0, size.x - 1, size.y - 1}, Owned(text), sans.font, 1 | 8,
                                           MColor(0, 0, 0, 255));
    int32_t inked = 0;
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            // Only inked or not is compared, so blending differences in the shade do not count;
            // the golden image checks the shades.
            const bool covered = composite.GetPixel(x, y).red < 255;
            const bool painted = drawn.GetPixel(x, y).red < 255;
            EXPECT_EQ(painted, covered) << x << "," << y;
            inked += painted;
        }
    // At least 500 inked pixels, so two blank images cannot pass.
    EXPECT_GT(inked, 500);
    RasterTest::ExpectMatchesGolden(drawn, "font_sans16_centred_drawn");
}

}  // namespace
