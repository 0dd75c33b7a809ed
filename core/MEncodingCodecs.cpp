// The four codecs: UTF-8, UTF-16, plain 8-bit and the code-page tables.
#include "core/MCodePages.h"
#include "core/MEncoding.h"
#include "core/MException.h"
#include "core/MSortedArray.h"
#include "core/MUTF8.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace MEncoding {

namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;

// Calls unit(u) for every UTF-16 unit of the text; a borrowed text's bytes
// are widened.
template <class Function>
void ForEachUnit(const MString& text, Function unit)
{
    const int32_t length = text.GetLength();
    if (const char* bytes = text.Get8BitText()) {
        for (int32_t i = 0; i < length; ++i)
            unit(MString::Widen(bytes[i]));
    } else {
        const char16_t* units = text.GetUnits();
        for (int32_t i = 0; i < length; ++i)
            unit(units[i]);
    }
}

int32_t CheckedSize(int64_t size)
{
    if (size > 0x7FFFFFFF)
        MThrow("Out of memory.");
    return int32_t(size);
}

// A buffer of at most maximum bytes filled by write(bytes), which returns the
// count it wrote; the buffer is then cut to that count.
template <class Write>
MCHARBuffer BuildBuffer(int64_t maximum, Write write)
{
    MCHARBuffer buffer;
    buffer.Resize(CheckedSize(maximum));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.GetWritableBytes());
    buffer.Resize(write(bytes));
    return buffer;
}

// A text of at most maximum units filled by write(units), which returns the
// count it wrote.
template <class Write>
MString BuildText(int32_t maximum, Write write)
{
    if (maximum <= 0)
        return MString();
    MString text;
    text.Reserve(CheckedSize(int64_t(maximum) + 1));
    const int32_t length = write(text.GetWritableUnits());
    if (length == 0)
        return MString();
    text.SetLength(length);
    return text;
}

// The bytes of a buffer up to its first 0 byte.
int32_t LengthToZero(const MCHARBuffer& buffer)
{
    const char* bytes = buffer.GetBytes();
    const int32_t size = buffer.GetSize();
    int32_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    return length;
}

// The bytes in whole 8-byte words from the start that are all plain ASCII:
// none is 0, a line feed, a carriage return or 128 and above.
int32_t CountPlainWords(const uint8_t* bytes, int32_t count) noexcept
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    auto hasZeroByte = [](uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    int32_t plain = 0;
    for (; plain + 8 <= count; plain += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + plain, sizeof word);
        if ((word & kHighBits) | hasZeroByte(word) | hasZeroByte(word ^ (kOnes * kLineFeed)) |
            hasZeroByte(word ^ (kOnes * kCarriageReturn)))
            break;
    }
    return plain;
}

// Reads one line: take(reader, units) converts the next bytes into 0, 1 or
// 2 units. Carriage returns are skipped, a line feed or 0 ends the line, and
// the units go to the line in runs. The end of the data (or any stream
// failure) ends the line too: true when it holds anything. A line that
// reaches maximumUnits ends there with cut set, between two characters
// (betweenCharacters() tells when the codec holds no part of one); the rest
// comes next time.
//
// plainAllowed() tells whether the codec reads plain ASCII as itself at this
// point; the buffered run of such bytes (no line feed, carriage return or 0)
// then goes to the line at once instead of byte by byte.
template <class Take, class PlainAllowed, class BetweenCharacters>
bool ReadLineWith(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut, Take take,
                  PlainAllowed plainAllowed, BetweenCharacters betweenCharacters)
{
    cut = false;
    // A reader that passes the same unshared text line after line keeps its block.
    if (line.GetReferenceCount() == 1)
        line.SetLength(0);
    else
        line.Clear();
    constexpr int32_t kRun = 64;
    char16_t run[kRun];
    int32_t count = 0;
    auto flush = [&] {
        if (count > 0)
            line.Append(run, count);
        count = 0;
    };
    try {
        for (;;) {
            if (line.GetLength() + count >= maximumUnits && betweenCharacters()) {
                flush();
                cut = true;
                return true;
            }
            if (plainAllowed()) {
                const uint8_t* bytes = reader.GetUnread();
                const int32_t room = maximumUnits - line.GetLength() - count;
                const int32_t available = reader.GetUnreadCount() < room ? reader.GetUnreadCount() : std::max(room, 0);
                int32_t plain = CountPlainWords(bytes, available);
                while (plain < available) {
                    const uint8_t byte = bytes[plain];
                    if (byte >= 0x80 || byte == kLineFeed || byte == kCarriageReturn || byte == 0)
                        break;
                    ++plain;
                }
                if (plain > 0) {
                    flush();
                    line.Append(reinterpret_cast<const char*>(bytes), plain);
                    reader.Skip(plain);
                }
            }
            char16_t units[2];
            const int produced = take(reader, units);
            for (int i = 0; i < produced; ++i) {
                const char16_t unit = units[i];
                if (unit == kCarriageReturn)
                    continue;
                if (unit == kLineFeed || unit == 0) {
                    flush();
                    return true;
                }
                if (count == kRun)
                    flush();
                run[count++] = unit;
            }
        }
    } catch (const MException&) {
        flush();
        return !line.IsEmpty();
    }
}

} // namespace

