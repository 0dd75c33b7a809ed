/*
 * Tests the memory stream, a growable byte block with a current position: writes overwrite and
 * extend from the position, reads and line reads consume from it, and seeks are clamped into the
 * data. The block is a reference-counted MBuffer shared by copies, assignments and Attach until
 * one of them writes to it or changes its capacity, and the stream that does so first takes its
 * own copy. Borrowed bytes are written in place while a write stays within their count, and a
 * write past them or into read-only bytes moves them into an owned block. Capacity, size,
 * compaction and buffer release are checked too.
 */
#include "io/MMemoryStream.h"

#include "StreamTestSupport.h"

namespace {

void Fill(MMemoryStream& stream, const std::string& bytes)
{
    // Writes at the current position, so a test seeks first when it means to overwrite.
    stream.Write(bytes.data(), int32_t(bytes.size()));
}

TEST(MMemoryStreamTest, WriteOverwritesAndExtendsAtThePosition)
{
    struct Case {
        std::string initial;
        int64_t position;
        std::string written;
        std::string contents;
        int64_t finalPosition;
    };
    // The first case writes "xyz" from position 1 of "ab", overwriting the b and extending past
    // the end to "axyz" with the position at 4.
    const Case cases[] = {
        {"ab", 1, "xyz", "axyz", 4},
        {"abcd", 0, "x", "xbcd", 1},
        {"abcd", 4, "ef", "abcdef", 6},
        {"abcd", 2, "", "abcd", 2},
        {"", 0, "hello", "hello", 5},
    };
    for (const Case& c : cases) {
        MMemoryStream stream;
        Fill(stream, c.initial);
        stream.Seek(c.position, MStream::kFromStart);
        Fill(stream, c.written);
        EXPECT_EQ(Contents(stream), c.contents);
        EXPECT_EQ(stream.GetPosition(), c.finalPosition);
        EXPECT_EQ(stream.GetSize(), int64_t(c.contents.size()));
    }
}

TEST(MMemoryStreamTest, FirstAllocationIsExactLaterGrowthPowersOfTwo)
{
    struct Case {
        std::vector<int32_t> writes;
        int32_t capacity;
    };
    // The first allocation is exactly the size asked for; later growth rounds up to a power of
    // two. For {3, 30, 100}: 3 exactly, then 33 needs 64, then 133 needs 256.
    const Case cases[] = {
        {{10}, 10},
        {{10, 5}, 16},
        {{1, 1}, 2},
        {{1, 1, 1}, 4},
        {{3, 30, 100}, 256},
        {{4096}, 4096},
        {{4096, 1}, 8192},
    };
    for (const Case& c : cases) {
        MMemoryStream stream;
        for (int32_t count : c.writes)
            stream.WriteFill(count);
        EXPECT_EQ(stream.GetCapacity(), c.capacity);
    }
}

TEST(MMemoryStreamTest, SeekClampsToTheData)
{
    struct Case {
        int64_t start;
        int64_t offset;
        int32_t origin;
        int64_t position;
    };
    // Results are clamped to 0..10, the data size: from position 2, -5 from current gives -3 and
    // so 0, and 100 from the end gives 110 and so 10. INT64_MAX and INT64_MIN must clamp the same
    // way without wrapping.
    const Case cases[] = {
        {2, -5, MStream::kFromCurrent, 0},
        {2, 100, MStream::kFromEnd, 10},
        {2, -3, MStream::kFromEnd, 7},
        {2, 4, MStream::kFromStart, 4},
        {2, 50, MStream::kFromStart, 10},
        {2, -1, MStream::kFromStart, 0},
        {2, INT64_MAX, MStream::kFromCurrent, 10},
        {2, INT64_MIN, MStream::kFromEnd, 0},
        // An offset beyond 32 bits is not cut to its low bits.
        {2, (int64_t(1) << 32) + 1, MStream::kFromStart, 10},
    };
    for (const Case& c : cases) {
        MMemoryStream stream;
        stream.WriteFill(10);
        stream.Seek(c.start, MStream::kFromStart);
        stream.Seek(c.offset, c.origin);
        EXPECT_EQ(stream.GetPosition(), c.position) << c.offset << " " << c.origin;
        // EOF holds exactly when the position is at the end of the data.
        EXPECT_EQ(stream.IsEOF(), c.position == 10);
    }
    MMemoryStream stream;
    stream.WriteFill(10);
    stream.Seek(4, MStream::kFromStart);
    // Origin 3 is rejected with an invalid argument error, and the position stays at 4.
    MException e = Thrown([&] { stream.Seek(0, 3); });
    EXPECT_EQ(Text(e.GetMessage()), "Invalid seek origin.");
    EXPECT_EQ(e.GetCode(), MException::kInvalidArgument);
    EXPECT_EQ(stream.GetPosition(), 4);
}

TEST(MMemoryStreamTest, ReadDeliversWhatRemains)
{
    MMemoryStream stream;
    Fill(stream, "abcdef");
    stream.Seek(2, MStream::kFromStart);
    char buffer[16] = {};
    // From position 2, three bytes give "cde"; a larger request then gets only the one byte "f"
    // left, and later reads return 0.
    EXPECT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(stream.Read(buffer, 16), 1);
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_EQ(stream.Read(buffer, 16), 0);
    EXPECT_EQ(stream.Read(buffer, 0), 0);
    EXPECT_EQ(stream.GetPosition(), 6);
}

TEST(MMemoryStreamTest, NegativeCountsAreRejected)
{
    struct Case {
        void (*call)(MMemoryStream&);
        const char* message;
    };
    // Each call passes a negative count and must throw without changing the contents or the
    // position; these captureless lambdas convert to the plain function pointer in Case.
    const Case cases[] = {
        {[](MMemoryStream& s) { s.Write("x", -1); }, "Trying to write a block of negative size."},
        {[](MMemoryStream& s) { char b; s.Read(&b, -1); }, "Trying to read a block of negative size."},
        {[](MMemoryStream& s) { char b; s.ReadLine(&b, -1); }, "Trying to read a string of negative size."},
    };
    for (const Case& c : cases) {
        MMemoryStream stream;
        Fill(stream, "abc");
        stream.Seek(1, MStream::kFromStart);
        MException e = Thrown([&] { c.call(stream); });
        EXPECT_EQ(Text(e.GetMessage()), c.message);
        EXPECT_EQ(e.GetCode(), MException::kGeneral);
        EXPECT_EQ(Contents(stream), "abc");
        EXPECT_EQ(stream.GetPosition(), 1);
    }
}

TEST(MMemoryStreamTest, ReadLineScansTheBlock)
{
    // Each case gives the input, the block size passed to each ReadLine, and the text and status
    // each successive read must return.
    const LineCase cases[] = {
        {"ab\r\ncd", 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
        {"abcdef\n", 3, {{"ab", 1}, {"cd", 1}, {"ef", 1}, {"", 0}, {"", 2}}},
        {"abc", 1, {{"", 1}, {"", 1}}},
        // Zero bytes are kept; a lone carriage return is an empty last line.
        {std::string("a\0b\n", 4), 256, {{std::string("a\0b", 3), 0}, {"", 2}}},
        {"\r", 256, {{"", 0}, {"", 2}}},
        {"", 256, {{"", 2}}},
    };
    for (const LineCase& c : cases) {
        MMemoryStream stream;
        Fill(stream, c.input);
        stream.Seek(0, MStream::kFromStart);
        ExpectLines(stream, c);
        // A run ending in kLineNone must leave the position at the end of the data; any other last
        // status leaves it back at 0.
        if (c.lines.back().status == MStream::kLineNone)
            EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        else
            EXPECT_EQ(stream.GetPosition(), 0);
    }
    MMemoryStream stream;
    Fill(stream, "ab");
    stream.Seek(0, MStream::kFromStart);
    char untouched = '#';
    // A zero-size block reads nothing, leaves its byte untouched and keeps the position.
    EXPECT_EQ(stream.ReadLine(&untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(MMemoryStreamTest, TruncateCutsAtThePositionAndStaysWritable)
{
    MMemoryStream stream;
    Fill(stream, "abcdefgh");
    stream.Seek(3, MStream::kFromStart);
    // Truncate cuts the data at position 3, so the stream is at its end and later writes append.
    stream.Truncate();
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_TRUE(stream.IsEOF());
    Fill(stream, "XY");
    EXPECT_EQ(Contents(stream), "abcXY");
    stream.Seek(0, MStream::kFromEnd);
    EXPECT_EQ(stream.GetPosition(), 5);
}

TEST(MMemoryStreamTest, CopiesShareTheBlockUntilOneChanges)
{
    MMemoryStream original;
    Fill(original, "shared bytes");
    // The copy keeps the original's position, while Attach starts at 0; the block now has three
    // holders, the original, the copy and the attached stream.
    MMemoryStream copy(original);
    MMemoryStream attached;
    attached.Attach(original);
    EXPECT_EQ(copy.GetBytes(), original.GetBytes());
    EXPECT_EQ(attached.GetBytes(), original.GetBytes());
    EXPECT_EQ(original.GetBuffer().GetReferenceCount(), 3);
    EXPECT_EQ(copy.GetPosition(), original.GetPosition());
    EXPECT_EQ(attached.GetPosition(), 0);

    // Reading does not copy.
    char buffer[6];
    attached.Read(buffer, 6);
    EXPECT_EQ(attached.GetBytes(), original.GetBytes());

    // After the 6-byte read, the attached stream overwrites " bytes" with "SHARED"; it copies the
    // block first, so the other two keep their text and the count falls to 2.
    attached.Write("SHARED", 6);
    EXPECT_NE(attached.GetBytes(), original.GetBytes());
    EXPECT_EQ(Contents(attached), "sharedSHARED");
    EXPECT_EQ(Contents(original), "shared bytes");
    EXPECT_EQ(Contents(copy), "shared bytes");
    EXPECT_EQ(original.GetBuffer().GetReferenceCount(), 2);

    MMemoryStream assigned;
    // The assigned stream shares the copy's block; the copy's write then takes a copy, so assigned
    // and original keep "shared bytes".
    assigned = copy;
    copy.Seek(0, MStream::kFromStart);
    copy.Write("S", 1);
    EXPECT_EQ(Contents(copy), "Shared bytes");
    EXPECT_EQ(Contents(assigned), "shared bytes");
    EXPECT_EQ(Contents(original), "shared bytes");
}

TEST(MMemoryStreamTest, AttachedBufferKeepsItsBytes)
{
    MBuffer buffer;
    buffer.CopyFrom("buffer", 6);
    MMemoryStream stream;
    // The stream shares the buffer's block; the write at the end copies it first, so the buffer
    // keeps "buffer" and is again its block's only holder.
    stream.Attach(buffer);
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(stream.GetBytes(), buffer.GetBytes());
    stream.Seek(0, MStream::kFromEnd);
    Fill(stream, "++");
    EXPECT_EQ(std::string(buffer.GetBytes(), size_t(buffer.GetSize())), "buffer");
    EXPECT_EQ(Contents(stream), "buffer++");
    EXPECT_EQ(buffer.GetReferenceCount(), 1);

    // A buffer over a literal: the first write copies the bytes.
    MBuffer literal;
    literal.SetBorrowed("const", 5, true);
    stream.Attach(literal);
    Fill(stream, "C");
    EXPECT_EQ(Contents(stream), "Const");
    EXPECT_EQ(std::string(literal.GetBytes(), 5), "const");
}

TEST(MMemoryStreamTest, BorrowedBytesAreWrittenInPlace)
{
    char* bytes = new char[4]{'w', 'x', 'y', 'z'};
    {
        MMemoryStream stream;
        // Attaching a pointer and a count borrows the caller's bytes, so a write inside those 4
        // bytes changes them directly.
        stream.Attach(bytes, 4);
        stream.Write("AB", 2);
        EXPECT_EQ(std::string(bytes, 4), "AByz");
        EXPECT_EQ(stream.GetSize(), 4);
        EXPECT_EQ(stream.GetPosition(), 2);
        EXPECT_EQ(stream.GetBytes(), bytes);
    }
    // The stream neither freed nor changed the caller's bytes on the way out.
    EXPECT_EQ(std::string(bytes, 4), "AByz");

    {
        // A write past the borrowed count moves the bytes into an owned block.
        MMemoryStream stream;
        stream.Attach(bytes, 4);
        stream.Seek(3, MStream::kFromStart);
        // Three bytes from position 3 would end at 6, past the 4 borrowed, so the stream moves
        // "ABy" into an owned block before writing "123".
        stream.Write("123", 3);
        EXPECT_EQ(Contents(stream), "ABy123");
        EXPECT_NE(stream.GetBytes(), bytes);
        EXPECT_EQ(std::string(bytes, 4), "AByz");
    }
    delete[] bytes;

    const char constant[] = "fixed";
    MMemoryStream stream;
    // The const void* overload: the first write copies the bytes instead of writing into the
    // constant array.
    stream.Attach(static_cast<const void*>(constant), 5);
    Fill(stream, "F");
    EXPECT_EQ(Contents(stream), "Fixed");
    EXPECT_EQ(std::string(constant), "fixed");
}

TEST(MMemoryStreamTest, WriteFromItsOwnBlockSurvivesGrowth)
{
    MMemoryStream stream;
    Fill(stream, "0123456789");
    // Growth reallocates the block the source points into.
    stream.Write(stream.GetBytes() + 2, 8);
    EXPECT_EQ(Contents(stream), "012345678923456789");
    // A copy shares the block; the write then copies it first.
    MMemoryStream copy(stream);
    copy.Seek(0, MStream::kFromStart);
    // The copy overwrites positions 0 to 3 with "1234", read from its own shared block at offset
    // 1, giving "1234" followed by "456789..."; the original is unchanged.
    copy.Write(copy.GetBytes() + 1, 4);
    EXPECT_EQ(Contents(copy), "123445678923456789");
    EXPECT_EQ(Contents(stream), "012345678923456789");
}

TEST(MMemoryStreamTest, CapacityAndSizeOperations)
{
    MMemoryStream stream;
    Fill(stream, "abcde");
    // SetCapacity(8) grows the block, and Compact shrinks it back to the 5 bytes in use, keeping
    // contents and position.
    stream.SetCapacity(8);
    EXPECT_EQ(stream.GetCapacity(), 8);
    stream.Compact();
    EXPECT_EQ(stream.GetCapacity(), 5);
    EXPECT_EQ(Contents(stream), "abcde");
    EXPECT_EQ(stream.GetPosition(), 5);

    // A capacity below the size cuts the size to 3 and the position with it, yet keeps the 5-byte
    // block.
    stream.SetCapacity(3);
    EXPECT_EQ(stream.GetCapacity(), 5);   // never shrinks here
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_EQ(stream.GetPosition(), 3);

    // A size of 6 exceeds the capacity of 5 and grows the block to 8, the next power of two; the
    // three new bytes are then set through GetWritableBytes.
    stream.SetSize(6);
    EXPECT_EQ(stream.GetCapacity(), 8);
    EXPECT_EQ(stream.GetSize(), 6);
    std::memcpy(stream.GetWritableBytes() + 3, "XYZ", 3);
    EXPECT_EQ(Contents(stream), "abcXYZ");
    // Cutting the size to 1 pulls the position back to 1.
    stream.SetSize(1);
    EXPECT_EQ(stream.GetPosition(), 1);

    // Changing the capacity of a shared block copies it; a change that leaves
    // the capacity alone does not.
    MMemoryStream copy(stream);
    // A capacity of 2 does not change this shared block, so the pointers still match; 20 needs a
    // new block, which only the copy uses, and the original's bytes stay intact.
    copy.SetCapacity(2);
    EXPECT_EQ(copy.GetBytes(), stream.GetBytes());
    copy.SetCapacity(20);
    EXPECT_NE(copy.GetBytes(), stream.GetBytes());
    EXPECT_EQ(std::string(stream.GetBytes(), 6), "abcXYZ");

    stream.SetSize(0);
    // With nothing left, Compact frees the block entirely, so the capacity is 0 and GetBytes is
    // null.
    stream.Compact();
    EXPECT_EQ(stream.GetCapacity(), 0);
    EXPECT_EQ(stream.GetBytes(), nullptr);

    EXPECT_EQ(Thrown([&] { stream.SetSize(-1); }).GetCode(), MException::kGeneral);
}

TEST(MMemoryStreamTest, ReleaseBufferEmptiesTheStream)
{
    MMemoryStream stream;
    Fill(stream, "abc");
    // kept shares the block; ReleaseBuffer drops the stream's hold and empties it, leaving kept
    // the block's only holder with "abc" intact.
    MBuffer kept = stream.GetBuffer();
    stream.ReleaseBuffer();
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetCapacity(), 0);
    EXPECT_EQ(std::string(kept.GetBytes(), 3), "abc");
    EXPECT_EQ(kept.GetReferenceCount(), 1);
}

TEST(MMemoryStreamTest, InterfaceDefaultsAndExtras)
{
    MMemoryStream stream;
    // A fresh stream has no substream service, is at its end because it is empty, and accepts
    // Flush.
    MException e = Thrown([&] { stream.GetSubStream(); });
    EXPECT_EQ(e.GetCode(), MException::kNotImplemented);
    EXPECT_EQ(Text(e.GetMessage()), "Service \"return substream\" is not implemented.");
    EXPECT_TRUE(stream.IsEOF());
    stream.Flush();

    // The string is written as UTF-8 followed by '\n'; each é takes two bytes, so position 2 is
    // the 't'.
    stream.WriteLine(MString(u"\u00e9t\u00e9"));
    EXPECT_EQ(Contents(stream), "\xC3\xA9t\xC3\xA9\n");
    stream.Seek(2, MStream::kFromStart);
    EXPECT_EQ(*stream.GetCurrentPointer(), 't');

    MMemoryStream bytes;
    bytes.Write("\x00\xFF", 2);
    bytes.Seek(1, MStream::kFromStart);
    // The result includes the byte before position 1, so with true the whole stream is read as
    // hex.
    EXPECT_EQ(Text(MStream::ReadAllAsHex(bytes, true)), "00FF");
}

} // namespace
