// Codec lookup and whole-text conversions, checked against Python's codecs
// (tests/core/data/codepages.txt) and glibc's iconv.
#include "core/MCodePages.h"
#include "core/MEncoding.h"
#include "core/MException.h"
#include "tests/core/TextUnits.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using MEncoding::FindCodec;

namespace {

MString MessageOf(const MString& name)
{
    try {
        FindCodec(name);
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetCode(), 0);
        return exception.GetMessage();
    }
    return "(found)";
}

// --- Lookup -----------------------------------------------------------------

TEST(FindCodec, NamesGiveTheirCodec)
{
    struct Case {
        const char* name;
        const char* codecName;
    };
    const Case cases[] = {
        {"", "ascii"},
        {"utf8", "utf8"},
        {"UTF-8", "utf8"},
        {"Utf-16", "utf16"},
        {"UTF16", "utf16"},
        {"koi8-r", "KOI8-R"},
        {"KOI8-RU", "KOI8-U"},
        {"cp1251", "windows-1251"},
        {"ISO-8859-1", "windows-1252"},
        {"iso 8859-8-i", "ISO-8859-8"},
        {"ISO-8859-10:1992", "ISO-8859-10"},
        {"ISO-CELTIC", "ISO-8859-14"},
        {"asmo-708", "ISO-8859-6"},
        {"apple roman", "Apple Roman"},
        {"HP-ROMAN8", "roman8"},
        {"ibm874", "IBM874"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCodec(c.name).GetName(), MString(c.codecName)) << c.name;
}

TEST(FindCodec, EveryCodePageNameFindsItsOwnCodec)
{
    for (const MEncoding::CodePage& page : MEncoding::kCodePages) {
        const MEncoding::Codec& first = FindCodec(page.names[0]);
        EXPECT_EQ(first.GetName(), MString(page.names[0]));
        for (const char* name : page.names) {
            if (!name)
                break;
            EXPECT_EQ(&FindCodec(name), &first) << name;
            // The same name as an owned 16-bit text.
            EXPECT_EQ(&FindCodec(MString().CopyFrom8Bit(name).ToLower()), &first) << name;
        }
    }
}

TEST(FindCodec, UnknownNamesThrow)
{
    // Only whole names match; "ascii" is no name in the index.
    const char* const names[] = {"ascii", "ISO8859-1", "latin1", "utf-32", "KOI8-R ", "KOI8", "cp-1251", "\xC9"};
    for (const char* name : names)
        EXPECT_EQ(MessageOf(name), MString("No codec found for encoding ") + MString(name) + ".") << name;
}

// --- Code pages against Python ----------------------------------------------

struct PythonCodePage {
    std::string name;
    std::string pythonCodec;
    std::vector<char16_t> units; // all 256 bytes
};

std::vector<PythonCodePage> ReadFixture()
{
    std::ifstream file(KESTRUNE_TEST_DATA "/codepages.txt");
    EXPECT_TRUE(file.is_open());
    std::vector<PythonCodePage> pages;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        PythonCodePage page;
        std::getline(fields, page.name, '\t');
        std::getline(fields, page.pythonCodec, '\t');
        std::string hex;
        while (fields >> hex)
            page.units.push_back(char16_t(std::stoul(hex, nullptr, 16)));
        EXPECT_EQ(page.units.size(), 256u) << page.name;
        pages.push_back(page);
    }
    return pages;
}

// Where our code pages differ from Python's on purpose.
struct Override {
    const char* codePage;
    int firstByte;
    int lastByte;
    char16_t unit;
};
const Override kOverrides[] = {
    // ISO-8859-7 of 1987: no euro sign, drachma sign or ypogegrammeni yet.
    {"ISO-8859-7", 0xA4, 0xA5, 0xFFFD},
    {"ISO-8859-7", 0xAA, 0xAA, 0xFFFD},
    // ISO-8859-8: overline where Python has the macron; no direction marks.
    {"ISO-8859-8", 0xAF, 0xAF, 0x203E},
    {"ISO-8859-8", 0xFD, 0xFE, 0xFFFD},
    // HP Roman-8 without the C1 control characters.
    {"roman8", 0x80, 0x9F, 0xFFFD},
};

std::vector<char16_t> ExpectedMapping(const PythonCodePage& page)
{
    std::vector<char16_t> units = page.units;
    for (const Override& o : kOverrides)
        if (page.name == o.codePage)
            for (int byte = o.firstByte; byte <= o.lastByte; ++byte)
                units[std::size_t(byte)] = o.unit;
    return units;
}

TEST(CodePages, AllTwentyEightAreInTheFixture)
{
    const std::vector<PythonCodePage> pages = ReadFixture();
    ASSERT_EQ(pages.size(), std::size_t(MEncoding::kCodePageCount));
    for (int i = 0; i < MEncoding::kCodePageCount; ++i)
        EXPECT_EQ(pages[std::size_t(i)].name, MEncoding::kCodePages[i].names[0]);
}

