// The colour operations: the example values, and every row kernel against a
// plain transcription of the formulas (written here, independently of the
// policies) over the whole per-channel domain.
//
// The exhaustive sweeps cover all 2^24 (source channel, destination channel,
// weight) cases of each per-channel operation in every kernel of every
// instruction set. Under the sanitizers (and in unoptimised builds) the
// weight is strided by 51 (0, 51, ..., 255), which keeps the sweep well
// under a minute there.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int kWeightStride = 51;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kWeightStride = 51;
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

// Every instruction set this build and processor run.
std::vector<MRasterInstructionSet> InstructionSets()
{
    std::vector<MRasterInstructionSet> sets;
    for (const MRasterInstructionSet set :
         {MRasterInstructionSet::Portable, MRasterInstructionSet::Sse2, MRasterInstructionSet::Avx2})
        if (GetRowKernelsFor(MColorOp::Alphablend, set))
            sets.push_back(set);
    return sets;
}

const char* SetName(MRasterInstructionSet set)
{
    return set == MRasterInstructionSet::Portable ? "Portable" : set == MRasterInstructionSet::Sse2 ? "Sse2" : "Avx2";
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
    for (const MRasterInstructionSet set : InstructionSets())
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(GetColorOpName(c.op)) + " " + SetName(set));
        const MRowKernels& kernels = *GetRowKernelsFor(c.op, set);
        // Eleven pixels: through the vector paths and the scalar one.
        constexpr int kCount = 11;
        std::vector<uint32_t> row(kCount, d), sources(kCount, s);
        kernels.blendRow(row.data(), sources.data(), kCount, 255);
        for (uint32_t pixel : row)
            EXPECT_EQ(MColor::FromWord(pixel), c.expected);
        std::fill(row.begin(), row.end(), d);
        kernels.fillRun(row.data(), kCount, s);
        for (uint32_t pixel : row)
            EXPECT_EQ(MColor::FromWord(pixel), c.expected);
        std::fill(row.begin(), row.end(), d);
        const std::vector<uint8_t> full(kCount, 255);
        kernels.maskRow(row.data(), full.data(), kCount, s, 0);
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
//
// The portable kernels (the policies' formulas alone, which also finish every
// vector row) are compared with the reference over the whole domain; the SSE2
// and AVX2 kernels then run on the same inputs and their rows are compared
// with the portable rows whole (memcmp).

const MColorOp kPerChannelOps[] = {
    MColorOp::Alphablend, MColorOp::Modulate,    MColorOp::Copy,        MColorOp::Overlay,
    MColorOp::Invert,     MColorOp::Add,         MColorOp::Subtract,    MColorOp::Difference,
    MColorOp::IncContrast, MColorOp::DecContrast, MColorOp::LightenByContrast, MColorOp::DarkenByContrast,
    MColorOp::AddAndOverflow,
};

std::vector<int> SweepWeights();

// Only the rows of the swept weights are filled.
template <MColorOp Op>
void FillReferenceTable(uint8_t* table)
{
    for (const int w : SweepWeights())
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                table[size_t(w) << 16 | size_t(s) << 8 | size_t(d)] = uint8_t(ReferenceChannel(Op, s, d, w));
}

// The reference of one operation for all (weight, source, destination):
// table[(w << 16) | (s << 8) | d].
std::unique_ptr<uint8_t[]> ReferenceTable(MColorOp op)
{
    std::unique_ptr<uint8_t[]> table(new uint8_t[size_t(1) << 24]);  // every entry is written below
    switch (op) {
#define KESTRUNE_TABLE_CASE(Name) \
    case MColorOp::Name: FillReferenceTable<MColorOp::Name>(table.get()); break;
        KESTRUNE_TABLE_CASE(Alphablend) KESTRUNE_TABLE_CASE(Modulate) KESTRUNE_TABLE_CASE(Copy)
        KESTRUNE_TABLE_CASE(Overlay) KESTRUNE_TABLE_CASE(Invert) KESTRUNE_TABLE_CASE(Add)
        KESTRUNE_TABLE_CASE(Subtract) KESTRUNE_TABLE_CASE(Difference) KESTRUNE_TABLE_CASE(IncContrast)
        KESTRUNE_TABLE_CASE(DecContrast) KESTRUNE_TABLE_CASE(LightenByContrast)
        KESTRUNE_TABLE_CASE(DarkenByContrast) KESTRUNE_TABLE_CASE(AddAndOverflow)
#undef KESTRUNE_TABLE_CASE
    default: ADD_FAILURE() << "no reference table"; break;
    }
    return table;
}

