#pragma once

// The RGBA image of the GUI (MColor pixels, rows top to bottom without gaps)
// or its paletted form (a 256-entry palette and one index byte per pixel).

#include <cstdint>
#include <memory>

#include "graphics/MBaseBitmap.h"
#include "graphics/MColor.h"

class MAlphaMask;

class MBitmap : public MBaseBitmap {
public:
    MBitmap();
    explicit MBitmap(MVector2DT<int> size);
    MBitmap(const MBitmap& other);
    MBitmap& operator=(const MBitmap& other);
    ~MBitmap() override;

    virtual void CopyFrom(const MBitmap& other);
    virtual void ExtractAlphaMask(MAlphaMask& mask) const;

    // --- Storage --------------------------------------------------------

    // Deletes the texture and the storage; size 0 x 0, clip empty. Tags stay.
    void Free() noexcept;
    // Nothing when the size is unchanged and the image is 32-bit; otherwise
    // new storage of opaque white and a whole clip (empty for a side below 1).
    void SetSize(MVector2DT<int> size);
    // Nothing when the size is unchanged and the image is already paletted;
    // otherwise a palette copy and index bytes for the caller to fill.
    void SetSizePaletted(MVector2DT<int> size, const MColor palette[256]);
    // Adopts the other image's size, form, texture and storage; the other
    // one is left empty.
    void TakeOver(MBitmap& other) noexcept;

    bool IsPaletted() const noexcept { return fPaletted; }
    // 32-bit pixels; null for a paletted or empty image.
    uint32_t* GetPixels() noexcept { return fPaletted ? nullptr : reinterpret_cast<uint32_t*>(fStorage.get()); }
    const uint32_t* GetPixels() const noexcept
    {
        return fPaletted ? nullptr : reinterpret_cast<const uint32_t*>(fStorage.get());
    }
    uint32_t* GetRow(int32_t y) noexcept { return GetPixels() + ptrdiff_t(y) * GetWidth(); }
    const uint32_t* GetRow(int32_t y) const noexcept { return GetPixels() + ptrdiff_t(y) * GetWidth(); }
    // Unchecked pixel access for 32-bit images.
    MColor GetPixel(int32_t x, int32_t y) const noexcept { return MColor::FromWord(GetRow(y)[x]); }
    void SetPixel(int32_t x, int32_t y, MColor color) noexcept { GetRow(y)[x] = color.ToWord(); }
    // Paletted images: the 256 entries and the index bytes (through the
    // block's own index pointer, as loaders fill them); null otherwise.
    MColor* GetPalette() noexcept;
    const MColor* GetPalette() const noexcept;
    uint8_t* GetIndices() noexcept;
    const uint8_t* GetIndices() const noexcept;

    // One row of pixels as RGBA words: the row itself for a 32-bit image, the
    // row converted through the palette into scratch (count words) for a
    // paletted one. x, y and count must lie inside the image.
    const uint32_t* ReadRowRGBA(int32_t x, int32_t y, int32_t count, uint32_t* scratch) const noexcept;

    MVector2DT<int> GetPen() const noexcept { return fPen; }
    void SetPen(MVector2DT<int> pen) noexcept { fPen = pen; }
    MVector2DT<double> GetPenF() const noexcept { return fPenF; }
    void SetPenF(MVector2DT<double> pen) noexcept { fPenF = pen; }

    // --- Whole-image operations (on the palette of a paletted image) -----

    void Fill(const MColor& color);
    void SetAlpha(uint8_t alpha);
    void Invert();
    void InvertBrightness();
    void ChangeSaturation(int32_t add, float factor);
    void Colorize(const MColor& color, bool withSaturation, bool withBrightness);
    // 32-bit images only; a paletted image is only marked modified.
    void Soften(float amount);
    void FlipVertical();
    // The destination becomes a 32-bit image of the turned pixels (a paletted
    // source is brought over through its palette).
    void RotateClockwise(MBitmap& destination) const;
    void RotateCounterClockwise(MBitmap& destination) const;

    // --- Rectangles ------------------------------------------------------

    // An exact copy of the clipped area, all four bytes. Overlapping areas
    // of one image copy as if through a temporary; a paletted source is
    // converted through its palette; a paletted target is left alone.
    void CopyRect(MRectT<int> destination, const MBitmap& source, MVector2DT<int> sourcePosition);
    // Every pixel of the clipped rectangle becomes the colour, all four bytes.
    void FillRect(MRectT<int> rect, const MColor& color);

    // --- Sampling and scaling --------------------------------------------

    // For 0 <= x <= width - 1 and 0 <= y <= height - 1; positions outside
    // are brought inside first, so no pixel outside the image is read.
    MColor GetPixelBilinear(float x, float y) const noexcept;
    void ResizeFrom(const MBitmap& source, MVector2DT<int> size);
    void Resize(MVector2DT<int> size);

private:
    struct FreeDeleter {
        void operator()(uint8_t* block) const noexcept;
    };
    void ForEachColor(void (*change)(MColor&, const void*), const void* context);

    bool fPaletted = false;
    std::unique_ptr<uint8_t, FreeDeleter> fStorage;
    MVector2DT<int> fPen;
    MVector2DT<double> fPenF;
};
