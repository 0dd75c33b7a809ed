#pragma once

// Image files: PNG, JPEG and TGA read from a stream into a bitmap, and a
// bitmap written as PNG. Grey PNGs without transparency and palette PNGs
// become paletted bitmaps; every other image becomes 8-bit RGBA, whatever its
// sample depth, interlacing or component count. A load that fails throws and
// leaves the bitmap empty: no half-filled image is ever returned.

#include <cstdint>

class MBitmap;
class MStream;
class MString;

// Images larger than this many pixels are refused ("Image is too large.")
// before any pixel storage is made.
constexpr uint64_t kDefaultImagePixelLimit = uint64_t(1) << 28;
// The limit in force (the fuzzers lower it); returns the previous one.
uint64_t SetImagePixelLimit(uint64_t pixels) noexcept;

void LoadPNG(MBitmap& bitmap, MStream& stream);
// Paletted bitmaps as palette PNGs (with all 256 alphas when any is below
// 255), the rest as 8-bit RGBA. Throws "Empty image cannot be saved to PNG.".
void WritePNG(const MBitmap& bitmap, MStream& stream);
// WritePNG into a new file at the path (created or replaced).
void SavePNG(const MBitmap& bitmap, const MString& path);
void LoadJPEG(MBitmap& bitmap, MStream& stream);
void LoadTGA(MBitmap& bitmap, MStream& stream);