// Pair index p (0..65535) stands for source p >> 8 and destination p & 255;
// pixel j of a sweep carries pairs j, j + 21846 and j + 43692 in red, green
// and blue, so 21846 pixels hold all 65536 pairs.
constexpr int kPixelsPerWeight = (65536 + 2) / 3;
int PairOf(int pixel, int channel) { return (pixel + channel * kPixelsPerWeight) & 0xFFFF; }

// Destination alpha of sweep pixel j: every fifth one 0, so that Overlay's
// copy branch is swept too.
uint32_t SweepDestinationAlpha(int j) { return j % 5 == 0 ? 0u : uint32_t(1 + (j * 37) % 255); }

// The weights of a sweep: all of them, or under the sanitizers every
// kWeightStride-th and 255.
std::vector<int> SweepWeights()
{
    std::vector<int> weights;
    for (int w = 0; w < 256; w += kWeightStride)
        weights.push_back(w);
    if (weights.back() != 255)
        weights.push_back(255);
    return weights;
}

// One batch of a sweep: the pixels before, what each kernel is handed, and
// the weight each pixel should get.
struct Batch {
    std::vector<uint32_t> before, sources;
    std::vector<uint8_t> coverage;
    std::vector<int> weights;
    // Runs the kernel of the table on a copy of before.
    std::function<void(const MRowKernels&, std::vector<uint32_t>&)> run;
};

class ColorOpsSweep : public ::testing::TestWithParam<MColorOp> {
protected:
    void SetUp() override { fTable = ReferenceTable(GetParam()); }

    // The portable kernel against the reference, then every other
    // instruction set against the portable rows.
    void CheckBatch(const Batch& batch, const char* kernel)
    {
        const MColorOp op = GetParam();
        std::vector<uint32_t>& portable = fPortable;  // kept between batches: no new pages each time
        portable.assign(batch.before.begin(), batch.before.end());
        batch.run(*GetRowKernelsFor(op, MRasterInstructionSet::Portable), portable);
        int64_t mismatches = 0;
        for (size_t j = 0; j < portable.size(); ++j) {
            const RGBA d = Split(batch.before[j]), s = Split(batch.sources[j]), got = Split(portable[j]);
            const int w = batch.weights[j];
            const int ds[3] = {d.r, d.g, d.b}, ss[3] = {s.r, s.g, s.b}, gots[3] = {got.r, got.g, got.b};
            bool ok = got.a == ReferenceAlpha(op, d.a, w);
            for (int c = 0; c < 3; ++c) {
                const int expected = op == MColorOp::Overlay && d.a == 0
                                         ? ss[c]
                                         : fTable[size_t(w) << 16 | size_t(ss[c]) << 8 | size_t(ds[c])];
                ok = ok && gots[c] == expected;
            }
            if (!ok && mismatches++ < 3)
                ADD_FAILURE() << kernel << ": s=" << std::hex << batch.sources[j] << " d=" << batch.before[j]
                              << std::dec << " w=" << w << " gave " << std::hex << portable[j];
        }
        EXPECT_EQ(mismatches, 0) << kernel;
        for (const MRasterInstructionSet set : {MRasterInstructionSet::Sse2, MRasterInstructionSet::Avx2}) {
            const MRowKernels* kernels = GetRowKernelsFor(op, set);
            if (!kernels)
                continue;
            std::vector<uint32_t>& vector = fVector;
            vector.assign(batch.before.begin(), batch.before.end());
            batch.run(*kernels, vector);
            if (std::memcmp(vector.data(), portable.data(), vector.size() * 4) != 0) {
                const size_t j = size_t(std::mismatch(vector.begin(), vector.end(), portable.begin()).first - vector.begin());
                ADD_FAILURE() << kernel << " " << SetName(set) << " differs at pixel " << j << ": s=" << std::hex
                              << batch.sources[j] << " d=" << batch.before[j] << " gave " << vector[j] << " not "
                              << portable[j];
            }
        }
    }

    void SweepBlendRow();
    void SweepFillRun();
    void SweepMaskRow();

    std::unique_ptr<uint8_t[]> fTable;
    std::vector<uint32_t> fPortable, fVector;
};

// The reference table is made once for the three kernels.
TEST_P(ColorOpsSweep, EveryKernelOverTheWholeDomain)
{
    SweepBlendRow();
    SweepFillRun();
    SweepMaskRow();
}

