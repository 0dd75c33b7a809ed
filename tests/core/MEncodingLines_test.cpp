// Line reading and text writing of every codec over the byte buffers, with
// an in-memory source and target that record how they were called.
#include "core/MCodePages.h"
#include "core/MEncoding.h"
#include "core/MException.h"
#include "tests/core/TextUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using MEncoding::FindCodec;

namespace {

// Bytes delivered at most chunk at a time; optionally a failure after the
// bytes instead of the end.
class MemoryReader : public MEncoding::ReaderBuffer {
public:
    // Sets how the source behaves once its bytes are used up. Quietly returns 0, WithMException
    // throws an MException with kStreamData, and WithOtherException throws std::runtime_error.
    enum class End { Quietly, WithMException, WithOtherException };

    // chunk caps the bytes any one source read can deliver, to mimic a slow source; the default is
    // so large it never limits. bufferSize is the block the codec reads through, and sizes down to
    // 1 put a refill boundary between every pair of bytes.
    MemoryReader(std::string bytes, int32_t bufferSize, int32_t chunk = 0x7FFFFFFF, End end = End::Quietly)
        : fBytes(std::move(bytes)), fChunk(chunk), fEnd(end)
    {
        AllocateBlock(bufferSize);
    }

    // Fills the request from the source in one call and throws kStreamData when fewer bytes come
    // back. ReadPreamble reaches the source this way, as the message in the byte-order-mark test
    // shows.
    void ReadRequired(uint8_t* bytes, int32_t count) override
    {
        if (ReadFromSource(bytes, count) != count)
            MThrow("Could not read required data from stream.", MException::kStreamData);
    }

    // The line starts with text so the final check proves that ReadLine empties it when it reports
    // no more lines.
    std::vector<std::u16string> ReadAllLines(const MEncoding::Codec& codec)
    {
        std::vector<std::u16string> lines;
        MString line("not cleared");
        while (codec.ReadLine(*this, line))
            lines.push_back(Units(line));
        EXPECT_TRUE(line.IsEmpty());
        return lines;
    }

    // Bytes handed to the reader so far; tests compare it with the input length to show how far
    // reading went.
    std::size_t fConsumed = 0;
    // The count asked for by each source read, including the last read that finds nothing.
    std::vector<int32_t> fReadSizes;

protected:
    int32_t ReadFromSource(uint8_t* bytes, int32_t count) override
    {
        fReadSizes.push_back(count);
        // n is the smallest of the request, the chunk and the bytes left. It is 0 once the data is
        // used up, which is where the chosen End takes effect.
        const std::size_t n = std::min({std::size_t(count), std::size_t(fChunk), fBytes.size() - fConsumed});
        if (n == 0 && fEnd == End::WithMException)
            MThrow("Error reading from file \"{0}\".", MException::kStreamData);
        if (n == 0 && fEnd == End::WithOtherException)
            throw std::runtime_error("not an MException");
        std::copy_n(fBytes.data() + fConsumed, n, bytes);
        fConsumed += n;
        return int32_t(n);
    }

private:
    std::string fBytes;
    int32_t fChunk;
    End fEnd;
};

// Records each WriteToTarget call as its own string, so tests can check how the pending bytes were
// split into writes.
class MemoryWriter : public MEncoding::WriterBuffer {
public:
    explicit MemoryWriter(int32_t capacity) { AllocateBlock(capacity); }

    void WriteToTarget(const uint8_t* bytes, int32_t count) override
    {
        // Throwing before recording anything leaves the pending bytes with the buffer, and the
        // failed-write test later retries them.
        if (fFailWrites)
            MThrow("Error writing to file \"{0}\". Probably disk full.", MException::kStreamData);
        fWrites.emplace_back(reinterpret_cast<const char*>(bytes), std::size_t(count));
    }
    // Writes what is still pending before freeing the block, so tests call it before reading
    // Written.
    void Close()
    {
        WritePending();
        FreeBlock();
    }
    std::string Written() const
    {
        std::string all;
        for (const std::string& write : fWrites)
            all += write;
        return all;
    }
    // Frees the block without writing, leaving a writer with no block for the refusal test.
    void Release() { FreeBlock(); }