// --- UTF-8 ------------------------------------------------------------------

MString UTF8Codec::GetName() const
{
    return "utf8";
}

MString UTF8Codec::Decode(const MCHARBuffer& bytes) const
{
    MString text;
    text.AssignFromUTF8(bytes);
    return text;
}

MCHARBuffer UTF8Codec::Encode(const MString& text, bool terminate) const
{
    if (!text.IsBorrowed())
        return text.ToUTF8(terminate);
    // A literal's bytes are read widened, as everywhere else in the text type.
    const int32_t length = text.GetLength();
    return BuildBuffer(3 * int64_t(length) + 1, [&](uint8_t* bytes) {
        int32_t written = MEncodeUTF8(text.Get8BitText(), length, reinterpret_cast<char*>(bytes));
        if (terminate)
            bytes[written++] = 0;
        return written;
    });
}

bool UTF8Codec::ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const
{
    MUTF8Decoder decoder;
    return ReadLineWith(reader, line, maximumUnits, cut, [&decoder](ReaderBuffer& source, char16_t* units) {
        const uint8_t byte = source.TakeByte();
        // A line end inside a broken character still ends the line: the
        // character is marked as broken, but the next line is not lost.
        if ((byte == kLineFeed || byte == 0) && decoder.IsInsideCharacter()) {
            decoder.Reset();
            units[0] = 1;
            units[1] = byte;
            return 2;
        }
        return decoder.Put(byte, units);
    }, [&decoder] { return !decoder.IsInsideCharacter(); }, [&decoder] { return !decoder.IsInsideCharacter(); });
}

