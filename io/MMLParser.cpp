#include "io/MMLParser.h"

#include "core/MEncoding.h"
#include "core/MException.h"
#include "core/MSortedArray.h"
#include "core/MTranslate.h"
#include "io/MTextReaderWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

const MXMLEntity kXMLEntities[kXMLEntityCount] = {
    {u'&', "amp"}, {u'<', "lt"}, {u'>', "gt"}, {u'\'', "apos"}, {u'"', "quot"}, {u'\n', "#10"},
};

void ThrowMarkupError(const char* specific)
{
    MString message = MTranslateMessage("Invalid file contents. ");
    message += MTranslateMessage(specific);
    throw MException(MString(), message, MException::kStreamData);
}

namespace {

// The entity written exactly as in the table after the '&' at position - 1,
// with its ';', or null. Wherever two of the table's names overlap they
// differ in a plain letter, so no earlier entity matches there ignoring case
// either: this answers as the case-blind search does, without its folding.
const MXMLEntity* EntityWrittenExactly(const MString& text, int32_t position) noexcept
{
    for (const MXMLEntity& entity : kXMLEntities) {
        int32_t k = 0;
        while (entity.name[k] != 0 && text.GetChar(position + k) == static_cast<char16_t>(entity.name[k]))
            ++k;
        if (entity.name[k] == 0 && text.GetChar(position + k) == u';')
            return &entity;
    }
    return nullptr;
}

// The entity whose reference starts after the '&' at position - 1, or null.
const MXMLEntity* EntityAt(const MString& text, int32_t position) noexcept
{
    if (const MXMLEntity* exact = EntityWrittenExactly(text, position))
        return exact;
    for (const MXMLEntity& entity : kXMLEntities) {
        const MString entityName(entity.name);
        // A reference ends with ';'; without it the text stays as written.
        if (MString::CompareNoCase(text, position, entityName, 0, entityName.GetLength()) == 0 &&
            text.GetChar(position + entityName.GetLength()) == u';')
            return &entity;
    }
    return nullptr;
}

} // namespace

void DecodeXMLEntitiesInPlace(MString& text)
{
    int32_t read = text.FindChar(u'&');
    if (read < 0)
        return;
    const int32_t length = text.GetLength();
    // A shared or borrowed text is copied first; decoding only shortens.
    char16_t* units = text.GetWritableUnits();
    int32_t written = read;
    while (read < length) {
        if (units[read] == u'&') {
            // The units read next lie behind the ones written so far.
            if (const MXMLEntity* entity = EntityAt(text, read + 1)) {
                units[written++] = entity->character;
                read += static_cast<int32_t>(std::strlen(entity->name)) + 2;
                continue;
            }
        }
        units[written++] = units[read++];
    }
    text.SetLength(written);
}

MString DecodeXMLEntities(const MString& text)
{
    MString result = text;
    DecodeXMLEntitiesInPlace(result);
    return result;
}

// --- Source ----------------------------------------------------------------------

MMLSource::MMLSource(MEncoding::TextReader* lineSupplier) : fLineSupplier(lineSupplier), fUnits(u"")
{
    BuildCharacterClasses();
}

MMLSource::MMLSource(const MString& text) : fLineSupplier(nullptr), fUnits(u"")
{
    BuildCharacterClasses();
    SetLine(text);
}

void MMLSource::BuildCharacterClasses() noexcept
{
    std::memset(fClasses, kOrdinary, sizeof fClasses);
    std::memset(fClasses, kBlank, 33);
    for (char special : {'<', '>', '"', '/', '!', '='})
        fClasses[static_cast<unsigned char>(special)] = kSpecial;
}

void MMLSource::SetLine(const MString& line)
{
    fLine = line;
    UseLine();
}

void MMLSource::UseLine()
{
    fLength = fLine.GetLength();
    fPosition = 0;
    if (fLength == 0) {
        fUnits = u"";
        return;
    }
    if (fLine.IsBorrowed())
        fLine.Reserve(fLength + 1);
    fUnits = fLine.GetUnits();
}

