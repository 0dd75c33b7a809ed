/*
 * Keeps an image in one allocated block that holds either 32-bit RGBA words or, when fPaletted is
 * set, a palette header followed by one index byte per pixel. SetSize and SetSizePaletted first
 * call Free, which drops the texture and the storage, and then size the image through
 * SetSizeAndWholeClip. Whole-image colour changes run through ForEachColor, which on a paletted
 * image changes only the 256 palette entries and then marks the image modified. Rectangle
 * operations clip before they touch memory and leave paletted targets alone. Rotation and resizing
 * build a new image and move it in with TakeOver.
 */
#include "graphics/MBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MMemory.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBilinear.h"
#include "graphics/MRaster.h"
#include "graphics/MRowKernels.h"

namespace {

// The paletted block: the palette, the pointer to the index bytes, then the
// index bytes themselves.
struct PalettedHeader {
    // Colours the index bytes refer to; SetSizePaletted copies all 256 of them in.
    MColor palette[256];
    // Set by SetSizePaletted to the first byte after the header in the same block, so it stays
    // valid when the block changes owner.
    uint8_t* indices;
};
// Includes any padding, so the index bytes start right after the whole header.
constexpr size_t kPalettedHeaderSize = sizeof(PalettedHeader);

PalettedHeader* HeaderOf(uint8_t* block) { return reinterpret_cast<PalettedHeader*>(block); }

// A float to an int without undefined behaviour: NaN gives 0, the rest is
// brought into [low, high] first.
int32_t TruncateInto(double value, int32_t low, int32_t high)
{
    if (std::isnan(value))
        return 0;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return int32_t(value);
}

}  // namespace

// The storage comes from MAllocate, so it is released with MFree rather than delete.
void MBitmap::FreeDeleter::operator()(uint8_t* block) const noexcept
{
    MFree(block);
}

MBitmap::MBitmap() = default;

MBitmap::MBitmap(MVector2DT<int> size)
{
    SetSize(size);
}

// The base starts fresh because it cannot be copied. CopyFrom then brings over size, form and
// pixels only, so tags, texture and pen are not copied.
MBitmap::MBitmap(const MBitmap& other) : MBaseBitmap()
{
    CopyFrom(other);
}

MBitmap& MBitmap::operator=(const MBitmap& other)
{
    if (this != &other) {
        Free();
        CopyFrom(other);
    }
    return *this;
}

MBitmap::~MBitmap() = default;

void MBitmap::Free() noexcept
{
    // The texture was made from the pixels that are about to go, so it is dropped with them.
    DropAttachedTexture();
    fStorage.reset();
    fPaletted = false;
    // Resets only the size and clip; tags, pen and the modified flag keep their values.
    Reset();
}

void MBitmap::SetSize(MVector2DT<int> size)
{
    // Keeps the current pixels and clip. An empty image has no storage, so SetSize({0, 0}) on it
    // still goes on, frees and returns.
    if (size == GetSize() && !fPaletted && fStorage)
        return;
    Free();
    if (size.x < 1 || size.y < 1)
        return;
    // The image has already been freed, so if this throws (for example at 40000 x 40000, over the
    // 2^29 cells allowed for 4 bytes) it is left empty.
    const uint64_t bytes = MImageByteCount(size, 4);
    fStorage.reset(static_cast<uint8_t*>(MAllocate(bytes)));
    // Every byte 0xFF sets all four channels to 255, giving opaque white whatever the byte order.
    std::memset(fStorage.get(), 0xFF, bytes);
    SetSizeAndWholeClip(size);
}

void MBitmap::SetSizePaletted(MVector2DT<int> size, const MColor palette[256])
{
    // The new palette argument is ignored on this path. fPaletted is only set after an allocation,
    // so storage exists here.
    if (size == GetSize() && fPaletted)
        return;
    Free();
    if (size.x < 1 || size.y < 1)
        return;
    const uint64_t bytes = MImageByteCount(size, 1);
    // Header and index bytes share one allocation. The index bytes are not cleared here.
    fStorage.reset(static_cast<uint8_t*>(MAllocate(kPalettedHeaderSize + bytes)));
    PalettedHeader* header = HeaderOf(fStorage.get());
    std::memcpy(header->palette, palette, sizeof(header->palette));
    header->indices = fStorage.get() + kPalettedHeaderSize;
    fPaletted = true;
    SetSizeAndWholeClip(size);
}

