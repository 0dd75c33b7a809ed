#pragma once

// The row kernels of the software rasteriser: the only loops that touch
// pixels of a row. Each exists once per colour operation, made from the
// per-pixel policies of MColorOps.h; geometry (clipping, tiling, shapes) is
// written once and calls them through the operation's table, one indirect
// call per row or run, never per pixel.
//
// The same table holds the operation's per-pixel walkers: the geometry whose
// coverage changes from pixel to pixel (anti-aliased lines, circle arcs),
// written once in MRasterWalkers.h and made once per operation, so a walk is
// one indirect call and its pixels are combined inline.

#include <cstddef>
#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"

// What a walker sees of its target: the pixels, the row length and the clip
// (inclusive; inside the image, or empty).
struct MRasterSurface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    MRectT<int> clip{0, 0, -1, -1};
};

// The ends of a segment, as flags: the ends a line is told to leave out, and
// the ends whose pixel or sample it lies on (a polyline combines each vertex
// once).
inline constexpr uint32_t kLineFrom = 1;
inline constexpr uint32_t kLineTo = 2;

struct MRowKernels {
    MColorOp op;
    // d[i] combined with s[i] under w = ((s[i].alpha + 1) * opacity) >> 8:
    // blits and pattern fills. d and s may be the same row, not otherwise
    // overlapping ones.
    void (*blendRow)(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity);
    // d[i] combined with the colour under w = colour.alpha: fills, outlines,
    // spans.
    void (*fillRun)(uint32_t* d, int32_t count, uint32_t color);
    // d[i] combined with the colour under w = ((m[i] ^ flip) * (colour.alpha
    // + 1)) >> 8, flip 0 or 255 (an inverted mask): masks and glyphs.
    void (*maskRow)(uint32_t* d, const uint8_t* m, int32_t count, uint32_t color, uint32_t flip);

    // The anti-aliased line between whole pixels, ends included, its walk
    // independent of the clip; omit names ends (kLineFrom, kLineTo) to leave out.
    // Returns the ends it lies on (both).
    uint32_t (*line)(const MRasterSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                     uint32_t omit);
    // The anti-aliased line between real points, sampled at unit steps from
    // one end; omit leaves out a sample lying on that end. Returns the ends
    // that a sample lies on.
    uint32_t (*lineF)(const MRasterSurface& surface, double x1, double y1, double x2, double y2, uint32_t color,
                      uint32_t omit);
    // The anti-aliased quarter-circle arcs of radius r (1..46340) around the
    // four corner centres (x1, y1) top left to (x2, y2) bottom right; with
    // one centre, the circle without its four axis points.
    void (*arcs)(const MRasterSurface& surface, const MRectT<int>& centres, int32_t r, uint32_t color);
};

// The walkers of one operation; the tables take them from here.
template <MColorOp Op>
uint32_t WalkLine(const MRasterSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                  uint32_t omit);
template <MColorOp Op>
uint32_t WalkLineF(const MRasterSurface& surface, double x1, double y1, double x2, double y2, uint32_t color,
                   uint32_t omit);
template <MColorOp Op>
void WalkArcs(const MRasterSurface& surface, const MRectT<int>& centres, int32_t r, uint32_t color);

// The instruction sets the kernels are made for: plain C++ everywhere, SSE2
// and AVX2 on x86-64. All give the same pixels.
enum class MRasterInstructionSet : int32_t { Portable = 0, Sse2 = 1, Avx2 = 2 };

// The best instruction set this processor runs.
MRasterInstructionSet GetRasterInstructionSet() noexcept;

// The table of one colour operation in the best instruction set; null for
// None and any value outside 1..16, which draw nothing.
const MRowKernels* GetRowKernels(MColorOp op) noexcept;
// The same for one instruction set; null also when this build or processor
// lacks it.
const MRowKernels* GetRowKernelsFor(MColorOp op, MRasterInstructionSet set) noexcept;

// Sets count words to the value (the Copy fill of whole rectangles).
void FillWords(uint32_t* d, int32_t count, uint32_t value) noexcept;
// Copies count words between rows that do not overlap (the Copy blit of
// rectangles row by row; cheaper than a library call for short rows).
void CopyWords(uint32_t* d, const uint32_t* s, int32_t count) noexcept;
// CopyWords for rows rows, each pointer moved on by its stride (in words)
// after each: one call per rectangle.
void CopyWordRows(uint32_t* d, ptrdiff_t dStride, const uint32_t* s, ptrdiff_t sStride, int32_t count,
                  int32_t rows) noexcept;