void ColorOpsSweep::SweepBlendRow()
{
    Batch batch;
    for (const int w : SweepWeights()) {
        batch.before.resize(kPixelsPerWeight);
        batch.sources.resize(kPixelsPerWeight);
        batch.weights.assign(kPixelsPerWeight, w);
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
            batch.before[size_t(j)] = Join(d);
            batch.sources[size_t(j)] = Join(s);
        }
        batch.run = [&](const MRowKernels& kernels, std::vector<uint32_t>& row) {
            kernels.blendRow(row.data(), batch.sources.data(), int32_t(row.size()), 255);
        };
        CheckBatch(batch, "blend row");
    }
}

void ColorOpsSweep::SweepFillRun()
{
    // One run per (weight, source triple); the triple (s, s + 86, s + 172)
    // with s = 0..85 covers every source value in one channel or another.
    constexpr int kTriples = 86;
    Batch batch;
    batch.before.resize(size_t(kTriples) * 256);
    batch.sources.resize(batch.before.size());
    for (const int w : SweepWeights()) {
        batch.weights.assign(batch.before.size(), w);
        for (int t = 0; t < kTriples; ++t)
            for (int d = 0; d < 256; ++d) {
                const size_t j = size_t(t) * 256 + size_t(d);
                batch.before[j] = Join({d, (d + 37) & 255, (d + 101) & 255, int(SweepDestinationAlpha(int(j)))});
                batch.sources[j] = Join({t, t + 86, (t + 172) & 255, w});
            }
        batch.run = [&](const MRowKernels& kernels, std::vector<uint32_t>& row) {
            for (int t = 0; t < kTriples; ++t)
                kernels.fillRun(row.data() + size_t(t) * 256, 256, batch.sources[size_t(t) * 256]);
        };
        CheckBatch(batch, "fill run");
    }
}

void ColorOpsSweep::SweepMaskRow()
{
    // Colour alpha 255 makes the weight the coverage byte itself: one row per
    // source triple holds every (coverage, destination) pair. The coverage
    // goes in inverted and the kernel flips it back.
    constexpr int kTriples = 86;
    const std::vector<int> coverages = SweepWeights();
    Batch batch;
    const size_t n = coverages.size() * 256;
    batch.before.resize(n);
    batch.sources.resize(n);
    batch.weights.resize(n);
    batch.coverage.resize(n);
    for (int t = 0; t < kTriples; ++t) {
        const uint32_t color = Join({t, t + 86, (t + 172) & 255, 255});
        size_t j = 0;
        for (const int m : coverages)
            for (int d = 0; d < 256; ++d, ++j) {
                batch.before[j] = Join({d, (d + 37) & 255, (d + 101) & 255, int(SweepDestinationAlpha(int(j)))});
                batch.coverage[j] = uint8_t(255 - m);
                batch.sources[j] = color;
                batch.weights[j] = m;
            }
        batch.run = [&](const MRowKernels& kernels, std::vector<uint32_t>& row) {
            kernels.maskRow(row.data(), batch.coverage.data(), int32_t(row.size()), color, 255);
        };
        CheckBatch(batch, "mask row");
    }
}

INSTANTIATE_TEST_SUITE_P(PerChannel, ColorOpsSweep, ::testing::ValuesIn(kPerChannelOps),
                         [](const ::testing::TestParamInfo<MColorOp>& info) {
                             return std::string(GetColorOpName(info.param));
                         });

// Color, Lighten and Darken look at all three channels: 10^7 random pixels
// in all (2 * 10^5 under the sanitizers) through the portable blend row, fill
// run and mask row against the reference, and every other instruction set
// against the portable rows.
class ColorOpsRandom : public ::testing::TestWithParam<MColorOp> {};