    std::vector<std::string> fWrites;
    bool fFailWrites = false;
};

// --- Reading lines ----------------------------------------------------------

TEST(ReadLine, LineEndsInEveryCodec)
{
    struct Case {
        const char* codec;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // Only a line feed or a zero byte ends a line. Carriage returns are dropped wherever they
    // stand, so a lone one yields no line and the second case reads "bc". A last line without a
    // line feed is still returned. A broken UTF-8 sequence reads as the unit 0x0001.
    const Case cases[] = {
        {"utf8", "a\r\nb", {u"a", u"b"}},
        {"utf8", "a\r\r\nb\rc\n", {u"a", u"bc"}},
        {"utf8", "\n\n", {u"", u""}},
        {"utf8", "\r", {}},
        {"utf8", "", {}},
        {"utf8", std::string("a\0b", 3), {u"a", u"b"}},
        {"utf8", "\xEF\xBB\xBFx\n\xEF\xBB\xBF", {u"x"}},
        {"utf8", "\xC3\xA9t\xC3\xA9\n\xF0\x9F\x98\x80", {u"\xE9t\xE9", u"\xD83D\xDE00"}},
        // A line end inside a broken character still ends the line.
        {"utf8", "ab\xC3\nnext", {u"ab\x0001", u"next"}},
        {"utf8", std::string("\xE2\x82\0z", 4), {u"\x0001", u"z"}},
        {"utf8", "\xE2\x82" "x\n", {u"\x0001"}},
        {"utf16", std::string("A\0\x0A\x01\x0A\0", 6), {u"A\x010A"}},
        {"utf16", std::string("A\0\r\0\n\0B\0", 8), {u"A", u"B"}},
        {"utf16", std::string("A\0\0\0B\0", 6), {u"A", u"B"}},
        // An odd last byte is no character.
        {"utf16", std::string("A\0B", 3), {u"A"}},
        {"utf16", std::string("\n", 1), {}},
        {"", "a\xE9\r\n\xFF", {u"a\xFFE9", u"\xFFFF"}},
        {"windows-1252", "\x80\x81\n\xE9", {u"\x20AC\xFFFD", u"\xE9"}},
        {"KOI8-R", "\xC1\r\n", {u"\x430"}},
    };
    // UTF-16 is read little-endian, so the unit 0x010A, whose low byte equals a line feed, stays
    // inside its line. The plain 8-bit codec gives bytes from 0x80 up as 0xFF00 plus the byte, for
    // example 0xFFE9. Every case goes through buffers of 1, 2, 3 and 1024 bytes, so the lines must
    // not depend on where refills split the bytes.
    for (const Case& c : cases)
        for (int32_t bufferSize : {1, 2, 3, 1024}) {
            MemoryReader reader(c.bytes, bufferSize);
            EXPECT_EQ(reader.ReadAllLines(FindCodec(c.codec)), c.lines) << c.codec << " " << bufferSize;
        }
}

TEST(ReadLine, LongLinesAcrossBufferBoundaries)
{
    std::u16string longLine;
    for (int i = 0; i < 1000; ++i)
        longLine.push_back(char16_t(u'a' + i % 26));
    const std::string bytes = std::string(longLine.begin(), longLine.end()) + "\n" + "end";
    // The 1000 units cycle through a to z. The buffer sizes sit below, at and just past the line
    // length, and on either side of 64.
    for (int32_t bufferSize : {1, 7, 64, 65, 1000, 1001, 4096}) {
        MemoryReader reader(bytes, bufferSize);
        EXPECT_EQ(reader.ReadAllLines(FindCodec("utf-8")), (std::vector<std::u16string>{longLine, u"end"}));
    }
}

// Plain ASCII is taken in runs (eight bytes at a time where it can): every
// mixture of runs, line ends, zeros, carriage returns and other bytes must
// give the lines of a one-byte buffer, and plain text its own bytes.
TEST(ReadLine, PlainRunsGiveTheLinesOfAOneByteBuffer)
{
    // Each piece is ASCII, a line end, a zero, a carriage return, or a whole or broken multi-byte
    // sequence. Random joins of them put every kind of byte at every offset of the eight-byte
    // runs.
    const std::string pieces[] = {"abcdefgh", "abc", "\n", "\r", std::string(1, '\0'), "\r\n", "\xC3\xA9", "\xC3",
                                  "\xE2\x82\xAC", "\x80", "\x7F", "\x01", "\t", "0123456789abcdef"};
    // A fixed seed makes every failing round reproducible.
    std::mt19937 generator(11);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // Round r joins r mod 17 pieces, anywhere from none up to 16.
        for (int n = round % 17; n > 0; --n)
            bytes += pieces[pick(generator)];
        for (const char* codec : {"utf8", "", "windows-1252"}) {
            MemoryReader byByte(bytes, 1);
            const std::vector<std::u16string> expected = byByte.ReadAllLines(FindCodec(codec));
            // Sizes just under, at and over eight, plus larger ones, shift where the eight-byte
            // runs meet the end of the buffer.
            for (int32_t bufferSize : {7, 8, 9, 16, 1024}) {
                MemoryReader reader(bytes, bufferSize);
                ASSERT_EQ(reader.ReadAllLines(FindCodec(codec)), expected) << codec << " " << bufferSize << " round " << round;
            }
        }
    }
    // Plain text: the lines are the bytes between the line ends, widened.
    const std::string plain = "0123456789abcdefghij\nklmnopqrstuvwxyz01234567\r\n\n89";
    MemoryReader reader(plain, 1024);
    EXPECT_EQ(reader.ReadAllLines(FindCodec("utf-8")),
              (std::vector<std::u16string>{u"0123456789abcdefghij", u"klmnopqrstuvwxyz01234567", u"", u"89"}));
}

TEST(ReadLine, SourceThatDeliversLittleAtATime)
{
    // The UTF-16 character is only taken once both of its bytes are there.
    const std::string bytes("A\0\x0A\x01\n\0B\0", 8);
    // The bytes are 'A', the unit 0x010A, a line feed and 'B', all little-endian. A 5-byte buffer
    // fed 1 or 3 bytes per read sometimes holds only half a unit.
    for (int32_t chunk : {1, 3}) {
        MemoryReader reader(bytes, 5, chunk);
        EXPECT_EQ(reader.ReadAllLines(FindCodec("utf16")), (std::vector<std::u16string>{u"A\x010A", u"B"}));
        EXPECT_EQ(reader.fConsumed, bytes.size());
    }
}

TEST(ReadLine, OneByteBufferTakesNoByteBeyondTheLines)
{
    // After the header line and the blank line, exactly the four body bytes must remain in the
    // source.
    const std::string bytes = "HTTP/1.0 200 OK\r\n\r\nbody";
    MemoryReader reader(bytes, 1);
    const MEncoding::Codec& utf8 = FindCodec("utf-8");
    MString line;
    ASSERT_TRUE(utf8.ReadLine(reader, line));
    EXPECT_EQ(line, MString("HTTP/1.0 200 OK"));
    ASSERT_TRUE(utf8.ReadLine(reader, line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(reader.fConsumed, bytes.size() - 4);
    // A UTF-16 character in a 1-byte reader: room for both bytes, no more.
    MemoryReader wide(std::string("A\0B\0", 4), 1);
    ASSERT_TRUE(FindCodec("utf16").ReadLine(wide, line));
    EXPECT_EQ(line, MString(u"AB"));
    for (int32_t size : wide.fReadSizes)
        EXPECT_LE(size, 2);
}

TEST(ReadLine, SourceFailures)
{
    const MEncoding::Codec& utf8 = FindCodec("utf8");
    // An MException of the source ends the line like the end of the data.
    MemoryReader failing("last", 16, 0x7FFFFFFF, MemoryReader::End::WithMException);
    EXPECT_EQ(failing.ReadAllLines(utf8), std::vector<std::u16string>{u"last"});
    // Anything else passes through.
    MemoryReader broken("last", 16, 0x7FFFFFFF, MemoryReader::End::WithOtherException);
    MString line;
    EXPECT_THROW(utf8.ReadLine(broken, line), std::runtime_error);
}

TEST(ReadLine, EndOfDataIsReportedByTheBuffer)
{
    MemoryReader reader("x", 4);
    // Fill pulls bytes from the source into the block. Once the source returns nothing, it throws
    // instead of reporting the end quietly as ReadLine does.
    reader.Fill();
    EXPECT_EQ(reader.TakeByte(), 'x');
    try {
        reader.Fill();
        FAIL();
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("No more data in source stream."));
        EXPECT_EQ(exception.GetCode(), MException::kStreamData);
    }
}

TEST(ReadPreamble, UTF16ByteOrderMark)
{
    struct Case {
        std::string bytes;
        const char* message; // null: accepted
    };
    // Only the little-endian mark FF FE is accepted. The big-endian mark, a missing mark and a
    // truncated mark are refused with the messages shown.
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0", 4), nullptr},
        {std::string("\xFE\xFF\0A", 4), "Invalid UTF8 header."},
        {std::string("A\0", 2), "Invalid UTF8 header."},
        {std::string("\xFF", 1), "Could not read required data from stream."},
    };
    for (const Case& c : cases) {
        MemoryReader reader(c.bytes, 16);
        try {
            FindCodec("utf16").ReadPreamble(reader);
            EXPECT_EQ(c.message, nullptr);
            // Read straight from the source, one byte at a time.
            EXPECT_EQ(reader.fReadSizes, (std::vector<int32_t>{1, 1}));
            EXPECT_EQ(reader.ReadAllLines(FindCodec("utf16")), std::vector<std::u16string>{u"A"});
        } catch (const MException& exception) {
            ASSERT_NE(c.message, nullptr);
            EXPECT_EQ(exception.GetMessage(), MString(c.message));
        }
    }
    // The other codecs have no byte-order mark.
    for (const char* name : {"utf8", "", "windows-1252"}) {
        // For these codecs ReadPreamble asks the source for nothing and WritePreamble writes
        // nothing, even when the data starts with FF FE.
        MemoryReader reader("\xFF\xFE", 16);
        FindCodec(name).ReadPreamble(reader);
        EXPECT_TRUE(reader.fReadSizes.empty()) << name;
        MemoryWriter writer(16);
        FindCodec(name).WritePreamble(writer);
        writer.Close();
        EXPECT_TRUE(writer.fWrites.empty()) << name;
    }
}

// --- Writing text -----------------------------------------------------------

TEST(WriteText, BytesOfEveryCodec)
{
    struct Case {
        const char* codec;
        std::u16string text;
        std::string bytes;
    };
    // The plain 8-bit codec keeps the low byte, so U+0430 becomes 0x30, '0'. windows-1252 drops
    // U+0430, which is not on its page, and keeps the rest.
    const Case cases[] = {
        {"utf8", u"a\xE9\x20AC\xD83D\xDE00", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"utf16", u"A\x010A", std::string("A\0\x0A\x01", 4)},
        // Plain 8-bit keeps the low 8 bits, without folding accents.
        {"", u"\xE9\x0430", "\xE9\x30"},
        {"windows-1252", u"\x20AC\x430x", "\x80x"},
        {"KOI8-R", u"\x430\x410", "\xC1\xE1"},
    };
    for (const Case& c : cases) {
        MemoryWriter writer(1024);
        FindCodec(c.codec).WriteText(writer, Text(c.text));
        writer.Close();
        EXPECT_EQ(writer.Written(), c.bytes) << c.codec;
    }
}

TEST(WriteText, LiteralsAreWidened)
{
    struct Case {
        const char* codec;
        std::string bytes;
    };
    // A narrow literal is widened unit by unit, and 0xE9 becomes the unit 0xFFE9, as the UTF-16
    // bytes E9 FF show. UTF-8 then writes that unit's three bytes, plain 8-bit cuts it back to E9,
    // and windows-1252 drops it.
    const Case cases[] = {
        {"utf8", "a\xEF\xBF\xA9"},
        {"utf16", std::string("a\0\xE9\xFF", 4)},
        {"", "a\xE9"},
        {"windows-1252", "a"},
    };
    for (const Case& c : cases) {
        MemoryWriter writer(1024);
        FindCodec(c.codec).WriteText(writer, "a\xE9");
        writer.Close();
        EXPECT_EQ(writer.Written(), c.bytes) << c.codec;
    }
}

TEST(WriteText, BufferGoesOutWhenFullAndAFurtherByteNeedsRoom)
{
    // The 1024 x's fill the buffer without a write, since a write happens only when a further byte
    // needs room.
    MemoryWriter writer(1024);
    const MEncoding::Codec& ascii = FindCodec("");
    ascii.WriteText(writer, MString(std::u16string(1024, u'x').c_str()));
    EXPECT_TRUE(writer.fWrites.empty());
    // 1976 more bytes make 3000 in all. Two full blocks go out, and 3000 - 2048 = 952 bytes stay
    // pending until Close.
    ascii.WriteText(writer, MString(std::u16string(3000 - 1024, u'y').c_str()));
    EXPECT_EQ(writer.fWrites.size(), 2u);
    EXPECT_EQ(writer.GetPendingCount(), 952);
    writer.Close();
    ASSERT_EQ(writer.fWrites.size(), 3u);
    EXPECT_EQ(writer.fWrites[0].size(), 1024u);
    EXPECT_EQ(writer.fWrites[1].size(), 1024u);
    EXPECT_EQ(writer.fWrites[2].size(), 952u);
}

TEST(WriteText, UTF16UnitsAreNeverSplitAcrossWrites)
{
    // A 5-byte capacity cannot hold a whole number of units, so splitting a unit across writes
    // would show up as an odd-sized write.
    MemoryWriter writer(5);
    FindCodec("utf16").WriteText(writer, Text(u"abcdefg"));
    writer.Close();
    for (const std::string& write : writer.fWrites)
        EXPECT_EQ(write.size() % 2, 0u);
    EXPECT_EQ(writer.Written(), std::string("a\0b\0c\0d\0e\0f\0g\0", 14));
}

TEST(WriteText, UTF8RunsKeepSurrogatePairsWhole)
{
    // Pairs that straddle the encoder's internal runs of 256 units.
    std::u16string text;
    std::string expected;
    // Every third token is a surrogate pair, so 600 tokens make 800 units. The variant with a
    // leading 'z' shifts every pair by one unit against the run edges.
    for (int i = 0; i < 600; ++i) {
        if (i % 3 == 0) {
            text += u"\xD83D\xDE00";
            expected += "\xF0\x9F\x98\x80";
        } else {
            text += u"z";
            expected += "z";
        }
    }
    for (const std::u16string& variant : {text, u"z" + text}) {
        MemoryWriter writer(1024);
        FindCodec("utf8").WriteText(writer, Text(variant));
        writer.Close();
        EXPECT_EQ(writer.Written(), (variant.size() > text.size() ? "z" : "") + expected);
    }
}

TEST(WriteText, FailedWriteKeepsThePendingBytes)
{
    // Four bytes fill the 4-byte buffer, so writing 'e' needs a write first. That write throws,
    // and the four bytes must still be pending so the retry can send them.
    MemoryWriter writer(4);
    const MEncoding::Codec& ascii = FindCodec("");
    ascii.WriteText(writer, "abcd");
    writer.fFailWrites = true;
    EXPECT_THROW(ascii.WriteText(writer, "e"), MException);
    EXPECT_EQ(writer.GetPendingCount(), 4);
    writer.fFailWrites = false;
    ascii.WriteText(writer, "e");
    writer.Close();
    EXPECT_EQ(writer.Written(), "abcde");
}

TEST(WriteText, WriterWithoutBlockRefuses)
{
    // Release frees the block, and writing to a writer without a block throws
    // kStreamNotInitialized.
    MemoryWriter writer(16);
    writer.Release();
    try {
        FindCodec("utf8").WriteText(writer, "x");
        FAIL();
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetCode(), MException::kStreamNotInitialized);
    }
}

