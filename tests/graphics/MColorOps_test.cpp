// The colour operations: the example values, and every row kernel against a
// plain transcription of the formulas (written here, independently of the
// policies) over the whole per-channel domain.
//
// The exhaustive sweeps cover all 2^24 (source channel, destination channel,
// weight) cases of each per-channel operation in every kernel. Under the
// sanitizers (and in unoptimised builds) the weight is strided by 15, which
// keeps 0, 255 and every residue class of the sweep's layout while staying
// well under a minute.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int kWeightStride = 15;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kWeightStride = 15;
#else
constexpr int kWeightStride = 1;
#endif
#else
constexpr int kWeightStride = 1;
#endif

// --- The plain formulas ------------------------------------------------------

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
int Mix(int t, int d, int w) { return (t * w + d * (255 - w)) >> 8; }

// The new channel of a per-channel operation.
int ReferenceChannel(MColorOp op, int s, int d, int w)
{
    switch (op) {
    case MColorOp::Alphablend: return Mix(s, d, w);
    case MColorOp::Modulate: return Mix((s * (d + 1)) >> 8, d, w);
    case MColorOp::Copy: return s;
    case MColorOp::Overlay: return Mix(s, d, w);  // onto a pixel that is not transparent
    case MColorOp::Invert: return Mix(255 - d, d, w);
    case MColorOp::Add: return std::min(255, d + (((s + 1) * w) >> 8));
    case MColorOp::Subtract: return std::max(0, d - (((s + 1) * w) >> 8));
    case MColorOp::Difference: return Mix(std::max(0, s - d), d, w);
    case MColorOp::IncContrast: return Mix(Clamp(127 + ((4335 - 16 * s) * (d - 127)) / 255), d, w);
    case MColorOp::DecContrast: return Mix(Clamp(127 + (s * (d - 127)) / 255), d, w);
    case MColorOp::LightenByContrast: {
        const int k = ((s + 1) * w) >> 8;
        return k == 255 ? 255 : std::min(255, (d * 255) / (255 - k));
    }
    case MColorOp::DarkenByContrast: {
        const int k = ((256 - s) * w) >> 8;
        return k == 255 ? 0 : Clamp(((d - k) * 255) / (255 - k));
    }
    case MColorOp::AddAndOverflow: return (d + s) % 256;
    default: return -1;
    }
}

int ReferenceAlpha(MColorOp op, int da, int w)
{
    if (op == MColorOp::Copy)
        return w;
    if (op == MColorOp::Overlay)
        return da == 0 ? w : std::min(255, da + w);
    return da;
}

struct RGBA {
    int r, g, b, a;
};
RGBA Split(uint32_t word) { return {int(word & 255), int(word >> 8 & 255), int(word >> 16 & 255), int(word >> 24)}; }
uint32_t Join(RGBA c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }

// Hue, saturation and value as the colour functions define them.
void ReferenceToHSV(RGBA c, int& h, int& s, int& v)
{
    v = std::max({c.r, c.g, c.b});
    const int delta = v - std::min({c.r, c.g, c.b});
    if (delta == 0) {
        h = s = 0;
        return;
    }
    s = delta * 255 / v;
    if (c.r == v)
        h = (c.g - c.b) * 255 / (6 * delta);
    else if (c.g == v)
        h = (c.b - c.r) * 255 / (6 * delta) + 85;
    else
        h = (c.r - c.g) * 255 / (6 * delta) + 170;
    h &= 255;
}

RGBA ReferenceFromHSV(int h, int s, int v)
{
    if (s == 0)
        return {v, v, v, 0};
    const int sector = h * 6 / 256, f = (h * 6) % 256;
    const int p = ((255 - s) * (v + 1)) >> 8;
    const int q = ((255 - ((f * (s + 1)) >> 8)) * (v + 1)) >> 8;
    const int t = ((255 - (((255 - f) * (s + 1)) >> 8)) * (v + 1)) >> 8;
    const RGBA bySector[6] = {{v, t, p, 0}, {q, v, p, 0}, {p, v, t, 0}, {p, q, v, 0}, {t, p, v, 0}, {v, p, q, 0}};
    return bySector[sector];
}

