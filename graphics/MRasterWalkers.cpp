// The walkers of every colour operation: each walk is instantiated with a
// painter that combines a pixel by the operation's formula inline, under the
// weight ((colour alpha + 1) * coverage) >> 8.

#include "graphics/MRasterWalkers.h"

#include "graphics/MColorOps.h"
#include "graphics/MSimdSse2.h"

namespace {

// Maps each colour-operation value to its policy type in MColorOps, one specialisation per
// operation.
template <MColorOp Op>
struct PolicyOf;
#define KESTRUNE_POLICY_OF(Name)                                                                            \
    template <>                                                                                             \
    struct PolicyOf<MColorOp::Name> {                                                                       \
        using Type = MColorOps::Name;                                                                       \
    };
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_POLICY_OF)
#undef KESTRUNE_POLICY_OF

template <MColorOp Op>
class PolicyPainter {
public:
    // Alpha plus one makes the weight reach the full range: alpha 255 and coverage 255 give 255 *
    // 256 >> 8 = 255, while alpha 0 gives a weight of 0 at any coverage.
    PolicyPainter(const MRasterSurface& surface, uint32_t color)
        : fPixels(surface.pixels), fWidth(surface.width), fColor(color), fAlphaPlusOne((color >> 24) + 1)
#if KESTRUNE_RASTER_X86
          ,
          fSource16(Sse2::WidenLow(Sse2::Broadcast(color))), fAlphaPlusOne16(Sse2::Set16(int32_t(fAlphaPlusOne)))
#endif
    {
    }
    // The checked walks call this with coordinates already tested against the clip.
    void operator()(int64_t x, int64_t y, uint32_t coverage) const { At(Address(x, y), coverage); }
    // The walks that stay inside the clip step a pixel pointer.
    uint32_t* Address(int64_t x, int64_t y) const { return fPixels + (y * fWidth + x); }
    // Row stride in pixels, which the pointer-stepping walk uses to move along the minor axis.
    ptrdiff_t RowLength() const { return ptrdiff_t(fWidth); }
    void At(uint32_t* pixel, uint32_t coverage) const
    {
        *pixel = Policy::Pixel(*pixel, fColor, (coverage * fAlphaPlusOne) >> 8);
    }
    // pixel with 255 - share and across with share; across is pixel itself
    // when share is 0, and pixel's word is then the one stored last.
    void AtPair(uint32_t* pixel, uint32_t* across, uint32_t share) const
    {
#if KESTRUNE_RASTER_X86
        if constexpr (kVector) {
            // The two pixels in the low half, in 16-bit lanes.
            const __m128i target = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(*pixel)),
                                                      _mm_cvtsi32_si128(int32_t(*across)));
            // Share is at most 255, so the XOR turns the four low lanes (pixel) into 255 - share
            // and leaves share in the four high lanes (across).
            const __m128i coverage = _mm_xor_si128(Sse2::Set16(int32_t(share)), _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255));
            const __m128i weight = Sse2::MulShift(coverage, fAlphaPlusOne16);
            const __m128i mixed = Policy::template Vector<Sse2>(fSource16, Sse2::WidenLow(target), weight);
            // Policies whose alpha rule is Kept take the alpha from the target words; the others
            // take it from the packed weights.
            const __m128i alphaSource =
                Policy::kAlpha == MColorOps::AlphaRule::Kept ? target : Sse2::Pack(weight, weight);
            const __m128i words = Sse2::KeepAlpha(Sse2::Pack(mixed, mixed), alphaSource);
            *across = uint32_t(_mm_cvtsi128_si32(_mm_srli_epi64(words, 32)));
            *pixel = uint32_t(_mm_cvtsi128_si32(words));
            // Across is stored before pixel, so when both point at the same word, the pixel's
            // result is the one that stays.
            return;
        }
#endif
        // In the scalar path across is never written when share is 0, so an across that is the
        // pixel itself cannot overwrite it.
        At(pixel, 255 - share);
        if (share != 0)
            At(across, share);
    }

private:
    using Policy = typename PolicyOf<Op>::Type;
    // True only when the policy declares a kVector that is true; a policy without one uses the
    // scalar path.
    static constexpr bool kVector = requires { requires Policy::kVector; };

    uint32_t* fPixels;
    int64_t fWidth;
    uint32_t fColor;
    uint32_t fAlphaPlusOne;
#if KESTRUNE_RASTER_X86
    __m128i fSource16, fAlphaPlusOne16;
#endif
};

}  // namespace

// The integer walk places a step on every whole point from end to end, so both ends always count
// as sampled.
template <MColorOp Op>
uint32_t WalkLine(const MRasterSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                  uint32_t omit)
{
    PolicyPainter<Op> paint(surface, color);
    MRasterWalk::IntegerLine(surface.clip, x1, y1, x2, y2, omit, paint);
    return kLineFrom | kLineTo;
}

// RealLine reports which of the caller's ends a sample fell on; a cut or missed end drops its
// flag.
template <MColorOp Op>
uint32_t WalkLineF(const MRasterSurface& surface, double x1, double y1, double x2, double y2, uint32_t color,
                   uint32_t omit)
{
    PolicyPainter<Op> paint(surface, color);
    return MRasterWalk::RealLine(surface.clip, x1, y1, x2, y2, omit, paint);
}

// Draws nothing for r below 1 or above 46340, or when the clip is empty.
template <MColorOp Op>
void WalkArcs(const MRasterSurface& surface, const MRectT<int>& centres, int32_t r, uint32_t color)
{
    PolicyPainter<Op> paint(surface, color);
    MRasterWalk::Arcs(surface.clip, centres, r, paint);
}

#define KESTRUNE_INSTANTIATE_WALKERS(Name)                                                                  \
    template uint32_t WalkLine<MColorOp::Name>(const MRasterSurface&, int32_t, int32_t, int32_t, int32_t,   \
                                               uint32_t, uint32_t);                                         \
    template uint32_t WalkLineF<MColorOp::Name>(const MRasterSurface&, double, double, double, double,      \
                                                uint32_t, uint32_t);                                        \
    template void WalkArcs<MColorOp::Name>(const MRasterSurface&, const MRectT<int>&, int32_t, uint32_t);
// Explicit instantiations for every operation, so the kernel tables of each instruction set can
// point at these walkers.
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_INSTANTIATE_WALKERS)
#undef KESTRUNE_INSTANTIATE_WALKERS
