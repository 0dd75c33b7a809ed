/*
 * Checks MZLibStream in both directions against zlib's own one-call functions. Whatever the stream
 * compresses must inflate with uncompress, and data from compress2 or from fixture files must read
 * back through the stream, across write and read piece sizes around its 4096-byte block. Further
 * tests cover the mapping from quality to level, the size of writes to the underlying stream,
 * behaviour at the end of the data, exception codes for damaged, truncated or misused streams,
 * forward-only seeking and the output limit. Each stream is set up by Init with a substream and a
 * direction; compression must be ended by Finish before Close.
 */
#include "io/MZLibStream.h"

#include "StreamTestSupport.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

// Reads a file from the zlib folder of the test data; a missing file fails the test and gives an
// empty string.
std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(KESTRUNE_TEST_DATA) + "/zlib/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// zlib's one-call functions, the independent side of every check.
std::string Uncompress(const std::string& compressed, size_t size)
{
    // One byte more than expected: if the data inflates to more than size, uncompress reports an
    // error instead of matching only a prefix.
    std::string out(size + 1, '\0');
    uLongf outSize = uLongf(out.size());
    int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                            reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
    EXPECT_EQ(result, Z_OK);
    out.resize(outSize);
    return out;
}

std::string Compress(const std::string& data, int level)
{
    // compressBound gives the worst-case size, so compress2 cannot run out of space; the string is
    // then cut to the real size.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        uLong(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// Repetitive XML-like lines cut to exactly size characters; they compress well, unlike
// RandomBytes. For i = 0 the line is <Parameter id="0" value="0"/>.
std::string XmlLike(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "<Parameter id=\"" + std::to_string(i) + "\" value=\"" + std::to_string((i * 7919) % 1000) + "\"/>\n";
    text.resize(size);
    return text;
}

std::string RandomBytes(size_t size)
{
    // The seed is fixed, so every call with the same size returns the same bytes, which barely
    // compress.
    std::mt19937 generator(1234);
    std::string bytes(size, '\0');
    // Each byte keeps the low 8 bits of the generator's 32-bit output.
    for (char& byte : bytes)
        byte = char(generator());
    return bytes;
}

// Compresses through the stream, writing in pieces of the given size.
std::string CompressWithStream(const std::string& data, size_t piece, int32_t quality = 100)
{
    MMemoryStream target;
    MZLibStream zlib;
    zlib.Init(&target, true, quality);
    // The last piece is shorter when the size is not a multiple of piece; empty data makes no
    // Write at all.
    for (size_t at = 0; at < data.size(); at += piece)
        zlib.Write(data.data() + at, int32_t(std::min(piece, data.size() - at)));
    // Position counts the uncompressed bytes taken in, not the compressed bytes written.
    EXPECT_EQ(zlib.GetPosition(), int64_t(data.size()));
    // Finish ends the deflate stream and must come before Close; Close on unfinished data throws,
    // as UnfinishedCompressionMustBeFinished shows.
    zlib.Finish();
    zlib.Close();
    return Contents(target);
}

// Decompresses through the stream, reading in pieces of the given size until
// a Read comes short.
std::string DecompressWithStream(const std::string& compressed, size_t piece)
{
    MMemoryStream source;
    source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
    MZLibStream zlib;
    zlib.Init(&source, false, 100);
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        // A short Read marks the end. When the length is an exact multiple of piece, for example
        // 4096 bytes read with piece 4096, one more Read returns 0 and ends the loop.
        int32_t delivered = zlib.Read(buffer.data(), int32_t(piece));
        out.append(buffer, 0, size_t(delivered));
        if (delivered < int32_t(piece))
            break;
    }
    EXPECT_EQ(zlib.GetPosition(), int64_t(out.size()));
    // Past the end every Read delivers nothing.
    EXPECT_EQ(zlib.Read(buffer.data(), int32_t(piece)), 0);
    return out;
}

// One named data set; the name goes into failure messages.
struct RoundTrip {
    const char* name;
    std::string data;
};

std::vector<RoundTrip> RoundTripData()
{
    // Sizes around 4096 and its multiples hit the block edges; the random bytes stand for data
    // that does not shrink.
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"4095", XmlLike(4095)},
        {"4096", XmlLike(4096)},
        {"4097", XmlLike(4097)},
        {"3 x 4096", XmlLike(3 * 4096)},
        {"xml 100000", XmlLike(100000)},
        {"random 70000", RandomBytes(70000)},
    };
}

