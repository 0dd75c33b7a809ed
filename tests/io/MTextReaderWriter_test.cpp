// Text writer and reader over real streams: how they use the stream below,
// byte-order marks, and round trips in every encoding.
#include "core/MCodePages.h"
#include "io/MMemoryStream.h"
#include "io/MTextReaderWriter.h"
#include "tests/core/TextUnits.h"
#include "tests/io/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MEncoding::TextReader;
using MEncoding::TextWriter;

namespace {

std::vector<std::u16string> ReadAll(TextReader& reader)
{
    std::vector<std::u16string> lines;
    MString line;
    while (reader.ReadLine(line))
        lines.push_back(Units(line));
    return lines;
}

// A stream whose writes fail while asked to.
class FailingStream : public RecordingStream {
public:
    void Write(const void* bytes, int32_t count) override
    {
        if (failing)
            MThrow("Error writing to file \"{0}\". Probably disk full.", MException::kStreamData);
        RecordingStream::Write(bytes, count);
    }
    bool failing = false;
};

// --- Writer -----------------------------------------------------------------

TEST(TextWriter, OpenedAndClosedWithoutText)
{
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", ""},
        {"UTF-16", "\xFF\xFE"},
        {"", ""},
        {"windows-1252", ""},
    };
    for (const Case& c : cases) {
        RecordingStream stream;
        TextWriter writer(&stream, c.encoding);
        writer.Close();
        EXPECT_EQ(stream.output, c.bytes) << c.encoding;
        // The byte-order mark goes straight to the stream, in one write.
        EXPECT_EQ(stream.writeCounts.size(), c.bytes.empty() ? 0u : 1u) << c.encoding;
    }
}

TEST(TextWriter, WritesWholeBuffersThenTheRestAtClose)
{
    RecordingStream stream;
    TextWriter writer(&stream, "utf-8");
    for (int i = 0; i < 30; ++i)
        writer.WriteLine(Text(std::u16string(99, char16_t(u'a' + i % 26))));
    EXPECT_EQ(stream.writeCounts, (std::vector<int32_t>{1024, 1024}));
    writer.Close();
    EXPECT_EQ(stream.writeCounts, (std::vector<int32_t>{1024, 1024, 952}));
    EXPECT_EQ(stream.output.size(), 3000u);
    EXPECT_EQ(stream.output.substr(0, 100), std::string(99, 'a') + "\n");
}

TEST(TextWriter, UnknownEncodingWritesNothing)
{
    RecordingStream stream;
    const MException exception = Thrown([&] { TextWriter writer(&stream, "utf-32"); });
    EXPECT_EQ(Text(exception.GetMessage()), "No codec found for encoding utf-32.");
    EXPECT_TRUE(stream.writeCounts.empty());
}

TEST(TextWriter, FailedWriteKeepsPendingBytesForALaterClose)
{
    FailingStream stream;
    TextWriter writer(&stream, "utf-8");
    writer.WriteText("pending");
    stream.failing = true;
    Thrown([&] { writer.Close(); });
    EXPECT_EQ(writer.GetPendingCount(), 7);
    stream.failing = false;
    writer.Close();
    EXPECT_EQ(stream.output, "pending");
}

TEST(TextWriter, DestructorWritesWhatIsPending)
{
    RecordingStream stream;
    {
        TextWriter writer(&stream, "utf-8");
        writer.WriteText("left over");
    }
    EXPECT_EQ(stream.output, "left over");
    // A failing stream cannot make the destructor throw.
    FailingStream failing;
    {
        TextWriter writer(&failing, "utf-8");
        writer.WriteText("lost");
        failing.failing = true;
    }
    EXPECT_TRUE(failing.output.empty());
}

TEST(TextWriter, ClosedWriterRefuses)
{
    RecordingStream stream;
    TextWriter writer(&stream, "utf-8");
    writer.Close();
    EXPECT_EQ(Thrown([&] { writer.WriteText("x"); }).GetCode(), MException::kStreamNotInitialized);
}

