/*
 * Checks a block-buffering stream over a toy block code, where writers gather bytes into blocks
 * and pass each full block to EncodeBlock before the stream below sees it, and readers pull
 * encoded blocks back and decode them. Expected outputs are built on their own terms: ExpectedCBC
 * follows the CBC definition, and the pass-through layout follows from the toy code itself.
 * Outputs are compared as hex so that a mismatch shows byte by byte. The tests cover when data
 * reaches the stream below, how Finish treats a partial tail, round trips with unequal block sizes
 * and any read request sizes, and how errors from unset sizes or from the stream below surface.
 */
#include "io/MBufferingStream.h"

#include "CryptoTestSupport.h"

#include <memory>

namespace {

// A buffering stream over a toy block code: with equal sizes each byte is
// XORed with its position times 37 plus 11 (or left alone when identity),
// so that the tests see where encoding happens. With an encoded block longer
// than the plain one, the extra bytes are 0xEE markers that decoding drops.
class TestBlockStream : public MBufferingStream {
public:
    // Sizes of 0 leave the stream without blocks.
    TestBlockStream(MStream* stream, int32_t direction, BlockModificationProcessor* processor, int32_t plainSize,
                    int32_t encodedSize, bool identity = false)
        : MBufferingStream(stream, direction), fPlainSize(plainSize), fEncodedSize(encodedSize), fIdentity(identity)
    {
        // The stream owns the processor from here on; MakeStream passes null when CBC is not asked
        // for, and the tests named PassThrough run that way.
        SetProcessor(std::unique_ptr<BlockModificationProcessor>(processor));
        // Skipping SetBlockSizes leaves the stream uninitialized, which
        // UseBeforeTheSizesAreSetFailsWithCode258 relies on.
        if (plainSize > 0)
            SetBlockSizes(plainSize, encodedSize);
    }

    // Only the first fPlainSize bytes carry data, and the rest of the encoded block up to
    // fEncodedSize is marker bytes. With sizes 4 and 6, bytes 4 and 5 of each encoded block are
    // 0xEE.
    void EncodeBlock(const uint8_t* plain, uint8_t* encoded) override
    {
        for (int32_t i = 0; i < fPlainSize; ++i)
            encoded[i] = plain[i] ^ Mask(i);
        for (int32_t i = fPlainSize; i < fEncodedSize; ++i)
            encoded[i] = 0xEE;
        // Tests read this count to see which blocks went through the code; a CBC tail shorter than
        // a block is never counted.
        ++encodedBlocks;
    }
    // Only the first fPlainSize bytes are read, so marker bytes are dropped. XOR is its own
    // inverse, so decoding applies the same mask as encoding.
    void DecodeBlock(const uint8_t* encoded, uint8_t* plain) override
    {
        for (int32_t i = 0; i < fPlainSize; ++i)
            plain[i] = encoded[i] ^ Mask(i);
    }

    // The toy code of one block, for the expected layouts.
    std::string Encode(const std::string& block) const
    {
        // The mask runs over the whole given string whatever the stream's block size, so
        // ExpectedCBC can pass blocks of its own size.
        std::string out = block;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = char(uint8_t(out[i]) ^ Mask(int32_t(i)));
        return out;
    }

    int encodedBlocks = 0;

private:
    // Identity gives mask 0 and leaves bytes as they are. Otherwise position 0 gives 11, position
    // 1 gives 48, and position 7 gives 270, which the uint8_t cast cuts to 14.
    uint8_t Mask(int32_t i) const { return fIdentity ? 0 : uint8_t(i * 37 + 11); }