// Piece sizes from one byte to a megabyte, several of them around 4096, so writes and reads cross
// block edges at many alignments.
const size_t kPieces[] = {1, 7, 1000, 4095, 4096, 4097, 65536, 1 << 20};

TEST(MZLibStreamTest, OutputInflatesWithZlibUncompress)
{
    for (const RoundTrip& r : RoundTripData()) {
        for (size_t piece : kPieces) {
            std::string compressed = CompressWithStream(r.data, piece);
            ASSERT_GE(compressed.size(), 2u);
            // The same two header bytes whatever the data or the piece size.
            EXPECT_EQ(compressed.substr(0, 2), "\x78\xDA") << r.name;
            EXPECT_TRUE(Uncompress(compressed, r.data.size()) == r.data) << r.name << " / " << piece;
        }
    }
}

TEST(MZLibStreamTest, ReadsWhatZlibCompressProduced)
{
    for (const RoundTrip& r : RoundTripData()) {
        // Level 0 gives stored blocks, so the reader must handle both stored and compressed
        // blocks.
        for (int level : {0, 1, 6, 9}) {
            std::string compressed = Compress(r.data, level);
            for (size_t piece : kPieces)
                EXPECT_TRUE(DecompressWithStream(compressed, piece) == r.data) << r.name << " / " << level << " / " << piece;
        }
    }
}

TEST(MZLibStreamTest, RoundTripsAcrossChunkSizes)
{
    for (const RoundTrip& r : RoundTripData()) {
        for (size_t piece : kPieces)
            EXPECT_TRUE(DecompressWithStream(CompressWithStream(r.data, piece), piece) == r.data) << r.name << " / " << piece;
    }
}

// Four fixtures hold the same sample compressed in different ways; each must read back whole at
// pieces of one byte, one block, and more than the whole text.
TEST(MZLibStreamTest, ReadsPythonFixtures)
{
    const std::string sample = ReadFixture("sample.xml");
    // The sample spans several 4096-byte blocks.
    ASSERT_GT(sample.size(), 20000u);
    for (const char* name : {"level9.z", "level1.z", "stored.z", "flushed.z"}) {
        const std::string compressed = ReadFixture(name);
        for (size_t piece : {size_t(1), size_t(4096), size_t(100000)})
            EXPECT_TRUE(DecompressWithStream(compressed, piece) == sample) << name << " / " << piece;
    }
}

