#pragma once

// The SSE2 lane arithmetic of the rasteriser, for the files built for the
// baseline instruction set only. It sits in an anonymous namespace, so no
// file built for another instruction set can lend its own copy of these
// functions to the others.

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define KESTRUNE_RASTER_X86 1
#else
#define KESTRUNE_RASTER_X86 0
#endif

#if KESTRUNE_RASTER_X86
namespace {

// Four pixels a vector; widened, two pixels of four 16-bit lanes.
struct Sse2 {
    using Vector = __m128i;
    static constexpr int32_t kPixels = 4;

    static Vector Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vector Broadcast(uint32_t word) { return _mm_set1_epi32(int32_t(word)); }
    static Vector WidenLow(Vector v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static Vector WidenHigh(Vector v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static Vector Pack(Vector low, Vector high) { return _mm_packus_epi16(low, high); }
    static Vector Set16(int32_t value) { return _mm_set1_epi16(int16_t(value)); }
    static void AlphaLanes(Vector, Vector low, Vector high, Vector& wLow, Vector& wHigh)
    {
        wLow = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF);
        wHigh = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF);
    }
    static Vector SpreadBytes(const uint8_t* m)
    {
        int32_t bytes;
        std::memcpy(&bytes, m, 4);
        const Vector v = _mm_cvtsi32_si128(bytes);
        const Vector pairs = _mm_unpacklo_epi8(v, v);
        return _mm_unpacklo_epi16(pairs, pairs);
    }
    static Vector Flip(Vector v, uint32_t flip) { return _mm_xor_si128(v, _mm_set1_epi8(char(flip))); }

    static Vector Mix(Vector t, Vector d, Vector w)
    {
        const Vector inverse = _mm_sub_epi16(_mm_set1_epi16(255), w);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, w), _mm_mullo_epi16(d, inverse)), 8);
    }
    static Vector MulShift(Vector a, Vector b) { return _mm_srli_epi16(_mm_mullo_epi16(a, b), 8); }
    static Vector AddOne(Vector v) { return _mm_add_epi16(v, _mm_set1_epi16(1)); }
    static Vector Complement(Vector v) { return _mm_sub_epi16(_mm_set1_epi16(255), v); }
    static Vector AddSaturated(Vector a, Vector b) { return _mm_min_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(255)); }
    static Vector SubtractSaturated(Vector a, Vector b) { return _mm_subs_epu16(a, b); }
    static Vector AddBytes(Vector a, Vector b) { return _mm_add_epi8(a, b); }
    static Vector KeepAlpha(Vector color, Vector alpha)
    {
        const Vector mask = _mm_set1_epi32(int32_t(0xFF000000u));
        return _mm_or_si128(_mm_andnot_si128(mask, color), _mm_and_si128(mask, alpha));
    }
};

}  // namespace
#endif
