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

// The table of one colour operation; null for None and any value outside
// 1..16, which draw nothing.
const MRowKernels* GetRowKernels(MColorOp op) noexcept;

// The same kernels as function templates over a policy of MColorOps.h,
// instantiated once for each of the sixteen operations in MRowKernels.cpp.
template <typename Policy>
void BlendRowT(uint32_t* d, const uint32_t* s, int32_t count, uint32_t opacity);
template <typename Policy>
void FillRunT(uint32_t* d, int32_t count, uint32_t color);
template <typename Policy>
void MaskRowT(uint32_t* d, const uint8_t* m, int32_t count, uint32_t color, uint32_t flip);

// Sets count words to the value (the Copy fill of whole rectangles).
void FillWords(uint32_t* d, int32_t count, uint32_t value) noexcept;
