#pragma once

// Fonts through FreeType: a TrueType or OpenType face opened from a file or
// from memory, sized in points or pixels, made bold or italic by a transform
// when the face is not, whose glyphs are rendered on first use into coverage
// masks and kept in the font's glyph cache (which also serves every advance
// that measuring asks for). Fonts are found by family name through the
// system font list and its lookup cache, "SystemFonts.cache".
//
// Fonts carry no locks: all font work stays on the GUI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "graphics/MFont.h"

class MAlphaMask;
class MStream;
class MStringList;
class MXMLItem;
struct FT_FaceRec_;
struct FT_GlyphSlotRec_;

// A font file and the name and style it offers.
class MFontDescriptor : public MObject {
public:
    // The style bits, the same two as FreeType's style flags.
    enum : uint8_t {
        kItalic = 1,
        kBold = 2,
    };

    // Name and style from an open face: the family name, with the style
    // name after a blank unless it is "regular", "italic" or "bold"; style
    // bits 0 and 1 from the face. Throws "Invalid font family name.".
    virtual void SetFromFace(FT_FaceRec_* face);

    // Names ignoring case, then the number of style bits (plain first).
    static int Compare(const MFontDescriptor& a, const MFontDescriptor& b) noexcept;

    MString path;
    MString name;
    uint8_t style = 0;
};

class MFreeTypeFont : public MFontDescriptor, public MFont {
public:
    MFreeTypeFont();
    ~MFreeTypeFont() override;
    MFreeTypeFont(const MFreeTypeFont&) = delete;
    MFreeTypeFont& operator=(const MFreeTypeFont&) = delete;

    // --- Faces, styles and sizes ----------------------------------------------

    // Forgets every rendered glyph; glyph references handed out before are
    // stale afterwards.
    virtual void ClearGlyphCache() noexcept;
    virtual void Close() noexcept;
    // Opens the bytes as face 0; they are not copied and must outlive the
    // face. Metrics are 0 until a size is set. Fails with "Invalid file
    // contents. " and "Unknown font file format." or "Invalid font file
    // format." (code 256), leaving the font closed.
    virtual void LoadFromMemory(const void* bytes, int32_t size);
    virtual void LoadFromDescriptor(const MFontDescriptor& descriptor);
    // Looks the family up (GetSystemFontDescriptor), opens it, then
    // SetStyle (bold, italic).
    virtual void Load(const MString& family, bool bold, bool italic, bool allowFallback);
    // Synthetic styles for what the face lacks: italic shears by a quarter
    // of the height, bold widens by a quarter.
    virtual void SetStyle(bool bold, bool italic);
    // Non-negative values are points at 72 dots per inch (a width of 0
    // takes the height), negative ones pixels. Throws "Unable to accept
    // required font size.", keeping the old metrics.
    virtual void SetSize(double height, double width);
    // Renders one character into the record; a failure gives an empty,
    // valid record that advances by 0. A glyph larger than its size can need
    // (8 em each way, as the synthetic style slants and widens it) is such a
    // failure, refused before it is drawn: real glyphs, wide ligatures and
    // symbols and tall stacks included, stay within a few em, while a
    // damaged font's glyph can ask for a mask of gigabytes. An override that
    // renders differently after a change of its own calls MeasuresChanged.
    virtual void RenderGlyph(char16_t code, MGlyph& glyph, std::unique_ptr<MAlphaMask>& mask);
    // The cached record, rendered on first use; a to z as A to Z when the
    // font is set to capitals.
    const MGlyph& GetGlyph(char16_t code) override;

    // --- The font interface -------------------------------------------------

    int32_t GetAscent() const override { return fAscender; }
    int32_t GetLineHeight() const override { return fHeight + fVerticalSpace; }

    // --- Measuring ------------------------------------------------------------

    // The sum of the advances, control characters included.
    int32_t GetTextWidth(const MString& text);
    // The widest line and the total height when only line feeds break lines.
    MVector2DT<int> GetTextSize(const MString& text);
    // The length of the first line when the text is wrapped at the width
    // (the whitespace or line feed it ends at counted) and its width.
    int32_t GetWordWrapLength(const MString& text, int32_t maximumWidth, int32_t* width);
    // How many leading characters fit in the width (up to a line feed), and
    // their width.
    int32_t GetCharactersInWidth(const MString& text, int32_t maximumWidth, int32_t* width);

    // --- Metrics and the style's spacing ----------------------------------------

