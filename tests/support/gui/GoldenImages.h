#pragma once

// Pictures of the GUI tests against golden PNG files, compared in memory:
// a pixel counts as different when a channel differs by more than the
// channel tolerance, and the picture fails when more pixels than the pixel
// tolerance differ (font rendering may move a little between FreeType
// releases). Only a failure writes files: the actual picture and a diff
// (different pixels red) into the temporary folder. KESTRUNE_UPDATE_GOLDEN=1
// writes the golden file instead.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "tests/support/PngInMemory.h"

namespace gui_test {

using test_png::DecodePNG;
using test_png::EncodePNG;
using test_png::ReadFileBytes;
using test_png::WriteFileBytes;

struct Tolerance {
    int32_t channel = 24;
    int32_t pixels = 8;
};

// Whether two pixels differ beyond the channel tolerance.
inline bool PixelsDiffer(uint32_t a, uint32_t b, int32_t channel)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t difference = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        if (difference > channel || difference < -channel)
            return true;
    }
    return false;
}

// window system: the pixels of two same-sized pictures that differ by more
// than the channel tolerance.
inline int32_t CountDifferingPixels(const MBitmap& a, const MBitmap& b, int32_t channel)
{
    int32_t differing = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            differing += PixelsDiffer(a.GetRow(y)[x], b.GetRow(y)[x], channel) ? 1 : 0;
    return differing;
}

inline void ExpectMatchesGolden(const MBitmap& actual, const std::string& name, Tolerance tolerance = {})
{
    const std::string golden = std::string(KESTRUNE_TEST_DATA) + "/golden/" + name + ".png";
    const std::vector<uint8_t> encoded = EncodePNG(actual);
    ASSERT_FALSE(encoded.empty()) << "the picture could not be encoded";
    if (const char* update = std::getenv("KESTRUNE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        WriteFileBytes(golden, encoded);
        return;
    }
    MBitmap expected;
    ASSERT_TRUE(DecodePNG(ReadFileBytes(golden), expected)) << "no golden picture " << golden;
    const bool sameSize = expected.GetSize() == actual.GetSize();
    int32_t differing = 0;
    MBitmap diff(actual.GetSize());
    if (sameSize)
        for (int32_t y = 0; y < actual.GetHeight(); ++y)
            for (int32_t x = 0; x < actual.GetWidth(); ++x) {
                const bool differs = PixelsDiffer(expected.GetRow(y)[x], actual.GetRow(y)[x], tolerance.channel);
                differing += differs ? 1 : 0;
                const uint32_t grey = (actual.GetRow(y)[x] & 0xFF) / 4 + 64;
                diff.GetRow(y)[x] = differs ? 0xFF0000FFu : (0xFF000000u | grey * 0x010101u);
            }
    if (sameSize && differing <= tolerance.pixels)
        return;
    const auto folder = std::filesystem::temp_directory_path();
    const std::string actualPath = (folder / (name + ".actual.png")).string();
    WriteFileBytes(actualPath, encoded);
    std::string diffNote;
    if (sameSize) {
        const std::string diffPath = (folder / (name + ".diff.png")).string();
        WriteFileBytes(diffPath, EncodePNG(diff));
        diffNote = ", diff: " + diffPath;
    }
    ADD_FAILURE() << "picture " << name << " differs from its golden picture"
                  << (sameSize ? " in " + std::to_string(differing) + " pixels" : std::string(" in size"))
                  << "; actual: " << actualPath << diffNote;
}

}  // namespace gui_test
