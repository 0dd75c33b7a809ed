#pragma once

// The body the image-file fuzzers share: a damaged file must end in an
// MException with the bitmap left empty, never a crash, an over-read or a
// half-filled image; a file that loads gives a bitmap whose every pixel (or
// index) is read, so a row left short shows under the sanitizers.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "io/MMemoryStream.h"

inline int FuzzImageLoader(void (*load)(MBitmap&, MStream&), const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Images of a few megapixels at most: a header alone must not make the
    // fuzzer spend its memory on pixels.
    static const bool limited = (SetImagePixelLimit(1u << 22), true);
    (void)limited;
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(data), int32_t(size));
    MBitmap bitmap(MVector2DT<int>{2, 2});
    try {
        load(bitmap, stream);
    } catch (const MException&) {
        if (!bitmap.IsEmpty())
            std::abort();  // a failed load leaves no image
        return 0;
    }
    if (bitmap.IsEmpty())
        return 0;
    if (bitmap.GetClip() != bitmap.GetWholeRect())
        std::abort();
    uint32_t sum = 0;
    std::vector<uint32_t> scratch(size_t(bitmap.GetWidth()));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint32_t* row = bitmap.ReadRowRGBA(0, y, bitmap.GetWidth(), scratch.data());
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            sum += row[x];
    }
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