TEST(WriteLine, AddsOneLineFeed)
{
    // WriteLine appends only a line feed, with no carriage return, even for an empty line. UTF-16
    // writes it as the two bytes of its unit.
    for (const char* name : {"utf8", "", "ISO-8859-5"}) {
        MemoryWriter writer(1024);
        FindCodec(name).WriteLine(writer, "a");
        FindCodec(name).WriteLine(writer, "");
        writer.Close();
        EXPECT_EQ(writer.Written(), "a\n\n") << name;
    }
    MemoryWriter writer(1024);
    FindCodec("utf16").WriteLine(writer, "a");
    writer.Close();
    EXPECT_EQ(writer.Written(), std::string("a\0\n\0", 4));
}

// --- Round trips ------------------------------------------------------------

// Random lines of characters the codec can carry (a token is one character,
// or one surrogate pair), written through a small writer buffer and read back
// through readers of several sizes from a source that delivers a few bytes at
// a time.
using Tokens = std::vector<std::u16string>;

// One token per UTF-16 unit; the caller adds surrogate pairs separately as single two-unit tokens.
Tokens Characters(const std::u16string& units)
{
    Tokens tokens;
    for (char16_t unit : units)
        tokens.push_back(std::u16string(1, unit));
    return tokens;
}

// Builds 40 lines, each of 0 to 149 random tokens, drawn from the shared generator.
std::vector<std::u16string> RandomLines(const Tokens& tokens, std::mt19937& random)
{
    std::vector<std::u16string> lines(40);
    for (std::u16string& line : lines) {
        const std::size_t length = random() % 150;
        for (std::size_t i = 0; i < length; ++i)
            line += tokens[random() % tokens.size()];
    }
    return lines;
}

