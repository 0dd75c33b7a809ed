/*
 * Tests the hex stream wrapper, which turns each byte written into two upper-case hex digits on a
 * target stream and turns digit pairs read from the target back into bytes. Positions and sizes
 * are given in bytes, half the target's character count, and a seek moves the target by twice the
 * offset. The tests also cover how target calls are split into chunks, input in either case, a
 * dropped odd last digit and the failure on a non-digit.
 */
#include "io/MHexaStream.h"

#include "io/MMemoryStream.h"

#include "StreamTestSupport.h"

namespace {

// Bytes and their text, one table for both directions.
struct HexCase {
    std::string bytes;
    std::string text;
};
// Each case is written and then read back, so one table checks both directions; byte strings
// holding zeros are built with an explicit length.
const HexCase kHexCases[] = {
    {"", ""},
    {std::string("\xFF\x00", 2), "FF00"},
    {"\x01\xAB", "01AB"},
    {std::string("\x00\x0F\xF0\x7F\x80\x10", 6), "000FF07F8010"},
    {"Kestrune", "4B65737472756E65"},
};

TEST(MHexaStreamTest, WritesUpperCaseDigitsHighNibbleFirst)
{
    for (const HexCase& c : kHexCases) {
        MMemoryStream target;
        MHexaStream hexa(target);
        hexa.Write(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(Contents(target), c.text);

        // Only the target is rewound; the hex stream then reads from the target's position.
        target.Seek(0, MStream::kFromStart);
        // The buffer is four bytes longer than the data, so Read must return the real byte count,
        // not the requested one; '#' marks bytes it did not touch.
        std::string back(c.bytes.size() + 4, '#');
        EXPECT_EQ(hexa.Read(back.data(), int32_t(back.size())), int32_t(c.bytes.size()));
        EXPECT_EQ(back.substr(0, c.bytes.size()), c.bytes);
    }
}

TEST(MHexaStreamTest, EveryByteValueMatchesPrintf)
{
    std::string bytes;
    std::string text;
    // Builds all 256 byte values and uses snprintf with "%02X" as the reference text for them.
    for (int value = 0; value < 256; ++value) {
        bytes += char(value);
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", value);
        text += digits;
    }
    MMemoryStream target;
    MHexaStream hexa(target);
    hexa.Write(bytes.data(), 256);
    EXPECT_EQ(Contents(target), text);
}

TEST(MHexaStreamTest, WritesAndReadsInChunksOf128Bytes)
{
    std::string bytes(200, '\x5A');
    RecordingStream target;
    MHexaStream hexa(target);
    // The 200 bytes become 400 characters, written as a 256-character chunk (128 bytes) and a
    // 144-character chunk; the zero and negative counts write nothing at all.
    hexa.Write(bytes.data(), 200);
    hexa.Write(bytes.data(), 0);
    hexa.Write(bytes.data(), -4);
    EXPECT_EQ(target.writeCounts, (std::vector<int32_t>{256, 144}));

    RecordingStream source(target.output);
    MHexaStream reader(source);
    std::string back(300, '#');
    // Asks for 300 bytes and gets the 200 present; the source was asked twice for 256 characters,
    // and the second call returned only 144.
    EXPECT_EQ(reader.Read(back.data(), 300), 200);
    EXPECT_EQ(back.substr(0, 200), bytes);
    // The second chunk came short, so no third request was made.
    EXPECT_EQ(source.readCounts, (std::vector<int32_t>{256, 256}));
    EXPECT_EQ(reader.Read(back.data(), 0), 0);
}

TEST(MHexaStreamTest, ReadAcceptsBothCasesAndDropsAnOddLastCharacter)
{
    // "01aB7" gives the pairs 01 and aB; the lone 7 left at the end is dropped, so Read returns 2.
    RecordingStream source("01aB7");
    MHexaStream hexa(source);
    unsigned char bytes[8] = {};
    EXPECT_EQ(hexa.Read(bytes, 8), 2);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xAB);
}

TEST(MHexaStreamTest, NonDigitFailsAfterTheEarlierPairs)
{
    struct Case {
        std::string text;
        std::string stored;
    };
    // Each text has a bad character after zero or more good pairs; stored holds the bytes that
    // must already be decoded when the error is thrown.
    const Case cases[] = {
        {"0Ag1", "\x0A"},
        {"zz", ""},
        {"12 4", "\x12"},
        {"12\xC3\xA9", "\x12"},
    };
    for (const Case& c : cases) {
        RecordingStream source(c.text);
        MHexaStream hexa(source);
        std::string bytes(8, '#');
        MException e = Thrown([&] { hexa.Read(bytes.data(), 8); });
        EXPECT_EQ(Text(e.GetMessage()), "Invalid character to be converted to a number.");
        EXPECT_EQ(e.GetCode(), MException::kGeneral);
        EXPECT_EQ(bytes.substr(0, c.stored.size()), c.stored);
        // A read position equal to the text length shows the whole text was taken from the source
        // before the failure.
        EXPECT_EQ(source.readPosition, c.text.size());
    }
}

TEST(MHexaStreamTest, PositionsAndSizesAreHalfTheTarget)
{
    MMemoryStream target;
    MHexaStream hexa(target);
    // The three bytes are six characters on the target, yet the hex stream reports position and
    // size 3 and is at its end.
    hexa.Write("abc", 3);
    EXPECT_EQ(hexa.GetPosition(), 3);
    EXPECT_EQ(hexa.GetSize(), 3);
    EXPECT_TRUE(hexa.IsEOF());
    EXPECT_TRUE(hexa.IsValid());

    // Byte position 1 is character 2 on the target, so the next pair read decodes to 'b'.
    hexa.Seek(1, MStream::kFromStart);
    EXPECT_EQ(target.GetPosition(), 2);
    char byte = 0;
    EXPECT_EQ(hexa.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'b');
    // From a 3-byte end, an offset of -1 lands on byte position 2.
    hexa.Seek(-1, MStream::kFromEnd);
    EXPECT_EQ(hexa.GetPosition(), 2);
    // Origin 9 is none of the seek origins, so Seek throws an invalid argument error.
    EXPECT_EQ(Thrown([&] { hexa.Seek(0, 9); }).GetCode(), MException::kInvalidArgument);
    EXPECT_EQ(Thrown([&] { hexa.Truncate(); }).GetCode(), MException::kNotImplemented);
    EXPECT_EQ(Thrown([&] { hexa.GetSubStream(); }).GetCode(), MException::kNotImplemented);
    EXPECT_EQ(hexa.GetTarget(), &target);
}

TEST(MHexaStreamTest, LineOperationsGoThroughTheConversion)
{
    MMemoryStream target;
    MHexaStream hexa(target);
    // WriteLine goes through the conversion, so the newline is hex-encoded as 0A, and ReadLineText
    // decodes it back before splitting lines.
    hexa.WriteLine("ok");
    EXPECT_EQ(Contents(target), "6F6B0A");
    target.Seek(0, MStream::kFromStart);
    EXPECT_EQ(Text(MStream::ReadLineText(hexa)), "ok");
}

} // namespace