TEST(CodePages, EveryByteDecodesAsPythonDecodesIt)
{
    for (const PythonCodePage& page : ReadFixture()) {
        const MEncoding::Codec& codec = FindCodec(page.name.c_str());
        const std::vector<char16_t> expected = ExpectedMapping(page);
        // The 0 byte ends the text.
        EXPECT_EQ(expected[0], 0) << page.name;
        EXPECT_EQ(codec.Decode(Buffer(std::string(1, '\0'))).GetLength(), 0) << page.name;
        for (int byte = 1; byte < 256; ++byte) {
            const MString text = codec.Decode(Buffer(std::string(1, char(byte))));
            ASSERT_EQ(text.GetLength(), 1) << page.name << " byte " << byte;
            EXPECT_EQ(text.GetChar(0), expected[std::size_t(byte)]) << page.name << " byte " << byte;
        }
        // All bytes at once, in one buffer.
        std::string all;
        for (int byte = 1; byte < 256; ++byte)
            all.push_back(char(byte));
        EXPECT_EQ(Units(codec.Decode(Buffer(all))), std::u16string(expected.begin() + 1, expected.end()))
            << page.name;
    }
}

TEST(CodePages, EveryCharacterEncodesAsPythonEncodesIt)
{
    for (const PythonCodePage& page : ReadFixture()) {
        const auto& codec = static_cast<const MEncoding::TableCodec&>(FindCodec(page.name.c_str()));
        const std::vector<char16_t> expected = ExpectedMapping(page);
        std::map<char16_t, int> byteOf;
        for (int byte = 0; byte < 256; ++byte)
            if (expected[std::size_t(byte)] != 0xFFFD)
                byteOf[expected[std::size_t(byte)]] = byte;
        for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            if (unit == 0xFFFD)
                continue; // several bytes decode to it: see the next test
            const auto found = byteOf.find(char16_t(unit));
            const int wanted = found == byteOf.end() ? -1 : found->second;
            ASSERT_EQ(codec.EncodeUnit(char16_t(unit)), wanted) << page.name << " U+" << std::hex << unit;
        }
        // Encode over a whole text: every defined byte comes back, the
        // characters the code page lacks are dropped.
        std::u16string text;
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte) {
            if (expected[std::size_t(byte)] == 0xFFFD)
                continue;
            text.push_back(expected[std::size_t(byte)]);
            text.push_back(u'\x2603'); // in no code page
            bytes.push_back(char(byte));
        }
        EXPECT_EQ(Bytes(codec.Encode(Text(text), false)), bytes) << page.name;
        EXPECT_EQ(Bytes(codec.Encode(Text(text), true)), bytes + '\0') << page.name;
    }
}

TEST(CodePages, ReplacementCharacterEncodesToTheByteTheSearchMeetsFirst)
{
    struct Case {
        const char* codePage;
        int byte; // -1: no byte is undefined there
    };
    const Case cases[] = {
        {"windows-1252", 0x8F},
        {"ISO-8859-7", 0xFF},
        {"windows-1250", 0x88},
        {"KOI8-R", -1},
    };
    for (const Case& c : cases) {
        const auto& codec = static_cast<const MEncoding::TableCodec&>(FindCodec(c.codePage));
        EXPECT_EQ(codec.EncodeUnit(0xFFFD), c.byte) << c.codePage;
    }
}

TEST(CodePages, Examples)
{
    const MEncoding::Codec& windows1252 = FindCodec("windows-1252");
    EXPECT_EQ(Units(windows1252.Decode(Buffer("\x80"))), u"\x20AC");
    EXPECT_EQ(Units(windows1252.Decode(Buffer("\x81"))), u"\xFFFD");
    EXPECT_EQ(Units(FindCodec("KOI8-R").Decode(Buffer("\xC1"))), u"\x430");
    EXPECT_EQ(Bytes(windows1252.Encode(Text(u"\x20AC"), false)), "\x80");
    EXPECT_EQ(Bytes(windows1252.Encode(Text(u"\x430"), false)), "");
    // Decoding stops at the 0 byte.
    EXPECT_EQ(Units(windows1252.Decode(Buffer(std::string("a\x80\0b", 4)))), u"a\x20AC");
    // A literal's bytes are read widened: 0xE9 becomes U+FFE9, which no code
    // page holds.
    EXPECT_EQ(Bytes(windows1252.Encode("a\xE9", false)), "a");
}

// --- ASCII and UTF-16 -------------------------------------------------------

TEST(ASCIICodec, WidensAndReduces)
{
    const MEncoding::Codec& ascii = FindCodec("");
    EXPECT_EQ(Bytes(ascii.Encode(Text(u"\xE9t\xE9"), false)), "ete");
    EXPECT_EQ(Bytes(ascii.Encode(Text(u"\x430"), true)), std::string("\x30\0", 2));
    EXPECT_EQ(Bytes(ascii.Encode("caf\xE9", false)), "caf\xE9");
    EXPECT_EQ(Units(ascii.Decode(Buffer(std::string("a\xE9\0z", 4)))), u"a\xFFE9");
}