MString MMLSource::MakeText(const char16_t* units, int32_t count)
{
    // A text with a reference in it is decoded in its own block next.
    if (count <= 0 || count > kLongestRecentText ||
        std::char_traits<char16_t>::find(units, static_cast<size_t>(count), u'&') != nullptr)
        return Keep(units, count);
    uint32_t hash = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        hash = hash * 31u + units[i];
    MString& recent = fRecentTexts[hash % kRecentTexts];
    const char16_t* recentUnits = recent.GetUnits();
    if (recent.GetLength() != count || !recentUnits ||
        std::memcmp(recentUnits, units, sizeof(char16_t) * static_cast<size_t>(count)) != 0)
        recent = Keep(units, count);
    return recent;
}

bool MMLSource::FillLine()
{
    if (fPosition < fLength)
        return true;
    if (fLineSupplier && !fEnd) {
        // Read into the line itself, so its block serves the next line too.
        const bool read = fLineSupplier->ReadLinePiece(fLine, kPieceUnits, fLineGoesOn);
        UseLine();
        if (read)
            return true;
    }
    fEnd = true;
    fLineGoesOn = false;
    return false;
}

bool MMLSource::RunGoesOn(int32_t end)
{
    if (end < fLength || !fLineGoesOn)
        return false;
    fPosition = end;
    return FillLine();
}

bool MMLSource::SkipBlanks()
{
    for (;;) {
        while (fPosition < fLength && ClassAt(fPosition) == kBlank)
            ++fPosition;
        if (fPosition < fLength)
            return true;
        // The line's end is a blank too: go on with the next line.
        if (!FillLine())
            return false;
    }
}

int32_t MMLSource::RunEnd(char16_t stop, bool specialsStop) const noexcept
{
    // Classes at or above the limit end the run: blanks always, specials when asked.
    const uint8_t limit = specialsStop ? kSpecial : kBlank;
    int32_t end = fPosition;
    if (!specialsStop) {
        // Four units at a time while none is a blank (codes 0 to 32) or the stop.
        constexpr uint64_t kOnes = 0x0001000100010001u;
        constexpr uint64_t kHighBits = 0x8000800080008000u;
        const uint64_t stops = kOnes * stop;
        for (; end + 4 <= fLength; end += 4) {
            uint64_t word;
            std::memcpy(&word, fUnits + end, sizeof word);
            const uint64_t matches = word ^ stops;
            if ((((word - kOnes * 33) & ~word) | ((matches - kOnes) & ~matches)) & kHighBits)
                break;
        }
    }
    while (end < fLength) {
        const char16_t unit = fUnits[end];
        if (unit == stop || (unit < 256 && fClasses[unit] != kOrdinary && fClasses[unit] <= limit))
            break;
        ++end;
    }
    return end;
}

char16_t MMLSource::ReadSpecial()
{
    if (!SkipBlanks())
        return 0;
    if (ClassAt(fPosition) != kSpecial)
        return 0;
    return fUnits[fPosition++];
}

char16_t MMLSource::ReadNonBlank()
{
    if (!SkipBlanks())
        return 0;
    return fUnits[fPosition++];
}

MString MMLSource::ReadName()
{
    if (!SkipBlanks())
        return MString();
    if (ClassAt(fPosition) == kSpecial)
        return MString(fUnits[fPosition]);
    int32_t end = RunEnd(0, true);
    MString name;
    if (end == fLength && fLineGoesOn) {
        // A name cut by the end of a piece: gathered from the pieces.
        fScratch.SetLength(0);
        do {
            fScratch.Append(fUnits + fPosition, end - fPosition);
            if (!RunGoesOn(end))
                break;
            end = RunEnd(0, true);
        } while (true);
        // At the end of the input the position is in an empty line.
        end = std::min(end, fLength);
        name = MakeText(fScratch.GetUnits(), fScratch.GetLength());
    } else {
        name = MakeText(fUnits + fPosition, end - fPosition);
    }
    fPosition = end;
    if (ClassAt(end) == kBlank)  // the line's end included
        ++fPosition;
    return name;
}