    int32_t fPlainSize;
    int32_t fEncodedSize;
    bool fIdentity;
};

// Defaults to 8-byte plain and encoded blocks; without cbc the processor is null.
std::unique_ptr<TestBlockStream> MakeStream(MStream& below, int32_t direction, bool cbc, int32_t plainSize = 8,
                                            int32_t encodedSize = 8, bool identity = false)
{
    MBufferingStream::BlockModificationProcessor* processor = nullptr;
    if (cbc)
        processor = new MBufferingStream::CBCBlockModification();
    return std::make_unique<TestBlockStream>(&below, direction, processor, plainSize, encodedSize, identity);
}

// The CBC layout written out from its definition: C(i) = E(P(i) XOR C(i-1))
// with C(0) all zero; a final r < B bytes are XORed with the first r bytes of
// the last full plain block (left as they are when there is none).
std::string ExpectedCBC(const std::string& plain, const TestBlockStream& code, size_t blockSize = 8)
{
    std::string out;
    // The chain starts at zero, which is C(0), so the first block is encoded with nothing mixed
    // in.
    std::string chain(blockSize, '\0');
    // This stays zero until a full block is seen, so a text shorter than one block is XORed with
    // zeros and comes out unchanged.
    std::string lastPlain(blockSize, '\0');
    size_t at = 0;
    for (; at + blockSize <= plain.size(); at += blockSize) {
        std::string block = plain.substr(at, blockSize);
        lastPlain = block;
        for (size_t i = 0; i < blockSize; ++i)
            block[i] ^= chain[i];
        // The encoded block becomes the chain for the next block.
        chain = code.Encode(block);
        out += chain;
    }
    // Tail bytes are never encoded. For length 13, bytes 8 to 12 are plain bytes 8 to 12 XORed
    // with plain bytes 0 to 4.
    for (size_t i = at; i < plain.size(); ++i)
        out += char(plain[i] ^ lastPlain[i - at]);
    return out;
}

// Cycles through the request sizes and stops at the first read that delivers less than it asked
// for, so a short read counts as the end.
std::string ReadAll(MStream& stream, const std::vector<int32_t>& requests)
{
    std::string out;
    for (size_t i = 0;; ++i) {
        // For {5, 11, 2, 8} the requests go 5, 11, 2, 8, 5, 11 and so on.
        int32_t request = requests[i % requests.size()];
        std::string buffer(size_t(request), '\0');
        int32_t delivered = stream.Read(buffer.data(), request);
        EXPECT_GE(delivered, 0);
        EXPECT_LE(delivered, request);
        // A negative result appends nothing and is below the request, so the return that follows
        // ends the loop.
        out.append(buffer.data(), size_t(std::max(delivered, 0)));
        if (delivered < request)
            return out;
    }
}

struct LayoutCase {
    size_t length;
    std::vector<size_t> pieces;
};
// Lengths cover empty, below, at and across the 8-byte block boundary, and the pieces straddle
// blocks, such as 13 written as 2 and then 7, or 24 as 23 and then 1.
const LayoutCase layoutCases[] = {
    {0, {1}},  {1, {1}},     {5, {5}},        {7, {3}},   {8, {8}},    {9, {1}},      {13, {13}},
    {13, {2, 7}}, {15, {4}}, {16, {16}},      {16, {9, 7}}, {17, {5}}, {24, {23, 1}}, {100, {1, 8, 3, 16}},
};

TEST(MBufferingStreamTest, CBCWritesTheChainedLayoutWithAnUnencodedMaskedTail)
{
    for (const LayoutCase& c : layoutCases) {
        const std::string plain = GeneratedMessage(c.length, uint32_t(c.length));
        MMemoryStream target;
        auto stream = MakeStream(target, MBufferingStream::kWriting, true);
        WriteInPieces(*stream, plain, c.pieces);
        stream->Finish();
        EXPECT_EQ(ToHex(Contents(target)), ToHex(ExpectedCBC(plain, *stream))) << "length " << c.length;
        // Only full blocks go through EncodeBlock: 13 bytes give 1 and 100 bytes give 12.
        EXPECT_EQ(stream->encodedBlocks, int(c.length / 8)) << "length " << c.length;
    }
}

TEST(MBufferingStreamTest, CBCWithIdentityCodeShowsTheChainPlainly)
{
    // With the identity code the encoding changes nothing, so C(1) = P1 and C(2) = P2 XOR P1, and
    // the expected strings can be written out by hand.
    const std::string plain = "ABCDEFGHijklmnopQRSTU";
    struct Case {
        size_t length;
        std::string expected;
    };
    auto xorBytes = [](std::string a, const std::string& b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] ^= b[i];
        return a;
    };
    const std::string p1 = plain.substr(0, 8), p2 = plain.substr(8, 8);
    // At length 13 the output is 8 chained bytes followed by the 5-byte tail XORed with P1, the
    // last full plain block.
    const Case cases[] = {
        {5, plain.substr(0, 5)},
        {8, p1},
        {13, p1 + xorBytes(plain.substr(8, 5), p1)},
        {16, p1 + xorBytes(p2, p1)},
        // The third unit is masked with P2, the last full plain block.
        {21, p1 + xorBytes(p2, p1) + xorBytes(plain.substr(16, 5), p2)},
    };
    for (const Case& c : cases) {
        MMemoryStream target;
        auto stream = MakeStream(target, MBufferingStream::kWriting, true, 8, 8, true);
        stream->Write(plain.data(), int32_t(c.length));
        stream->Finish();
        EXPECT_EQ(ToHex(Contents(target)), ToHex(c.expected)) << c.length;
    }
}

