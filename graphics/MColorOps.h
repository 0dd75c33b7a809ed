#pragma once

// The sixteen colour operations as per-pixel policies. Each policy combines
// a source colour s with a destination pixel d under a weight w (0..255)
// and returns the new destination; the row kernels (MRowKernels) and the
// per-pixel walkers are templates over these policies, so the formulas exist
// once. Pixels are MColor words: r | g << 8 | b << 16 | a << 24.
//
// A policy has:
//   kOp                         its MColorOp;
//   Pixel(d, s, w) -> word      the exact formula;
// and, where the formula works channel by channel in 16-bit lanes, a
// vector form that the kernels use on SSE2:
//   kVector = true, kAlpha      what becomes of the alpha byte,
//   Vector(s, d, w) -> lanes    the new red, green and blue of two pixels
//                               held as eight 16-bit lanes.

#include <algorithm>
#include <cstdint>

#include "graphics/MColor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KESTRUNE_RASTER_SSE2 1
#else
#define KESTRUNE_RASTER_SSE2 0
#endif

namespace MColorOps {

inline constexpr uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 255; }
inline constexpr uint32_t MakeWord(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}
// The weighted mix: the weights add up to 255 and the sum is shifted by 8.
inline constexpr uint32_t Blend(uint32_t t, uint32_t d, uint32_t w) { return (t * w + d * (255 - w)) >> 8; }
inline constexpr int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// What a vectorised policy does with the destination's alpha byte.
enum class AlphaRule { Kept, Weight };

// The operations that work channel by channel: Derived::Channel(s, d, w)
// gives the new channel; alpha follows kAlpha.
template <typename Derived, AlphaRule Alpha = AlphaRule::Kept>
struct PerChannel {
    static constexpr AlphaRule kAlpha = Alpha;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        const uint32_t a = Alpha == AlphaRule::Kept ? Channel(d, 24) : w;
        return MakeWord(Derived::Channel(Channel(s, 0), Channel(d, 0), w),
                        Derived::Channel(Channel(s, 8), Channel(d, 8), w),
                        Derived::Channel(Channel(s, 16), Channel(d, 16), w), a);
    }
};

#if KESTRUNE_RASTER_SSE2
// 16-bit lane helpers for the vector forms: (x * w) >> 8 never leaves 16 bits
// because every product here is at most 256 * 255.
inline __m128i Mix16(__m128i t, __m128i d, __m128i w)
{
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, w), _mm_mullo_epi16(d, inverse)), 8);
}
inline __m128i AddOne16(__m128i v) { return _mm_add_epi16(v, _mm_set1_epi16(1)); }
#endif

struct Alphablend : PerChannel<Alphablend> {
    static constexpr MColorOp kOp = MColorOp::Alphablend;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return Blend(s, d, w); }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i d, __m128i w) { return Mix16(s, d, w); }
#endif
};

struct Modulate : PerChannel<Modulate> {
    static constexpr MColorOp kOp = MColorOp::Modulate;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return Blend((s * (d + 1)) >> 8, d, w); }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i d, __m128i w)
    {
        return Mix16(_mm_srli_epi16(_mm_mullo_epi16(s, AddOne16(d)), 8), d, w);
    }
#endif
};

// Copy writes all four bytes: the source's red, green and blue, alpha w.
struct Copy : PerChannel<Copy, AlphaRule::Weight> {
    static constexpr MColorOp kOp = MColorOp::Copy;
    static uint32_t Channel(uint32_t s, uint32_t, uint32_t) { return s; }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i, __m128i) { return s; }
#endif
};

// Onto a transparent pixel Overlay copies; otherwise it blends and adds the
// weight to the alpha.
struct Overlay {
    static constexpr MColorOp kOp = MColorOp::Overlay;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        const uint32_t da = Channel(d, 24);
        if (da == 0)
            return (s & 0x00FFFFFFu) | w << 24;
        return MakeWord(Blend(Channel(s, 0), Channel(d, 0), w), Blend(Channel(s, 8), Channel(d, 8), w),
                        Blend(Channel(s, 16), Channel(d, 16), w), std::min<uint32_t>(255, da + w));
    }
};

// The source's hue, the destination's saturation scaled by the source's, the
// destination's value, blended in.
struct Color {
    static constexpr MColorOp kOp = MColorOp::Color;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        uint8_t hs, ss, vs, hd, sd, vd;
        MColor::ToHSV(MColor::FromWord(s), hs, ss, vs);
        MColor::ToHSV(MColor::FromWord(d), hd, sd, vd);
        MColor t;
        MColor::FromHSV(t, hs, uint8_t((sd * (ss + 1)) >> 8), vd);
        return MakeWord(Blend(t.red, Channel(d, 0), w), Blend(t.green, Channel(d, 8), w),
                        Blend(t.blue, Channel(d, 16), w), Channel(d, 24));
    }
};

struct Invert : PerChannel<Invert> {
    static constexpr MColorOp kOp = MColorOp::Invert;
    static uint32_t Channel(uint32_t, uint32_t d, uint32_t w) { return Blend(255 - d, d, w); }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i, __m128i d, __m128i w) { return Mix16(_mm_sub_epi16(_mm_set1_epi16(255), d), d, w); }
#endif
};

struct Add : PerChannel<Add> {
    static constexpr MColorOp kOp = MColorOp::Add;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return std::min<uint32_t>(255, d + (((s + 1) * w) >> 8)); }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i d, __m128i w)
    {
        const __m128i k = _mm_srli_epi16(_mm_mullo_epi16(AddOne16(s), w), 8);
        return _mm_min_epi16(_mm_add_epi16(d, k), _mm_set1_epi16(255));
    }
