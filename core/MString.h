#pragma once

#include <cstddef>
#include <cstdint>

// The framework's one text type. A string either borrows a zero-terminated
// 8-bit text that lives for the whole run (a literal; "borrowed") or owns a
// reference-counted block of UTF-16 units ("owned"). Copies share; every
// changing operation first makes the text owned and unshared.
//
// Widening: wherever a byte b of a borrowed text enters a 16-bit text it
// becomes b below 128 and 0xFF00 + b from 128 up (the byte read as signed),
// so literals stay ASCII and a byte survives the trip to 16 bits and back.
//
// Reference counts are plain integers: a string and its copies belong to one
// thread at a time.
//
// An owned block may also be lent by another allocator (an arena whose
// blocks go together): the text behaves the same, and its block goes back to
// the lender with its last reference; growing it moves it to a block of its own.

class MCHARBuffer;
class MWCHARBuffer;
class MStream;
class MStringList;
namespace MCharFilter {
class Interface;
}

class MString {
public:
    // Count that makes Compare and CompareNoCase compare whole texts.
    static constexpr int32_t kWholeText = 0x7FFFFFFF;

    // --- Construction, lifetime and assignment ---------------------------

    // The empty string (the shared borrowed literal "").
    MString() noexcept : fText8(""), fLength(0), fFlags(kBorrowed) {}
    // Borrows the 8-bit text, which must outlive the string (a literal);
    // null gives the empty string. No copy.
    MString(const char* text) noexcept
        : fText8(text ? text : ""), fLength(text ? static_cast<int32_t>(__builtin_strlen(text)) : 0), fFlags(kBorrowed) {}
    // Owned copy of a zero-terminated UTF-16 text; null gives the empty string.
    MString(const char16_t* text);
    // Owned copy of count UTF-16 units (zero units included).
    MString(const char16_t* units, int32_t count);
    // Owned one-unit text.
    explicit MString(char16_t unit);

    // An allocator that lends owned blocks. allocate gives at least `bytes`
    // aligned to 16, or throws; release takes the block back (with the same
    // size) when the last text using it goes, on whichever thread that is.
    struct BlockLender {
        void* (*allocate)(size_t bytes);
        void (*release)(void* block, size_t bytes) noexcept;
    };
    // Owned copy of count units in a block from the lender, of about their
    // size rather than the next power of two: for texts kept as they are.
    static MString CopyLent(const BlockLender& lender, const char16_t* units, int32_t count);
    MString(const MString& other) noexcept;
    MString(MString&& other) noexcept;
    ~MString();

    MString& operator=(const MString& other) noexcept;
    MString& operator=(MString&& other) noexcept;
    // Releases the old text and borrows the new one (never null).
    MString& operator=(const char* text) noexcept;

    // Makes an owned, widened copy of a zero-terminated 8-bit text (null
    // gives the empty string), replacing the old text.
    MString& CopyFrom8Bit(const char* text);
    // Owned, widened copy of count bytes.
    static MString From8Bit(const char* bytes, int32_t count);

    // Releases the text; the string becomes the empty string.
    void Clear() noexcept;
    // Makes the text owned, unshared and able to hold n units including the
    // terminator.
    void Reserve(int32_t n);

    // --- Access ------------------------------------------------------------

    int32_t GetLength() const noexcept { return fLength; }
    bool IsEmpty() const noexcept { return fLength == 0; }
    // True for a borrowed 8-bit text.
    bool IsBorrowed() const noexcept { return (fFlags & kBorrowed) != 0; }
    // True for an owned text whose block a BlockLender lent.
    bool IsLent() const noexcept { return (fFlags & kLent) != 0; }
    // The borrowed bytes, or null for an owned text.
    const char* Get8BitText() const noexcept { return IsBorrowed() ? fText8 : nullptr; }
    // The owned units (zero-terminated), or null for a borrowed text.
    const char16_t* GetUnits() const noexcept { return IsBorrowed() ? nullptr : fUnits; }
    // The unit at index (a borrowed byte widened); 0 outside the text.
    char16_t GetChar(int32_t index) const noexcept
    {
        if (index < 0 || index >= fLength)
            return 0;
        return IsBorrowed() ? Widen(fText8[index]) : fUnits[index];
    }
    char16_t operator[](int32_t index) const noexcept { return GetChar(index); }
    // References to an owned block (0 for a borrowed text).
    int32_t GetReferenceCount() const noexcept;
    // Units the owned block holds, terminator included (0 for a borrowed text).
    int32_t GetCapacity() const noexcept;