void CheckRoundTrip(const char* name, const Tokens& tokens, std::mt19937& random)
{
    const MEncoding::Codec& codec = FindCodec(name);
    const std::vector<std::u16string> lines = RandomLines(tokens, random);
    // Both line ends must read back as the same lines, since the reader drops carriage returns.
    for (bool crlf : {false, true}) {
        // A 7-byte writer forces many writes, some of them ending inside a multi-byte character.
        MemoryWriter writer(7);
        codec.WritePreamble(writer);
        for (const std::u16string& line : lines)
            codec.WriteText(writer, Text(crlf ? line + u"\r\n" : line + u"\n"));
        writer.Close();
        for (int32_t bufferSize : {1, 2, 3, 64, 1024}) {
            // Each reader gets a random chunk of 1 to 9 bytes per source read.
            MemoryReader reader(writer.Written(), bufferSize, 1 + int32_t(random() % 9));
            codec.ReadPreamble(reader);
            EXPECT_TRUE(reader.ReadAllLines(codec) == lines) << name << " buffer " << bufferSize;
        }
    }
}

TEST(RoundTrip, EveryCodec)
{
    // A fixed seed keeps the random lines the same on every run.
    std::mt19937 random(20261213);
    // U+07FF and U+0800 sit on the boundary between two-byte and three-byte UTF-8. The second pair
    // below is U+10FFFF, the highest code point.
    Tokens unicode = Characters(u"abc XYZ 019\t\xE9\xDF\x430\x3A9\x20AC\xFFFC\x7FF\x800");
    unicode.push_back(u"\xD83D\xDE00");
    unicode.push_back(u"\xDBFF\xDFFF");
    CheckRoundTrip("utf8", unicode, random);
    // UTF-16 carries any unit, unpaired surrogates and U+FEFF included.
    Tokens wide = unicode;
    for (const char16_t* unit : {u"\xDC00", u"\xD800", u"\xFEFF"})
        wide.push_back(unit);
    CheckRoundTrip("utf16", wide, random);
    // Plain 8-bit reads bytes back widened, so the characters that survive
    // are ASCII and the units 0xFF80 + byte.
    std::u16string widened;
    // Zero and the line feed end lines and the carriage return vanishes from them, so all three
    // are left out.
    for (int byte = 1; byte < 256; ++byte)
        if (byte != 10 && byte != 13)
            widened.push_back(MString::Widen(char(byte)));
    CheckRoundTrip("", Characters(widened), random);
    // Each code page is tried with the characters of its decode table except 0xFFFD, plus a few
    // ASCII ones. page.names[0] is a name that FindCodec accepts.
    for (const MEncoding::CodePage& page : MEncoding::kCodePages) {
        std::u16string alphabet = u"Az09 .";
        for (char16_t unit : page.decode)
            if (unit != 0xFFFD)
                alphabet.push_back(unit);
        CheckRoundTrip(page.names[0], Characters(alphabet), random);
    }
}

} // namespace
