#pragma once
// The markup tokenizer that reads both of the system's markup languages: XML
// (configuration, presets, state, resources) and the GUI's STML rich text.
// It walks a text line by line and hands each element and each text run to
// the two handler operations of a subclass. The reader is lenient: runs of
// blanks become one blank, end tags match ignoring letter case, only double
// quotes delimit values and only the six entities of the XML entity table
// are decoded.

#include "io/MXMLItem.h"

#include <cstdint>

namespace MEncoding {
class TextReader;
}

// One entry of the XML entity table: the character and the name written
// between '&' and ';'.
struct MXMLEntity {
    char16_t character;
    const char* name;
};

// The six entities in the order the parser tries them and EscapeXMLText
// applies them: amp, lt, gt, apos, quot, #10 (line feed).
inline constexpr int32_t kXMLEntityCount = 6;
extern const MXMLEntity kXMLEntities[kXMLEntityCount];

// Each '&' followed by an entity name of the table (letters compared ignoring
// case) and a ';' becomes the entity's character; the result is never decoded again. Anything else, other
// character references included, stays as written.
MString DecodeXMLEntities(const MString& text);
// The same in the text itself, without a copy when its block is its own.
void DecodeXMLEntitiesInPlace(MString& text);

// The text the tokenizer reads: lines from a text reader, or one given text.
// A long line comes from the reader in pieces, so no more than a piece is
// held besides the name, value or text being read; the end of a piece that
// the line goes on after is no blank.
class MMLSource {
public:
    enum : uint8_t {
        kOrdinary = 0,
        kBlank = 1,   // codes 0 to 32
        kSpecial = 2, // < > " / ! =
    };
    // The units of a piece of a long line.
    static constexpr int32_t kPieceUnits = 8 * 1024;

    // Lines come from the reader (not owned), which may get another codec
    // between two lines.
    explicit MMLSource(MEncoding::TextReader* lineSupplier);
    // The whole text is the only line; line feeds in it are blanks.
    explicit MMLSource(const MString& text);
    MMLSource(const MMLSource&) = delete;
    MMLSource& operator=(const MMLSource&) = delete;

    MEncoding::TextReader* GetLineSupplier() const noexcept { return fLineSupplier; }
    // Names, values and texts read from here on take their blocks from the
    // lender (not owned; null: blocks of their own).
    void SetTextLender(const MString::BlockLender* lender) noexcept { fTextLender = lender; }
    bool IsAtEnd() const noexcept { return fEnd; }
    void BuildCharacterClasses() noexcept;

    // True when the current line has a character at the position; otherwise
    // fetches the next line or piece (true even for an empty one) or, at the
    // end of the input, sets the end flag and returns false.
    bool FillLine();
    // Skips blanks; consumes and returns a special character, returns 0 for
    // an ordinary one (left in place) and at the end.
    char16_t ReadSpecial();
    // Skips blanks; consumes and returns the next character; 0 at the end.
    char16_t ReadNonBlank();
    // Skips blanks; a special character comes back as a one-character text
    // without being consumed; otherwise the run of ordinary characters (a
    // blank that ends it is consumed). Empty at the end.
    MString ReadName();
    // Up to and including the delimiter; runs of blanks (line breaks
    // included) become one blank. The end of the input ends the text.
    MString ReadText(char16_t delimiter);
    // Up to and including the delimiter: unchanged, lines joined without
    // anything between them, or with collapse as ReadText. The end of the
    // input first fails ("No ending delimiter found.").
    MString ReadDelimited(char16_t delimiter, bool collapse);
    // Blank-separated words up to the terminator (sought inside each word,
    // 'A'-'Z' folded), joined with one blank; the position moves past the
    // terminator. The end of the input first fails.
    MString ReadUntilString(const MString& terminator);

private:
    uint8_t ClassAt(int32_t position) const noexcept
    {
        const char16_t unit = fUnits[position];
        return unit < 256 ? fClasses[unit] : uint8_t(kOrdinary);
    }
    bool SkipBlanks();
    // The end of the run of characters from the position that are neither
    // blank nor the stop character (the line's end counts as a blank).
    int32_t RunEnd(char16_t stop, bool specialsStop) const noexcept;
    // True when a run that reached the end of the current piece goes on in
    // the next one, which is then fetched.
    bool RunGoesOn(int32_t end);
    void SetLine(const MString& line);
    // The units as a text; a name or value met a moment ago comes back as
    // a copy of the same text (one block shared, nothing allocated).
    MString MakeText(const char16_t* units, int32_t count);
    // Points the reading position at the start of fLine.
    void UseLine();
    MString ReadCollapsed(char16_t delimiter, bool failAtEnd);
    // A copy of the units to be kept: in a lent block when there is a lender.
    MString Keep(const char16_t* units, int32_t count) const;