TEST_P(ColorOpsRandom, EveryKernelMatchesTheFormula)
{
    const MColorOp op = GetParam();
    std::mt19937 random(20260 + uint32_t(op));
    constexpr int kRow = 4099;  // vector blocks and a scalar tail
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
    const int rows = 41;
#else
    const int rows = 2036;  // 2036 * 4099 * 1.2 > 10^7
#endif
    std::vector<uint32_t> before(kRow), sources(kRow), portable, vector;
    std::vector<uint8_t> coverage(kRow);
    int64_t mismatches = 0;
    auto expect = [&](size_t j, uint32_t source, int w, const char* kernel) {
        const uint32_t expected = ReferencePixel(op, before[j], source, w);
        if (portable[j] != expected && mismatches++ < 3)
            ADD_FAILURE() << kernel << ": s=" << std::hex << source << " d=" << before[j] << std::dec << " w=" << w
                          << " gave " << std::hex << portable[j] << " expected " << expected;
    };
    // Runs one kernel in every instruction set; true when all agree.
    auto runAll = [&](auto&& kernel) {
        portable = before;
        kernel(*GetRowKernelsFor(op, MRasterInstructionSet::Portable), portable);
        for (const MRasterInstructionSet set : InstructionSets()) {
            if (set == MRasterInstructionSet::Portable)
                continue;
            vector = before;
            kernel(*GetRowKernelsFor(op, set), vector);
            EXPECT_TRUE(vector == portable) << SetName(set);
        }
    };
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < kRow; ++j) {
            before[size_t(j)] = random();
            sources[size_t(j)] = random();
            coverage[size_t(j)] = uint8_t(random());
        }
        runAll([&](const MRowKernels& k, std::vector<uint32_t>& row) { k.blendRow(row.data(), sources.data(), kRow, 255); });
        for (size_t j = 0; j < size_t(kRow); ++j)
            expect(j, sources[j], int(sources[j] >> 24), "blend row");
        if (r % 5 == 0) {
            runAll([&](const MRowKernels& k, std::vector<uint32_t>& row) { k.fillRun(row.data(), kRow, sources[0]); });
            for (size_t j = 0; j < size_t(kRow); ++j)
                expect(j, sources[0], int(sources[0] >> 24), "fill run");
            const uint32_t color = sources[1];
            runAll([&](const MRowKernels& k, std::vector<uint32_t>& row) {
                k.maskRow(row.data(), coverage.data(), kRow, color, 0);
            });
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

// The word fill and copy under the bitmap's Copy rows: exactly count words,
// every bit of the value (the top bit included), nothing past the end.
TEST(ColorOpsWords, FillAndCopyWriteExactlyTheirWords)
{
    const uint32_t values[] = {0u, 0x12345678u, 0x80000000u, 0xFF00FF00u, 0xFFFFFFFFu};
    const int32_t counts[] = {0, 1, 3, 7, 8, 9, 31, 64, 257};
    for (const uint32_t value : values) {
        for (const int32_t count : counts) {
            for (const int32_t offset : {0, 1, 3}) {
                std::vector<uint32_t> words(size_t(count + offset + 4), 0xA5A5A5A5u);
                FillWords(words.data() + offset, count, value);
                for (int32_t i = 0; i < int32_t(words.size()); ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    ASSERT_EQ(words[size_t(i)], inside ? value : 0xA5A5A5A5u)
                        << "value " << value << ", count " << count << ", offset " << offset << ", word " << i;
                }
                std::vector<uint32_t> copy(words.size(), 0x5A5A5A5Au);
                CopyWords(copy.data() + offset, words.data() + offset, count);
                for (int32_t i = 0; i < int32_t(copy.size()); ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    ASSERT_EQ(copy[size_t(i)], inside ? value : 0x5A5A5A5Au) << "copy, count " << count;
                }
            }
        }
    }
}

// The rectangle copy: each row lands at its own stride, whatever the
// source's, and nothing between or after the rows is written.
TEST(ColorOpsWords, RowCopyWritesEachRowAtItsStride)
{
    struct Case {
        int32_t count, rows;
        ptrdiff_t targetStride, sourceStride;
    };
    // Narrow rows (fewer than 8 words) take their own path; 8 is the first vector width.
    const Case cases[] = {{0, 3, 5, 5},  {2, 44, 1000, 48}, {48, 5, 61, 48}, {9, 4, 9, 30}, {33, 1, 0, 0},
                          {7, 0, 8, 8},  {1, 5, 3, 2},      {7, 6, 1000, 7}, {8, 3, 20, 8}, {3, 4, 3, 3}};
    for (const Case& c : cases) {
        const size_t rowsAtLeastOne = size_t(std::max(c.rows, 1));
        std::vector<uint32_t> source(rowsAtLeastOne * size_t(std::max<ptrdiff_t>(c.sourceStride, c.count)) + 8);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint32_t(i * 2654435761u);
        std::vector<uint32_t> target(rowsAtLeastOne * size_t(std::max<ptrdiff_t>(c.targetStride, c.count)) + 8,
                                     0x5A5A5A5Au);
        CopyWordRows(target.data() + 1, c.targetStride, source.data() + 2, c.sourceStride, c.count, c.rows);
        std::vector<uint32_t> expected(target.size(), 0x5A5A5A5Au);
        for (int32_t row = 0; row < c.rows; ++row)
            for (int32_t i = 0; i < c.count; ++i)
                expected[size_t(1 + row * c.targetStride + i)] = source[size_t(2 + row * c.sourceStride + i)];
        EXPECT_EQ(target, expected) << c.count << " words, " << c.rows << " rows";
    }
}
