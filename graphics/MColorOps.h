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
// vector form that the kernels use with each instruction set:
//   kVector = true, kAlpha      what becomes of the alpha byte,
//   Vector<Simd>(s, d, w)       the new red, green and blue of pixels held
//                               as 16-bit lanes (four lanes a pixel), written
//                               with the lane operations of Simd (see
//                               MRowKernelsBody.h).

#include <algorithm>
#include <cstdint>

#include "graphics/MColor.h"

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


struct Alphablend : PerChannel<Alphablend> {
    static constexpr MColorOp kOp = MColorOp::Alphablend;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return Blend(s, d, w); }
    // The same formula on red and blue at once and on green in place: no
    // lane's sum reaches 2^16, so none carries into the next.
    static uint32_t Pixel(uint32_t d, uint32_t s, uint32_t w)
    {
        const uint32_t v = 255 - w;
        const uint32_t redBlue = (((s & 0x00FF00FFu) * w + (d & 0x00FF00FFu) * v) >> 8) & 0x00FF00FFu;
        const uint32_t green = (((s & 0x0000FF00u) * w + (d & 0x0000FF00u) * v) >> 8) & 0x0000FF00u;
        return redBlue | green | (d & 0xFF000000u);
    }
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V d, V w)
    {
        return Simd::Mix(s, d, w);
    }
};

struct Modulate : PerChannel<Modulate> {
    static constexpr MColorOp kOp = MColorOp::Modulate;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return Blend((s * (d + 1)) >> 8, d, w); }
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V d, V w)
    {
        return Simd::Mix(Simd::MulShift(s, Simd::AddOne(d)), d, w);
    }
};

// Copy writes all four bytes: the source's red, green and blue, alpha w.
struct Copy : PerChannel<Copy, AlphaRule::Weight> {
    static constexpr MColorOp kOp = MColorOp::Copy;
    static uint32_t Channel(uint32_t s, uint32_t, uint32_t) { return s; }
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V, V)
    {
        return s;
    }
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
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V, V d, V w)
    {
        return Simd::Mix(Simd::Complement(d), d, w);
    }
};

struct Add : PerChannel<Add> {
    static constexpr MColorOp kOp = MColorOp::Add;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w) { return std::min<uint32_t>(255, d + (((s + 1) * w) >> 8)); }
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V d, V w)
    {
        return Simd::AddSaturated(d, Simd::MulShift(Simd::AddOne(s), w));
    }
};

struct Subtract : PerChannel<Subtract> {
    static constexpr MColorOp kOp = MColorOp::Subtract;
    static uint32_t Channel(uint32_t s, uint32_t d, uint32_t w)
    {
        return uint32_t(std::max<int32_t>(0, int32_t(d) - int32_t(((s + 1) * w) >> 8)));
    }
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V d, V w)
    {
        return Simd::SubtractSaturated(d, Simd::MulShift(Simd::AddOne(s), w));
    }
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
    static constexpr bool kVector = true;
    template <typename Simd, typename V>
    static V Vector(V s, V d, V w)
    {
        return Simd::Mix(Simd::SubtractSaturated(s, d), d, w);
    }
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
    // Whole pixels at once: byte-wise wrapping addition, alpha kept.
    static constexpr bool kVectorWords = true;
    template <typename Simd, typename V>
    static V Words(V d, V s)
    {
        return Simd::KeepAlpha(Simd::AddBytes(d, s), d);
    }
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
