/*
 * Tests the default behaviour of the MStream base class. A service a subclass leaves out throws a
 * not-implemented exception that names the service. The helpers built on Read and Write (fill,
 * lines, hex, copy, seek, length-prefixed strings) are driven through RecordingStream, whose
 * readCounts and writeCounts show how each helper splits its work into calls. Each test runs a
 * table of cases, each against a fresh stream. PositionedStream adds a position and a size so that
 * the default Seek can run.
 */
#include "io/MStream.h"

#include "StreamTestSupport.h"

#include <cstdio>

namespace {

// Nothing overridden: every default shows.
class BareStream : public MStream {};

// A readable stream that knows its position and size, for the default Seek.
class PositionedStream : public RecordingStream {
public:
    using RecordingStream::RecordingStream;
    // The read cursor serves as the position, so each read the default Seek makes advances it;
    // tests place the start by setting readPosition directly.
    int64_t GetPosition() override { return int64_t(readPosition); }
    int64_t GetSize() override { return int64_t(input.size()); }
};

// Builds the expected message for a missing service, e.g. "flush stream" gives: Service "flush
// stream" is not implemented.
std::string NotImplemented(const char* service)
{
    return std::string("Service \"") + service + "\" is not implemented.";
}

TEST(MStreamTest, MissingServicesThrowCodeOneNamingTheService)
{
    struct Case {
        const char* service;
        void (*call)(MStream&);
    };
    // Each entry pairs the service name expected in the message with a call that reaches it. Seek
    // and the derived writers and readers report the primitive they fail in, which shows which
    // primitive each one calls first.
    const Case cases[] = {
        {"return substream", [](MStream& s) { s.GetSubStream(); }},
        {"write to stream", [](MStream& s) { s.Write("x", 1); }},
        {"read from stream", [](MStream& s) { char b; s.Read(&b, 1); }},
        {"get stream position", [](MStream& s) { s.GetPosition(); }},
        {"flush stream", [](MStream& s) { s.Flush(); }},
        {"end of stream test", [](MStream& s) { s.IsEOF(); }},
        {"truncate stream", [](MStream& s) { s.Truncate(); }},
        {"stream size detection", [](MStream& s) { s.GetSize(); }},
        // The forward seek needs the position first.
        {"get stream position", [](MStream& s) { s.Seek(0, MStream::kFromStart); }},
        {"stream size detection", [](MStream& s) { s.Seek(0, MStream::kFromEnd); }},
        // WriteFill and WriteString go through Write, ReadLine through Read.
        {"write to stream", [](MStream& s) { s.WriteFill(1); }},
        {"write to stream", [](MStream& s) { s.WriteLine(MString()); }},
        {"read from stream", [](MStream& s) { char b[4]; s.ReadLine(b, 4); }},
    };
    // A fresh BareStream per case, so no case depends on an earlier one having thrown.
    for (const Case& c : cases) {
        BareStream stream;
        MException e = Thrown([&] { c.call(stream); });
        EXPECT_EQ(Text(e.GetMessage()), NotImplemented(c.service));
        EXPECT_EQ(e.GetCode(), MException::kNotImplemented) << c.service;
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
    BareStream stream;
    // IsValid is the one default shown here that answers instead of throwing.
    EXPECT_TRUE(stream.IsValid());
}

TEST(MStreamTest, WriteFillWritesZerosInBlocksOf1024)
{
    struct Case {
        int32_t count;
        std::vector<int32_t> writes;
    };
    // A negative count writes nothing, like zero; 2500 splits into 1024 + 1024 + 452.
    const Case cases[] = {
        {-3, {}}, {0, {}}, {1, {1}}, {1024, {1024}}, {1025, {1024, 1}}, {2500, {1024, 1024, 452}},
    };
    for (const Case& c : cases) {
        RecordingStream stream;
        stream.WriteFill(c.count);
        EXPECT_EQ(stream.writeCounts, c.writes) << c.count;
        // std::max clamps the -3 case to an empty expected output.
        EXPECT_EQ(stream.output, std::string(size_t(std::max(c.count, 0)), '\0'));
    }
}

TEST(MStreamTest, DefaultReadLineSplitsLinesAndReportsStatus)
{
    // Each case gives the input, the buffer size and the expected (line, status) pairs. In these
    // cases 0 ends a line at LF or NUL, 1 means the buffer filled, and 2 means no data was left.
    // CR bytes are dropped, so "x\ry\r" gives "xy". With size 4, "abc" fills the 3 usable bytes
    // with status 1, and the LF then comes as an empty line with status 0.
    const LineCase cases[] = {
        {"ab\r\ncd", 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
        {"abc", 1, {{"", 1}, {"", 1}}},
        {"abc\n", 2, {{"a", 1}, {"b", 1}, {"c", 1}, {"", 0}, {"", 2}}},
        // A line of exactly size - 1 bytes: the line feed comes as an empty line.
        {"abc\ndef", 4, {{"abc", 1}, {"", 0}, {"def", 1}, {"", 2}}},
        {"\r", 256, {{"", 2}}},
        {"x\ry\r", 256, {{"xy", 0}, {"", 2}}},
        {std::string("a\0b\n", 4), 256, {{"a", 0}, {"b", 0}, {"", 2}}},
        {"\n\n", 256, {{"", 0}, {"", 0}, {"", 2}}},
        {"", 256, {{"", 2}, {"", 2}}},
    };
    for (const LineCase& c : cases) {
        RecordingStream stream(c.input);
        ExpectLines(stream, c);
    }
    // One byte a Read.
    RecordingStream stream("ab\n");
    char buffer[8];
    stream.ReadLine(buffer, 8);
    // The default ReadLine asks for one byte per Read, three calls for "ab\n", so it never takes
    // bytes past the line from the stream.
    EXPECT_EQ(stream.readCounts, (std::vector<int32_t>{1, 1, 1}));
}

TEST(MStreamTest, WriteStringIsOneWriteOfUTF8)
{
    struct Case {
        MString text;
        bool line;
        std::string bytes;
        std::vector<int32_t> writes;
    };
    // The UTF-8 text goes out in one Write and the line feed in a second. For example, U+00E9
    // gives {2, 1}, and U+1F600 plus "x" is 4 + 1 = 5 bytes in one call. An empty WriteString
    // makes no call at all.
    const Case cases[] = {
        {MString(u"\u00e9"), true, "\xC3\xA9\n", {2, 1}},
        {MString(u"\U0001F600x"), false, "\xF0\x9F\x98\x80x", {5}},
        {MString("plain"), false, "plain", {5}},
        {MString(), false, "", {}},
        {MString(), true, "\n", {1}},
    };
    for (const Case& c : cases) {
        RecordingStream stream;
        if (c.line)
            stream.WriteLine(c.text);
        else
            stream.WriteString(c.text);
        EXPECT_EQ(stream.output, c.bytes);
        EXPECT_EQ(stream.writeCounts, c.writes);
    }
}

TEST(MStreamTest, ReadLineTextReadsBytesAsEightBitText)
{
    // U+00E9 written as UTF-8 comes back as its two bytes, widened.
    RecordingStream written;
    written.WriteLine(MString(u"\u00e9"));
    RecordingStream stream(written.output);
    // ReadLineText widens each byte to one unit instead of decoding UTF-8, so the two bytes of
    // U+00E9 come back as two units.
    MString line = MStream::ReadLineText(stream);
    ASSERT_EQ(line.GetLength(), 2);
    EXPECT_EQ(line[0], MString::Widen('\xC3'));
    EXPECT_EQ(line[1], MString::Widen('\xA9'));

    // A 300-byte line checks that a long line still comes back whole.
    const std::string longLine(300, 'x');
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"last", {"last"}},
        {"\nnext\n", {"", "next"}},
        {longLine + "\nz", {longLine, "z"}},
    };
    for (const Case& c : cases) {
        RecordingStream source(c.input);
        for (const std::string& expected : c.lines)
            EXPECT_EQ(Text(MStream::ReadLineText(source)), expected);
        // Once the expected lines are used up, one more call throws kStreamData. This holds for
        // empty input too, and the trailing LF of "\nnext\n" yields no extra empty line.
        MException e = Thrown([&] { MStream::ReadLineText(source); });
        EXPECT_EQ(Text(e.GetMessage()), "Could not load a line from stream.");
        EXPECT_EQ(e.GetCode(), MException::kStreamData);
    }
}

TEST(MStreamTest, DefaultSeekMovesForwardByReading)
{
    struct Case {
        int64_t start;
        int64_t offset;
        int32_t origin;
        int64_t position;             // expected position, when no failure
        std::vector<int32_t> reads;   // reads made by the seek
        int32_t code = -1;            // expected failure code
        const char* message = nullptr;
    };
    const std::string backward = NotImplemented("backward seek in a stream");
    // Forward moves read and discard in chunks of at most 1024. From the end with -2 on 3000
    // bytes, the target 2998 takes 1024 + 1024 + 950. The counts are sizes asked for: with
    // INT64_MAX the third read asks 1024 though only 952 remain, and the seek stops at 3000.
    // Backward targets throw code 1 and unknown origins code 2, both before any read.
    const Case cases[] = {
        {3, 0, MStream::kFromCurrent, 3, {}},
        {3, 4, MStream::kFromCurrent, 7, {4}},
        {2, 5, MStream::kFromStart, 5, {3}},
        {0, -2, MStream::kFromEnd, 2998, {1024, 1024, 950}},
        {0, 2500, MStream::kFromCurrent, 2500, {1024, 1024, 452}},
        {2990, 100, MStream::kFromCurrent, 3000, {100}},   // stops at the end
        {0, INT64_MAX, MStream::kFromEnd, 3000, {1024, 1024, 1024}},
        {3, -1, MStream::kFromCurrent, 0, {}, 1, backward.c_str()},
        {5, 2, MStream::kFromStart, 0, {}, 1, backward.c_str()},
        {5, INT64_MIN, MStream::kFromEnd, 0, {}, 1, backward.c_str()},
        {3, 1, 7, 0, {}, 2, "Invalid seek origin."},
        {3, 1, -1, 0, {}, 2, "Invalid seek origin."},
    };
    for (const Case& c : cases) {
        PositionedStream stream(std::string(3000, 'q'));
        stream.readPosition = size_t(c.start);
        if (c.message) {
            MException e = Thrown([&] { stream.Seek(c.offset, c.origin); });
            EXPECT_EQ(Text(e.GetMessage()), c.message);
            EXPECT_EQ(e.GetCode(), c.code);
            // A failed seek leaves the position where it was.
            EXPECT_EQ(stream.GetPosition(), c.start);
        } else {
            stream.Seek(c.offset, c.origin);
            EXPECT_EQ(stream.GetPosition(), c.position) << c.offset << " " << c.origin;
        }
        EXPECT_EQ(stream.readCounts, c.reads) << c.offset << " " << c.origin;
    }
}

TEST(MStreamTest, WriteHexWritesOneBytePerPair)
{
    struct Case {
        MString text;
        std::string bytes;
        bool fails;
    };
    // Digits pair in either case, and a trailing odd digit is ignored ("abc" writes only 0xAB). A
    // character that is not a hex digit throws, but pairs before it are already written, as "0Ag1"
    // leaves 0x0A.
    const Case cases[] = {
        {"0a1B", "\x0A\x1B", false},
        {"abc", "\xAB", false},
        {"FF00", std::string("\xFF\x00", 2), false},
        {"", "", false},
        {"5", "", false},
        {"xy", "", true},
        {"0Ag1", "\x0A", true},
        {MString(u"\u00e90"), "", true},
    };
    for (const Case& c : cases) {
        RecordingStream stream;
        if (c.fails) {
            MException e = Thrown([&] { MStream::WriteHex(stream, c.text); });
            EXPECT_EQ(Text(e.GetMessage()), "Invalid character to be converted to a number.");
            EXPECT_EQ(e.GetCode(), MException::kGeneral);
        } else {
            MStream::WriteHex(stream, c.text);
        }
        EXPECT_EQ(stream.output, c.bytes) << Text(c.text);
        // Every byte is its own one-byte Write.
        EXPECT_EQ(stream.writeCounts, std::vector<int32_t>(c.bytes.size(), 1));
    }
}

TEST(MStreamTest, ReadAllAsHexMatchesPrintf)
{
    std::string bytes;
    std::string expected;
    // Builds 300 varied bytes and their two-digit uppercase hex with snprintf as the reference.
    for (int i = 0; i < 300; ++i) {
        bytes += char(i * 37 + 11);
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", unsigned(char(i * 37 + 11)) & 0xFF);
        expected += digits;
    }
    RecordingStream stream(bytes);
    EXPECT_EQ(Text(MStream::ReadAllAsHex(stream, false)), expected);
    // Reads ask for 128 bytes each: 300 bytes take 128, 128 and 44, and a fourth call finds the
    // end.
    EXPECT_EQ(stream.readCounts, (std::vector<int32_t>{128, 128, 128, 128}));
    // A second call on the drained stream gives an empty string.
    EXPECT_EQ(Text(MStream::ReadAllAsHex(stream, false)), "");
}

TEST(MStreamTest, CopyMovesEverythingIn4096ByteChunks)
{
    struct Case {
        size_t size;
        std::vector<int32_t> reads;
        std::vector<int32_t> writes;
    };
    // Copy stops after the first read that returns fewer than 4096 bytes. So 4096 bytes need a
    // second, empty read, and 5000 bytes take two reads and write 4096 + 904.
    const Case cases[] = {
        {0, {4096}, {}},
        {10, {4096}, {10}},
        {4096, {4096, 4096}, {4096}},
        {5000, {4096, 4096}, {4096, 904}},
        {8192, {4096, 4096, 4096}, {4096, 4096}},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (size_t i = 0; i < c.size; ++i)
            bytes += char(i * 7);
        RecordingStream source(bytes);
        RecordingStream target;
        MStream::Copy(source, target);
        EXPECT_EQ(target.output, bytes);
        EXPECT_EQ(source.readCounts, c.reads) << c.size;
        EXPECT_EQ(target.writeCounts, c.writes) << c.size;
    }
}

TEST(MStreamTest, ThrowReadFailureIsCode256)
{
    MException e = Thrown([] { MStream::ThrowReadFailure(); });
    EXPECT_EQ(Text(e.GetMessage()), "Could not read required data from stream.");
    EXPECT_EQ(e.GetCode(), MException::kStreamData);
    EXPECT_TRUE(e.GetContext().IsEmpty());
}

TEST(MStreamTest, WriteWithLength16WritesLittleEndianLengthThenUTF8)
{
    MString longText;
    longText.AppendRepeated(u'a', 70000);
    struct Case {
        MString text;
        std::string bytes;
    };
    // The prefix is the UTF-8 byte count in two little-endian bytes; U+00E9 gives 02 00. 70000
    // bytes are capped at 65535 (FF FF), and only that many bytes follow.
    const Case cases[] = {
        {MString(), std::string("\0\0", 2)},
        {"abc", std::string("\x03\x00" "abc", 5)},
        {MString(u"\u00e9"), std::string("\x02\x00\xC3\xA9", 4)},
        {longText, "\xFF\xFF" + std::string(65535, 'a')},
    };
    for (const Case& c : cases) {
        RecordingStream stream;
        c.text.WriteWithLength16(stream);
        EXPECT_EQ(stream.output, c.bytes);
        // The two-byte length is always written first, on its own.
        EXPECT_EQ(stream.writeCounts.front(), 2);
    }
}

} // namespace
