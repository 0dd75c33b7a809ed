// PNG through libpng. libpng reports errors by long-jumping out of its own
// frames: the callbacks here keep any exception of the stream in the
// context, leave nothing to destroy on their frames before they hand the
// failure to libpng, and the exception is thrown again once libpng has
// returned.

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <exception>
#include <vector>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "graphics/MReaderSupport.h"
#include "io/MFileStream.h"
#include "io/MStream.h"

static_assert(std::endian::native == std::endian::little, "RGBA rows are the bitmap's pixel words in memory");

namespace {

struct PNGContext {
    MStream* stream = nullptr;
    std::exception_ptr failure;
};

// Errors and warnings are not printed: an error long-jumps back to the
// setjmp of the decoding or encoding function.
void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void QuietWarning(png_structp, png_const_charp) {}

// Runs a stream call; an exception is kept in the context and reported as
// false, so that it never passes through libpng's frames.
template <typename Body>
bool Guarded(PNGContext& context, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        context.failure = std::current_exception();
        return false;
    }
}

// Hands the bytes to the stream call in pieces its 32-bit counts hold.
template <typename Transfer>
bool InPieces(png_bytep data, png_size_t length, Transfer&& transfer)
{
    while (length > 0) {
        const int32_t piece = int32_t(std::min<png_size_t>(length, 1 << 20));
        if (!transfer(data, piece))
            return false;
        data += piece;
        length -= piece;
    }
    return true;
}

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    PNGContext& context = *static_cast<PNGContext*>(png_get_io_ptr(png));
    const bool complete = Guarded(context, [&] {
        return InPieces(data, length, [&](png_bytep bytes, int32_t count) {
            return context.stream->Read(bytes, count) == count;
        });
    });
    if (!complete)
        png_error(png, "read error");
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    PNGContext& context = *static_cast<PNGContext*>(png_get_io_ptr(png));
    const bool complete = Guarded(context, [&] {
        return InPieces(data, length, [&](png_bytep bytes, int32_t count) {
            context.stream->Write(bytes, count);
            return true;
        });
    });
    if (!complete)
        png_error(png, "write error");
}

void FlushData(png_structp png)
{
    PNGContext& context = *static_cast<PNGContext*>(png_get_io_ptr(png));
    if (!Guarded(context, [&] {
            context.stream->Flush();
            return true;
        }))
        png_error(png, "flush error");
}

// Owns libpng's structures for one read or write.
struct PNGStructures {
    explicit PNGStructures(bool writing) : fWriting(writing)
    {
        png = writing ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning)
                      : png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
        if (!png)
            MThrowUntranslated("Could not initialize libpng.");
        info = png_create_info_struct(png);
        if (!info) {
            Destroy();
            MThrowUntranslated("Could not initialize libpng info structure.");
        }
    }
    ~PNGStructures() { Destroy(); }
    PNGStructures(const PNGStructures&) = delete;
    PNGStructures& operator=(const PNGStructures&) = delete;

    void Destroy() noexcept
    {
        if (fWriting)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        else
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    bool fWriting;
};

// What the decoding needs beyond libpng's structures; owned by the caller so
// that nothing with a destructor lives on the frame libpng jumps back to.
struct PNGDecoding {
    MBitmap image;
    std::vector<png_bytep> rows;
};