void MBitmap::CopyFrom(const MBitmap& other)
{
    if (&other == this)
        return;
    Free();
    // An empty or storage-less source leaves this image empty too.
    if (other.IsEmpty() || !other.fStorage)
        return;
    if (other.fPaletted) {
        SetSizePaletted(other.GetSize(), other.GetPalette());
        std::memcpy(GetIndices(), other.GetIndices(), MImageByteCount(other.GetSize(), 1));
    } else {
        SetSize(other.GetSize());
        std::memcpy(GetPixels(), other.GetPixels(), MImageByteCount(other.GetSize(), 4));
    }
}

void MBitmap::TakeOver(MBitmap& other) noexcept
{
    if (&other == this)
        return;
    Free();
    fPaletted = other.fPaletted;
    // Moving the pointer keeps the block's address, so a paletted block's own index pointer still
    // points into it.
    fStorage = std::move(other.fStorage);
    SetAttachedTexture(other.TakeAttachedTexture());
    // Must run before other.Reset(), which zeroes the size being read. The other image's clip is
    // not carried over; the clip becomes whole.
    SetSizeAndWholeClip(other.GetSize());
    other.fPaletted = false;
    other.Reset();
}

void MBitmap::ExtractAlphaMask(MAlphaMask& mask) const
{
    // The mask takes the image's size even when the image is empty.
    mask.SetSize(GetSize());
    if (IsEmpty())
        return;
    std::vector<uint32_t> scratch(static_cast<size_t>(GetWidth()));
    for (int32_t y = 0; y < GetHeight(); ++y) {
        const uint32_t* row = ReadRowRGBA(0, y, GetWidth(), scratch.data());
        uint8_t* coverage = mask.GetRow(y);
        for (int32_t x = 0; x < GetWidth(); ++x)
            coverage[x] = uint8_t(row[x] >> 24);
    }
}

MColor* MBitmap::GetPalette() noexcept
{
    return fPaletted ? HeaderOf(fStorage.get())->palette : nullptr;
}

const MColor* MBitmap::GetPalette() const noexcept
{
    return fPaletted ? HeaderOf(fStorage.get())->palette : nullptr;
}

uint8_t* MBitmap::GetIndices() noexcept
{
    return fPaletted ? HeaderOf(fStorage.get())->indices : nullptr;
}

const uint8_t* MBitmap::GetIndices() const noexcept
{
    return fPaletted ? HeaderOf(fStorage.get())->indices : nullptr;
}

const uint32_t* MBitmap::ReadRowRGBA(int32_t x, int32_t y, int32_t count, uint32_t* scratch) const noexcept
{
    // For a 32-bit image the result points into the image itself and scratch is left untouched, so
    // callers must use the returned pointer.
    if (!fPaletted)
        return GetRow(y) + x;
    const MColor* palette = GetPalette();
    const uint8_t* indices = GetIndices() + ptrdiff_t(y) * GetWidth() + x;
    for (int32_t i = 0; i < count; ++i)
        scratch[i] = palette[indices[i]].ToWord();
    return scratch;
}

// --- Whole-image operations ---------------------------------------------

void MBitmap::ForEachColor(void (*change)(MColor&, const void*), const void* context)
{
    // All 256 entries change, including any that no pixel uses.
    if (fPaletted) {
        MColor* palette = GetPalette();
        for (int32_t i = 0; i < 256; ++i)
            change(palette[i], context);
    } else if (uint32_t* pixels = GetPixels()) {
        // Computed in ptrdiff_t so width times height cannot overflow int.
        const ptrdiff_t count = ptrdiff_t(GetWidth()) * GetHeight();
        for (ptrdiff_t i = 0; i < count; ++i) {
            MColor color = MColor::FromWord(pixels[i]);
            change(color, context);
            pixels[i] = color.ToWord();
        }
    }
    SetModified(true);
}

void MBitmap::Fill(const MColor& color)
{
    if (fPaletted) {
        // Every palette entry becomes the colour, so every pixel shows it. ForEachColor has
        // already set the modified flag.
        ForEachColor([](MColor& c, const void* fill) { c = *static_cast<const MColor*>(fill); }, &color);
        return;
    }
    if (GetPixels()) {
        for (int32_t y = 0; y < GetHeight(); ++y)
            FillWords(GetRow(y), GetWidth(), color.ToWord());
    }
    SetModified(true);
}