MString MMLSource::ReadCollapsed(char16_t delimiter, bool failAtEnd)
{
    // Built in the source's own block, which serves every text; what is
    // kept is a copy of its size.
    MString& result = fScratch;
    result.SetLength(0);
    bool blankSeen = false;
    // The last run reached the end of a piece the line goes on after.
    bool runCut = false;
    for (;;) {
        if (!FillLine()) {
            if (failAtEnd)
                ThrowMarkupError("No ending delimiter found.");
            return Keep(result.GetUnits(), result.GetLength());
        }
        if (ClassAt(fPosition) == kBlank) {
            do
                ++fPosition;
            while (fPosition < fLength && ClassAt(fPosition) == kBlank);
            blankSeen = true;
            continue;
        }
        if (fUnits[fPosition] == delimiter) {
            ++fPosition;
            if (blankSeen) {
                if (result.IsEmpty())
                    return MString(" ");  // the usual run between two tags: no allocation
                result += u' ';
            }
            return Keep(result.GetUnits(), result.GetLength());
        }
        const int32_t end = RunEnd(delimiter, false);
        // Runs on two lines are kept apart too: a line break is a blank, the
        // cut between two pieces of a line is not.
        if (blankSeen || (!result.IsEmpty() && !runCut))
            result += u' ';
        result.Append(fUnits + fPosition, end - fPosition);
        blankSeen = false;
        runCut = end == fLength && fLineGoesOn;
        fPosition = end;
        if (end < fLength && fUnits[end] == delimiter) {
            ++fPosition;
            return Keep(result.GetUnits(), result.GetLength());
        }
    }
}

MString MMLSource::Keep(const char16_t* units, int32_t count) const
{
    return fTextLender ? MString::CopyLent(*fTextLender, units, count) : MString(units, count);
}

MString MMLSource::ReadText(char16_t delimiter)
{
    return ReadCollapsed(delimiter, false);
}

MString MMLSource::ReadDelimited(char16_t delimiter, bool collapse)
{
    if (collapse)
        return ReadCollapsed(delimiter, true);
    MString result;
    for (bool firstLine = true;; firstLine = false) {
        if (!FillLine())
            ThrowMarkupError("No ending delimiter found.");
        int32_t end = fPosition;
        while (end < fLength && fUnits[end] != delimiter)
            ++end;
        if (firstLine && end < fLength) { // the usual value: on one line
            result = MakeText(fUnits + fPosition, end - fPosition);
            fPosition = end + 1;
            return result;
        }
        result.Append(fUnits + fPosition, end - fPosition);
        if (end < fLength) {
            fPosition = end + 1;
            return result;
        }
        fPosition = fLength;
    }
}

namespace {

char16_t FoldAscii(char16_t unit) noexcept
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// MString::Find over a run of units: 'A'-'Z' folded, an empty pattern never found.
int32_t FindFolded(const char16_t* units, int32_t count, const MString& pattern) noexcept
{
    const int32_t patternLength = pattern.GetLength();
    if (patternLength == 0)
        return -1;
    for (int32_t i = 0; i + patternLength <= count; ++i) {
        int32_t k = 0;
        while (k < patternLength && FoldAscii(units[i + k]) == FoldAscii(pattern.GetChar(k)))
            ++k;
        if (k == patternLength)
            return i;
    }
    return -1;
}

} // namespace