TEST(TextWriter, ReopeningWritesThePendingBytesToTheFirstStream)
{
    RecordingStream first, second;
    TextWriter writer(&first, "utf-8");
    writer.WriteText("one");
    writer.Open(&second, "utf-16");
    writer.WriteText("2");
    writer.Close();
    EXPECT_EQ(first.output, "one");
    EXPECT_EQ(second.output, std::string("\xFF\xFE" "2\0", 4));
}

// --- Reader -----------------------------------------------------------------

TEST(TextReader, OneByteBufferConsumesOnlyTheLinesAskedFor)
{
    RecordingStream stream("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody");
    TextReader reader(&stream, "utf-8", 1);
    MString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "HTTP/1.0 200 OK");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "Content-Length: 4");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(stream.readPosition, stream.input.size() - 4);
    reader.Close();
    char body[8] = {};
    EXPECT_EQ(stream.Read(body, 8), 4);
    EXPECT_EQ(std::string(body), "body");
}

TEST(TextReader, LastLineWithoutLineFeed)
{
    RecordingStream stream("first\nlast");
    TextReader reader(&stream, "utf-8", 1024);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::u16string>{u"first", u"last"}));
    MString line("x");
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(TextReader, ByteOrderMark)
{
    struct Case {
        std::string bytes;
        const char* message; // null: opens
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0\n\0", 6), nullptr},
        {std::string("\xFE\xFF\0A", 4), "Invalid UTF8 header."},
        {std::string("\xFF", 1), "Could not read required data from stream."},
        {"", "Could not read required data from stream."},
    };
    for (const Case& c : cases) {
        RecordingStream stream(c.bytes);
        if (!c.message) {
            TextReader reader(&stream, "utf-16", 1024);
            EXPECT_EQ(ReadAll(reader), std::vector<std::u16string>{u"A"});
            continue;
        }
        const MException exception = Thrown([&] { TextReader reader(&stream, "utf-16", 1024); });
        EXPECT_EQ(Text(exception.GetMessage()), c.message);
    }
}

TEST(TextReader, OddLastByteOfUTF16IsNotACharacter)
{
    // The buffer holds stale bytes from the previous fill: the odd last byte
    // must not be paired with one of them.
    RecordingStream stream(std::string("\xFF\xFE" "a\0b\0c\0\n\0d\0e", 13));
    TextReader reader(&stream, "utf-16", 6);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::u16string>{u"abc", u"d"}));
}

TEST(TextReader, CodecChangedBetweenLines)
{
    RecordingStream stream("<?xml encoding=\"windows-1252\"?>\n\x80\xE9\n");
    TextReader reader(&stream, "utf-8", 1024);
    MString line;
    ASSERT_TRUE(reader.ReadLine(line));
    reader.SetCodec(MEncoding::FindCodec("windows-1252"));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Units(line), u"\x20AC\xE9");
}

// A line read in pieces is read to its end with the codec it began with:
// the codec an XML declaration names serves from the next line, however
// long the declaration's line.
TEST(TextReader, ACodecChangedInsideALineServesFromTheNextLine)
{
    RecordingStream stream("<?xml encoding=\"windows-1252\"?>\xC3\xA9\n\x80\xE9\n");
    TextReader reader(&stream, "utf-8", 1024);
    MString piece;
    bool cut = false;
    ASSERT_TRUE(reader.ReadLinePiece(piece, 30, cut));
    ASSERT_TRUE(cut);
    reader.SetCodec(MEncoding::FindCodec("windows-1252"));
    std::u16string rest;
    do {
        ASSERT_TRUE(reader.ReadLinePiece(piece, 30, cut));
        rest += Units(piece);
    } while (cut);
    EXPECT_EQ(rest, u"\u00E9");
    ASSERT_TRUE(reader.ReadLinePiece(piece, 30, cut));
    EXPECT_EQ(Units(piece), u"\x20AC\xE9");
}

TEST(TextReader, ClosedReaderReadsNothing)
{
    RecordingStream stream("line\n");
    TextReader reader(&stream, "utf-8", 16);
    reader.Close();
    MString line;
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(stream.readCounts.empty());
}

