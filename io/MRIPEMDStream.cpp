// RIPEMD-160 as published by Dobbertin, Bosselaers and Preneel: two
// parallel lines of five rounds of sixteen steps over the block's sixteen
// little-endian words.

#include "core/MException.h"
#include "io/MByteOrder.h"
#include "io/MHashStream.h"

#include <cstring>

namespace {

constexpr int32_t kBlockSize = 64;

constexpr uint32_t kRIPEMDInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// Added in each round of the left and of the right line.
constexpr uint32_t kLeftConstants[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kRightConstants[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// The message word each step takes.
constexpr uint8_t kLeftWords[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13,
};
constexpr uint8_t kRightWords[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11,
};

// The rotation of each step.
constexpr uint8_t kLeftShifts[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6,
};
constexpr uint8_t kRightShifts[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11,
};

// The boolean function of round 0 to 4; the left line runs them forwards,
// the right line backwards.
template <int Round>
inline uint32_t Function(uint32_t x, uint32_t y, uint32_t z)
{
    if constexpr (Round == 0)
        return x ^ y ^ z;
    else if constexpr (Round == 1)
        return (x & y) | (~x & z);
    else if constexpr (Round == 2)
        return (x | ~y) ^ z;
    else if constexpr (Round == 3)
        return (x & z) | (y & ~z);
    else
        return x ^ (y | ~z);
}

// One line's five working words a, b, c, d, e.
struct Line {
    uint32_t a, b, c, d, e;
};

// a = ((a + f + word + constant) <<< shift) + e, c = c <<< 10, after which
// the roles move on: (a, b, c, d, e) becomes (e, a, b, c, d).
inline void Step(Line& v, uint32_t sum, int shift)
{
    const uint32_t next = RotateLeft32(v.a + sum, shift) + v.e;
    v.a = v.e;
    v.e = v.d;
    v.d = RotateLeft32(v.c, 10);
    v.c = v.b;
    v.b = next;
}

template <int Round>
inline void Steps(Line& left, Line& right, const uint32_t* x)
{
#pragma GCC unroll 16
    for (int i = 16 * Round; i < 16 * Round + 16; ++i) {
        Step(left, Function<Round>(left.b, left.c, left.d) + x[kLeftWords[i]] + kLeftConstants[Round], kLeftShifts[i]);
        Step(right, Function<4 - Round>(right.b, right.c, right.d) + x[kRightWords[i]] + kRightConstants[Round],
             kRightShifts[i]);
    }
}

void CompressRIPEMD(uint32_t state[5], const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian32(block + 4 * i);
    Line left = {state[0], state[1], state[2], state[3], state[4]};
    Line right = left;
    Steps<0>(left, right, x);
    Steps<1>(left, right, x);
    Steps<2>(left, right, x);
    Steps<3>(left, right, x);
    Steps<4>(left, right, x);
    const uint32_t first = state[1] + left.c + right.d;
    state[1] = state[2] + left.d + right.e;
    state[2] = state[3] + left.e + right.a;
    state[3] = state[4] + left.a + right.b;
    state[4] = state[0] + left.b + right.c;
    state[0] = first;
}

} // namespace

MRIPEMDStream::MRIPEMDStream()
{
    SetBlockSize(kBlockSize);
    MRIPEMDStream::Reset();
}

MRIPEMDStream::~MRIPEMDStream() = default;

void MRIPEMDStream::Reset()
{
    MHashStream::Reset();
    fProcessedBytes = 0;
    for (int i = 0; i < 5; ++i)
        fState[i] = kRIPEMDInitialState[i];
}

void MRIPEMDStream::ProcessBlock(const uint8_t* block)
{
    // The compression reads 64 bytes: a block resized through SetBlockSize
    // would be read past its end.
    if (GetBlockSize() != kBlockSize)
        MThrow("Cryptographic hash stream has not been initialized.");
    CompressRIPEMD(fState, block);
    fProcessedBytes += kBlockSize;
}

void MRIPEMDStream::Finish()
{
    if (GetBlockSize() != kBlockSize)
        MThrow("Cryptographic hash stream has not been initialized.");
    fProcessedBytes += uint64_t(fFill);
    const uint64_t bitCount = fProcessedBytes << 3;
    uint8_t* block = fBlock.Get();
    block[fFill++] = 0x80;
    std::memset(block + fFill, 0, size_t(kBlockSize - fFill));
    if (fFill > kBlockSize - 8) {
        CompressRIPEMD(fState, block);
        std::memset(block, 0, kBlockSize);
    }
    StoreLittleEndian32(uint32_t(bitCount), block + 56);
    StoreLittleEndian32(uint32_t(bitCount >> 32), block + 60);
    CompressRIPEMD(fState, block);
    fFill = 0;
}

void MRIPEMDStream::WriteDigest(MStream& stream)
{
    uint8_t digest[kDigestSize];
    StoreLittleEndian32(fState, 5, digest);
    stream.Write(digest, kDigestSize);
}
