/*
 * Checks MString's conversions to and from byte buffers. UTF-8 encoding and decoding are compared
 * with iconv over every scalar value and over random broken input, then against tables of edge
 * cases, including the incremental MUTF8Decoder. The 8-bit MCHARBuffer and 16-bit MWCHARBuffer
 * views are tested too, including which results borrow the string's storage. Helpers convert
 * between std::u16string and MString and wrap iconv, and UnitsOf reads a string back unit by unit,
 * so every result is compared as raw UTF-16 units.
 */
#include "core/MBuffer.h"
#include "core/MString.h"
#include "core/MUTF8.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using BufferUnits = std::u16string;

MString Owned(const BufferUnits& units)
{
    // Passes an explicit length, so zero units inside the text are kept, as the zero-unit encode
    // case needs.
    return MString(units.data(), std::int32_t(units.size()));
}

BufferUnits UnitsOf(const MString& text)
{
    BufferUnits units;
    for (std::int32_t i = 0; i < text.GetLength(); ++i)
        units += text.GetChar(i);
    return units;
}

std::string StringBuffersBytes(const MBuffer& buffer)
{
    // A null byte pointer is read as empty, because building a std::string from a null pointer is
    // undefined even with size 0.
    return std::string(buffer.GetBytes() ? buffer.GetBytes() : "", std::size_t(buffer.GetSize()));
}

MCHARBuffer BufferOf(const std::string& bytes)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), std::int32_t(bytes.size()));
    return buffer;
}

BufferUnits DecodeUTF8(const std::string& bytes)
{
    // Starts non-empty, so a decode that failed to replace the text would be noticed.
    MString text("unchanged?");
    text.AssignFromUTF8(BufferOf(bytes));
    return UnitsOf(text);
}

// glibc's iconv: an independent converter to compare with. Returns false when
// iconv finds the input invalid or incomplete.
bool Iconv(const char* to, const char* from, const void* input, std::size_t size, std::string& output)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return false;
    // Four output bytes per input byte plus 16 covers both directions used here: UTF-8 to UTF-16LE
    // at most doubles the size, and UTF-16LE to UTF-8 grows it at most 1.5 times.
    output.assign(size * 4 + 16, '\0');
    char* in = static_cast<char*>(const_cast<void*>(input));
    char* out = output.data();
    std::size_t inLeft = size, outLeft = output.size();
    // Success needs iconv not to fail and all of the input to be consumed; an incomplete final
    // sequence stops iconv with input left over.
    bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != std::size_t(-1) && inLeft == 0;
    iconv_close(converter);
    // Trims to the bytes iconv wrote, even after a failure, so any partial output is kept.
    output.resize(output.size() - outLeft);
    return ok;
}

BufferUnits IconvUTF8ToUTF16(const std::string& bytes, bool* valid = nullptr)
{
    std::string raw;
    bool ok = Iconv("UTF-16LE", "UTF-8", bytes.data(), bytes.size(), raw);
    if (valid)
        *valid = ok;
    BufferUnits units(raw.size() / 2, u'\0');
    // Copies the byte pairs as host-order units, which matches UTF-16LE on little-endian hosts.
    std::memcpy(units.data(), raw.data(), units.size() * 2);
    return units;
}

std::string IconvUTF16ToUTF8(const BufferUnits& units)
{
    std::string bytes;
    // The input holds only valid scalars, so iconv rejecting it counts as a test failure.
    EXPECT_TRUE(Iconv("UTF-8", "UTF-16LE", units.data(), units.size() * 2, bytes));
    return bytes;
}

void AppendScalar(BufferUnits& units, char32_t scalar)
{
    // Example: U+1F600 minus 0x10000 is 0xF600. Shifting right by 10 gives 0x3D, so the high unit
    // is 0xD83D; the low 10 bits are 0x200, so the low unit is 0xDE00.
    if (scalar < 0x10000) {
        units += char16_t(scalar);
    } else {
        units += char16_t(0xD800 + ((scalar - 0x10000) >> 10));
        units += char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF));
    }
}