#endif
};

struct Subtract : PerChannel<Subtract> {
    static constexpr MColorOp kOp = MColorOp::Subtract;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        return uint32_t(std::max<int32_t>(0, int32_t(d) - int32_t(((s + 1) * w) >> 8)));
    }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i d, __m128i w)
    {
        return _mm_subs_epu16(d, _mm_srli_epi16(_mm_mullo_epi16(AddOne16(s), w), 8));
    }
#endif
};

// Lighten and Darken move the brightest channel by the weight and scale the
// other two with it, keeping the hue.
struct Lighten {
    static constexpr MColorOp kOp = MColorOp::Lighten;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        const uint32_t ms = std::max({Channel(s, 0), Channel(s, 8), Channel(s, 16)});
        const uint32_t md = std::max({Channel(d, 0), Channel(d, 8), Channel(d, 16)});
        const uint32_t n = std::min<uint32_t>(255, md + ((w * (ms + 1)) >> 8));
        return Scale(d, n, md);
    }
    // Each channel becomes channel * n / md; a black pixel becomes the grey n.
    static uint32_t Scale(uint32_t d, uint32_t n, uint32_t md)
    {
        if (md == 0)
            return MakeWord(n, n, n, Channel(d, 24));
        return MakeWord(Channel(d, 0) * n / md, Channel(d, 8) * n / md, Channel(d, 16) * n / md, Channel(d, 24));
    }
};

struct Darken {
    static constexpr MColorOp kOp = MColorOp::Darken;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        const uint32_t ms = std::max({Channel(s, 0), Channel(s, 8), Channel(s, 16)});
        const uint32_t md = std::max({Channel(d, 0), Channel(d, 8), Channel(d, 16)});
        const uint32_t n = uint32_t(std::max<int32_t>(0, int32_t(md) - int32_t((w * (256 - ms)) >> 8)));
        return Lighten::Scale(d, n, md);
    }
};

// One-sided: 0 wherever the destination is at least the source.
struct Difference : PerChannel<Difference> {
    static constexpr MColorOp kOp = MColorOp::Difference;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return Blend(s > d ? s - d : 0, d, w); }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVector = true;
    static __m128i Vector(__m128i s, __m128i d, __m128i w) { return Mix16(_mm_subs_epu16(s, d), d, w); }
#endif
};

// Gain around 127 from 17 (s = 0) down to 1 (s = 255); signed division.
struct IncContrast : PerChannel<IncContrast> {
    static constexpr MColorOp kOp = MColorOp::IncContrast;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        const int32_t t = Clamp255(127 + (4335 - 16 * int32_t(s)) * (int32_t(d) - 127) / 255);
        return Blend(uint32_t(t), d, w);
    }
};

// Gain around 127 of s / 255; signed division.
struct DecContrast : PerChannel<DecContrast> {
    static constexpr MColorOp kOp = MColorOp::DecContrast;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        const int32_t t = Clamp255(127 + int32_t(s) * (int32_t(d) - 127) / 255);
        return Blend(uint32_t(t), d, w);
    }
};

struct LightenByContrast : PerChannel<LightenByContrast> {
    static constexpr MColorOp kOp = MColorOp::LightenByContrast;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        const uint32_t k = ((s + 1) * w) >> 8;
        return k == 255 ? 255 : std::min<uint32_t>(255, d * 255 / (255 - k));
    }
};

struct DarkenByContrast : PerChannel<DarkenByContrast> {
    static constexpr MColorOp kOp = MColorOp::DarkenByContrast;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        const int32_t k = int32_t(((256 - s) * w) >> 8);
        return k == 255 ? 0 : uint32_t(Clamp255((int32_t(d) - k) * 255 / (255 - k)));
    }
};

// Wraps instead of clamping and takes no weight.
struct AddAndOverflow {
    static constexpr MColorOp kOp = MColorOp::AddAndOverflow;
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t)
    {
        // Byte-wise: the low seven bits add without reaching the next
        // channel, the top bit of each channel is their exclusive or.
        const uint32_t sum = ((d & 0x007F7F7Fu) + (s & 0x007F7F7Fu)) ^ ((d ^ s) & 0x00808080u);
        return sum | (d & 0xFF000000u);
    }
#if KESTRUNE_RASTER_SSE2
    static constexpr bool kVectorWords = true;
    // Whole pixels at once: byte-wise wrapping addition, alpha kept.
    static __m128i Words(__m128i d, __m128i s)
    {
        const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
        return _mm_or_si128(_mm_andnot_si128(alpha, _mm_add_epi8(d, s)), _mm_and_si128(alpha, d));
    }
#endif
};

// The one list of the operations 1..16, in their stored order: everything
// made once per operation (kernel instantiations, tables) is made from it.
#define KESTRUNE_FOR_EACH_COLOR_OP(X)                                                                   \
    X(Alphablend) X(Modulate) X(Copy) X(Overlay) X(Color) X(Invert) X(Add) X(Subtract) X(Lighten)       \
    X(Darken) X(Difference) X(IncContrast) X(DecContrast) X(LightenByContrast) X(DarkenByContrast)     \
    X(AddAndOverflow)

template <typename... Policies>
struct OpList {};
template <typename Ignored, typename... Policies>
struct OpListOf {
    using Type = OpList<Policies...>;
};
#define KESTRUNE_COLOR_OP_TYPE(Name) , Name
using AllOps = OpListOf<void KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_COLOR_OP_TYPE)>::Type;
#undef KESTRUNE_COLOR_OP_TYPE

}  // namespace MColorOps
