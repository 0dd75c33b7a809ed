// The row kernels as templates over an instruction set (Simd) and a colour
// operation's policy. Not a header of its own: each instruction-set file
// (MRowKernels.cpp, MRowKernelsAvx2.cpp) includes it inside its anonymous
// namespace after the policies, so every instantiation stays in its file and
// no code built for one instruction set can stand in for another's.
//
// A Simd type gives: Vector, kPixels (pixels per vector; 0 for scalar code),
// Load, Store, Broadcast (a word in every pixel), WidenLow and WidenHigh
// (pixels to 16-bit lanes), Pack, Set16, AlphaLanes (the source alpha in all
// four lanes of each widened pixel), SpreadBytes (a byte per pixel into all
// four bytes of its word), Flip (bytes exclusive-or a value), and the lane
// arithmetic the policies use (Mix, MulShift, AddOne, Complement,
// AddSaturated, SubtractSaturated, AddBytes, KeepAlpha).

template <typename Policy, typename = void>
struct HasVector : std::false_type {};
template <typename Policy>
struct HasVector<Policy, std::void_t<decltype(Policy::kVector)>> : std::bool_constant<Policy::kVector> {};
template <typename Policy, typename = void>
struct HasVectorWords : std::false_type {};
template <typename Policy>
struct HasVectorWords<Policy, std::void_t<decltype(Policy::kVectorWords)>> : std::bool_constant<Policy::kVectorWords> {};

// New words for one vector of pixels from their widened halves and weights.
template <typename Simd, typename Policy, typename V>
inline V CombinePixels(V sLow, V sHigh, V target, V wLow, V wHigh)
{
    const V low = Policy::template Vector<Simd>(sLow, Simd::WidenLow(target), wLow);
    const V high = Policy::template Vector<Simd>(sHigh, Simd::WidenHigh(target), wHigh);
    const V alphaSource = Policy::kAlpha == MColorOps::AlphaRule::Kept ? target : Simd::Pack(wLow, wHigh);
    return Simd::KeepAlpha(Simd::Pack(low, high), alphaSource);
}

template <typename Simd, typename Policy, bool Opaque>
inline int32_t BlendVectors(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity)
{
    using V = typename Simd::Vector;
    constexpr int32_t n = Simd::kPixels;
    const V opacity16 = Simd::Set16(int32_t(opacity));
    int32_t i = 0;
    for (; i + n <= count; i += n) {
        const V source = Simd::Load(s + i);
        const V sLow = Simd::WidenLow(source), sHigh = Simd::WidenHigh(source);
        V wLow, wHigh;
        Simd::AlphaLanes(source, sLow, sHigh, wLow, wHigh);
        if constexpr (!Opaque) {
            // ((alpha + 1) * opacity) >> 8; at opacity 255 that is alpha itself.
            wLow = Simd::MulShift(Simd::AddOne(wLow), opacity16);
            wHigh = Simd::MulShift(Simd::AddOne(wHigh), opacity16);
        }
        Simd::Store(d + i, CombinePixels<Simd, Policy>(sLow, sHigh, Simd::Load(d + i), wLow, wHigh));
    }
    return i;
}

template <typename Simd, typename Policy>
void BlendRowImpl(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity)
{
    int32_t i = 0;
    if constexpr (Simd::kPixels > 0) {
        constexpr int32_t n = Simd::kPixels;
        if constexpr (HasVectorWords<Policy>::value) {
            for (; i + n <= count; i += n)
                Simd::Store(d + i, Policy::template Words<Simd>(Simd::Load(d + i), Simd::Load(s + i)));
        } else if constexpr (HasVector<Policy>::value) {
            i = opacity == 255 ? BlendVectors<Simd, Policy, true>(d, s, count, opacity)
                               : BlendVectors<Simd, Policy, false>(d, s, count, opacity);
        }
    }
    for (; i < count; ++i) {
        const uint32_t source = s[i];
        d[i] = Policy::Pixel(d[i], source, (((source >> 24) + 1) * opacity) >> 8);
    }
}

template <typename Simd, typename Policy>
void FillRunImpl(uint32_t* d, int32_t count, uint32_t color)
{
    const uint32_t w = color >> 24;
    int32_t i = 0;
    if constexpr (std::is_same_v<Policy, MColorOps::Copy>) {
        // The pixels do not depend on what was there: a plain fill.
        const uint32_t word = Policy::Pixel(0, color, w);
        if constexpr (Simd::kPixels > 0) {
            constexpr int32_t n = Simd::kPixels;
            const auto v = Simd::Broadcast(word);
            for (; i + 4 * n <= count; i += 4 * n) {
                Simd::Store(d + i, v);
                Simd::Store(d + i + n, v);
                Simd::Store(d + i + 2 * n, v);
                Simd::Store(d + i + 3 * n, v);
            }
            for (; i + n <= count; i += n)
                Simd::Store(d + i, v);
        }
        for (; i < count; ++i)
            d[i] = word;
        return;
    } else if constexpr (Simd::kPixels > 0) {
        using V = typename Simd::Vector;
        constexpr int32_t n = Simd::kPixels;
        const V source = Simd::Broadcast(color);
        if constexpr (HasVectorWords<Policy>::value) {
            for (; i + n <= count; i += n)
                Simd::Store(d + i, Policy::template Words<Simd>(Simd::Load(d + i), source));
        } else if constexpr (HasVector<Policy>::value) {
            const V s16 = Simd::WidenLow(source);
            const V w16 = Simd::Set16(int32_t(w));
            for (; i + n <= count; i += n)
                Simd::Store(d + i, CombinePixels<Simd, Policy>(s16, s16, Simd::Load(d + i), w16, w16));
        }
    }
    for (; i < count; ++i)
        d[i] = Policy::Pixel(d[i], color, w);
}