// Excludes the surrogate range and everything above U+10FFFF.
bool IsScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }
// Code points the encoder writes as one raw byte, by design.
bool IsRawByteCarrier(char32_t c) { return c >= 0x10FE01 && c <= 0x10FEFF; }

// Every scalar value from 1 up, in one text, except those the given filter
// excludes.
template <class Exclude>
BufferUnits AllScalars(Exclude exclude)
{
    BufferUnits units;
    // Starts at 1 because a zero unit would end the text when it is decoded.
    for (char32_t c = 1; c <= 0x10FFFF; ++c)
        if (IsScalar(c) && !exclude(c))
            AppendScalar(units, c);
    return units;
}

TEST(UTF8AgainstIconv, EncodesEveryScalarValueAsIconvDoes)
{
    // The carriers are left out because the encoder writes each as one raw byte, where iconv
    // writes a four-byte sequence.
    const BufferUnits all = AllScalars(IsRawByteCarrier);
    const std::string expected = IconvUTF16ToUTF8(all);
    MCHARBuffer encoded = Owned(all).ToUTF8(false);
    ASSERT_EQ(encoded.GetSize(), std::int32_t(expected.size()));
    // Compares with == inside EXPECT_TRUE, so a failure does not print the whole multi-megabyte
    // text.
    EXPECT_TRUE(StringBuffersBytes(encoded) == expected);
}

TEST(UTF8AgainstIconv, DecodesEveryScalarValueAsIconvDoes)
{
    // The decoder drops the byte-order mark wherever it stands; U+0000 ends
    // the text.
    const BufferUnits all = AllScalars([](char32_t c) { return c == 0xFEFF; });
    const std::string bytes = IconvUTF16ToUTF8(all);
    const BufferUnits decoded = DecodeUTF8(bytes);
    ASSERT_EQ(decoded.size(), all.size());
    EXPECT_TRUE(decoded == all);
}

TEST(UTF8AgainstIconv, RandomMixturesAgreeWheneverIconvAcceptsThem)
{
    // Fragments that make every kind of well-formed and broken sequence.
    const std::vector<std::string> fragments = {
        "a", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
        "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",
        "\xf0\x80\x80\xaf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xf7\xbf\xbf\xbf",
        "\x80", "\xbf", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xf8\x88\x80\x80\x80", "\xfc", "\xfe", "\xff",
        "\xef\xbb\xbf",
    };
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        // Each round joins 1 to 6 random fragments.
        const int pieces = 1 + int(random() % 6);
        for (int i = 0; i < pieces; ++i)
            bytes += fragments[random() % fragments.size()];
        bool valid = false;
        BufferUnits expected = IconvUTF8ToUTF16(bytes, &valid);
        BufferUnits decoded = DecodeUTF8(bytes);
        if (valid) {
            ++accepted;
            // The decoder drops U+FEFF wherever it appears, but iconv keeps it, so it is erased
            // from iconv's result before comparing.
            std::erase(expected, u'\xFEFF');
            ASSERT_TRUE(decoded == expected) << "input of " << bytes.size() << " bytes, round " << round;
        } else {
            // Whatever is rejected leaves no lone surrogate behind.
            for (std::size_t i = 0; i < decoded.size(); ++i) {
                char16_t unit = decoded[i];
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate must be followed by a low one; the ++i below then skips
                    // that low unit.
                    ASSERT_LT(i + 1, decoded.size());
                    ASSERT_TRUE(decoded[i + 1] >= 0xDC00 && decoded[i + 1] <= 0xDFFF);
                    ++i;
                } else {
                    ASSERT_FALSE(unit >= 0xDC00 && unit <= 0xDFFF) << "round " << round;
                }
            }
        }
    }
    // At least 1000 of the 20000 rounds must be valid, so the agreement branch really runs.
    EXPECT_GT(accepted, 1000);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    BufferUnits expected;
};

