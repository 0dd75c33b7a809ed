// The row kernels for AVX2, in a file of their own built with -mavx2; the
// processor is asked before any of it runs. Everything here, the policies
// included, sits in an anonymous namespace, so no function built for AVX2
// can be picked by the linker for code that runs without it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include <immintrin.h>

namespace {

#include "graphics/MColorOps.h"

// Eight pixels a vector; widened, each 128-bit half holds two pixels of four
// 16-bit lanes (the unpack and pack instructions work per half).
struct Avx2 {
    using Vector = __m256i;
    static constexpr int32_t kPixels = 8;

    static Vector Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector Broadcast(uint32_t word) { return _mm256_set1_epi32(int32_t(word)); }
    static Vector WidenLow(Vector v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static Vector WidenHigh(Vector v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static Vector Pack(Vector low, Vector high) { return _mm256_packus_epi16(low, high); }
    static Vector Set16(int32_t value) { return _mm256_set1_epi16(int16_t(value)); }
    static Vector SpreadWordBytes(Vector words, char byte)
    {
        const char b0 = byte, b1 = char(byte + 4), b2 = char(byte + 8), b3 = char(byte + 12);
        return _mm256_shuffle_epi8(words, _mm256_setr_epi8(b0, b0, b0, b0, b1, b1, b1, b1, b2, b2, b2, b2, b3, b3, b3, b3,
                                                           b0, b0, b0, b0, b1, b1, b1, b1, b2, b2, b2, b2, b3, b3, b3, b3));
    }
    static void AlphaLanes(Vector source, Vector, Vector, Vector& wLow, Vector& wHigh)
    {
        const Vector alpha = SpreadWordBytes(source, 3);
        wLow = WidenLow(alpha);
        wHigh = WidenHigh(alpha);
    }
    static Vector SpreadBytes(const uint8_t* m)
    {
        const Vector words = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
        return SpreadWordBytes(words, 0);
    }
    static Vector Flip(Vector v, uint32_t flip) { return _mm256_xor_si256(v, _mm256_set1_epi8(char(flip))); }

    static Vector Mix(Vector t, Vector d, Vector w)
    {
        const Vector inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), w);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, w), _mm256_mullo_epi16(d, inverse)), 8);
    }
    static Vector MulShift(Vector a, Vector b) { return _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 8); }
    static Vector AddOne(Vector v) { return _mm256_add_epi16(v, _mm256_set1_epi16(1)); }
    static Vector Complement(Vector v) { return _mm256_sub_epi16(_mm256_set1_epi16(255), v); }
    static Vector AddSaturated(Vector a, Vector b)
    {
        return _mm256_min_epi16(_mm256_add_epi16(a, b), _mm256_set1_epi16(255));
    }
    static Vector SubtractSaturated(Vector a, Vector b) { return _mm256_subs_epu16(a, b); }
    static Vector AddBytes(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
    static Vector KeepAlpha(Vector color, Vector alpha)
    {
        return _mm256_blendv_epi8(color, alpha, _mm256_set1_epi32(int32_t(0xFF000000u)));
    }
};

#include "graphics/MRowKernelsBody.h"

#define KESTRUNE_INSTANTIATE_AVX2(Policy) KESTRUNE_INSTANTIATE_ROW_KERNELS_FOR(Avx2, Policy)
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_INSTANTIATE_AVX2)
#undef KESTRUNE_INSTANTIATE_AVX2
constexpr std::array<MRowKernels, kColorOpCount> kAvx2Tables = MakeRowKernelTables<Avx2>(MColorOps::AllOps{});

}  // namespace

const MRowKernels* GetAvx2RowKernels(MColorOp op) noexcept
{
    return IsDrawingColorOp(op) ? &kAvx2Tables[size_t(op)] : nullptr;
}

void CopyWordRowsAvx2(uint32_t* d, ptrdiff_t dStride, const uint32_t* s, ptrdiff_t sStride, int32_t count,
                      int32_t rows) noexcept
{
    CopyWordRowsImpl<Avx2>(d, dStride, s, sStride, count, rows);
}

#endif
