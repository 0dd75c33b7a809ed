#pragma once

// The row kernels of the software rasteriser: the only loops that touch
// pixels of a row. Each exists once per colour operation, made from the
// per-pixel policies of MColorOps.h; geometry (clipping, tiling, shapes) is
// written once and calls them through the operation's table, one indirect
// call per row or run, never per pixel.

#include <cstdint>

#include "graphics/MColor.h"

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
};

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
