// Geometry from anywhere handed to the rasteriser's primitives: lines of
// integer and real ends (NaN, infinities and the ends of the integer range
// included), polylines, rounded-rectangle outlines, stretches, masks and
// text, under any colour operation and clip. Nothing may be written outside
// the clip (a guard band around it must stay intact), and nothing may crash
// or run away.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/MArray.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/MRaster.h"
#include "graphics/MRasterLines.h"
#include "graphics/MRasterShapes.h"
#include "graphics/MRasterText.h"

namespace {

// Every pixel starts as this word, and the final scan requires each pixel outside the clip to
// still hold it exactly, so any write past the clip is caught.
constexpr uint32_t kGuard = 0x5A5A5A5Au;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    template <typename T>
    T Take()
    {
        T value{};
        // Near the end only the remaining bytes are copied into the low-address bytes of a zeroed
        // value: with 2 bytes left, a uint32_t gets those two and two zeros. Once at the end, n is
        // 0, so every later Take returns zero without reading and fAt never passes fSize.
        const size_t n = fSize - fAt < sizeof(T) ? fSize - fAt : sizeof(T);
        std::memcpy(&value, fData + fAt, n);
        fAt += n;
        return value;
    }
    // This is the only way out of the draw loop, and each round's first Take consumes one byte
    // while any remain, so the loop always ends.
    bool Empty() const { return fAt >= fSize; }

private:
    const uint8_t* fData;
    size_t fSize, fAt = 0;
};

// Every character advances by its code modulo 7 and shows a 3 x 4 block.
class BlockFont : public MFont {
public:
    BlockFont()
    {
        fMask.SetSize({3, 4});
        fMask.Fill(200);
        fMask.BuildSpans();
    }
    int32_t GetAscent() const override { return 3; }
    int32_t GetLineHeight() const override { return 5; }
    const MGlyph& GetGlyph(char16_t c) override
    {
        // Each call overwrites the single stored glyph, so the returned reference holds only until
        // the next call. For 'A' (65) the numbers are 2, 0, 1 and -2, with the shared mask. Codes
        // of 32 and below get no mask.
        fGlyph = {true, int32_t(c % 7), 0, int32_t(c % 3) - 1, int32_t(c % 5) - 2, c > 32 ? &fMask : nullptr};
        return fGlyph;
    }

private:
    MAlphaMask fMask;
    MGlyph fGlyph;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    Reader in(data, size);
    MBitmap target({16, 12});
    target.Fill(MColor::FromWord(kGuard));
    // Braced initialisation reads the four bytes left to right. The corners fall in x1 3..6, y1
    // 2..4, x2 7..12 and y2 5..9, so the clip is never empty. At least columns 0..2 and 13..15 and
    // rows 0..1 and 10..11 stay as a guard band.
    const MRectT<int> clip{3 + in.Take<uint8_t>() % 4, 2 + in.Take<uint8_t>() % 3, 12 - in.Take<uint8_t>() % 6,
                           9 - in.Take<uint8_t>() % 5};
    target.SetClip(clip);
    MBitmap source({4, 3});
    source.Fill(MColor(10, 200, 30, 180));
    MAlphaMask mask;
    mask.SetSize({5, 4});
    // The mask's 5 x 4 bytes come straight from the input. The next byte decides whether spans are
    // built, so filling is tried both with and without them.
    for (int32_t i = 0; i < 20; ++i)
        mask.GetMask()[i] = in.Take<uint8_t>();
    if (in.Take<uint8_t>() & 1)
        mask.BuildSpans();
    BlockFont font;
    while (!in.Empty()) {
        // The operation is one of 1..16.
        const MRowKernels* kernels = GetRowKernels(MColorOp(1 + in.Take<uint8_t>() % 16));
        const MColor color = MColor::FromWord(in.Take<uint32_t>());
        switch (in.Take<uint8_t>() % 8) {
        case 0: DrawLine(*kernels, target, {in.Take<int32_t>(), in.Take<int32_t>()}, {in.Take<int32_t>(), in.Take<int32_t>()}, color); break;
        case 1: DrawLineF(*kernels, target, {in.Take<double>(), in.Take<double>()}, {in.Take<double>(), in.Take<double>()}, color); break;
        case 2: {
            MArray<MVector2DT<int>> points;
            // Between zero and four points are read, so empty and one-point polylines occur too.
            for (int32_t n = in.Take<uint8_t>() % 5; n > 0; --n)
                points.Add({in.Take<int32_t>(), in.Take<int32_t>()});
            DrawPolyLine(*kernels, target, points, {in.Take<int32_t>(), in.Take<int32_t>()}, color);
            break;
        }
        case 3: {
            MArray<MVector2DT<double>> points;
            for (int32_t n = in.Take<uint8_t>() % 5; n > 0; --n)
                points.Add({in.Take<double>(), in.Take<double>()});
            DrawPolyLineF(*kernels, target, points, {in.Take<int32_t>(), in.Take<int32_t>()}, color);
            break;
        }
        case 4: {
            const MRectT<int> rect{in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
            RoundRectangleOutline(*kernels, target, rect, in.Take<int32_t>(), color);
            break;
        }
        case 5: {
            // The four corners are 16-bit values. The four scale factors are read once and shared
            // by the three stretch calls.
            const MRectT<int> rect{in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>()};
            const float a = in.Take<float>(), b = in.Take<float>(), c = in.Take<float>(), d = in.Take<float>();
            StretchBlt(*kernels, target, rect, source, color, a, b, c, d);
            StretchBltH(*kernels, target, rect, source, in.Take<int32_t>(), in.Take<int32_t>(), color, a, c);
            StretchBltV(*kernels, target, rect, source, in.Take<int32_t>(), in.Take<int32_t>(), color, b, d);
            break;
        }
        case 6: {
            const MRectT<int> rect{in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
            AlphaMaskFill(*kernels, target, rect, mask, {in.Take<int32_t>(), in.Take<int32_t>()}, color);
            break;
        }
        default: {
            const MRectT<int> rect{in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
            char16_t text[6] = {};
            // Codes are 1..96 and never zero. Those at or below 32 draw nothing under this font.
            for (char16_t& c : text)
                c = char16_t(in.Take<uint8_t>() % 96 + 1);
            AlignedTextOut(*kernels, target, rect, MString(text, 6), font, in.Take<uint8_t>(), color);
            break;
        }
        }
    }
    // x2 and y2 count as inside the clip.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if ((x < clip.x1 || x > clip.x2 || y < clip.y1 || y > clip.y2) && target.GetRow(y)[x] != kGuard)
                std::abort();
    return 0;
}
