/*
 * Builds an alpha mask from text rows: the "MASK" tag, then width, height and two zero words in
 * native byte order, then one coverage byte per pixel, row by row.
 */
#include "gui/controls/MMaskPattern.h"

#include <string>

#include "graphics/MAlphaMask.h"

void LoadMaskPattern(MAlphaMask& mask, const char* const rows[], int32_t width, int32_t height)
{
    std::string bytes = "MASK";
    for (int32_t word : {width, height, 0, 0})
        bytes.append(reinterpret_cast<const char*>(&word), sizeof(word));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bytes.push_back(rows[y][x] == '#' ? char(255) : char(0));
    mask.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
}
