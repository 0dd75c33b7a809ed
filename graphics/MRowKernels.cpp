/*
 * Builds the row-kernel tables of every drawing colour operation and chooses among them. Portable
 * scalar tables always exist; on x86 there are SSE2 tables, and AVX2 tables come from a separate
 * unit when the processor reports AVX2. GetRowKernels picks the best set once per process, and
 * GetRowKernelsFor serves a named set. The word fill and copy helpers use the C library's wide
 * fill or, when possible, the AVX2 copy.
 */
#include "graphics/MRowKernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "graphics/MColorOps.h"
#include "graphics/MSimdSse2.h"

#if KESTRUNE_RASTER_X86
// The AVX2 tables and copy, made in MRowKernelsAvx2.cpp.
const MRowKernels* GetAvx2RowKernels(MColorOp op) noexcept;
void CopyWordRowsAvx2(uint32_t* d, ptrdiff_t dStride, const uint32_t* s, ptrdiff_t sStride, int32_t count,
                      int32_t rows) noexcept;
#endif

namespace {

// Scalar code only: every kernel runs the policy's formula pixel by pixel.
struct Portable {
    using Vector = uint32_t;
    static constexpr int32_t kPixels = 0;
    static Vector Broadcast(uint32_t word) { return word; }
};


#include "graphics/MRowKernelsBody.h"

#define KESTRUNE_INSTANTIATE_PORTABLE(Policy) KESTRUNE_INSTANTIATE_ROW_KERNELS_FOR(Portable, Policy)
// One scalar instantiation of every kernel per colour operation, gathered into a constant table
// indexed by the operation's value.
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_INSTANTIATE_PORTABLE)
#undef KESTRUNE_INSTANTIATE_PORTABLE
constexpr std::array<MRowKernels, kColorOpCount> kPortableTables = MakeRowKernelTables<Portable>(MColorOps::AllOps{});

#if KESTRUNE_RASTER_X86
#define KESTRUNE_INSTANTIATE_SSE2(Policy) KESTRUNE_INSTANTIATE_ROW_KERNELS_FOR(Sse2, Policy)
KESTRUNE_FOR_EACH_COLOR_OP(KESTRUNE_INSTANTIATE_SSE2)
#undef KESTRUNE_INSTANTIATE_SSE2
constexpr std::array<MRowKernels, kColorOpCount> kSse2Tables = MakeRowKernelTables<Sse2>(MColorOps::AllOps{});

bool ProcessorHasAvx2() noexcept
{
    // The processor query runs once, and the local static's initialisation gives every thread the
    // same answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

MRasterInstructionSet GetRasterInstructionSet() noexcept
{
#if KESTRUNE_RASTER_X86
    return ProcessorHasAvx2() ? MRasterInstructionSet::Avx2 : MRasterInstructionSet::Sse2;
#else
    return MRasterInstructionSet::Portable;
#endif
}

const MRowKernels* GetRowKernelsFor(MColorOp op, MRasterInstructionSet set) noexcept
{
    // Non-drawing operations have no table in any set.
    if (!IsDrawingColorOp(op))
        return nullptr;
    switch (set) {
    case MRasterInstructionSet::Portable: return &kPortableTables[size_t(op)];
#if KESTRUNE_RASTER_X86
    case MRasterInstructionSet::Sse2: return &kSse2Tables[size_t(op)];
    // Asking for AVX2 on a processor without it yields null rather than kernels that could not
    // run.
    case MRasterInstructionSet::Avx2: return ProcessorHasAvx2() ? GetAvx2RowKernels(op) : nullptr;
#endif
    // Sets that are not built for this target (SSE2 and AVX2 off x86) end here with null.
    default: return nullptr;
    }
}

const MRowKernels* GetRowKernels(MColorOp op) noexcept
{
    // Fixed at the first call, so every later call returns tables of the same instruction set.
    static const MRasterInstructionSet best = GetRasterInstructionSet();
    return GetRowKernelsFor(op, best);
}

namespace {
#if KESTRUNE_RASTER_X86
using Baseline = Sse2;
#else
using Baseline = Portable;
#endif
}  // namespace

void FillWords(uint32_t* d, int32_t count, uint32_t value) noexcept
{
    // The C library's wide fill stores 32-bit words with the widest stores
    // the processor has (64 bytes where it can), which no kernel of ours
    // matches on short, cache-resident rows.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    // A count of zero or below writes nothing.
    if (count > 0)
        std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(value), size_t(count));
}

void CopyWords(uint32_t* d, const uint32_t* s, int32_t count) noexcept
{
    // One row, so the strides are never applied.
    CopyWordRows(d, 0, s, 0, count, 1);
}

void CopyWordRows(uint32_t* d, ptrdiff_t dStride, const uint32_t* s, ptrdiff_t sStride, int32_t count,
                  int32_t rows) noexcept
{
#if KESTRUNE_RASTER_X86
    // The AVX2 copy is used wherever the processor has it, independently of which table set was
    // chosen.
    if (ProcessorHasAvx2()) {
        CopyWordRowsAvx2(d, dStride, s, sStride, count, rows);
        return;
    }
#endif
    CopyWordRowsImpl<Baseline>(d, dStride, s, sStride, count, rows);
}