template <typename Simd, typename Policy>
void MaskRowImpl(uint32_t* d, const uint8_t* m, int32_t count, uint32_t color, uint32_t flip)
{
    if constexpr (HasVectorWords<Policy>::value) {
        // An operation without weight covers masked pixels like a fill.
        FillRunImpl<Simd, Policy>(d, count, color);
        return;
    }
    const uint32_t alphaPlusOne = (color >> 24) + 1;
    int32_t i = 0;
    if constexpr (Simd::kPixels > 0 && HasVector<Policy>::value) {
        using V = typename Simd::Vector;
        constexpr int32_t n = Simd::kPixels;
        const V source = Simd::Broadcast(color);
        const V s16 = Simd::WidenLow(source);
        const V alpha16 = Simd::Set16(int32_t(alphaPlusOne));
        for (; i + n <= count; i += n) {
            const V coverage = Simd::Flip(Simd::SpreadBytes(m + i), flip);
            const V wLow = Simd::MulShift(Simd::WidenLow(coverage), alpha16);
            const V wHigh = Simd::MulShift(Simd::WidenHigh(coverage), alpha16);
            Simd::Store(d + i, CombinePixels<Simd, Policy>(s16, s16, Simd::Load(d + i), wLow, wHigh));
        }
    }
    for (; i < count; ++i)
        d[i] = Policy::Pixel(d[i], color, ((uint32_t(m[i]) ^ flip) * alphaPlusOne) >> 8);
}

template <typename Simd>
void CopyWordsImpl(uint32_t* d, const uint32_t* s, int32_t count)
{
    int32_t i = 0;
    if constexpr (Simd::kPixels > 0) {
        constexpr int32_t n = Simd::kPixels;
        for (; i + 4 * n <= count; i += 4 * n) {
            const auto a = Simd::Load(s + i), b = Simd::Load(s + i + n), c = Simd::Load(s + i + 2 * n),
                       e = Simd::Load(s + i + 3 * n);
            Simd::Store(d + i, a);
            Simd::Store(d + i + n, b);
            Simd::Store(d + i + 2 * n, c);
            Simd::Store(d + i + 3 * n, e);
        }
        for (; i + n <= count; i += n)
            Simd::Store(d + i, Simd::Load(s + i));
    }
    for (; i < count; ++i)
        d[i] = s[i];
}

template <typename Simd>
void CopyWordRowsImpl(uint32_t* d, ptrdiff_t dStride, const uint32_t* s, ptrdiff_t sStride, int32_t count,
                      int32_t rows)
{
    if (count < 8) {
        // The narrow gaps between neighbouring controls: no vector set-up.
        for (int32_t row = 0; row < rows; ++row, d += dStride, s += sStride)
            for (int32_t i = 0; i < count; ++i)
                d[i] = s[i];
        return;
    }
    for (int32_t row = 0; row < rows; ++row, d += dStride, s += sStride)
        CopyWordsImpl<Simd>(d, s, count);
}

// The table of every operation for one instruction set.
template <typename Simd, typename... Policies>
constexpr std::array<MRowKernels, kColorOpCount> MakeRowKernelTables(MColorOps::OpList<Policies...>)
{
    std::array<MRowKernels, kColorOpCount> tables{};
    ((tables[size_t(Policies::kOp)] =
          MRowKernels{Policies::kOp, &BlendRowImpl<Simd, Policies>, &FillRunImpl<Simd, Policies>,
                      &MaskRowImpl<Simd, Policies>, &WalkLine<Policies::kOp>, &WalkLineF<Policies::kOp>,
                      &WalkArcs<Policies::kOp>}),
     ...);
    return tables;
}

// Explicit instantiation of the three kernels of every operation.
#define KESTRUNE_INSTANTIATE_ROW_KERNELS_FOR(Simd, Policy)                                                 \
    template void BlendRowImpl<Simd, MColorOps::Policy>(uint32_t*, const uint32_t*, int32_t, uint32_t);      \
    template void FillRunImpl<Simd, MColorOps::Policy>(uint32_t*, int32_t, uint32_t);                        \
    template void MaskRowImpl<Simd, MColorOps::Policy>(uint32_t*, const uint8_t*, int32_t, uint32_t, uint32_t);
