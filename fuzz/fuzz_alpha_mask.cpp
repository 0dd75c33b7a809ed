// Alpha-mask streams from anywhere: a damaged stream must end in an
// MException with the mask as it was, never a crash, an over-read or an
// allocation the data does not back; a mask that loads is drawn through
// every colour operation's mask kernel and its coloured bitmap.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRowKernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MAlphaMask mask;
    mask.SetSize({3, 2});
    mask.Fill(7);
    try {
        mask.LoadFromMemory(data, int32_t(size));
    } catch (const MException&) {
        if (mask.GetSize() != MVector2DT<int>(3, 2) || mask.GetRow(1)[2] != 7)
            std::abort();  // a failed load must keep the mask
        return 0;
    }
    if (mask.IsEmpty())
        return 0;
    // Every coverage byte is read, once per operation.
    std::vector<uint32_t> row(size_t(mask.GetWidth()), 0x80402010u);
    for (int32_t op = 1; op <= 16; ++op)
        for (int32_t y = 0; y < mask.GetHeight(); ++y)
            GetRowKernels(MColorOp(op))->maskRow(row.data(), mask.GetRow(y), mask.GetWidth(), 0xC0FFEE99u, 0);
    const MBitmap* colored = mask.ColoredBitmap(MColor(1, 2, 3, 255));
    if (colored->GetPixel(mask.GetWidth() - 1, mask.GetHeight() - 1).alpha !=
        mask.GetRow(mask.GetHeight() - 1)[mask.GetWidth() - 1])
        std::abort();
    return 0;
}
