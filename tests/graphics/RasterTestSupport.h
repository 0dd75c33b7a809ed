#pragma once

// The shared harness of the raster tests:
// - GuardedBitmap: a target whose clip leaves a guard band of known pixels
//   all round; ExpectGuardIntact fails when anything outside the clip was
//   written.
// - Golden images: a bitmap is encoded as PNG in memory and compared with
//   tests/graphics/data/golden/<name>.png pixel by pixel; on a mismatch the
//   actual image and a diff image (red where pixels differ) are written to
//   the temporary folder and their paths reported. KESTRUNE_UPDATE_GOLDEN=1
//   writes the golden file instead.
// - Recording: a kernel table whose kernels and walkers write nothing and
//   log the pixels they visit with their coverage, so geometry is tested
//   once for every colour operation; ReplayVisits applies an operation's
//   formula to a log, the reference every operation's drawing must match.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "tests/support/PngInMemory.h"
#include "graphics/MColorOps.h"
#include "graphics/MRasterWalkers.h"
#include "graphics/MRowKernels.h"

namespace RasterTest {

constexpr uint32_t kGuardPixel = 0xA5C3E1F0u;

// A bitmap of width x height whose clip is inset by guard pixels on every
// side; the guard band holds kGuardPixel, the inside the fill word.
class GuardedBitmap {
public:
    GuardedBitmap(int32_t width, int32_t height, int32_t guard, uint32_t fill)
        : fGuard(guard), fBitmap({width + 2 * guard, height + 2 * guard})
    {
        fBitmap.Fill(MColor::FromWord(kGuardPixel));
        fBitmap.SetClip({guard, guard, guard + width - 1, guard + height - 1});
        FillInside(fill);
        fBitmap.SetModified(false);
    }
    void FillInside(uint32_t fill)
    {
        const MRectT<int> clip = fBitmap.GetClip();
        for (int32_t y = clip.y1; y <= clip.y2; ++y)
            for (int32_t x = clip.x1; x <= clip.x2; ++x)
                fBitmap.GetRow(y)[x] = fill;
    }
    MBitmap& Bitmap() { return fBitmap; }
    int32_t Guard() const { return fGuard; }
    // The pixel at clip-relative coordinates.
    uint32_t At(int32_t x, int32_t y) const { return fBitmap.GetRow(y + fGuard)[x + fGuard]; }
    void ExpectGuardIntact() const
    {
        const MRectT<int> clip = fBitmap.GetClip();
        int32_t damaged = 0;
        for (int32_t y = 0; y < fBitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < fBitmap.GetWidth(); ++x) {
                const bool inside = x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2;
                if (!inside && fBitmap.GetRow(y)[x] != kGuardPixel && damaged++ < 5)
                    ADD_FAILURE() << "guard pixel (" << x << ", " << y << ") was written";
            }
        EXPECT_EQ(damaged, 0);
    }

private:
    int32_t fGuard;
    MBitmap fBitmap;
};

// --- PNG in memory ---------------------------------------------------------

using test_png::DecodePNG;
using test_png::EncodePNG;
using test_png::ReadFileBytes;
using test_png::WriteFileBytes;

inline std::string GoldenPath(const std::string& name)
{
    return std::string(KESTRUNE_TEST_DATA) + "/golden/" + name + ".png";
}

// Compares the bitmap with its golden image; see the header comment.
inline void ExpectMatchesGolden(const MBitmap& actual, const std::string& name)
{
    const std::vector<uint8_t> encoded = EncodePNG(actual);
    ASSERT_FALSE(encoded.empty()) << "the image could not be encoded";
    if (const char* update = std::getenv("KESTRUNE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(GoldenPath(name)).parent_path());
        WriteFileBytes(GoldenPath(name), encoded);
        return;
    }
    MBitmap golden;
    ASSERT_TRUE(DecodePNG(ReadFileBytes(GoldenPath(name)), golden)) << "no golden image " << GoldenPath(name);
    MBitmap decoded;  // the actual image as it went through PNG, for equal footing
    ASSERT_TRUE(DecodePNG(encoded, decoded));
    bool same = golden.GetSize() == decoded.GetSize();
    int32_t differing = 0;
    MBitmap diff(decoded.GetSize());
    if (same) {
        for (int32_t y = 0; y < golden.GetHeight(); ++y)
            for (int32_t x = 0; x < golden.GetWidth(); ++x) {
                const bool equal = golden.GetRow(y)[x] == decoded.GetRow(y)[x];
                differing += equal ? 0 : 1;
                const uint32_t grey = (decoded.GetRow(y)[x] & 0xFF) / 4 + 64;
                diff.GetRow(y)[x] = equal ? (0xFF000000u | grey * 0x010101u) : 0xFF0000FFu;
            }
    }
    if (!same || differing > 0) {
        const auto folder = std::filesystem::temp_directory_path();
        const std::string actualPath = (folder / (name + ".actual.png")).string();
        const std::string diffPath = (folder / (name + ".diff.png")).string();
        std::filesystem::create_directories(std::filesystem::path(actualPath).parent_path());
        WriteFileBytes(actualPath, encoded);
        if (same)
            WriteFileBytes(diffPath, EncodePNG(diff));
        ADD_FAILURE() << "image " << name << " differs from its golden image"
                      << (same ? " in " + std::to_string(differing) + " pixels" : std::string(" in size"))
                      << "; actual: " << actualPath << (same ? ", diff: " + diffPath : std::string());
    }
}

// --- Recording operation ---------------------------------------------------

// Logs the pixels the kernels are handed, as (x, y) of the bitmap whose
// pixels the recording watches, with the weight source each kernel saw.
class Recording {
public:
    // A visited pixel and the opacity it was handed: 255 for a fill run, the
    // mask byte for a mask row, the opacity for a blend row, the coverage
    // for a walker.
    struct Visit {
        int32_t x, y;
        uint32_t coverage = 255;
        friend bool operator<(const Visit& a, const Visit& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
        friend bool operator==(const Visit& a, const Visit& b) { return a.x == b.x && a.y == b.y; }
    };

    explicit Recording(const MBitmap& watched) : fWatched(watched)
    {
        fKernels = {MColorOp::Alphablend, &BlendRow, &FillRun, &MaskRow, &Line, &LineF, &Arcs};
        Current() = this;
    }
    ~Recording() { Current() = nullptr; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    const MRowKernels& Kernels() const { return fKernels; }
    const std::vector<Visit>& Visits() const { return fVisits; }
    // The source words handed to blend rows, in visiting order.
    const std::vector<uint32_t>& Sources() const { return fSources; }
    int32_t Calls() const { return fCalls; }
    // Visits sorted, with the number of pixels visited more than once.
    std::set<Visit> Distinct(int32_t* repeated = nullptr) const
    {
        std::set<Visit> distinct;
        int32_t again = 0;
        for (const Visit& v : fVisits)
            again += distinct.insert(v).second ? 0 : 1;
        if (repeated)
            *repeated = again;
        return distinct;
    }

private:
    static Recording*& Current()
    {
        static Recording* current = nullptr;
        return current;
    }
    void Log(const uint32_t* d, int32_t count, const uint32_t* sources, const uint8_t* mask, uint32_t flip,
             uint32_t opacity)
    {
        ++fCalls;
        const ptrdiff_t offset = d - fWatched.GetPixels();
        for (int32_t i = 0; i < count; ++i) {
            const ptrdiff_t at = offset + i;
            fVisits.push_back({int32_t(at % fWatched.GetWidth()), int32_t(at / fWatched.GetWidth()),
                               mask ? (mask[i] ^ flip) : opacity});
            if (sources)
                fSources.push_back(sources[i]);
        }
    }
    struct Painter {
        void operator()(int64_t x, int64_t y, uint32_t coverage) const
        {
            Current()->fVisits.push_back({int32_t(x), int32_t(y), coverage});
        }
    };
    static void BlendRow(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity)
    {
        Current()->Log(d, count, s, nullptr, 0, opacity);
    }
    static void FillRun(uint32_t* d, int32_t count, uint32_t) { Current()->Log(d, count, nullptr, nullptr, 0, 255); }
    static void MaskRow(uint32_t* d, const uint8_t* m, int32_t count, uint32_t, uint32_t flip)
    {
        Current()->Log(d, count, nullptr, m, flip, 0);
    }
    static uint32_t Line(const MRasterSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t,
                         uint32_t omit)
    {
        ++Current()->fCalls;
        Painter paint;
        MRasterWalk::IntegerLine(surface.clip, x1, y1, x2, y2, omit, paint);
        return kLineFrom | kLineTo;
    }
    static uint32_t LineF(const MRasterSurface& surface, double x1, double y1, double x2, double y2, uint32_t,
                          uint32_t omit)
    {
        ++Current()->fCalls;
        Painter paint;
        return MRasterWalk::RealLine(surface.clip, x1, y1, x2, y2, omit, paint);
    }
    static void Arcs(const MRasterSurface& surface, const MRectT<int>& centres, int32_t r, uint32_t)
    {
        ++Current()->fCalls;
        Painter paint;
        MRasterWalk::Arcs(surface.clip, centres, r, paint);
    }

    const MBitmap& fWatched;
    MRowKernels fKernels{};
    std::vector<Visit> fVisits;
    std::vector<uint32_t> fSources;
    int32_t fCalls = 0;
};

// One pixel combined by an operation's formula (the policies of MColorOps.h).
inline uint32_t ApplyOp(MColorOp op, uint32_t d, uint32_t s, uint32_t w)
{
    switch (op) {
#define KESTRUNE_APPLY_OP(Name)                                                                             \
    case MColorOp::Name: return MColorOps::Name::Pixel(d, s, w);
        KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_APPLY_OP)
#undef KESTRUNE_APPLY_OP
    default: return d;
    }
}

// The image a log of visits makes of the bitmap under an operation and a
// colour: each visit in turn combined at weight ((alpha + 1) * coverage) >> 8.
inline MBitmap ReplayVisits(const MBitmap& before, const std::vector<Recording::Visit>& visits, MColorOp op,
                            const MColor& color)
{
    MBitmap after(before);
    const uint32_t s = color.ToWord();
    for (const Recording::Visit& v : visits) {
        uint32_t& d = after.GetRow(v.y)[v.x];
        d = ApplyOp(op, d, s, ((uint32_t(color.alpha) + 1) * v.coverage) >> 8);
    }
    return after;
}

// The number of pixels where two images of one size differ.
inline int32_t CountDifferences(const MBitmap& a, const MBitmap& b)
{
    int32_t differing = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            differing += a.GetRow(y)[x] != b.GetRow(y)[x] ? 1 : 0;
    return differing;
}

// Every drawing operation 1..16.
inline std::vector<MColorOp> DrawingOps()
{
    std::vector<MColorOp> ops;
    for (int32_t op = 1; op <= 16; ++op)
        ops.push_back(MColorOp(op));
    return ops;
}

}  // namespace RasterTest