void UTF8Codec::WriteText(WriterBuffer& writer, const MString& text) const
{
    // Encoded in runs through a small block; a run never ends between the
    // two units of a surrogate pair.
    constexpr int32_t kRun = 256;
    uint8_t encoded[3 * kRun];
    char* out = reinterpret_cast<char*>(encoded);
    const int32_t length = text.GetLength();
    if (const char* bytes = text.Get8BitText()) {
        for (int32_t start = 0; start < length; start += kRun)
            writer.PutBytes(encoded, MEncodeUTF8(bytes + start, std::min(kRun, length - start), out));
        return;
    }
    const char16_t* units = text.GetUnits();
    for (int32_t start = 0; start < length;) {
        int32_t end = std::min(start + kRun, length);
        if (end < length && end - start > 1 && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
            --end;
        writer.PutBytes(encoded, MEncodeUTF8(units + start, end - start, out));
        start = end;
    }
}

// --- UTF-16 -----------------------------------------------------------------

MString UTF16Codec::GetName() const
{
    return "utf16";
}

MString UTF16Codec::Decode(const MCHARBuffer& bytes) const
{
    const auto* source = reinterpret_cast<const uint8_t*>(bytes.GetBytes());
    const int32_t available = bytes.GetSize() / 2;
    return BuildText(available, [&](char16_t* units) {
        int32_t count = 0;
        for (; count < available; ++count) {
            const char16_t unit = char16_t(source[2 * count] | source[2 * count + 1] << 8);
            if (unit == 0)
                break;
            units[count] = unit;
        }
        return count;
    });
}

MCHARBuffer UTF16Codec::Encode(const MString& text, bool terminate) const
{
    return BuildBuffer(2 * (int64_t(text.GetLength()) + terminate), [&](uint8_t* bytes) {
        uint8_t* out = bytes;
        ForEachUnit(text, [&out](char16_t unit) {
            *out++ = uint8_t(unit);
            *out++ = uint8_t(unit >> 8);
        });
        if (terminate) {
            *out++ = 0;
            *out++ = 0;
        }
        return int32_t(out - bytes);
    });
}

void UTF16Codec::ReadPreamble(ReaderBuffer& reader) const
{
    uint8_t mark[2];
    reader.ReadRequired(&mark[0], 1);
    reader.ReadRequired(&mark[1], 1);
    if (mark[0] != 0xFF || mark[1] != 0xFE)
        MThrowUntranslated("Invalid UTF8 header.");
}

void UTF16Codec::WritePreamble(WriterBuffer& writer) const
{
    static const uint8_t kMark[2] = {0xFF, 0xFE};
    writer.WriteToTarget(kMark, 2);
}

bool UTF16Codec::ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const
{
    return ReadLineWith(reader, line, maximumUnits, cut, [](ReaderBuffer& source, char16_t* units) {
        source.Require(2);
        const uint8_t* bytes = source.GetUnread();
        units[0] = char16_t(bytes[0] | bytes[1] << 8);
        source.Skip(2);
        return 1;
    }, [] { return false; }, [] { return true; });
}

void UTF16Codec::WriteText(WriterBuffer& writer, const MString& text) const
{
    ForEachUnit(text, [&writer](char16_t unit) { writer.PutPair(uint8_t(unit), uint8_t(unit >> 8)); });
}

// --- Plain 8-bit ------------------------------------------------------------

MString ASCIICodec::GetName() const
{
    return "ascii";
}

MString ASCIICodec::Decode(const MCHARBuffer& bytes) const
{
    MString text;
    text.AssignFromCHARBuffer(bytes);
    return text;
}

MCHARBuffer ASCIICodec::Encode(const MString& text, bool terminate) const
{
    return text.ToCHARBuffer(terminate);
}

bool ASCIICodec::ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const
{
    return ReadLineWith(reader, line, maximumUnits, cut, [](ReaderBuffer& source, char16_t* units) {
        units[0] = MString::Widen(char(source.TakeByte()));
        return 1;
    }, [] { return true; }, [] { return true; });
}

void ASCIICodec::WriteText(WriterBuffer& writer, const MString& text) const
{
    ForEachUnit(text, [&writer](char16_t unit) { writer.PutByte(uint8_t(unit)); });
}

// --- Code pages -------------------------------------------------------------

// The reverse of a code page's table: 32 buckets chosen by the character's
// low 5 bits, each sorted by character. Pairs enter in ascending byte order
// before any equal character, so a character that several bytes decode to
// (U+FFFD) encodes to whichever of them the binary search meets first.
struct TableCodec::EncodeMap {
    struct Pair {
        char16_t key; // the character
        uint8_t byte;
    };
    static constexpr int32_t kBucketCount = 32;

    std::once_flag built;
    MArray<Pair> buckets[kBucketCount];
    int32_t count = 0;
};

TableCodec::TableCodec(const CodePage& page) : fPage(page), fEncodeMap(std::make_unique<EncodeMap>()) {}

TableCodec::~TableCodec() = default;

const TableCodec::EncodeMap& TableCodec::GetEncodeMap() const
{
    std::call_once(fEncodeMap->built, [this] {
        for (int32_t byte = 0x80; byte <= 0xFF; ++byte) {
            const EncodeMap::Pair pair{fPage.decode[byte - 0x80], uint8_t(byte)};
            fEncodeMap->buckets[pair.key & (EncodeMap::kBucketCount - 1)].InsertSorted(pair, MNumericOrder{});
        }
        fEncodeMap->count = 128;
    });
    return *fEncodeMap;
}

int32_t TableCodec::EncodeUnit(char16_t unit) const
{
    if (unit < 0x80)
        return unit;
    const MArray<EncodeMap::Pair>& bucket = GetEncodeMap().buckets[unit & (EncodeMap::kBucketCount - 1)];
    const int32_t index = bucket.FindSorted(unit, MNumericOrder{});
    return index < 0 ? -1 : bucket[index].byte;
}

MString TableCodec::GetName() const
{
    return fPage.names[0];
}

MString TableCodec::Decode(const MCHARBuffer& bytes) const
{
    const auto* source = reinterpret_cast<const uint8_t*>(bytes.GetBytes());
    const int32_t length = LengthToZero(bytes);
    return BuildText(length, [&](char16_t* units) {
        for (int32_t i = 0; i < length; ++i)
            units[i] = source[i] < 0x80 ? source[i] : fPage.decode[source[i] - 0x80];
        return length;
    });
}

MCHARBuffer TableCodec::Encode(const MString& text, bool terminate) const
{
    return BuildBuffer(int64_t(text.GetLength()) + terminate, [&](uint8_t* bytes) {
        uint8_t* out = bytes;
        ForEachUnit(text, [&](char16_t unit) {
            const int32_t byte = EncodeUnit(unit);
            if (byte >= 0)
                *out++ = uint8_t(byte);
        });
        if (terminate)
            *out++ = 0;
        return int32_t(out - bytes);
    });
}

bool TableCodec::ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const
{
    return ReadLineWith(reader, line, maximumUnits, cut, [this](ReaderBuffer& source, char16_t* units) {
        const uint8_t byte = source.TakeByte();
        units[0] = byte < 0x80 ? byte : fPage.decode[byte - 0x80];
        return 1;
    }, [] { return true; }, [] { return true; });
}

void TableCodec::WriteText(WriterBuffer& writer, const MString& text) const
{
    ForEachUnit(text, [&](char16_t unit) {
        const int32_t byte = EncodeUnit(unit);
        if (byte >= 0)
            writer.PutByte(uint8_t(byte));
    });
}

} // namespace MEncoding
