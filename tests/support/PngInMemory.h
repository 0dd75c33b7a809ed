/*
 * EncodePNG and DecodePNG treat the bitmap's pixels as packed RGBA rows (stride 0) at the bitmap's
 * width and height; the file helpers read or write a whole file in binary mode.
 */
#pragma once

// Pictures as PNG bytes in memory, through libpng's simplified interface,
// and whole files as bytes: what the picture tests compare with.

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/MBitmap.h"

namespace test_png {

inline std::vector<uint8_t> EncodePNG(const MBitmap& bitmap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.GetWidth());
    image.height = png_uint_32(bitmap.GetHeight());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const void* pixels = bitmap.GetPixels();
    // A null buffer asks only for the size the PNG needs, which is left in size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr))
        return {};
    // Trimmed to the byte count the second pass reports in size.
    bytes.resize(size);
    return bytes;
}

// False when the bytes are no PNG.
inline bool DecodePNG(const std::vector<uint8_t>& bytes, MBitmap& bitmap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Set after the header is read, so libpng converts whatever the file holds to RGBA.
    image.format = PNG_FORMAT_RGBA;
    // Sized first: the pixels must hold width times height RGBA pixels before libpng fills them.
    bitmap.SetSize({int(image.width), int(image.height)});
    if (!png_image_finish_read(&image, nullptr, bitmap.GetPixels(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace test_png