// Reads the header, chooses the transforms that bring every layout to one
// index byte or four RGBA bytes a pixel, and reads all rows (all passes of
// an interlaced image) into the image. False after a libpng error.
bool DecodePNG(PNGStructures& structures, PNGDecoding& decoding)
{
    png_structp png = structures.png;
    png_infop info = structures.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    CheckImageSize(width, height);

    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool paletted =
        colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && !transparency);
    // 16-bit samples keep their high byte.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else if (colorType == PNG_COLOR_TYPE_GRAY && !transparency) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
    } else {
        if (!(colorType & PNG_COLOR_MASK_COLOR)) {
            if (bitDepth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (transparency)
            png_set_tRNS_to_alpha(png);
        else if (!(colorType & PNG_COLOR_MASK_ALPHA))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_size_t pixelBytes = paletted ? 1 : 4;
    if (png_get_rowbytes(png, info) != png_size_t(width) * pixelBytes)
        png_error(png, "unexpected row layout");

    const MVector2DT<int> size{int(width), int(height)};
    decoding.rows.assign(height, nullptr);
    if (paletted) {
        MColor palette[256];
        for (MColor& entry : palette)
            entry = MColor(255, 255, 255, 255);
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp entries = nullptr;
            int count = 0;
            if (!png_get_PLTE(png, info, &entries, &count))
                png_error(png, "no palette");
            if (count > 256)
                MThrow("Error loading PNG palette.");
            for (int i = 0; i < count; ++i)
                palette[i] = MColor(entries[i].red, entries[i].green, entries[i].blue, 255);
            png_bytep alphas = nullptr;
            int alphaCount = 0;
            if (transparency && png_get_tRNS(png, info, &alphas, &alphaCount, nullptr)) {
                for (int i = 0; i < std::min(alphaCount, 256); ++i)
                    palette[i].alpha = alphas[i];
            }
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = MColor(uint8_t(i), uint8_t(i), uint8_t(i), 255);
        }
        decoding.image.SetSizePaletted(size, palette);
        for (png_uint_32 y = 0; y < height; ++y)
            decoding.rows[y] = decoding.image.GetIndices() + size_t(y) * width;
    } else {
        decoding.image.SetSize(size);
        for (png_uint_32 y = 0; y < height; ++y)
            decoding.rows[y] = reinterpret_cast<png_bytep>(decoding.image.GetRow(int32_t(y)));
    }
    png_read_image(png, decoding.rows.data());
    return true;
}

bool EncodePNG(PNGStructures& structures, const MBitmap& bitmap, std::vector<png_bytep>& rows)
{
    png_structp png = structures.png;
    png_infop info = structures.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, 9);
    const png_uint_32 width = png_uint_32(bitmap.GetWidth()), height = png_uint_32(bitmap.GetHeight());
    const bool paletted = bitmap.IsPaletted();
    png_set_IHDR(png, info, width, height, 8, paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    png_byte alphas[256];
    if (paletted) {
        const MColor* palette = bitmap.GetPalette();
        bool translucent = false;
        for (int i = 0; i < 256; ++i) {
            entries[i] = {palette[i].red, palette[i].green, palette[i].blue};
            alphas[i] = palette[i].alpha;
            translucent |= alphas[i] < 255;
        }
        png_set_PLTE(png, info, entries, 256);
        if (translucent)
            png_set_tRNS(png, info, alphas, 256, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void LoadPNG(MBitmap& bitmap, MStream& stream)
{
    bitmap.Free();
    PNGStructures structures(false);
    PNGContext context;
    context.stream = &stream;
    png_set_read_fn(structures.png, &context, ReadData);
    PNGDecoding decoding;
    const bool decoded = DecodePNG(structures, decoding);
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (!decoded)
        MThrow("Error loading a PNG file.");
    bitmap.TakeOver(decoding.image);
}

void WritePNG(const MBitmap& bitmap, MStream& stream)
{
    if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1)
        MThrowUntranslated("Empty image cannot be saved to PNG.");
    PNGStructures structures(true);
    PNGContext context;
    context.stream = &stream;
    png_set_write_fn(structures.png, &context, WriteData, FlushData);
    std::vector<png_bytep> rows(size_t(bitmap.GetHeight()));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        // libpng only reads the rows it is handed.
        rows[size_t(y)] = bitmap.IsPaletted()
                              ? const_cast<png_bytep>(bitmap.GetIndices() + size_t(y) * size_t(bitmap.GetWidth()))
                              : reinterpret_cast<png_bytep>(const_cast<uint32_t*>(bitmap.GetRow(y)));
    }
    const bool encoded = EncodePNG(structures, bitmap, rows);
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (!encoded)
        MThrow("Error loading a PNG file.");
}

void SavePNG(const MBitmap& bitmap, const MString& path)
{
    MFileStream stream(path, MFileStream::kWrite | MFileStream::kCreate);
    WritePNG(bitmap, stream);
    stream.Close();
}