MString MMLSource::ReadUntilString(const MString& terminator)
{
    MString result;
    auto wordEnd = [this] {
        int32_t end = fPosition;
        while (end < fLength && ClassAt(end) != kBlank)
            ++end;
        return end;
    };
    for (;;) {
        if (!SkipBlanks())
            ThrowMarkupError("No ending delimiter found.");
        int32_t end = wordEnd();
        if (end < fLength || !fLineGoesOn) {
            const int32_t found = FindFolded(fUnits + fPosition, end - fPosition, terminator);
            const int32_t taken = found < 0 ? end - fPosition : found;
            if (taken > 0) {
                if (!result.IsEmpty())
                    result += u' ';
                result.Append(fUnits + fPosition, taken);
            }
            if (found >= 0) {
                fPosition += found + terminator.GetLength();
                return result;
            }
            fPosition = end;
            continue;
        }
        // A word cut by the end of a piece: gathered from the pieces, and
        // the terminator sought in it as each piece adds to it.
        MString word;
        for (;;) {
            const int32_t searchFrom = std::max(0, word.GetLength() - terminator.GetLength() + 1);
            const int32_t pieceStart = word.GetLength();
            word.Append(fUnits + fPosition, end - fPosition);
            const int32_t found = FindFolded(word.GetUnits() + searchFrom, word.GetLength() - searchFrom, terminator);
            if (found >= 0) {
                if (searchFrom + found > 0) {
                    if (!result.IsEmpty())
                        result += u' ';
                    result.Append(word.GetUnits(), searchFrom + found);
                }
                fPosition += searchFrom + found + terminator.GetLength() - pieceStart;
                return result;
            }
            if (!RunGoesOn(end))
                break;
            end = wordEnd();
        }
        if (!word.IsEmpty()) {
            if (!result.IsEmpty())
                result += u' ';
            result += word;
        }
        fPosition = std::min(end, fLength);
    }
}

// --- Tokenizer ---------------------------------------------------------------------------

namespace {

// The order one sorted insertion after another gives (each before the
// first name not smaller), made in one sort: names ascending, and a
// repeated name in reverse document order. A long list is sorted by its
// names folded once; a short one by insertion, without any allocation.
void OrderAttributes(MAttributeList& attributes)
{
    constexpr int32_t kShortList = 32;
    MAttribute** const list = attributes.begin();
    const int32_t count = attributes.GetCount();
    if (count <= kShortList) {
        for (int32_t i = 1; i < count; ++i) {
            MAttribute* const added = list[i];
            int32_t j = i;
            for (; j > 0 && MString::CompareNoCase(list[j - 1]->name, added->name) >= 0; --j)
                list[j] = list[j - 1];
            list[j] = added;
        }
        return;
    }
    // Each name folded once as the comparison sees it, cut at a zero unit
    // where the comparison stops.
    std::vector<int32_t> starts(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i)
        starts[size_t(i) + 1] = starts[size_t(i)] + list[i]->name.GetLength();
    std::u16string folded(static_cast<size_t>(starts[size_t(count)]), u'\0');
    struct Key {
        uint64_t head;    // four units after the prefix all names share
        int32_t start;    // in folded
        int32_t length;
        int32_t index;    // in document order
    };
    std::vector<Key> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        char16_t* const name = folded.data() + starts[size_t(i)];
        MString::FoldNoCase(list[i]->name, name);
        const size_t length = size_t(starts[size_t(i) + 1] - starts[size_t(i)]);
        const char16_t* const zero = std::char_traits<char16_t>::find(name, length, u'\0');
        keys[size_t(i)] = Key{0, starts[size_t(i)], int32_t(zero ? size_t(zero - name) : length), i};
    }
    // Generated names share long prefixes; past them, four units as one
    // number decide most comparisons without touching the names.
    int32_t shared = keys[0].length;
    for (const Key& key : keys) {
        int32_t k = 0;
        while (k < shared && k < key.length && folded[size_t(key.start + k)] == folded[size_t(keys[0].start + k)])
            ++k;
        shared = k;
    }
    for (Key& key : keys) {
        for (int32_t k = shared; k < shared + 4; ++k)
            key.head = key.head << 16 | (k < key.length ? folded[size_t(key.start + k)] : 0u);
    }
    const int32_t decided = shared + 4;
    std::sort(keys.begin(), keys.end(), [&folded, decided](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const std::u16string_view restA(folded.data() + a.start + std::min(decided, a.length),
                                        size_t(std::max(0, a.length - decided)));
        const std::u16string_view restB(folded.data() + b.start + std::min(decided, b.length),
                                        size_t(std::max(0, b.length - decided)));
        const int compared = restA.compare(restB);
        return compared != 0 ? compared < 0 : a.index > b.index;
    });
    std::vector<MAttribute*> sorted(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        sorted[size_t(i)] = list[keys[size_t(i)].index];
    std::copy(sorted.begin(), sorted.end(), list);
}

} // namespace