TEST(UTF16Codec, LowByteFirst)
{
    const MEncoding::Codec& utf16 = FindCodec("utf-16");
    EXPECT_EQ(Bytes(utf16.Encode(Text(u"A\x010A\xD83D\xDE00"), false)), std::string("A\0\x0A\x01\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(Bytes(utf16.Encode("A\xE9", true)), std::string("A\0\xE9\xFF\0\0", 6));
    EXPECT_EQ(Bytes(utf16.Encode(MString(), false)), "");
    // size / 2 units, up to a 0 unit; an odd last byte is no unit.
    EXPECT_EQ(Units(utf16.Decode(Buffer(std::string("A\0\x0A\x01\x42", 5)))), u"A\x010A");
    EXPECT_EQ(Units(utf16.Decode(Buffer(std::string("A\0\0\0B\0", 6)))), u"A");
    EXPECT_EQ(Units(utf16.Decode(Buffer(std::string("\0\x01", 2)))), u"\x0100");
}

// --- UTF-8 against iconv ----------------------------------------------------

std::string IconvConvert(const char* to, const char* from, const std::string& input)
{
    iconv_t converter = iconv_open(to, from);
    EXPECT_NE(converter, iconv_t(-1));
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    char* out = output.data();
    std::size_t inLeft = input.size(), outLeft = output.size();
    EXPECT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), std::size_t(-1));
    iconv_close(converter);
    output.resize(output.size() - outLeft);
    return output;
}

std::string LittleEndianBytes(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

TEST(UTF8Codec, EveryScalarValueAgreesWithIconv)
{
    // Every Unicode scalar value but 0 (the terminator) and U+FEFF (dropped
    // when decoding), as one text.
    std::u16string text;
    for (uint32_t codePoint = 1; codePoint <= 0x10FFFF; ++codePoint) {
        if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint == 0xFEFF)
            continue;
        if (codePoint < 0x10000) {
            text.push_back(char16_t(codePoint));
        } else {
            text.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
    }
    const MEncoding::Codec& utf8 = FindCodec("UTF-8");
    const std::string reference = IconvConvert("UTF-8", "UTF-16LE", LittleEndianBytes(text));
    std::string encoded = Bytes(utf8.Encode(Text(text), false));
    // U+10FE01..U+10FEFF are written as one raw byte each by design.
    const std::size_t rawStart = reference.find("\xF4\x8F\xB8\x81");
    ASSERT_NE(rawStart, std::string::npos);
    std::string expected = reference.substr(0, rawStart);
    for (int byte = 0x01; byte <= 0xFF; ++byte)
        expected.push_back(char(byte));
    expected += reference.substr(rawStart + 4 * 255);
    EXPECT_TRUE(encoded == expected);

    EXPECT_TRUE(Units(utf8.Decode(Buffer(reference))) == text);
}

TEST(UTF8Codec, MalformedInput)
{
    struct Case {
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"a\x80" "b", u"ab"},                         // stray continuation byte skipped
        {"\xF8\x88\x80\x80\x80z", u"z"},              // no 5-byte forms: lead and continuations skipped
        {"\xC3(", u"\x0001"},                         // broken character; the '(' is consumed
        {"\xE2\x82x", u"\x0001"},
        {"ok\xE2\x82", u"ok"},                        // unfinished at the end: dropped
        {"\xC0\x80", u"\x0001"},                      // overlong
        {"\xED\xA0\x80", u"\x0001"},                  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\x0001"},              // above U+10FFFF
        {"\xEF\xBB\xBFx\xEF\xBB\xBFy", u"xy"},        // byte-order marks dropped wherever they stand
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},        // four bytes: a surrogate pair
        {std::string("ab\0cd", 5), u"ab"},            // a 0 byte ends the text
    };
    const MEncoding::Codec& utf8 = FindCodec("utf8");
    for (const Case& c : cases)
        EXPECT_TRUE(Units(utf8.Decode(Buffer(c.bytes))) == c.units) << c.bytes;
}

TEST(UTF8Codec, EncodesLiteralsWidened)
{
    const MEncoding::Codec& utf8 = FindCodec("utf8");
    EXPECT_EQ(Bytes(utf8.Encode("a\xE9", false)), "a\xEF\xBF\xA9");
    EXPECT_EQ(Bytes(utf8.Encode("", true)), std::string(1, '\0'));
    // Unpaired surrogates are dropped; the characters around them are kept.
    EXPECT_EQ(Bytes(utf8.Encode(Text(u"a\xDC00" "b\xD800" "cd"), false)), "abcd");
}

} // namespace