// A rejected sequence decodes to U+0001 in its place. Stray continuation bytes and F8 to FF are
// skipped without a mark, and an unfinished sequence at the end is dropped.
const DecodeCase decodeCases[] = {
    {"two-byte character", "\xc3\xa9", u"\u00e9"},
    {"four-byte character becomes a pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
    {"broken character marks and consumes the byte", "\xc3\x41", u"\u0001"},
    {"broken three-byte character", "x\xe2\x82y", u"x\u0001"},
    {"byte-order mark dropped", "\xef\xbb\xbf" "a", u"a"},
    {"byte-order mark inside dropped", "a\xef\xbb\xbf" "b", u"ab"},
    {"zero byte ends the text", std::string("a\0b", 3), u"a"},
    {"zero byte ends a character", std::string("\xe2\0b", 3), u""},
    {"stray continuation byte skipped", "\x80" "a\xbf", u"a"},
    {"bytes F8 to FF skipped", "\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff" "a", u"a"},
    {"five-byte form skipped byte by byte", "\xf8\x88\x80\x80\x80" "z", u"z"},
    {"unfinished character at the end dropped", "ab\xf0\x9f\x98", u"ab"},
    {"overlong slash", "\xc0\xaf", u"\u0001"},
    {"overlong two-byte maximum", "\xc1\xbf", u"\u0001"},
    {"overlong three-byte", "\xe0\x80\xaf", u"\u0001"},
    {"overlong four-byte", "\xf0\x80\x80\xaf", u"\u0001"},
    {"overlong zero", "\xc0\x80" "a", u"\u0001a"},
    {"encoded high surrogate", "\xed\xa0\x80", u"\u0001"},
    {"encoded low surrogate", "\xed\xbf\xbf", u"\u0001"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", u"\u0001"},
    {"largest four-byte form", "\xf7\xbf\xbf\xbf", u"\u0001"},
    {"last scalar value", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    {"first three-byte value", "\xe0\xa0\x80", u"\u0800"},
    {"first four-byte value", "\xf0\x90\x80\x80", u"\U00010000"},
};

TEST(UTF8Decoding, Cases)
{
    for (const DecodeCase& c : decodeCases)
        EXPECT_TRUE(DecodeUTF8(c.bytes) == c.expected) << c.name;
}

TEST(UTF8Decoding, ByteByByteAgreesWithWholeBuffers)
{
    for (const DecodeCase& c : decodeCases) {
        MUTF8Decoder decoder;
        BufferUnits units;
        // Stops at a zero byte as the whole-buffer decoder does, so the same expected units apply.
        for (char byte : c.bytes) {
            if (byte == 0)
                break;
            char16_t out[2];
            // Put writes up to two units into out and returns how many it wrote.
            int count = decoder.Put(static_cast<unsigned char>(byte), out);
            units.append(out, std::size_t(count));
        }
        EXPECT_TRUE(units == c.expected) << c.name;
    }
}

TEST(UTF8Decoding, ReadsNoFurtherThanTheBufferSize)
{
    // The size ends the text even without a 0 byte; ASan sees any read past it.
    const char bytes[] = {'a', char(0xc3), char(0xa9), 'b'};
    for (int size = 0; size <= 4; ++size) {
        MCHARBuffer buffer;
        buffer.SetBorrowed(bytes, size, true);
        MString text;
        text.AssignFromUTF8(buffer);
        // Size 2 ends inside the two-byte character, so that character is dropped and only "a"
        // remains.
        const BufferUnits expected[] = {u"", u"a", u"a", u"a\u00e9", u"a\u00e9b"};
        EXPECT_TRUE(UnitsOf(text) == expected[size]) << "size " << size;
    }
}

struct EncodeCase {
    const char* name;
    BufferUnits units;
    std::string expected;
};

// Lone or unpaired surrogates are dropped without a mark, and a high surrogate pairs only with a
// low unit that directly follows it. A carrier becomes its low 8 bits as a raw byte: U+10FE41
// gives 'A' (0x41) and U+10FEFF gives 0xFF.
const EncodeCase encodeCases[] = {
    {"e acute", u"\u00e9", "\xc3\xa9"},
    {"pair and letter", u"\U0001F600A", "\xf0\x9f\x98\x80" "A"},
    {"lone low surrogate dropped", BufferUnits(1, char16_t(0xDC00)), ""},
    {"unpaired high surrogate dropped alone", BufferUnits{char16_t(0xD800), u'A', u'B'}, "AB"},
    {"two high surrogates, then a pair", BufferUnits{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)}, "\xf0\x9f\x98\x80"},
    {"high surrogate at the end dropped", BufferUnits{u'A', char16_t(0xDBFF)}, "A"},
    {"two highs then a low: the second pairs", BufferUnits{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00), u'x'}, "\xf0\x90\x80\x80x"},
    {"raw byte carrier", u"a\U0010FE41b\U0010FEFF", "aAb\xff"},
    {"just outside the carriers", u"\U0010FE00\U0010FF00", "\xf4\x8f\xb8\x80\xf4\x8f\xbc\x80"},
    {"three-byte extremes", u"\u0800\uffff", "\xe0\xa0\x80\xef\xbf\xbf"},
    {"zero unit", BufferUnits(1, u'\0'), std::string(1, '\0')},
};

TEST(UTF8Encoding, Cases)
{
    for (const EncodeCase& c : encodeCases) {
        EXPECT_TRUE(StringBuffersBytes(Owned(c.units).ToUTF8(false)) == c.expected) << c.name;
        // Passing true appends exactly one zero byte to the same bytes.
        EXPECT_TRUE(StringBuffersBytes(Owned(c.units).ToUTF8(true)) == c.expected + '\0') << c.name;
    }
}

TEST(UTF8Encoding, WidenedBytesBecomeTheirHighUnits)
{
    // The codec's view of an 8-bit text: byte 0xE9 is the unit 0xFFE9.
    const char narrow[] = "a\xe9";
    char out[8];
    // MEncodeUTF8 reads 8-bit input as widened units: 'a' stays one byte, and 0xE9 becomes the
    // unit 0xFFE9, which encodes to three bytes.
    int count = MEncodeUTF8(narrow, 2, out);
    EXPECT_EQ(std::string(out, std::size_t(count)), "a\xef\xbf\xa9");
}

TEST(UTF8Encoding, LiteralsAreBorrowedUnchanged)
{
    MString literal("caf\xc3\xa9");
    MCHARBuffer plain = literal.ToUTF8(false);
    MCHARBuffer terminated = literal.ToUTF8(true);
    // An 8-bit literal is passed through as it is: the same pointer, marked borrowed, 5 bytes
    // without the terminator and 6 with it.
    EXPECT_EQ(plain.GetBytes(), literal.Get8BitText());
    EXPECT_TRUE(plain.IsBorrowed());
    EXPECT_EQ(plain.GetSize(), 5);
    EXPECT_EQ(terminated.GetSize(), 6);
    EXPECT_EQ(terminated.GetBytes()[5], 0);
}

TEST(UTF8Encoding, OwnedTextsRoundTrip)
{
    const BufferUnits text = u"Grüße, \U0001D11E, 日本語, \u0001";
    MString decoded;
    decoded.AssignFromUTF8(Owned(text).ToUTF8(true));
    EXPECT_TRUE(UnitsOf(decoded) == text);
}

TEST(CHARBuffer, OwnedTextsAreReducedToBytes)
{
    struct Case {
        BufferUnits units;
        std::string expected;
    };
    const Case cases[] = {
        {u"\u00c9t\u00e9", "Ete"},          // accented letters become their base letters
        {BufferUnits{u'a', char16_t(0xFFE9)}, "a\xe9"}, // a widened byte comes back unchanged
        {u"\u00c6\u00a9", "\xc6\xa9"},      // no base letter: just the low 8 bits
        {u"\u0416", "\x16"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(StringBuffersBytes(Owned(c.units).ToCHARBuffer(false)) == c.expected);
        EXPECT_TRUE(StringBuffersBytes(Owned(c.units).ToCHARBuffer(true)) == c.expected + '\0');
    }
}

TEST(CHARBuffer, LiteralsAreBorrowedAndSurviveAWidenedRoundTrip)
{
    MString literal("a\xe9z");
    MCHARBuffer buffer = literal.ToCHARBuffer(true);
    EXPECT_EQ(buffer.GetBytes(), literal.Get8BitText());
    // Size 4 counts the three characters plus the terminating zero byte.
    EXPECT_EQ(buffer.GetSize(), 4);

    MString owned;
    // Widens into owned 16-bit units, with 0xE9 becoming 0xFFE9; ToCHARBuffer then maps that unit
    // back to the original byte.
    owned.AssignFromCHARBuffer(buffer);
    EXPECT_FALSE(owned.IsBorrowed());
    EXPECT_TRUE(UnitsOf(owned) == (BufferUnits{u'a', char16_t(0xFFE9), u'z'}));
    EXPECT_EQ(StringBuffersBytes(owned.ToCHARBuffer(false)), "a\xe9z");
}

TEST(CHARBuffer, AssignStopsAtTheFirstZeroOrTheSize)
{
    MString text;
    // Stops at the embedded zero, so "cd" is lost. An empty buffer later gives an empty text.
    text.AssignFromCHARBuffer(BufferOf(std::string("ab\0cd", 5)));
    EXPECT_TRUE(UnitsOf(text) == u"ab");
    text.AssignFromCHARBuffer(BufferOf("xyz"));
    EXPECT_TRUE(UnitsOf(text) == u"xyz");
    text.AssignFromCHARBuffer(MCHARBuffer());
    EXPECT_TRUE(text.IsEmpty());
}

TEST(WCHARBuffer, OwnedTextsAreBorrowedInPlace)
{
    MString text = Owned(u"abc");
    MWCHARBuffer buffer = text.ToWCHARBuffer(true);
    // 8 bytes is three units plus a zero unit, at 2 bytes each; without the terminator the size is
    // 6.
    EXPECT_EQ(buffer.GetSize(), 8);
    EXPECT_EQ(buffer.GetPointer(), text.GetUnits());
    EXPECT_EQ(buffer.GetPointer()[3], 0);
    EXPECT_EQ(text.ToWCHARBuffer(false).GetSize(), 6);

    // Writing through the buffer must not change the string or its copies.
    MString copy = text;
    // The checks below require writing through this pointer to leave both the string and its copy
    // unchanged.
    buffer.GetWritablePointer()[0] = u'X';
    EXPECT_TRUE(UnitsOf(text) == u"abc");
    EXPECT_TRUE(UnitsOf(copy) == u"abc");
}

TEST(WCHARBuffer, LiteralsAreWidenedIntoOwnedBuffers)
{
    MString literal("a\xe9");
    MWCHARBuffer buffer = literal.ToWCHARBuffer(true);
    EXPECT_FALSE(buffer.IsBorrowed());
    // Two widened units plus a zero unit give 6 bytes.
    ASSERT_EQ(buffer.GetSize(), 6);
    EXPECT_EQ(buffer.GetPointer()[0], u'a');
    EXPECT_EQ(buffer.GetPointer()[1], char16_t(0xFFE9));
    EXPECT_EQ(buffer.GetPointer()[2], 0);
}

TEST(WCHARBuffer, AssignTakesHalfTheSizeUpToAZeroUnit)
{
    const char16_t units[] = {u'h', u'i', 0, u'x'};
    struct Case {
        std::int32_t byteCount;
        BufferUnits expected;
    };
    // The byte count is halved to units, rounding down, so 3 bytes give one unit. The zero unit
    // ends the text within 8 bytes, and 0 bytes give an empty text.
    const Case cases[] = {{8, u"hi"}, {3, u"h"}, {4, u"hi"}, {0, u""}};
    for (const Case& c : cases) {
        MWCHARBuffer buffer;
        buffer.SetBorrowed(units, c.byteCount, true);
        MString text("old");
        text.AssignFromWCHARBuffer(buffer);
        EXPECT_TRUE(UnitsOf(text) == c.expected) << c.byteCount << " bytes";
    }
}

TEST(WCHARBuffer, AssigningAStringsOwnUnitsToItselfIsSafe)
{
    MString text = Owned(u"self");
    // The buffer points at the string's own units while the string is reassigned from it. The
    // UTF-8 case below does the same with a borrowed literal.
    text.AssignFromWCHARBuffer(text.ToWCHARBuffer(false));
    EXPECT_TRUE(UnitsOf(text) == u"self");
    MString literal("lit");
    literal.AssignFromUTF8(literal.ToUTF8(false));
    EXPECT_TRUE(UnitsOf(literal) == u"lit");
}

} // namespace