    // Direct writing for codecs and readers: Reserve first, write units at
    // GetWritableUnits(), then SetLength (which writes the terminator).
    char16_t* GetWritableUnits();
    void SetLength(int32_t length);

    // Widens one byte to a unit.
    static char16_t Widen(char byte) noexcept
    {
        return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(byte)));
    }

    // --- Editing -------------------------------------------------------------

    MString& operator+=(const MString& text);
    MString& operator+=(const char* text);
    MString& operator+=(char16_t unit);
    void Append(const char* bytes, int32_t count);
    void Append(const char16_t* units, int32_t count);
    void AppendRepeated(char16_t unit, int32_t count);
    void AppendNewLine();
    // Inserts at min(index, length); a negative index inserts at 0.
    void Insert(int32_t index, const MString& text);
    void InsertChar(int32_t index, char16_t unit);
    // Removes min(count, length - index) units at index; nothing when index
    // is negative or that number is not positive.
    void Delete(int32_t index, int32_t count);
    // Text of max(min(count, length - index), 0) units from index; empty for a
    // negative index. The whole text is shared, not copied.
    MString Mid(int32_t index, int32_t count) const;
    // Replaces every occurrence found by Find ('A'-'Z' case ignored); returns
    // the number replaced.
    int32_t Replace(const MString& pattern, const MString& replacement);
    // Replaces every occurrence of a unit by a text (an empty text removes
    // it); returns the number replaced.
    int32_t ReplaceChar(char16_t unit, const MString& replacement);
    // Another name for ReplaceChar used by the GUI.
    int32_t RemoveChar(char16_t unit, const MString& replacement) { return ReplaceChar(unit, replacement); }
    // Copies with 'a'-'z' (or 'A'-'Z') changed by 32 and nothing else.
    MString ToUpper() const;
    MString ToLower() const;
    // Trimmed copy with a capital first letter; the rest is lower-cased when
    // the first letter or digit after the first character is not lower case.
    MString Capitalize() const;
    // Accented letters become their base letters.
    void StripDiacritics();
    // Remove units below 33 at the start, at the end, or both.
    void TrimLeft();
    void TrimRight();
    void Trim();
    // Remove units below 33 and digits at the start or at the end.
    void TrimLeftDigits();
    void TrimRightDigits();
    // Removes every unit below 33.
    void RemoveBlanks();
    // Removes units 1-8 and 11-31 (keeps tab and line feed).
    void RemoveControlCharacters();
    // Every unit below 33 becomes a blank.
    void BlankControlCharacters();
    void ReplaceControlChars() { BlankControlCharacters(); }
    // Keeps only the units the filter accepts (defined with the filters).
    void Filter(const MCharFilter::Interface& filter);
    // Keeps only the units for which accept(context, unit) is true.
    void KeepOnly(bool (*accept)(const void* context, char16_t unit), const void* context);

    // --- Searching (indexes, or -1) ----------------------------------------

    int32_t FindChar(char16_t unit, int32_t from = 0) const noexcept;
    // Last index <= min(from, length - 1) holding the unit.
    int32_t ReverseFindChar(char16_t unit, int32_t from = kWholeText) const noexcept;
    int32_t ReverseFind(char16_t unit, int32_t from = kWholeText) const noexcept { return ReverseFindChar(unit, from); }
    // 'A'-'Z' folded on both sides; an empty pattern is never found.
    int32_t Find(const MString& pattern, int32_t from = 0) const noexcept;
    int32_t FindExact(const MString& pattern, int32_t from = 0) const noexcept;
    // True when every unit is '0'-'9' (true when empty).
    bool IsAllDigits() const noexcept;

    // --- Comparison and hash -----------------------------------------------

    // 0 when equal, negative when a sorts first: the difference of the first
    // differing units after accent folding (and, for CompareNoCase, after
    // lowering 'A'-'Z').
    static int64_t Compare(const MString& a, int32_t aStart, const MString& b, int32_t bStart,
                           int32_t count = kWholeText) noexcept;
    static int64_t CompareNoCase(const MString& a, int32_t aStart, const MString& b, int32_t bStart,
                                 int32_t count = kWholeText) noexcept;
    static int64_t Compare(const MString& a, const MString& b) noexcept { return Compare(a, 0, b, 0); }
    static int64_t CompareNoCase(const MString& a, const MString& b) noexcept { return CompareNoCase(a, 0, b, 0); }
    // Writes the text's GetLength() units as CompareNoCase sees them (accents
    // folded, 'A'-'Z' lowered): texts folded once compare unit by unit with
    // the sign CompareNoCase gives.
    static void FoldNoCase(const MString& text, char16_t* folded) noexcept;
    // Exact unit equality (no folding; a borrowed byte compares widened).
    bool operator==(const MString& other) const noexcept;
    bool operator==(const char* other) const noexcept { return *this == MString(other); }
    // Case-insensitive hash of at most the first 15 units.
    int32_t Hash() const noexcept;

    // --- Numbers (independent of the process locale) -----------------------

    // Optional '-', then digits of the radix; no '+', no blanks; 64-bit
    // wrap-around. consumed receives the number of units used.
    int64_t ToInteger(int32_t radix = 10, int32_t* consumed = nullptr) const noexcept;
    // Leading blanks, optional sign, decimal digits with '.', optional
    // exponent; 0 when the text starts with no number.
    double ToDouble() const noexcept;
    // Digits from "0123456789ABCDEF", filled in front up to width, '-' first.
    // Throws MException (code 2) for a radix outside 2 to 16.
    static MString FromInteger(int64_t value, int32_t radix = 10, int8_t width = 0, char16_t fill = u' ');
    static MString FromUnsigned(uint64_t value, int32_t radix = 10, int8_t width = 0, char16_t fill = u' ');
    // Below 10 digits: that many digits after the point ("%.0Nf"); from 10 up:
    // that many significant digits ("%.0NNg"). Digits are clamped to 0-99.
    static MString FromDouble(double value, int32_t digits);
    // printf-style formatting in the C locale, at most 8190 characters.
    static MString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // --- Byte buffers (defined with the buffers) ----------------------------

    MCHARBuffer ToCHARBuffer(bool terminate) const;
    MCHARBuffer ToUTF8(bool terminate) const;
    MWCHARBuffer ToWCHARBuffer(bool terminate) const;
    void AssignFromCHARBuffer(const MCHARBuffer& buffer);
    void AssignFromWCHARBuffer(const MWCHARBuffer& buffer);
    void AssignFromUTF8(const MCHARBuffer& buffer);
    void WriteWithLength16(MStream& stream) const;

    // --- Splitting and word utilities (defined with the word utilities) ----

    void Split(char16_t separator, MStringList& list) const;
    void SplitAt(char16_t separator, MStringList& list) const;
    void SplitWords(MStringList& list) const;
    void SplitByString(const MString& separator, MStringList& list) const;
    void SplitByText(const MString& separator, MStringList& list) const { SplitByString(separator, list); }
    static MString Join(const MStringList& list);
    static MString Abbreviate(const MString& text, int32_t maximum);

