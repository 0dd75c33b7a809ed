/*
 * Checks MBlowfishStream block code against published ECB and key-length vectors and against
 * openssl CBC fixtures, then covers text keys, saving, loading and generating keys, and the base
 * MCryptoStream's refused services. ReverseHalves converts between the stream's byte order and the
 * published one. LoadRepeatedKey fills the 56-byte key from a shorter key. EncodeOne and DecodeOne
 * run a single block. Encrypt and Decrypt pass whole messages through a writing stream and a
 * reading stream over memory streams; Finish must be called before the target's contents are read.
 */
#include "io/MCryptoStream.h"

#include "CryptoTestSupport.h"

#include <functional>

namespace {

// The stream takes each 4-byte half of a block least significant byte
// first; the published vectors and openssl take it most significant byte
// first. Reversing every 4-byte group converts between the two, so the
// tests convert explicitly: stream block = ReverseHalves(published block).
std::string ReverseHalves(std::string bytes)
{
    // Only whole 4-byte groups are reversed, and 1 to 3 trailing bytes stay as they are. For
    // example, bytes 01 02 03 04 05 become 04 03 02 01 05.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::swap(bytes[at], bytes[at + 3]);
        std::swap(bytes[at + 1], bytes[at + 2]);
    }
    return bytes;
}

// The stream's key is always 56 bytes, and key bytes are taken modulo 56.
// A published key of a length that divides 56, repeated to fill the 56
// bytes, therefore schedules exactly the tables of the published key.
void LoadRepeatedKey(MBlowfishStream& stream, const std::string& key)
{
    // An 8-byte key is repeated 7 times to give exactly 56 bytes. A 3-byte key would reach 57 and
    // fail the assertion, because 3 does not divide 56.
    std::string full;
    while (full.size() < 56)
        full += key;
    ASSERT_EQ(full.size(), 56u) << "key length must divide 56";
    MMemoryStream source;
    source.Write(full.data(), 56);
    // Rewinding is needed because Write leaves the position at the end; LoadKey would otherwise
    // read no bytes and keep the stream's earlier key.
    source.Seek(0, MStream::kFromStart);
    stream.LoadKey(source);
}

// An owned 8-bit text (MString borrows a char pointer without copying).
MString Text8(const std::string& bytes)
{
    return MString::From8Bit(bytes.data(), int32_t(bytes.size()));
}

std::string SavedKey(MBlowfishStream& stream)
{
    MMemoryStream out;
    stream.SaveKey(out);
    return Contents(out);
}

// The block must hold at least 8 bytes, because EncodeBlock reads a full block from its data.
std::string EncodeOne(MBlowfishStream& stream, const std::string& block)
{
    uint8_t out[8];
    stream.EncodeBlock(reinterpret_cast<const uint8_t*>(block.data()), out);
    return std::string(reinterpret_cast<char*>(out), 8);
}

std::string DecodeOne(MBlowfishStream& stream, const std::string& block)
{
    uint8_t out[8];
    stream.DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()), out);
    return std::string(reinterpret_cast<char*>(out), 8);
}

