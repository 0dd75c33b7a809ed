/*
 * Opens a font face through FreeType from memory or a file path, gives it a size and synthetic
 * bold or italic, renders glyphs into coverage masks on demand and measures text with them. Load
 * goes through the system descriptor to OpenFace and then SetStyle; SetSize has to follow before
 * glyphs are wanted, since OpenFace zeroes the line metrics. GetGlyph keeps codes below 256 in a
 * flat table and the others in per-bucket vectors sorted by code. Every setter that can change a
 * glyph clears that cache and calls MeasuresChanged, so cached glyphs and measure identities never
 * outlive the settings they were made under.
 */
#include "graphics/MFreeTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MUTF8.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MReaderSupport.h"
#include "graphics/MTextLayout.h"

namespace {

MString FromUTF8(const char* text)
{
    const int32_t length = int32_t(std::strlen(text));
    // One extra unit beyond the byte count; only the count the decoder reports goes into the
    // string.
    std::vector<char16_t> units(size_t(length) + 1);
    const int count = MDecodeUTF8(text, length, units.data());
    return MString(units.data(), count);
}

// The style names a family name stands for alone. "book" and "oblique" are
// the names of the plain and slanted faces of common Linux families (DejaVu)
// beside the usual "regular" and "italic".
bool IsPlainStyleName(const MString& styleName)
{
    // The comparison ignores case, so "Bold" leaves the family name alone, while a style such as
    // "Condensed" is appended to it.
    for (const char* plain : {"regular", "italic", "bold", "book", "oblique"})
        if (MString::CompareNoCase(styleName, MString(plain)) == 0)
            return true;
    return false;
}

int32_t HeldInt(double value)
{
    // Written as negated comparisons so that NaN also ends up as INT32_MIN; 3e9 becomes INT32_MAX.
    if (!(value > INT32_MIN))
        return INT32_MIN;
    if (!(value < INT32_MAX))
        return INT32_MAX;
    return int32_t(value);
}

// Whether a bitmap holds the rows its size needs, for the layouts
// CopyCoverage reads. A damaged face's glyph can come with a size and no
// bytes (a BDF glyph without its BITMAP).
bool HoldsItsRows(const FT_Bitmap& bitmap)
{
    // An empty bitmap needs no bytes, so a null buffer is fine there.
    if (bitmap.width == 0 || bitmap.rows == 0)
        return true;
    // A mono row packs eight pixels per byte (width 9 needs 2 bytes); other modes ask for nothing,
    // as CopyCoverage refuses them anyway.
    const uint64_t rowBytes = bitmap.pixel_mode == FT_PIXEL_MODE_MONO   ? (uint64_t(bitmap.width) + 7) / 8
                              : bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? uint64_t(bitmap.width)
                                                                        : 0;
    // The pitch may be negative, so its magnitude is what must cover one row.
    return bitmap.buffer && uint64_t(std::abs(int64_t(bitmap.pitch))) >= rowBytes;
}

// Copies a rendered FreeType bitmap into a coverage mask, top row first;
// one-bit bitmaps (embedded strikes) become 0 or 255. False for layouts
// that carry no coverage (colour glyphs).
bool CopyCoverage(const FT_Bitmap& bitmap, MAlphaMask& mask)
{
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    const int32_t width = int32_t(bitmap.width), rows = int32_t(bitmap.rows);
    mask.SetSize({width, rows});
    const ptrdiff_t stride = std::abs(ptrdiff_t(bitmap.pitch));
    for (int32_t y = 0; y < rows; ++y) {
        // A negative pitch stores the bottom row first.
        const unsigned char* from = bitmap.buffer + (bitmap.pitch >= 0 ? y : rows - 1 - y) * stride;
        uint8_t* to = mask.GetRow(y);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(to, from, size_t(width));
        } else {
            for (int32_t x = 0; x < width; ++x)
                to[x] = (from[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    // Spans are built only once every row has been written.
    mask.BuildSpans();
    return true;
}

}  // namespace

// --- MFontDescriptor --------------------------------------------------------

void MFontDescriptor::SetFromFace(FT_FaceRec_* face)
{
    // Throws before anything in this descriptor has changed.
    if (!face || !face->family_name)
        MThrow("Invalid font family name.");
    MString faceName = FromUTF8(face->family_name);
    if (face->style_name && face->style_name[0]) {
        const MString styleName = FromUTF8(face->style_name);
        if (!IsPlainStyleName(styleName)) {
            faceName += " ";
            faceName += styleName;
        }
    }
    name = faceName;
    // Only the italic and bold bits are taken from the face, under the same masks; other style
    // bits are kept.
    style = uint8_t((style & ~(kItalic | kBold)) | (face->style_flags & (kItalic | kBold)));
}

int MFontDescriptor::Compare(const MFontDescriptor& a, const MFontDescriptor& b) noexcept
{
    const int64_t names = MString::CompareNoCase(a.name, b.name);
    if (names != 0)
        return names < 0 ? -1 : 1;
    // Equal names order by the number of style bits set, so a plain face sorts before a bold
    // italic one (0 against 2).
    return std::popcount(unsigned(a.style)) - std::popcount(unsigned(b.style));
}

// --- MFreeTypeFont ----------------------------------------------------------

MFreeTypeFont::MFreeTypeFont() = default;

MFreeTypeFont::~MFreeTypeFont()
{
    MFreeTypeFont::Close();
}

// Table entries are reset to invalid so that Rendered draws them again; bucket vectors are swapped
// with empty ones to free their storage. Glyph references handed out before this call point at
// reset or destroyed glyphs.
void MFreeTypeFont::ClearGlyphCache() noexcept
{
    for (CachedGlyph& cached : fGlyphTable) {
        cached.glyph = MGlyph();
        cached.mask.reset();
    }
    for (std::vector<BucketEntry>& bucket : fGlyphBuckets)
        std::vector<BucketEntry>().swap(bucket);
    fBucketGlyphCount = 0;
}

void MFreeTypeFont::Close() noexcept
{
    ClearGlyphCache();
    MeasuresChanged();
    if (fFace) {
        // FreeType reads a memory face's bytes until FT_Done_Face, so any buffer kept in fData is
        // released only after the face.
        FT_Done_Face(fFace);
        fFace = nullptr;
    }
    fData.reset();
}

void MFreeTypeFont::OpenFace(const void* bytes, int32_t size, const MString* filePath)
{
    // Closing first means a failed open leaves the font without a face rather than with the old
    // one.
    Close();
    FT_Library library = MGetFreeTypeLibrary();
    FT_Face face = nullptr;
    FT_Error error;
    if (filePath) {
        const MCHARBuffer path8 = filePath->ToUTF8(true);
        error = FT_New_Face(library, path8.GetBytes(), 0, &face);
    } else {
        // A negative size is refused without calling FreeType.
        error = size < 0 ? FT_Err_Invalid_Argument
                         : FT_New_Memory_Face(library, static_cast<const FT_Byte*>(bytes), size, 0, &face);
    }
    if (error != 0)
        ThrowInvalidFileContents(error == FT_Err_Unknown_File_Format ? "Unknown font file format."
                                                                     : "Invalid font file format.");
    try {
        SetFromFace(face);
    } catch (...) {
        FT_Done_Face(face);
        throw;
    }
    fFace = face;
    // Zeroed until SetSize sets them from the face's size metrics.
    fAscender = fDescender = fHeight = 0;
    MeasuresChanged();
}

void MFreeTypeFont::LoadFromMemory(const void* bytes, int32_t size)
{
    OpenFace(bytes, size, nullptr);
}

void MFreeTypeFont::LoadFromDescriptor(const MFontDescriptor& descriptor)
{
    // Copied so that OpenFace and the assignment below use the same path even if descriptor shares
    // this font's fields; path is stored only after a successful open.
    const MString descriptorPath = descriptor.path;
    OpenFace(nullptr, 0, &descriptorPath);
    path = descriptorPath;
}

void MFreeTypeFont::Load(const MString& family, bool bold, bool italic, bool allowFallback)
{
    MFontDescriptor descriptor;
    GetSystemFontDescriptor(family, bold, italic, allowFallback, descriptor);
    LoadFromDescriptor(descriptor);
    // Applied after loading, so synthetic styles are added only where the found face lacks them.
    SetStyle(bold, italic);
}

void MFreeTypeFont::SetStyle(bool bold, bool italic)
{
    ClearGlyphCache();
    MeasuresChanged();
    // Without a face, only the cache and the identity change; style stays as it was.
    if (!fFace)
        return;
    const bool faceItalic = (fFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const bool faceBold = (fFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    // Another call starts again from the face's own style, so a font made
    // bold once can be made plain again.
    style = uint8_t((style & ~(kItalic | kBold)) | (fFace->style_flags & (kItalic | kBold)));
    const bool makeItalic = italic && !faceItalic;
    const bool makeBold = bold && !faceBold;
    if (makeItalic)
        style |= kItalic;
    if (makeBold)
        style |= kBold;
    if (!makeItalic && !makeBold) {
        FT_Set_Transform(fFace, nullptr, nullptr);
        return;
    }
    FT_Matrix matrix;
    // 0x14000 widens by 1.25 for synthetic bold; 0x4000 in xy slants by 0.25 for synthetic italic.
    matrix.xx = makeBold ? 0x14000 : 0x10000;
    matrix.xy = makeItalic ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(fFace, &matrix, nullptr);
}

void MFreeTypeFont::SetSize(double height, double width)
{
    ClearGlyphCache();
    MeasuresChanged();
    // Sizes a face cannot take (not finite, mixed signs, beyond FreeType's
    // 16.16 range) are refused before they reach it.
    constexpr double kLargest = 16384;
    // Both sizes non-negative means a character size in 26.6 units; both non-positive means pixel
    // sizes given as their magnitudes, so -16, -16 asks for 16 pixels.
    const bool points = width >= 0 && height >= 0;
    const bool acceptable = std::isfinite(height) && std::isfinite(width) && std::fabs(height) <= kLargest &&
                            std::fabs(width) <= kLargest && (points || (width <= 0 && height <= 0));
    FT_Error error = 1;
    if (fFace && acceptable) {
        if (points)
            error = FT_Set_Char_Size(fFace, FT_F26Dot6(width * 64), FT_F26Dot6(height * 64), 0, 0);
        else
            error = FT_Set_Pixel_Sizes(fFace, FT_UInt(-width), FT_UInt(-height));
    }
    // With no face, error stays 1, so the throw comes before fFace is dereferenced.
    if (error != 0 || !fFace->size)
        MThrow("Unable to accept required font size.");
    const FT_Size_Metrics& metrics = fFace->size->metrics;
    // FreeType's descender is negative and is negated here; 26.6 values are divided by 64, so an
    // ascender of 960 gives 15.
    const int32_t ascender = int32_t(metrics.ascender / 64);
    const int32_t descender = int32_t(-(metrics.descender / 64));
    // The line is never shorter than ascender plus descender, so 15, 4 and a height of 1216 give
    // 19.
    const int32_t lineHeight = std::max(int32_t(metrics.height / 64), ascender + descender);
    if (lineHeight <= 0)
        MThrow("Unable to accept required font size.");
    fAscender = ascender;
    fDescender = descender;
    fHeight = lineHeight;
    fSizeHeight = height;
    fSizeWidth = width;
}

void MFreeTypeFont::RenderGlyph(char16_t code, MGlyph& glyph, std::unique_ptr<MAlphaMask>& mask)
{
    glyph = MGlyph();
    mask.reset();
    // Marked valid before any check, so a glyph that fails stays cached with zero metrics and is
    // not retried.
    glyph.valid = true;
    // What FreeType drew is measured again before a mask is made of it,
    // whatever the face's tables said of its size; pixels missing from it
    // fail the glyph.
    if (!fFace || !LoadPixels(code) || !FitsItsSize(*fFace->glyph) || !HoldsItsRows(fFace->glyph->bitmap))
        return;
    const FT_GlyphSlot slot = fFace->glyph;
    // A glyph without pixels, or in a mode CopyCoverage refuses, keeps a null mask but still gets
    // its advances.
    if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
        auto coverage = std::make_unique<MAlphaMask>();
        if (CopyCoverage(slot->bitmap, *coverage))
            mask = std::move(coverage);
    }
    glyph.mask = mask.get();
    // Advance 448 in 26.6 is 7.0; with 0.5 spacing it rounds up to 8.
    glyph.advanceX = HeldInt(std::ceil(double(float(slot->advance.x / 64.0) + fCharSpacing)));
    glyph.advanceY = int32_t(slot->advance.y / 64);
    glyph.left = slot->bitmap_left;
    // Ascender 15, bitmap_top 11, shift 0 and space 4 give a top of 6; the space is halved by
    // integer division.
    glyph.top = HeldInt(double(fAscender) - slot->bitmap_top - fVerticalShift + fVerticalSpace / 2);
}

bool MFreeTypeFont::LoadPixels(char16_t code)
{
    // Every load in LoadPixels forces the autohinter.
    constexpr FT_Int32 kHinted = FT_LOAD_FORCE_AUTOHINT;
    // Loaded without pixels first (the hinted outline, or a strike's bitmap
    // metrics alone), so that a glyph larger than its size can need costs
    // nothing to refuse.
    if (FT_Load_Char(fFace, code, kHinted | FT_LOAD_BITMAP_METRICS_ONLY) != 0 || !FitsItsSize(*fFace->glyph))
        return false;
    if (fFace->glyph->format == FT_GLYPH_FORMAT_BITMAP) {
        // The strike alone: where its pixels fail to load, FreeType would
        // quietly render the outline instead, whose size nothing checked.
        // That outline is loaded on its own and measured like any other.
        if (FT_Load_Char(fFace, code, kHinted | FT_LOAD_SBITS_ONLY) == 0)
            return fFace->glyph->format == FT_GLYPH_FORMAT_BITMAP;
        if (FT_Load_Char(fFace, code, kHinted | FT_LOAD_NO_BITMAP) != 0 || !FitsItsSize(*fFace->glyph))
            return false;
    }
    // Normal mode renders anti-aliased coverage, which CopyCoverage copies as gray rows.
    return fFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
           FT_Render_Glyph(fFace->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

bool MFreeTypeFont::FitsItsSize(const FT_GlyphSlotRec_& slot) const
{
    double width, height;
    if (slot.format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot.outline, &box);
        // Whole pixels, as the renderer rounds the box out.
        width = std::ceil(double(box.xMax) / 64) - std::floor(double(box.xMin) / 64);
        height = std::ceil(double(box.yMax) / 64) - std::floor(double(box.yMin) / 64);
    } else if (slot.format == FT_GLYPH_FORMAT_BITMAP) {
        width = slot.bitmap.width;
        height = slot.bitmap.rows;
    } else {
        // Formats other than outline or bitmap are refused.
        return false;
    }
    const MVector2DT<double> largest = GetLargestGlyphSize();
    return width <= largest.x && height <= largest.y;
}

MVector2DT<double> MFreeTypeFont::GetLargestGlyphSize() const noexcept
{
    // With no face or size the limit is zero by zero, so no glyph with pixels fits.
    if (!fFace || !fFace->size)
        return {0, 0};
    // The square of kLargestGlyphEms em as the synthetic styles slant and
    // widen it.
    FT_Matrix matrix;
    FT_Get_Transform(fFace, &matrix, nullptr);
    const double emX = std::max<int>(fFace->size->metrics.x_ppem, 1) * kLargestGlyphEms;
    const double emY = std::max<int>(fFace->size->metrics.y_ppem, 1) * kLargestGlyphEms;
    const auto part = [](FT_Fixed value) { return std::fabs(double(value) / 0x10000); };
    // Each axis takes the absolute transform parts of both em sides, so a synthetic slant adds to
    // the width.
    return {part(matrix.xx) * emX + part(matrix.xy) * emY + kGlyphSlackPixels,
            part(matrix.yx) * emX + part(matrix.yy) * emY + kGlyphSlackPixels};
}

const MGlyph& MFreeTypeFont::Rendered(char16_t code, CachedGlyph& cached)
{
    // Renders on first use only; after ClearGlyphCache the entry renders again.
    if (!cached.glyph.valid)
        RenderGlyph(code, cached.glyph, cached.mask);
    return cached.glyph;
}

const MGlyph& MFreeTypeFont::GetGlyph(char16_t code)
{
    // Only ASCII letters are changed to capitals.
    if (fUpperCase && code >= u'a' && code <= u'z')
        code = char16_t(code - 32);
    if (code < 256)
        return Rendered(code, fGlyphTable[code]);
    std::vector<BucketEntry>& bucket = fGlyphBuckets[code & (kBucketCount - 1)];
    auto place = std::lower_bound(bucket.begin(), bucket.end(), code,
                                  [](const BucketEntry& entry, char16_t c) { return entry.code < c; });
    if (place != bucket.end() && place->code == code)
        return place->glyph->glyph;
    // If rendering throws, nothing has been inserted yet. Each glyph sits behind a unique_ptr, so
    // references returned earlier survive later inserts that move the vector.
    auto cached = std::make_unique<CachedGlyph>();
    RenderGlyph(code, cached->glyph, cached->mask);
    const MGlyph& glyph = cached->glyph;
    bucket.insert(place, BucketEntry{code, std::move(cached)});
    ++fBucketGlyphCount;
    return glyph;
}

void MFreeTypeFont::SetCharSpacing(float spacing) noexcept
{
    // Setting the same value keeps the cache and the identity.
    if (spacing != fCharSpacing) {
        fCharSpacing = spacing;
        ClearGlyphCache();
        MeasuresChanged();
    }
}

void MFreeTypeFont::SetVerticalShift(int32_t shift) noexcept
{
    if (shift != fVerticalShift) {
        fVerticalShift = shift;
        ClearGlyphCache();
        MeasuresChanged();
    }
}

void MFreeTypeFont::SetVerticalSpace(int32_t space) noexcept
{
    if (space != fVerticalSpace) {
        fVerticalSpace = space;
        ClearGlyphCache();
        MeasuresChanged();
    }
}

// --- Measuring ----------------------------------------------------------------

int32_t MFreeTypeFont::GetTextWidth(const MString& text)
{
    int64_t width = 0;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        width += GetGlyph(text[i]).advanceX;
    // The sum is taken in 64 bits and clamped; every character counts, control characters
    // included.
    return int32_t(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

MVector2DT<int> MFreeTypeFont::GetTextSize(const MString& text)
{
    MPlainTextIterator source(text, *this);
    MTextLayout layout;
    // An all but unbounded rectangle, so only explicit line breaks split lines.
    LayoutTextLines(layout, {0, 0, 0x7ffffffd, 0x7ffffffd}, source, 0);
    return {layout.widestLine, layout.totalHeight};
}

int32_t MFreeTypeFont::GetWordWrapLength(const MString& text, int32_t maximumWidth, int32_t* width)
{
    const int32_t length = text.GetLength();
    int64_t running = 0, breakWidth = 0;
    int32_t consumed = 0, breakAt = -1;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // A character below 33 allows a break after it; breakWidth is the width before it, so a
        // trailing space is not counted.
        if (c < 33) {
            breakAt = i + 1;
            breakWidth = running;
            if (c == 10)
                break;
            // Other control characters are taken with no width.
            if (c != 32 && c != 9) {
                consumed = i + 1;
                continue;
            }
        }
        const int32_t advance = GetGlyph(c).advanceX;
        if (running + advance > maximumWidth)
            break;
        running += advance;
        consumed = i + 1;
    }
    // "ab cd" with 5-pixel glyphs and 17 as the limit stops at c: the result is 3 with width 10.
    // "ab\ncd" also gives 3, the newline included. A text with no break point returns what fitted,
    // such as 2 for "abcdef" at 12.
    const bool whole = breakAt < 0 || consumed == length;
    if (width)
        *width = int32_t(whole ? running : breakWidth);
    return whole ? consumed : breakAt;
}

int32_t MFreeTypeFont::GetCharactersInWidth(const MString& text, int32_t maximumWidth, int32_t* width)
{
    int64_t running = 0;
    int32_t count = 0;
    for (; count < text.GetLength(); ++count) {
        const char16_t c = text[count];
        if (c == 10)
            break;
        // Control characters other than tab are counted but add no width; a newline stops the
        // count before itself.
        if (c >= 32 || c == 9) {
            const int32_t advance = GetGlyph(c).advanceX;
            if (running + advance > maximumWidth)
                break;
            running += advance;
        }
    }
    if (width)
        *width = int32_t(running);
    return count;
}