// The whole formula of any operation on one pixel.
uint32_t ReferencePixel(MColorOp op, uint32_t dWord, uint32_t sWord, int w)
{
    const RGBA d = Split(dWord), s = Split(sWord);
    switch (op) {
    case MColorOp::Copy: return Join({s.r, s.g, s.b, w});
    case MColorOp::Overlay:
        if (d.a == 0)
            return Join({s.r, s.g, s.b, w});
        break;
    case MColorOp::Color: {
        int hs, ss, vs, hd, sd, vd;
        ReferenceToHSV(s, hs, ss, vs);
        ReferenceToHSV(d, hd, sd, vd);
        const RGBA t = ReferenceFromHSV(hs, (sd * (ss + 1)) >> 8, vd);
        return Join({Mix(t.r, d.r, w), Mix(t.g, d.g, w), Mix(t.b, d.b, w), d.a});
    }
    case MColorOp::Lighten:
    case MColorOp::Darken: {
        const int ms = std::max({s.r, s.g, s.b}), md = std::max({d.r, d.g, d.b});
        const int n = op == MColorOp::Lighten ? std::min(255, md + ((w * (ms + 1)) >> 8))
                                              : std::max(0, md - ((w * (256 - ms)) >> 8));
        if (md == 0)
            return Join({n, n, n, d.a});
        return Join({d.r * n / md, d.g * n / md, d.b * n / md, d.a});
    }
    default: break;
    }
    return Join({ReferenceChannel(op, s.r, d.r, w), ReferenceChannel(op, s.g, d.g, w),
                 ReferenceChannel(op, s.b, d.b, w), ReferenceAlpha(op, d.a, w)});
}

const MRowKernels& KernelsOf(MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    EXPECT_NE(kernels, nullptr);
    return *kernels;
}

// --- Example values ----------------------------------------------------------

// One pixel under all sixteen operations: s = (200, 100, 50, 255) at full
// opacity onto d = (60, 120, 180, 200), through each of the three kernels.
TEST(ColorOpsExamples, OnePixelUnderEveryOperation)
{
    struct Case {
        MColorOp op;
        MColor expected;
    };
    const Case cases[] = {
        {MColorOp::Alphablend, {199, 99, 49, 200}},       {MColorOp::Modulate, {46, 46, 34, 200}},
        {MColorOp::Copy, {200, 100, 50, 255}},            {MColorOp::Overlay, {199, 99, 49, 255}},
        {MColorOp::Color, {179, 119, 89, 200}},           {MColorOp::Invert, {194, 134, 74, 200}},
        {MColorOp::Add, {255, 220, 230, 200}},            {MColorOp::Subtract, {0, 20, 130, 200}},
        {MColorOp::Lighten, {85, 170, 255, 200}},         {MColorOp::Darken, {41, 83, 125, 200}},
        {MColorOp::Difference, {139, 0, 0, 200}},         {MColorOp::IncContrast, {0, 51, 254, 200}},
        {MColorOp::DecContrast, {74, 124, 136, 200}},     {MColorOp::LightenByContrast, {255, 197, 223, 200}},
        {MColorOp::DarkenByContrast, {6, 0, 0, 200}},     {MColorOp::AddAndOverflow, {4, 220, 230, 200}},
    };
    const uint32_t s = MColor(200, 100, 50, 255).ToWord();
    const uint32_t d = MColor(60, 120, 180, 200).ToWord();
    for (const Case& c : cases) {
        SCOPED_TRACE(GetColorOpName(c.op));
        const MRowKernels& kernels = KernelsOf(c.op);
        // Five pixels: four through the vector path, one through the scalar one.
        std::vector<uint32_t> row(5, d), sources(5, s);
        kernels.blendRow(row.data(), sources.data(), 5, 255);
        for (uint32_t pixel : row)
            EXPECT_EQ(MColor::FromWord(pixel), c.expected);
        std::fill(row.begin(), row.end(), d);
        kernels.fillRun(row.data(), 5, s);
        for (uint32_t pixel : row)
            EXPECT_EQ(MColor::FromWord(pixel), c.expected);
        std::fill(row.begin(), row.end(), d);
        const std::vector<uint8_t> full(5, 255);
        kernels.maskRow(row.data(), full.data(), 5, s, 0);
        for (uint32_t pixel : row)
            EXPECT_EQ(MColor::FromWord(pixel), c.expected);
        EXPECT_EQ(ReferencePixel(c.op, d, s, 255), c.expected.ToWord());
    }
}

