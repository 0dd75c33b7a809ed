// TGA, read by our own reader: true-colour (32, 24, 16 bits), grey (8 bits)
// and paletted images, uncompressed or run-length encoded. Every run is cut
// at the image's last pixel, so no file can write past the bitmap.

#include <algorithm>
#include <cstring>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "graphics/MReaderSupport.h"
#include "io/MStream.h"

namespace {

constexpr int32_t kHeaderSize = 18;

// Hands out the stream's bytes, reading no byte beyond the image (a TGA may
// sit inside a larger stream); running out of them is the stream's read
// failure.
class TGAByteReader {
public:
    explicit TGAByteReader(MStream& stream) : fStream(stream) {}

    const uint8_t* Take(int32_t count)
    {
        if (fEnd - fNext < count) {
            std::memmove(fBuffer, fBuffer + fNext, size_t(fEnd - fNext));
            fEnd -= fNext;
            fNext = 0;
            while (fEnd < count) {
                const int32_t read = fStream.Read(fBuffer + fEnd, count - fEnd);
                if (read <= 0)
                    MStream::ThrowReadFailure();
                fEnd += read;
            }
        }
        const uint8_t* bytes = fBuffer + fNext;
        fNext += count;
        return bytes;
    }

private:
    MStream& fStream;
    uint8_t fBuffer[1 << 16];
    int32_t fNext = 0;
    int32_t fEnd = 0;
};

uint16_t Word(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// One stored pixel of a true-colour or grey image as a bitmap word.
uint32_t PixelWord(const uint8_t* bytes, int32_t depth)
{
    switch (depth) {
    case 32: return MColor(bytes[2], bytes[1], bytes[0], bytes[3]).ToWord();
    case 24: return MColor(bytes[2], bytes[1], bytes[0], 255).ToWord();
    case 16: {
        const uint16_t v = Word(bytes);
        return MColor(uint8_t((v >> 7) & 0xF8), uint8_t((v >> 2) & 0xF8), uint8_t((v << 3) & 0xF8),
                      (v & 0x8000) ? 128 : 0)
            .ToWord();
    }
    default: return MColor(bytes[0], bytes[0], bytes[0], 255).ToWord();
    }
}

// Fills count cells (pixel words or index bytes) in file order. Raw data
// arrives cell by cell; run-length data in packets, each cut at the last
// cell.
template <typename Cell, typename Convert>
void ReadCells(TGAByteReader& reader, Cell* cells, uint64_t count, int32_t cellBytes, bool runLength,
               Convert convert)
{
    uint64_t done = 0;
    while (done < count) {
        uint64_t run = count - done;
        bool repeat = false;
        if (runLength) {
            const uint8_t header = *reader.Take(1);
            repeat = (header & 0x80) != 0;
            run = std::min<uint64_t>(run, uint64_t(header & 0x7F) + 1);
        }
        if (repeat) {
            const Cell value = convert(reader.Take(cellBytes));
            for (uint64_t i = 0; i < run; ++i)
                cells[done + i] = value;
        } else {
            // Raw pixels in pieces the reader's buffer holds.
            for (uint64_t i = 0; i < run;) {
                const uint64_t piece = std::min<uint64_t>(run - i, 8192);
                const uint8_t* bytes = reader.Take(int32_t(piece) * cellBytes);
                for (uint64_t k = 0; k < piece; ++k)
                    cells[done + i + k] = convert(bytes + k * uint64_t(cellBytes));
                i += piece;
            }
        }
        done += run;
    }
}

[[noreturn]] void ThrowInvalidHeader()
{
    ThrowInvalidFileContents("Invalid TGA header.");
}

}  // namespace

void LoadTGA(MBitmap& bitmap, MStream& stream)
{
    bitmap.Free();
    uint8_t header[kHeaderSize];
    if (stream.Read(header, kHeaderSize) != kHeaderSize)
        ThrowInvalidFileContents("No TGA header present.");
    const int32_t idLength = header[0];
    const bool paletted = header[1] != 0;
    const bool runLength = (header[2] & 8) != 0;
    const int32_t mapLength = Word(header + 5);
    const int32_t mapEntryBits = header[7];
    const int32_t width = int16_t(Word(header + 12));
    const int32_t height = int16_t(Word(header + 14));
    const int32_t depth = header[16];
    const bool topFirst = (header[17] & 32) != 0;

    if (idLength > 0)
        stream.Seek(idLength, MStream::kFromCurrent);
    // Entry sizes other than 24 and 32 bits have no reading here.
    if (paletted && (mapLength > 256 || (mapEntryBits != 24 && mapEntryBits != 32)))
        ThrowInvalidHeader();
    if (width < 1 || height < 1)
        return;
    if (paletted ? depth != 8 : (depth != 32 && depth != 24 && depth != 16 && depth != 8))
        ThrowInvalidHeader();
    CheckImageSize(width, height);

    TGAByteReader reader(stream);
    MBitmap image;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (paletted) {
        MColor palette[256];
        for (MColor& entry : palette)
            entry = MColor(255, 255, 255, 255);
        const int32_t entryBytes = mapEntryBits / 8;
        for (int32_t i = 0; i < mapLength; ++i) {
            const uint8_t* bytes = reader.Take(entryBytes);
            palette[i] = MColor(bytes[2], bytes[1], bytes[0], entryBytes == 4 ? bytes[3] : 255);
        }
        image.SetSizePaletted(MVector2DT<int>(width, height), palette);
        ReadCells(reader, image.GetIndices(), count, 1, runLength, [](const uint8_t* bytes) { return bytes[0]; });
    } else {
        image.SetSize(MVector2DT<int>(width, height));
        ReadCells(reader, image.GetPixels(), count, depth / 8, runLength,
                  [depth](const uint8_t* bytes) { return PixelWord(bytes, depth); });
    }
    // TGA stores the bottom row first unless the descriptor says otherwise.
    if (!topFirst)
        image.FlipVertical();
    image.SetClip(image.GetWholeRect());
    image.SetModified(false);
    bitmap.TakeOver(image);
}