struct EcbCase {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's Blowfish ECB test vectors (big-endian halves, 8-byte keys).
const EcbCase ecbCases[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// One stream serves every case. Each LoadRepeatedKey replaces the key, so the cases do not affect
// one another, and each is checked in both directions.
TEST(MBlowfishStreamTest, BlockCodeMatchesThePublishedECBVectors)
{
    MMemoryStream unused;
    MBlowfishStream stream(&unused, MBufferingStream::kWriting);
    for (const EcbCase& c : ecbCases) {
        LoadRepeatedKey(stream, FromHex(c.key));
        const std::string plain = ReverseHalves(FromHex(c.plain));
        const std::string cipher = ReverseHalves(FromHex(c.cipher));
        EXPECT_EQ(ToHex(EncodeOne(stream, plain)), ToHex(cipher)) << c.key << " " << c.plain;
        EXPECT_EQ(ToHex(DecodeOne(stream, cipher)), ToHex(plain)) << c.key << " " << c.plain;
    }
}

// The variable-key-length vectors of the same set: plaintext
// FEDCBA9876543210 under the first n bytes of one key, for the lengths n
// that divide 56.
TEST(MBlowfishStreamTest, BlockCodeMatchesThePublishedKeyLengthVectors)
{
    // The key is 24 bytes. Of the divisors of 56 (1, 2, 4, 7, 8, 14, 28, 56), only those up to 24
    // can be cut from it, which gives these six lengths.
    struct Case {
        size_t length;
        const char* cipher;
    };
    const Case cases[] = {
        {1, "F9AD597C49DB005E"}, {2, "E91D21C1D961A6D6"}, {4, "BE1E639408640F05"},
        {7, "8BB77032F960629D"}, {8, "E87A244E2CC85E82"}, {14, "1F85031C19E11968"},
    };
    const std::string key = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const std::string plain = ReverseHalves(FromHex("FEDCBA9876543210"));
    MMemoryStream unused;
    // A reading-mode stream encodes single blocks just as a writing one does, because block code
    // does not depend on the mode.
    MBlowfishStream stream(&unused, MBufferingStream::kReading);
    for (const Case& c : cases) {
        LoadRepeatedKey(stream, key.substr(0, c.length));
        EXPECT_EQ(ToHex(EncodeOne(stream, plain)), ToHex(ReverseHalves(FromHex(c.cipher)))) << c.length;
    }
}

// openssl enc -bf-cbc with an all-zero IV (generate_crypto_fixtures.py) over
// the generated message X gave Y; with the halves converted, the stream
// must turn ReverseHalves(X) into ReverseHalves(Y) and back.
TEST(MBlowfishStreamTest, CBCMatchesOpenSSL)
{
    // Each fixture line holds the key in hex, the message length and the cipher in hex. The
    // message itself is rebuilt from its length with the seed length + 1000.
    const auto lines = ReadFixtureLines("blowfish_cbc.txt");
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 3u);
        const std::string key = FromHex(line[0]);
        const size_t length = std::stoul(line[1]);
        const std::string plain = ReverseHalves(GeneratedMessage(length, uint32_t(length) + 1000));
        const std::string cipher = ReverseHalves(FromHex(line[2]));

        MMemoryStream target;
        MBlowfishStream writer(&target, MBufferingStream::kWriting);
        LoadRepeatedKey(writer, key);
        // The plaintext is written in pieces, so the output must not depend on how the writes cut
        // across the 8-byte blocks.
        WriteInPieces(writer, plain, {3, 8, 13});
        writer.Finish();
        EXPECT_EQ(ToHex(Contents(target)), ToHex(cipher)) << line[0] << " " << length;

        MMemoryStream source;
        source.Write(cipher.data(), int32_t(cipher.size()));
        source.Seek(0, MStream::kFromStart);
        MBlowfishStream reader(&source, MBufferingStream::kReading);
        LoadRepeatedKey(reader, key);
        // The buffer is 8 bytes longer than the message. Read returning exactly length shows that
        // reading stops at the end of the message and delivers no padding.
        std::string back(length + 8, '\0');
        EXPECT_EQ(reader.Read(back.data(), int32_t(back.size())), int32_t(length));
        back.resize(length);
        EXPECT_EQ(ToHex(back), ToHex(plain)) << line[0] << " " << length;
    }
}

std::string Encrypt(const MString& key, const std::string& plain)
{
    MMemoryStream target;
    MBlowfishStream stream(&target, MBufferingStream::kWriting);
    stream.SetKey(key);
    stream.Write(plain.data(), int32_t(plain.size()));
    stream.Finish();
    return Contents(target);
}

// Reads in requests of a fixed size and stops at the first short read. Requests of 1, 8 and 5000
// must all give back the same plaintext.
std::string Decrypt(const MString& key, const std::string& cipher, int32_t request)
{
    MMemoryStream source;
    source.Attach(static_cast<const void*>(cipher.data()), int32_t(cipher.size()));
    MBlowfishStream stream(&source, MBufferingStream::kReading);
    stream.SetKey(key);
    std::string out;
    std::string buffer(size_t(request), '\0');
    for (;;) {
        int32_t delivered = stream.Read(buffer.data(), request);
        out.append(buffer.data(), size_t(delivered));
        if (delivered < request)
            return out;
    }
}

