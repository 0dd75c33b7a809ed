/*
 * Checks the MD5 and RIPEMD-160 hash streams against known digests, feeding each message whole,
 * byte by byte and in uneven pieces so that the gathering of bytes into blocks is exercised.
 * DigestOf builds a fresh stream, writes through WriteInPieces, calls Finish, and hands the stream
 * to Digest, which writes the digest into a memory stream and turns it into hex text. Further
 * tests cover writing the digest again, Reset, the base class's block gathering seen through a
 * recording subclass, and the errors raised when no usable block is set or when a hash stream is
 * read.
 */
#include "io/MHashStream.h"

#include "CryptoTestSupport.h"

#include <cstdint>
#include <functional>

namespace {

// Must be called after Finish: the digest goes into a fresh memory stream, its length is checked
// against GetDigestSize, and the bytes come back as hex text for comparison with the vectors.
std::string Digest(MHashStream& hash)
{
    MMemoryStream out;
    hash.WriteDigest(out);
    EXPECT_EQ(out.GetSize(), hash.GetDigestSize());
    return ToHex(Contents(out));
}

// pieces gives the sizes of the successive writes; the default single SIZE_MAX piece is the
// "whole" pattern of piecePatterns, one write of the entire message.
template <class Hash>
std::string DigestOf(const std::string& data, const std::vector<size_t>& pieces = {SIZE_MAX})
{
    Hash hash;
    WriteInPieces(hash, data, pieces);
    hash.Finish();
    return Digest(hash);
}

// One message and the hex digest it must produce, compared as text with what Digest returns.
struct VectorCase {
    std::string message;
    const char* digest;
};

// RFC 1321, appendix A.5.
const VectorCase md5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The RIPEMD-160 authors' published test vectors.
const VectorCase ripemdCases[] = {
    {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
};

// Byte-wise, in a piece that crosses a block, and whole.
const std::vector<std::vector<size_t>> piecePatterns = {{SIZE_MAX}, {1}, {3, 61, 7}};

// Every vector is checked under all three piece patterns, so the seven MD5 messages give 21
// digests; the message is printed on failure to tell the cases apart.
TEST(MMD5StreamTest, MatchesTheRFC1321TestSuite)
{
    for (const VectorCase& c : md5Cases)
        for (const std::vector<size_t>& pieces : piecePatterns)
            EXPECT_EQ(DigestOf<MMD5Stream>(c.message, pieces), c.digest) << '"' << c.message << '"';
}

// Same scheme as the MD5 test: eight vectors under three piece patterns give 24 digests.
TEST(MRIPEMDStreamTest, MatchesThePublishedTestVectors)
{
    for (const VectorCase& c : ripemdCases)
        for (const std::vector<size_t>& pieces : piecePatterns)
            EXPECT_EQ(DigestOf<MRIPEMDStream>(c.message, pieces), c.digest) << '"' << c.message << '"';
}

// One million "a", written in uneven pieces that cross block boundaries at
// every offset.
TEST(MHashStreamTest, OneMillionAInUnevenPieces)
{
    const std::string million(1000000, 'a');
    // The sizes mix one below, equal to and one above the 64-byte block with small and large
    // pieces, so the held remainder is left at many different offsets.
    const std::vector<size_t> pieces = {1, 63, 64, 65, 7, 1000, 127, 4096, 13};
    EXPECT_EQ(DigestOf<MMD5Stream>(million, pieces), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(DigestOf<MRIPEMDStream>(million, pieces), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// Digests from openssl dgst (generate_crypto_fixtures.py) of generated
// messages of every length up to two blocks and some longer ones: every
// padding case, including the one that needs an extra block.
TEST(MHashStreamTest, MatchesOpenSSLOnGeneratedMessages)
{
    // Each fixture line has three fields: the message length, the MD5 hex and the RIPEMD-160 hex.
    // Requiring more than 130 lines keeps a missing or cut fixture from passing with few checks.
    const auto lines = ReadFixtureLines("digests.txt");
    ASSERT_GT(lines.size(), 130u);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 3u);
        const size_t length = std::stoul(line[0]);
        // The message is regenerated from its length, which is also its seed, so the fixture only
        // needs to store the length.
        const std::string message = GeneratedMessage(length, uint32_t(length));
        EXPECT_EQ(DigestOf<MMD5Stream>(message), line[1]) << "length " << length;
        EXPECT_EQ(DigestOf<MRIPEMDStream>(message), line[2]) << "length " << length;
        // The {5, 64, 1} pattern must give the same digest as the single write above, which ties
        // streaming to the fixture's lengths.
        EXPECT_EQ(DigestOf<MMD5Stream>(message, {5, 64, 1}), line[1]) << "length " << length;
        EXPECT_EQ(DigestOf<MRIPEMDStream>(message, {5, 64, 1}), line[2]) << "length " << length;
    }
}

// Checks two rules for one algorithm: after Finish, WriteDigest can be called more than once and
// writes the same digest each time, and Reset discards both a finished state and unfinished bytes
// so the next message hashes as if the stream were new.
template <class Hash>
void ExpectDigestRepeatsAndResetRestarts(const char* expected)
{
    Hash hash;
    hash.Write("abc", 3);
    hash.Finish();
    MMemoryStream out;
    hash.WriteDigest(out);
    // The second call appends to the same memory stream, so the hex text is the expected digest
    // twice in a row.
    hash.WriteDigest(out);
    const std::string twice = ToHex(Contents(out));
    EXPECT_EQ(twice, std::string(expected) + expected);

    // Bytes of an unfinished message are dropped by Reset as well.
    hash.Reset();
    hash.Write("unfinished", 10);
    // Without this Reset, "unfinished" would be hashed ahead of "abc" and the digest would not
    // match.
    hash.Reset();
    hash.Write("ab", 2);
    hash.Write("c", 1);
    hash.Finish();
    EXPECT_EQ(Digest(hash), expected);
}

TEST(MHashStreamTest, DigestCanBeWrittenAgainAndResetRestarts)
{
    ExpectDigestRepeatsAndResetRestarts<MMD5Stream>("900150983cd24fb0d6963f7d28e17f72");
    ExpectDigestRepeatsAndResetRestarts<MRIPEMDStream>("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

TEST(MHashStreamTest, DigestSizes)
{
    MMD5Stream md5;
    MRIPEMDStream ripemd;
    // GetBlockSize is expected to report 0 for MD5 but 64 for RIPEMD-160; the test pins both
    // values as they are.
    EXPECT_EQ(md5.GetDigestSize(), 16);
    EXPECT_EQ(ripemd.GetDigestSize(), 20);
    EXPECT_EQ(md5.GetBlockSize(), 0);
    EXPECT_EQ(ripemd.GetBlockSize(), 64);
}

// Records the blocks the base hands over.
class BlockRecorder : public MHashStream {
public:
    // Empty digest members, so only the base class's block handling is exercised.
    void WriteDigest(MStream&) override {}
    int32_t GetDigestSize() override { return 0; }
    // Copies each handed-over block at the current GetBlockSize length, so the tests can compare
    // exact block contents, zero fill included.
    void ProcessBlock(const uint8_t* block) override
    {
        blocks.emplace_back(reinterpret_cast<const char*>(block), size_t(GetBlockSize()));
    }
    std::vector<std::string> blocks;
};

TEST(MHashStreamTest, BaseGathersBlocksAndFinishZeroFillsTheLast)
{
    BlockRecorder hash;
    // With 4-byte blocks, "abcde" gives the block "abcd" and holds "e"; "fghij" completes "efgh"
    // and holds "ij".
    hash.SetBlockSize(4);
    hash.Write("abcde", 5);
    hash.Write("fghij", 5);
    EXPECT_EQ(hash.blocks, std::vector<std::string>({"abcd", "efgh"}));
    // Finish zero-fills the two held bytes to a full block; the second Finish hands over nothing
    // more, so the count stays at 3.
    hash.Finish();
    EXPECT_EQ(hash.blocks, std::vector<std::string>({"abcd", "efgh", std::string("ij\0\0", 4)}));
    hash.Finish();
    EXPECT_EQ(hash.blocks.size(), 3u);

    // A new size drops the gathered bytes; so does setting the same size.
    hash.Write("xy", 2);
    // "xy" is held at this point; setting the size, even to the same 4, drops it, so "1234" forms
    // a block by itself rather than "xy12".
    hash.SetBlockSize(4);
    hash.Write("1234", 4);
    EXPECT_EQ(hash.blocks.back(), "1234");
    hash.Write("z", 1);
    // The held "z" is dropped the same way, so "56" is a whole 2-byte block.
    hash.SetBlockSize(2);
    hash.Write("56", 2);
    EXPECT_EQ(hash.blocks.back(), "56");
}

TEST(MHashStreamTest, UnusableOperationsFail)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t code;
        const char* message;
    };
    // noBlock never gets a block size, emptied gets one and then has it set back to 0, and resized
    // is a RIPEMD-160 stream given 16 bytes instead of its 64.
    BlockRecorder noBlock;
    BlockRecorder emptied;
    emptied.SetBlockSize(8);
    emptied.SetBlockSize(0);
    MMD5Stream md5;
    MRIPEMDStream resized;
    resized.SetBlockSize(16);
    char buffer[4];
    const Case cases[] = {
        {"no block", [&] { noBlock.Write("a", 1); }, MException::kGeneral,
         "Cryptographic hash stream has not been initialized."},
        {"block removed", [&] { emptied.Write("a", 1); }, MException::kGeneral,
         "Cryptographic hash stream has not been initialized."},
        // The compression reads whole 64-byte blocks: a smaller block is
        // refused rather than read past its end.
        {"RIPEMD block resized", [&] { resized.Write(std::string(16, 'a').data(), 16); }, MException::kGeneral,
         "Cryptographic hash stream has not been initialized."},
        {"RIPEMD finish resized", [&] { resized.Finish(); }, MException::kGeneral,
         "Cryptographic hash stream has not been initialized."},
        {"read MD5", [&] { md5.Read(buffer, 4); }, MException::kNotImplemented,
         "Service \"read from stream\" is not implemented."},
        {"read RIPEMD", [&] { resized.Read(buffer, 4); }, MException::kNotImplemented,
         "Service \"read from stream\" is not implemented."},
    };
    // Thrown runs the call and returns the MException it raised, so each case can check both the
    // code and the message text.
    for (const Case& c : cases) {
        MException e = Thrown(c.call);
        EXPECT_EQ(e.GetCode(), c.code) << c.what;
        EXPECT_EQ(Text(e.GetMessage()), c.message) << c.what;
    }
}

} // namespace