TEST(MBufferingStreamTest, NothingReachesTheStreamBelowUntilABlockIsFull)
{
    RecordingStream below;
    auto stream = MakeStream(below, MBufferingStream::kWriting, true);
    stream->Write("1234567", 7);
    EXPECT_TRUE(below.writeCounts.empty());
    stream->Write("89", 2);
    // The ninth byte fills the first block, which goes below as one write of 8, and the spare byte
    // waits.
    EXPECT_EQ(below.writeCounts, std::vector<int32_t>({8}));
    stream->Write("ABCDEFG", 7);
    EXPECT_EQ(below.writeCounts, std::vector<int32_t>({8, 8}));
    // Exactly full: Finish has nothing left to write, once or twice.
    stream->Finish();
    stream->Finish();
    EXPECT_EQ(below.writeCounts, std::vector<int32_t>({8, 8}));
    EXPECT_EQ(below.output.size(), 16u);
}

TEST(MBufferingStreamTest, FinishWritesThePendingTailOnceAndDoesNotFlush)
{
    RecordingStream below;
    auto stream = MakeStream(below, MBufferingStream::kWriting, true);
    stream->Write("123456789AB", 11);
    stream->Finish();
    stream->Finish();
    // The 3-byte tail goes below as one write of 3, and the second Finish adds nothing.
    EXPECT_EQ(below.writeCounts, std::vector<int32_t>({8, 3}));
}

TEST(MBufferingStreamTest, AnUnfinishedWriterLeavesOnlyTheFullBlocks)
{
    MMemoryStream target;
    const std::string plain = GeneratedMessage(29, 5);
    {
        auto stream = MakeStream(target, MBufferingStream::kWriting, true);
        stream->Write(plain.data(), int32_t(plain.size()));
    }
    MMemoryStream finished;
    auto reference = MakeStream(finished, MBufferingStream::kWriting, true);
    reference->Write(plain.data(), int32_t(plain.size()));
    reference->Finish();
    EXPECT_EQ(ToHex(Contents(target)), ToHex(Contents(finished).substr(0, 24)));
}

TEST(MBufferingStreamTest, PassThroughEncodesTheLastBlockWholeWithZeroFill)
{
    const std::string plain = "0123456789ABC";
    MMemoryStream target;
    auto writer = MakeStream(target, MBufferingStream::kWriting, false);
    writer->Write(plain.data(), 13);
    writer->Finish();
    // Without CBC the 13 bytes become two whole blocks, 16 bytes. The missing 3 bytes of the last
    // block are zero-filled before encoding, unlike the unencoded CBC tail.
    ASSERT_EQ(target.GetSize(), 16);
    EXPECT_EQ(writer->encodedBlocks, 2);

    target.Seek(0, MStream::kFromStart);
    auto reader = MakeStream(target, MBufferingStream::kReading, false);
    char buffer[32];
    ASSERT_EQ(reader->Read(buffer, 32), 16);
    EXPECT_EQ(std::string(buffer, 16), plain + std::string(3, '\0'));
    // The reader also returns the zero fill, because the stream does not record the plain length.
    EXPECT_EQ(reader->Read(buffer, 32), 0);
}

TEST(MBufferingStreamTest, UnequalBlockSizesRoundTripWithPassThrough)
{
    const std::string plain = GeneratedMessage(22, 9);
    MMemoryStream target;
    auto writer = MakeStream(target, MBufferingStream::kWriting, false, 4, 6);
    WriteInPieces(*writer, plain, {3, 5});
    writer->Finish();
    // 6 blocks of 4 plain bytes, each written as 6 encoded bytes.
    ASSERT_EQ(target.GetSize(), 36);
    // Bytes 4 and 5 are the markers of the first encoded block.
    EXPECT_EQ(Contents(target).substr(4, 2), "\xEE\xEE");

    target.Seek(0, MStream::kFromStart);
    auto reader = MakeStream(target, MBufferingStream::kReading, false, 4, 6);
    // The 22 plain bytes fill 6 blocks of 4, so the read returns 2 fill bytes after the plain
    // text.
    EXPECT_EQ(ToHex(ReadAll(*reader, {5, 1, 3})), ToHex(plain + std::string(2, '\0')));
}

