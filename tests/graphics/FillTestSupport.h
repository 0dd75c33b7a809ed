#pragma once

// What the fill and round-shape tests share: a canvas whose shapes are drawn
// through the recording operation, with the pixels they visit read back
// relative to an origin inside the canvas (so shapes may reach left of and
// above 0), and the kernels of every real operation.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "graphics/MBitmap.h"
#include "graphics/MRowKernels.h"
#include "tests/graphics/RasterTestSupport.h"

namespace FillTest {

using Pixel = std::pair<int32_t, int32_t>;  // (x, y) relative to the origin
using PixelSet = std::set<Pixel>;
using Draw = std::function<void(const MRowKernels&, MBitmap&)>;

constexpr int32_t kCanvasSize = 160;
constexpr int32_t kOrigin = 48;  // canvas position of (0, 0)

inline MVector2DT<int> At(int32_t x, int32_t y)
{
    return {x + kOrigin, y + kOrigin};
}

// The visits of one drawing: every pixel with its coverage, and how many
// pixels were visited more than once.
struct Drawn {
    std::vector<RasterTest::Recording::Visit> visits;
    std::map<Pixel, uint32_t> coverage;
    int32_t repeated = 0;

    PixelSet Pixels() const
    {
        PixelSet pixels;
        for (const auto& [pixel, value] : coverage)
            pixels.insert(pixel);
        return pixels;
    }
};

// Draws through the recording operation; the clip is relative to the origin
// (the whole canvas when none is given).
inline Drawn Record(const Draw& draw, const MRectT<int>* clip = nullptr)
{
    MBitmap canvas({kCanvasSize, kCanvasSize});
    if (clip)
        canvas.SetClip({clip->x1 + kOrigin, clip->y1 + kOrigin, clip->x2 + kOrigin, clip->y2 + kOrigin});
    RasterTest::Recording recording(canvas);
    draw(recording.Kernels(), canvas);
    Drawn drawn;
    drawn.visits = recording.Visits();
    for (const RasterTest::Recording::Visit& v : drawn.visits) {
        const bool added = drawn.coverage.emplace(Pixel{v.x - kOrigin, v.y - kOrigin}, v.coverage).second;
        drawn.repeated += added ? 0 : 1;
    }
    return drawn;
}

// Every pixel of the canvas different, so that no two operations agree by
// accident.
inline void FillWithPattern(MBitmap& canvas)
{
    for (int32_t y = 0; y < canvas.GetHeight(); ++y)
        for (int32_t x = 0; x < canvas.GetWidth(); ++x)
            canvas.GetRow(y)[x] = uint32_t(x * 7 + y * 13) * 0x01010101u ^ uint32_t(x * 0x1F3 + y * 0x7C1) ^ 0x5A000000u;
}

}  // namespace FillTest