MMLParser::~MMLParser() = default;

bool MMLParser::Parse(MMLSource& source)
{
    source.BuildCharacterClasses();
    int32_t count = 0;
    // One list serves every start tag, so its storage is made once.
    MAttributeList attributes;
    for (;;) {
        MString text = source.ReadText(u'<');
        DecodeXMLEntitiesInPlace(text);
        if (!text.IsEmpty() && OnTakeText(text))
            return count != 0;
        if (source.IsAtEnd())
            return count != 0;

        const char16_t first = source.ReadSpecial();
        if (first == u'/') {
            const MString name = source.ReadName();
            if (source.ReadSpecial() != u'>')
                ThrowMarkupError("Invalid closing element syntax.");
            MAttributeList none;
            if (OnElement(name, none, true))
                return true;
            ++count;
            continue;
        }
        if (first == u'!') {
            const char16_t kind = source.ReadNonBlank();
            if (kind == u'[') {
                const MString sectionKind = source.ReadText(u'[');
                MString content = source.ReadUntilString("]]>");
                if (MString::CompareNoCase(sectionKind, "CDATA") == 0) {
                    content.Trim();
                    if (!content.IsEmpty())
                        OnText(content);
                }
            } else if (kind == u'-') {
                source.ReadUntilString("-->");
            } else {
                source.ReadDelimited(u'>', true);
            }
            ++count;
            continue;
        }
        if (first != 0) {  // "<<", "<>", "<\"", "<=": dropped
            ++count;
            continue;
        }

        // A start tag or a processing instruction.
        const MString name = source.ReadName();
        if (name.IsEmpty())
            ThrowMarkupError("No element name found.");
        const bool isInstruction = name.GetChar(0) == u'?';
        // What the handler leaves of the last tag's attributes goes.
        attributes.ClearPointerArray(false, false);
        bool closing = false;
        // The handler sees them in order; mostly they were written so.
        bool inOrder = true;
        auto ordered = [&]() -> MAttributeList& {
            if (!inOrder)
                OrderAttributes(attributes);
            inOrder = true;
            return attributes;
        };
        for (;;) {
            const char16_t special = source.ReadSpecial();
            if (special == u'>')
                break;
            if (special == u'/') {
                if (source.ReadSpecial() != u'>')
                    ThrowMarkupError("Invalid element finishing sequence.");
                // "<?name .../>" is a processing instruction like "<?name ...?>",
                // never an element that would stay open.
                if (!isInstruction && OnElement(name, ordered(), false))
                    return true;
                closing = true;
                break;
            }
            if (special != 0)
                ThrowMarkupError("Special character found where attribute expected.");
            const MString attributeName = source.ReadName();
            if (attributeName == "?") {
                if (source.ReadSpecial() != u'>')
                    ThrowMarkupError("Invalid special element sequence.");
                closing = true;
                break;
            }
            if (source.ReadSpecial() != u'=')
                ThrowMarkupError("Invalid character found where attribute expected.");
            MString value = source.ReadSpecial() == u'"' ? source.ReadDelimited(u'"', false) : source.ReadName();
            DecodeXMLEntitiesInPlace(value);
            auto attribute = std::make_unique<MAttribute>(MAttribute{attributeName, std::move(value)});
            const int32_t count = attributes.GetCount();
            if (inOrder && count > 0 && MNoCaseOrder{}(attributes[count - 1], attribute.get()) >= 0)
                inOrder = false;
            attributes.Add(std::move(attribute));
        }
        if (!isInstruction) {
            if (OnElement(name, ordered(), closing))
                return true;
        } else if (MEncoding::TextReader* reader = source.GetLineSupplier()) {
            const int32_t index = ordered().FindSorted(MString("encoding"), MNoCaseOrder{});
            if (index >= 0)
                reader->SetCodec(MEncoding::FindCodec(attributes[index]->value));
        }
        ++count;
    }
}

