#pragma once

// An 8-bit coverage image (0 nothing, 255 full), with the one-colour bitmap
// made from it and, for glyph masks, the list of its non-zero runs.

#include <cstdint>
#include <memory>

#include "graphics/MBaseBitmap.h"
#include "graphics/MColor.h"

class MBitmap;
class MStream;

// One run of non-zero coverage: columns first..last of a row.
struct MAlphaMaskSpan {
    int32_t row;
    int32_t first;
    int32_t last;
};

class MAlphaMask : public MBaseBitmap {
public:
    MAlphaMask();
    ~MAlphaMask() override;

    // Free, then width x height coverage bytes (undefined until written).
    void SetSize(MVector2DT<int> size);
    // Deletes the bytes, the coloured bitmap, the spans and the texture.
    void Free() noexcept;
    // Every coverage byte; drops the spans and the coloured bitmap.
    void Fill(uint8_t value);

    uint8_t* GetMask() noexcept { return fMask.get(); }
    const uint8_t* GetMask() const noexcept { return fMask.get(); }
    uint8_t* GetRow(int32_t y) noexcept { return fMask.get() + ptrdiff_t(y) * GetWidth(); }
    const uint8_t* GetRow(int32_t y) const noexcept { return fMask.get() + ptrdiff_t(y) * GetWidth(); }

    // The mask in one colour: pixel = (r, g, b, (coverage * (alpha + 1)) >> 8).
    // Made again only when the colour changes; the mask keeps ownership.
    MBitmap* ColoredBitmap(const MColor& color);
    // destination(height - 1 - y, x) = mask(x, y).
    void RotateClockwise(MAlphaMask& destination) const;

    // The stream format: "MASK", width, height, two reserved words (all
    // little-endian 32-bit), then width x height coverage bytes. A short
    // header throws the stream's read failure, a wrong magic "Alphamask
    // stream content is invalid.", a size no image can have the same; the
    // mask then keeps what it had. Missing coverage bytes read as 0.
    void LoadFromStream(MStream& stream);
    void LoadFromMemory(const void* data, int32_t size);

    // The runs of non-zero coverage, row by row, left to right (glyph masks).
    void BuildSpans();
    const MAlphaMaskSpan* GetSpans() const noexcept { return fSpans ? fSpans->data.get() : nullptr; }
    int32_t GetSpanCount() const noexcept { return fSpans ? fSpans->count : 0; }

private:
    struct SpanList {
        std::unique_ptr<MAlphaMaskSpan[]> data;
        int32_t count = 0;
    };
    void DropDerived() noexcept;

    std::unique_ptr<MBitmap> fColoredCache;
    uint32_t fColoredCacheKey = 0xFFFFFFFFu;
    std::unique_ptr<uint8_t[]> fMask;
    std::unique_ptr<SpanList> fSpans;
};