void MBitmap::SetAlpha(uint8_t alpha)
{
    ForEachColor([](MColor& c, const void* value) { c.alpha = *static_cast<const uint8_t*>(value); }, &alpha);
}

void MBitmap::Invert()
{
    ForEachColor(
        [](MColor& c, const void*) {
            c.red = uint8_t(255 - c.red);
            c.green = uint8_t(255 - c.green);
            c.blue = uint8_t(255 - c.blue);
        },
        nullptr);
}

void MBitmap::InvertBrightness()
{
    ForEachColor([](MColor& c, const void*) { InvertColorBrightness(c); }, nullptr);
}

void MBitmap::ChangeSaturation(int32_t add, float factor)
{
    struct Change {
        int32_t add;
        float factor;
    } change{add, factor};
    ForEachColor(
        [](MColor& c, const void* context) {
            const Change& how = *static_cast<const Change*>(context);
            uint8_t h, s, v;
            MColor::ToHSV(c, h, s, v);
            // The scaled saturation is clamped into ±2^20 before conversion, and NaN gives 0. For
            // example s = 100, factor 1.5 and add -20 give 150 - 20 = 130, clamped into 0..255.
            const int64_t scaled = TruncateInto(double(float(s) * how.factor), -(1 << 20), 1 << 20);
            MColor::FromHSV(c, h, uint8_t(std::clamp<int64_t>(scaled + how.add, 0, 255)), v);
        },
        &change);
}

void MBitmap::Colorize(const MColor& color, bool withSaturation, bool withBrightness)
{
    struct Target {
        MColor color;
        uint8_t hue, saturation, value;
        bool withSaturation, withBrightness;
    } target{color, 0, 0, 0, withSaturation, withBrightness};
    MColor::ToHSV(color, target.hue, target.saturation, target.value);
    ForEachColor(
        [](MColor& c, const void* context) {
            const Target& how = *static_cast<const Target*>(context);
            uint8_t h, s, v;
            MColor::ToHSV(c, h, s, v);
            const int32_t S = how.saturation, V = how.value;
            MColor t = c;
            if (how.withBrightness) {
                // Without withSaturation the target saturation is scaled by the pixel's own: S =
                // 200 and s = 255 give (200 * 256) >> 8 = 200.
                const int32_t saturation = how.withSaturation ? S : (S * (s + 1)) >> 8;
                // V near 128 keeps the pixel's brightness, lower V darkens and higher V brightens.
                // V = 128 maps v = 0 to 0 and v = 255 to 255, V = 0 maps v = 255 to 1, and V = 255
                // maps v = 0 to 254.
                const int32_t value = V < 128 ? ((2 * V + 1) * (v + 1)) >> 8 : 255 - (((511 - 2 * V) * (256 - v)) >> 8);
                MColor::FromHSV(t, how.hue, uint8_t(saturation), uint8_t(value));
            } else if (how.withSaturation) {
                MColor::FromHSV(t, how.hue, uint8_t(S), v);
            } else {
                MColor::FromHSV(t, how.hue, uint8_t((s * (S + 1)) >> 8), v);
            }
            // The colour's alpha weighs the recoloured pixel against the original. The pixel's own
            // alpha is not changed.
            const uint32_t a = how.color.alpha;
            c.red = uint8_t((t.red * a + c.red * (255 - a)) >> 8);
            c.green = uint8_t((t.green * a + c.green * (255 - a)) >> 8);
            c.blue = uint8_t((t.blue * a + c.blue * (255 - a)) >> 8);
        },
        &target);
}

void MBitmap::Soften(float amount)
{
    SetModified(true);
    // Border pixels have no four neighbours, so images under 3 x 3 are left as they are.
    if (fPaletted || GetWidth() < 3 || GetHeight() < 3)
        return;
    // trunc(amount * 255) modulo 256, without undefined conversions.
    const double scaled = double(amount) * 255.0;
    // amount 0.5 gives trunc(127.5) = 127; amount -0.1 gives -25, which wraps to 231. A non-finite
    // product gives 0, which leaves each byte at (p * 255) >> 8.
    const uint32_t w = std::isfinite(scaled) ? uint32_t(uint64_t(int64_t(std::fmod(std::trunc(scaled), 256.0)) + 256) & 255) : 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(GetPixels());
    const ptrdiff_t stride = ptrdiff_t(GetWidth()) * 4;
    // Works in place, so the left and upper neighbours read for a pixel have already been
    // softened.
    for (int32_t y = 1; y < GetHeight() - 1; ++y) {
        uint8_t* row = bytes + y * stride;
        for (int32_t x = 1; x < GetWidth() - 1; ++x) {
            uint8_t* p = row + x * 4;
            for (int c = 0; c < 4; ++c) {
                // Each of the four bytes is averaged on its own, alpha included.
                const uint32_t average = (uint32_t(p[c - 4]) + p[c + 4] + p[c - stride] + p[c + stride]) >> 2;
                p[c] = uint8_t((average * w + p[c] * (255 - w)) >> 8);
            }
        }
    }
}