// The cases fit level = (quality - 1) / 10 in integer division, held to 0 through 9: 55 gives 5,
// 91 gives 9, 10 gives 0, and -5 and 250 give 0 and 9.
TEST(MZLibStreamTest, QualityChoosesTheLevel)
{
    struct Case {
        int32_t quality;
        int level;
    };
    const Case cases[] = {
        {-5, 0}, {0, 0}, {1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {55, 5}, {61, 6}, {90, 8}, {91, 9}, {100, 9}, {250, 9},
    };
    const std::string data = XmlLike(50000);
    for (const Case& c : cases) {
        // The whole input goes in one Write, so the stream's block boundaries cannot make its
        // output differ from compress2's.
        const std::string compressed = CompressWithStream(data, data.size(), c.quality);
        if (c.level > 0) {
            // One Write: the stream's output is what zlib's own one-call
            // compressor makes at that level.
            EXPECT_TRUE(compressed == Compress(data, c.level)) << c.quality;
        } else {
            // Stored blocks (their lengths follow the output space).
            EXPECT_EQ(compressed.substr(0, 2), "\x78\x01") << c.quality;
            // Stored blocks add headers to the input, so the output is larger than the data.
            EXPECT_GT(compressed.size(), data.size());
            EXPECT_TRUE(Uncompress(compressed, data.size()) == data) << c.quality;
        }
    }
}

// Compressed bytes reach the target only in writes of 1 to kBlockSize bytes.
TEST(MZLibStreamTest, CompressedOutputGoesOnInPiecesOfAtMost4096)
{
    RecordingStream target;
    MZLibStream zlib;
    zlib.Init(&target, true, 100);
    const std::string data = RandomBytes(20000);
    zlib.Write(data.data(), int32_t(data.size()));
    // 20000 random bytes fill the output block before Finish, so the target is written during
    // Write itself.
    ASSERT_FALSE(target.writeCounts.empty());
    zlib.Finish();
    for (int32_t count : target.writeCounts) {
        EXPECT_GT(count, 0);
        EXPECT_LE(count, MZLibStream::kBlockSize);
    }
    EXPECT_TRUE(Uncompress(target.output, data.size()) == data);
    // Finish leaves the substream attached; only Close releases it.
    EXPECT_EQ(zlib.GetSubStream(), &target);
}

// Even empty input gives a complete zlib stream, identical to compress2 at level 9, and it reads
// back as empty.
TEST(MZLibStreamTest, EmptyDataIsACompleteStream)
{
    const std::string compressed = CompressWithStream("", 1);
    EXPECT_EQ(compressed, Compress("", 9));
    EXPECT_EQ(DecompressWithStream(compressed, 10), "");
}

TEST(MZLibStreamTest, ReadAtTheEndOfCompleteDataDeliversNothing)
{
    // Uncompressed lengths that are multiples of 4096 make Copy read once more
    // after the last full chunk.
    for (size_t size : {size_t(4096), size_t(8192), size_t(5 * 4096)}) {
        const std::string data = XmlLike(size);
        const std::string compressed = Compress(data, 9);
        MMemoryStream source;
        source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
        MZLibStream zlib;
        zlib.Init(&source, false, 100);
        RecordingStream target;
        MStream::Copy(zlib, target);
        EXPECT_TRUE(target.output == data) << size;
        // After the end, every Read returns 0 and IsEOF reports the end.
        char byte;
        EXPECT_EQ(zlib.Read(&byte, 1), 0);
        EXPECT_EQ(zlib.Read(&byte, 1), 0);
        EXPECT_TRUE(zlib.IsEOF());
    }

    // One Read asking for more than there is returns everything.
    const std::string data = XmlLike(10000);
    MMemoryStream source;
    const std::string compressed = Compress(data, 9);
    source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
    MZLibStream zlib;
    zlib.Init(&source, false, 100);
    std::string buffer(20000, '\0');
    // A 20000-byte request returns all 10000 bytes in one call, so Read goes on across blocks
    // instead of stopping after one.
    EXPECT_EQ(zlib.Read(buffer.data(), 20000), 10000);
    EXPECT_TRUE(buffer.substr(0, 10000) == data);
}

TEST(MZLibStreamTest, BytesAfterTheDataStayUnread)
{
    const std::string data = XmlLike(3000);
    const std::string compressed = Compress(data, 9) + "trailing bytes";
    RecordingStream source(compressed);
    MZLibStream zlib;
    zlib.Init(&source, false, 100);
    std::string buffer(5000, '\0');
    EXPECT_EQ(zlib.Read(buffer.data(), 5000), 3000);
    EXPECT_EQ(zlib.Read(buffer.data(), 5000), 0);
    EXPECT_TRUE(buffer.substr(0, 3000) == data);
    // Exactly one source read of one block: the trailing bytes arrive in that block but give no
    // output and cause no further reads.
    EXPECT_EQ(source.readCounts, std::vector<int32_t>{MZLibStream::kBlockSize});
}

// Input that is not a zlib stream at all, or one with a damaged body or checksum, throws
// kStreamData with the same message.
TEST(MZLibStreamTest, DamagedDataThrowsCode256)
{
    const std::string sample = ReadFixture("sample.xml");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = ReadFixture("level9.z");
    // Flips four bits in one byte inside the compressed body.
    flipped[100] = char(flipped[100] ^ 0x55);
    std::string badChecksum = ReadFixture("level9.z");
    // The last byte belongs to the trailing checksum, so only the check can fail.
    badChecksum.back() = char(badChecksum.back() ^ 1);
    const Case cases[] = {
        {"flipped byte", flipped},
        {"checksum", badChecksum},
        {"preset dictionary", ReadFixture("dictionary.z")},
        {"gzip", ReadFixture("sample.gz")},
        {"raw deflate", ReadFixture("raw.deflate")},
        {"plain text", sample},
        {"zero bytes", std::string(64, '\0')},
    };
    for (const Case& c : cases) {
        MMemoryStream source;
        source.Attach(static_cast<const void*>(c.bytes.data()), int32_t(c.bytes.size()));
        MZLibStream zlib;
        zlib.Init(&source, false, 100);
        std::string buffer(sample.size() + 10, '\0');
        MException e = Thrown([&] {
            // Keeps reading while full reads come back; each case must throw before a short read
            // ends the loop.
            while (zlib.Read(buffer.data(), 1000) == 1000) {
            }
        });
        EXPECT_EQ(Text(e.GetMessage()), "Source compressed stream has invalid content.") << c.name;
        EXPECT_EQ(e.GetCode(), MException::kStreamData) << c.name;
        // Asking again fails again instead of hanging or delivering data.
        EXPECT_EQ(Thrown([&] { zlib.Read(buffer.data(), 1000); }).GetCode(), MException::kStreamData) << c.name;
    }
}

// Truncated input throws kGeneral, not kStreamData, and whatever was delivered before the throw
// matches the start of the data.
TEST(MZLibStreamTest, DataCutShortThrowsCode0AtEveryCut)
{
    for (size_t size : {size_t(100), size_t(4096)}) {
        const std::string data = XmlLike(size);
        const std::string compressed = Compress(data, 9);
        // Every cut from zero bytes up to one byte short of the whole stream.
        for (size_t cut = 0; cut < compressed.size(); ++cut) {
            MMemoryStream source;
            source.Attach(static_cast<const void*>(compressed.data()), int32_t(cut));
            MZLibStream zlib;
            zlib.Init(&source, false, 100);
            std::string out;
            char buffer[512];
            MException e = Thrown([&] {
                for (;;) {
                    int32_t delivered = zlib.Read(buffer, 512);
                    out.append(buffer, size_t(delivered));
                    // An ASSERT inside the lambda returns only from the lambda, not from the test.
                    ASSERT_LE(out.size(), data.size());
                    if (delivered < 512)
                        break;
                }
            });
            EXPECT_EQ(e.GetCode(), MException::kGeneral) << cut;
            EXPECT_EQ(Text(e.GetMessage()), "Source compressed stream has invalid content.");
            EXPECT_TRUE(out == data.substr(0, out.size())) << cut;
        }
    }
}

// At every byte, flipping either of two bits must either throw one of the two codes or deliver
// exactly the original data.
TEST(MZLibStreamTest, EveryFlippedByteFailsCleanlyOrChangesNothing)
{
    const std::string data = XmlLike(2000);
    const std::string compressed = Compress(data, 9);
    for (size_t at = 0; at < compressed.size(); ++at) {
        for (int bit : {0x01, 0x80}) {
            std::string damaged = compressed;
            damaged[at] = char(damaged[at] ^ bit);
            MMemoryStream source;
            source.Attach(static_cast<const void*>(damaged.data()), int32_t(damaged.size()));
            MZLibStream zlib;
            zlib.Init(&source, false, 100);
            std::string buffer(4000, '\0');
            try {
                // The request of 4000 exceeds the 2000 bytes of data, so a success delivers
                // everything in one call.
                int32_t delivered = zlib.Read(buffer.data(), 4000);
                // Only padding bits after the last block may change unnoticed.
                EXPECT_TRUE(buffer.substr(0, size_t(delivered)) == data) << at;
            } catch (const MException& e) {
                EXPECT_TRUE(e.GetCode() == MException::kStreamData || e.GetCode() == MException::kGeneral) << at;
            }
        }
    }
}

TEST(MZLibStreamTest, UnfinishedCompressionMustBeFinished)
{
    MMemoryStream target;
    MZLibStream zlib;
    zlib.Init(&target, true, 100);
    zlib.Write("abc", 3);
    // The unary + turns the captureless lambdas into function pointers, so both share one type in
    // the initializer list.
    for (auto call : {+[](MZLibStream& z, MStream&) { z.Close(); }, +[](MZLibStream& z, MStream& t) { z.Init(&t, true, 100); }}) {
        MException e = Thrown([&] { call(zlib, target); });
        EXPECT_EQ(Text(e.GetMessage()), "ZLIB stream has not been terminated.");
        EXPECT_EQ(e.GetCode(), MException::kStreamData);
    }
    // The stream kept its state: it can still be finished.
    zlib.Write("def", 3);
    zlib.Finish();
    EXPECT_EQ(zlib.GetSubStream(), &target);
    zlib.Close();
    EXPECT_EQ(zlib.GetSubStream(), nullptr);
    // The writes from before and after the failed calls are both in the output.
    EXPECT_EQ(Uncompress(Contents(target), 6), "abcdef");

    // Destroying an unfinished stream neither throws nor leaks.
    MMemoryStream other;
    {
        MZLibStream abandoned;
        abandoned.Init(&other, true, 100);
        abandoned.Write("x", 1);
    }
}

// Every call that does not fit the stream's state throws kStreamNotInitialized: any of these calls
// before Init, Read while compressing, Write or Finish while decompressing, and Write or Finish
// after Finish.
TEST(MZLibStreamTest, OperationsOutsideTheirDirectionThrowCode258)
{
    struct Case {
        int setup; // 0 idle, 1 compressing, 2 decompressing, 3 finished
        void (*call)(MZLibStream&);
    };
    const Case cases[] = {
        {0, [](MZLibStream& z) { z.Write("x", 1); }},
        {0, [](MZLibStream& z) { char b; z.Read(&b, 1); }},
        {0, [](MZLibStream& z) { z.Finish(); }},
        {0, [](MZLibStream& z) { z.Flush(); }},
        {0, [](MZLibStream& z) { z.IsEOF(); }},
        {1, [](MZLibStream& z) { char b; z.Read(&b, 1); }},
        {2, [](MZLibStream& z) { z.Write("x", 1); }},
        {2, [](MZLibStream& z) { z.Finish(); }},
        {3, [](MZLibStream& z) { z.Write("x", 1); }},
        {3, [](MZLibStream& z) { z.Finish(); }},
    };
    const std::string compressed = Compress("data", 9);
    for (const Case& c : cases) {
        MMemoryStream stream;
        // The memory stream holds a valid compressed text and is rewound, so the decompressing
        // setup finds real input.
        stream.Write(compressed.data(), int32_t(compressed.size()));
        stream.Seek(0, MStream::kFromStart);
        MZLibStream zlib;
        if (c.setup == 1 || c.setup == 3)
            zlib.Init(&stream, true, 100);
        if (c.setup == 2)
            zlib.Init(&stream, false, 100);
        if (c.setup == 3)
            zlib.Finish();
        MException e = Thrown([&] { c.call(zlib); });
        EXPECT_EQ(Text(e.GetMessage()), "ZLIB stream has not been initialized.") << c.setup;
        EXPECT_EQ(e.GetCode(), MException::kStreamNotInitialized);
        if (c.setup == 1)
            zlib.Finish();
    }
    MZLibStream idle;
    // Init with a null substream is accepted; it leaves no substream and can still be closed.
    idle.Init(nullptr, true, 100);
    EXPECT_EQ(idle.GetSubStream(), nullptr);
    idle.Close();
}

// Forward seeks decompress and throw the bytes away; backward seeks, seeks from the end and
// Truncate throw kNotImplemented.
TEST(MZLibStreamTest, SeekSkipsForwardByDecompressing)
{
    const std::string data = XmlLike(10000);
    const std::string compressed = Compress(data, 9);
    MMemoryStream source;
    source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
    MZLibStream zlib;
    zlib.Init(&source, false, 100);
    // A seek of 3000 from the current position, then to 5000 from the start, skips 2000 more
    // bytes.
    zlib.Seek(3000, MStream::kFromCurrent);
    zlib.Seek(5000, MStream::kFromStart);
    EXPECT_EQ(zlib.GetPosition(), 5000);
    char buffer[10];
    ASSERT_EQ(zlib.Read(buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), data.substr(5000, 10));

    struct Case {
        int64_t offset;
        int32_t origin;
        const char* message;
    };
    const Case cases[] = {
        {-1, MStream::kFromCurrent, "Service \"backward seek in a stream\" is not implemented."},
        {0, MStream::kFromEnd, "Service \"stream size detection\" is not implemented."},
    };
    for (const Case& c : cases) {
        MException e = Thrown([&] { zlib.Seek(c.offset, c.origin); });
        EXPECT_EQ(Text(e.GetMessage()), c.message);
        EXPECT_EQ(e.GetCode(), MException::kNotImplemented);
    }
    EXPECT_EQ(Text(Thrown([&] { zlib.Truncate(); }).GetMessage()), "Service \"truncate stream\" is not implemented.");
    // Skipping past the end stops there.
    zlib.Seek(1 << 20, MStream::kFromCurrent);
    EXPECT_EQ(zlib.GetPosition(), 10000);
}

// While compressing, Flush passes on to the substream; while decompressing, IsEOF follows the end
// of the compressed data, not the end of the source.
TEST(MZLibStreamTest, FlushAndEndTestGoToTheUnderlyingStream)
{
    class FlushCounting : public MMemoryStream {
    public:
        void Flush() override { ++flushes; }
        int flushes = 0;
    };
    FlushCounting target;
    MZLibStream zlib;
    zlib.Init(&target, true, 100);
    zlib.Write("abc", 3);
    zlib.Flush();
    EXPECT_EQ(target.flushes, 1);
    EXPECT_TRUE(zlib.IsEOF());
    zlib.Finish();

    // Decompressing: the end is the end of the compressed data, even while
    // the underlying stream still has bytes after it or has none left to give.
    const std::string data = XmlLike(100);
    const std::string compressed = Compress(data, 9) + "tail";
    MMemoryStream source;
    source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
    MZLibStream reader;
    reader.Init(&source, false, 100);
    EXPECT_FALSE(reader.IsEOF());
    char buffer[40];
    // The first Read pulls the whole small source, tail included, so the source is at its end
    // while 60 uncompressed bytes are still to come.
    ASSERT_EQ(reader.Read(buffer, 40), 40);
    EXPECT_TRUE(source.IsEOF());
    EXPECT_FALSE(reader.IsEOF());
    EXPECT_EQ(reader.Read(buffer, 40), 40);
    // 40 + 40 + 20 makes the 100 bytes, so the third Read comes short.
    EXPECT_EQ(reader.Read(buffer, 40), 20);
    EXPECT_TRUE(reader.IsEOF());
}

} // namespace