TEST(MBufferingStreamTest, CBCReadsBackWhatWasWrittenInAnyRequestSizes)
{
    const std::vector<std::vector<int32_t>> requestPatterns = {{1}, {3}, {7}, {8}, {9}, {16}, {1000}, {5, 11, 2, 8}};
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(13), size_t(16), size_t(17),
                          size_t(64), size_t(203)}) {
        const std::string plain = GeneratedMessage(length, uint32_t(length) + 77);
        MMemoryStream target;
        auto writer = MakeStream(target, MBufferingStream::kWriting, true);
        writer->Write(plain.data(), int32_t(plain.size()));
        writer->Finish();
        // CBC keeps the length: the tail is written unpadded, so the target is exactly as long as
        // the plain text, including 0.
        ASSERT_EQ(target.GetSize(), int64_t(length));
        for (const std::vector<int32_t>& requests : requestPatterns) {
            target.Seek(0, MStream::kFromStart);
            auto reader = MakeStream(target, MBufferingStream::kReading, true);
            EXPECT_EQ(ToHex(ReadAll(*reader, requests)), ToHex(plain)) << "length " << length;
            // Past the end: nothing, again and again, never earlier bytes.
            char buffer[16];
            EXPECT_EQ(reader->Read(buffer, 16), 0);
            EXPECT_EQ(reader->Read(buffer, 1), 0);
        }
    }
}

// Hands out at most a few bytes per Read, as a pipe or socket may.
class TricklingStream : public RecordingStream {
public:
    using RecordingStream::RecordingStream;
    // Caps every read from below at 3 bytes, less than one 8-byte block.
    int32_t Read(void* buffer, int32_t count) override { return RecordingStream::Read(buffer, std::min(count, 3)); }
};

TEST(MBufferingStreamTest, ShortReadsFromBelowDoNotEndABlockEarly)
{
    const std::string plain = GeneratedMessage(45, 3);
    MMemoryStream target;
    auto writer = MakeStream(target, MBufferingStream::kWriting, true);
    writer->Write(plain.data(), int32_t(plain.size()));
    writer->Finish();

    TricklingStream below(Contents(target));
    auto reader = MakeStream(below, MBufferingStream::kReading, true);
    // Each request of 10 must be filled in full even though the stream below gives at most 3 bytes
    // per read. A short answer would end ReadAll early and the comparison would fail.
    EXPECT_EQ(ToHex(ReadAll(*reader, {10})), ToHex(plain));
}

TEST(MBufferingStreamTest, SetBlockSizesRestartsTheChain)
{
    const std::string block = "SameData";
    MMemoryStream target;
    auto stream = MakeStream(target, MBufferingStream::kWriting, true);
    stream->Write(block.data(), 8);
    stream->Write(block.data(), 8);
    // Resetting the sizes sets the chain back to zero, so the third block encodes exactly as the
    // first did. The second block differs because it was chained with the first.
    stream->SetBlockSizes(8, 8);
    stream->Write(block.data(), 8);
    const std::string out = Contents(target);
    ASSERT_EQ(out.size(), 24u);
    EXPECT_NE(out.substr(8, 8), out.substr(0, 8));
    EXPECT_EQ(out.substr(16, 8), out.substr(0, 8));
}

TEST(MBufferingStreamTest, UseBeforeTheSizesAreSetFailsWithCode258)
{
    MMemoryStream target;
    // Sizes of 0 and a null processor leave the stream without blocks. Both Write and Read must
    // throw kStreamNotInitialized with the same message.
    TestBlockStream stream(&target, MBufferingStream::kWriting, nullptr, 0, 0);
    char buffer[4];
    for (MException e : {Thrown([&] { stream.Write("abc", 3); }), Thrown([&] { stream.Read(buffer, 4); })}) {
        EXPECT_EQ(e.GetCode(), MException::kStreamNotInitialized);
        EXPECT_EQ(Text(e.GetMessage()), "Buffering stream has not been initialized.");
    }
    // Finish on the uninitialized stream neither throws nor writes.
    stream.Finish();
    EXPECT_EQ(target.GetSize(), 0);
}

TEST(MBufferingStreamTest, FailuresBelowPropagate)
{
    // A stream with no Write of its own fails as the missing service.
    MStream below;
    auto stream = MakeStream(below, MBufferingStream::kWriting, true);
    // Seven bytes stay buffered, so the stream below is first called, and fails, only when the
    // eighth byte completes a block.
    stream->Write("1234567", 7);
    MException e = Thrown([&] { stream->Write("8", 1); });
    EXPECT_EQ(e.GetCode(), MException::kNotImplemented);
}

} // namespace