// --- Tree builder ----------------------------------------------------------------------

namespace MLibraryInternals {

MXMLParser::~MXMLParser() = default;

bool MXMLParser::ParseDocument(MMLSource& source)
{
    const bool result = Parse(source);
    if (fRootClosed)
        ReadAfterRoot(source);
    return result;
}

void MXMLParser::ReadAfterRoot(MMLSource& source)
{
    // A second root or any other content would be dropped by the next
    // save: the document is damaged, not finished.
    for (;;) {
        const MString text = source.ReadText(u'<');
        for (int32_t i = 0; i < text.GetLength(); ++i) {
            if (text.GetChar(i) >= 33)
                RefuseContentAfterRoot();
        }
        if (source.IsAtEnd())
            return;
        const char16_t first = source.ReadSpecial();
        if (first == u'!' && source.ReadNonBlank() == u'-') {
            source.ReadUntilString("-->");
            continue;
        }
        if (first == 0 && source.ReadName().GetChar(0) == u'?') {
            source.ReadDelimited(u'>', true);
            continue;
        }
        RefuseContentAfterRoot();
    }
}

void MXMLParser::RefuseContentAfterRoot()
{
    fRefused = true;
    ThrowMarkupError("The document goes on after its root element is closed.");
}

bool MXMLParser::OnElement(const MString& name, MAttributeList& attributes, bool closing)
{
    if (closing) {
        if (!fCurrent || MString::CompareNoCase(fCurrent->name, name) != 0)
            ThrowMarkupError("Invalid closing element name.");
        // The target may be a sub-item of a larger tree: its end tag ends
        // the document, whatever lies above it.
        if (fCurrent == &fTarget) {
            fCurrent = nullptr;
            fRootClosed = true;
            return true;
        }
        fCurrent = fCurrent->GetParent();
        return false;
    }
    if (fCurrent) {
        if (fCurrent->GetLevel() >= MXMLItem::kMaxLevel)
            ThrowMarkupError("XML elements are nested too deeply.");
        fCurrent = fCurrent->AddSubItem(name);
    } else {
        fCurrent = &fTarget;
        fTarget.name = name;
    }
    fCurrent->TakeAttributes(attributes);
    return false;
}

bool MXMLParser::OnText(const MString& text)
{
    MString copy = text;
    return OnTakeText(copy);
}

bool MXMLParser::OnTakeText(MString& text)
{
    const int32_t length = text.GetLength();
    int32_t first = 0;
    while (first < length && text.GetChar(first) < 33)
        ++first;
    if (first == length)  // most runs are the blanks between two tags
        return false;
    int32_t last = length;
    while (text.GetChar(last - 1) < 33)
        --last;
    if (!fCurrent)
        MThrow("Text outside of any element.");
    // In place when the run's block is the parser's alone, as it usually is.
    text.Delete(last, length - last);
    text.Delete(0, first);
    if (fCurrent->text.IsEmpty()) {
        fCurrent->text = std::move(text);
    } else {
        fCurrent->text += u' ';
        fCurrent->text += text;
    }
    return false;
}

} // namespace MLibraryInternals