    MEncoding::TextReader* fLineSupplier;
    uint8_t fClasses[256];
    MString fLine;
    int32_t fPosition = 0;
    bool fEnd = false;
    const char16_t* fUnits;  // fLine's units, zero-terminated
    int32_t fLength = 0;
    bool fLineGoesOn = false; // fLine is a piece the next one continues
    // Short texts made lately, by a hash of their units.
    static constexpr int32_t kRecentTexts = 64;
    static constexpr int32_t kLongestRecentText = 32;
    MString fRecentTexts[kRecentTexts];
    // Where texts are built before they are kept: one block serves them all.
    MString fScratch;
    const MString::BlockLender* fTextLender = nullptr;
};

// The tokenizer. Subclasses supply the two handlers; a handler that returns
// true stops the parse.
class MMLParser {
public:
    MMLParser() = default;
    virtual ~MMLParser();
    MMLParser(const MMLParser&) = delete;
    MMLParser& operator=(const MMLParser&) = delete;

    // A start tag (closing false; an empty-element tag gives a second call
    // with closing true) or an end tag (closing true, no attributes). The
    // handler may take the attributes out of the list.
    virtual bool OnElement(const MString& name, MAttributeList& attributes, bool closing) = 0;
    virtual bool OnText(const MString& text) = 0;
    // A text run the tokenizer needs no more, which the handler may take
    // (the text is left unspecified); OnText unless overridden.
    virtual bool OnTakeText(MString& text) { return OnText(text); }

    // Tokenizes the whole source. True when a handler stopped the parse or at
    // least one markup construct was met; false when the source held none.
    // Malformed markup throws MException "Invalid file contents. ..." (code
    // 256).
    bool Parse(MMLSource& source);
};

// Parse errors: "Invalid file contents. " and the specific text, both
// translated, code 256.
[[noreturn]] void ThrowMarkupError(const char* specific);

namespace MLibraryInternals {

// Builds an MXMLItem tree: the target becomes the root element.
// MXMLItem::Load and every reader of a document built on it (files,
// compressed XML, the state chunk, stored presets, binary text) parse
// through it. Its memory and time grow with the text alone: a document is
// bounded by its bytes (MXMLItem::kMaximumDocumentBytes, and what compressed
// data may unpack to), not by how many elements or attributes it holds.
class MXMLParser : public MMLParser {
public:
    explicit MXMLParser(MXMLItem& target) : fTarget(target) {}
    ~MXMLParser() override;

    // Parse, then what follows the root's end tag: blanks, comments and
    // processing instructions only, else "Invalid file contents. The
    // document goes on after its root element is closed.".
    bool ParseDocument(MMLSource& source);

    bool OnElement(const MString& name, MAttributeList& attributes, bool closing) override;
    bool OnText(const MString& text) override;
    // Keeps the run itself as the element's text, trimmed in its own block.
    bool OnTakeText(MString& text) override;

    // True once the root's end tag has been read.
    bool IsRootClosed() const noexcept { return fRootClosed; }
    // After a failure: true when content after the root refused markup that
    // was read as a document so far.
    bool IsRefused() const noexcept { return fRefused; }

private:
    void ReadAfterRoot(MMLSource& source);
    [[noreturn]] void RefuseContentAfterRoot();

    MXMLItem& fTarget;
    MXMLItem* fCurrent = nullptr;
    bool fRootClosed = false;
    bool fRefused = false;
};

} // namespace MLibraryInternals
