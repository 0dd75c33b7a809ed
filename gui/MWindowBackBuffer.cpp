/*
 * Keeps an off-screen bitmap the size of a window, with a drawer reused until the window's style
 * changes. CopyOpaque hands out a copy of that bitmap with every pixel's top byte set.
 */
#include "gui/MWindowBackBuffer.h"

#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

MWindowBackBuffer::MWindowBackBuffer() = default;
MWindowBackBuffer::~MWindowBackBuffer() = default;

MDrawer* MWindowBackBuffer::GetDrawer(MControl* window)
{
    const MVector2DT<int> size = window->GetCurrentSize();
    if (fBitmap.GetSize() != size)
        fBitmap.SetSize(size);
    // The drawer is rebuilt when none exists yet or the window now has another style than the one
    // it was made with.
    if (!fDrawer || fDrawerStyle != window->GetStyle()) {
        fDrawer = std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(window, window->GetStyle());
        fDrawerStyle = window->GetStyle();
    }
    fDrawer->SetTarget(&fBitmap);
    // The clip covers the whole target, from 0, 0 to width - 1, height - 1.
    fDrawer->SetClipRect({0, 0, fDrawer->GetWidth() - 1, fDrawer->GetHeight() - 1});
    return fDrawer.get();
}

void MWindowBackBuffer::CopyOpaque(MBitmap& bitmap) const
{
    bitmap = fBitmap;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint32_t* row = bitmap.GetRow(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            row[x] |= 0xFF000000u;
    }
}