// The single-channel edge cases: source channel, destination channel and
// weight, all channels alike, alpha 77 in the destination.
TEST(ColorOpsExamples, ChannelEdgeCases)
{
    struct Case {
        MColorOp op;
        int s, d, w, expected;
    };
    const Case cases[] = {
        {MColorOp::Alphablend, 255, 0, 255, 254},    // opaque white gives 254
        {MColorOp::Alphablend, 255, 37, 255, 254},
        {MColorOp::Alphablend, 9, 200, 0, 199},      // weight 0 still darkens by one
        {MColorOp::Alphablend, 9, 1, 0, 0},
        {MColorOp::Alphablend, 9, 0, 0, 0},
        {MColorOp::Invert, 123, 0, 255, 254},
        {MColorOp::Invert, 0, 255, 255, 0},
        {MColorOp::Add, 255, 30, 255, 255},
        {MColorOp::Subtract, 255, 230, 255, 0},
        {MColorOp::Difference, 100, 150, 255, 0},    // one-sided: toward 0, not toward 50
        {MColorOp::Difference, 100, 150, 128, 74},
        {MColorOp::Difference, 150, 100, 255, 49},
        {MColorOp::IncContrast, 0, 135, 255, 254},   // t = 263 clamped to 255
        {MColorOp::IncContrast, 1, 128, 255, 142},   // t = 143
        {MColorOp::IncContrast, 1, 126, 255, 110},   // t = 111, truncated toward zero
        {MColorOp::DecContrast, 100, 0, 255, 77},    // t = 78
        {MColorOp::DecContrast, 0, 13, 255, 126},    // t = 127 for every d
        {MColorOp::LightenByContrast, 255, 3, 255, 255},
        {MColorOp::DarkenByContrast, 0, 250, 255, 0},
        {MColorOp::AddAndOverflow, 100, 200, 0, 44},
        {MColorOp::AddAndOverflow, 100, 200, 255, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(GetColorOpName(c.op)) + " s=" + std::to_string(c.s) + " d=" + std::to_string(c.d) +
                     " w=" + std::to_string(c.w));
        const uint32_t color = MColor(uint8_t(c.s), uint8_t(c.s), uint8_t(c.s), uint8_t(c.w)).ToWord();
        uint32_t pixel = MColor(uint8_t(c.d), uint8_t(c.d), uint8_t(c.d), 77).ToWord();
        KernelsOf(c.op).fillRun(&pixel, 1, color);
        EXPECT_EQ(MColor::FromWord(pixel), MColor(uint8_t(c.expected), uint8_t(c.expected), uint8_t(c.expected), 77));
        EXPECT_EQ(ReferenceChannel(c.op, c.s, c.d, c.w), c.expected);
    }
}

