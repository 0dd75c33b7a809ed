#include "graphics/MRowKernels.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "graphics/MColorOps.h"

namespace {

using namespace MColorOps;

template <typename Policy, typename = void>
struct HasVector : std::false_type {};
template <typename Policy>
struct HasVector<Policy, std::void_t<decltype(Policy::kVector)>> : std::bool_constant<Policy::kVector> {};
template <typename Policy, typename = void>
struct HasVectorWords : std::false_type {};
template <typename Policy>
struct HasVectorWords<Policy, std::void_t<decltype(Policy::kVectorWords)>> : std::bool_constant<Policy::kVectorWords> {};

#if KESTRUNE_RASTER_SSE2
inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Widen(__m128i v, bool high)
{
    return high ? _mm_unpackhi_epi8(v, _mm_setzero_si128()) : _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
// Lanes 3 and 7 of two widened pixels hold the alpha bytes.
inline __m128i AlphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
inline __m128i BroadcastAlpha(__m128i widened)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(widened, 0xFF), 0xFF);
}

// New lanes for two widened pixels under the policy, alpha by its rule.
template <typename Policy>
inline __m128i Combine(__m128i s, __m128i d, __m128i w)
{
    const __m128i colour = Policy::Vector(s, d, w);
    const __m128i alpha = Policy::kAlpha == AlphaRule::Kept ? d : w;
    return _mm_or_si128(_mm_andnot_si128(AlphaLanes(), colour), _mm_and_si128(AlphaLanes(), alpha));
}
#endif

}  // namespace

template <typename Policy>
void BlendRowT(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity)
{
    int32_t i = 0;
#if KESTRUNE_RASTER_SSE2
    if constexpr (HasVectorWords<Policy>::value) {
        for (; i + 4 <= count; i += 4)
            Store(d + i, Policy::Words(Load(d + i), Load(s + i)));
    } else if constexpr (HasVector<Policy>::value) {
        const __m128i one = _mm_set1_epi16(1);
        const __m128i opacity16 = _mm_set1_epi16(int16_t(opacity));
        for (; i + 4 <= count; i += 4) {
            const __m128i source = Load(s + i), target = Load(d + i);
            __m128i half[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i s16 = Widen(source, h), d16 = Widen(target, h);
                const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(BroadcastAlpha(s16), one), opacity16), 8);
                half[h] = Combine<Policy>(s16, d16, w);
            }
            Store(d + i, _mm_packus_epi16(half[0], half[1]));
        }
    }
#endif
    for (; i < count; ++i) {
        const uint32_t source = s[i];
        d[i] = Policy::Pixel(d[i], source, (((source >> 24) + 1) * opacity) >> 8);
    }
}

template <typename Policy>
void FillRunT(uint32_t* d, int32_t count, uint32_t color)
{
    const uint32_t w = color >> 24;
    if constexpr (std::is_same_v<Policy, MColorOps::Copy>) {
        FillWords(d, count, Policy::Pixel(0, color, w));
        return;
    }
    int32_t i = 0;
#if KESTRUNE_RASTER_SSE2
    const __m128i source = _mm_set1_epi32(int32_t(color));
    if constexpr (HasVectorWords<Policy>::value) {
        for (; i + 4 <= count; i += 4)
            Store(d + i, Policy::Words(Load(d + i), source));
    } else if constexpr (HasVector<Policy>::value) {
        const __m128i s16 = Widen(source, false);
        const __m128i w16 = _mm_set1_epi16(int16_t(w));
        for (; i + 4 <= count; i += 4) {
            const __m128i target = Load(d + i);
            Store(d + i, _mm_packus_epi16(Combine<Policy>(s16, Widen(target, false), w16),
                                          Combine<Policy>(s16, Widen(target, true), w16)));
        }
    }
#endif
    for (; i < count; ++i)
        d[i] = Policy::Pixel(d[i], color, w);
}

template <typename Policy>
void MaskRowT(uint32_t* d, const uint8_t* m, int32_t count, uint32_t color, uint32_t flip)
{
    if constexpr (HasVectorWords<Policy>::value) {
        // An operation without weight covers masked pixels like a fill.
        FillRunT<Policy>(d, count, color);
        return;
    }
    const uint32_t alphaPlusOne = (color >> 24) + 1;
    int32_t i = 0;
#if KESTRUNE_RASTER_SSE2
    if constexpr (HasVector<Policy>::value) {
        const __m128i source = _mm_set1_epi32(int32_t(color));
        const __m128i s16 = Widen(source, false);
        const __m128i alpha16 = _mm_set1_epi16(int16_t(alphaPlusOne));
        const __m128i flip8 = _mm_set1_epi8(char(flip));
        for (; i + 4 <= count; i += 4) {
            int32_t bytes;
            std::memcpy(&bytes, m + i, 4);
            const __m128i coverage = _mm_xor_si128(_mm_cvtsi32_si128(bytes), flip8);
            const __m128i pairs = _mm_unpacklo_epi16(Widen(coverage, false), Widen(coverage, false));
            const __m128i target = Load(d + i);
            __m128i half[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i c16 = h ? _mm_unpackhi_epi32(pairs, pairs) : _mm_unpacklo_epi32(pairs, pairs);
                const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(c16, alpha16), 8);
                half[h] = Combine<Policy>(s16, Widen(target, h), w);
            }
            Store(d + i, _mm_packus_epi16(half[0], half[1]));
        }
    }
#endif
    for (; i < count; ++i)
        d[i] = Policy::Pixel(d[i], color, ((uint32_t(m[i]) ^ flip) * alphaPlusOne) >> 8);
}

void FillWords(uint32_t* d, int32_t count, uint32_t value) noexcept
{
    int32_t i = 0;
#if KESTRUNE_RASTER_SSE2
    const __m128i v = _mm_set1_epi32(int32_t(value));
    for (; i + 8 <= count; i += 8) {
        Store(d + i, v);
        Store(d + i + 4, v);
    }
#endif
    for (; i < count; ++i)
        d[i] = value;
}

#define KESTRUNE_INSTANTIATE_ROW_KERNELS(Policy)                                                      \
    template void BlendRowT<MColorOps::Policy>(uint32_t*, const uint32_t*, int32_t, uint32_t);         \
    template void FillRunT<MColorOps::Policy>(uint32_t*, int32_t, uint32_t);                           \
    template void MaskRowT<MColorOps::Policy>(uint32_t*, const uint8_t*, int32_t, uint32_t, uint32_t);
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_INSTANTIATE_ROW_KERNELS)
#undef KESTRUNE_INSTANTIATE_ROW_KERNELS

namespace {

template <typename... Policies>
constexpr std::array<MRowKernels, kColorOpCount> MakeTables(MColorOps::OpList<Policies...>)
{
    std::array<MRowKernels, kColorOpCount> tables{};
    ((tables[size_t(Policies::kOp)] = MRowKernels{Policies::kOp, &BlendRowT<Policies>, &FillRunT<Policies>,
                                                   &MaskRowT<Policies>}),
     ...);
    return tables;
}
constexpr std::array<MRowKernels, kColorOpCount> kTables = MakeTables(MColorOps::AllOps{});

}  // namespace

const MRowKernels* GetRowKernels(MColorOp op) noexcept
{
    return IsDrawingColorOp(op) ? &kTables[size_t(op)] : nullptr;
}
