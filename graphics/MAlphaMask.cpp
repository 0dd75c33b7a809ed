/*
 * Owns an alpha mask's coverage bytes and two things derived from them: a coloured bitmap cached
 * by colour word, and a list of non-zero runs. Fill, SetSize and Free drop both through
 * DropDerived, but writes made through GetRow or GetMask do not, so the cached bitmap and spans
 * keep showing the old coverage after such writes. Loading reads a "MASK" header and gathers every
 * coverage byte before the mask is resized, so a load that throws leaves the old mask in place.
 */
#include "graphics/MAlphaMask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"

MAlphaMask::MAlphaMask() = default;
MAlphaMask::~MAlphaMask() = default;

void MAlphaMask::DropDerived() noexcept
{
    fColoredCache.reset();
    fColoredCacheKey = 0xFFFFFFFFu;
    fSpans.reset();
}

void MAlphaMask::Free() noexcept
{
    fMask.reset();
    DropDerived();
    DropAttachedTexture();
    Reset();
}

void MAlphaMask::SetSize(MVector2DT<int> size)
{
    Free();
    if (size.x < 1 || size.y < 1)
        return;
    fMask.reset(new uint8_t[MImageByteCount(size, 1)]);
    SetSizeAndWholeClip(size);
}

void MAlphaMask::Fill(uint8_t value)
{
    DropDerived();
    if (fMask)
        std::memset(fMask.get(), value, MImageByteCount(GetSize(), 1));
}

MBitmap* MAlphaMask::ColoredBitmap(const MColor& color)
{
    if (fColoredCache && fColoredCacheKey == color.ToWord())
        return fColoredCache.get();
    auto bitmap = std::make_unique<MBitmap>(GetSize());
    const uint32_t rgb = color.ToWord() & 0x00FFFFFFu;
    // Alpha 255 gives a factor of 256, so full coverage 255 stays 255, and alpha 127 gives 255 *
    // 128 >> 8 = 127. The product never passes 65280, so the shifted value always fits the top
    // byte.
    const uint32_t alphaPlusOne = uint32_t(color.alpha) + 1;
    for (int32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* coverage = GetRow(y);
        uint32_t* row = bitmap->GetRow(y);
        for (int32_t x = 0; x < GetWidth(); ++x)
            row[x] = rgb | ((coverage[x] * alphaPlusOne) >> 8) << 24;
    }
    fColoredCache = std::move(bitmap);
    fColoredCacheKey = color.ToWord();
    return fColoredCache.get();
}

void MAlphaMask::RotateClockwise(MAlphaMask& destination) const
{
    // The turn is built in a separate mask and moved in only afterwards, so destination may be
    // this same mask. A mask 3 wide and 2 high becomes 2 wide and 3 high, and its top-left byte
    // lands in row 0, column 1.
    MAlphaMask turned;
    turned.SetSize({GetHeight(), GetWidth()});
    for (int32_t y = 0; y < GetHeight(); ++y)
        for (int32_t x = 0; x < GetWidth(); ++x)
            turned.GetRow(x)[GetHeight() - 1 - y] = GetRow(y)[x];
    destination.Free();
    destination.fMask = std::move(turned.fMask);
    destination.SetSizeAndWholeClip(turned.GetSize());
}

namespace {

int32_t ReadWord(MStream& stream)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        MStream::ThrowReadFailure();
    // Little-endian: the bytes 01 02 00 00 give 513.
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

[[noreturn]] void ThrowInvalidMask()
{
    MThrow("Alphamask stream content is invalid.");
}

}  // namespace

void MAlphaMask::LoadFromStream(MStream& stream)
{
    char magic[4];
    if (stream.Read(magic, 4) != 4)
        MStream::ThrowReadFailure();
    if (std::memcmp(magic, "MASK", 4) != 0)
        ThrowInvalidMask();
    const int32_t width = ReadWord(stream);
    const int32_t height = ReadWord(stream);
    ReadWord(stream);
    ReadWord(stream);
    // A width or height below 1 empties the mask without reading any coverage bytes.
    if (width < 1 || height < 1) {
        SetSize({width, height});  // an empty mask, as sizing gives
        return;
    }
    const uint64_t count = MImageByteCount({width, height}, 1);
    // The bytes are gathered as the stream delivers them, so a header that
    // claims more than the data holds costs no more memory than the data.
    std::vector<uint8_t> bytes;
    constexpr int32_t kChunk = 1 << 20;
    while (bytes.size() < count) {
        const size_t start = bytes.size();
        // With 3,000,000 bytes due, the reads ask for 1048576, 1048576 and then 902848 bytes.
        const int32_t want = int32_t(std::min<uint64_t>(kChunk, count - start));
        bytes.resize(start + size_t(want));
        const int32_t got = stream.Read(bytes.data() + start, want);
        if (got < want)
            ThrowInvalidMask();
    }
    SetSize({width, height});
    std::memcpy(fMask.get(), bytes.data(), count);
}

void MAlphaMask::LoadFromMemory(const void* data, int32_t size)
{
    MMemoryStream stream;
    // A negative size reaches the stream as 0 bytes of data.
    stream.Attach(data, std::max(size, 0));
    LoadFromStream(stream);
}

void MAlphaMask::BuildSpans()
{
    fSpans.reset();
    std::vector<MAlphaMaskSpan> spans;
    for (int32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* row = GetRow(y);
        // Each maximal run of non-zero bytes becomes one span whose last column is inclusive, so a
        // row of 0 0 7 9 0 5 gives the spans 2..3 and 5..5.
        for (int32_t x = 0; x < GetWidth();) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int32_t first = x;
            while (x < GetWidth() && row[x] != 0)
                ++x;
            spans.push_back({y, first, x - 1});
        }
    }
    // An all-zero mask still gets a list, with a count of 0.
    auto list = std::make_unique<SpanList>();
    list->count = int32_t(spans.size());
    list->data = std::make_unique<MAlphaMaskSpan[]>(spans.size());
    std::copy(spans.begin(), spans.end(), list->data.get());
    fSpans = std::move(list);
}