TEST(ColorOpsExamples, WholePixelEdgeCases)
{
    struct Case {
        MColorOp op;
        MColor s, d;
        int w;
        MColor expected;
    };
    const Case cases[] = {
        {MColorOp::Alphablend, {9, 9, 9, 0}, {200, 1, 0, 77}, 0, {199, 0, 0, 77}},
        {MColorOp::Copy, {10, 20, 30, 40}, {1, 2, 3, 4}, 128, {10, 20, 30, 128}},
        {MColorOp::Overlay, {10, 20, 30, 255}, {1, 2, 3, 0}, 90, {10, 20, 30, 90}},
        {MColorOp::Overlay, {255, 255, 255, 255}, {0, 0, 0, 200}, 100, {99, 99, 99, 255}},
        {MColorOp::Lighten, {100, 50, 0, 255}, {0, 0, 0, 9}, 255, {100, 100, 100, 9}},
        {MColorOp::Darken, {100, 50, 0, 255}, {0, 0, 0, 9}, 255, {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetColorOpName(c.op));
        uint32_t pixel = c.d.ToWord();
        const uint8_t coverage = uint8_t(c.w);
        MColor color = c.s;
        color.alpha = 255;  // mask weight (coverage * 256) >> 8 = coverage
        KernelsOf(c.op).maskRow(&pixel, &coverage, 1, color.ToWord(), 0);
        EXPECT_EQ(MColor::FromWord(pixel), c.expected);
    }
}

TEST(ColorOpsExamples, NoTableOutsideTheDrawingOperations)
{
    for (int32_t op : {0, -1, 17, 1000, int32_t(0x80000000)})
        EXPECT_EQ(GetRowKernels(MColorOp(op)), nullptr) << op;
    for (int32_t op = 1; op <= 16; ++op)
        EXPECT_EQ(KernelsOf(MColorOp(op)).op, MColorOp(op));
}

// --- Exhaustive sweeps -------------------------------------------------------

const MColorOp kPerChannelOps[] = {
    MColorOp::Alphablend, MColorOp::Modulate,    MColorOp::Copy,        MColorOp::Overlay,
    MColorOp::Invert,     MColorOp::Add,         MColorOp::Subtract,    MColorOp::Difference,
    MColorOp::IncContrast, MColorOp::DecContrast, MColorOp::LightenByContrast, MColorOp::DarkenByContrast,
    MColorOp::AddAndOverflow,
};

// The reference of one operation for all (weight, source, destination):
// table[(w << 16) | (s << 8) | d].
std::vector<uint8_t> ReferenceTable(MColorOp op)
{
    std::vector<uint8_t> table(size_t(1) << 24);
    for (int w = 0; w < 256; w += 1)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                table[size_t(w) << 16 | size_t(s) << 8 | size_t(d)] = uint8_t(ReferenceChannel(op, s, d, w));
    return table;
}

// Pair index p (0..65535) stands for source p >> 8 and destination p & 255;
// pixel j of a sweep carries pairs j, j + 21846 and j + 43692 in red, green
// and blue, so 21846 pixels hold all 65536 pairs.
constexpr int kPairsPerPixel = 3;
constexpr int kPixelsPerWeight = (65536 + kPairsPerPixel - 1) / kPairsPerPixel;
int PairOf(int pixel, int channel) { return (pixel + channel * kPixelsPerWeight) & 0xFFFF; }

class ColorOpsSweep : public ::testing::TestWithParam<MColorOp> {
protected:
    void SetUp() override { fTable = ReferenceTable(GetParam()); }

    // Compares the three channels and the alpha of every pixel.
    void Check(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
               const std::vector<uint32_t>& sources, const std::vector<int>& weights, const char* kernel)
    {
        int64_t mismatches = 0;
        for (size_t j = 0; j < after.size(); ++j) {
            const RGBA d = Split(before[j]), s = Split(sources[j]), got = Split(after[j]);
            const int w = weights[j];
            const int ds[3] = {d.r, d.g, d.b}, ss[3] = {s.r, s.g, s.b}, gots[3] = {got.r, got.g, got.b};
            bool ok = got.a == ReferenceAlpha(GetParam(), d.a, w);
            for (int c = 0; c < 3; ++c) {
                const int expected = GetParam() == MColorOp::Overlay && d.a == 0
                                         ? ss[c]
                                         : fTable[size_t(w) << 16 | size_t(ss[c]) << 8 | size_t(ds[c])];
                ok = ok && gots[c] == expected;
            }
            if (!ok && mismatches++ < 3)
                ADD_FAILURE() << kernel << ": s=" << std::hex << sources[j] << " d=" << before[j] << " w=" << std::dec
                              << w << " gave " << std::hex << after[j];
        }
        EXPECT_EQ(mismatches, 0) << kernel;
    }

    std::vector<uint8_t> fTable;
};

// Destination alpha of sweep pixel j: mostly opaque-ish, every fifth one 0 so
// that Overlay's copy branch is swept too.
uint32_t SweepDestinationAlpha(int j) { return j % 5 == 0 ? 0u : uint32_t(1 + (j * 37) % 255); }

TEST_P(ColorOpsSweep, BlendRowAndScalarPathMatchTheFormula)
{
    const MRowKernels& kernels = KernelsOf(GetParam());
    std::vector<uint32_t> before(kPixelsPerWeight), sources(kPixelsPerWeight), after;
    std::vector<int> weights(kPixelsPerWeight);
    for (int w = 0; w < 256; w += (w == 255 - 255 % kWeightStride ? 1 : kWeightStride)) {
        for (int j = 0; j < kPixelsPerWeight; ++j) {
            RGBA d{}, s{};
            int* dc[3] = {&d.r, &d.g, &d.b};
            int* sc[3] = {&s.r, &s.g, &s.b};
            for (int c = 0; c < 3; ++c) {
                *sc[c] = PairOf(j, c) >> 8;
                *dc[c] = PairOf(j, c) & 255;
            }
            s.a = w;  // at opacity 255 the weight is the source alpha
            d.a = int(SweepDestinationAlpha(j));
            before[size_t(j)] = Join(d);
            sources[size_t(j)] = Join(s);
            weights[size_t(j)] = w;
        }
        after = before;
        kernels.blendRow(after.data(), sources.data(), kPixelsPerWeight, 255);
        Check(before, after, sources, weights, "blend row");
        // Runs of three pixels go through the scalar formula alone.
        after = before;
        for (int j = 0; j < kPixelsPerWeight; j += 3)
            kernels.blendRow(after.data() + j, sources.data() + j, std::min(3, kPixelsPerWeight - j), 255);
        Check(before, after, sources, weights, "scalar");
    }
}

TEST_P(ColorOpsSweep, FillRunMatchesTheFormula)
{
    const MRowKernels& kernels = KernelsOf(GetParam());
    // One run per (weight, source triple); the triple (s, s + 86, s + 172)
    // with s = 0..85 covers every source value in one channel or another.
    constexpr int kTriples = 86;
    std::vector<uint32_t> before(size_t(kTriples) * 256), sources(before.size()), after;
    std::vector<int> weights(before.size());
    for (int w = 0; w < 256; w += (w == 255 - 255 % kWeightStride ? 1 : kWeightStride)) {
        for (int t = 0; t < kTriples; ++t) {
            const uint32_t color = Join({t, t + 86, (t + 172) & 255, w});
            for (int d = 0; d < 256; ++d) {
                const size_t j = size_t(t) * 256 + size_t(d);
                before[j] = Join({d, (d + 37) & 255, (d + 101) & 255, int(SweepDestinationAlpha(int(j)))});
                sources[j] = color;
                weights[j] = w;
            }
        }
        after = before;
        for (int t = 0; t < kTriples; ++t)
            kernels.fillRun(after.data() + size_t(t) * 256, 256, sources[size_t(t) * 256]);
        Check(before, after, sources, weights, "fill run");
    }
}

TEST_P(ColorOpsSweep, MaskRowMatchesTheFormula)
{
    const MRowKernels& kernels = KernelsOf(GetParam());
    // Colour alpha 255 makes the weight the coverage byte itself: one row per
    // source triple holds every (coverage, destination) pair.
    constexpr int kTriples = 86;
    const int coverageStride = kWeightStride;
    std::vector<uint32_t> before(65536), sources(65536), after;
    std::vector<int> weights(65536);
    std::vector<uint8_t> coverage(65536);
    for (int t = 0; t < kTriples; ++t) {
        const uint32_t color = Join({t, t + 86, (t + 172) & 255, 255});
        int n = 0;
        for (int m = 0; m < 256; m += (m == 255 - 255 % coverageStride ? 1 : coverageStride))
            for (int d = 0; d < 256; ++d, ++n) {
                before[size_t(n)] = Join({d, (d + 37) & 255, (d + 101) & 255, int(SweepDestinationAlpha(n))});
                coverage[size_t(n)] = uint8_t(255 - m);  // inverted below
                sources[size_t(n)] = color;
                weights[size_t(n)] = m;
            }
        before.resize(size_t(n));
        sources.resize(size_t(n));
        weights.resize(size_t(n));
        after = before;
        kernels.maskRow(after.data(), coverage.data(), n, color, 255);
        Check(before, after, sources, weights, "mask row");
        before.resize(65536);
        sources.resize(65536);
        weights.resize(65536);
    }
}

INSTANTIATE_TEST_SUITE_P(PerChannel, ColorOpsSweep, ::testing::ValuesIn(kPerChannelOps),
                         [](const ::testing::TestParamInfo<MColorOp>& info) {
                             return std::string(GetColorOpName(info.param));
                         });

// Color, Lighten and Darken look at all three channels: random pixels.
class ColorOpsRandom : public ::testing::TestWithParam<MColorOp> {};

TEST_P(ColorOpsRandom, EveryKernelMatchesTheFormula)
{
    const MRowKernels& kernels = KernelsOf(GetParam());
    std::mt19937 random(20260 + uint32_t(GetParam()));
    constexpr int kRow = 4099;  // vector blocks and a scalar tail
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
    const int rows = 250;
#else
    const int rows = 2500;  // 10^7 pixels through the blend row
#endif
    std::vector<uint32_t> before(kRow), sources(kRow), after(kRow);
    std::vector<uint8_t> coverage(kRow);
    int64_t mismatches = 0;
    auto expect = [&](size_t j, uint32_t source, int w, const char* kernel) {
        const uint32_t expected = ReferencePixel(GetParam(), before[j], source, w);
        if (after[j] != expected && mismatches++ < 3)
            ADD_FAILURE() << kernel << ": s=" << std::hex << source << " d=" << before[j] << std::dec << " w=" << w
                          << " gave " << std::hex << after[j] << " expected " << expected;
    };
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < kRow; ++j) {
            before[size_t(j)] = random();
            sources[size_t(j)] = random();
            coverage[size_t(j)] = uint8_t(random());
        }
        after = before;
        kernels.blendRow(after.data(), sources.data(), kRow, 255);
        for (size_t j = 0; j < size_t(kRow); ++j)
            expect(j, sources[j], int(sources[j] >> 24), "blend row");
        if (r % 5 == 0) {
            after = before;
            kernels.fillRun(after.data(), kRow, sources[0]);
            for (size_t j = 0; j < size_t(kRow); ++j)
                expect(j, sources[0], int(sources[0] >> 24), "fill run");
            after = before;
            const uint32_t color = sources[1];
            kernels.maskRow(after.data(), coverage.data(), kRow, color, 0);
            for (size_t j = 0; j < size_t(kRow); ++j)
                expect(j, color, int((coverage[j] * ((color >> 24) + 1)) >> 8), "mask row");
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(WholePixel, ColorOpsRandom,
                         ::testing::Values(MColorOp::Color, MColorOp::Lighten, MColorOp::Darken),
                         [](const ::testing::TestParamInfo<MColorOp>& info) {
                             return std::string(GetColorOpName(info.param));
                         });

// Opacity enters the blend row's weight as ((alpha + 1) * opacity) >> 8.
TEST(ColorOpsWeights, BlendRowWeightFromAlphaAndOpacity)
{
    struct Case {
        int alpha, opacity, weight;
    };
    const Case cases[] = {{255, 255, 255}, {0, 255, 0}, {0, 0, 0}, {255, 100, 100}, {127, 128, 64}, {200, 0, 0}};
    for (const Case& c : cases) {
        // Copy writes the weight into the alpha byte: the weight shows.
        uint32_t pixel = 0x11223344u;
        const uint32_t source = MColor(1, 2, 3, uint8_t(c.alpha)).ToWord();
        KernelsOf(MColorOp::Copy).blendRow(&pixel, &source, 1, uint32_t(c.opacity));
        EXPECT_EQ(MColor::FromWord(pixel), MColor(1, 2, 3, uint8_t(c.weight))) << c.alpha << " " << c.opacity;
    }
}

}  // namespace