private:
    static constexpr uint8_t kBorrowed = 1;
    // The owned block came from a BlockLender, whose address is the word before the header.
    static constexpr uint8_t kLent = 2;

    struct BlockHeader {
        uint32_t capacityBytes;
        uint32_t referenceCount;
    };
    BlockHeader* Header() const noexcept { return reinterpret_cast<BlockHeader*>(fUnits) - 1; }
    void Release() noexcept;
    void ReturnLentBlock() noexcept;
    void Retain() const noexcept;
    char16_t* InsertGap(int32_t position, int32_t count);
    char16_t* AppendGap(int32_t count);
    void InsertText(int32_t position, const MString& text);
    void MapUnits(char16_t (*map)(char16_t) noexcept);
    void TrimEnds(bool start, bool end, bool digits);
    template <typename Keep> void KeepUnits(Keep keep);

    union {
        const char* fText8;
        char16_t* fUnits;
    };
    int32_t fLength;
    uint8_t fFlags;
};

inline bool operator!=(const MString& a, const MString& b) noexcept { return !(a == b); }
inline MString operator+(MString a, const MString& b) { return a += b; }

// The string becomes ToLower of itself.
void ToLowerInPlace(MString& text);
// 0-15 for '0'-'9', 'A'-'F', 'a'-'f'; any other unit throws MException
// "Invalid character to be converted to a number.".
int32_t HexDigitValue(char16_t unit);
// The base letter of an accented letter; any other unit unchanged (units of
// 191 and below are always their own base).
char16_t MFoldDiacritic(char16_t unit) noexcept;