TEST(MBlowfishStreamTest, TextKeyRoundTripKeepsTheLength)
{
    const MString key("Category cache key");
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 1000}) {
        const std::string plain = GeneratedMessage(length, uint32_t(length) * 3);
        const std::string cipher = Encrypt(key, plain);
        // The cipher has the plaintext's length for every size, including 0, 9 and 15, so nothing
        // is padded.
        EXPECT_EQ(cipher.size(), length);
        if (length >= 8) {
            EXPECT_NE(cipher.substr(0, 8), plain.substr(0, 8)) << length;
        }
        for (int32_t request : {1, 8, 5000})
            EXPECT_EQ(ToHex(Decrypt(key, cipher, request)), ToHex(plain)) << length << " / " << request;
        // A wrong key is not detected: it yields other bytes.
        if (length >= 8) {
            EXPECT_NE(Decrypt(MString("Category cache kez"), cipher, 5000), plain) << length;
        }
    }
}

TEST(MBlowfishStreamTest, ShortDataPassesUnchangedAndATailIsMaskedByTheLastBlock)
{
    const MString key("secret");
    const std::string five = "Hello";
    // Five bytes are less than one block, so they come out unchanged.
    EXPECT_EQ(Encrypt(key, five), five);

    const std::string thirteen = "ABCDEFGHIJKLM";
    const std::string cipher = Encrypt(key, thirteen);
    ASSERT_EQ(cipher.size(), 13u);
    MMemoryStream unused;
    MBlowfishStream stream(&unused, MBufferingStream::kWriting);
    stream.SetKey(key);
    // Of 13 bytes, the first 8 form one block, and its cipher equals the single-block encoding
    // under the same key.
    EXPECT_EQ(ToHex(cipher.substr(0, 8)), ToHex(EncodeOne(stream, thirteen.substr(0, 8))));
    // Each of the 5 tail bytes is checked as plain byte 8+i XOR plain byte i; the first is 'I' ^
    // 'A'.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(uint8_t(cipher[8 + i]), uint8_t(thirteen[8 + i] ^ thirteen[i])) << i;
}

TEST(MBlowfishStreamTest, TextKeyBytes)
{
    struct Case {
        const char* what;
        MString text;
        std::string key;
    };
    const std::string fiftySix = GeneratedMessage(56, 42);
    std::string printable56;
    // The characters run from '!' up to 'X', giving 56 printable bytes. Adding "XYZ" gives 59, and
    // only the first 56 are kept.
    for (int i = 0; i < 56; ++i)
        printable56 += char('!' + i);
    // Missing key bytes are zero: an empty text gives 56 zero bytes, and "abc" is followed by 53
    // zeros. U+0141 gives 0x41 and U+2603 gives 0x03.
    const Case cases[] = {
        {"empty", MString(), std::string(56, '\0')},
        {"short", MString("abc"), "abc" + std::string(53, '\0')},
        {"56", Text8(printable56), printable56},
        {"57 and more: the first 56", Text8(printable56 + "XYZ"), printable56},
        // Characters above U+00FF count by their low 8 bits.
        {"wide", MString(u"\u0141\u00E9\u2603"), std::string("\x41\xE9\x03", 3) + std::string(53, '\0')},
    };
    MMemoryStream unused;
    MBlowfishStream stream(&unused, MBufferingStream::kWriting);
    for (const Case& c : cases) {
        stream.SetKey(c.text);
        EXPECT_EQ(ToHex(SavedKey(stream)), ToHex(c.key)) << c.what;
    }
    // A text key acts as the same bytes loaded as a key.
    stream.SetKey(MString("abc"));
    const std::string block = "12345678";
    const std::string fromText = EncodeOne(stream, block);
    MMemoryStream source;
    source.Write(("abc" + std::string(53, '\0')).data(), 56);
    source.Seek(0, MStream::kFromStart);
    stream.LoadKey(source);
    EXPECT_EQ(ToHex(EncodeOne(stream, block)), ToHex(fromText));
}