namespace {

// SetOutputLimit caps the total number of decompressed bytes: exactly the limit is allowed, one
// byte more is refused with kStreamData, and 0 means no limit.
TEST(MZLibStreamTest, TheOutputLimitRefusesWhatUnpacksBeyondIt)
{
    struct Case {
        size_t size;
        int64_t limit;
        size_t piece;
        bool refused;
    };
    const Case cases[] = {
        {100000, 100000, 4096, false}, // exactly the limit
        {100001, 100000, 4096, true},  // one byte beyond
        {100001, 100000, 1 << 20, true},
        {100000, 99999, 1, true},
        {300000, 0, 65536, false}, // 0 sets no limit
        {0, 1, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.limit) + " / " + std::to_string(c.piece));
        const std::string data = XmlLike(c.size);
        const std::string compressed = Compress(data, 9);
        MMemoryStream source;
        source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
        MZLibStream zlib;
        zlib.Init(&source, false, 100);
        zlib.SetOutputLimit(c.limit);
        std::string out;
        std::string buffer(c.piece, '\0');
        try {
            for (;;) {
                const int32_t delivered = zlib.Read(buffer.data(), int32_t(c.piece));
                out.append(buffer, 0, size_t(delivered));
                // Only a zero-length Read ends the loop, so short reads before the end do not hide
                // a refusal.
                if (delivered == 0)
                    break;
            }
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(out, data);
        } catch (const MException& exception) {
            EXPECT_TRUE(c.refused) << Text(exception.GetMessage());
            EXPECT_TRUE(zlib.IsOverLimit());
            EXPECT_EQ(exception.GetCode(), MException::kStreamData);
            // No bytes beyond the limit are ever delivered, whatever the piece size.
            EXPECT_LE(int64_t(out.size()), c.limit);
            // The message rounds the limit up to whole megabytes: (100000 + 1048575) >> 20 = 1,
            // and 99999 also gives 1.
            const std::string megabytes = std::to_string((c.limit + (1 << 20) - 1) >> 20);
            EXPECT_EQ(Text(exception.GetMessage()),
                      "The compressed data unpacks to more than " + megabytes + " MB; it is refused.");
            // Every later read is refused the same way.
            EXPECT_THROW(zlib.Read(buffer.data(), 1), MException);
        }
        // A new Init starts a new count under the same limit.
        source.Seek(0, MStream::kFromStart);
        zlib.Init(&source, false, 100);
        EXPECT_FALSE(zlib.IsOverLimit());
        EXPECT_EQ(zlib.GetOutputLimit(), c.limit);
    }
}

}  // namespace
