// MD5 as RFC 1321 describes it.

#include "io/MByteOrder.h"
#include "io/MHashStream.h"

namespace {

constexpr uint32_t kMD5InitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// floor(2^32 * |sin(i + 1)|).
constexpr uint32_t kSines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// The four rotations of each round, used in turn.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// One operation: a = b + ((a + f + word + sine) <<< shift), after which the
// roles move on: (a, b, c, d) becomes (d, a, b, c).
inline void Step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t f, uint32_t word, uint32_t sine, int shift)
{
    // Rotates the sum, then shifts the roles, so each call's result becomes the next call's b.
    const uint32_t next = b + RotateLeft32(a + f + word + sine, shift);
    a = d;
    d = c;
    c = b;
    b = next;
}

// Loads the 64-byte block as 16 little-endian words and runs four rounds of 16 steps, each round
// with its own mixing function, word order and rotations.
void CompressMD5(uint32_t state[4], const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        Step(a, b, c, d, (b & c) | (~b & d), x[i], kSines[i], kShifts[0][i & 3]);
#pragma GCC unroll 16
    for (int i = 16; i < 32; ++i)
        Step(a, b, c, d, (b & d) | (c & ~d), x[(5 * i + 1) & 15], kSines[i], kShifts[1][i & 3]);
#pragma GCC unroll 16
    for (int i = 32; i < 48; ++i)
        Step(a, b, c, d, b ^ c ^ d, x[(3 * i + 5) & 15], kSines[i], kShifts[2][i & 3]);
#pragma GCC unroll 16
    for (int i = 48; i < 64; ++i)
        Step(a, b, c, d, c ^ (b | ~d), x[(7 * i) & 15], kSines[i], kShifts[3][i & 3]);
    // The round results are added to the incoming state rather than replacing it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

MMD5Stream::MMD5Stream()
{
    MMD5Stream::Reset();
}

MMD5Stream::~MMD5Stream() = default;

void MMD5Stream::Reset()
{
    MHashStream::Reset();
    fBitCount = 0;
    for (int i = 0; i < 4; ++i)
        fState[i] = kMD5InitialState[i];
}

void MMD5Stream::Write(const void* bytes, int32_t count)
{
    if (count <= 0)
        return;
    // These are the bytes already waiting in fInput, taken from the length so far: after 100
    // bytes, 800 bits give 100 & 63 = 36.
    int32_t used = int32_t((fBitCount >> 3) & 63);
    fBitCount += uint64_t(count) << 3;
    MGatherBlocks(fInput, 64, used, bytes, count, [this](const uint8_t* block) { CompressMD5(fState, block); });
}

void MMD5Stream::Finish()
{
    static const uint8_t padding[64] = {0x80};
    const uint64_t bitCount = fBitCount;
    const int32_t used = int32_t((bitCount >> 3) & 63);
    // Pads to 56 bytes modulo 64: 36 used takes 20 bytes, and 60 used takes 60, ending a block and
    // leaving 56. The length was saved before this Write adds the padding to fBitCount.
    Write(padding, used < 56 ? 56 - used : 120 - used);
    // The 64-bit bit count fills the last eight bytes of the waiting block, which is then
    // compressed directly.
    StoreLittleEndian32(uint32_t(bitCount), fInput + 56);
    StoreLittleEndian32(uint32_t(bitCount >> 32), fInput + 60);
    CompressMD5(fState, fInput);
}

void MMD5Stream::WriteDigest(MStream& stream)
{
    uint8_t digest[kDigestSize];
    StoreLittleEndian32(fState, 4, digest);
    stream.Write(digest, kDigestSize);
}