void MBitmap::FlipVertical()
{
    SetModified(true);
    if (IsEmpty())
        return;
    // A paletted image flips only its index bytes, and the palette is unchanged. The middle row of
    // an odd height stays in place.
    const size_t rowBytes = size_t(GetWidth()) * (fPaletted ? 1 : 4);
    uint8_t* base = fPaletted ? GetIndices() : reinterpret_cast<uint8_t*>(GetPixels());
    std::vector<uint8_t> swap(rowBytes);
    for (int32_t y = 0; y < GetHeight() / 2; ++y) {
        uint8_t* top = base + size_t(y) * rowBytes;
        uint8_t* bottom = base + size_t(GetHeight() - 1 - y) * rowBytes;
        std::memcpy(swap.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, swap.data(), rowBytes);
    }
}

namespace {

// destination(turn(x, y)) = source(x, y); the destination is a 32-bit image of
// the turned size. Works through a temporary when both are the same image.
template <typename Turn>
void Rotate(const MBitmap& source, MBitmap& destination, Turn turn)
{
    // Starts opaque white with width and height swapped. The source is read in full before
    // TakeOver, so the destination may be the source itself.
    MBitmap turned({source.GetHeight(), source.GetWidth()});
    if (!source.IsEmpty()) {
        std::vector<uint32_t> scratch(size_t(source.GetWidth()));
        for (int32_t y = 0; y < source.GetHeight(); ++y) {
            const uint32_t* row = source.ReadRowRGBA(0, y, source.GetWidth(), scratch.data());
            for (int32_t x = 0; x < source.GetWidth(); ++x) {
                const MVector2DT<int> to = turn(x, y);
                turned.GetRow(to.y)[to.x] = row[x];
            }
        }
    }
    // Replaces the destination's old storage and texture and gives it a whole clip.
    destination.TakeOver(turned);
    destination.SetModified(true);
}

}  // namespace

void MBitmap::RotateClockwise(MBitmap& destination) const
{
    const int32_t height = GetHeight();
    // Width 3 and height 2: pixel (0, 0) goes to (1, 0), the top right of the 2-wide result.
    Rotate(*this, destination, [height](int32_t x, int32_t y) { return MVector2DT<int>(height - 1 - y, x); });
}

void MBitmap::RotateCounterClockwise(MBitmap& destination) const
{
    const int32_t width = GetWidth();
    // Width 3: pixel (0, 0) goes to (0, 2), the bottom left of the 3-tall result.
    Rotate(*this, destination, [width](int32_t x, int32_t y) { return MVector2DT<int>(y, width - 1 - x); });
}

// --- Rectangles ----------------------------------------------------------

void MBitmap::CopyRect(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position)
{
    // ClipBlit narrows the destination to this image's clip and the source's bounds, and moves
    // position to match.
    if (fPaletted || !GetPixels() || ClipBlit(destination, source, position))
        return;
    const int32_t width = destination.x2 - destination.x1 + 1;
    const int32_t height = destination.y2 - destination.y1 + 1;
    // A paletted source cannot be this 32-bit image. Each destination row serves as the scratch,
    // so the palette conversion lands straight in place.
    if (source.IsPaletted()) {
        for (int32_t row = 0; row < height; ++row)
            source.ReadRowRGBA(position.x, position.y + row, width, GetRow(destination.y1 + row) + destination.x1);
        SetModified(true);
        return;
    }
    const size_t rowBytes = size_t(width) * 4;
    // The width equals both row lengths, so the rows to copy form one run in each image.
    if (width == GetWidth() && width == source.GetWidth()) {
        // Whole rows of equal images: one block, which memmove copies right
        // even when it overlaps itself.
        std::memmove(GetRow(destination.y1), source.GetRow(position.y), rowBytes * size_t(height));
    } else {
        // Within one image a target below its source is copied from the
        // bottom up, and memmove takes care of overlap within a row.
        const bool sameImage = &source == this;
        // If the target lies below its source within one image, copying top down would overwrite
        // source rows before they are read.
        const bool upwards = sameImage && destination.y1 > position.y;
        uint32_t* to = GetRow(destination.y1) + destination.x1;
        const uint32_t* from = source.GetRow(position.y) + position.x;
        if (!sameImage) {
            // Distinct images cannot overlap, so rows are copied with each image's row length as
            // its stride.
            CopyWordRows(to, GetWidth(), from, source.GetWidth(), width, height);
        } else {
            for (int32_t i = 0; i < height; ++i) {
                const int32_t row = upwards ? height - 1 - i : i;
                std::memmove(to + ptrdiff_t(row) * GetWidth(), from + ptrdiff_t(row) * GetWidth(), rowBytes);
            }
        }
    }
    SetModified(true);
}