// A long line comes in pieces that join to it: a piece ends once it holds
// the units asked for, never inside a character of several bytes or
// between the two units of a pair, and tells that the line goes on; a line
// that ends just after a piece leaves an empty piece that does not.
TEST(TextReader, ALineComesInPiecesThatNeverCutACharacter)
{
    const std::string line = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5xyz";
    const std::u16string units = u"ab\u00E9\u20AC\U0001F3B5xyz";
    for (int32_t maximum = 1; maximum <= 10; ++maximum) {
        SCOPED_TRACE(maximum);
        RecordingStream stream(line + "\n" + line.substr(0, 2) + "\n");
        TextReader reader(&stream, "utf-8", 3);
        std::u16string joined;
        MString piece;
        bool cut = true;
        while (cut) {
            ASSERT_TRUE(reader.ReadLinePiece(piece, maximum, cut));
            const std::u16string got = Units(piece);
            joined += got;
            if (cut) {
                EXPECT_GE(int32_t(got.size()), maximum);
                EXPECT_FALSE(got.back() >= 0xD800 && got.back() <= 0xDBFF);
            }
        }
        EXPECT_EQ(joined, units);
        std::u16string second;
        do {
            ASSERT_TRUE(reader.ReadLinePiece(piece, maximum, cut));
            second += Units(piece);
        } while (cut);
        EXPECT_EQ(second, u"ab");
        EXPECT_FALSE(reader.ReadLinePiece(piece, maximum, cut));
    }
}

// The byte limit hands on every byte up to it, and none after: a text of as
// many bytes as the limit reads whole, one byte more seems to end at the
// limit and is over it.
TEST(TextReader, TheByteLimitHandsOnNoByteAfterIt)
{
    const std::string text = "0123456789abcdef";
    for (const int64_t limit : {int64_t(16), int64_t(15), int64_t(1)}) {
        SCOPED_TRACE(limit);
        RecordingStream stream(text);
        TextReader reader(&stream, "utf-8", 4);
        reader.SetByteLimit(limit);
        MString line;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(Text(line), text.substr(0, size_t(limit)));
        EXPECT_EQ(reader.IsOverLimit(), limit < int64_t(text.size()));
        EXPECT_FALSE(reader.ReadLine(line));
    }
}

// --- Round trips ------------------------------------------------------------

TEST(TextReaderWriter, RoundTripInEveryEncodingThroughAMemoryStream)
{
    struct Encoding {
        const char* name;
        std::u16string characters; // beyond ASCII
        bool unicode = false;
    };
    std::vector<Encoding> encodings = {
        {"utf-8", u"\xE9\x430\x20AC\xFFFC", true},
        {"utf-16", u"\xE9\x430\x20AC\xFEFF\xDC00", true},
        {"", u"\xFFE9\xFF80"},
    };
    for (const MEncoding::CodePage& page : MEncoding::kCodePages) {
        std::u16string characters;
        for (char16_t unit : page.decode)
            if (unit != 0xFFFD)
                characters.push_back(unit);
        encodings.push_back({page.names[0], characters});
    }
    for (const Encoding& encoding : encodings) {
        // Lines long enough to cross the writer's 1024-byte buffer and every
        // reader buffer below, ended by LF and CR LF; empty lines among them.
        std::vector<std::u16string> lines;
        for (int i = 0; i < 24; ++i) {
            std::u16string line;
            for (int k = 0; k < 37 * i; ++k)
                line.push_back(k % 5 == 4 ? encoding.characters[std::size_t(k) % encoding.characters.size()]
                                          : char16_t(u'a' + (i + k) % 26));
            lines.push_back(line);
        }
        if (encoding.unicode)
            lines.push_back(u"\xD83D\xDE00 \xDBFF\xDFFF");
        MMemoryStream stream;
        TextWriter writer(&stream, encoding.name);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i % 2)
                writer.WriteLine(Text(lines[i]));
            else
                writer.WriteText(Text(lines[i] + u"\r\n"));
        }
        writer.Close();
        for (int32_t bufferSize : {1, 2, 5, 1024}) {
            stream.Seek(0, MStream::kFromStart);
            TextReader reader(&stream, encoding.name, bufferSize);
            EXPECT_TRUE(ReadAll(reader) == lines) << encoding.name << " buffer " << bufferSize;
        }
    }
}

} // namespace