    bool IsOpen() const noexcept { return fFace != nullptr; }
    int32_t GetAscender() const noexcept { return fAscender; }
    int32_t GetDescender() const noexcept { return fDescender; }
    int32_t GetHeight() const noexcept { return fHeight; }
    double GetSizeHeight() const noexcept { return fSizeHeight; }
    double GetSizeWidth() const noexcept { return fSizeWidth; }
    float GetCharSpacing() const noexcept { return fCharSpacing; }
    int32_t GetVerticalShift() const noexcept { return fVerticalShift; }
    int32_t GetVerticalSpace() const noexcept { return fVerticalSpace; }
    bool GetUpperCase() const noexcept { return fUpperCase; }
    // The glyph records depend on the spacing: a change clears the cache.
    void SetCharSpacing(float spacing) noexcept;
    void SetVerticalShift(int32_t shift) noexcept;
    void SetVerticalSpace(int32_t space) noexcept;
    // Styles switch this per control: capitals and not keep one measure
    // identity each.
    void SetUpperCase(bool upperCase) noexcept
    {
        fUpperCase = upperCase;
        SetMeasureVariant(upperCase);
    }
    // Records made in the buckets (codes above 255) since the last clear.
    int32_t GetBucketGlyphCount() const noexcept { return fBucketGlyphCount; }

    // --- The system font list (MSystemFonts.cpp) ---------------------------------

    // Scans the font folders into the system font list (replacing it),
    // sorted by Compare. Unreadable files are skipped.
    static void ReScanSystemFonts();
    // The font file for a family and style: from the lookup cache, else from
    // the system font list (scanned on first need). A cached file that no
    // longer exists drops its entry and makes the list be scanned again.
    // Throws "Font {0} was not found in the system." or "Font {0} was not
    // found in the system with correct styles.".
    static void GetSystemFontDescriptor(const MString& family, bool bold, bool italic, bool allowFallback,
                                        MFontDescriptor& descriptor);
    // The folders scanned (in order, sub-folders included). By default the
    // fontconfig folders: "/usr/share/fonts", the shared data folder's
    // "Fonts", "~/.local/share/fonts" and "~/.fonts". Setting them forgets
    // the list, so the next miss scans again; an empty list restores them.
    static void SetSystemFontFolders(const MStringList& folders);
    static void GetSystemFontFolders(MStringList& folders);
    // The lookup cache file; by default "SystemFonts.cache" in the user's
    // data folder. An empty path restores the default.
    static void SetSystemFontCachePath(const MString& path);
    static MString GetSystemFontCachePath();
    // The lookup key: the family's ASCII letters and digits, then "B" or
    // "0", then "I" or "0".
    static MString MakeSystemFontCacheKey(const MString& family, bool bold, bool italic);
    // Reads a cache document from the stream into the item (left empty and
    // false when it is no cache) and gives the path stored under the key.
    static bool ReadSystemFontCache(MStream& stream, MXMLItem& cache, const MString& key, MString& path);

private:
    struct CachedGlyph {
        MGlyph glyph;
        std::unique_ptr<MAlphaMask> mask;
    };
    struct BucketEntry {
        char16_t code;
        std::unique_ptr<CachedGlyph> glyph;
    };
    static constexpr int32_t kBucketCount = 64;

    const MGlyph& Rendered(char16_t code, CachedGlyph& cached);
    // The largest glyph mask, in pixels, at the size and synthetic style:
    // kLargestGlyphEms em each way, slanted and widened as the style
    // transforms glyphs, and a few pixels for hinting and anti-aliasing.
    MVector2DT<double> GetLargestGlyphSize() const noexcept;
    // Whether the glyph in the slot, outline or bitmap, fits
    // GetLargestGlyphSize.
    bool FitsItsSize(const FT_GlyphSlotRec_& slot) const;
    // Loads the character's pixels into the face's slot: a strike's bitmap,
    // or its outline rendered, each measured with FitsItsSize before its
    // pixels are made. False for a glyph refused or failed.
    bool LoadPixels(char16_t code);
    static constexpr int32_t kLargestGlyphEms = 8;
    static constexpr int32_t kGlyphSlackPixels = 4;
    void OpenFace(const void* bytes, int32_t size, const MString* path);

    FT_FaceRec_* fFace = nullptr;
    std::unique_ptr<uint8_t[]> fData;
    double fSizeHeight = 0;
    double fSizeWidth = 0;
    CachedGlyph fGlyphTable[256];
    std::vector<BucketEntry> fGlyphBuckets[kBucketCount];
    int32_t fBucketGlyphCount = 0;
    int32_t fAscender = 0;
    int32_t fDescender = 0;
    int32_t fHeight = 0;
    float fCharSpacing = 0;
    int32_t fVerticalShift = 0;
    int32_t fVerticalSpace = 0;
    bool fUpperCase = false;
};