void MBitmap::FillRect(MRectT<int> rect, const MColor& color)
{
    if (fPaletted || !GetPixels() || ClipRect(rect))
        return;
    const int32_t width = rect.x2 - rect.x1 + 1;
    // MImageByteCount keeps an image to at most 2^29 four-byte cells, so the run length below fits
    // the int32 it is cast to.
    if (width == GetWidth()) {
        // Whole rows: one run.
        FillWords(GetRow(rect.y1), int32_t(int64_t(width) * (rect.y2 - rect.y1 + 1)), color.ToWord());
    } else {
        for (int32_t y = rect.y1; y <= rect.y2; ++y)
            FillWords(GetRow(y) + rect.x1, width, color.ToWord());
    }
    SetModified(true);
}

// --- Sampling and scaling ------------------------------------------------

MColor MBitmap::GetPixelBilinear(float x, float y) const noexcept
{
    // An empty or storage-less image gives a default MColor.
    if (IsEmpty() || !fStorage)
        return MColor();
    const int32_t width = GetWidth(), height = GetHeight();
    // The taps clamp both coordinates into the image and keep each index one short of the last
    // pixel, so index + 1 is still inside.
    const MBilinearTap column = MBilinearTapAt(x, width), row = MBilinearTapAt(y, height);
    auto pixel = [this, width](int32_t px, int32_t py) {
        const ptrdiff_t index = ptrdiff_t(py) * width + px;
        return fPaletted ? GetPalette()[GetIndices()[index]].ToWord() : GetPixels()[index];
    };
    const int32_t ix = column.index, iy = row.index;
    // A 1-pixel-wide image has no right neighbour to mix in.
    const uint32_t upper = width < 2 ? pixel(ix, iy) : MBilinearMix(pixel(ix, iy), pixel(ix + 1, iy), column.weight);
    uint32_t lower = upper;
    // A 1-pixel-tall image reads no row below, and the upper value stands for both rows.
    if (height >= 2)
        lower = width < 2 ? pixel(ix, iy + 1) : MBilinearMix(pixel(ix, iy + 1), pixel(ix + 1, iy + 1), column.weight);
    return MColor::FromWord(MBilinearMix(upper, lower, row.weight));
}

void MBitmap::ResizeFrom(const MBitmap& source, MVector2DT<int> size)
{
    // Resize works through a temporary, so resizing onto itself is safe.
    if (&source == this) {
        Resize(size);
        return;
    }
    if (source.GetSize() == size) {
        Free();
        CopyFrom(source);
    } else {
        // The new image starts opaque white and stays so if the source is empty. Otherwise the
        // source's full range 0..width-1 by 0..height-1 is stretched over the whole new image.
        SetSize(size);
        if (!IsEmpty() && !source.IsEmpty())
            StretchBltOp<MColorOp::Copy>(*this, GetWholeRect(), source, MColor(255, 255, 255, 255), 0.0f, 0.0f,
                                         float(source.GetWidth() - 1), float(source.GetHeight() - 1));
    }
    SetModified(true);
}

void MBitmap::Resize(MVector2DT<int> size)
{
    // Nothing changes, not even the modified flag.
    if (size == GetSize())
        return;
    MBitmap resized;
    // Built in a separate image so that source and target differ; TakeOver then moves the result
    // in.
    resized.ResizeFrom(*this, size);
    TakeOver(resized);
    SetModified(true);
}