TEST(MBlowfishStreamTest, LoadKeyFromAShortStreamKeepsTheUndeliveredBytes)
{
    MMemoryStream unused;
    MBlowfishStream stream(&unused, MBufferingStream::kWriting);
    std::string earlier;
    for (int i = 0; i < 56; ++i)
        earlier += char('a' + i % 26);
    stream.SetKey(Text8(earlier));
    // The source holds only 10 bytes. LoadKey replaces the first 10 key bytes and keeps the other
    // 46 from the earlier text key.
    MMemoryStream source;
    source.Write("0123456789", 10);
    source.Seek(0, MStream::kFromStart);
    stream.LoadKey(source);
    EXPECT_EQ(SavedKey(stream), "0123456789" + earlier.substr(10));
    // The tables follow the loaded key.
    MBlowfishStream same(&unused, MBufferingStream::kWriting);
    same.SetKey(Text8("0123456789" + earlier.substr(10)));
    EXPECT_EQ(ToHex(EncodeOne(stream, "abcdefgh")), ToHex(EncodeOne(same, "abcdefgh")));
}

TEST(MBlowfishStreamTest, GeneratedKeySavedAndLoadedDecrypts)
{
    const std::string plain = GeneratedMessage(100, 8);
    MMemoryStream target;
    MMemoryStream savedKey;
    {
        MBlowfishStream writer(&target, MBufferingStream::kWriting);
        writer.GenerateKey();
        writer.SaveKey(savedKey);
        writer.Write(plain.data(), int32_t(plain.size()));
        writer.Finish();
    }
    ASSERT_EQ(savedKey.GetSize(), 56);
    EXPECT_NE(Contents(target), plain);

    // Both memory streams are rewound because writing left their positions at the end.
    target.Seek(0, MStream::kFromStart);
    savedKey.Seek(0, MStream::kFromStart);
    MBlowfishStream reader(&target, MBufferingStream::kReading);
    reader.LoadKey(savedKey);
    std::string back(200, '\0');
    ASSERT_EQ(reader.Read(back.data(), 200), 100);
    back.resize(100);
    EXPECT_EQ(ToHex(back), ToHex(plain));
}

TEST(MBlowfishStreamTest, KeyGenerationDependsOnTheSeed)
{
    MMemoryStream unused;
    MBlowfishStream first(&unused, MBufferingStream::kWriting);
    MBlowfishStream second(&unused, MBufferingStream::kWriting);
    // The same seed gives the same key and the next seed gives another, so generation depends only
    // on the seed.
    first.GenerateKeyFromSeed(63512345678901234);
    second.GenerateKeyFromSeed(63512345678901234);
    EXPECT_EQ(SavedKey(first), SavedKey(second));
    second.GenerateKeyFromSeed(63512345678901235);
    EXPECT_NE(SavedKey(first), SavedKey(second));
    // Not a constant run of bytes.
    const std::string key = SavedKey(first);
    // npos here would mean that every byte equals the first one.
    EXPECT_NE(key.find_first_not_of(key[0]), std::string::npos);
}

// A cipher stream without a text key of its own.
class KeylessCipher : public MCryptoStream {
public:
    // There is no target and the stream is in writing mode. Every block and key service is empty,
    // so only the SetKey inherited from MCryptoStream runs.
    KeylessCipher() : MCryptoStream(nullptr, kWriting) {}
    void EncodeBlock(const uint8_t*, uint8_t*) override {}
    void DecodeBlock(const uint8_t*, uint8_t*) override {}
    void GenerateKey() override {}
    void SaveKey(MStream&) override {}
    void LoadKey(MStream&) override {}
};

TEST(MCryptoStreamTest, MissingKeyServicesFailAsNotImplemented)
{
    MMemoryStream unused;
    MBlowfishStream blowfish(&unused, MBufferingStream::kWriting);
    KeylessCipher keyless;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Both calls must throw kNotImplemented with the service named: Blowfish refuses a change of
    // key length, and the keyless cipher has no text-key service of its own.
    const Case cases[] = {
        {[&] { blowfish.SetKeyLength(448); }, "Service \"set crypto key length\" is not implemented."},
        {[&] { keyless.SetKey(MString("key")); }, "Service \"set crypto-stream key in text form\" is not implemented."},
    };
    for (const Case& c : cases) {
        MException e = Thrown(c.call);
        EXPECT_EQ(e.GetCode(), MException::kNotImplemented);
        EXPECT_EQ(Text(e.GetMessage()), c.message);
    }
}

} // namespace
